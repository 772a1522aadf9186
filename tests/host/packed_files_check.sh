#!/usr/bin/env bash
# Packed files as independent tools see them: wrestool (icoutils) must list the resources the
# run-time had and RCDATA "A6F2D1FB" holding exactly the scrambled image, objdump must see one
# .rsrc section, and the packed files must run under Wine. Checked on fixtures of every layout
# (resources last, before a data section, before relocations and debug information) and on
# both run-times of the build, whose resources sit before .reloc (and the debug sections),
# with version information added.
# usage: packed_files_check.sh QUARNC MAKE_FIXTURE OBJDUMP RUNTIME_DIR WINE_EXEC WORKDIR
set -euo pipefail
quarnc=$1 make_fixture=$2 objdump=$3 runtime_dir=$4 wine_exec=$5 work=$6
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() { echo "packed_files_check: $*" >&2; exit 1; }

# check_packed EXE EXPECTED_STORED LISTED... : the listing has each LISTED resource and one RCDATA.
check_packed() {
  local exe=$1 stored=$2
  shift 2
  local listing
  listing=$(wrestool -l "$exe") || fail "wrestool cannot read $exe"
  echo "$listing"
  for resource in "--type=10 --name='A6F2D1FB' --language=0" "$@"; do
    grep -qF -- "$resource" <<<"$listing" || fail "$resource not listed in $exe"
  done
  [ "$(grep -c -- '--type=10' <<<"$listing")" = 1 ] || fail "more than one RCDATA in $exe"
  wrestool -x --raw -t10 -n A6F2D1FB -o extracted.bin "$exe"
  cmp extracted.bin "$stored" || fail "extracted bytes of $exe differ from the scrambled image"
  local sections
  sections=$("$objdump" -h "$exe") || fail "objdump cannot read $exe"
  [ "$(grep -cE '^ +[0-9]+ \.rsrc ' <<<"$sections")" = 1 ] || fail "not exactly one .rsrc in $exe: $sections"
}

printf '10 PRINT "HELLO"\n20 END' > prog.img
{ cat prog.img; printf '\0'; } > expected.plain
"$make_fixture" --scramble expected.plain expected.stored

for layout in "" --section-after-resources --relocations-and-debug; do
  "$make_fixture" rt.exe $layout --certificate
  "$quarnc" pack prog.img -o out.exe --runtime rt.exe
  check_packed out.exe expected.stored "--type=3 --name=1 --language=1033" \
    "--type=14 --name='MAINICON' --language=1033"
  [ "$layout" != --relocations-and-debug ] ||
    "$objdump" -h out.exe | grep -qE '^ +[0-9]+ \.debug_info ' || fail "the long section name is lost"
  status=0
  "$wine_exec" out.exe </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 42 ] || fail "packed fixture ($layout) exits with $status under Wine, not 42"
done

printf '#VERSION "1.2.3.4"\n#PRODUCT "Hello"\nPRINT "Hello from a packed run-time"\n' > hello.bas
# The run-time that quarnc packs has no debug information; the copy for developers has it.
! "$objdump" -h "$runtime_dir/quarnrt.exe" | grep -q '\.debug_' || fail "quarnrt.exe carries debug sections"
"$objdump" -h "$runtime_dir/quarnrt-unstripped.exe" | grep -q '\.debug_info ' || fail "quarnrt-unstripped.exe has no symbols"

for runtime in quarnrt.exe quarnrt-unstripped.exe; do
  "$quarnc" pack prog.img -o packed.exe --runtime "$runtime_dir/$runtime"
  check_packed packed.exe expected.stored "--type=3 --name=1 --language=1033" "--type=14 --name=101 --language=1033"
  "$quarnc" build hello.bas -o hello.exe --runtime "$runtime_dir/$runtime"
  wrestool -l hello.exe | grep -qF -- "--type=16 --name=1 --language=1033" || fail "no version information listed"
  printf '#MENU 7\nT,&File,0,0\nI,E&xit,0,2\n#END MENU\n#MENU "CLOCK"\nT,&Clock,0,0\n#END MENU\n' > menus.bas
  "$quarnc" build menus.bas -o menus.exe --runtime "$runtime_dir/$runtime"
  wrestool -l menus.exe | grep -qF -- "--type=4 --name=7 " || fail "menu 7 is not listed as a menu"
  wrestool -l menus.exe | grep -qF -- "--type=4 --name='CLOCK' " || fail "menu CLOCK is not listed as a menu"
  [ "$("$objdump" -h hello.exe | grep -cE '^ +[0-9]+ \.rsrc ')" = 1 ] || fail "not exactly one .rsrc in hello.exe"
  output=$("$wine_exec" hello.exe </dev/null 2>/dev/null | tr -d '\r')
  [ "$output" = "Hello from a packed run-time" ] || fail "hello.exe of $runtime prints '$output'"
  if [ "$runtime" = quarnrt.exe ]; then
    "$quarnc" unpack hello.exe -o hello.plain
    limit=$(( $(stat -c %s "$runtime_dir/$runtime") + $(stat -c %s hello.plain) + 8192 ))
    [ "$(stat -c %s hello.exe)" -lt "$limit" ] || fail "hello.exe is $(stat -c %s hello.exe) bytes, not under $limit"
  fi
done
echo "packed_files_check: ok"
