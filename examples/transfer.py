#!/usr/bin/python3
"""Bakes the bundled transfer example from Python and writes the files `velmora demo` writes for it.

    PYTHONPATH=build/release/bin /usr/bin/python3 examples/transfer.py [OUT]

OUT (default velmora-demo) receives torus-normals.png (the detailed torus's shape as a tangent-space
normal map on the low torus), torus-colours.png (its appearance) and torus-transferred.velmora (the low
torus wearing both), byte for byte as `velmora demo --out OUT` writes them.
"""

import pathlib
import sys

import velmora

SIZE = (1024, 512)  # the demo's transfer size


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "velmora-demo")
    out.mkdir(parents=True, exist_ok=True)
    example = pathlib.Path(__file__).resolve().parent / "transfer.velmora"
    transferred = out / "torus-transferred.velmora"
    # As the demo: the normal map into the low torus's bump slot, saved; then the colour map into
    # the saved document, saved again.
    for document, map_name, image in [(example, "normal-tangent", "torus-normals.png"),
                                       (transferred, "appearance", "torus-colours.png")]:
        doc = velmora.open(str(document))
        doc.transfer(to="Low", sources=["Detailed"], maps=[map_name], size=SIZE,
                     images={map_name: str(out / image)})
        doc.save(str(transferred))
        print("wrote", out / image)
    print("saved", transferred)


if __name__ == "__main__":
    main()
