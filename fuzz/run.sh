#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time. New inputs it finds go
# to the build directory, crashes to its artifacts/ folder. Not part of CI.
#   form: the form reader (form_reader_fuzz), from the seed corpus in fuzz/corpus;
#   kit:  the button kit driven on a live dataset (kit_ops_fuzz).
#
# Usage: fuzz/run.sh [form|kit] [seconds]   (default: form, 600)
#        FUZZ_BUILD_DIR=... (default: build-fuzz at the top of the tree)
#        FUZZ_JOBS=...      (compile jobs, default 2)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
target=${1:-form}
seconds=${2:-600}

if ! command -v clang++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y clang
  else
    echo "clang++ is missing: apt-get install clang" >&2
    exit 1
  fi
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
case "$target" in
  form) binary=form_reader_fuzz; inputs=("$build/corpus" "$here/corpus"); extra=(-dict="$here/form.dict" -max_len=16384) ;;
  kit) binary=kit_ops_fuzz; inputs=("$build/kit-corpus"); extra=(-max_len=512) ;;
  *) echo "unknown target $target: form or kit" >&2; exit 2 ;;
esac
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target "$binary"

mkdir -p "${inputs[0]}" "$build/artifacts"
cd "$build"
# Qt's own messages would only slow the run down; the widgets need no display.
export QT_LOGGING_RULES='*=false'
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "./$binary" "${inputs[@]}" "${extra[@]}" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1
