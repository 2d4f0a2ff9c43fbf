#!/usr/bin/python3
"""Figures of velmora.transfer_arrays: the time of a call on a 2k-triangle target at 256 x 256 (compare
with bench/ArraysTransferBench.cpp, the same bake called from C++), and the peak memory of passing 10M
floats of positions as float32 (read in place) against float64 (converted once): each in a process of
its own, so that the difference of the peaks is what the conversion adds.

    PYTHONPATH=build/release/bin /usr/bin/python3 bench/python_transfer.py
"""

import resource
import statistics
import subprocess
import sys
import time

import numpy as np
import velmora


def grid(n, z, wave):
    u, v = np.meshgrid(np.linspace(0, 1, n + 1, dtype=np.float32), np.linspace(0, 1, n + 1, dtype=np.float32))
    x, y = 2 * u - 1, 2 * v - 1
    positions = np.stack([x, y, z + wave * np.sin(3 * x) * np.cos(2 * y)], -1).reshape(-1, 3).astype(np.float32)
    uvs = np.stack([u, v], -1).reshape(-1, 2).astype(np.float32)
    i = np.arange(n * (n + 1)).reshape(n, n + 1)[:, :n].ravel().astype(np.uint32)
    quads = np.stack([i, i + 1, i + n + 2, i, i + n + 2, i + n + 1], -1).reshape(-1, 3).astype(np.uint32)
    return positions, quads, uvs


def timed(call, runs=300):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times), statistics.mean(times)


def peak_growth(dtype):
    """Peak RSS growth, MB, of a call given 10M floats of positions as `dtype`."""
    rss = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    n = 10_000_000 // 3 + 1
    positions = np.random.default_rng(1).random((n, 3)).astype(dtype)
    uvs = positions[:, :2].astype(np.float32)
    indices = np.arange(3 * (n // 3), dtype=np.uint32).reshape(-1, 3)
    high = np.zeros((3, 3), np.float32), np.zeros((1, 3), np.uint32)
    before = rss()
    velmora.transfer_arrays(low=(positions, indices, uvs), high=[high], maps=["height"], size=(1, 1))
    return rss() - before


if len(sys.argv) > 1:
    print(peak_growth(np.dtype(sys.argv[1])))
    sys.exit(0)

low = grid(32, 0.0, 0.0)  # 2048 triangles
high = grid(128, 0.02, 0.05)[:2]
median, mean = timed(lambda: velmora.transfer_arrays(low=low, high=[high], maps=["height"], size=(256, 256),
                                                    front=0.2, rear=0.2))
print("transfer_arrays 2048 triangles at 256x256: median %.3f ms, mean %.3f ms" % (median * 1e3, mean * 1e3))
growth = {}
for dtype in ["float32", "float64"]:
    out = subprocess.run([sys.executable, __file__, dtype], capture_output=True, text=True, check=True)
    growth[dtype] = float(out.stdout)
    print("10M floats of positions as %s: peak RSS grew by %.0f MB" % (dtype, growth[dtype]))
