#!/usr/bin/env bash
# Runs every libFuzzer target in DIR for SECONDS each. Each target grows its own corpus folder
# under DIR/corpus and starts from seeds it only reads:
#   - fuzz/<target>/corpus in the source tree (files made by this project: streams recorded from
#     the demo console through the shim, a settings file written by the app's writer, packaged
#     pictures, samples in PICO-8's file formats);
#   - the real files of other people in the shared test data folder (TINDRAL_SHARED_TESTDATA,
#     default ../shared/testdata beside the source tree), read where they lie, never copied into
#     the project; the converter's seeds there get the byte that picks its road, in DIR/seeds.
set -euo pipefail
dir=$1; seconds=${2:-30}
src=$(cd "$(dirname "$0")/.." && pwd)
shared=${TINDRAL_SHARED_TESTDATA:-$src/../shared/testdata}
shopt -s nullglob

# Seed folders of the shared test data for each target.
shared_seeds() {
  [[ -d $shared ]] || return 0
  case $1 in
    fuzz_png) echo "$shared/carts $shared/bezels" ;;
    fuzz_listing_sheet) echo "$shared/listing" ;;
    fuzz_sdl_mapping) echo "$shared/controllers" ;;
    fuzz_activity_log | fuzz_favourites) echo "$shared/userdata" ;;
    fuzz_extractor)
      # Road 0 (whole conversion) and road 3 (the hidden bytes) of each cart picture.
      local out=$dir/seeds/fuzz_extractor
      mkdir -p "$out"
      for cart in "$shared"/carts/*.png; do
        { printf '\0'; cat "$cart"; } > "$out/0_$(basename "$cart")"
        { printf '\3'; cat "$cart"; } > "$out/3_$(basename "$cart")"
      done
      echo "$out" ;;
  esac
}

status=0
for f in "$dir"/fuzz_*; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  mkdir -p "$dir/corpus/$name"
  seeds=()
  [[ -d $src/fuzz/$name/corpus ]] && seeds+=("$src/fuzz/$name/corpus")
  for s in $(shared_seeds "$name"); do seeds+=("$s"); done
  echo "== $name (${seconds}s, seeds: ${seeds[*]:-none})"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$dir/corpus/$name" "${seeds[@]}" || status=1
done
exit $status
