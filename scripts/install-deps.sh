#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only when
# one of them is missing, so a machine that has them all is left alone.
# Usage: scripts/install-deps.sh [PACKAGE...]  (names given: only those)
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev googletest libbenchmark-dev
  libfltk1.3-dev fonts-liberation xvfb xauth xdotool x11-utils imagemagick
  mingw-w64 wine64 unzip openbox git
)
if (($#)); then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  # env after sudo: sudo drops the caller's environment.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
