#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian machine; does nothing when all is there.
set -eu
packages=()
need() { command -v "$1" >/dev/null 2>&1 || packages+=("$2"); }
need cmake cmake
need ninja ninja-build
need g++ g++
need clang++ clang
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need wine wine
need wine64 wine64
need Xvfb xvfb
need xauth xauth
need clang-format clang-format
need python3 python3
[ -d /usr/src/googletest ] || packages+=(googletest)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  packages+=(libclang-rt-dev)
if [ ${#packages[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${packages[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
