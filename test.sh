#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh
build=${BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

# A small ThreadSanitizer build of the tests whose threads share state: the sound
# manager's thread, the host-page channel, and the host control's launch thread (the
# control with the test game and with the real game, under a virtual display).
tsan=${TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_TSAN=ON -DVANTOREL_BENCH=OFF
cmake --build "$tsan" --target test_engine_sound test_engine_host test_hostcontrol_page test_hostcontrol_web
xvfb=()
if command -v xvfb-run >/dev/null; then xvfb=(xvfb-run -a -s "-screen 0 1024x768x24"); fi
(cd "$tsan/bin" && export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} &&
  ./test_engine_sound && ./test_engine_host &&
  "${xvfb[@]}" ./test_hostcontrol_page && "${xvfb[@]}" ./test_hostcontrol_web)
