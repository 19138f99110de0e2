#!/bin/sh
# The button kit as another Qt program gets it: installs the kit's components from
# the build folder into a scratch prefix, builds the example in a clean folder with
# find_package(MorvaneKit) alone, and runs the example's own check of its buttons.
#
#   check_kit.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -eu
src=$1
build=$2
out=$3/kit
rm -rf "$out"
mkdir -p "$out"
fail() { echo "FAIL: $*" >&2; exit 1; }

for component in kit kit-dev; do
    cmake --install "$build" --prefix "$out/prefix" --component "$component" >"$out/install.log" ||
        fail "installing $component"
done
# Public headers only: nothing of the program's platform layer.
if grep -rl 'platform/' "$out/prefix/include"; then fail "an installed header names the platform layer"; fi
if find "$out/prefix" -name '*.so*' | xargs -r ldd | grep -iE 'morvane_|platform'; then
    fail "the kit links the platform layer"
fi

launcher=""
if command -v ccache >/dev/null; then launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
# shellcheck disable=SC2086
cmake -S "$src/examples/sqlite-buttons" -B "$out/example" -DCMAKE_PREFIX_PATH="$out/prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log" >&2; fail "configuring the example"; }
cmake --build "$out/example" -j2 >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; fail "building the example"; }

QT_QPA_PLATFORM=offscreen "$out/example/sqlite_buttons" --check "$out/example.db" ||
    fail "the example's buttons do not follow the rule"
echo "kit ok: installed, example built with find_package(MorvaneKit) and checked"
