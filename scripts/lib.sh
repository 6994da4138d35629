# shellcheck shell=bash
# What the scripts share: sourced (`. scripts/lib.sh`), never run. Names start with tw_.

tw_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# --- 32-bit programs -------------------------------------------------------------------
# The shipped program is 32-bit, and so is the Wine loader that runs it. Some kernels run
# i386 code; others refuse it ("Exec format error"), and there scripts/with-i386 sends it
# through qemu-i386 inside a private namespace. TARNWICK_I386=qemu takes that road even
# where the kernel runs i386 code, to try CI's run on such a host.

tw_wine32=/usr/lib/wine/wine
tw_wine64=/usr/lib/wine/wine64

# Succeeds when this process can start i386 programs as they are: inside with-i386 (whose
# registration only its own mount namespace sees), or on a kernel that runs them.
tw_i386_runs() {
  [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && return 0
  [ "${TARNWICK_I386:-}" != qemu ] && "$tw_wine32" --version >/dev/null 2>&1
}

# How 32-bit programs run from here, for logs.
tw_i386_road() {
  if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] || ! tw_i386_runs; then
    echo "through qemu-i386"
  else
    echo "directly"
  fi
}

# Runs a command that starts i386 programs: as it is where they run, else through with-i386.
tw_with_i386() {
  if tw_i386_runs; then "$@"; else "$tw_root/scripts/with-i386" "$@"; fi
}

# --- Wine prefixes ---------------------------------------------------------------------
# Every program runs in a prefix of the project's (never ~/.wine): $TARNWICK_WINEPREFIX,
# else build/wineprefix-<arch>. A 32-bit program gets a 32-bit prefix (WINEARCH=win32) made
# by the 32-bit loader; one made by the 64-bit loader is a different installation.

# The architecture a prefix was made for (win32 or win64), or nothing when it is not made.
tw_prefix_arch() {
  [ -f "$1/system.reg" ] || return 0
  sed -n '/^#arch=win\(32\|64\)$/ { s/^#arch=//p; q }' "$1/system.reg"
}

# Sets WINEPREFIX, WINEARCH, WINELOADER and the rest of Wine's environment for running
# program (a path or a builtin name such as reg). Builtins take the arch of the prefix, or
# $TARNWICK_WINEARCH (else win64) for a prefix not made yet.
tw_wine_env() {
  local program="$1" kind arch
  kind="$(file -b "$program" 2>/dev/null || true)"
  case "$kind" in
    PE32+*) arch=win64 ;;
    PE32*) arch=win32 ;;
    *) arch="$(tw_prefix_arch "${TARNWICK_WINEPREFIX:-/nonexistent}")" ;;
  esac
  [ -n "$arch" ] || arch="${TARNWICK_WINEARCH:-win64}"
  export WINEARCH="$arch"
  export WINEPREFIX="${TARNWICK_WINEPREFIX:-$tw_root/build/wineprefix-$arch}"
  if [ "$arch" = win32 ]; then WINELOADER="$tw_wine32"; else WINELOADER="$tw_wine64"; fi
  export WINELOADER
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  # Wine takes its ANSI code page from LANG. With no locale at all it cannot reach host
  # folders with Chinese names, so the 1252 runs use C.UTF-8.
  export LANG="${TARNWICK_WINE_LANG-zh_CN.UTF-8}"
  if [ -n "$LANG" ]; then export LC_ALL="$LANG"; else unset LANG LC_ALL; fi
}

# Makes the prefix tw_wine_env chose, once: the first start takes seconds, and tests that
# start in parallel must not race on it. Refuses a prefix of the other architecture.
tw_wine_prefix_ready() {
  local made
  [ -f "$WINEPREFIX/.tarnwick-ready" ] || {
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
      flock 9
      if [ ! -f "$WINEPREFIX/.tarnwick-ready" ]; then
        "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
        /usr/lib/wine/wineserver -w || true
        touch "$WINEPREFIX/.tarnwick-ready"
      fi
    ) 9>"$WINEPREFIX.lock"
  }
  made="$(tw_prefix_arch "$WINEPREFIX")"
  if [ -n "$made" ] && [ "$made" != "$WINEARCH" ]; then
    echo "wine: $WINEPREFIX is a $made prefix; this program needs $WINEARCH (remove the folder or set TARNWICK_WINEPREFIX)" >&2
    return 1
  fi
}

# --- X display -------------------------------------------------------------------------
# Starts Xvfb on a display it picks itself and sets DISPLAY. Xvfb writes the number to
# -displayfd once it accepts connections, so there is nothing to guess and nothing to wait
# out. TW_XVFB_PID names the server for tw_stop_xvfb.
tw_start_xvfb() {
  local fd number=""
  exec {fd}< <(exec Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>&1 >/dev/null 2>&1)
  TW_XVFB_PID=$!
  read -r -u "$fd" number || true
  exec {fd}<&-
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    TW_XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$number"
}

tw_stop_xvfb() {
  [ -z "${TW_XVFB_PID:-}" ] || kill "$TW_XVFB_PID" 2>/dev/null || true
  TW_XVFB_PID=""
}

# --- ThreadSanitizer -------------------------------------------------------------------
# The ThreadSanitizer runtime of Debian 12's gcc maps its shadow memory at fixed addresses
# that fit at most 28 bits of mmap randomness; on a kernel with more (vm.mmap_rnd_bits, 32 on
# some distributions) every TSan program dies at once with "FATAL: ThreadSanitizer:
# unexpected memory mapping". Runs a command whose programs use TSan: as it is where the
# randomness fits; else with address randomisation off for that command and what it starts
# (setarch -R), which changes nothing else on the machine; else, as root (where a container
# refuses setarch's personality), with the machine's randomness lowered to 28 bits.
tw_with_tsan_layout() {
  local bits
  bits="$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null)"
  if [ -n "$bits" ] && [ "$bits" -le 28 ]; then
    "$@"
  elif setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  elif [ -n "$bits" ] && [ "$(id -u)" = 0 ] && sysctl -q -w vm.mmap_rnd_bits=28; then
    echo "vm.mmap_rnd_bits lowered from $bits to 28 for ThreadSanitizer (until the next boot)"
    "$@"
  else
    "$@"
  fi
}
