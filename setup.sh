#!/bin/sh
# Installs the Debian packages that building, running and testing Harbelin need.
set -e
packages="build-essential cmake pkg-config libncurses-dev libtelnet-dev libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev tmux socat lrzsz mandoc dpkg-dev file"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
else
  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi
