#!/usr/bin/env bash
# Starts the app built in BUILD with a demo home inside the build tree, seeded with the demo
# console's zip, so a newcomer sees the whole flow without touching their own data directory or
# Documents folder. Extra arguments go to the app (a cart path, file:// URI or web address).
set -euo pipefail
build=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
demo_home="$root/$build/demo-home"
public="$demo_home/Documents/pico8"
mkdir -p "$demo_home/.local/share" "$public"
if ! ls "$public" 2>/dev/null | grep -q 'pico-8.*raspi\.zip'; then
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
