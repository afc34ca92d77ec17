#!/usr/bin/env bash
# Runs every libFuzzer target in DIR for SECONDS each, with a corpus folder per target under DIR/corpus.
set -euo pipefail
dir=$1; seconds=${2:-30}
shopt -s nullglob
status=0
for f in "$dir"/fuzz_*; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  mkdir -p "$dir/corpus/$name"
  echo "== $name (${seconds}s)"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$dir/corpus/$name" || status=1
done
exit $status
