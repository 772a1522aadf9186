#!/usr/bin/env bash
# CTest's emulator for the Windows test programs: wine-exec.sh PROGRAM.exe [ARGS...] runs
# `wine PROGRAM.exe ARGS...` in the test environment under a time limit, with standard input
# and output passed through, and exits with the program's exit code (124 on timeout).
#
# The environment file is $QUARN_WINE_ENV, else wine.env of the host build that holds the
# program (the directory above the cross build's root, which has the CMakeCache.txt), else
# build/wine.env of this source tree. When it is not running (ctest started directly), it is started here; wine-env.sh holds a
# lock, so tests that start it at the same moment do not race. Leave it with
# `tests/tools/wine-env.sh stop BUILD_DIR`.
set -uo pipefail
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# wine.env beside the cross build that contains directory $1.
env_of_build_tree() {
  local dir
  dir=$(cd "$1" 2>/dev/null && pwd) || return 1
  while [ "$dir" != / ]; do
    [ -f "$dir/CMakeCache.txt" ] && { echo "$(dirname "$dir")/wine.env"; return 0; }
    dir=$(dirname "$dir")
  done
  return 1
}

env_file=${QUARN_WINE_ENV:-}
[ -n "$env_file" ] || env_file=$(env_of_build_tree "$(dirname "${1:-.}")") ||
  env_file=$tools/../../build/wine.env
build_dir=$(dirname "$env_file")

display_up() {
  local display
  display=$(sed -n "s/^export DISPLAY='\{0,1\}:\([0-9]*\).*/\1/p" "$env_file" 2>/dev/null)
  [ -n "$display" ] && [ -S "/tmp/.X11-unix/X$display" ]
}

if ! display_up; then
  "$tools/wine-env.sh" start "$build_dir" </dev/null >&2 || exit 125
fi
# shellcheck disable=SC1090
. "$env_file" || exit 125

# A terminal on standard input needs --foreground, or the program could not read it.
foreground=()
[ -t 0 ] && foreground=(--foreground)
exec timeout "${foreground[@]}" -k 5 "${QUARN_TEST_TIMEOUT:-60}" wine "$@"
