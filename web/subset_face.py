"""Makes the page's web font from one of the faces that the desktop's cells take:
the glyphs the page can show, unaltered, renamed as the face's licence asks of a
modified version (no "Liberation" in its names), in WOFF2.
Usage: subset_face.py FACE.ttf OUT.woff2 UNICODES FAMILY"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Copyright, its licence and where that is found: kept as they are.
KEPT_NAMES = {0, 13, 14}


def main(face, out, unicodes, family):
    font = TTFont(face)
    options = subset.Options()
    options.flavor = "woff2"
    # A cell draws one letter at a time: no kerning, no ligatures; the browser's
    # rasteriser draws it smooth without the hints.
    options.layout_features = []
    options.hinting = False
    options.name_IDs = ["*"]
    options.notdef_outline = True
    # FontForge's timestamps, which no browser reads.
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(unicodes))
    subsetter.subset(font)
    style = "Bold" if font["OS/2"].usWeightClass >= 700 else "Regular"
    names = {1: family, 2: style, 3: "%s %s" % (family, style), 4: "%s %s" % (family, style),
             6: "%s-%s" % (family.replace(" ", ""), style)}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            record.string = names[record.nameID]
        elif record.nameID not in KEPT_NAMES:
            table.removeNames(nameID=record.nameID)
    font.save(out)


if __name__ == "__main__":
    main(*sys.argv[1:])
