#!/usr/bin/env python3
"""scripts/check-includes on small fixture trees: each case adds one include to a clean
tree and expects the script's verdict (the line it prints, or nothing)."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

# A tree that keeps the order, the settings exception included.
CLEAN = {
    "host/opennurbs/ON_Point.h": "",
    "host/rhino/CRhinoDoc.h": '#include "host/opennurbs/ON_Point.h"\n',
    "host/rdk/CRhRdkColor.h": '#include "host/rhino/CRhinoDoc.h"\n',
    "geometry/Face.h": '#include "host/opennurbs/ON_Point.h"\n',
    "baking/Baker.cpp": '#include "geometry/Face.h"\n#include "plugin/BakingSettings.h"\n',
    "ui/controls/Edit.h": "",
    "ui/Page.cpp": '#include "ui/controls/Edit.h"\n#include "plugin/BakingSettings.h"\n',
    "plugin/BakingSettings.h": "",
    "plugin/PlugIn.h": '#include "baking/Baker.cpp"\n',
    "app/main.cpp": '#include "plugin/PlugIn.h"\n',
    "tests/baking/Test.cpp": '#include "app/main.cpp"\n',  # tests are no layer
}

# (what, file, its text, the expected report or None)
CASES = [
    ("a folder below includes one above", "geometry/Grid.cpp", '// grid\n#include "baking/Baker.cpp"\n',
     'geometry/Grid.cpp:2: "baking/Baker.cpp": geometry may include only host/opennurbs, host/win, '
     "host/rhino, host/rdk"),
    ("the application layer includes the rendering kit", "host/rhino/CRhinoDoc.cpp",
     '#include "host/rdk/CRhRdkColor.h"\n',
     'host/rhino/CRhinoDoc.cpp:1: "host/rdk/CRhRdkColor.h": host/rhino may include only host/opennurbs, host/win'),
    ("the settings exception covers no other plug-in header", "baking/Other.cpp", '#include "plugin/PlugIn.h"\n',
     'baking/Other.cpp:1: "plugin/PlugIn.h": baking may include only host/opennurbs, host/win, host/rhino, '
     "host/rdk, geometry, unwrap, sources, plugin/BakingSettings.h"),
    ("the unwrapper and the geometry lie side by side", "unwrap/Charts.cpp", '#include "geometry/Face.h"\n',
     'unwrap/Charts.cpp:1: "geometry/Face.h": unwrap may include only host/opennurbs, host/win, host/rhino, '
     "host/rdk"),
    ("the control library builds on the window layer alone", "ui/controls/Spin.h",
     '#include "host/rhino/CRhinoDoc.h"\n',
     'ui/controls/Spin.h:1: "host/rhino/CRhinoDoc.h": ui/controls may include only host/opennurbs, host/win'),
    ("an include not named from the root", "baking/Relative.cpp", '#include "Baker.cpp"\n',
     'baking/Relative.cpp:1: "Baker.cpp": names no file from the repository root'),
    ("tests may include anything", "tests/geometry/T.cpp", '#include "app/main.cpp"\n', None),
    ("spaces after the hash still count", "sources/S.cpp", '#  include "baking/Baker.cpp"\n',
     'sources/S.cpp:1: "baking/Baker.cpp": sources may include only host/opennurbs, host/win, host/rhino, '
     "host/rdk"),
]


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()


class CheckIncludesTest(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        self.assertEqual(run(CLEAN), (0, []))

    def test_each_include_against_the_order_is_named_with_file_line_and_rule(self):
        for what, path, text, expected in CASES:
            with self.subTest(what):
                code, lines = run({**CLEAN, path: text})
                self.assertEqual((code, lines), (1, [expected]) if expected else (0, []))

    def test_a_root_that_is_no_folder_is_refused(self):
        result = subprocess.run([sys.executable, SCRIPT, "/nonexistent/velmora"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("is not a folder", result.stderr)


if __name__ == "__main__":
    unittest.main()
