"""The velmora module: documents, the program's images as arrays, transfers from arrays, errors."""

import _thread
import concurrent.futures
import json
import sys
import threading
import time
import warnings

import numpy as np
import pytest

from conftest import decode_exr, decode_png, velmora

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


def test_document_transfer_of_several_maps_writes_what_the_program_writes(examples, tmp_path, program):
    template = "{object}_{map}_{size}.png"
    (tmp_path / "program").mkdir()
    program("transfer", examples / "transfer.velmora", "--to", "Low", "--from", "Detailed", "--map",
            "height,normal-tangent,appearance", "--image", tmp_path / "program" / template, "--size", "%dx%d" % SIZE,
            "--padding", "2")
    (tmp_path / "module").mkdir()
    doc = velmora.open(str(examples / "transfer.velmora"))
    arrays = doc.transfer(to="Low", sources=["Detailed"], maps=["height", "normal-tangent", "appearance"], size=SIZE,
                          image=str(tmp_path / "module" / template), padding=2)
    assert list(arrays) == ["height", "normal-tangent", "appearance"]
    for map_name, array in arrays.items():
        name = "Low_%s_%dx%d.png" % (map_name, SIZE[0], SIZE[1])
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "program" / name).read_bytes(), name
        np.testing.assert_array_equal(array, decode_png(tmp_path / "program" / name), err_msg=map_name)
    with pytest.raises(ValueError, match="not both"):
        doc.transfer(to="Low", sources=["Detailed"], maps=["height"], size=SIZE, image="a.png",
                     images={"height": "b.png"})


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


def arrays_document(tmp_path):
    """A low grid and a wavy high grid as arrays, and a document of the same meshes (Low, High)."""
    low = grid(8, 0.0, 0.0)
    high = grid(24, 0.02, 0.05)[:2]
    write_obj(tmp_path / "low.obj", *low)
    write_obj(tmp_path / "high.obj", *high)
    (tmp_path / "doc.velmora").write_text(
        '{"format": "velmora", "version": 1, "objects": ['
        '{"id": "00000000-0000-4000-8000-000000000001", "name": "Low", "kind": "mesh", "geometry": {"file": "low.obj"}},'
        '{"id": "00000000-0000-4000-8000-000000000002", "name": "High", "kind": "mesh", "geometry": {"file": "high.obj"}}]}')
    return low, high


def test_transfer_arrays_equal_the_program_on_the_same_meshes(tmp_path, program):
    low, high = arrays_document(tmp_path)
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


def test_the_uv_layout_svg_is_xml_with_every_edge_of_the_target_once(tmp_path, program):
    import xml.etree.ElementTree as ElementTree

    low = grid(8, 0.0, 0.0)
    write_obj(tmp_path / "low.obj", *low)
    (tmp_path / "doc.velmora").write_text(
        '{"format": "velmora", "version": 1, "objects": ['
        '{"id": "00000000-0000-4000-8000-000000000001", "name": "Low", "kind": "mesh", "geometry": {"file": "low.obj"}}]}')
    svg = tmp_path / "layout.svg"
    program("transfer", tmp_path / "doc.velmora", "--to", "Low", "--map", "uv-layout", "--image", svg,
            "--size", "64x32", "--line-width", "2")
    root = ElementTree.parse(svg).getroot()
    assert root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("viewBox") == "0 0 64 32"
    segments = [part.split("L") for part in root.find("{http://www.w3.org/2000/svg}path").get("d").split("M")[1:]]
    # 8 x 8 cells of two triangles: 9 rows and 9 columns of 8 edges, and 64 diagonals.
    assert len(segments) == 9 * 8 * 2 + 64
    ends = {tuple(float(c) for c in end.split()) for segment in segments for end in segment}
    assert ends == {(64 * i / 8, 32 - 32 * j / 8) for i in range(9) for j in range(9)}

    # The module: no source for the layout alone, and its options only where they apply.
    png = tmp_path / "layout.png"
    program("transfer", tmp_path / "doc.velmora", "--to", "Low", "--map", "uv-layout", "--image", png,
            "--size", "64x32", "--line-width", "2")
    doc = velmora.open(str(tmp_path / "doc.velmora"))
    alone = doc.transfer(to="Low", sources=[], maps=["uv-layout"], size=(64, 32), line_width=2)
    np.testing.assert_array_equal(alone["uv-layout"], decode_png(png))
    both = doc.transfer(to="Low", sources=["Low"], maps=["height", "uv-layout"], size=(64, 32), line_width=2)
    np.testing.assert_array_equal(both["uv-layout"], alone["uv-layout"])
    with pytest.raises(velmora.ArgumentError, match="LineWidth 2 needs the map uv-layout, which is not baked"):
        doc.transfer(to="Low", sources=["Low"], maps=["height"], size=(64, 32), line_width=2)


@pytest.mark.parametrize(
    "options, flags, extension, dtype",
    [
        ({"bits": 16}, ["--bits", "16"], ".png", np.uint16),
        ({"float": True}, [], ".exr", np.float32),
        ({"float": True, "bits": 16}, ["--bits", "16"], ".exr", np.float32),
        ({"dither": True}, ["--dither"], ".png", np.uint8),
    ],
)
def test_finer_transfer_arrays_equal_the_program_files(tmp_path, program, options, flags, extension, dtype):
    low, high = arrays_document(tmp_path)
    arrays = velmora.transfer_arrays(low=low, high=[high], maps=list(velmora.TRANSFER_MAPS), size=SIZE, samples=2,
                                     padding=2, front=0.2, rear=0.2, **options)
    decode = decode_exr if extension == ".exr" else decode_png
    for map_name, array in arrays.items():
        if map_name == "id":
            continue  # its colours come from names: the arrays' mesh is high[0], the document's High
        image = tmp_path / (map_name + extension)
        program("transfer", tmp_path / "doc.velmora", "--to", "Low", "--from", "High", "--map", map_name,
                "--image", image, "--size", "%dx%d" % SIZE, "--samples", "2", "--padding", "2", "--front", "0.2",
                "--rear", "0.2", *flags)
        assert array.dtype == dtype and array.shape == (SIZE[1], SIZE[0], 3)
        np.testing.assert_array_equal(array, decode(image), err_msg=map_name)
    if extension == ".exr":
        # A document's transfer to an .exr file gives the file's floats too, every bit of them.
        doc = velmora.open(str(tmp_path / "doc.velmora"))
        height = doc.transfer(to="Low", sources=["High"], maps=["height"], size=SIZE, samples=2, padding=2,
                              front=0.2, rear=0.2, images={"height": str(tmp_path / "doc-height.exr")})["height"]
        np.testing.assert_array_equal(height, decode_exr(tmp_path / "height.exr"))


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


def test_bake_set_writes_and_gives_what_the_program_writes(examples, tmp_path, program, monkeypatch):
    recipe = {"version": 1, "document": "transfer.velmora",
              "defaults": {"size": "32x24", "padding": 2, "image": "out/{object}_{map}.png"},
              "groups": [{"target": "Low", "sources": ["Detailed"], "maps": ["height", "normal-tangent"]}],
              "bake": [{"objects": ["Detailed"], "samples": 2}]}
    path = examples / "set.json"
    path.write_text(json.dumps(recipe))
    for folder in ("program", "module"):
        (tmp_path / folder / "out").mkdir(parents=True)
    program("bake-set", path, "--out-dir", tmp_path / "program")
    arrays = velmora.open(str(examples / "transfer.velmora")).bake_set(str(path), out_dir=str(tmp_path / "module"))
    names = {"out/Low_height.png", "out/Low_normal-tangent.png", "out/Detailed_diffuse.png"}
    assert set(arrays) == names
    for name in names:
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "program" / name).read_bytes(), name
        np.testing.assert_array_equal(arrays[name], decode_png(tmp_path / "program" / name), err_msg=name)
    # The same set as a dict naming no image and no document: the arrays alone, no file of its own.
    del recipe["defaults"]["image"], recipe["document"]
    monkeypatch.chdir(tmp_path)
    alone = velmora.open(str(examples / "transfer.velmora")).bake_set(recipe)
    assert sorted(alone) == sorted(name[len("out/"):] for name in names)
    for name, array in alone.items():
        np.testing.assert_array_equal(array, arrays["out/" + name], err_msg=name)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["examples", "module", "program"]


def test_bake_set_gives_each_item_the_document_as_it_was(examples, tmp_path, program):
    # A bake gives the object a material showing its image: the next item must not bake that.
    recipe = {"version": 1, "bake": [{"objects": ["Ball"], "image": "first.png", "size": "32x32"},
                                     {"objects": ["Ball"], "image": "again.png", "size": "24x24"}]}
    arrays = velmora.open(str(examples / "bake.velmora")).bake_set(recipe, out_dir=str(tmp_path))
    program("bake", examples / "bake.velmora", "Ball", "--image", tmp_path / "alone.png", "--size", "24x24")
    np.testing.assert_array_equal(arrays["again.png"], decode_png(tmp_path / "alone.png"))


@pytest.mark.parametrize(
    "recipe, message",
    [
        ({"version": 1, "document": "bake.velmora", "bake": [{"objects": ["Ball"], "size": "8x8"}]},
         "is not this document"),
        ({"version": 1, "defaults": {"size": "8x8"}, "groups": [{"target": "Nobody", "sources": ["Detailed"],
                                                                  "maps": ["height"]}]},
         r"\$\.groups\[0\]\.target: no object named Nobody"),
        ({"version": 1, "bake": [{"objects": ["Low"], "size": "8x8", "image": "/elsewhere/{object}.png"}]},
         "leaves the output folder"),
    ],
)
def test_bake_set_refuses_a_bad_recipe_before_any_work(examples, tmp_path, monkeypatch, recipe, message):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(velmora.ArgumentError, match=message):
        velmora.open(str(examples / "transfer.velmora")).bake_set(recipe)
    assert list(tmp_path.iterdir()) == [examples]


def interrupted_inside(call):
    """Runs call() with a Ctrl-C that arrives once the call has let go of the GIL, that is inside the
    bake: the sending thread waits at a gate that opens just before the call, and with a long switch
    interval the main thread keeps the GIL from there until it releases it for the bake."""
    interval = sys.getswitchinterval()
    gate = threading.Lock()
    gate.acquire()
    sender = threading.Thread(target=lambda: (gate.acquire(), _thread.interrupt_main()))
    sender.start()
    sys.setswitchinterval(100.0)
    try:
        with pytest.raises(KeyboardInterrupt) as interrupted:
            gate.release()
            call()
    finally:
        sys.setswitchinterval(interval)
        sender.join()
    return interrupted


@pytest.mark.parametrize("kind", ["bake", "normal_map", "transfer", "transfer_arrays"])
def test_ctrl_c_stops_the_bake_with_nothing_written_and_the_next_call_works(examples, tmp_path, monkeypatch, kind):
    cache = tmp_path / "cache"
    monkeypatch.setenv("VELMORA_CACHE_DIR", str(cache))
    image = tmp_path / "out.png"
    doc = velmora.open(str(examples / ("bake.velmora" if kind in ("bake", "normal_map") else "transfer.velmora")))
    low, high = grid(8, 0.0, 0.0), grid(24, 0.02, 0.05)[:2]

    def run(size, **path):
        if kind in ("bake", "normal_map"):
            return getattr(doc, kind)("Ball", size=size, samples=4, **path)
        if kind == "transfer":
            images = {"ambient-occlusion": path["image"]} if path else {}
            return doc.transfer(to="Low", sources=["Detailed"], maps=["ambient-occlusion"], size=size, rays=64,
                                images=images)
        return velmora.transfer_arrays(low=low, high=[high], maps=["ambient-occlusion"], size=size, rays=64,
                                       threads=1)

    interrupted = interrupted_inside(lambda: run((2048, 2048), image=str(image)))
    # Raised by the module's call itself.
    assert interrupted.traceback[-1].name == "run"
    assert not image.exists()
    assert not cache.exists() or not any(cache.iterdir()), "a cancelled bake left a cache entry"
    # The escape key is up again for the next call.
    assert run((16, 16)) is not None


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
