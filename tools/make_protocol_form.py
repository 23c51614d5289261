#!/usr/bin/env python3
"""Draws the blank vehicle intake form that the intake protocol prints over.

  data/img/protokol_przyjecia_pojazdu_ZELWARN.JPG   1211 x 1713, RGB JPEG

The protocol writes its texts at fixed places (ITEMS below, the places of
pdf/pdfReport.cpp in the form's own coordinates) which a fixed mapping turns
into page points; the picture covers the A4 page at its own scale.  Each
field here is drawn where its text lands: the workshop's and the client's
data, the vehicle's data, the checked parts of the gas installation, further
arrangements, the recorded faults, the expected price and two signatures,
each text on the first line of its box under the box's label.  The lettering
is Nimbus Sans from fonts-urw-base35; the picture is ours.

Needs python3-pil.  The output is committed; run this again only to change
it:  python3 tools/make_protocol_form.py [data directory]
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 1211, 1713
BLACK, GREY, WHITE = (0, 0, 0), (120, 120, 120), (255, 255, 255)
FONT = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
BOLD = "/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1"

# The items of pdf/pdfReport.cpp: id -> (x, y) in form coordinates.
ITEMS = {
    1: (97, 478), 2: (97, 571), 3: (97, 668), 4: (97, 759), 5: (499, 573), 6: (499, 668), 7: (670, 759),
    8: (895, 478), 9: (895, 573), 10: (895, 668), 11: (300, 894), 12: (300, 944), 13: (300, 994),
    14: (300, 1044), 15: (300, 1094), 16: (300, 1144), 17: (120, 1289), 18: (120, 1339), 19: (120, 1389),
    20: (690, 1483), 21: (690, 1625), 22: (97, 1630), 23: (97, 1739),
}

# A4 in points; the page writer's margin; the protocol's text size and its
# line step (the first line's baseline lies one step below the block's top).
PAGE_H, MARGIN, LEADING = 842, 30, 12
# The picture drawn as the logo: 605 x 856 points, its top left corner at
# (-6, -13) from the page's top left corner.
SCALE_X, SCALE_Y, LEFT, TOP = 605 / W, 856 / H, -6, -13


def text_place(item):
    """The pixel of the picture where an item's text starts on its baseline."""
    x, y = ITEMS[item]
    page_x = MARGIN + 20 + int((x - 147.42268041237114) / 2.0618556701030926)
    baseline = MARGIN + int((y - 139.97674418604652) / 2.186046511627907) + LEADING
    return round((page_x - LEFT) / SCALE_X), round((baseline - TOP) / SCALE_Y)


# The rows of labelled boxes: each box holds one item's text on its first
# line, its label above it; a box reaches to the next box of its row.
ROWS = [
    [("Dane zakładu", 1), ("Data przyjęcia", 8)],
    [("Marka i model", 2), ("Pojemność silnika", 5), ("Kod silnika", 9)],
    [("Rok produkcji", 3), ("Stan licznika", 6), ("Numer rejestracyjny", 10)],
    [("Dane klienta", 4), ("Numer kontaktowy", 7)],
]
PARTS = [("STEROWNIK", 11), ("REDUKTOR", 12), ("WTRYSKIWACZ", 13), ("WIELOZAWÓR", 14), ("ZBIORNIK", 15),
         ("INNE", 16)]
RIGHT = W - 31  # the frame's right side
ABOVE, BELOW, PAD, GAP = 48, 28, 10, 10  # box edges around a text line; label padding; between boxes


def labelled_box(d, font, name, left, top, right, bottom):
    d.rectangle([left, top, right, bottom], outline=BLACK, width=2)
    d.text((left + 8, top + 4), name, font=font, fill=GREY)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    img = Image.new("RGB", (W, H), WHITE)
    d = ImageDraw.Draw(img)
    title = ImageFont.truetype(BOLD, 44)
    label = ImageFont.truetype(FONT, 20)
    part = ImageFont.truetype(FONT, 18)
    head = ImageFont.truetype(BOLD, 24)

    d.rectangle([30, 30, W - 31, H - 31], outline=BLACK, width=3)
    text = "PROTOKÓŁ PRZYJĘCIA POJAZDU"
    box = d.textbbox((0, 0), text, font=title)
    d.text(((W - (box[2] - box[0])) // 2, 150), text, font=title, fill=BLACK)
    d.text((60, 230), "do montażu lub serwisu instalacji gazowej", font=head, fill=GREY)
    d.line([60, 300, W - 60, 300], fill=BLACK, width=2)

    for row in ROWS:
        for i, (name, item) in enumerate(row):
            x, base = text_place(item)
            right = text_place(row[i + 1][1])[0] - PAD - GAP if i + 1 < len(row) else RIGHT - 30
            labelled_box(d, label, name, x - PAD, base - ABOVE, right, base + BELOW)

    # The checked parts: a box to tick, the part's name, a line for the
    # remark that the protocol writes on.
    first = text_place(PARTS[0][1])[1]
    d.text((60, first - 80), "Sprawdzone elementy instalacji:", font=head, fill=BLACK)
    for name, item in PARTS:
        x, base = text_place(item)
        d.rectangle([60, base - 24, 86, base + 2], outline=BLACK, width=2)
        d.text((100, base - 20), name, font=part, fill=BLACK)
        d.line([x - 4, base + 6, RIGHT - 30, base + 6], fill=GREY, width=1)

    # Further arrangements, a line each.
    first = text_place(17)[1]
    d.text((60, first - 64), "Inne ustalenia:", font=head, fill=BLACK)
    for item in (17, 18, 19):
        x, base = text_place(item)
        d.line([60, base + 6, RIGHT - 30, base + 6], fill=GREY, width=1)

    # The recorded faults and the expected price.
    x, faults = text_place(20)
    _, price = text_place(21)
    labelled_box(d, label, "Zarejestrowane błędy", x - PAD, faults - ABOVE, RIGHT - 30, price - ABOVE - GAP)
    labelled_box(d, label, "Przewidywana cena", x - PAD, price - ABOVE, RIGHT - 30, price + BELOW)

    # The signatures: the text over the line, the caption under it.
    for item, caption in ((22, "Podpis montażysty"), (23, "Podpis osoby oddającej pojazd")):
        x, base = text_place(item)
        d.line([x - PAD, base + 8, x + 500, base + 8], fill=BLACK, width=1)
        d.text((x - PAD, base + 14), caption, font=label, fill=GREY)

    out = os.path.join(data, "img", "protokol_przyjecia_pojazdu_ZELWARN.JPG")
    img.save(out, "JPEG", quality=75, subsampling=0, optimize=False)


if __name__ == "__main__":
    main()
