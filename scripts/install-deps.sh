#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only when
# one of them is missing, so a machine that has them all is left alone.
# Usage: scripts/install-deps.sh [PACKAGE...]  (names given: only those)
set -euo pipefail

# The sanitizer and fuzzer runtimes of the clang this machine has (or would
# get): libclang-rt-N-dev, N the major version of `clang --version`, else of
# the clang-N the clang package depends on.
clang_major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1)
if [ -z "$clang_major" ]; then
  clang_major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1)
fi
clang_rt=libclang-rt-${clang_major:-14}-dev

packages=(
  cmake ninja-build g++ clang "$clang_rt"
  libgtest-dev googletest libbenchmark-dev
  libfltk1.3-dev fonts-liberation xvfb xauth xdotool x11-utils imagemagick
  mingw-w64 wine64 unzip openbox xfwm4 dbus-daemon git
  desktop-file-utils appstream man-db bash-completion dpkg-dev file lintian icoutils
  procps
  libreoffice-calc-nogui
)
if (($#)); then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  # Releases whose clang ships the runtimes in libclang-common-N-dev have no
  # libclang-rt-N-dev: nothing more to install for them.
  for i in "${!missing[@]}"; do
    if [ "${missing[i]}" = "$clang_rt" ] && ! apt-cache show "$clang_rt" >/dev/null 2>&1; then
      unset 'missing[i]'
    fi
  done
  missing=("${missing[@]}")
fi

if ((${#missing[@]})); then
  why="the build and the tests need them"
  [[ " ${missing[*]} " == *" $clang_rt "* ]] && why+="; $clang_rt holds the sanitizer and fuzzer runtimes of clang ${clang_major:-14}"
  [[ " ${missing[*]} " == *" libreoffice-calc-nogui "* ]] && why+="; libreoffice-calc-nogui is the spreadsheet tarvek-cfg's vehicle table goes through and back in a test"
  echo "install-deps.sh: installing ${missing[*]} ($why)"
  # env after sudo: sudo drops the caller's environment.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
