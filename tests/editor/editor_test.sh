#!/usr/bin/env bash
# The tests of the VS Code extension in editors/vscode, one step per call:
#
#   editor_test.sh stage   QUARNC SOURCE STAGE   lay the extension out in STAGE with the grammar
#                                                that quarnc generates, and compile it there
#   editor_test.sh grammar STAGE                 the grammar tests over test/grammar/*.bas
#   editor_test.sh unit    QUARNC STAGE [ENV]    the extension's own tests with Node's runner;
#                                                ENV (wine.env) lets them run a program
#   editor_test.sh vsix    QUARNC STAGE OUT      package the extension into OUT and check it
#
# Nothing is written into the source tree; everything comes from ./quarn setup (npm ci).
set -euo pipefail
step=$1
shift

stage() {
  local quarnc=$1 source stage=$3
  source=$(cd "$2" && pwd)
  if [ ! -d "$source/node_modules/typescript" ]; then
    echo "editor_test: $source/node_modules is missing: run ./quarn setup" >&2
    exit 1
  fi
  rm -rf "$stage"
  mkdir -p "$stage/syntaxes"
  cp -r "$source"/{package.json,package-lock.json,language-configuration.json,README.md} \
    "$source"/{.vscodeignore,snippets,src,test,tools,tsconfig.json} "$stage/"
  ln -s "$source/node_modules" "$stage/node_modules"
  "$quarnc" reference --grammar >"$stage/syntaxes/quarn-basic.tmLanguage.json"
  node "$stage/node_modules/typescript/bin/tsc" -p "$stage"
}

grammar() {
  cd "$1"
  node node_modules/vscode-tmgrammar-test/dist/unit.js 'test/grammar/*.bas'
}

unit() {
  local quarnc=$1 stage=$2 env=${3:-}
  if [ -n "$env" ]; then
    [ -f "$env" ] || { echo "editor_test: $env is missing: the Wine environment is not up" >&2; exit 1; }
    # shellcheck disable=SC1090
    . "$env"
  fi
  cd "$stage"
  QUARNC=$quarnc node --test out/test/
}

vsix() {
  local quarnc=$1 stage=$2 out=$3
  rm -f "$out"
  (cd "$stage" && node node_modules/@vscode/vsce/vsce package --no-dependencies \
    --allow-missing-repository --skip-license -o "$out" </dev/null)
  "$quarnc" reference --grammar | python3 -c '
import sys, zipfile
package = zipfile.ZipFile(sys.argv[1])
names = set(package.namelist())
wanted = ["extension/package.json", "extension/language-configuration.json",
          "extension/snippets/quarn-basic.json", "extension/out/src/extension.js",
          "extension/syntaxes/quarn-basic.tmLanguage.json"]
missing = [n for n in wanted if n not in names]
assert not missing, "missing from the .vsix: %s" % missing
assert not [n for n in names if "/test/" in n or n.endswith(".ts")], "tests or sources packed"
grammar = package.read("extension/syntaxes/quarn-basic.tmLanguage.json").decode()
assert grammar == sys.stdin.read(), "the packed grammar is not the one quarnc generates"
print("vsix: %d files, the generated grammar" % len(names))
' "$out"
}

"$step" "$@"
