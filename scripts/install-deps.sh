#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian machine; does nothing when all is there.
set -eu
packages=()
# A package counts as present when dpkg has it installed, or when its command is on the path
# (a machine that got the tool some other way).
need() { # package [command]
  if dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; then
    return
  fi
  if [ $# -ge 2 ] && command -v "$2" >/dev/null 2>&1; then
    return
  fi
  packages+=("$1")
}
need cmake cmake
need ninja-build ninja
need g++ g++
need clang clang++
need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
need wine wine
need wine64
need xvfb Xvfb
need xauth xauth
need clang-format clang-format
need clang-tidy clang-tidy
need python3 python3
need zip zip
need googletest
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need libclang-rt-dev
if [ ${#packages[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${packages[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# The package lists are refreshed only when a package cannot be found without doing so.
if ! $sudo apt-get install -y -q --no-install-recommends "${packages[@]}"; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
fi
