#!/usr/bin/env bash
# Headless Wine for the tests: an Xvfb display, a win32 prefix at BUILD_DIR/wineprefix and a
# warm persistent wineserver, so that a test run costs milliseconds instead of seconds.
#
#   wine-env.sh start BUILD_DIR             start the environment, or confirm it runs
#   wine-env.sh stop BUILD_DIR              end what start started, nothing else
#   wine-env.sh status BUILD_DIR            exit 0 when the environment runs
#   wine-env.sh exec BUILD_DIR CMD [ARG...] run CMD in the environment (started when needed)
#
# start writes BUILD_DIR/wine.env (shell exports of WINEPREFIX, WINEARCH, DISPLAY, WINEDEBUG,
# WINEDLLOVERRIDES) for other scripts to source, and BUILD_DIR/wine.pids with the processes it
# started. Start and stop hold a lock on BUILD_DIR/wine.lock, so concurrent callers are safe.
# Sourced, the script only defines the wine_env_* functions.

# Every process that outlives a call must be started with fd 9 (the lock) closed and with
# stdio away from the caller's pipes: a daemon holding either would block the lock or make
# ctest wait for the pipe to close.

_we_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=private-cups.sh
. "$_we_tools/private-cups.sh"

_we_set_paths() {
  _we_build=$(cd "$1" 2>/dev/null && pwd) || { _we_note "no directory $1"; return 1; }
  _we_prefix=$_we_build/wineprefix
  _we_envfile=$_we_build/wine.env
  _we_pidfile=$_we_build/wine.pids
  _we_log=$_we_build/wine-env.log
}

_we_note() { echo "wine-env: $*" >&2; }

# True when PID is a live process whose command line contains every further argument.
_we_is_proc() {
  local pid=$1 cmd
  shift
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
  cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
  local word
  for word in "$@"; do [[ " $cmd " == *" $word "* ]] || return 1; done
}

_we_load_pids() {
  XVFB_PID="" XVFB_START="" XVFB_DISPLAY="" WINESERVER_PID="" KEEPER_PID=""
  # shellcheck disable=SC1090
  [ -f "$_we_pidfile" ] && . "$_we_pidfile"
  return 0
}

# Start time of a process in clock ticks: with the pid it names one process for good.
_we_start_time() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null; }

# Our Xvfb, checked by command line and start time in case its pid was reused.
_we_is_our_xvfb() {
  [ -n "$XVFB_DISPLAY" ] && _we_is_proc "$XVFB_PID" Xvfb "$XVFB_DISPLAY" &&
    [ "$(_we_start_time "$XVFB_PID")" = "$XVFB_START" ]
}

_we_xvfb_alive() { _we_is_our_xvfb && [ -S "/tmp/.X11-unix/X${XVFB_DISPLAY#:}" ]; }

# The wineserver of our prefix runs in a directory named server-DEV-INODE of the prefix
# (under /tmp/.wine-UID or a private temporary directory).
_we_server_dir_name() {
  local dev ino
  read -r dev ino < <(stat -c '%d %i' "$_we_prefix" 2>/dev/null) || return 1
  printf 'server-%x-%x\n' "$dev" "$ino"
}

_we_find_server_pid() {
  local name pid cwd
  name=$(_we_server_dir_name) || return 1
  for pid in $(pgrep -x 'wineserver(32|64)?'); do
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || continue
    [ "${cwd##*/}" = "$name" ] && { echo "$pid"; return 0; }
  done
  return 1
}

# Wine names its private temporary directory in PREFIX/wineserver; remove what the server
# leaves there once it is gone.
_we_remove_server_dir() {
  local tmp name
  tmp=$(cat "$_we_prefix/wineserver" 2>/dev/null) && name=$(_we_server_dir_name) || return 0
  [[ "$tmp" == wine-* ]] || return 0
  _we_find_server_pid >/dev/null && return 0
  rm -f "/tmp/$tmp/$name/lock"
  rmdir "/tmp/$tmp/$name" "/tmp/$tmp" 2>/dev/null
  return 0
}

_we_server_alive() { _we_is_proc "$WINESERVER_PID" && [ "$(_we_find_server_pid)" = "$WINESERVER_PID" ]; }

_we_write_pids() {
  printf 'XVFB_PID=%s\nXVFB_START=%s\nXVFB_DISPLAY=%s\nWINESERVER_PID=%s\nKEEPER_PID=%s\n' \
    "$XVFB_PID" "$XVFB_START" "$XVFB_DISPLAY" "$WINESERVER_PID" "$KEEPER_PID" >"$_we_pidfile.tmp" &&
    mv -f "$_we_pidfile.tmp" "$_we_pidfile"
}

_we_write_env() {
  {
    printf "export WINEPREFIX='%s'\n" "$_we_prefix"
    printf "export WINEARCH=win32\n"
    printf "export DISPLAY='%s'\n" "$XVFB_DISPLAY"
    printf "export WINEDEBUG=-all\n"
    printf "export WINEDLLOVERRIDES='mscoree,mshtml='\n"
    [ -z "$_we_cups_socket" ] || printf "export CUPS_SERVER='%s'\n" "$_we_cups_socket"
  } >"$_we_envfile.tmp" && mv -f "$_we_envfile.tmp" "$_we_envfile"
}

_we_export_env() {
  export WINEPREFIX=$_we_prefix WINEARCH=win32 DISPLAY=$XVFB_DISPLAY WINEDEBUG=-all
  export WINEDLLOVERRIDES='mscoree,mshtml='
  [ -z "$_we_cups_socket" ] || export CUPS_SERVER=$_we_cups_socket
}

# The printer of the printing tests: a private CUPS server in BUILD_DIR/cups, when CUPS is
# installed. Without it programs see no printer at all.
_we_start_cups() {
  _we_cups_socket=""
  private_cups_available || return 0
  _we_cups_socket=$(private_cups_start "$_we_build/cups") ||
    { _we_note "no printer: the private CUPS server did not start"; _we_cups_socket=""; }
  return 0
}

# Xvfb writes its pid into /tmp/.X<n>-lock once it owns display n.
_we_lock_pid() { tr -dc '0-9' <"/tmp/.X$1-lock" 2>/dev/null; }

# Start Xvfb on display N; succeed when it came up and the display is ours.
_we_try_display() {
  local n=$1 pid i
  if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then return 1; fi
  setsid Xvfb ":$n" -screen 0 1024x768x24 -maxclients 1024 -nolisten tcp </dev/null >>"$_we_log" 2>&1 9>&- &
  pid=$!
  for ((i = 0; i < 200; i++)); do
    if [ -S "/tmp/.X11-unix/X$n" ] && [ "$(_we_lock_pid "$n")" = "$pid" ]; then
      XVFB_PID=$pid XVFB_DISPLAY=":$n" XVFB_START=$(_we_start_time "$pid")
      return 0
    fi
    _we_is_proc "$pid" || return 1 # lost the display to someone else
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  return 1
}

_we_start_xvfb() {
  local n
  for ((n = 90; n < 250; n++)); do
    _we_try_display "$n" && return 0
  done
  _we_note "no free X display between :90 and :249"
  return 1
}

_we_reg_file() {
  cat <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"

[HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\Main]
"Start Page"="file:///C:/quarn-start.html"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]
"ProxyEnable"=dword:00000001
"ProxyServer"="127.0.0.1:9"
"ProxyOverride"="127.0.0.1;localhost"
EOF
}

# The browser control's pages never leave the machine: its start page is a file of the
# prefix, and every address but the loopback one goes to a proxy on a loopback port where
# nothing listens (the discard port), so that even a mistyped address fails here.
_we_start_page() {
  cat <<'EOF'
<html><head><title>Start</title></head><body>The test prefix's start page.</body></html>
EOF
}

# Make the prefix once. The stamp is written last, so a prefix left half made by an
# interrupted start is thrown away and made again; its number changes with what is made.
_we_make_prefix() {
  local stamp=$_we_prefix/.quarn-prefix-complete-2
  [ -f "$stamp" ] && return 0
  if [ -e "$_we_prefix" ]; then
    _we_note "remaking incomplete prefix $_we_prefix"
    wineserver -k 9>&- >/dev/null 2>&1
    rm -rf "$_we_prefix"
  fi
  _we_note "creating prefix $_we_prefix"
  wineboot -i 9>&- </dev/null >>"$_we_log" 2>&1 || { _we_note "wineboot failed, see $_we_log"; return 1; }
  wineserver -w 9>&-
  cp /usr/share/wine/fonts/* "$_we_prefix/drive_c/windows/Fonts/" || return 1
  _we_start_page >"$_we_prefix/drive_c/quarn-start.html" || return 1
  _we_reg_file >"$_we_build/wine-settings.reg"
  wine regedit /S 'Z:'"${_we_build//\//\\}"'\wine-settings.reg' 9>&- </dev/null >>"$_we_log" 2>&1 ||
    { _we_note "registry import failed, see $_we_log"; return 1; }
  # Registry changes take effect when the server restarts.
  wineserver -k 9>&- >/dev/null 2>&1
  wineserver -w 9>&-
  touch "$stamp"
}

_we_start_server() {
  _we_server_alive && return 0
  # Fails harmlessly when a server of this prefix already runs; that one is used then.
  wineserver -p 9>&- </dev/null >>"$_we_log" 2>&1
  local i
  for ((i = 0; i < 100; i++)); do
    WINESERVER_PID=$(_we_find_server_pid) && break
    sleep 0.02
  done
  [ -n "$WINESERVER_PID" ] || { _we_note "wineserver did not start, see $_we_log"; return 1; }
  # The first program starts explorer and the services; they must not hold the caller's pipes.
  wine cmd /c exit 9>&- </dev/null >/dev/null 2>&1
  return 0
}

# The keeper is built here rather than by the build, because the environment also serves
# runs before or without a build.
_we_build_keeper() {
  local src=$_we_tools/desktop_keeper.cpp exe=$_we_build/desktop-keeper.exe
  [ "$exe" -nt "$src" ] && return 0
  i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -mwindows -static -static-libgcc \
    -static-libstdc++ -o "$exe" "$src" 9>&- >>"$_we_log" 2>&1
}

_we_keeper_alive() {
  [ -n "$KEEPER_PID" ] && tr '\0' ' ' <"/proc/$KEEPER_PID/cmdline" 2>/dev/null | grep -q 'desktop-keeper\.exe'
}

_we_start_keeper() {
  _we_keeper_alive && return 0
  KEEPER_PID=""
  if ! _we_build_keeper; then
    _we_note "cannot build the desktop keeper (see $_we_log); runs will be slower"
    return 0
  fi
  setsid wine "$_we_build/desktop-keeper.exe" </dev/null >/dev/null 2>&1 9>&- &
  KEEPER_PID=$!
}

_we_start_locked() {
  _we_load_pids
  if ! _we_xvfb_alive; then
    # Wine processes still tied to a lost display would only get in the way.
    [ -d "$_we_prefix" ] && WINEPREFIX=$_we_prefix wineserver -k 9>&- >/dev/null 2>&1
    XVFB_PID="" XVFB_START="" XVFB_DISPLAY="" WINESERVER_PID="" KEEPER_PID=""
    _we_start_xvfb || return 1
    _we_write_pids
  fi
  _we_start_cups
  _we_export_env
  _we_make_prefix || return 1
  _we_start_server || return 1
  _we_start_keeper
  _we_write_pids && _we_write_env
}

_we_stop_locked() {
  local i
  _we_load_pids
  rm -f "$_we_envfile"
  if [ -d "$_we_prefix" ]; then
    WINEPREFIX=$_we_prefix wineserver -k 9>&- >/dev/null 2>&1
    WINEPREFIX=$_we_prefix timeout 10 wineserver -w 9>&- >/dev/null 2>&1
    _we_remove_server_dir
  fi
  if _we_is_our_xvfb; then
    kill "$XVFB_PID"
    for ((i = 0; i < 100; i++)); do _we_is_proc "$XVFB_PID" || break; sleep 0.05; done
    _we_is_proc "$XVFB_PID" && kill -9 "$XVFB_PID"
  fi
  private_cups_stop "$_we_build/cups"
  rm -f "$_we_pidfile"
}

# Run FUNCTION with the build directory's lock held (fd 9).
_we_locked() {
  (
    # No job control here: a background job must stay in this process group, so that setsid
    # does not fork and $! is the pid of Xvfb itself.
    set +m
    flock 9 || exit 1
    "$1"
  ) 9>"$_we_build/wine.lock"
}

wine_env_start() { mkdir -p "$1" && _we_set_paths "$1" && _we_locked _we_start_locked; }
wine_env_stop() { [ ! -d "$1" ] || { _we_set_paths "$1" && _we_locked _we_stop_locked; }; }

wine_env_status() {
  [ -d "$1" ] && _we_set_paths "$1" || return 1
  _we_load_pids
  [ -f "$_we_envfile" ] && _we_xvfb_alive && _we_server_alive
}

wine_env_exec() {
  local build=$1
  shift
  wine_env_status "$build" || wine_env_start "$build" || return 1
  (
    # shellcheck disable=SC1090
    . "$_we_envfile" && exec "$@"
  )
}

_we_main() {
  local cmd=${1:-} build=${2:-}
  if [ -z "$build" ]; then
    echo "usage: wine-env.sh start|stop|status BUILD_DIR | exec BUILD_DIR CMD [ARG...]" >&2
    return 2
  fi
  shift 2
  case "$cmd" in
    start) wine_env_start "$build" ;;
    stop) wine_env_stop "$build" ;;
    status) wine_env_status "$build" ;;
    exec) [ $# -gt 0 ] || { echo "wine-env.sh exec: no command" >&2; return 2; }; wine_env_exec "$build" "$@" ;;
    *) echo "wine-env.sh: unknown command '$cmd'" >&2; return 2 ;;
  esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  _we_main "$@"
fi
