#!/usr/bin/env bash
# The windows of qzhost.exe under Xvfb and Wine: the native menus follow the menu tree, a
# native click runs the click path, the screenshots hold the open menus down to a submenu in
# columns of 20, the part of the window that holds them and nothing of the desktop, the
# configuration dialog is a real window that follows its form both ways (its grid's header
# texts whole in the pictures), with real message boxes, the shell's folder dialog, real cursors
# and the splash window, and the demo and a dialog session give the same JSON with windows as
# headless. GuiCheck.exe checks what qzhost printed and the pictures. Two sessions test the
# native menus at scale and at their cap: with the cap at 200 live native menus, a tree of
# 40,200 sub-directories opens the submenus of its first, middle and last ones, a native click
# on the last one's unit opens it and the configuration dialog opens afterwards; with the cap
# at 2, what could not be shown is reported once, and the menus' items still work.
#
# usage: run-windows-test.sh WINE WINESERVER QZHOST GUICHECK SOURCE_DIR WORK_DIR
# Wine runs in a prefix of its own (WORK_DIR/wineprefix), on a display of its own (xvfb-run -a),
# and every step is bounded in time.
set -euo pipefail
wine=$1 wineserver=$2 qzhost=$3 guicheck=$4 source=$5 work=$6

export WINEPREFIX="$work/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work/run"
mkdir -p "$work/run"
run="$work/run"
# Windows paths of the Unix folders: Wine's drive Z: is the root; winb with backslashes, as
# the shell's folder dialog takes them.
win() { printf 'Z:%s' "$1"; }
winb() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 180 "$wine" wineboot --init >/dev/null 2>&1
  timeout 60 "$wineserver" -w
fi
# Wine's own fonts (Debian's fonts-wine) where Windows keeps its fonts. Debian's Wine looks for
# them under a name that does not resolve (Z:\usr\share\wine\../fonts, a "/" in a Windows
# path), so without these links the prefix has neither Marlett, the symbol font of the title
# bars' buttons (drawn as the letters "0 1 r" then), nor Tahoma and MS Sans Serif, the fonts of
# the menus and the forms, which fontconfig's fonts stand in for.
wine_fonts=/usr/share/wine/fonts
if [ ! -f "$wine_fonts/marlett.ttf" ]; then
  echo "Wine's fonts are missing from $wine_fonts: scripts/setup windows installs fonts-wine" >&2
  exit 1
fi
for font in "$wine_fonts"/*; do
  link="$WINEPREFIX/drive_c/windows/Fonts/$(basename "$font")"
  [ -L "$link" ] || ln -s "$font" "$link"
done
# No window manager runs on the display: Wine draws the windows' frames and captions itself.
if ! grep -q '"Decorated"="N"' "$WINEPREFIX/user.reg"; then
  timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  timeout 60 "$wineserver" -w
fi

# A directory of 45 units (columns of 20, 20 and 5), one with a project and a sub-directory,
# and one that lists nothing (a greyed root).
mkdir -p "$run/Big" "$run/Mixed/Sub" "$run/Empty"
for i in $(seq 1 45); do : >"$run/Big/Unit$(printf %02d "$i").pas"; done
: >"$run/Mixed/Hello.dpr"
: >"$run/Mixed/Sub/Inner.pas"
: >"$run/Empty/readme.txt"

# 40,200 sub-directories: 200 of 200 sub-directories of one unit each (80,400 items, more than
# the 16-bit command ids and Wine's table of user objects hold). Small menus, which Wine fills
# quickly: it takes time in the square of a menu's items to fill one.
mkdir -p "$run/Many"
(cd "$run/Many" && mkdir -p G{000..199}/S{000..199} &&
  printf '%s\n' G{000..199}/S{000..199}/Unit.pas | xargs touch)

key='Software\Marhaven\QZ Expert\Delphi 4'
cat >"$run/many.qzs" <<SCRIPT
reg set '$key' Directory1 '$(win "$run/Many")'
reg set '$key' Caption1 Many
reg set '$key' FileTypes1 1111
click &Tools 'Re&fresh QZ Expert'
native-menu &File Many G000 S000
native-menu &File Many G100 S100
native-menu &File Many G199 S199
native-click &File Many G199 S199 unit
native-click &Tools 'Configure Q&Z Expert...'
dialog
native-input CancelBtn click
SCRIPT

# At the cap of 2 live native menus (the bar and the File menu's): the other top-level menus
# cannot be shown, nor the File menu's submenus; the menu tree still works.
cat >"$run/quota.qzs" <<SCRIPT
reg set '$key' Directory1 '$(win "$run/Mixed")'
reg set '$key' Caption1 'M&ixed'
reg set '$key' FileTypes1 1111
click &Tools 'Re&fresh QZ Expert'
native-menu &File
native-menu &File M&ixed
menu &File M&ixed
click &File M&ixed Hello.dpr
native-click &Tools 'Configure Q&Z Expert...'
click &Tools 'Configure Q&Z Expert...'
native-dialog
native-input CancelBtn click
SCRIPT

cat >"$run/windows.qzs" <<SCRIPT
menu
native-menu
reg set '$key' Directory1 '$(win "$run/Big")'
reg set '$key' Caption1 '&Big'
reg set '$key' FileTypes1 0010
reg set '$key' Directory2 '$(win "$run/Mixed")'
reg set '$key' Caption2 'M&ixed'
reg set '$key' FileTypes2 1111
reg set '$key' Directory3 '$(win "$run/Empty")'
reg set '$key' Caption3 '&Empty'
reg set '$key' FileTypes3 1111
click &Tools 'Re&fresh QZ Expert'
menu
native-menu
screenshot '$(win "$run/big-menu.bmp")' &File &Big
native-click &File M&ixed Hello.dpr
native-click &File M&ixed Sub inner
editor
native-cursor
native-splash
native-click &Tools 'Configure Q&Z Expert...'
dialog
native-dialog
screenshot '$(win "$run/config.bmp")'
native-input CaptionEBX type Typed
native-input DprXBX click
dialog
native-dialog
click UndoBTN
dialog
native-dialog
click AboutBtn
dialog
native-dialog
screenshot '$(win "$run/about.bmp")'
click AboutBtn
click NewBTN
type DirEBX '$(win "$run/nowhere")'
click UpdateBTN
native-window
answer ok
click BrowsePBT
native-window
browse select '$(winb "$run/Mixed")'
browse ok
dialog
native-input CancelBtn click
menu &File
reg delete '$key' Directory2
click &Tools 'Re&fresh QZ Expert'
menu &File
native-menu &File
screenshot '$(win "$run/window.bmp")'
SCRIPT

# The README's three pictures (docs/pictures), on the demo's settings (pictures.db, below): the
# File menu with a directory menu open beside it in its columns of 20, the configuration dialog
# with its list, the About face.
cat >"$run/pictures.qzs" <<SCRIPT
screenshot '$(win "$run/menu.png")' &File '&Library units'
click &Tools 'Configure Q&Z Expert...'
dialog
native-dialog
screenshot '$(win "$run/config.png")'
click AboutBtn
dialog
screenshot '$(win "$run/about.png")'
close
SCRIPT

# A session in the dialog that must give the same JSON with windows as headless.
cat >"$run/dialog.qzs" <<SCRIPT
reg set '$key' Directory1 '$(win "$run/Big")'
reg set '$key' Caption1 '&Big'
reg set '$key' FileTypes1 0010
click &Tools 'Configure Q&Z Expert...'
dialog
select RegStrGrid 1
type CaptionEBX 'Big units'
click PasXBX
click UpdateBTN
click NewBTN
type CaptionEBX Mixed
type DirEBX '$(win "$run/Mixed")'
click UpdateBTN
key tab
key alt+s
type DirEBX '$(win "$run/nowhere")'
click UpdateBTN
answer ok
click UndoBTN
select RegStrGrid 3
click AboutBtn
key escape
click AboutBtn
select ParentMenuCBX 0
dialog
key enter
answer no
menu 'QZ E&xpert'
reg list '$key'
SCRIPT

# The demo's settings in a hive of their own, as scripts/demo writes them.
SOURCES="$source/demo/sources"
hive="$run/demo.db"
reg_set() {
  timeout 60 "$wine" "$qzhost" --headless --registry "$(win "$hive")" reg set "$key" "$1" \
    "$(case "$1" in Directory*) windows_dir "$2" ;; *) printf '%s' "$2" ;; esac)" >/dev/null
}
windows_dir() { win "$1"; }
# shellcheck source=../../demo/settings.sh
source "$source/demo/settings.sh"
# The pictures' settings: the demo's, on a copy of its sources in the prefix's drive C:, with
# the Windows paths a user would type there (C:\Projects\Library).
drive_c="$WINEPREFIX/drive_c"
for entry in "$source/demo/sources"/*; do
  rm -rf "${drive_c:?}/$(basename "$entry")"
  cp -R "$entry" "$drive_c/"
done
SOURCES="$drive_c"
hive="$run/pictures.db"
windows_dir() { local p=${1#"$drive_c"}; p=${p//\//\\}; printf 'C:%s' "$p"; }
# shellcheck source=../../demo/settings.sh
source "$source/demo/settings.sh"

# The Wine server of the headless runs above has no display: it must end before the windows'
# runs start one that has. One display for the whole session; the server ends before it.
timeout 60 "$wineserver" -w
timeout 420 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  wine=$1 wineserver=$2 qzhost=$3 run=$4 demo=$5
  "$wine" "$qzhost" --json --registry "Z:$run/windows.db" --script "Z:$run/windows.qzs" \
    >"$run/windows.jsonl" 2>"$run/windows.err"
  echo $? >"$run/windows.rc"
  "$wine" "$qzhost" --json --registry "Z:$run/demo.db" --script "Z:$demo" \
    >"$run/demo-windows.jsonl" 2>"$run/demo-windows.err"
  echo $? >"$run/demo-windows.rc"
  "$wine" "$qzhost" --json --registry "Z:$run/dialog-windows.db" --script "Z:$run/dialog.qzs" \
    >"$run/dialog-windows.jsonl" 2>"$run/dialog-windows.err"
  echo $? >"$run/dialog-windows.rc"
  "$wine" "$qzhost" --json --registry "Z:$run/pictures.db" --script "Z:$run/pictures.qzs" \
    >"$run/pictures.jsonl" 2>"$run/pictures.err"
  echo $? >"$run/pictures.rc"
  echo native-splash >"$run/nosplash.qzs"
  "$wine" "$qzhost" --json --registry "Z:$run/nosplash.db" --script "Z:$run/nosplash.qzs" \
    -qznoSplash >"$run/nosplash.jsonl" 2>"$run/nosplash.err"
  echo $? >"$run/nosplash.rc"
  QZ_NATIVE_MENUS=200 "$wine" "$qzhost" --json --registry "Z:$run/many.db" \
    --script "Z:$run/many.qzs" >"$run/many.jsonl" 2>"$run/many.err"
  echo $? >"$run/many.rc"
  QZ_NATIVE_MENUS=2 "$wine" "$qzhost" --json --registry "Z:$run/quota.db" \
    --script "Z:$run/quota.qzs" >"$run/quota.jsonl" 2>"$run/quota.err"
  echo $? >"$run/quota.rc"
  "$wineserver" -w
' sh "$wine" "$wineserver" "$qzhost" "$run" "$source/demo/demo.qzs"
status=0
timeout 60 "$wine" "$qzhost" --headless --json --registry "$(win "$run/demo.db")" \
  --script "$(win "$source/demo/demo.qzs")" >"$run/demo-headless.jsonl" 2>"$run/demo-headless.err" ||
  status=$?
echo $status >"$run/demo-headless.rc"
status=0
timeout 60 "$wine" "$qzhost" --headless --json --registry "$(win "$run/dialog-headless.db")" \
  --script "$(win "$run/dialog.qzs")" >"$run/dialog-headless.jsonl" 2>"$run/dialog-headless.err" ||
  status=$?
echo $status >"$run/dialog-headless.rc"

for name in windows demo-windows demo-headless dialog-windows dialog-headless nosplash pictures \
  many; do
  if [ "$(cat "$run/$name.rc")" != 0 ]; then
    echo "qzhost.exe failed on $name (status $(cat "$run/$name.rc")):" >&2
    cat "$run/$name.err" "$run/$name.jsonl" >&2
    exit 1
  fi
done
status=0
timeout 60 "$wine" "$guicheck" "$(win "$run")" || status=$?
timeout 60 "$wineserver" -w || true
# QZ_UPDATE_PICTURES=DIR copies the checked pictures there (docs/pictures for the README).
if [ "$status" = 0 ] && [ -n "${QZ_UPDATE_PICTURES:-}" ]; then
  cp "$run/menu.png" "$run/config.png" "$run/about.png" "$QZ_UPDATE_PICTURES/"
fi
exit $status
