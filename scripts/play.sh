#!/bin/sh
# Installs what is missing, builds the release build and starts the game.
# Arguments are passed to the game: scripts/play.sh --controls touch
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target unhooked
exec ./build/release/unhooked "$@"
