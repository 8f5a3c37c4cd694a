#!/usr/bin/env python3
"""The catalogue check on copies of the real catalogues: it must pass them as
they are, and name each fault planted into one.

    check_catalogues_test.py [LRELEASE]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(TOP, "scripts", "check_catalogues.py")
CATALOGUES = os.path.join(TOP, "desktop", "resources", "translations")
LRELEASE = "lrelease"

MESSAGE = "    <message>\n        <source>{0}</source>\n        <translation>{1}</translation>\n    </message>\n"


class CatalogueCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        for name in os.listdir(CATALOGUES):
            if name.endswith(".ts"):
                shutil.copy(os.path.join(CATALOGUES, name), self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def edit(self, code, old, new, count=1):
        path = os.path.join(self.folder, code + ".ts")
        with open(path, encoding="utf-8") as ts:
            text = ts.read()
        self.assertIn(old, text, f"{code}.ts lacks the text this case edits")
        with open(path, "w", encoding="utf-8") as ts:
            ts.write(text.replace(old, new, count))

    def translate(self, code, source, translation):
        """Sets the translation of one message, whatever it was."""
        path = os.path.join(self.folder, code + ".ts")
        with open(path, encoding="utf-8") as ts:
            lines = ts.read().split("\n")
        at = lines.index(f"        <source>{source}</source>")
        lines[at + 1] = f"        <translation>{translation}</translation>"
        with open(path, "w", encoding="utf-8") as ts:
            ts.write("\n".join(lines))

    def drop(self, code, source):
        self.edit(code, MESSAGE.split("<translation>")[0].format(source), "    <message>\n        <source>x</source>\n")
        self.translate(code, "x", "")
        self.edit(code, "    <message>\n        <source>x</source>\n        <translation></translation>\n    </message>\n", "")

    def add(self, code, source, translation):
        self.edit(code, "</context>", MESSAGE.format(source, translation) + "</context>")

    def run_check(self, lrelease=None):
        done = subprocess.run([sys.executable, CHECK, "--lrelease", lrelease or LRELEASE, self.folder],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_catalogues_as_committed_pass(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_planted_faults_are_named(self):
        cases = [
            ("context renamed", lambda: self.edit("ita", "<name>global</name>", "<name>Global</name>"),
             "ita.ts: contexts ['Global']"),
            ("second context", lambda: self.edit("nld", "</TS>", "<context><name>x</name></context>\n</TS>"),
             "nld.ts: contexts ['global', 'x']"),
            ("message dropped", lambda: self.drop("jpn", "Today"), 'jpn.ts: lacks "Today"'),
            ("partial catalogue lacks one text too many", lambda: self.drop("deu", "Search"),
             'deu.ts: lacks "Search"'),
            ("partial catalogue holds a text it leaves out", lambda: self.add("fra", "Apply", "Appliquer"),
             'fra.ts: should lack "Apply"'),
            ("full catalogue lacks a text partial ones leave out", lambda: self.drop("ita", "Never"),
             'ita.ts: lacks "Never"'),
            ("source unknown to the English catalogue", lambda: self.add("plk", "Unknown text", "Nieznany"),
             'plk.ts: "Unknown text" is not in the English catalogue'),
            ("source twice", lambda: self.add("rus", "Cancel", "Отмена"), 'rus.ts: "Cancel" appears 2 times'),
            ("placeholder lost", lambda: self.translate("sve", "Previous %1 pages", "Föregående sidor"),
             'sve.ts: placeholders of "Previous %1 pages" differ'),
            ("placeholder renumbered", lambda: self.translate("dan", "Next %1 pages", "Næste %2 sider"),
             'dan.ts: placeholders of "Next %1 pages" differ'),
            ("literal line feed added", lambda: self.translate("hun", "Search", "Kere\\nsés"),
             'hun.ts: placeholders of "Search" differ'),
            ("literal tab added", lambda: self.translate("trk", "Reset", "Sıfırla\\t"),
             'trk.ts: placeholders of "Reset" differ'),
            ("English not itself", lambda: self.translate("enu", "Reset", "Restart"),
             'enu.ts: "Reset" is not translated to itself'),
            ("comment", lambda: self.edit("chs", "<source>Today</source>",
                                          "<source>Today</source>\n        <comment>calendar</comment>"),
             'chs.ts: "Today" carries a comment'),
            ("plural forms", lambda: self.edit("cht", "<message>", '<message numerus="yes">'),
             'cht.ts: "Today" has plural forms'),
            ("not well-formed", lambda: self.edit("krn", "</context>", "<context>"), "krn.ts: cannot be read"),
            ("catalogue missing", lambda: os.remove(os.path.join(self.folder, "ptg.ts")), "ptg.ts: missing"),
        ]
        for label, plant, expected in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                plant()
                code, out = self.run_check(lrelease="true")  # lrelease's own verdict has its case
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_lrelease_failure_is_named(self):
        code, out = self.run_check(lrelease="false")
        self.assertEqual(code, 1, out)
        self.assertIn("enu.ts: lrelease exited 1", out)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        LRELEASE = sys.argv.pop(1)
    unittest.main()
