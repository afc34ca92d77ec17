#!/usr/bin/env bash
# Installs every Debian package that building, testing and packaging Tindral needs, and on an
# x86-64 machine downloads the Debian arm64 packages of the aarch64 guest root into a cache folder.
# Does nothing when all of them are present.
#
# TINDRAL_ARM64_DEBS   the cache folder of the arm64 packages (default .cache/arm64-debs in this
#                      repository; the build reads it from the same place, see package/CMakeLists.txt)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config make git
  # libraries
  libsdl2-dev libsdl2-ttf-dev libharfbuzz-dev libgles-dev libegl-dev
  libpng-dev zlib1g-dev libzip-dev libcurl4-openssl-dev
  nlohmann-json3-dev libtomlplusplus-dev libssl-dev librsvg2-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-apps glslang-tools libglib2.0-bin python3
  # bootstrap package and the environment inside it
  proot busybox-static pulseaudio pulseaudio-utils
  # fonts copied into the build's assets
  fonts-noto-core fonts-symbola fonts-noto-color-emoji fonts-dotgothic16
)

# An aarch64 console (the Raspberry Pi build of PICO-8) runs on an x86-64 PC through qemu, with a
# shim and a demo console cross-built for it.
host_arch=$(dpkg --print-architecture)
if [[ "$host_arch" == amd64 ]]; then
  PACKAGES+=(qemu-user-static gcc-aarch64-linux-gnu g++-aarch64-linux-gnu)
fi

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
else
  SUDO=(sudo)
fi

install_host_packages() {
  local missing=() p status
  for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The arm64 packages are fetched with apt-get download through a private apt state folder that
# knows only the arm64 architecture: the host's apt keeps its own architectures, lists and cache
# (no dpkg --add-architecture), and nothing of arm64 is ever installed. The host's sources and
# settings (proxies) are used as they are. Runs as the calling user; no root needed.
download_arm64_packages() {
  local debs=${TINDRAL_ARM64_DEBS:-$root/.cache/arm64-debs}
  local missing=() p
  while read -r p _; do
    [[ -z "$p" || "$p" == \#* ]] && continue
    compgen -G "$debs/${p}_*_arm64.deb" >/dev/null || missing+=("$p")
  done <"$root/package/arm64/packages.txt"
  [[ ${#missing[@]} -eq 0 ]] && return 0

  echo "install-deps: downloading arm64 packages ${missing[*]} into $debs"
  local state
  state=$(mktemp -d "${TMPDIR:-/tmp}/tindral-arm64-apt.XXXXXX")
  trap 'rm -rf "$state"' RETURN
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$debs"
  : >"$state/status"
  local apt=(-o "Dir::State=$state" -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
    -o "Dir::Cache=$state/cache" -o "APT::Architecture=arm64" -o "APT::Architectures=arm64"
    -o "Acquire::Languages=none" -o "Debug::NoLocking=1" -qq)
  # As root, apt would hand the download to its _apt user, which may not write into this folder.
  [[ $(id -u) -eq 0 ]] && apt+=(-o "APT::Sandbox::User=root")
  apt-get "${apt[@]}" update
  (cd "$debs" && apt-get "${apt[@]}" download "${missing[@]}")
}

install_host_packages
if [[ "$host_arch" == amd64 ]]; then
  download_arm64_packages
fi
