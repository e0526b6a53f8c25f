#!/bin/sh
# Builds the libraries the browser build links against (Bullet, Recast/Detour)
# from Debian's own source packages, once, into a cache folder.
#
# The sources come through apt's source mode from the Debian release this
# machine runs, at the same versions as the desktop build's -dev packages.
# apt checks every downloaded file against the signed Sources index, and
# dpkg-source checks them again against the .dsc while unpacking. apt runs
# with a private configuration (its own source list, lists and cache under
# the cache folder) so the machine's apt setup is neither needed nor touched:
# the machine may carry no deb-src lines at all.
#
# Emscripten gets a writable cache and config of our own too: Debian's copy
# keeps its library cache in /usr/share, which is read-only.
#
# Usage: scripts/web-deps.sh            (idempotent; prints the prefix)
# Env:   UNHOOKED_WEB_DEPS  the cache folder (default: build/web-deps)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS=${UNHOOKED_WEB_DEPS:-$ROOT/build/web-deps}
PREFIX=$DEPS/prefix
SRC=$DEPS/src
APT=$DEPS/apt
JOBS=$(nproc 2>/dev/null || echo 2)

# Same versions as the desktop build links against.
dev_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
BULLET_VERSION=$(dev_version libbullet-dev)
RECAST_VERSION=$(dev_version librecast-dev)
[ -n "$BULLET_VERSION" ] && [ -n "$RECAST_VERSION" ] || {
    echo "web-deps: run scripts/install-deps.sh first (libbullet-dev, librecast-dev)" >&2; exit 1; }

if ! command -v emcc >/dev/null 2>&1; then
    echo "web-deps: installing Debian's emscripten"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends emscripten
fi

# Emscripten's own writable cache and config.
export EM_CACHE=$DEPS/emcache
export EM_CONFIG=$DEPS/emscripten.config
mkdir -p "$DEPS"
if [ ! -f "$EM_CONFIG" ]; then
    # Debian's config, with the cache moved to ours and no longer frozen;
    # the cache starts as a copy of Debian's prebuilt system libraries.
    grep -v -e '^CACHE' -e '^FROZEN_CACHE' /usr/share/emscripten/.emscripten > "$EM_CONFIG"
    echo "CACHE = '$EM_CACHE'" >> "$EM_CONFIG"
    echo "FROZEN_CACHE = False" >> "$EM_CONFIG"
    rm -rf "$EM_CACHE" && cp -r /usr/share/emscripten/cache "$EM_CACHE"
fi

stamp=$PREFIX/.built-bullet-$BULLET_VERSION-recast-$RECAST_VERSION
if [ -f "$stamp" ]; then
    echo "web-deps: up to date in $PREFIX"
    exit 0
fi

# --- sources through apt's source mode, with a private apt configuration ---
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/parts" "$SRC" "$PREFIX"
# The release's source lines, built from the binary lines apt already uses.
sed -n 's/^Types: deb$/Types: deb-src/p;/^URIs:/p;/^Suites:/p;/^Components:/p;/^Signed-By:/p;/^$/p' \
    /etc/apt/sources.list.d/debian.sources > "$APT/sources.sources" 2>/dev/null || true
if ! grep -q deb-src "$APT/sources.sources"; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat > "$APT/sources.sources" <<SRCS
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRCS
fi
mkdir -p "$APT/parts"
cp "$APT/sources.sources" "$APT/parts/web.sources"
aptq() {
    apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/parts" \
        -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" \
        -o APT::Sandbox::User="$(id -un)" "$@"
}
aptq update
# One package at a time, so that a source the mirror lacks is named clearly.
fetch() {  # package version
    rm -rf "$SRC/$1"; mkdir -p "$SRC/$1"
    if ! ( cd "$SRC/$1" && aptq source "$1=$2" ); then
        echo "web-deps: could not fetch Debian's source package $1 $2 (see apt's message above)" >&2
        return 1
    fi
}
build() {  # name cmake-args...
    name=$1; shift
    src=$(find "$SRC/$name" -mindepth 1 -maxdepth 1 -type d | head -n1)
    emcmake cmake -S "$src" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$DEPS/build/$name" -j "$JOBS"
    cmake --install "$DEPS/build/$name"
}
failed=""
# Only the parts the game uses: collision, dynamics and the linear maths.
if [ -f "$PREFIX/.built-bullet-$BULLET_VERSION" ] || { fetch bullet "$BULLET_VERSION" &&
    build bullet -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF &&
    touch "$PREFIX/.built-bullet-$BULLET_VERSION"; }; then :; else failed="$failed bullet"; fi
if [ -f "$PREFIX/.built-recast-$RECAST_VERSION" ] || { fetch recastnavigation "$RECAST_VERSION" &&
    build recastnavigation -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
        -DRECASTNAVIGATION_EXAMPLES=OFF &&
    touch "$PREFIX/.built-recast-$RECAST_VERSION"; }; then :; else failed="$failed recastnavigation"; fi

# The header-only libraries are the desktop's own Debian packages, linked in.
mkdir -p "$PREFIX/include"
for d in nlohmann glm stb; do
    [ -e "$PREFIX/include/$d" ] || ln -s "/usr/include/$d" "$PREFIX/include/$d"
done
if [ -n "$failed" ]; then
    echo "web-deps: not built:$failed" >&2
    exit 1
fi
touch "$stamp"
echo "web-deps: built into $PREFIX"
