#!/usr/bin/env python3
"""Checks the structure of the interface's translation catalogues.

    check_catalogues.py [--lrelease PATH] DIR

DIR holds one Qt catalogue <code>.ts for each of the 21 interface languages.
enu.ts is the English catalogue, the full message set (it is generated from
the string table). Every catalogue must have:
  - one context, named "global", and messages with a source, one translation,
    no comment and no plural forms, each source once;
  - the full message set, except that deu, esn and fra lack exactly the texts
    of PARTIAL_LACK (those show in English there);
  - in every non-empty translation the same placeholders as its source: %1,
    %2, ... and the literal escapes \\n and \\t, as often each;
  - an lrelease run that exits 0.
enu.ts translates every text to itself. Prints one line per fault and exits 1
on any.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CODES = ("chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn",
         "krn", "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "tha", "trk")
PARTIAL_CODES = ("deu", "esn", "fra")
PARTIAL_LACK = frozenset((
    "Apply", "Back", "Destination corrupted", "Duration", "File corrupted",
    "Folder attributes corrupted", "Last backup", "Never", "Next",
    "Shared folder corrupted", "hours", "minutes", "seconds"))
PLACEHOLDER_RE = re.compile(r"%[1-9][0-9]*|\\n|\\t")


def placeholders(text):
    return collections.Counter(PLACEHOLDER_RE.findall(text))


def shown(text, width=50):
    text = text.replace("\n", "\\x0a")
    return '"' + (text if len(text) <= width else text[:width] + "...") + '"'


def read_catalogue(path, faults):
    """[(source, translation text)] of a catalogue, with its structural faults."""
    name = os.path.basename(path)
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError) as error:
        faults.append(f"{name}: cannot be read: {error}")
        return []
    if root.tag != "TS":
        faults.append(f"{name}: root element is <{root.tag}>, not <TS>")
    contexts = root.findall("context")
    names = [context.findtext("name", default="") for context in contexts]
    if names != ["global"]:
        faults.append(f"{name}: contexts {names}, expected exactly one named \"global\"")
    messages = []
    for context in contexts:
        for message in context.findall("message"):
            messages.append(read_message(name, message, faults))
    return [m for m in messages if m is not None]


def read_message(name, message, faults):
    source = message.find("source")
    translations = message.findall("translation")
    if source is None or len(translations) != 1:
        faults.append(f"{name}: a message without one source and one translation")
        return None
    text = source.text or ""
    for tag in ("comment", "extracomment", "translatorcomment"):
        if (message.findtext(tag) or "").strip():
            faults.append(f"{name}: {shown(text)} carries a {tag}")
    if message.get("numerus") == "yes" or translations[0].find("numerusform") is not None:
        faults.append(f"{name}: {shown(text)} has plural forms")
    return text, translations[0].text or ""


def check_catalogue(code, messages, full, faults):
    name = code + ".ts"
    sources = [source for source, _ in messages]
    for source, count in collections.Counter(sources).items():
        if count > 1:
            faults.append(f"{name}: {shown(source)} appears {count} times")
    present = set(sources)
    lack = PARTIAL_LACK if code in PARTIAL_CODES else frozenset()
    for source in sorted(present - full):
        faults.append(f"{name}: {shown(source)} is not in the English catalogue")
    for source in sorted(full - lack - present):
        faults.append(f"{name}: lacks {shown(source)}")
    for source in sorted(present & lack):
        faults.append(f"{name}: should lack {shown(source)} (it shows in English)")
    for source, translation in messages:
        if translation and placeholders(source) != placeholders(translation):
            faults.append(f"{name}: placeholders of {shown(source)} differ in {shown(translation)}")
        if code == "enu" and translation != source:
            faults.append(f"{name}: {shown(source)} is not translated to itself")


def check_lrelease(lrelease, path, faults):
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run([lrelease, "-silent", path, "-qm", os.path.join(folder, "out.qm")],
                              capture_output=True, text=True)
    if done.returncode != 0:
        detail = (done.stderr or done.stdout).strip().splitlines()
        faults.append(f"{os.path.basename(path)}: lrelease exited {done.returncode}"
                      + (f": {detail[0]}" if detail else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lrelease", default="lrelease")
    parser.add_argument("folder")
    args = parser.parse_args()

    faults = []
    catalogues = {}
    for code in CODES:
        path = os.path.join(args.folder, code + ".ts")
        if not os.path.isfile(path):
            faults.append(f"{code}.ts: missing")
            continue
        catalogues[code] = read_catalogue(path, faults)
        check_lrelease(args.lrelease, path, faults)
    for extra in sorted(set(os.listdir(args.folder)) - {c + ".ts" for c in CODES}):
        if extra.endswith(".ts"):
            faults.append(f"{extra}: not a catalogue of the interface's languages")

    full = {source for source, _ in catalogues.get("enu", [])}
    if not full:
        faults.append("enu.ts: no messages; it holds the full message set")
    for source in sorted(PARTIAL_LACK - full):
        faults.append(f"enu.ts: lacks {shown(source)}, which deu, esn and fra leave out")
    for code, messages in catalogues.items():
        check_catalogue(code, messages, full, faults)

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
