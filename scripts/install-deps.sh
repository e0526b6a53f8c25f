#!/bin/sh
# Installs the Debian packages the game needs to build, test and play.
# Idempotent: does nothing when everything is already there. Uses sudo when
# not run as root.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git \
libbullet-dev librecast-dev libsdl2-dev libepoxy-dev nlohmann-json3-dev \
libstb-dev fonts-dejavu-core libglm-dev \
googletest libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xauth libgl1-mesa-dri \
clang libclang-rt-14-dev clang-format-14 \
libopenal-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: all packages present"
    exit 0
fi

echo "install-deps: installing$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
