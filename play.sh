#!/usr/bin/env bash
# Installs what is missing, makes a release build with the built-in game data, starts the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_TOOLS=OFF \
  -DVANTOREL_BENCH=OFF
cmake --build "$build"
if [ -x "$build/bin/vantorel" ]; then
  exec "$build/bin/vantorel" "$@"
fi
echo "play: built; the game program does not exist yet"
