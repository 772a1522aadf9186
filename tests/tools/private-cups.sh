#!/usr/bin/env bash
# A private CUPS server for the printing tests, with one PDF printer "CupsPDF" as the default:
# its configuration, spool and socket live in DIR, so it neither needs nor touches the
# machine's own CUPS and several build trees can each run one.
#
#   private-cups.sh start DIR    start the server (or confirm it runs); prints its socket
#   private-cups.sh stop DIR     end the server that start started
#   private-cups.sh status DIR   exit 0 when it runs
#
# Programs reach it with CUPS_SERVER set to the socket (Wine's winspool goes through libcups).
# Job files are kept (DIR/spool/d<job>-001 holds what a job sent), and cups-pdf writes each
# job as a PDF into the PDF folder of the user's home directory (its own configuration).
# Sourced, the script only defines the private_cups_* functions.

_pc_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
_pc_backend=/usr/lib/cups/backend/cups-pdf

_pc_note() { echo "private-cups: $*" >&2; }

# True when cupsd, the PDF backend and its printer description are installed.
private_cups_available() { command -v cupsd >/dev/null && [ -x "$_pc_backend" ] && [ -f "$_pc_ppd" ]; }

_pc_set_paths() {
  mkdir -p "$1" && _pc_dir=$(cd "$1" && pwd) || return 1
  _pc_socket=$_pc_dir/cups.sock
  _pc_pidfile=$_pc_dir/cupsd.pid
}

_pc_write_config() {
  mkdir -p "$_pc_dir/root" "$_pc_dir/spool/tmp" "$_pc_dir/cache" "$_pc_dir/state" "$_pc_dir/log" || return 1
  # Filters run as the unprivileged user lp, which must reach the spool.
  chmod 755 "$_pc_dir" "$_pc_dir/root" "$_pc_dir/spool" "$_pc_dir/cache" "$_pc_dir/state" "$_pc_dir/log"
  chmod 1777 "$_pc_dir/spool/tmp"
  cat >"$_pc_dir/root/cupsd.conf" <<EOF
Listen $_pc_socket
LogLevel warn
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
  cat >"$_pc_dir/root/cups-files.conf" <<EOF
ServerRoot $_pc_dir/root
RequestRoot $_pc_dir/spool
TempDir $_pc_dir/spool/tmp
CacheDir $_pc_dir/cache
StateDir $_pc_dir/state
ErrorLog $_pc_dir/log/error_log
AccessLog $_pc_dir/log/access_log
PageLog $_pc_dir/log/page_log
Sandboxing Relaxed
EOF
}

_pc_pid() { tr -dc '0-9' 2>/dev/null <"$_pc_pidfile"; }

_pc_alive() {
  local pid
  pid=$(_pc_pid)
  [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$_pc_dir/root/cupsd.conf" &&
    [ -S "$_pc_socket" ]
}

# The printer is kept in DIR/root/printers.conf, so it is added once for the tree.
_pc_add_printer() {
  CUPS_SERVER=$_pc_socket lpstat -p CupsPDF >/dev/null 2>&1 && return 0
  CUPS_SERVER=$_pc_socket lpadmin -p CupsPDF -E -v cups-pdf:/ -P "$_pc_ppd" 2>/dev/null &&
    CUPS_SERVER=$_pc_socket lpadmin -d CupsPDF
}

_pc_start() {
  _pc_alive && return 0
  private_cups_available || { _pc_note "cupsd or cups-pdf is not installed (./quarn setup)"; return 1; }
  # The socket path must fit a Unix socket address.
  [ ${#_pc_socket} -lt 100 ] || { _pc_note "path too long for a socket: $_pc_socket"; return 1; }
  _pc_write_config || return 1
  rm -f "$_pc_socket"
  setsid cupsd -f -c "$_pc_dir/root/cupsd.conf" -s "$_pc_dir/root/cups-files.conf" \
    </dev/null >>"$_pc_dir/log/cupsd.out" 2>&1 9>&- &
  echo $! >"$_pc_pidfile"
  local i
  for ((i = 0; i < 200; i++)); do
    if _pc_alive && CUPS_SERVER=$_pc_socket lpstat -r >/dev/null 2>&1; then
      _pc_add_printer || { _pc_note "cannot add the PDF printer, see $_pc_dir/log"; return 1; }
      return 0
    fi
    [ -r "/proc/$(_pc_pid)" ] || break
    sleep 0.05
  done
  _pc_note "cupsd did not start, see $_pc_dir/log"
  return 1
}

_pc_stop() {
  local pid i
  if _pc_alive; then
    pid=$(_pc_pid)
    kill "$pid"
    for ((i = 0; i < 100; i++)); do [ -r "/proc/$pid" ] || break; sleep 0.05; done
  fi
  rm -f "$_pc_pidfile"
}

private_cups_start() { _pc_set_paths "$1" && _pc_start && echo "$_pc_socket"; }
private_cups_stop() { [ ! -d "$1" ] || { _pc_set_paths "$1" && _pc_stop; }; }
private_cups_status() { [ -d "$1" ] && _pc_set_paths "$1" && _pc_alive; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    start) private_cups_start "${2:?usage: private-cups.sh start DIR}" ;;
    stop) private_cups_stop "${2:?usage: private-cups.sh stop DIR}" ;;
    status) private_cups_status "${2:?usage: private-cups.sh status DIR}" ;;
    *) echo "usage: private-cups.sh start|stop|status DIR" >&2; exit 2 ;;
  esac
fi
