# unzip-pico.sh: unpacks the user's console zip, ../pico8.zip (pico8.zip of the private data
# directory), into rootfs/home/pico, so that rootfs/home/pico/pico-8/pico8_64 is there and
# executable. Run with no arguments by sh in the package dir; exit status 0 only on success.

case "$0" in
  */*) cd "${0%/*}" || exit 1 ;;
esac
BB=./busybox
ZIP=../pico8.zip
DEST=rootfs/home/pico
CONSOLE="$DEST/pico-8/pico8_64"

# A previous version's files must not outlive it, also when this unzip fails.
"$BB" rm -rf "$DEST/pico-8" || exit 1
if [ ! -f "$ZIP" ]; then
  echo "unzip-pico.sh: $ZIP not found" >&2
  exit 1
fi
"$BB" mkdir -p "$DEST" || exit 1
if ! "$BB" unzip -o -q "$ZIP" -d "$DEST"; then
  echo "unzip-pico.sh: unzip failed" >&2
  exit 1
fi
if [ ! -f "$CONSOLE" ]; then
  echo "unzip-pico.sh: the zip has no pico-8/pico8_64" >&2
  exit 1
fi
for f in "$CONSOLE" "$DEST/pico-8/pico8" "$DEST/pico-8/pico8_dyn"; do
  if [ -f "$f" ]; then "$BB" chmod 755 "$f" || exit 1; fi
done
echo "unzip-pico.sh: unpacked $ZIP"
exit 0
