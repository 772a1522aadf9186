#!/usr/bin/env bash
# An independent reader (icoutils' wrestool) must see the packed image as
# RCDATA "A6F2D1FB" holding exactly the scrambled bytes, next to the resources
# the run-time already had.
# usage: wrestool_check.sh QUARNC MAKE_FIXTURE WORKDIR
set -euo pipefail
quarnc=$1 make_fixture=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() { echo "wrestool_check: $*" >&2; exit 1; }

printf '10 PRINT "HELLO"\n20 END' > prog.img
{ cat prog.img; printf '\0'; } > expected.plain
"$make_fixture" --scramble expected.plain expected.stored

for layout in "" --section-after-resources; do
  "$make_fixture" rt.exe $layout --certificate
  "$quarnc" pack prog.img -o out.exe --runtime rt.exe

  listing=$(wrestool -l out.exe)
  echo "$listing"
  grep -q -- "--type=10 --name='A6F2D1FB' --language=0" <<<"$listing" || fail "image not listed ($layout)"
  grep -q -- "--type=3 --name=1 --language=1033" <<<"$listing" || fail "icon lost ($layout)"
  grep -q -- "--type=14 --name='MAINICON' --language=1033" <<<"$listing" || fail "group icon lost ($layout)"
  [ "$(grep -c -- '--type=10' <<<"$listing")" = 1 ] || fail "more than one RCDATA ($layout)"

  wrestool -x --raw -t10 -n A6F2D1FB -o extracted.bin out.exe
  cmp extracted.bin expected.stored || fail "extracted bytes differ from the scrambled image ($layout)"
done
echo "wrestool_check: ok"
