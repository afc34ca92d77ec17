#!/usr/bin/env bash
# Installs every Debian package that building, testing and packaging Tindral needs.
# Does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config make git
  # libraries
  libsdl2-dev libsdl2-ttf-dev libgles-dev libegl-dev
  libpng-dev zlib1g-dev libzip-dev libcurl4-openssl-dev
  nlohmann-json3-dev libtomlplusplus-dev libssl-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-apps glslang-tools libglib2.0-bin
  # bootstrap package and the environment inside it
  proot busybox-static pulseaudio pulseaudio-utils
  # fonts copied into the build's assets
  fonts-noto-core fonts-symbola fonts-noto-color-emoji fonts-dotgothic16
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
