#!/usr/bin/env bash
# The POSIX installation and packages of a release build whose `package` target has run
# (scripts/test: the posix-release preset):
#   - installed with DESTDIR into WORK, the prefix then moved elsewhere: the installed qzhost runs
#     the shipped demo (demo/settings.sh into a hive of its own, demo/demo.qzs) and prints what
#     the build folder's qzhost prints on the same tree, with the add-in loaded once;
#   - no installed binary's run path names a folder: each is relative to the binary ($ORIGIN);
#   - the .deb and the .tar.gz hold exactly what the installation holds, the .deb's dependencies
#     found by dpkg-shlibdeps, and the programs of both run;
#   - the examples shipped with the SDK (hello; notes, which keeps its settings with the class
#     library's registry class) build outside the tree against the moved prefix's QzSdk package
#     and load in the installed qzhost.
#
#   posix-install.sh BUILD WORK
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: posix-install.sh BUILD WORK" >&2
  exit 2
fi
build=$(cd "$1" && pwd) work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$build/CMakeCache.txt")
jobs=${QZ_JOBS:-2}

fail() {
  echo "posix-install: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# Nothing of the user's own: every hive is a file of this folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

# 1. Installed into a staging folder, then moved: nothing may depend on the prefix's old place.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/qzhost >"$work/install.log"
prefix="$work/moved"
mv "$work/stage/opt/qzhost" "$prefix"
host="$prefix/bin/qzhost"
addin="$prefix/lib/qzhost/qzexpert4.so"
[ -x "$host" ] && [ -f "$addin" ] || fail "the installation lacks bin/qzhost or lib/qzhost/qzexpert4.so"

# The files of a tree as "f PATH" or "l PATH -> TARGET" lines, sorted.
tree_listing() {
  (cd "$1" && find . \( -type f -printf 'f %P\n' \) -o \( -type l -printf 'l %P -> %l\n' \)) |
    LC_ALL=C sort
}
tree_listing "$prefix" >"$work/install.list"

# 2. Run paths: every ELF file's RPATH and RUNPATH entries begin with $ORIGIN; the program's is
#    the libraries' folder beside it.
elves=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'^\x7fELF' || continue
  elves=$((elves + 1))
  paths=$(readelf -d "$file" | sed -nE 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]$/\2/p' | tr ':' '\n')
  while IFS= read -r entry; do
    [ -z "$entry" ] && continue
    case "$entry" in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "${file#"$prefix"/} has the run path entry $entry" ;;
    esac
  done <<<"$paths"
done < <(find "$prefix" -type f -print0)
[ "$elves" -ge 4 ] || fail "only $elves ELF files installed"
runpath=$(readelf -d "$host" | sed -nE 's/.*\(RUNPATH\).*\[(.*)\]$/\1/p')
[ "$runpath" = '$ORIGIN/../lib/qzhost' ] || fail "bin/qzhost's run path is '$runpath'"
echo "posix-install: $elves installed ELF files, every run path relative to its binary"

# 3. The demo, from the installation's share/qzhost/demo, on the moved installation and on the
#    build folder's qzhost: the same JSON once the add-in's path is set aside.
demo="$prefix/share/qzhost/demo"
key='Software\Marhaven\QZ Expert\Delphi 4'
# shellcheck disable=SC2034  # SOURCES is read by demo/settings.sh
SOURCES="$demo/sources"
reg_set() { "$host" --registry "$work/demo.db" reg set "$key" "$1" "$2" >/dev/null; }
# shellcheck source=SCRIPTDIR/../../demo/settings.sh
source "$demo/settings.sh"
cp "$work/demo.db" "$work/build-demo.db"
# No --expert: the installed host finds its add-in in lib/qzhost/ as it finds it beside itself
# in the build.
"$host" --registry "$work/demo.db" --json --script "$demo/demo.qzs" >"$work/demo.json"
"$build/bin/qzhost" --registry "$work/build-demo.db" --json --script "$demo/demo.qzs" \
  >"$work/build-demo.json"
loaded=$(grep -c '"type":"expert-loaded"' "$work/demo.json" || true)
[ "$loaded" = 1 ] || fail "the installed qzhost loaded $loaded experts on the demo"
grep -qF "\"type\":\"expert-loaded\",\"path\":\"$addin\"" "$work/demo.json" ||
  fail "the installed qzhost did not load $addin"
grep -q '"caption":"&Projects"' "$work/demo.json" ||
  fail "the installed qzhost built no Projects menu; see $work/demo.json"
normalise() { sed -E 's/("type":"expert-loaded","path":")[^"]*"/\1<EXPERT>"/' "$1"; }
if ! diff -u <(normalise "$work/build-demo.json") <(normalise "$work/demo.json"); then
  fail "the installed qzhost (+) and the build's (-) differ on the demo"
fi
echo "posix-install: the moved installation runs the demo as the build does" \
  "($(wc -l <"$work/demo.json") JSON lines)"

# 4. The packages hold what the installation holds: the .deb under /usr, the .tar.gz under its
#    top folder; the programs of both run where they are unpacked.
deb="$build/qzhost_${version}_$(dpkg --print-architecture).deb"
tgz="$build/qzhost-${version}-linux-$(uname -m).tar.gz"
[ -f "$deb" ] && [ -f "$tgz" ] || fail "the packages $deb and $tgz are missing"
dpkg-deb --contents "$deb" | awk '
  $1 ~ /^-/ { print "f " substr($6, 7) }
  $1 ~ /^l/ { print "l " substr($6, 7) " -> " $8 }' | LC_ALL=C sort >"$work/deb.list"
diff -u "$work/install.list" "$work/deb.list" || fail "the .deb (+) differs from the installation (-)"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libsqlite3-0; do
  case "$depends" in *"$library"*) ;; *) fail "the .deb does not depend on $library: $depends" ;; esac
done
mkdir -p "$work/deb" "$work/tgz"
dpkg-deb --extract "$deb" "$work/deb"
tar -xzf "$tgz" -C "$work/tgz"
tree_listing "$work/tgz/qzhost-${version}-linux-$(uname -m)" >"$work/tgz.list"
diff -u "$work/install.list" "$work/tgz.list" || fail "the .tar.gz (+) differs from the installation (-)"
for unpacked in "$work/deb/usr" "$work/tgz/qzhost-${version}-linux-$(uname -m)"; do
  printed=$("$unpacked/bin/qzhost" --version)
  [ "$printed" = "qzhost $version" ] || fail "$unpacked/bin/qzhost --version printed: $printed"
done
echo "posix-install: the .deb ($(du -k "$deb" | cut -f1) KiB; Depends: $depends) and the" \
  ".tar.gz ($(du -k "$tgz" | cut -f1) KiB) hold the $(wc -l <"$work/install.list") files of the installation"

# 5. The SDK's examples, from the installation, built against it as outside projects; the
#    configuration must have found the moved prefix's package.
for example in hello notes; do
  cmake -S "$prefix/share/qzhost/examples/$example" -B "$work/$example" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >"$work/$example.log" 2>&1 ||
    fail "configuring $example against the installation failed; see $work/$example.log"
  grep -qxF "QzSdk_DIR:PATH=$prefix/lib/cmake/QzSdk" "$work/$example/CMakeCache.txt" ||
    fail "$example did not use the installed QzSdk: $(grep QzSdk_DIR "$work/$example/CMakeCache.txt")"
  cmake --build "$work/$example" -j "$jobs" >>"$work/$example.log" 2>&1 ||
    fail "building $example against the installation failed; see $work/$example.log"
done
"$host" --registry "$work/notes.db" reg set 'Software\Marhaven\QZ Notes' Note 'Buy milk' >/dev/null
# The notes example's own test script, as its author runs it (--strict), and the hello example
# beside it.
cat "$prefix/share/qzhost/examples/notes/notes.qzs" - >"$work/outside.qzs" <<'SCRIPT'
click &Tools &Hello
expect &Tools '&Hello (1)'
SCRIPT
"$host" --strict --registry "$work/notes.db" --expert "$addin" --expert "$work/notes/notes_expert.so" \
  --expert "$work/hello/hello_expert.so" --script "$work/outside.qzs" >"$work/outside.txt" 2>&1 ||
  fail "the installed qzhost --strict failed the outside add-ins' test; see $work/outside.txt"
for line in "loaded expert NotesExpert from $work/notes/notes_expert.so" \
  "loaded expert HelloExpert from $work/hello/hello_expert.so" \
  "message box (information) [ok]: Buy milk" "Clicks (REG_DWORD) = 1"; do
  grep -qF "$line" "$work/outside.txt" || fail "missing '$line'; see $work/outside.txt"
done
echo "posix-install: the outside add-ins built against the moved installation and ran in its qzhost"
