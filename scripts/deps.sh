#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when they are all present.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libtag1-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsdl2-dev
  libudev-dev libblkid-dev
  libgtest-dev googletest
  dbus dbus-x11 udisks2 udev e2fsprogs util-linux mount
  exfat-fuse exfatprogs
  ffmpeg libjmac-java default-jre-headless
  xvfb xauth x11-utils xdotool imagemagick openbox
  python3-mutagen
  clang-14 libclang-rt-14-dev llvm-14
  fonts-wqy-microhei fonts-arphic-uming
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
