#!/usr/bin/env python3
"""Writes the assembly of the run-time's imports from system libraries loaded at first call.

    system_imports.py --nm NM --out FILE.S --library LIB.a [--library ...] INPUT...

Every function of a LIB.a import library that an INPUT (object or archive) calls gets an
import slot `__imp__Name@N` and a stub `_Name@N` of its own, so the linker takes these
instead of the import library's, and the executable does not import the library: the
library is loaded when one of its functions is first called (startup/system_imports.cpp).
Under Wine, USER32, GDI32 and OLE32 alone make a program start three times slower and
take megabytes more memory, which a program that only prints and computes never needs.

Each slot starts at its loader, which pushes the function's entry and goes to the common
resolver: QuarnResolveImport(entry) loads the library, finds the function, writes it into
the slot and returns it, and the resolver jumps to it with the caller's arguments and
return address in place. Later calls go through the slot straight to the function.
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

# nm lines: "         U __imp__MessageBoxA@16" (undefined) or "... I __imp__MessageBoxA@16".
_UNDEFINED = re.compile(r"^\s*U (\S+)$")
_IMPORT = re.compile(r"^[0-9a-fA-F]+ I __imp_(_\S+)$")


def nm_lines(nm, path):
    result = subprocess.run([nm, path], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"system_imports: {nm} {path} failed: {result.stderr.strip()}")
    return result.stdout.splitlines()


def exported_functions(nm, library):
    """The decorated names (_Name@N) of the functions that an import library imports."""
    names = set()
    for line in nm_lines(nm, library):
        match = _IMPORT.match(line)
        if match:
            names.add(match.group(1))
    return names


def undefined_symbols(nm, inputs):
    symbols = set()
    for path in inputs:
        for line in nm_lines(nm, path):
            match = _UNDEFINED.match(line)
            if match:
                symbols.add(match.group(1))
    return symbols


# Import libraries whose library is not named after them with .dll.
_OTHER_NAMES = {"WINSPOOL": "WINSPOOL.DRV"}


def dll_name(library):
    """libuser32.a -> USER32.dll, libwinspool.a -> WINSPOOL.DRV"""
    stem = Path(library).name
    stem = stem[3:] if stem.startswith("lib") else stem
    stem = stem.split(".")[0].upper()
    return _OTHER_NAMES.get(stem, stem + ".dll")


def used_imports(nm, libraries, inputs):
    """(dll, decorated name) of every function the inputs call, in a stable order."""
    wanted = undefined_symbols(nm, inputs)
    used = []
    for library in libraries:
        for name in sorted(exported_functions(nm, library)):
            if name in wanted or "__imp_" + name in wanted:
                used.append((dll_name(library), name))
    return used


def plain_name(decorated):
    """_MessageBoxA@16 -> MessageBoxA, the name the library exports."""
    return decorated[1:].split("@")[0]


def assembly(imports):
    dlls = sorted({dll for dll, _ in imports})
    out = ["# Written by runtime/startup/system_imports.py; do not edit.", "", "        .data"]
    for index, (dll, name) in enumerate(imports):
        out += [f"        .globl  __imp_{name}",
                f"__imp_{name}:",
                f"        .long   Lload{index}"]
    out += ["", "        .section .rdata,\"dr\""]
    for dll in dlls:
        out += [f"Ldll{dlls.index(dll)}:", f"        .asciz  \"{dll}\""]
    for index, (dll, name) in enumerate(imports):
        # The entry: the slot, the exported name, the library's file name.
        out += [f"Lname{index}:", f"        .asciz  \"{plain_name(name)}\"",
                "        .balign 4",
                f"Lentry{index}:",
                f"        .long   __imp_{name}, Lname{index}, Ldll{dlls.index(dll)}"]
    out += ["", "        .text"]
    for index, (dll, name) in enumerate(imports):
        out += [f"        .globl  {name}",
                f"{name}:",
                f"        jmp     *__imp_{name}",
                f"Lload{index}:",
                f"        pushl   $Lentry{index}",
                "        jmp     Lresolve"]
    out += ["",
            "# [esp] is the entry, then the caller's return address and arguments. ECX and EDX",
            "# are kept for the function, EAX carries no argument in these conventions.",
            "Lresolve:",
            "        pushl   %ecx",
            "        pushl   %edx",
            "        pushl   8(%esp)",
            "        call    _QuarnResolveImport@4",
            "        popl    %edx",
            "        popl    %ecx",
            "        movl    %eax, (%esp)",
            "        ret",
            ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--library", action="append", required=True)
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()
    text = assembly(used_imports(args.nm, args.library, args.inputs))
    out = Path(args.out)
    if not out.exists() or out.read_text() != text:  # unchanged: no relink
        out.write_text(text)


if __name__ == "__main__":
    main()
