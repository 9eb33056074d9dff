#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test while it compiles the Release configuration (tests, developer tools and
# benchmarks included; none of them runs there) and a small ThreadSanitizer build at the
# lowest priority, then runs the sound, host-channel and host-control tests in the
# ThreadSanitizer build. Every stage runs even when an earlier one failed (but for the
# tests of a build that did not build); the run ends with the list of failed stages and
# exits 1 when there is one.
# Arguments go to the main ctest run.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh || exit 1

failed=()
stage() {  # stage NAME COMMAND...: runs the command, notes NAME when it fails, tells its time
  local name=$1 start=$SECONDS status=0
  shift
  echo "==== $name"
  "$@" || status=$?
  echo "==== $name: $((SECONDS - start)) s$([ $status -eq 0 ] || echo ", failed")"
  if [ $status -ne 0 ]; then
    failed+=("$name")
    return 1
  fi
}

# gcc at -O3 warns where the sanitizer build does not; every warning is an error. The
# benchmarks are compiled here so that every configuration the README names is built.
release=${RELEASE_BUILD_DIR:-build-release}
build_release() {
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TOOLS=ON -DVANTOREL_BENCH=ON &&
    cmake --build "$release"
}
# A small ThreadSanitizer build of the tests whose threads share state: the sound
# manager's thread, the host-page channel, and the host control's launch thread (the
# control with the test game and with the real game, under a virtual display).
tsan=${TSAN_BUILD_DIR:-build-tsan}
build_tsan() {
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_TSAN=ON -DVANTOREL_BENCH=OFF &&
    cmake --build "$tsan" --target vantorel_test_runner test_engine_sound test_engine_host \
      test_hostcontrol_page test_hostcontrol_web
}
# Those two builds compile at the lowest priority while the sanitizer build's tests run,
# on what the tests leave of the machine (the tests on screen mostly wait for the game's
# paced frames); each one's output is shown after the tests, with its time and status.
later=$(mktemp -d)
trap 'kill ${background:-} 2>/dev/null; rm -rf "$later"' EXIT
in_background() {  # in_background NAME FUNCTION: output to NAME.log, status and seconds to NAME.status
  local name=$1 start=$SECONDS status=0
  "$2" > "$later/$name.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" > "$later/$name.status"
}
shown() {  # shown NAME STAGE: the output of a background build, noted as a stage
  local status seconds
  echo "==== $2"
  cat "$later/$1.log"
  read -r status seconds < "$later/$1.status"
  echo "==== $2: $seconds s, beside the tests$([ "$status" -eq 0 ] || echo ", failed")"
  if [ "$status" -ne 0 ]; then
    failed+=("$2")
    return 1
  fi
}

build=${BUILD_DIR:-build-asan}
stage "sanitizer build" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF && stage "sanitizer build" cmake --build "$build"
built=$?
(
  renice -n 19 -p "$BASHPID" > /dev/null
  in_background release build_release
  in_background tsan build_tsan
) &
background=$!
if [ $built -eq 0 ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  stage "tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
fi
wait $background
shown release "release build"

if shown tsan "thread-sanitizer build"; then
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
  bin=$(cd "$tsan/bin" && pwd)
  # Each through the test runner: a scratch folder, a virtual display of its own, a time limit.
  for t in test_engine_sound test_engine_host "--display test_hostcontrol_page" "--display test_hostcontrol_web"; do
    set -- $t
    program=${*: -1}
    stage "thread-sanitizer tests" env -C "$bin" "$bin/vantorel_test_runner" --time-limit 900 "${@:1:$#-1}" \
      -- "$bin/$program"
  done
fi

echo "test.sh: $SECONDS s in all"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: failed: %s\n' "$(printf '%s\n' "${failed[@]}" | sort -u | paste -sd, - | sed 's/,/, /g')"
  exit 1
fi
echo "test.sh: every stage passed"
