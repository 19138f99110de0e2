#!/usr/bin/env bash
# Builds the form reader's fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, starting from the seed
# corpus in fuzz/corpus. New inputs it finds go to the build directory, crashes to
# its artifacts/ folder. Not part of CI.
#
# Usage: fuzz/run.sh [seconds]        (default: 600)
#        FUZZ_BUILD_DIR=... fuzz/run.sh (default: build-fuzz at the top of the tree)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${1:-600}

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
cmake --build "$build" -j2

mkdir -p "$build/corpus" "$build/artifacts"
cd "$build"
# Qt's own messages would only slow the run down; the widgets need no display.
export QT_LOGGING_RULES='*=false'
exec ./form_reader_fuzz "$build/corpus" "$here/corpus" \
  -dict="$here/form.dict" \
  -max_total_time="$seconds" \
  -max_len=16384 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1
