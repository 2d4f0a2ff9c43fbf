"""The velmora module: documents, the program's images as arrays, transfers from arrays, errors."""

import _thread
import concurrent.futures
import threading
import time
import warnings

import numpy as np
import pytest

from conftest import decode_png, velmora

SIZE = (48, 40)


def test_objects_list_the_document(examples):
    doc = velmora.open(str(examples / "transfer.velmora"))
    rows = {row["name"]: row for row in doc.objects}
    assert rows["Low"]["kind"] == "mesh" and rows["Low"]["faces"] == 128
    assert rows["Detailed"]["kind"] == "surface" and rows["Detailed"]["material"] == "Painted"
    assert rows["Low"]["uv_bounds"] == ((0.0, 0.0), (1.0, 1.0))
    assert len(rows["Low"]["id"]) == 36


@pytest.mark.parametrize(
    "method, verb, options, flags",
    [
        ("bake", "bake", {}, []),
        ("bake", "bake", {"samples": 2, "padding": 2, "sample_at": "centre"},
         ["--samples", "2", "--padding", "2", "--sample-at", "centre"]),
        ("bake", "bake", {"bits": 16}, ["--bits", "16"]),
        ("normal_map", "normalmap", {}, []),
        ("normal_map", "normalmap", {"dither": True, "padding": "infinite"}, ["--dither", "--padding", "infinite"]),
    ],
)
def test_document_bakes_equal_the_program_png(examples, tmp_path, program, method, verb, options, flags):
    png = tmp_path / "program.png"
    program(verb, examples / "bake.velmora", "Ball", "--image", png, "--size", "%dx%d" % SIZE, *flags)
    written = tmp_path / "module.png"
    doc = velmora.open(str(examples / "bake.velmora"))
    array = getattr(doc, method)("Ball", size=SIZE, image=str(written), **options)
    expected = decode_png(png)
    assert array.shape == (SIZE[1], SIZE[0], 3)
    assert array.dtype == (np.uint16 if options.get("bits") == 16 else np.uint8)
    np.testing.assert_array_equal(array, expected)
    assert written.read_bytes() == png.read_bytes()
    # Without a file the array is the same.
    np.testing.assert_array_equal(getattr(velmora.open(str(examples / "bake.velmora")), method)(
        "Ball", size=SIZE, **options), expected)


def test_an_exr_image_comes_back_as_linear_floats(examples, tmp_path, program):
    exr = tmp_path / "program.exr"
    program("bake", examples / "bake.velmora", "Ball", "--image", exr, "--size", "%dx%d" % SIZE)
    written = tmp_path / "module.exr"
    array = velmora.open(str(examples / "bake.velmora")).bake("Ball", size=SIZE, image=str(written))
    assert written.read_bytes() == exr.read_bytes()
    assert array.dtype == np.float32 and array.shape == (SIZE[1], SIZE[0], 3)
    # Linear light: the sRGB encoding of the floats gives the 8-bit bake within a step.
    encoded = np.where(array <= 0.0031308, 12.92 * array, 1.055 * np.power(np.clip(array, 0, 1), 1 / 2.4) - 0.055)
    eight = velmora.open(str(examples / "bake.velmora")).bake("Ball", size=SIZE)
    assert np.abs(np.round(encoded * 255) - eight).max() <= 1


@pytest.mark.parametrize("map_name", velmora.TRANSFER_MAPS)
def test_document_transfers_equal_the_program_png(examples, tmp_path, program, map_name):
    png = tmp_path / "program.png"
    program("transfer", examples / "transfer.velmora", "--to", "Low", "--from", "Detailed", "--map", map_name,
            "--image", png, "--size", "%dx%d" % SIZE, "--samples", "4", "--padding", "1")
    doc = velmora.open(str(examples / "transfer.velmora"))
    arrays = doc.transfer(to="Low", sources=["Detailed"], maps=[map_name], size=SIZE, samples=4, padding=1)
    np.testing.assert_array_equal(arrays[map_name], decode_png(png))


def grid(n, z, wave):
    """An n x n grid over [-1, 1]^2 at height z (+ a wave), its UVs, as arrays."""
    u, v = np.meshgrid(np.linspace(0, 1, n + 1, dtype=np.float32), np.linspace(0, 1, n + 1, dtype=np.float32))
    x, y = 2 * u - 1, 2 * v - 1
    positions = np.stack([x, y, z + wave * np.sin(3 * x) * np.cos(2 * y)], -1).reshape(-1, 3).astype(np.float32)
    uvs = np.stack([u, v], -1).reshape(-1, 2).astype(np.float32)
    i = np.arange(n * (n + 1)).reshape(n, n + 1)[:, :n].ravel().astype(np.uint32)
    quads = np.stack([i, i + 1, i + n + 2, i, i + n + 2, i + n + 1], -1).reshape(-1, 3).astype(np.uint32)
    return positions, quads, uvs


def write_obj(path, positions, indices, uvs=None):
    with open(path, "w") as out:
        for p in positions:
            out.write("v %r %r %r\n" % tuple(float(c) for c in p))
        for t in uvs if uvs is not None else []:
            out.write("vt %r %r\n" % tuple(float(c) for c in t))
        for f in indices + 1:
            out.write("f " + " ".join(("%d/%d" % (k, k)) if uvs is not None else str(k) for k in f) + "\n")


def test_transfer_arrays_equal_the_program_on_the_same_meshes(tmp_path, program):
    low = grid(8, 0.0, 0.0)
    high = grid(24, 0.02, 0.05)[:2]
    write_obj(tmp_path / "low.obj", *low)
    write_obj(tmp_path / "high.obj", *high)
    (tmp_path / "doc.velmora").write_text(
        '{"format": "velmora", "version": 1, "objects": ['
        '{"id": "00000000-0000-4000-8000-000000000001", "name": "Low", "kind": "mesh", "geometry": {"file": "low.obj"}},'
        '{"id": "00000000-0000-4000-8000-000000000002", "name": "High", "kind": "mesh", "geometry": {"file": "high.obj"}}]}')
    arrays = velmora.transfer_arrays(low=low, high=[high], maps=list(velmora.TRANSFER_MAPS), size=SIZE, samples=4,
                                     front=0.2, rear=0.2)
    # The id map colours by name: the document's "High" is the arrays' "high[0]".
    assert (arrays["id"] == velmora.transfer_arrays(low=low, high=[high], maps=["id"], size=SIZE, samples=4,
                                                     front=0.2, rear=0.2)["id"]).all()
    for map_name, array in arrays.items():
        if map_name == "id":
            continue
        png = tmp_path / (map_name + ".png")
        program("transfer", tmp_path / "doc.velmora", "--to", "Low", "--from", "High", "--map", map_name,
                "--image", png, "--size", "%dx%d" % SIZE, "--samples", "4", "--front", "0.2", "--rear", "0.2")
        np.testing.assert_array_equal(array, decode_png(png), err_msg=map_name)
    # Other dtypes and layouts are converted, with the same result; threads do not change pixels.
    converted = velmora.transfer_arrays(
        low=(low[0].astype(np.float64), low[1].astype(np.int64), np.asfortranarray(low[2])), high=[high],
        maps=["height"], size=SIZE, samples=4, front=0.2, rear=0.2, threads=1)
    np.testing.assert_array_equal(converted["height"], arrays["height"])


@pytest.mark.parametrize(
    "low, high, message",
    [
        ("positions", None, "low positions: expected shape (N, 3)"),
        ("indices", None, "low indices: expected shape (N, 3)"),
        ("range", None, "low: index 81 of face 0 is beyond the 81 vertices"),
        ("uvs", None, "low uvs: expected one row per position"),
        (None, "tuple", "high[0]: expected (positions, indices[, normals])"),
    ],
)
def test_transfer_arrays_refuse_bad_arrays_naming_them(low, high, message):
    positions, indices, uvs = grid(8, 0.0, 0.0)
    bad = {
        "positions": (positions[:, :2], indices, uvs),
        "indices": (positions, indices.ravel(), uvs),
        "range": (positions, np.where(np.arange(indices.size).reshape(indices.shape) == 0, 81, indices).astype(np.uint32), uvs),
        "uvs": (positions, indices, uvs[:-1]),
    }
    low_arg = bad.get(low, (positions, indices, uvs))
    high_arg = (positions,) if high == "tuple" else (positions, indices)
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)").replace("[", r"\[").replace("]", r"\]")):
        velmora.transfer_arrays(low=low_arg, high=[high_arg], maps=["height"], size=SIZE)


def test_errors_carry_the_program_message(examples, tmp_path):
    with pytest.raises(velmora.FileError) as opened:
        velmora.open(str(tmp_path / "missing.velmora"))
    assert isinstance(opened.value, OSError) and "missing.velmora" in str(opened.value)
    doc = velmora.open(str(examples / "bake.velmora"))
    with pytest.raises(velmora.ArgumentError, match="no object named Nobody"):
        doc.bake("Nobody", size=SIZE)
    with pytest.raises(ValueError, match=r"bad --samples 0"):
        doc.bake("Ball", size=SIZE, samples=0)
    with pytest.raises(ValueError, match=r"unknown option 'smaples' \(known: padding, samples"):
        doc.bake("Ball", size=SIZE, smaples=2)
    with pytest.raises(ValueError, match="bad map shiny"):
        doc.transfer(to="Ball", sources=["Ball"], maps=["shiny"], size=SIZE)
    with pytest.raises(velmora.FileError, match="cannot write"):
        doc.bake("Ball", size=SIZE, image=str(tmp_path / "no" / "such" / "folder.png"))
    with pytest.raises(ValueError, match="bad Rays 0: expected a whole number from 1 to 4096"):
        doc.transfer(to="Ball", sources=["Ball"], maps=["height"], size=SIZE, rays=0)
    with pytest.raises(velmora.Error):
        doc.transfer(to="Ball", sources=["Ball"], maps=["height"], size=SIZE, front=1e12)
    with pytest.raises(ValueError, match="Id material needs the map id, which is not baked"):
        doc.transfer(to="Ball", sources=["Ball"], maps=["height"], size=SIZE, id="material")


def test_a_map_option_reaches_its_own_map_alone(examples):
    # doc.transfer runs one map at a time: the id map's option must not refuse the height run.
    doc = velmora.open(str(examples / "transfer.velmora"))
    arrays = doc.transfer(to="Low", sources=["Detailed"], maps=["id", "height"], size=(8, 8), id="material")
    assert set(arrays) == {"id", "height"}


def test_warnings_go_through_python_warnings(tmp_path):
    low = grid(4, 0.0, 0.0)
    far = grid(4, 5.0, 0.0)[:2]
    low_positions = low[0].copy()
    low_positions[0] = np.nan  # a point left out, with a warning that counts it
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        velmora.transfer_arrays(low=(low_positions, low[1], low[2]), high=[far], maps=["height"], size=(8, 8))
    assert any(issubclass(w.category, velmora.Warning) for w in caught), [str(w.message) for w in caught]


def test_save_and_export_write_as_the_program(examples, tmp_path):
    doc = velmora.open(str(examples / "transfer.velmora"))
    doc.transfer(to="Low", sources=["Detailed"], maps=["appearance"], size=(16, 16),
                 images={"appearance": str(tmp_path / "colours.png")})
    doc.save(str(tmp_path / "saved.velmora"))
    saved = velmora.open(str(tmp_path / "saved.velmora"))
    assert {row["name"] for row in saved.objects} == {"Low", "Detailed"}
    doc.export_gltf(str(tmp_path / "model.glb"), objects=["Low"], size=(16, 16), bake_missing=True)
    assert (tmp_path / "model.glb").read_bytes()[:4] == b"glTF"


def test_ctrl_c_during_a_bake_raises_keyboard_interrupt_from_the_call(examples):
    doc = velmora.open(str(examples / "transfer.velmora"))
    timer = threading.Timer(0.05, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt) as interrupted:
            doc.transfer(to="Low", sources=["Detailed"], maps=["ambient-occlusion"], size=(512, 512), rays=64)
            time.sleep(30)  # reached only when the bake missed the signal
    finally:
        timer.cancel()
    assert interrupted.traceback[-1].name == "test_ctrl_c_during_a_bake_raises_keyboard_interrupt_from_the_call"
    assert "doc.transfer" in str(interrupted.traceback[-1].statement)


def test_bakes_from_several_python_threads_take_turns_with_the_same_results(examples):
    low, high = grid(8, 0.0, 0.0), grid(16, 0.02, 0.05)[:2]
    alone = velmora.transfer_arrays(low=low, high=[high], maps=["normal-tangent"], size=SIZE)["normal-tangent"]
    doc = velmora.open(str(examples / "transfer.velmora"))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        arrays = [pool.submit(velmora.transfer_arrays, low=low, high=[high], maps=["normal-tangent"], size=SIZE)
                  for _ in range(3)]
        opened = pool.submit(velmora.open, str(examples / "bake.velmora"))
        transferred = pool.submit(doc.transfer, to="Low", sources=["Detailed"], maps=["height"], size=SIZE)
        for future in arrays:
            np.testing.assert_array_equal(future.result()["normal-tangent"], alone)
        assert opened.result().objects and transferred.result()["height"].shape == (SIZE[1], SIZE[0], 3)
