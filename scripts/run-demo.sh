#!/usr/bin/env bash
# Starts the app built in BUILD with a demo home inside the build tree, seeded with a console zip,
# so a newcomer sees the whole flow without touching their own data directory or Documents folder.
# Extra arguments go to the app (a cart path, file:// URI or web address).
#
# DEMO_ZIP   a console zip for the demo home: BUILD/assets/pico-8_demo-arm64_raspi.zip is the demo
#            console built for aarch64, as in the Raspberry Pi zip, or name your own PICO-8 zip. It
#            takes the place of the zip there (which is moved to demo-home/put-aside/), and the app
#            then unpacks everything again. Without it, a demo home that has no zip gets
#            BUILD/assets/pico-8_demo_raspi.zip, the demo console built for this machine.
set -euo pipefail
build=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
demo_home="$root/$build/demo-home"
public="$demo_home/Documents/pico8"
mkdir -p "$demo_home/.local/share" "$public"
if [[ -n "${DEMO_ZIP:-}" ]]; then
  [[ -f "$DEMO_ZIP" ]] || { echo "run-demo: $DEMO_ZIP not found" >&2; exit 1; }
  # The app takes the zip whose name holds pico-8 and raspi.zip.
  name=$(basename "$DEMO_ZIP")
  [[ "$name" == *pico-8*raspi.zip ]] || name="pico-8_${name%.zip}_raspi.zip"
  if ! cmp -s "$DEMO_ZIP" "$public/$name"; then
    shopt -s nullglob
    others=("$public"/*pico-8*raspi.zip)
    if [[ ${#others[@]} -gt 0 ]]; then
      mkdir -p "$demo_home/put-aside"
      mv --backup=numbered "${others[@]}" "$demo_home/put-aside/"
    fi
    cp "$DEMO_ZIP" "$public/$name"
    rm -f "$demo_home/.local/share/tindral/package/package_version"
  fi
elif ! ls "$public" 2>/dev/null | grep -q 'pico-8.*raspi\.zip'; then
  cp "$root/$build/assets/pico-8_demo_raspi.zip" "$public/"
fi
export HOME="$demo_home"
export XDG_DATA_HOME="$demo_home/.local/share"
export XDG_DOCUMENTS_DIR="$demo_home/Documents"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  echo "run-demo: no display found; running under xvfb-run (nothing will be visible)" >&2
  exec xvfb-run -a "$root/$build/bin/tindral" "$@"
fi
exec "$root/$build/bin/tindral" "$@"
