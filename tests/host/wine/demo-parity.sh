#!/usr/bin/env bash
# The same acceptance script on both builds: demo/settings.sh written into the registry of each
# host, then demo/demo.qzs run on one copy of the demo tree by qzhost (POSIX, a hive file of its
# own) and by qzhost.exe under Wine twice: on a hive file of its own (--registry), and on the
# current user's registry itself, HKEY_CURRENT_USER of the build's Wine prefix (the settings key
# is deleted before and after). The three JSON outputs must be the same once paths are
# normalised: the tree's root becomes <SOURCES> and "\" after it "/", the add-in's own path
# <EXPERT>. A name that begins with "." is hidden on POSIX; on Windows the copy's such entries
# get the hidden attribute, so that every host sees the same tree.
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
# The host: posix, windows (its hive file) or registry (qzhost.exe on the Windows registry).
write_settings() {
  local registry=()
  # shellcheck disable=SC2034  # SOURCES is read by demo/settings.sh
  if [ "$1" = posix ]; then
    SOURCES="$work/sources"
    reg_set() { "$posix_host" --registry "$work/posix.db" reg set "$key" "$1" "$2" >/dev/null; }
  else
    [ "$1" = windows ] && registry=(--registry "$(winpath "$work/windows.db")")
    SOURCES=$(winpath "$work/sources")
    reg_set() {
      local value=$2
      # The folders of the settings in the platform's own form.
      case "$1" in Directory*) value=${value//\//\\} ;; esac
      "$wine_run" "$windows_host" "${registry[@]}" reg set "$key" "$1" "$value" >/dev/null
    }
  fi
  # shellcheck source=SCRIPTDIR/../../../demo/settings.sh
  source "$root/demo/settings.sh"
}

# Removes the settings key from the Wine prefix's registry (what a run left, or this one).
delete_registry_key() {
  "$wine_run" reg delete "HKCU\\$key" /f >/dev/null 2>&1 || true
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
normalise <"$work/posix.raw.json" >"$work/posix.json"
if ! grep -q '"type":"menu"' "$work/posix.json"; then
  echo "demo-parity: qzhost printed no menu; see $work/posix.raw.json" >&2
  exit 1
fi

write_settings windows
"$wine_run" "$windows_host" --registry "$(winpath "$work/windows.db")" --json --headless \
  --script "$(winpath "$root/demo/demo.qzs")" >"$work/windows.raw.json"
delete_registry_key
trap delete_registry_key EXIT
write_settings registry
"$wine_run" "$windows_host" --json --headless --script "$(winpath "$root/demo/demo.qzs")" \
  >"$work/registry.raw.json"

for run in windows registry; do
  # Wine's console may end lines with CR LF.
  tr -d '\r' <"$work/$run.raw.json" | normalise >"$work/$run.json"
  if ! diff -u "$work/posix.json" "$work/$run.json"; then
    echo "demo-parity: qzhost (-) and qzhost.exe on the $run (+) differ on demo/demo.qzs;" \
      "see $work" >&2
    exit 1
  fi
done
echo "demo-parity: qzhost, and qzhost.exe on a hive file and on the Windows registry, give the" \
  "same $(wc -l <"$work/posix.json") JSON lines"
