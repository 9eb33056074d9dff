#!/usr/bin/env bash
# scripts/fuzz.sh TARGET [SECONDS] - builds one libFuzzer target with clang (the targets live beside
# the tests, so the test folders are configured too) and runs it for SECONDS on a scratch copy of
# its seed corpus. New crashes land in fuzz-out/, and so does any single input that runs longer than
# FUZZ_TIMEOUT seconds (default 10): a slow input is a fault like a crash.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
usage() {
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]   (SECONDS a whole number from 1, default 60;"
  echo "       FUZZ_TIMEOUT=N stops and reports one input after N seconds, default 10)"
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  ''|-*) usage >&2; exit 2 ;;
esac
[ $# -le 2 ] || { usage >&2; exit 2; }
target=$1
seconds=${2:-60}
# libFuzzer reads a time it cannot parse as no limit at all.
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$((10#$seconds))" -lt 1 ]; then
  echo "fuzz: SECONDS must be a whole number from 1, not '$seconds'" >&2
  usage >&2
  exit 2
fi
per_input=${FUZZ_TIMEOUT:-10}
if ! [[ "$per_input" =~ ^[0-9]+$ ]] || [ "$((10#$per_input))" -lt 1 ]; then
  echo "fuzz: FUZZ_TIMEOUT must be a whole number from 1, not '$per_input'" >&2
  usage >&2
  exit 2
fi
./scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZ=ON -DVANTOREL_TESTS=ON -DVANTOREL_BENCH=OFF
cmake --build build-fuzz --target "$target"
corpus=$(find tests -type d -path "*/corpus/$target" | head -n 1)
work="build-fuzz/corpus-$target"
mkdir -p "$work" fuzz-out
[ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
"build-fuzz/bin/$target" -max_total_time="$((10#$seconds))" -timeout="$((10#$per_input))" \
  -artifact_prefix=fuzz-out/ "$work"
