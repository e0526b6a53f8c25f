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
# Recast/Detour: this mirror answers 404 for the desktop version's files, so
# the browser build takes the version of the next Debian releases (trixie,
# sid), pinned below: its two files are fetched from the archive's pool with
# apt's downloader against the sha256 sums of the signed Sources index of
# those releases, then unpacked with Debian's patches applied in order.
#
# Usage: scripts/web-deps.sh            (idempotent; prints the prefix)
# Env:   UNHOOKED_WEB_DEPS  the cache folder (default: build/web-deps)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS=${UNHOOKED_WEB_DEPS:-$ROOT/build/web-deps}
PREFIX=$DEPS/prefix
SRC=$DEPS/src
APT=$DEPS/apt
JOBS=${UNHOOKED_WEB_JOBS:-4}

# Same versions as the desktop build links against.
dev_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
BULLET_VERSION=$(dev_version libbullet-dev)
RECAST_VERSION=$(dev_version librecast-dev)
# The version the later releases' signed index lists, taken when the desktop's
# version cannot be fetched.
RECAST_LATER_VERSION=1.6.0+dfsg-3
RECAST_LATER_SUITES="trixie sid"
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

stamp=$PREFIX/.built-bullet-$BULLET_VERSION-recast-$RECAST_VERSION-or-$RECAST_LATER_VERSION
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
# The later releases' source lines: the same archive, other suites.
mkdir -p "$APT/later/parts" "$APT/later/lists/partial" "$APT/later/cache/archives/partial"
sed "s/^Suites:.*/Suites: $RECAST_LATER_SUITES/" "$APT/sources.sources" | awk '
    /^URIs:/ && /security/ { skip = 1 } /^$/ { if (!skip) printf "%s", block; block = ""; skip = 0; next }
    { block = block $0 "\n" } END { if (!skip) printf "%s", block }' > "$APT/later/parts/later.sources"
APTDIR=$APT
aptq() {
    apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APTDIR/parts" \
        -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR/cache" \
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
# A source package's files from the pool, checked against the sums of the
# later releases' signed Sources index, unpacked and patched as dpkg-source
# would (format 3.0 (quilt): the orig tarball, then debian/, then its patches).
fetch_later() {  # package version
    APTDIR=$APT/later
    aptq update >/dev/null || { APTDIR=$APT; return 1; }
    record=$(apt-cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APTDIR/parts" \
        -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR/cache" showsrc "$1" |
        awk -v v="$2" '/^Package:/ { keep = 0 } /^Version:/ { keep = ($2 == v) } keep')
    APTDIR=$APT
    dir=$(printf '%s\n' "$record" | sed -n 's/^Directory: //p')
    uri=$(sed -n 's/^URIs: *//p' "$APT/later/parts/later.sources" | head -n1)
    [ -n "$dir" ] && [ -n "$uri" ] || { echo "web-deps: $1 $2 is not in the signed index of $RECAST_LATER_SUITES" >&2; return 1; }
    rm -rf "$SRC/$1"; mkdir -p "$SRC/$1/$1-$2"
    # The sha256 section's lines: " sum size name"; the .dsc is not served.
    for f in $(printf '%s\n' "$record" | awk '/^Checksums-Sha256:/ { s = 1; next } /^[^ ]/ { s = 0 }
                                         s && $3 !~ /\.dsc$/ { print $1 "=" $3 }'); do
        sum=${f%%=*}; name=${f#*=}
        /usr/lib/apt/apt-helper -o APT::Sandbox::User="$(id -un)" download-file \
            "$uri/$dir/$name" "$SRC/$1/$name" "SHA256:$sum" ||
            { echo "web-deps: could not fetch $uri/$dir/$name" >&2; return 1; }
        echo "$sum  $SRC/$1/$name" | sha256sum -c --quiet - || return 1
        case $name in
        *.orig.tar.*) tar -xf "$SRC/$1/$name" -C "$SRC/$1/$1-$2" --strip-components=1 ;;
        *.debian.tar.*) tar -xf "$SRC/$1/$name" -C "$SRC/$1/$1-$2" ;;
        esac
    done
    [ -d "$SRC/$1/$1-$2/debian" ] || { echo "web-deps: $1 $2 has no debian folder" >&2; return 1; }
    if [ -f "$SRC/$1/$1-$2/debian/patches/series" ]; then
        grep -v -e '^#' -e '^$' "$SRC/$1/$1-$2/debian/patches/series" | while read -r patch _; do
            patch -d "$SRC/$1/$1-$2" -p1 -s < "$SRC/$1/$1-$2/debian/patches/$patch" || exit 1
        done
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
if [ -f "$PREFIX/.built-recast-$RECAST_VERSION" ] || { { fetch recastnavigation "$RECAST_VERSION" ||
        { echo "web-deps: taking recastnavigation $RECAST_LATER_VERSION of $RECAST_LATER_SUITES instead"
          fetch_later recastnavigation "$RECAST_LATER_VERSION"; }; } &&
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
