#!/usr/bin/env python3
"""Writes the page fonts: the Traditional Chinese faces of a Noto CJK
collection, renamed, with no character map entries for the Kangxi radicals and
the CJK radicals supplement (U+2E80-U+2FDF).

Noto CJK draws those code points with the glyphs of the unified ideographs
(U+2F47 and U+65E5 share the glyph of 日). A PDF's ToUnicode map gives each
glyph one character, and Qt takes the lowest code point that maps to it, so
copied or searched text came out as radicals. Without those entries every
glyph maps back to the ideograph; outlines and metrics stay as they are, so
the page looks the same.

    page_fonts.py SOURCE.ttc TARGET.ttc
"""
import sys

from fontTools.ttLib import TTCollection

RADICALS = range(0x2E80, 0x2FE0)
# Faces kept: the families the pages use. Their new names keep the system's
# own Noto CJK (which may be installed beside them) from being chosen instead.
FAMILIES = {
    "Noto Sans CJK TC": "Zelmora Sans CJK TC",
    "Noto Sans Mono CJK TC": "Zelmora Sans Mono CJK TC",
    "Noto Serif CJK TC": "Zelmora Serif CJK TC",
}


def postscript(family):
    return family.replace(" ", "").replace("CJKTC", "CJKtc")


def rename(font, old, new):
    for record in font["name"].names:
        text = record.toUnicode()
        changed = text.replace(old, new).replace(postscript(old), postscript(new))
        if changed != text:
            record.string = changed


def drop_radicals(font):
    for table in font["cmap"].tables:
        if table.format == 14:
            for selector, pairs in table.uvsDict.items():
                table.uvsDict[selector] = [p for p in pairs if p[0] not in RADICALS]
        elif table.isUnicode():
            for code in [c for c in table.cmap if c in RADICALS]:
                del table.cmap[code]


def main(source, target):
    collection = TTCollection(source, lazy=True, recalcBBoxes=False, recalcTimestamp=False)
    kept = []
    for font in collection.fonts:
        family = font["name"].getDebugName(1)
        if family in FAMILIES:
            rename(font, family, FAMILIES[family])
            drop_radicals(font)
            # The character map needed the glyph order, which loaded the
            # outlines; unloaded they are copied as they are instead of being
            # compiled anew, which takes minutes.
            for tag in [t for t in font.tables if t not in ("name", "cmap")]:
                del font.tables[tag]
            kept.append(font)
    if not kept:
        sys.exit(f"page_fonts.py: {source} has none of the faces {', '.join(FAMILIES)}")
    collection.fonts = kept
    collection.save(target, shareTables=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
