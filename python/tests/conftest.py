"""Fixtures of the velmora module's tests: the module, the program beside it, the examples."""

import os
import pathlib
import shutil
import subprocess
import zlib

import numpy as np
import pytest

velmora = pytest.importorskip("velmora", reason="the velmora module is not on PYTHONPATH (build it first)")

SOURCE = pathlib.Path(os.environ.get("VELMORA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BIN = pathlib.Path(os.environ.get("VELMORA_BIN_DIR", pathlib.Path(velmora.__file__).parent))


def decode_png(path):
    """The RGB samples of an 8- or 16-bit truecolour PNG as (H, W, 3), by zlib alone."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length = int.from_bytes(data[pos : pos + 4], "big")
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour = body[8], body[9]
            assert colour == 2 and depth in (8, 16)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 3 * depth // 8
    stride = width * bpp
    raw = np.frombuffer(zlib.decompress(idat), np.uint8).reshape(height, stride + 1)
    out = np.zeros((height, stride), np.int32)
    for y in range(height):
        kind, line = raw[y, 0], raw[y, 1:].astype(np.int32)
        prev = out[y - 1] if y else np.zeros(stride, np.int32)
        if kind == 0:
            out[y] = line
        elif kind == 2:
            out[y] = (line + prev) & 255
        else:  # Sub, Average and Paeth depend on the row's own earlier bytes
            row = np.zeros(stride, np.int32)
            for x in range(stride):
                a = row[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                if kind == 1:
                    p = a
                elif kind == 3:
                    p = (a + b) // 2
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[x] = (line[x] + p) & 255
            out[y] = row
    image = out.astype(np.uint8).reshape(height, width, bpp)
    if depth == 16:
        pairs = image.reshape(height, width, 3, 2).astype(np.uint16)
        return (pairs[..., 0] << 8) | pairs[..., 1]
    return image


@pytest.fixture
def program():
    """Runs the velmora program; fails the test on a non-zero exit."""
    exe = BIN / "velmora"

    def run(*args):
        done = subprocess.run([str(exe), "--quiet", *map(str, args)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done

    return run


@pytest.fixture
def examples(tmp_path):
    """A copy of the bundled examples, so that saved documents stay in the test's folder."""
    copy = tmp_path / "examples"
    shutil.copytree(SOURCE / "examples", copy, ignore=shutil.ignore_patterns("tools"))
    return copy
