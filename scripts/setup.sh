#!/usr/bin/env bash
# Installs everything ZAVRU needs to build, run and test, from Debian packages.
# Idempotent: when every package is already there it says nothing and installs nothing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config make git ca-certificates clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcairo2-dev liblitehtml-dev libmp3lame-dev libmpg123-dev libcpp-httplib-dev libssl-dev zlib1g-dev
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo drops the environment, so the front end goes through env; apt's own note that it configures
# without apt-utils is the only line of noise left, and is dropped.
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
echo "Installing: ${missing[*]}"
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" > /dev/null \
  2> >(grep -v '^debconf: delaying package configuration' >&2)
