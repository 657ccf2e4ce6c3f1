#!/usr/bin/env python3
"""Writes src/util/unicode_data.cpp, the library's Unicode character tables,
from the Unicode Character Database 5.1.0 file UnicodeData.txt.

The tables are never edited by hand: change this script and run it again.
The build needs no data file; a test regenerates the file and compares.

usage: generate_unicode_data.py [--data UnicodeData.txt] [--output unicode_data.cpp]

The licence file found beside the data file (LICENSE) is copied beside the
output as unicode_data.LICENSE.txt, and its notice is put in the header.
"""

import argparse
import hashlib
import os
import sys

# The one file these tables may come from, unmodified.
DATA_SHA256 = "8bd83e9c4e339728ecd532c5b174de5beb9cb4bab5db14e44fcd03ccb2e2c1b5"

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_DATA = os.path.join(PROJECT, "..", "shared", "ucd-5.1.0", "UnicodeData.txt")
DEFAULT_OUTPUT = os.path.join(PROJECT, "src", "util", "unicode_data.cpp")
LICENSE_NAME = "unicode_data.LICENSE.txt"

# The properties by index: (name, kind, values). Kinds: "gc" general
# category, "bidi" bidirectional class, "planes" U+10000..U+10FFFF,
# "canonical" has a canonical decomposition, "defined" listed in the file,
# "case" a key of the case table, "none" never holds.
PROPERTIES = [
    ("Mn", "gc", ["Mn"]), ("Mc", "gc", ["Mc"]), ("Me", "gc", ["Me"]),
    ("Nd", "gc", ["Nd"]), ("Nl", "gc", ["Nl"]), ("No", "gc", ["No"]),
    ("Zs", "gc", ["Zs"]), ("Zl", "gc", ["Zl"]), ("Zp", "gc", ["Zp"]),
    ("Cc", "gc", ["Cc"]), ("Cf", "gc", ["Cf"]),
    ("supplementary", "planes", None),
    ("Co", "gc", ["Co"]),
    ("Cn", "none", None),  # unassigned code points are never listed
    ("Lu", "gc", ["Lu"]), ("Ll", "gc", ["Ll"]), ("Lt", "gc", ["Lt"]),
    ("Lm", "gc", ["Lm"]), ("Lo", "gc", ["Lo"]),
    ("Pc", "gc", ["Pc"]), ("Pd", "gc", ["Pd"]), ("Ps", "gc", ["Ps"]),
    ("Pe", "gc", ["Pe"]), ("Po", "gc", ["Po"]),
    ("Sm", "gc", ["Sm"]), ("Sc", "gc", ["Sc"]), ("Sk", "gc", ["Sk"]), ("So", "gc", ["So"]),
    ("L", "bidi", ["L"]), ("R", "bidi", ["R"]), ("EN", "bidi", ["EN"]),
    ("ES", "bidi", ["ES"]), ("ET", "bidi", ["ET"]), ("AN", "bidi", ["AN"]),
    ("CS", "bidi", ["CS"]), ("B", "bidi", ["B"]), ("S", "bidi", ["S"]),
    ("WS", "bidi", ["WS"]),
    ("ON", "bidi", ["ON", "BN", "NSM", "LRE", "RLE", "LRO", "RLO", "PDF"]),
    ("canonical-decomposition", "canonical", None),
    ("reserved40", "none", None), ("reserved41", "none", None), ("reserved42", "none", None),
    ("reserved43", "none", None), ("reserved44", "none", None), ("reserved45", "none", None),
    ("defined", "defined", None),
    ("Pi", "gc", ["Pi"]), ("Pf", "gc", ["Pf"]),
    ("AL", "bidi", ["AL"]),
    ("case-mapping", "case", None),
]

# Where the library's lists depart from a plain reading of the file, kept so
# that the answers stay those of the lists callers were built against:
# (property, "add" or "remove", first, last, why).
DEPARTURES = [
    (18, "add", 0x9FC4, 0x9FFF, "Lo runs on from U+4E00 to U+A014"),
    (46, "remove", 0x9FA6, 0x9FC3, "defined covers U+4E00..U+9FA5 only of the CJK block"),
    (39, "remove", 0xF900, 0xF901, "no canonical decomposition listed for U+F900, U+F901"),
]

# The sizes the case-table lookups rely on (values per block).
CASE_BLOCK_LENGTHS = (3057, 3081, 12)


def fail(message):
    sys.stderr.write("generate_unicode_data: %s\n" % message)
    sys.exit(1)


def read_data(path):
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    digest = hashlib.sha256(raw).hexdigest()
    if digest != DATA_SHA256:
        fail("%s is not the UCD 5.1.0 UnicodeData.txt (SHA-256 %s, want %s)" % (path, digest, DATA_SHA256))
    return raw.decode("utf-8")


class Entry:
    """One line of the file, or one First>/Last> pair, as a range."""

    def __init__(self, first, last, fields):
        self.first, self.last = first, last
        self.category, self.bidi, self.decomposition = fields[2], fields[4], fields[5]
        self.upper, self.lower, self.title = (int(v, 16) if v else None for v in fields[12:15])


def parse(text):
    entries, pending = [], None
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split(";")
        if len(fields) != 15:
            fail("line %d: %d fields, want 15" % (number, len(fields)))
        code, name = int(fields[0], 16), fields[1]
        if name.endswith(", First>"):
            pending = (code, fields)
            continue
        if name.endswith(", Last>"):
            if pending is None:
                fail("line %d: Last> without First>" % number)
            entries.append(Entry(pending[0], code, pending[1]))
            pending = None
            continue
        entries.append(Entry(code, code, fields))
    if pending is not None:
        fail("First> without Last> at the end of the file")
    return entries


def case_blocks(entries):
    """The upper, lower and title blocks as lists of triples, by the file's
    simple mappings whatever the general category: lowercase only is an upper
    row, uppercase only a lower row, both a title row."""
    upper, lower, title = [], [], []
    for e in entries:
        if e.first != e.last and (e.upper or e.lower or e.title):
            fail("a First>/Last> range with case mappings at U+%04X" % e.first)
        c = e.first
        if e.lower is not None and e.upper is None:
            upper.append((c, e.lower, e.title if e.title is not None else c))
        elif e.upper is not None and e.lower is None:
            lower.append((c, e.upper, e.title if e.title is not None else e.upper))
        elif e.upper is not None and e.lower is not None:
            title.append((c, e.upper, e.lower))
    blocks = [sorted(upper), sorted(lower), sorted(title)]
    lengths = tuple(3 * len(b) for b in blocks)
    if lengths != CASE_BLOCK_LENGTHS:
        fail("case blocks of %s values, want %s" % (lengths, CASE_BLOCK_LENGTHS))
    return blocks


def holds(kind, values, e):
    if kind == "gc":
        return e.category in values
    if kind == "bidi":
        return e.bidi in values
    if kind == "canonical":
        return e.decomposition != "" and not e.decomposition.startswith("<")
    if kind == "defined":
        return True
    return False


def merged(ranges):
    out = []
    for first, last in sorted(ranges):
        if out and first <= out[-1][1] + 1:
            out[-1][1] = max(out[-1][1], last)
        else:
            out.append([first, last])
    return [tuple(r) for r in out]


def removed(ranges, first, last):
    out = []
    for a, b in ranges:
        if b < first or a > last:
            out.append((a, b))
            continue
        if a < first:
            out.append((a, first - 1))
        if b > last:
            out.append((last + 1, b))
    return out


def property_ranges(entries, case_keys):
    lists = []
    for name, kind, values in PROPERTIES:
        if kind == "planes":
            ranges = [(0x10000, 0x10FFFF)]
        elif kind == "case":
            ranges = [(k, k) for k in case_keys]
        else:
            ranges = [(e.first, e.last) for e in entries if holds(kind, values, e)]
        lists.append(merged(ranges))
    for index, action, first, last, why in DEPARTURES:
        if action == "add":
            lists[index] = merged(lists[index] + [(first, last)])
        else:
            lists[index] = removed(lists[index], first, last)
    return lists


def check_departures(lists):
    """The departures give the lists they are meant to give."""
    if (0x4E00, 0xA014) not in lists[18]:
        fail("Lo does not hold U+4E00..U+A014 as one range")
    if not any(a <= 0x4E00 and b == 0x9FA5 for a, b in lists[46]):
        fail("defined does not end the CJK block at U+9FA5")
    if any(a <= 0xF901 and b >= 0xF900 for a, b in lists[39]):
        fail("canonical decomposition still holds U+F900 or U+F901")


def hex_list(values, per_line, width, indent="    "):
    lines, row = [], []
    for v in values:
        row.append("0x%0*X" % (width, v))
        if len(row) == per_line:
            lines.append(indent + ", ".join(row) + ",")
            row = []
    if row:
        lines.append(indent + ", ".join(row) + ",")
    return lines


def license_notice(license_text):
    """The copyright line and the permission notice, as comment lines."""
    start = license_text.find("COPYRIGHT AND PERMISSION NOTICE")
    if start < 0:
        fail("the licence file holds no COPYRIGHT AND PERMISSION NOTICE")
    notice = [line.strip() for line in license_text[start:].splitlines()]
    return ["// " + line if line else "//" for line in notice]


def render(lists, blocks, license_text, data_name):
    out = []
    out.append("// The Unicode character tables of the library: the ranges of the 51 character")
    out.append("// properties and the case table. GENERATED by tools/ucd/generate_unicode_data.py")
    out.append("// from %s of the Unicode Character Database 5.1.0 (SHA-256" % data_name)
    out.append("// %s); do not edit." % DATA_SHA256)
    out.append("//")
    out.append("// This file is a modified form of the Unicode data file: its contents are")
    out.append("// rearranged into range and case tables, and the lists depart from the file in")
    out.append("// these places:")
    for index, action, first, last, why in DEPARTURES:
        out.append("//   property %d (%s): %s U+%04X..U+%04X (%s)." % (
            index, PROPERTIES[index][0], "added" if action == "add" else "removed", first, last, why))
    out.append("//")
    out.append("// Unicode Character Database, Copyright (c) 1991-2008 Unicode, Inc.")
    out.append("// For terms of use, see http://www.unicode.org/terms_of_use.html")
    out.append("// The licence is copied beside this file as %s; its notice:" % LICENSE_NAME)
    out.append("//")
    out.extend(license_notice(license_text))
    out.append("")
    out.append('#include "util/unicode_data.h"')
    out.append("")
    out.append("#include <iterator>")
    out.append("")
    out.append("namespace opal::util::unicode_data {")
    out.append("")
    out.append("extern constexpr std::uint32_t kPropertyCount = %d;" % len(PROPERTIES))
    out.append("")

    offsets, values = [], []
    for ranges in lists:
        offsets.append(len(values) if ranges else None)
        for first, last in ranges:
            values.extend((first, last))
    offsets.append(len(values))
    if len(values) >= 0xFFFF:  # kNoRanges
        fail("%d range values do not fit the 16-bit offsets" % len(values))

    out.append("// Per property the index of its first range value, kNoRanges when it has none;")
    out.append("// the last element is the number of range values and ends every search.")
    out.append("extern constexpr std::uint16_t kPropertyOffsets[] = {")
    for index, offset in enumerate(offsets):
        label = PROPERTIES[index][0] if index < len(PROPERTIES) else "end"
        value = "kNoRanges" if offset is None else "0x%04X" % offset
        out.append("    %s,  // %d %s" % (value, index, label))
    out.append("};")
    out.append("")
    out.append("// First and last code point of each range, both inclusive; %d pairs." % (len(values) // 2))
    out.append("extern constexpr std::uint32_t kPropertyRanges[] = {")
    for index, ranges in enumerate(lists):
        if not ranges:
            continue
        out.append("    // %d %s: %d ranges" % (index, PROPERTIES[index][0], len(ranges)))
        flat = [v for r in ranges for v in r]
        out.extend(hex_list(flat, 8, 4))
    out.append("};")
    out.append("")
    out.append("extern constexpr std::uint32_t kBitMasks[] = {")
    out.extend(hex_list([1 << i for i in range(32)], 8, 8))
    out.append("};")
    out.append("")
    titles = ("upper block: uppercase letter, its lowercase, its titlecase",
              "lower block: lowercase letter, its uppercase, its titlecase",
              "title block: titlecase letter, its uppercase, its lowercase")
    out.append("extern constexpr std::uint16_t kUpperBlockLength = %d;" % (3 * len(blocks[0])))
    out.append("extern constexpr std::uint16_t kLowerBlockLength = %d;" % (3 * len(blocks[1])))
    out.append("extern constexpr std::uint32_t kCaseTableLength = %d;" % (3 * sum(len(b) for b in blocks)))
    out.append("")
    out.append("// Three blocks of triples, each sorted by its first value.")
    out.append("extern constexpr std::uint32_t kCaseTable[] = {")
    for title, block in zip(titles, blocks):
        out.append("    // %s (%d triples)" % (title, len(block)))
        out.extend(hex_list([v for t in block for v in t], 9, 4))
    out.append("};")
    out.append("")
    out.append("extern constexpr const char* const kPropertyNames[] = {")
    names = ['"%s"' % p[0] for p in PROPERTIES]
    for i in range(0, len(names), 8):
        out.append("    " + ", ".join(names[i:i + 8]) + ",")
    out.append("};")
    out.append("")
    out.append("static_assert(std::size(kPropertyOffsets) == kPropertyCount + 1);")
    out.append("static_assert(kPropertyOffsets[kPropertyCount] == std::size(kPropertyRanges));")
    out.append("static_assert(std::size(kBitMasks) == 32);")
    out.append("static_assert(std::size(kCaseTable) == kCaseTableLength);")
    out.append("static_assert(std::size(kPropertyNames) == kPropertyCount);")
    out.append("")
    out.append("}  // namespace opal::util::unicode_data")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=DEFAULT_DATA, help="UnicodeData.txt of UCD 5.1.0")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="the C++ source to write")
    args = parser.parse_args()

    entries = parse(read_data(args.data))
    license_path = os.path.join(os.path.dirname(os.path.abspath(args.data)), "LICENSE")
    try:
        with open(license_path, encoding="utf-8") as f:
            license_text = f.read()
    except OSError as e:
        fail("cannot read the licence %s: %s" % (license_path, e.strerror))

    blocks = case_blocks(entries)
    keys = sorted(t[0] for b in blocks for t in b)
    if len(set(keys)) != len(keys):
        fail("a code point is a key of two case blocks")
    lists = property_ranges(entries, keys)
    check_departures(lists)

    text = render(lists, blocks, license_text, os.path.basename(args.data))
    out_dir = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(out_dir, exist_ok=True)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    with open(os.path.join(out_dir, LICENSE_NAME), "w", encoding="utf-8", newline="\n") as f:
        f.write(license_text)
    pairs = sum(len(r) for r in lists)
    print("wrote %s: %d range pairs, %d case keys" % (args.output, pairs, len(keys)))


if __name__ == "__main__":
    main()
