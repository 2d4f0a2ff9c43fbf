#!/usr/bin/python3
"""Figures of velmora.transfer_arrays: the time of a call on a 2k-triangle target at 256 x 256, against
the same bake at 1 x 1 (what the call costs besides the pixels: arguments, the mesh copies, the ray
scene), and the peak memory of passing 10M floats.

    PYTHONPATH=build/release/bin /usr/bin/python3 bench/python_transfer.py
"""

import resource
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


def best(call, runs=20):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


low = grid(32, 0.0, 0.0)  # 2048 triangles
high = grid(128, 0.02, 0.05)[:2]
for size in [(256, 256), (1, 1)]:
    seconds = best(lambda: velmora.transfer_arrays(low=low, high=[high], maps=["height"], size=size, front=0.2,
                                                   rear=0.2))
    print("transfer_arrays 2048 triangles at %dx%d: %.3f ms" % (size + (seconds * 1e3,)))

rss = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
n = 10_000_000 // 3 + 1  # 10M floats of positions
positions = np.random.default_rng(1).random((n, 3), dtype=np.float32)
uvs = positions[:, :2].copy()
indices = np.arange(3 * (n // 3), dtype=np.uint32).reshape(-1, 3)
before = rss()
velmora.transfer_arrays(low=(positions, indices, uvs), high=[(positions, indices)], maps=["height"], size=(1, 1))
print("10M floats of positions (%.0f MB): peak RSS grew by %.0f MB" % (positions.nbytes / 1e6, rss() - before))
