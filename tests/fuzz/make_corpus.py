#!/usr/bin/env python3
"""Writes the fuzzer's corpus: the plain image of every program case and example.

  make_corpus.py --out DIR --quarnc QUARNC --runtime QUARNRT.exe CASE_OR_BAS_OR_DIR...

Image cases are decoded; source cases and .bas files are built with quarnc and their image
unpacked again. A source that does not compile is left out with a note. The standard input of
a case (its stdin section) or of an example (NAME.input) goes beside the image as NAME.input,
which the fuzzer's --digest mode feeds to the program.
"""
import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import run_case  # noqa: E402


def compiled_image(source, quarnc, runtime, work):
    bas, exe, img = work / "prog.bas", work / "prog.exe", work / "prog.img"
    bas.write_bytes(source)
    for command in ([quarnc, "build", str(bas), "-o", str(exe), "--runtime", runtime],
                    [quarnc, "unpack", str(exe), "-o", str(img)]):
        if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            return None
    return img.read_bytes()


def image_of(path, quarnc, runtime, work):
    """(image or None, standard input) of a case or an example."""
    if path.suffix == ".bas":
        given = path.with_suffix(".input")
        return (compiled_image(path.read_bytes(), quarnc, runtime, work),
                given.read_bytes() if given.exists() else b"")
    case = run_case.load_case(path)
    image = compiled_image(case.source, quarnc, runtime, work) if case.source else case.image
    return image, case.stdin


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--quarnc", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for old in list(out.glob("*.img")) + list(out.glob("*.input")):
        old.unlink()
    files = []
    for name in args.inputs:
        p = Path(name)
        files += sorted(p.glob("*.case")) + sorted(p.glob("*.bas")) if p.is_dir() else [p]
    written = 0
    with tempfile.TemporaryDirectory() as work:
        for path in files:
            image, stdin = image_of(path, args.quarnc, args.runtime, Path(work))
            if not image:
                print("make_corpus: left out %s" % path, file=sys.stderr)
                continue
            (out / (path.stem + ".img")).write_bytes(image)
            if stdin:
                (out / (path.stem + ".input")).write_bytes(stdin)
            written += 1
    print("make_corpus: %d images in %s" % (written, out))
    return 0 if written else 1


if __name__ == "__main__":
    sys.exit(main())
