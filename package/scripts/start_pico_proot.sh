# start_pico_proot.sh: runs the console rootfs/home/pico/pico-8/pico8_64 under proot with the shim
# preloaded, for as long as the console runs. The app starts it as
#   cd <package dir>; LD_LIBRARY_PATH=. ./busybox ash start_pico_proot.sh <console arguments>
# with HOME set to the package dir. The console arguments reach pico8_64 unchanged, word by word.
#
# Environment read:
#   PROOT_EXTRA_BIND, PROOT_ROOT_BIND, PROOT_BBS_BIND
#                         each unset, empty, or one option --bind=host:guest handed to proot
#   TINDRAL_PUBLIC_FOLDER the public folder; else $XDG_DOCUMENTS_DIR/pico8; else Documents/pico8
#                         in the home that holds the data dir (.local/share/tindral/package);
#                         else Documents/pico8 in the user's home from /etc/passwd
#
# What the console sees: the host's /usr /etc /dev /proc /sys, the public folder as /home/public,
# the public folder's data/ as its ~/.lexaloffle/pico-8, the package's tmp/ (the pipes) as
# /opt/tindral/tmp, the package's ptmp/ as /tmp, and /opt/tindral/bin (xdg-open) first in PATH.
# A folder whose path holds ':' (which proot's binds cannot carry) is bound through a link in the
# package's binds/ folder.
#
# A console built for another processor: an aarch64 one (the Raspberry Pi build's pico8_64) runs
# through the package's qemu-aarch64-static (proot -q) in rootfs without the host's /usr, where
# the aarch64 libraries are; any other is refused: the script names its processor in the file
# unsupported_console of the package dir, for the app's start-failure dialog, and exits with 1.
#
# When pulse.pa exists, a private sound server runs from it for as long as the console does; its
# socket is ptmp/pulse/native (the console's /tmp/pulse/native). It never uses the desktop's own
# sound server: its runtime, state and config folders are all under ptmp/pulse.
# A pulse.pa with the line "# tindral: session-output" asks for the user's own sound server
# instead: when the session has one (PULSE_SERVER, else $XDG_RUNTIME_DIR/pulse/native, as a
# PulseAudio client finds it), the console's SDL connects straight to it as a client and no
# private server runs; else the script says so once and the private server runs from pulse.pa.

case "$0" in
  */*) PKG=${0%/*} ;;
  *) PKG=. ;;
esac
PKG=$(cd "$PKG" && pwd -P) || exit 1
BB="$PKG/busybox"
ROOTFS="$PKG/rootfs"
CONSOLE_GUEST=/home/pico/pico-8/pico8_64
CONSOLE="$ROOTFS$CONSOLE_GUEST"
SHIM_GUEST=/opt/tindral/lib/libtindralshim.so
ARM64_SHIM_GUEST=/opt/tindral/lib/aarch64-linux-gnu/libtindralshim.so
QEMU_AARCH64=qemu-aarch64-static
UNSUPPORTED="$PKG/unsupported_console"
PIPES_GUEST=/opt/tindral/tmp
PULSE_DIR="$PKG/ptmp/pulse"
PULSE_GUEST=/tmp/pulse/native
SESSION_PULSE_GUEST=/opt/tindral/session-pulse
SOUND_PID=
SESSION_SOUND=
SESSION_SOUND_BIND=
CONSOLE_PID=

say() {
  echo "start_pico_proot.sh: $*" >&2
}

public_folder() {
  if [ -n "$TINDRAL_PUBLIC_FOLDER" ]; then
    echo "$TINDRAL_PUBLIC_FOLDER"
    return
  fi
  case "$XDG_DOCUMENTS_DIR" in
    /*) echo "${XDG_DOCUMENTS_DIR%/}/pico8"; return ;;
  esac
  case "$PKG" in
    */.local/share/tindral/package) echo "${PKG%/.local/share/tindral/package}/Documents/pico8"; return ;;
  esac
  user_home=$("$BB" awk -F: -v uid="$("$BB" id -u)" '$3 == uid { print $6; exit }' /etc/passwd)
  echo "${user_home:-/tmp}/Documents/pico8"
}

# The ELF machine number of a file (62 x86-64, 183 aarch64, 40 arm, 3 x86); nothing for a file
# that is not a little-endian ELF file.
elf_machine() {
  # shellcheck disable=SC2046 # one word per byte
  set -- $("$BB" od -An -tu1 -N20 "$1" 2>/dev/null)
  [ "$#" -eq 20 ] && [ "$1" = 127 ] && [ "$2" = 69 ] && [ "$3" = 76 ] && [ "$4" = 70 ] && [ "$6" = 1 ] || return 0
  shift 18
  echo $(($1 + 256 * $2))
}

host_machine() {
  case $("$BB" uname -m) in
    x86_64) echo 62 ;;
    aarch64 | arm64) echo 183 ;;
    arm*) echo 40 ;;
    i?86) echo 3 ;;
  esac
}

# A processor by its ELF machine number, as the start-failure dialog names it.
machine_name() {
  case $1 in
    62) echo "x86-64" ;;
    183) echo "64-bit ARM (aarch64)" ;;
    40) echo "32-bit ARM" ;;
    3) echo "32-bit x86" ;;
    243) echo "RISC-V" ;;
    *) echo "ELF machine $1" ;;
  esac
}

# Whether this package carries what runs a console of ELF machine $1 through qemu.
can_emulate() {
  [ "$1" = 183 ] && [ -x "$PKG/$QEMU_AARCH64" ] && [ -x "$PKG/enosys" ] && [ -e "$ROOTFS/usr/lib/ld-linux-aarch64.so.1" ] &&
    [ -f "$ROOTFS$ARM64_SHIM_GUEST" ]
}

stop_sound_server() {
  [ -n "$SOUND_PID" ] || return 0
  kill "$SOUND_PID" 2>/dev/null
  i=0
  while kill -0 "$SOUND_PID" 2>/dev/null && [ "$i" -lt 20 ]; do
    "$BB" usleep 100000
    i=$((i + 1))
  done
  kill -9 "$SOUND_PID" 2>/dev/null
  wait "$SOUND_PID" 2>/dev/null
  SOUND_PID=
}

start_sound_server() {
  [ -f "$PKG/pulse.pa" ] || return 0
  "$BB" rm -rf "$PULSE_DIR"
  "$BB" mkdir -p "$PULSE_DIR/state" "$PULSE_DIR/config" && "$BB" chmod 700 "$PULSE_DIR" || return 0
  # No display and no session bus: the server must not find the desktop's own sound services.
  "$BB" env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u LD_LIBRARY_PATH \
    HOME="$PKG" XDG_RUNTIME_DIR="$PULSE_DIR" XDG_CONFIG_HOME="$PULSE_DIR/config" \
    PULSE_RUNTIME_PATH="$PULSE_DIR" PULSE_STATE_PATH="$PULSE_DIR/state" \
    "$PKG/pulseaudio" -n -F "$PKG/pulse.pa" --exit-idle-time=-1 --daemonize=no --system=false \
    --use-pid-file=no --log-target=stderr </dev/null &
  SOUND_PID=$!
  # The native socket is the last thing pulse.pa sets up; it is there after some 25 ms, so it is
  # looked for every 5 ms, for at most 5 s as before.
  i=0
  while [ "$i" -lt 1000 ]; do
    [ -S "$PULSE_DIR/native" ] && return 0
    kill -0 "$SOUND_PID" 2>/dev/null || break
    "$BB" usleep 5000
    i=$((i + 1))
  done
  say "the sound server did not start, the console runs without sound"
  stop_sound_server
}

# proot cuts a bind at its first ':', so a host path that holds one cannot be named there as it
# is: it is named through a link to it in the package's binds/ folder (proot follows links), by
# a relative name (proot starts in the package directory). Sets OPTION to --bind=host:guest.
BIND_LINKS=0
bind_option() {
  host=$1
  case "$host" in
    *:*)
      BIND_LINKS=$((BIND_LINKS + 1))
      "$BB" ln -sfn "$host" "$PKG/binds/$BIND_LINKS" || say "cannot link $host for proot: the console will not see it"
      host="binds/$BIND_LINKS"
      ;;
  esac
  OPTION="--bind=$host:$2"
}

# A bind option of the launcher (--bind=host:guest, the guest under /home/, the host may hold
# ':' anywhere) as OPTION; empty when unset.
launcher_bind() {
  case "$1" in
    --bind=*:/home/*)
      option=${1#--bind=}
      bind_option "${option%:/home/*}" "/home/${option##*:/home/}"
      ;;
    *) OPTION=$1 ;;
  esac
}

# The binds of both roads, each one word: BIND_TMP (the pipes), BIND_PTMP, BIND_PUBLIC,
# BIND_DATA, and the launcher's BIND_EXTRA, BIND_ROOT, BIND_BBS (empty when unset).
make_binds() {
  "$BB" rm -rf "$PKG/binds" && "$BB" mkdir -p "$PKG/binds" || return 1
  bind_option "$PKG/tmp" "$PIPES_GUEST"
  BIND_TMP=$OPTION
  bind_option "$PKG/ptmp" /tmp
  BIND_PTMP=$OPTION
  bind_option "$PUBLIC" /home/public
  BIND_PUBLIC=$OPTION
  bind_option "$PUBLIC/data" /home/pico/.lexaloffle/pico-8
  BIND_DATA=$OPTION
  launcher_bind "$PROOT_EXTRA_BIND"
  BIND_EXTRA=$OPTION
  launcher_bind "$PROOT_ROOT_BIND"
  BIND_ROOT=$OPTION
  launcher_bind "$PROOT_BBS_BIND"
  BIND_BBS=$OPTION
}

# The user's own sound server, for a pulse.pa that asks for it. Sets SESSION_SOUND (the
# console's PULSE_SERVER) and, for a socket, SESSION_SOUND_BIND (its folder, bound into the
# guest); false when the session has none.
use_session_sound_server() {
  [ -f "$PKG/pulse.pa" ] && "$BB" grep -q '^# tindral: session-output$' "$PKG/pulse.pa" || return 1
  server=
  if [ -n "$PULSE_SERVER" ]; then
    # A list, tried in turn by a client; the first is taken. "{machine id}" limits an entry to
    # one machine: this one is meant.
    # shellcheck disable=SC2086
    set -- $PULSE_SERVER
    server=${1#\{*\}}
  elif [ -n "$XDG_RUNTIME_DIR" ]; then
    server=unix:${XDG_RUNTIME_DIR%/}/pulse/native
  fi
  case $server in
    unix:/* | /*) socket=${server#unix:} ;;
    "") socket= ;;
    *)
      # tcp:host:port and bare host names: the console shares the host's network.
      SESSION_SOUND=$server
      say "the console plays into the session's sound server $server"
      return 0
      ;;
  esac
  # proot reads host:guest binds up to the first colon.
  case $socket in *:*) socket= ;; esac
  if [ -z "$socket" ] || [ ! -S "$socket" ]; then
    say "no sound server runs in this session (PULSE_SERVER, \$XDG_RUNTIME_DIR/pulse/native): the console plays into a null sink"
    return 1
  fi
  "$BB" mkdir -p "$ROOTFS$SESSION_PULSE_GUEST" || return 1
  SESSION_SOUND=unix:$SESSION_PULSE_GUEST/${socket##*/}
  folder=${socket%/*}
  SESSION_SOUND_BIND=--bind=${folder:-/}:$SESSION_PULSE_GUEST
  say "the console plays into the session's sound server unix:$socket"
}

run_console() {
  binds="-b /usr -b /etc -b /dev -b /proc -b /sys"
  # rootfs/bin, lib, lib64 and sbin point into usr/ as on a merged-/usr system; a host that keeps
  # real folders there gets them bound over the links.
  for d in /bin /sbin /lib /lib32 /lib64 /libx32; do
    if [ -d "$d" ] && [ ! -L "$d" ]; then binds="$binds -b $d:$d!"; fi
  done
  sound="SDL_AUDIODRIVER=dummy"
  [ -n "$SOUND_PID" ] && sound="SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$PULSE_GUEST"
  [ -n "$SESSION_SOUND" ] && sound="SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$SESSION_SOUND"
  [ -x "$PKG/prootlb/loader" ] && export PROOT_LOADER="$PKG/prootlb/loader"
  export PROOT_TMP_DIR="$PKG/ptmp"
  make_binds || exit 1
  cd "$PKG" || exit 1
  # LD_PRELOAD is set inside the guest, by env: set on proot it would load into proot itself.
  # shellcheck disable=SC2086 # $binds and the env words hold no spaces
  exec "$PKG/proot" -r "$ROOTFS" -w /home/pico $binds \
    "$BIND_TMP" "$BIND_PTMP" "$BIND_PUBLIC" "$BIND_DATA" \
    ${BIND_EXTRA:+"$BIND_EXTRA"} ${BIND_ROOT:+"$BIND_ROOT"} ${BIND_BBS:+"$BIND_BBS"} \
    ${SESSION_SOUND_BIND:+"$SESSION_SOUND_BIND"} \
    /usr/bin/env -u LD_LIBRARY_PATH -u PROOT_EXTRA_BIND -u PROOT_ROOT_BIND -u PROOT_BBS_BIND \
    -u PROOT_LOADER -u PROOT_TMP_DIR -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH -u DISPLAY -u WAYLAND_DISPLAY \
    HOME=/home/pico PATH=/opt/tindral/bin:/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=/tmp \
    SDL_VIDEODRIVER=dummy $sound TINDRAL_PIPE_DIR="$PIPES_GUEST" LD_PRELOAD="$SHIM_GUEST" \
    "$CONSOLE_GUEST" "$@"
}

# The emulated road: proot -q runs each guest program built for aarch64 through qemu, and host
# programs in the guest (busybox as /bin/sh) natively. The guest root is rootfs with the host's
# /etc, /dev, /proc, /sys and the architecture-independent /usr/share bound in, but not its /usr:
# rootfs/usr/lib holds the aarch64 libraries. The environment set here is proot's, and qemu hands
# it on to the console with LD_PRELOAD added for the console alone (-E): set on proot, the shim
# would load into proot and qemu. proot runs under enosys, so that qemu's calls to the
# host's C library reach proot in forms it translates.
run_console_emulated() {
  binds="-b /etc -b /dev -b /proc -b /sys"
  [ -d /usr/share ] && binds="$binds -b /usr/share"
  sound="SDL_AUDIODRIVER=dummy"
  [ -n "$SOUND_PID" ] && sound="SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$PULSE_GUEST"
  [ -n "$SESSION_SOUND" ] && sound="SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$SESSION_SOUND"
  [ -x "$PKG/prootlb/loader" ] && export PROOT_LOADER="$PKG/prootlb/loader"
  export PROOT_TMP_DIR="$PKG/ptmp"
  make_binds || exit 1
  # proot splits the -q command at spaces: qemu is named relative to the package dir, whose path
  # may hold some.
  cd "$PKG" || exit 1
  # shellcheck disable=SC2086 # $binds and the env words hold no spaces
  exec "$BB" env -u LD_LIBRARY_PATH -u PROOT_EXTRA_BIND -u PROOT_ROOT_BIND -u PROOT_BBS_BIND \
    -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH -u DISPLAY -u WAYLAND_DISPLAY \
    HOME=/home/pico PATH=/opt/tindral/bin:/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=/tmp \
    SDL_VIDEODRIVER=dummy $sound TINDRAL_PIPE_DIR="$PIPES_GUEST" \
    "$PKG/enosys" "$PKG/proot" -q "./$QEMU_AARCH64 -U PROOT_TMP_DIR -U PROOT_LOADER -E LD_PRELOAD=$ARM64_SHIM_GUEST" \
    -r "$ROOTFS" -w /home/pico $binds \
    "$BIND_TMP" "$BIND_PTMP" "$BIND_PUBLIC" "$BIND_DATA" \
    ${BIND_EXTRA:+"$BIND_EXTRA"} ${BIND_ROOT:+"$BIND_ROOT"} ${BIND_BBS:+"$BIND_BBS"} \
    ${SESSION_SOUND_BIND:+"$SESSION_SOUND_BIND"} \
    "$CONSOLE_GUEST" "$@"
}

# A console this package cannot run fails once, with its processor named for the app.
refuse_console() {
  name=$(machine_name "$1")
  printf '%s\n' "$name" >"$UNSUPPORTED"
  say "pico8_64 is built for another kind of processor ($name); this system is $(machine_name "$2") and this package cannot run it"
  exit 1
}

running() {
  [ -e "/proc/$1/status" ] && ! "$BB" grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Processes whose parent is $1. Processes come and go while this runs: one that has gone is
# skipped (busybox awk would stop at the first file it cannot open).
children_of() {
  for s in /proc/[0-9]*/status; do
    pid=
    ppid=
    while read -r key value _; do
      case $key in
        Pid:) pid=$value ;;
        PPid:) ppid=$value; break ;;
      esac
    done 2>/dev/null <"$s"
    [ "$ppid" = "$1" ] && echo "$pid"
  done
}

# proot ignores SIGTERM and leaves its guest running when killed, so the guest is asked first.
on_signal() {
  [ -n "$CONSOLE_PID" ] || return 0
  guests=$(children_of "$CONSOLE_PID")
  # shellcheck disable=SC2086
  [ -n "$guests" ] && kill $guests 2>/dev/null
  i=0
  while running "$CONSOLE_PID" && [ "$i" -lt 30 ]; do
    "$BB" usleep 100000
    i=$((i + 1))
  done
  if running "$CONSOLE_PID"; then
    guests=$(children_of "$CONSOLE_PID")
    # shellcheck disable=SC2086
    [ -n "$guests" ] && kill -9 $guests 2>/dev/null
    kill -9 "$CONSOLE_PID" 2>/dev/null
  fi
}

"$BB" rm -f "$UNSUPPORTED"
if [ ! -f "$CONSOLE" ] || [ ! -x "$CONSOLE" ]; then
  say "$CONSOLE is missing or not executable"
  exit 1
fi

machine=$(elf_machine "$CONSOLE")
host=$(host_machine)
road=run_console
if [ -n "$machine" ] && [ -n "$host" ] && [ "$machine" != "$host" ]; then
  can_emulate "$machine" || refuse_console "$machine" "$host"
  road=run_console_emulated
fi

PUBLIC=$(public_folder)
"$BB" mkdir -p "$PUBLIC/data" "$PUBLIC/logs" "$PKG/tmp" "$PKG/ptmp" "$ROOTFS/home/public" \
  "$ROOTFS/home/pico/.lexaloffle/pico-8" "$ROOTFS$PIPES_GUEST" "$ROOTFS/tmp" || exit 1

use_session_sound_server || start_sound_server
trap on_signal INT TERM HUP
"$road" "$@" &
CONSOLE_PID=$!
while :; do
  wait "$CONSOLE_PID"
  status=$?
  kill -0 "$CONSOLE_PID" 2>/dev/null || break
done
CONSOLE_PID=
stop_sound_server
exit "$status"
