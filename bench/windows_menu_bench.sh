#!/usr/bin/env bash
# The Windows build's menu with windows against without, side by side under Wine: qzhost.exe
# with the Win32 front end (the main window and its native menu bar) and with --headless build
# the same directory menu of 100,000 .pas files in 2,000 directories, in alternating runs on
# one display; beside them Wine's own `cmd /c dir /s /b` lists the same tree. Prints the
# medians and the ratios of one build with windows / headless (target: at most 1.2; the exit
# status is 0 when it holds) and of the headless build / dir.
#
# usage: bench/windows_menu_bench.sh BUILD_DIR [RUNS]
#   BUILD_DIR  a Windows build (cmake --preset win32-release: build/win32-release), its bin/
#              holding qzhost.exe and qzexpert4.dll
#   RUNS       runs of each kind (default 5)
# The tree, the hives and a Wine prefix of its own are made in $TMPDIR/qz-win-bench (kept
# between runs: the tree is made once).
set -euo pipefail
build=$(cd "${1:?usage: windows_menu_bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
qzhost="$build/bin/qzhost.exe"
[ -f "$qzhost" ] || { echo "no $qzhost: build the qzhost and qzexpert4 targets" >&2; exit 1; }
work="${TMPDIR:-/tmp}/qz-win-bench"
mkdir -p "$work"
export WINEPREFIX="$work/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
win() { printf 'Z:%s' "$1"; }

# 2,000 directories (40 of 49 sub-directories each, and the 40 themselves), 50 files in each.
tree="$work/tree"
if [ ! -f "$tree/.done" ]; then
  rm -rf "$tree"
  mkdir -p "$tree"
  (
    cd "$tree"
    for a in $(seq -w 1 40); do
      mkdir -p "D$a"
      for b in $(seq -w 1 49); do mkdir -p "D$a/E$b"; done
    done
    find . -mindepth 1 -type d | while read -r d; do
      printf "$d/Unit%02d.pas\n" $(seq 1 50)
    done | xargs touch
  )
  touch "$tree/.done"
fi
files=$(find "$tree" -name '*.pas' | wc -l)
dirs=$(find "$tree" -mindepth 1 -type d | wc -l)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 180 wine wineboot --init >/dev/null 2>&1
  wineserver -w
fi
key='Software\Marhaven\QZ Expert\Delphi 4'
hive="$work/bench.db"
rm -f "$hive"
wine "$qzhost" --headless --registry "$(win "$hive")" reg set "$key" Directory1 "$(win "$tree")" >/dev/null
wine "$qzhost" --headless --registry "$(win "$hive")" reg set "$key" FileTypes1 1111 >/dev/null
# A short session builds the menu once (at the start), a long one five times (four Refreshes
# more): their difference over four is one build, free of the costs of starting and ending,
# which differ with windows (Wine's desktop and the window) and are no part of the build.
printf '' >"$work/short.qzs"
for _ in 1 2 3 4; do printf "click &Tools 'Re&fresh QZ Expert'\n"; done >"$work/long.qzs"
wineserver -w

# On one display, one Wine server kept alive for all of them: the runs alternate.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  qzhost=$1 hive=$2 work=$3 tree=$4 runs=$5 out=$6
  : >"$out"
  wineserver -p
  now() { date +%s.%N; }
  session() {  # KIND SCRIPT [OPTION]
    local t
    t=$(now)
    wine "$qzhost" $3 --registry "Z:$hive" --script "Z:$work/$2.qzs" >"$out.$1" 2>&1
    echo "$1-$2 $(echo "$(now) - $t" | bc)" >>"$out"
  }
  session headless short --headless >/dev/null  # warm: the tree in the cache, the server up
  : >"$out"
  for _ in $(seq 1 "$runs"); do
    session windows short ""
    session headless short --headless
    session windows long ""
    session headless long --headless
    t=$(now)
    wine cmd /c dir /s /b "Z:${tree//\//\\}" >"$out.dir" 2>&1
    echo "dir $(echo "$(now) - $t" | bc)" >>"$out"
  done
  wineserver -k
' sh "$qzhost" "$hive" "$work" "$tree" "$runs" "$work/times"

median() { grep "^$1 " "$work/times" | cut -d" " -f2 | sort -n | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
build() { echo "scale=4; ($(median "$1-long") - $(median "$1-short")) / 4" | bc; }
windows=$(build windows)
headless=$(build headless)
dir=$(median dir)
listed=$(grep -c '\.pas' "$work/times.dir" || true)
echo "tree: $files files in $dirs directories; $runs runs of each, alternating; nproc $(nproc);" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in windows headless; do
  echo "$kind: session of 1 build $(median "$kind-short") s, of 5 builds $(median "$kind-long") s"
done
echo "one build: with windows $windows s, headless $headless s"
echo "cmd /c dir /s /b: $dir s ($listed .pas files listed)"
ratio=$(echo "scale=3; $windows / $headless" | bc)
echo "with windows / headless, one build: $ratio (target at most 1.2)"
echo "headless build / dir: $(echo "scale=3; $headless / $dir" | bc)"
[ "$(echo "$ratio <= 1.2" | bc)" = 1 ]
