#!/usr/bin/env python3
"""The layering check on small trees: it must pass a tree that includes and
links downwards, and name every upward include or link planted into one."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(TOP, "scripts", "check_layers.py")

GOOD_CMAKE = """
ovre_add_library(ovre_core ovrededup/core DEPS ovre_backup ovre_base)
ovre_add_library(ovre_image ovrededup/image
                 DEPS ovre_restore ovre_core)  # a call over two lines
ovre_add_library(ovre_restore ovrededup/restore DEPS ovre_core)
"""


class LayeringCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(os.path.join(TOP, "scripts", "layers.txt"), os.path.join(self.root, "scripts"))
        self.write("CMakeLists.txt", GOOD_CMAKE)
        self.write("ovrededup/core/img_layout.h", '#include "base/path/path_util.h"\n#include <string>\n')
        self.write("ovrededup/image/version.h", '#include "ovrededup/core/img_layout.h"\n#include "version_error.h"\n')
        self.write("ovrededup/image/version_error.h", "")
        self.write("ovrededup/restore/pool.cpp", '#include "ovrededup/core/img_layout.h"\n')
        self.write("tests/ovrededup/core/fixture.h", '#include "ovrededup/image/version.h"\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)

    def run_check(self):
        done = subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_downward_tree_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_planted_faults_are_named(self):
        cases = [
            ("quoted include up a floor", "ovrededup/core/util.cpp",
             'int x;\n#include "ovrededup/image/version.h"\n',
             "ovrededup/core/util.cpp:2: ovrededup/core may not include ovrededup/image/version.h"),
            ("angle include up a floor", "ovrededup/guard/target_file.cpp",
             "#include <ovrededup/restore/pool.h>\n",
             "ovrededup/guard/target_file.cpp:1: ovrededup/guard may not include ovrededup/restore/pool.h"),
            ("relative include into a sibling above", "ovrededup/restore/pool.h",
             '#include "../image/version.h"\n',
             "ovrededup/restore/pool.h:1: ovrededup/restore may not include ../image/version.h"),
            ("sideways between siblings", "ovrededup/index/file_index.h",
             '#include "ovrededup/filelist/file_info.h"\n',
             "ovrededup/index may not include ovrededup/filelist/file_info.h"),
            ("a folder without a line", "ovrededup/newpart/thing.cpp", "int y;\n",
             "ovrededup/newpart: holds sources but has no line"),
            ("a library linked upwards", "CMakeLists.txt",
             GOOD_CMAKE + "ovre_add_library(ovre_index ovrededup/index DEPS ovre_image)\n",
             "ovre_index (ovrededup/index) may not link ovre_image (ovrededup/image)"),
        ]
        for name, relative, text, expected in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.write(relative, text)
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_table_with_a_loop_is_refused(self):
        # A folder that names one of a later line could close a loop.
        self.write("scripts/layers.txt", "base:\nbackup: base ovrededup/core\novrededup/core: backup base\nbase:\n")
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("layers.txt:2: backup may only name folders of earlier lines, not ovrededup/core", out)
        self.assertIn("layers.txt:4: base has two lines", out)


if __name__ == "__main__":
    unittest.main()
