#!/bin/sh
# Installs what is missing, builds the release and the address+undefined
# sanitizer builds, and runs the whole test suite in both (rendering tests
# included: they start their own Xvfb), then a smoke run of the fuzz targets;
# first it checks the sources' format (scripts/check-format.sh). Pass a CTest
# label to run a subset (no format check then):
#   scripts/test.sh            everything
#   scripts/test.sh unit       only the tests labelled unit
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ -z "${1:-}" ]; then
    echo "== format =="
    ./scripts/check-format.sh
fi
JOBS=$(nproc 2>/dev/null || echo 2)
LABEL=${1:-}
for preset in release asan; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS"
    if [ -n "$LABEL" ]; then
        ctest --preset "$preset" -j "$JOBS" -L "$LABEL"
    else
        ctest --preset "$preset" -j "$JOBS"
    fi
done
if [ -z "$LABEL" ]; then
    # A few seconds of every fuzz target, so that they keep building and running.
    echo "== fuzz smoke =="
    ./scripts/fuzz.sh 3
fi
echo "all tests passed"
