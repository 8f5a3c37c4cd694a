#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libssl-dev libsqlite3-dev libevent-dev libprotobuf-dev protobuf-compiler
  liblz4-dev zlib1g-dev libsodium-dev libjsoncpp-dev libboost-dev
  libgtest-dev libgmock-dev sqlite3 openssl python3
  qtbase5-dev qttools5-dev qttools5-dev-tools xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev
  swift swift-proxy swift-account swift-container swift-object python3-swiftclient memcached
  python3-pil imagemagick icnsutils
  fonts-noto-cjk fonts-thai-tlwg
  qtwebengine5-dev libqt5webchannel5-dev libnss3-tools libgl1-mesa-dri
  qttranslations5-l10n x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
