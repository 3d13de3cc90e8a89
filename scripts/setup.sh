#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev zlib1g-dev libjpeg-dev libfreetype-dev fonts-dejavu-core
  libsdl2-dev libglew-dev libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri
  libsndfile1-dev libmpg123-dev libvorbis-dev libopusfile-dev lame sox vorbis-tools opus-tools flac libfftw3-dev libasound2-dev jackd2 libjack-jackd2-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libavdevice-dev libswresample-dev ffmpeg imagemagick
  python3 python3-pil xvfb xauth xdotool liblo-tools libx86emu-dev nasm netpbm
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
