#!/usr/bin/env bash
# The Windows packages of a win32-release build whose `package` target has run (scripts/test),
# under Wine in a fresh prefix of their own (WORK/wineprefix), with Wine's desktop-menu builder
# off so that the shortcut writes nothing outside the prefix:
#   - the installer runs silently (/S, and /SDK for the SDK) into the user's own programs folder,
#     and what it installs is what the .zip holds; every DLL that the installed binaries import
#     is installed or Windows' own; the libraries carry the project's version;
#   - the installed qzhost.exe, given no --expert, loads the add-in once and builds a directory
#     menu from the settings in the prefix's registry itself;
#   - the experts value, the uninstall entry and the Start-menu shortcut are there;
#   - a second silent install goes over the first in place: one uninstall entry, the SDK still
#     chosen, the settings kept; an upgrade from a version that shipped one more file removes
#     that file, and keeps a file of the user's own in the folder;
#   - the notes example cross-builds against the installed SDK's QzSdk package and runs in the
#     installed qzhost.exe, keeping its click count in the registry;
#   - the uninstall command that the entry gives (QuietUninstallString) removes the files, the
#     folder, the shortcut, the experts value and the entry, and leaves the settings, the notes
#     example's key and another expert's value, and with it the keys on the way to the experts
#     list, which the first install made;
#   - on a machine whose IDE never ran (no Software\Borland), install and uninstall leave no key
#     of the IDE behind.
#
#   windows-install.sh BUILD WORK        (WINE and WINESERVER may name Wine's programs)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: windows-install.sh BUILD WORK" >&2
  exit 2
fi
build=$(cd "$1" && pwd) work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=${WINE:-wine} wineserver=${WINESERVER:-wineserver}
version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$build/CMakeCache.txt")
setup="$build/qzhost-$version-win32-setup.exe"
zip="$build/qzhost-$version-win32.zip"
jobs=${QZ_JOBS:-2}
[ -f "$setup" ] && [ -f "$zip" ] || {
  echo "windows-install: $setup or $zip is missing: build the package target" >&2
  exit 1
}

fail() {
  echo "windows-install: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export WINEPREFIX="$work/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# A Unix path as Wine's drive Z: names it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Every Wine program is bounded in time; the prefix's server stays between them.
run_wine() { timeout 180 "$wine" "$@"; }
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

# The prefix is ready once every process of its making has ended; a server started then stays
# up to 30 s after its last client, so the steps below share it.
run_wine wineboot --init >/dev/null 2>&1
timeout 180 "$wineserver" -w
"$wineserver" -p30 </dev/null >/dev/null 2>&1

# The prefix's registry under HKCU\Software as exported by Wine's reg, in UTF-8 with LF ends.
export_registry() {
  run_wine reg export 'HKCU\Software' "$(winpath "$work/$1.reg")" /y >/dev/null
  iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' >"$work/$1.txt"
}
# The data of a value in an export, as the file writes it (a string's quotes and doubled "\"
# kept); nothing when the key or the value is missing.
reg_value() {
  # Through the environment: awk's -v would take the "\" of the names for escapes.
  SECTION="[HKEY_CURRENT_USER\\$2]" NAME="\"$3\"" awk '
    /^\[/ { inside = ($0 == ENVIRON["SECTION"]); next }
    inside && index($0, ENVIRON["NAME"] "=") == 1 { print substr($0, length(ENVIRON["NAME"]) + 2); exit }
  ' "$work/$1.txt"
}
has_key() { grep -qxF "[HKEY_CURRENT_USER\\$2]" "$work/$1.txt"; }
# A string as a .reg file writes it: in quotes, "\" and quotes escaped.
quoted() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\qzhost'
experts_key='Software\Borland\Delphi\4.0\Experts'
settings_key='Software\Marhaven\QZ Expert\Delphi 4'
notes_key='Software\Marhaven\QZ Notes'
user=$(cd "$WINEPREFIX/drive_c/users" && ls | grep -vx Public | head -n 1)
location="C:\\users\\$user\\AppData\\Local\\Programs\\qzhost"
folder="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/qzhost"
shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/qzhost.lnk"

# 1. The silent install, the SDK chosen.
start=$(date +%s%N)
run_wine "$setup" /S /SDK || fail "the installer failed: $?"
ms=$((($(date +%s%N) - start) / 1000000))
[ -x "$folder/qzhost.exe" ] || fail "nothing installed in $folder"
echo "windows-install: the installer ran silently in $((ms / 1000)).$(printf %03d $((ms % 1000)))s"

# What was installed is the .zip's folder, plus the uninstaller.
(cd "$folder" && find . -type f -printf '%P\n' | grep -vx uninstall.exe | LC_ALL=C sort) >"$work/installed.list"
unzip -Z1 "$zip" | grep -v '/$' | sed "s|^qzhost-$version-win32/||" | LC_ALL=C sort >"$work/zip.list"
diff -u "$work/zip.list" "$work/installed.list" ||
  fail "the installation (+) differs from the .zip (-)"
[ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe"

# Every DLL that an installed binary imports is installed beside it or is one of Windows' own.
system32="$WINEPREFIX/drive_c/windows/system32"
for binary in "$folder"/*.exe "$folder"/*.dll; do
  [ "$(basename "$binary")" = uninstall.exe ] && continue
  while read -r dll; do
    if [ -z "$(find "$folder" "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      fail "$(basename "$binary") imports $dll, which is neither installed nor Windows' own"
    fi
  done < <(i686-w64-mingw32-objdump -p "$binary" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
done
# The libraries' image version is the project's major.minor version.
IFS=. read -r major minor _ <<<"$version"
for dll in libqzos.dll libqzclasslib.dll; do
  image=$(i686-w64-mingw32-objdump -p "$folder/$dll" |
    awk '/MajorImageVersion/ { a = $2 } /MinorImageVersion/ { b = $2 } END { print a "." b }')
  [ "$image" = "$major.$minor" ] || fail "$dll has the image version $image"
done
echo "windows-install: $(wc -l <"$work/installed.list") files installed, as the .zip has them;" \
  "their imports are all there"

# 2. The settings in the prefix's registry itself, with another expert's value beside ours, in
#    one import.
demo_sources="$location\\demo\\sources"
{
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\%s]\r\n' "$settings_key"
  printf '"Directory1"=%s\r\n"Caption1"="&Projects"\r\n"FileTypes1"="1111"\r\n' \
    "$(quoted "$demo_sources\\Projects")"
  printf '"Directory2"=%s\r\n"Caption2"="&Library units"\r\n"FileTypes2"="0010"\r\n' \
    "$(quoted "$demo_sources\\Projects\\Library")"
  printf '\r\n[HKEY_CURRENT_USER\\%s]\r\n"Other"="C:\\\\Experts\\\\other.dll"\r\n' "$experts_key"
  printf '\r\n[HKEY_CURRENT_USER\\%s]\r\n"Note"="Buy milk"\r\n' "$notes_key"
} >"$work/settings.reg"
run_wine regedit /S "$(winpath "$work/settings.reg")" || fail "regedit could not import the settings"

# 3. The installed qzhost.exe without --expert and without --registry.
printf 'menu &File\nrelease\n' >"$work/menu.qzs"
run_wine "$folder/qzhost.exe" --json --headless --script "$(winpath "$work/menu.qzs")" |
  tr -d '\r' >"$work/menu.json" || fail "qzhost.exe failed; see $work/menu.json"
loaded=$(grep -c '"type":"expert-loaded"' "$work/menu.json" || true)
[ "$loaded" = 1 ] || fail "qzhost.exe loaded $loaded experts; see $work/menu.json"
grep -qF "\"type\":\"expert-loaded\",\"path\":$(quoted "$location\\qzexpert4.dll")" \
  "$work/menu.json" || fail "qzhost.exe did not load the installed add-in; see $work/menu.json"
for caption in '"caption":"&Projects"' '"caption":"Hello.dpr"' '"caption":"&Library units"' \
  '"caption":"strings"'; do
  grep -qF "$caption" "$work/menu.json" || fail "no $caption in the File menu; see $work/menu.json"
done
echo "windows-install: qzhost.exe loaded the installed add-in once and built the directory" \
  "menus from the registry"

# 4. What the installation registered.
export_registry installed
expect_value() {
  local got
  got=$(reg_value "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "after the $1 run, $2 : $3 is '$got', not '$4'"
}
expect_value installed "$experts_key" QZExpert "$(quoted "$location\\qzexpert4.dll")"
expect_value installed "$uninstall_key" DisplayName '"QZ Expert and qzhost"'
expect_value installed "$uninstall_key" DisplayVersion "\"$version\""
expect_value installed "$uninstall_key" InstallLocation "$(quoted "$location")"
expect_value installed "$uninstall_key" UninstallString "$(quoted "\"$location\\uninstall.exe\"")"
expect_value installed "$uninstall_key" QuietUninstallString \
  "$(quoted "\"$location\\uninstall.exe\" /S")"
[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
echo "windows-install: the experts value, the uninstall entry and the shortcut are there"

# 5. A second silent install, without /SDK: over the first, the SDK kept as it was chosen.
run_wine "$setup" /S || fail "the second install failed: $?"
export_registry reinstalled
entries=$(grep -cxF '"DisplayName"="QZ Expert and qzhost"' "$work/reinstalled.txt" || true)
[ "$entries" = 1 ] || fail "$entries uninstall entries after the second install"
expect_value reinstalled "$uninstall_key" InstallLocation "$(quoted "$location")"
expect_value reinstalled "$uninstall_key" SdkInstalled dword:00000001
expect_value reinstalled "$settings_key" Directory1 "$(quoted "$demo_sources\\Projects")"
expect_value reinstalled "$experts_key" QZExpert "$(quoted "$location\\qzexpert4.dll")"
[ -f "$folder/lib/cmake/QzSdk/QzSdkConfig.cmake" ] || fail "the second install lost the SDK"
echo "windows-install: the second install went over the first: one entry, the settings kept"

# 5b. An upgrade from a version that shipped a file this one does not: the earlier version's
#     files go before the new ones are copied, and a file of the user's own in the folder stays.
#     The earlier version is this one's installer with one more file, made by CPack here.
printf 'file(WRITE "${CMAKE_INSTALL_PREFIX}/runtime/doc/dropped-by-newer.txt" "gone next time\\n")\n' \
  >"$work/earlier.cmake"
cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/earlier" \
  -D CPACK_INSTALL_SCRIPTS="$work/earlier.cmake" -D CPACK_PACKAGE_FILE_NAME=qzhost-earlier \
  >"$work/earlier.log" 2>&1 || fail "CPack could not make the earlier installer; see $work/earlier.log"
run_wine "$work/earlier/qzhost-earlier-setup.exe" /S || fail "the earlier installer failed: $?"
[ -f "$folder/doc/dropped-by-newer.txt" ] || fail "the earlier installer did not install its extra file"
echo "the user's own" >"$folder/doc/my-notes.txt"
run_wine "$setup" /S || fail "the upgrade failed: $?"
[ ! -e "$folder/doc/dropped-by-newer.txt" ] || fail "the upgrade left the file that it no longer ships"
[ -f "$folder/doc/my-notes.txt" ] || fail "the upgrade removed the user's own file"
rm "$folder/doc/my-notes.txt"
(cd "$folder" && find . -type f -printf '%P\n' | grep -vx uninstall.exe | LC_ALL=C sort) >"$work/upgraded.list"
diff -u "$work/zip.list" "$work/upgraded.list" || fail "the upgraded installation (+) differs from the .zip (-)"
export_registry upgraded
entries=$(grep -cxF '"DisplayName"="QZ Expert and qzhost"' "$work/upgraded.txt" || true)
[ "$entries" = 1 ] || fail "$entries uninstall entries after the upgrade"
expect_value upgraded "$experts_key" QZExpert "$(quoted "$location\\qzexpert4.dll")"
expect_value upgraded "$uninstall_key" SdkInstalled dword:00000001
[ -f "$shortcut" ] || fail "the upgrade lost the Start-menu shortcut"
echo "windows-install: an upgrade removed the file its version dropped and kept the user's own"

# 6. The notes example, from the installed SDK, cross-built against its package as an outside
#    project, in the installed qzhost.exe beside the add-in.
sdk="$folder/lib/cmake/QzSdk"
cmake -S "$folder/examples/notes" -B "$work/notes" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i686-w64-mingw32.cmake" -DQzSdk_DIR="$sdk" \
  >"$work/notes.log" 2>&1 || fail "configuring the notes example failed; see $work/notes.log"
cmake --build "$work/notes" -j "$jobs" >>"$work/notes.log" 2>&1 ||
  fail "building the notes example failed; see $work/notes.log"
# Its own test script, as its author runs it: --strict, so that a load error or an exception in
# the error box fails the run.
run_wine "$folder/qzhost.exe" --headless --strict --expert "$location\\qzexpert4.dll" \
  --expert "$(winpath "$work/notes/notes_expert.dll")" \
  --script "$(winpath "$folder/examples/notes/notes.qzs")" 2>&1 |
  tr -d '\r' >"$work/notes.txt" || fail "qzhost.exe --strict failed the notes test; see $work/notes.txt"
for line in "loaded expert NotesExpert from" "message box (information) [ok]: Buy milk" \
  "Clicks (REG_DWORD) = 1"; do
  grep -qF "$line" "$work/notes.txt" || fail "missing '$line'; see $work/notes.txt"
done
echo "windows-install: the notes example built against the installed SDK and ran in qzhost.exe"

# 7. The uninstall command of the entry.
quiet=$(reg_value reinstalled "$uninstall_key" QuietUninstallString)
program=$(sed -E 's/^"\\"(.*)\\" \/S"$/\1/; s/\\\\/\\/g' <<<"$quiet")
# The uninstaller runs from a copy of itself and returns at once: wait for its last step, the
# entry's removal.
uninstall() {
  run_wine "$1" /S || fail "the uninstaller failed: $?"
  for _ in $(seq 1 60); do
    run_wine reg query "HKCU\\$uninstall_key" >/dev/null 2>&1 || return 0
    sleep 1
  done
  fail "the uninstaller did not remove its entry within 60 s"
}
uninstall "$program"
export_registry uninstalled
! has_key uninstalled "$uninstall_key" || fail "the uninstall entry is still there"
[ ! -e "$folder" ] || fail "the uninstall left $(cd "$folder" && find . | head -n 5)"
[ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
[ -z "$(reg_value uninstalled "$experts_key" QZExpert)" ] || fail "the experts value is still there"
expect_value uninstalled "$experts_key" Other "$(quoted 'C:\Experts\other.dll')"
expect_value uninstalled "$settings_key" Directory1 "$(quoted "$demo_sources\\Projects")"
expect_value uninstalled "$settings_key" Caption2 '"&Library units"'
expect_value uninstalled "$notes_key" Clicks dword:00000001
echo "windows-install: the uninstall removed what the installer made and kept the settings"

# 8. An IDE that never ran: no Software\Borland before the install, none after the uninstall.
#    The first install above made that key too, and kept it for the other expert's value.
expect_value installed "$uninstall_key" FirstCreatedKey '"Software\\Borland"'
run_wine reg delete 'HKCU\Software\Borland' /f >/dev/null || fail "reg delete failed"
run_wine "$setup" /S || fail "the install without the IDE's key failed: $?"
export_registry fresh
expect_value fresh "$experts_key" QZExpert "$(quoted "$location\\qzexpert4.dll")"
uninstall "$location\\uninstall.exe"
export_registry fresh-uninstalled
! grep -q '^\[HKEY_CURRENT_USER\\Software\\Borland' "$work/fresh-uninstalled.txt" ||
  fail "the uninstall left $(grep '^\[HKEY_CURRENT_USER\\Software\\Borland' "$work/fresh-uninstalled.txt" | head -n 1)"
echo "windows-install: install and uninstall on an IDE that never ran left none of its keys"
