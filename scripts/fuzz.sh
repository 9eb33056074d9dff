#!/usr/bin/env bash
# scripts/fuzz.sh TARGET SECONDS - builds one libFuzzer target with clang (the targets live beside
# the tests, so the test folders are configured too) and runs it for SECONDS on a scratch copy of
# its seed corpus. New crashes land in fuzz-out/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-60}
./scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZ=ON -DVANTOREL_TESTS=ON -DVANTOREL_BENCH=OFF
cmake --build build-fuzz --target "$target"
corpus=$(find tests -type d -path "*/corpus/$target" | head -n 1)
work="build-fuzz/corpus-$target"
mkdir -p "$work" fuzz-out
[ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
"build-fuzz/bin/$target" -max_total_time="$seconds" -artifact_prefix=fuzz-out/ "$work"
