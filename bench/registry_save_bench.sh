#!/bin/sh
# Runs registry_save_bench (registry_save_bench.cpp) of a Windows build under Wine, in a Wine
# prefix of its own that is made for the run and removed after it: the benchmark writes the
# add-in's real settings key, which no other prefix should see.
#
#   bench/registry_save_bench.sh [BUILD_DIR]   (default build/win32-bench)
set -eu
build=$(realpath "${1:-build/win32-bench}")
exe="$build/bin/registry_save_bench.exe"
[ -f "$exe" ] || { echo "no $exe: build the target registry_save_bench first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qz-save-bench-XXXXXX")
export WINEPREFIX="$work/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="Z:$build/bin"  # the GCC runtime DLLs
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wine wineboot --init >/dev/null 2>&1
wineserver -w
echo "machine: $(nproc) cores, load average$(uptime | sed 's/.*load average//'), $(wine --version)"
status=0
wine "$exe" || status=$?
exit "$status"
