#!/usr/bin/env bash
# Starts the app built in BUILD with a demo home inside the build tree, so a newcomer sees the
# whole flow without touching their own data directory or Documents folder.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
demo_home="$root/$build/demo-home"
mkdir -p "$demo_home/.local/share" "$demo_home/Documents/pico8"
export HOME="$demo_home"
export XDG_DATA_HOME="$demo_home/.local/share"
export XDG_DOCUMENTS_DIR="$demo_home/Documents"
exec "$root/$build/bin/tindral" "$@"
