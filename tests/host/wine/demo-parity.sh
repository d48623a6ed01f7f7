#!/usr/bin/env bash
# The same acceptance script on both builds: demo/settings.sh written into a hive of its own for
# each host, then demo/demo.qzs run by qzhost (POSIX) and by qzhost.exe (under Wine) on one copy
# of the demo tree. Their JSON must be the same once paths are normalised: the tree's root
# becomes <SOURCES> and "\" after it "/", the add-in's own path <EXPERT>. A name that begins
# with "." is hidden on POSIX; on Windows the copy's such entries get the hidden attribute, so
# that both hosts see the same tree.
#
#   demo-parity.sh WINE_RUN QZHOST QZHOST_EXE WORK
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: demo-parity.sh WINE_RUN QZHOST QZHOST_EXE WORK" >&2
  exit 2
fi
wine_run=$1 posix_host=$2 windows_host=$3 work=$4
root=$(cd "$(dirname "$0")/../../.." && pwd)
key='Software\Marhaven\QZ Expert\Delphi 4'

# A POSIX path as Wine's Z: drive names it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$work"
mkdir -p "$work"
cp -R "$root/demo/sources" "$work/sources"
while IFS= read -r -d '' hidden; do
  "$wine_run" attrib +h "$(winpath "$hidden")" >/dev/null
done < <(find "$work/sources" -name '.*' -print0)

# Writes the demo settings with one host: reg_set NAME VALUE, as demo/settings.sh expects.
write_settings() {
  # shellcheck disable=SC2034  # SOURCES is read by demo/settings.sh
  if [ "$1" = posix ]; then
    SOURCES="$work/sources"
    reg_set() { "$posix_host" --registry "$work/posix.db" reg set "$key" "$1" "$2" >/dev/null; }
  else
    SOURCES=$(winpath "$work/sources")
    reg_set() {
      local value=$2
      # The folders of the settings in the platform's own form.
      case "$1" in Directory*) value=${value//\//\\} ;; esac
      "$wine_run" "$windows_host" --registry "$(winpath "$work/windows.db")" reg set "$key" "$1" \
        "$value" >/dev/null
    }
  fi
  # shellcheck source=SCRIPTDIR/../../../demo/settings.sh
  source "$root/demo/settings.sh"
}

# The JSON lines with the paths normalised.
normalise() {
  local posix_root="$work/sources" windows_root
  windows_root=$(winpath "$work/sources")
  windows_root=${windows_root//\\/\\\\}  # as JSON writes it, each "\" escaped
  local line
  while IFS= read -r line; do
    line=${line//"$posix_root"/<SOURCES>}
    line=${line//"$windows_root"/<SOURCES>}
    printf '%s\n' "$line"
  done | sed -E -e ':a' -e 's/(<SOURCES>[^"]*)\\\\/\1\//' -e 'ta' \
    -e 's/("type":"expert-loaded","path":")[^"]*"/\1<EXPERT>"/'
}

write_settings posix
"$posix_host" --registry "$work/posix.db" --json --headless --script "$root/demo/demo.qzs" \
  >"$work/posix.raw.json"
write_settings windows
"$wine_run" "$windows_host" --registry "$(winpath "$work/windows.db")" --json --headless \
  --script "$(winpath "$root/demo/demo.qzs")" >"$work/windows.raw.json"
# Wine's console may end lines with CR LF.
tr -d '\r' <"$work/windows.raw.json" | normalise >"$work/windows.json"
normalise <"$work/posix.raw.json" >"$work/posix.json"

if ! grep -q '"type":"menu"' "$work/posix.json"; then
  echo "demo-parity: qzhost printed no menu; see $work/posix.raw.json" >&2
  exit 1
fi
if ! diff -u "$work/posix.json" "$work/windows.json"; then
  echo "demo-parity: qzhost (-) and qzhost.exe (+) differ on demo/demo.qzs; see $work" >&2
  exit 1
fi
echo "demo-parity: qzhost and qzhost.exe give the same $(wc -l <"$work/posix.json") JSON lines"
