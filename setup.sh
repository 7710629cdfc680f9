#!/bin/sh
# Installs the Debian packages that building, running and testing Harbelin need.
set -e
packages="build-essential cmake pkg-config libncurses-dev libtelnet-dev libssh-dev libssl-dev libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev tmux socat lrzsz openssh-server mandoc dpkg-dev file lintian ncurses-term"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
$as_root apt-get update && $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
# The tests start an sshd of their own on the loopback: the system's SSH service, which the
# package sets up, is switched off again, so that installing it leaves no port open here.
case " $missing " in
  *" openssh-server "*) $as_root systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true ;;
esac
