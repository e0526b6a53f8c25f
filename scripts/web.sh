#!/bin/sh
# Builds the browser (phone) build and serves it on this machine's network.
#   scripts/web.sh               build, then serve build/web on port 8080
#   scripts/web.sh --build-only  build only (the tests use this)
#   scripts/web.sh --test        build, then run the browser test
# Env: UNHOOKED_WEB_PORT (default 8080).
# Needs emscripten (scripts/web-deps.sh installs it and builds the libraries).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
if ! command -v emcc >/dev/null 2>&1 && [ "${1:-}" = "--test" ]; then
    echo "web: skipped: emscripten is not installed (scripts/web-deps.sh installs it)"
    exit 0
fi
scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j 4
case "${1:-}" in
--build-only)
    exit 0 ;;
--test)
    # The browser test drives Debian's chromium with Debian's python3-websocket.
    if ! command -v chromium >/dev/null 2>&1 || ! /usr/bin/python3 -c 'import websocket' 2>/dev/null; then
        echo "web: installing Debian's chromium and python3-websocket for the browser test"
        if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends chromium python3-websocket
    fi
    exec /usr/bin/python3 scripts/web-browser-test.py build/web "${2:-build/web/phone.png}" ;;
esac
PORT=${UNHOOKED_WEB_PORT:-8080}
for address in $(hostname -I 2>/dev/null || true); do
    echo "web: on a phone in the same network open http://$address:$PORT/"
done
echo "web: here: http://localhost:$PORT/   (Ctrl+C stops the server)"
exec /usr/bin/python3 -m http.server "$PORT" --directory build/web
