#!/bin/sh
# Builds the Debian package from the build folder and checks it: the files a desktop
# needs are in it, its dependencies are declared, its programs run, and lintian finds
# no error in it.
#
#   check_deb.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
out=$2/package
rm -rf "$out"
mkdir -p "$out"
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$out"/morvane_*.deb)

# The button kit's packages beside it: the shared library, and the headers with the
# CMake package in the -dev package.
kitlib=$(ls "$out"/libmorvanekit-buttons1_*.deb) || fail "no libmorvanekit-buttons1 package"
kitdev=$(ls "$out"/libmorvanekit-buttons-dev_*.deb) || fail "no libmorvanekit-buttons-dev package"
kitlibfiles=$(dpkg-deb -c "$kitlib")
printf '%s\n' "$kitlibfiles" | grep -q 'libmorvanekit-buttons\.so\.1' || fail "the kit package has no library"
kitdevfiles=$(dpkg-deb -c "$kitdev")
for f in MorvaneKit/DBModelButton.h MorvaneKit/DBModelSource.h MorvaneKit/DBBtnRules.h \
         cmake/MorvaneKit/MorvaneKitConfig.cmake cmake/MorvaneKit/MorvaneKitTargets.cmake; do
    printf '%s\n' "$kitdevfiles" | grep -q "$f" || fail "$f is not in the kit's -dev package"
done
dpkg-deb -f "$kitdev" Depends | grep -q libmorvanekit-buttons1 || fail "the -dev package does not need the library"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/morvane ./usr/bin/ntaxdb \
         ./usr/share/applications/morvane.desktop \
         ./usr/share/icons/hicolor/48x48/apps/morvane.png \
         ./usr/share/icons/hicolor/128x128/apps/morvane.png \
         ./usr/share/doc/morvane/copyright ./usr/share/doc/morvane/changelog.gz \
         ./usr/share/man/man1/morvane.1.gz ./usr/share/man/man1/ntaxdb.1.gz; do
    printf '%s\n' "$contents" | grep -qx "$f" || fail "$f is not in the package"
done
# Nothing of the build's own: no tests, benchmarks or static libraries.
if printf '%s\n' "$contents" | grep -E '/(tst_|bench_)|\.a$'; then fail "build files in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for d in libfbclient2 libqt6widgets6 libqt6core6 firebird3.0-server-core qt6-qpa-plugins \
         fonts-arphic-uming qt6-translations-l10n libqt6keychain1 libsecret-1-0; do
    printf '%s\n' "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
done

# The packaged (stripped) programs start.
dpkg-deb -x "$deb" "$out/root"
"$out/root/usr/bin/ntaxdb" --help >/dev/null || fail "the packaged ntaxdb does not run"

# Built hardened: relocations read-only and bound at start, position-independent, with
# stack protection; every source compiled with the checked buffer functions.
for program in morvane ntaxdb; do
    readelf -d "$out/root/usr/bin/$program" | grep -q 'BIND_NOW' ||
        fail "$program is not linked with -z now"
    readelf -lW "$out/root/usr/bin/$program" | grep -q 'GNU_RELRO' || fail "$program has no RELRO"
    readelf -hW "$out/root/usr/bin/$program" | grep -q 'DYN (' || fail "$program is not PIE"
    readelf -sW --dyn-syms "$out/root/usr/bin/$program" | grep -q '__stack_chk_fail@' ||
        fail "$program has no stack protection"
done
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
    unhardened=$(grep '"command"' "$build/compile_commands.json" | grep -v -e "$flag" | head -n 3)
    [ -z "$unhardened" ] || fail "compiled without $flag: $unhardened"
done

# The desktop entry: valid, found by keyword, named in Traditional Chinese.
desktop="$out/root/usr/share/applications/morvane.desktop"
for key in 'Keywords=' 'Keywords\[zh_TW\]=' 'Name\[zh_TW\]=' 'Comment\[zh_TW\]='; do
    grep -q "^$key" "$desktop" || fail "the desktop entry has no $key"
done
validate=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $validate"
[ -z "$validate" ] || fail "desktop-file-validate finds fault with the desktop entry: $validate"

# lintian at its most particular: no error, warning, informational or pedantic tag.
lintian --pedantic --info --display-experimental --tag-display-limit 0 "$deb" \
    >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
if grep -Eq '^[EWIPX]:' "$out/lintian.log"; then fail "lintian has something to say"; fi
echo "package ok: $deb"
