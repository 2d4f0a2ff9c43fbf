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


def decode_exr(path):
    """The R, G, B channels of a scanline OpenEXR file (no or ZIP compression, half or float channels) as
    float32 (H, W, 3), top row first, by zlib alone."""
    data = pathlib.Path(path).read_bytes()
    assert data[:4] == b"\x76\x2f\x31\x01"
    pos, attributes = 8, {}
    while data[pos] != 0:
        name_end = data.index(b"\0", pos)
        kind_end = data.index(b"\0", name_end + 1)
        size = int.from_bytes(data[kind_end + 1 : kind_end + 5], "little")
        attributes[data[pos:name_end].decode()] = data[kind_end + 5 : kind_end + 5 + size]
        pos = kind_end + 5 + size
    pos += 1
    channels, text = [], attributes["channels"]
    while text[0] != 0:
        end = text.index(b"\0")
        channels.append((text[:end].decode(), int.from_bytes(text[end + 1 : end + 5], "little")))
        text = text[end + 17 :]
    xmin, ymin, xmax, ymax = (int(v) for v in np.frombuffer(attributes["dataWindow"], "<i4"))
    width, height = xmax - xmin + 1, ymax - ymin + 1
    compression = attributes["compression"][0]
    assert compression in (0, 3), "only no or ZIP compression"
    lines_per_chunk = 16 if compression == 3 else 1
    chunks = (height + lines_per_chunk - 1) // lines_per_chunk
    offsets = [int(o) for o in np.frombuffer(data[pos : pos + 8 * chunks], "<u8")]
    types = {1: "<f2", 2: "<f4"}
    planes = {name: np.zeros((height, width), np.float32) for name, _ in channels}
    for offset in offsets:
        y = int.from_bytes(data[offset : offset + 4], "little", signed=True) - ymin
        size = int.from_bytes(data[offset + 4 : offset + 8], "little")
        body = data[offset + 8 : offset + 8 + size]
        lines = min(lines_per_chunk, height - y)
        expected = lines * width * sum(np.dtype(types[t]).itemsize for _, t in channels)
        if size < expected:  # zlib, then the predictor and the two interleaved halves undone
            packed = np.frombuffer(zlib.decompress(body), np.uint8).astype(np.int32)
            packed = (np.cumsum(np.concatenate([packed[:1], packed[1:] - 128])) & 255).astype(np.uint8)
            half = (packed.size + 1) // 2
            raw = np.empty(packed.size, np.uint8)
            raw[0::2], raw[1::2] = packed[:half], packed[half:]
            body = raw.tobytes()
        at = 0
        for line in range(lines):
            for name, kind in channels:  # alphabetical, as stored
                n = width * np.dtype(types[kind]).itemsize
                planes[name][y + line] = np.frombuffer(body[at : at + n], types[kind])
                at += n
    return np.stack([planes["R"], planes["G"], planes["B"]], -1)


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
