#!/usr/bin/env bash
# Installs what is missing, makes a release build with the built-in game data, starts the game.
# A build folder configured before (by an earlier run, or by hand) keeps its own settings.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh
build=${BUILD_DIR:-build}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_TOOLS=OFF \
    -DVANTOREL_BENCH=OFF
fi
cmake --build "$build"
if [ -x "$build/bin/vantorel" ]; then
  exec "$build/bin/vantorel" "$@"
fi
echo "play: built; the game program does not exist yet"
