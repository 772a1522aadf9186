#!/usr/bin/env python3
"""Checks that no file of the run-time includes a header of a layer above its own.

The build already refuses most upward includes (each layer's include path holds only its own
folder and the layers below); this check also catches a relative path such as
"../windows/x.h", which would bypass the include path.

  check_layers.py [RUNTIME_DIR]          exit 0 when every include goes down or sideways
  check_layers.py --self-test
"""

import re
import sys
import tempfile
from pathlib import Path

# Bottom up. The framework stands in for a class library: it knows nothing of the engine.
LAYERS = ["framework", "engine", "library", "windows", "controls", "drawing", "directx",
          "startup"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = {".cpp", ".h", ".S", ".inc"}


def headers_by_layer(root):
    owner = {}
    for layer in LAYERS:
        for path in (root / layer).glob("*"):
            if path.suffix in SOURCES:
                owner.setdefault(path.name, layer)
    return owner


def layer_of_include(root, source, name, owner):
    """The layer that an include names, or None for a header outside the run-time."""
    if "/" in name:
        target = (source.parent / name).resolve()
        try:
            relative = target.relative_to(root.resolve())
        except ValueError:
            return None
        return relative.parts[0] if relative.parts and relative.parts[0] in LAYERS else None
    return owner.get(name) if not (source.parent / name).exists() else source.parent.name


def violations(root):
    root = Path(root)
    owner = headers_by_layer(root)
    found = []
    for layer in LAYERS:
        rank = LAYERS.index(layer)
        for source in sorted((root / layer).glob("*")):
            if source.suffix not in SOURCES:
                continue
            for name in INCLUDE.findall(source.read_text(errors="replace")):
                target = layer_of_include(root, source, name, owner)
                if target and LAYERS.index(target) > rank:
                    found.append(f"{source.relative_to(root)}: includes {name} of {target}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for layer in ("engine", "library", "windows"):
            (root / layer).mkdir()
        (root / "engine" / "quarn.h").write_text("")
        (root / "library" / "console.h").write_text('#include "quarn.h"\n')
        (root / "windows" / "wait.h").write_text('#include "console.h"\n')
        assert violations(root) == [], violations(root)
        (root / "engine" / "expressions.cpp").write_text('#include "console.h"\n')
        (root / "library" / "system.cpp").write_text('#include "../windows/wait.h"\n')
        got = violations(root)
        expected = ["engine/expressions.cpp: includes console.h of library",
                    "library/system.cpp: includes ../windows/wait.h of windows"]
        assert got == expected, got
    print("check_layers self-test: an upward include and a relative one are both caught")


def main(argv):
    if argv[1:] == ["--self-test"]:
        self_test()
        return 0
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2] / "runtime"
    found = violations(root)
    for line in found:
        print(line)
    print(f"{len(found)} upward includes in {root}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
