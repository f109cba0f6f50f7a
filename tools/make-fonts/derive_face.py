#!/usr/bin/env python3
"""Writes a copy of one face of a CJK font collection in which every glyph is
reached from one character only.

Noto CJK draws a Kangxi radical and the ideograph it comes from (U+2F08 and
人 U+4EBA, U+2ED8 and 青 U+9752) with one glyph, and a few punctuation marks
share glyphs with look-alikes (U+3000 with U+2003, ／ with U+2215). A PDF
writer that derives its ToUnicode map from the font's cmap takes the lowest
code point of such a glyph, so copied or searched text comes back as radicals.
The copy keeps the glyphs, outlines and layout tables untouched (the printed
pages look the same) and drops the other characters of a shared glyph from
the cmap, keeping the one Chinese text holds: an ideograph before anything
else, then a character of the GBK code page, then one of the CJK punctuation
and full-width blocks. A dropped character is still drawn, by the fallback
font.

usage: derive_face.py COLLECTION SOURCE_FAMILY FAMILY POSTSCRIPT_NAME OUTPUT
  SOURCE_FAMILY picks the face of the collection ("Noto Serif CJK SC").
"""
import sys

from fontTools.ttLib import TTCollection, TTFont


def is_ideograph(cp):
    return 0x4E00 <= cp <= 0x9FFF or 0x3400 <= cp <= 0x4DBF or 0x20000 <= cp <= 0x3FFFF


def in_gbk(cp):
    try:
        chr(cp).encode("gbk")
        return True
    except UnicodeEncodeError:
        return False


def is_cjk_punctuation(cp):
    return 0x3000 <= cp <= 0x303F or 0xFF00 <= cp <= 0xFF60


def rank(cp):
    """Smaller is preferred; the code point itself breaks ties."""
    return (not is_ideograph(cp), not in_gbk(cp), not is_cjk_punctuation(cp), cp)


def dropped_characters(cmap):
    """The characters whose glyph is also reached from a preferred one."""
    by_glyph = {}
    for cp, glyph in cmap.items():
        by_glyph.setdefault(glyph, []).append(cp)
    dropped = set()
    for cps in by_glyph.values():
        if len(cps) > 1:
            keep = min(cps, key=rank)
            dropped.update(cp for cp in cps if cp != keep)
    return dropped


def pick_face(path, source_family):
    options = dict(lazy=True, recalcBBoxes=False, recalcTimestamp=False)
    if path.lower().endswith((".ttc", ".otc")):
        for face in TTCollection(path, **options).fonts:
            if face["name"].getDebugName(1) == source_family:
                return face
        raise SystemExit(f"{path}: no face of the family '{source_family}'")
    return TTFont(path, **options)


def rename(font, family, postscript):
    name = font["name"]
    style = name.getDebugName(2) or "Regular"
    full = family if style == "Regular" else f"{family} {style}"
    for record in name.names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            record.string = full
        elif record.nameID == 3:
            record.string = f"{postscript};derived for Jyx"
        elif record.nameID == 6:
            record.string = postscript


def main(argv):
    if len(argv) != 6:
        raise SystemExit(__doc__)
    source, source_family, family, postscript, output = argv[1:]
    font = pick_face(source, source_family)
    dropped = dropped_characters(font.getBestCmap())
    for table in font["cmap"].tables:
        if table.format in (4, 12) and table.isUnicode():
            for cp in dropped:
                table.cmap.pop(cp, None)
    rename(font, family, postscript)
    font.save(output)
    print(f"{output}: {len(dropped)} shared characters left to the fallback font")


if __name__ == "__main__":
    main(sys.argv)
