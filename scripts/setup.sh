#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, with apt-get, only where it is missing.
set -euo pipefail
packages=(cmake ninja-build g++ googletest python3 file binutils
          g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
          wine wine64 libgnutls30 fonts-wine xvfb xauth imagemagick x11-utils
          clang libclang-rt-14-dev openssl osslsigncode valgrind nsis
          pandoc weasyprint poppler-utils fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # --no-install-recommends keeps 32-bit Wine out: it cannot run on these machines anyway.
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
