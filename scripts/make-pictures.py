#!/usr/bin/python3
"""Draws every picture of the desktop program into desktop/resources/images/.

    /usr/bin/python3 scripts/make-pictures.py [OUTPUT_FOLDER]

All pictures are our own drawings, made of plain shapes (and, on the file-type
icons, letters of the DejaVu Sans Bold font of fonts-dejavu-core). The output
is the same file for file on every run: nothing random, no time stamps, and
the .ico and .icns are assembled from the PNGs drawn here.
Needs python3-pil, imagemagick (for the .ico) and icnsutils (for the .icns).
"""

import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

SS = 8  # supersampling: shapes are drawn this many times larger, then averaged down
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# The program's palette.
TEXT = (0x50, 0x5A, 0x64)
ACCENT = (0x00, 0x86, 0xE5)
ACCENT_DARK = (0x00, 0x68, 0xB3)
GLYPH = (0x7A, 0x87, 0x94)
DISABLED = (0xC3, 0xCB, 0xD3)
LIGHT_BORDER = (0xC8, 0xD2, 0xDC)
WHITE = (0xFF, 0xFF, 0xFF)

# One colour per mouse state of the state sets.
STATE_COLOURS = {
    "normal": GLYPH,
    "hover": ACCENT,
    "press": ACCENT_DARK,
    "select": ACCENT_DARK,
    "disable": DISABLED,
}


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + (alpha,)


class Canvas:
    """A w x h picture drawn in logical units at SS times the size."""

    def __init__(self, w, h, scale=SS):
        self.w, self.h, self.s = w, h, scale
        self.img = Image.new("RGBA", (w * scale, h * scale), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def p(self, x, y):
        return (x * self.s, y * self.s)

    def box(self, x0, y0, x1, y1):
        return [x0 * self.s, y0 * self.s, x1 * self.s - 1, y1 * self.s - 1]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0, radius=0.0):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * self.s,
                                 fill=rgba(fill) if fill else None,
                                 outline=rgba(outline) if outline else None,
                                 width=max(1, round(width * self.s)))

    def circle(self, cx, cy, r, fill=None, outline=None, width=1.0):
        self.d.ellipse(self.box(cx - r, cy - r, cx + r, cy + r),
                       fill=rgba(fill) if fill else None,
                       outline=rgba(outline) if outline else None,
                       width=max(1, round(width * self.s)))

    def polygon(self, points, fill):
        self.d.polygon([self.p(x, y) for x, y in points], fill=rgba(fill))

    def stroke(self, points, colour, width):
        """A polyline with round caps and joins."""
        pts = [self.p(x, y) for x, y in points]
        w = max(1, round(width * self.s))
        self.d.line(pts, fill=rgba(colour), width=w)
        r = width * self.s / 2
        for x, y in pts:
            self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(colour))

    def arc(self, cx, cy, r, start, end, colour, width):
        self.d.arc(self.box(cx - r, cy - r, cx + r, cy + r), start, end,
                   fill=rgba(colour), width=max(1, round(width * self.s)))

    def text(self, cx, cy, label, size, colour):
        font = ImageFont.truetype(FONT_FILE, round(size * self.s))
        self.d.text(self.p(cx, cy), label, font=font, fill=rgba(colour), anchor="mm")

    def paste(self, other, x, y):
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(other.img, (round(x * self.s), round(y * self.s)))
        self.img = Image.alpha_composite(self.img, layer)
        self.d = ImageDraw.Draw(self.img)

    def result(self):
        return self.img.resize((self.w, self.h), Image.Resampling.BOX)


def vertical_gradient(w, h, top, bottom):
    img = Image.new("RGBA", (w, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        for x in range(w):
            px[x, y] = c
    return img


def masked(fill_img, mask_canvas):
    """fill_img shown through the alpha of a canvas (both at the canvas size)."""
    out = Image.new("RGBA", fill_img.size, (0, 0, 0, 0))
    out.paste(fill_img, (0, 0), mask_canvas.img.getchannel("A"))
    return out


# ---------------------------------------------------------------- glyphs
# Each glyph draws into a canvas inside the square (x, y, size).

def chevron(c, x, y, size, colour, direction, width=None):
    width = width or max(1.4, size / 9)
    m = size / 2
    a = size * 0.18
    b = size * 0.30
    cx, cy = x + m, y + m
    if direction == "right":
        pts = [(cx - a, cy - b), (cx + a, cy), (cx - a, cy + b)]
    elif direction == "left":
        pts = [(cx + a, cy - b), (cx - a, cy), (cx + a, cy + b)]
    elif direction == "down":
        pts = [(cx - b, cy - a), (cx, cy + a), (cx + b, cy - a)]
    else:
        pts = [(cx - b, cy + a), (cx, cy - a), (cx + b, cy + a)]
    c.stroke(pts, colour, width)


def edge_chevron(c, x, y, size, colour, direction):
    """First/last page: a chevron against a bar."""
    width = max(1.4, size / 10)
    m = size / 2
    cx, cy = x + m, y + m
    a, b = size * 0.15, size * 0.26
    if direction == "left":
        c.stroke([(cx - b, cy - b), (cx - b, cy + b)], colour, width)
        c.stroke([(cx + a + 1, cy - b), (cx - a + 1, cy), (cx + a + 1, cy + b)], colour, width)
    else:
        c.stroke([(cx + b, cy - b), (cx + b, cy + b)], colour, width)
        c.stroke([(cx - a - 1, cy - b), (cx + a - 1, cy), (cx - a - 1, cy + b)], colour, width)


def arrow(c, x, y, size, colour, direction, width=None):
    width = width or max(1.4, size / 10)
    m = size / 2
    cx, cy = x + m, y + m
    a = size * 0.26
    h = size * 0.2
    if direction == "left":
        c.stroke([(cx + a, cy), (cx - a, cy)], colour, width)
        c.stroke([(cx - a + h, cy - h), (cx - a, cy), (cx - a + h, cy + h)], colour, width)
    else:
        c.stroke([(cx - a, cy), (cx + a, cy)], colour, width)
        c.stroke([(cx + a - h, cy - h), (cx + a, cy), (cx + a - h, cy + h)], colour, width)


def folder(c, x, y, size, body, tab=None, outline=None):
    tab = tab or body
    u = size / 24
    c.rect(x + 2 * u, y + 4 * u, x + 11 * u, y + 9 * u, fill=tab, radius=1.5 * u)
    c.rect(x + 2 * u, y + 6.5 * u, x + 22 * u, y + 20 * u, fill=body, radius=2 * u)
    if outline:
        c.rect(x + 2 * u, y + 6.5 * u, x + 22 * u, y + 20 * u, outline=outline,
               width=max(1.0, u), radius=2 * u)


def folder_outline(c, x, y, size, colour):
    u = size / 24
    w = max(1.3, 1.6 * u)
    c.stroke([(x + 3 * u, y + 19 * u), (x + 3 * u, y + 5 * u), (x + 9 * u, y + 5 * u),
              (x + 11 * u, y + 7.5 * u), (x + 21 * u, y + 7.5 * u), (x + 21 * u, y + 19 * u),
              (x + 3 * u, y + 19 * u)], colour, w)
    c.stroke([(x + 3 * u, y + 10.5 * u), (x + 21 * u, y + 10.5 * u)], colour, w * 0.8)


def calendar(c, x, y, size, colour, paper=None):
    u = size / 24
    w = max(1.2, 1.5 * u)
    if paper:
        c.rect(x + 3 * u, y + 5 * u, x + 21 * u, y + 21 * u, fill=paper, radius=2 * u)
    c.rect(x + 3 * u, y + 5 * u, x + 21 * u, y + 21 * u, outline=colour, width=w, radius=2 * u)
    c.rect(x + 3 * u, y + 5 * u, x + 21 * u, y + 9.5 * u, fill=colour, radius=1.5 * u)
    c.stroke([(x + 8 * u, y + 3 * u), (x + 8 * u, y + 6.5 * u)], colour, w)
    c.stroke([(x + 16 * u, y + 3 * u), (x + 16 * u, y + 6.5 * u)], colour, w)
    for row in range(2):
        for col in range(3):
            cx = x + (7.5 + col * 4.5) * u
            cy = y + (13 + row * 4) * u
            c.rect(cx - 1.1 * u, cy - 1.1 * u, cx + 1.1 * u, cy + 1.1 * u, fill=colour,
                   radius=0.4 * u)


def person(c, x, y, size, colour):
    u = size / 20
    c.circle(x + 10 * u, y + 7 * u, 3.6 * u, fill=colour)
    c.d.pieslice(c.box(x + 3 * u, y + 11.5 * u, x + 17 * u, y + 25 * u), 180, 360,
                 fill=rgba(colour))


def logout(c, x, y, size, colour):
    u = size / 20
    w = max(1.3, 1.6 * u)
    c.stroke([(x + 11 * u, y + 4 * u), (x + 4 * u, y + 4 * u), (x + 4 * u, y + 16 * u),
              (x + 11 * u, y + 16 * u)], colour, w)
    c.stroke([(x + 8 * u, y + 10 * u), (x + 17 * u, y + 10 * u)], colour, w)
    c.stroke([(x + 14 * u, y + 7 * u), (x + 17 * u, y + 10 * u), (x + 14 * u, y + 13 * u)],
             colour, w)


def ring_with_letter(c, x, y, size, colour, letter, filled):
    u = size / 20
    if filled:
        c.circle(x + 10 * u, y + 10 * u, 8.5 * u, fill=colour)
        ink = WHITE
    else:
        c.circle(x + 10 * u, y + 10 * u, 8 * u, outline=colour, width=1.5 * u)
        ink = colour
    if letter == "i":
        c.circle(x + 10 * u, y + 5.8 * u, 1.2 * u, fill=ink)
        c.stroke([(x + 10 * u, y + 9 * u), (x + 10 * u, y + 14.5 * u)], ink, 2 * u)
    else:
        c.arc(x + 10 * u, y + 7.6 * u, 2.8 * u, 180, 400, ink, 1.8 * u)
        c.stroke([(x + 12.1 * u, y + 9.5 * u), (x + 10 * u, y + 11 * u), (x + 10 * u, y + 12 * u)],
                 ink, 1.8 * u)
        c.circle(x + 10 * u, y + 14.8 * u, 1.15 * u, fill=ink)


def magnifier(c, x, y, size, colour):
    u = size / 24
    c.circle(x + 10 * u, y + 10 * u, 5.5 * u, outline=colour, width=1.9 * u)
    c.stroke([(x + 14.2 * u, y + 14.2 * u), (x + 19 * u, y + 19 * u)], colour, 2.3 * u)


def check_mark(c, x, y, size, colour):
    u = size / 16
    c.stroke([(x + 3.5 * u, y + 8.5 * u), (x + 6.5 * u, y + 11.5 * u), (x + 12.5 * u, y + 4.5 * u)],
             colour, 1.8 * u)


def triangle(c, x, y, size, colour, direction):
    m = size / 2
    a = size * 0.22
    b = size * 0.34
    cx, cy = x + m, y + m
    if direction == "down":
        pts = [(cx - b, cy - a), (cx + b, cy - a), (cx, cy + a)]
    else:
        pts = [(cx - a, cy - b), (cx + a, cy), (cx - a, cy + b)]
    c.polygon(pts, colour)


# ---------------------------------------------------------------- the marks

def program_mark(size):
    """Varnel: a blue tile with a white drawer and a returning arrow above it."""
    c = Canvas(size, size, SS if size < 256 else 2)
    u = size / 64
    tile = vertical_gradient(size * c.s, size * c.s, (0x2C, 0xA6, 0xF5), (0x07, 0x62, 0xB8))
    shape = Canvas(size, size, c.s)
    shape.rect(2 * u, 2 * u, 62 * u, 62 * u, fill=WHITE, radius=14 * u)
    c.img = masked(tile, shape)
    c.d = ImageDraw.Draw(c.img)
    # the drawer
    c.rect(13 * u, 33 * u, 51 * u, 52 * u, fill=WHITE, radius=4 * u)
    c.rect(26 * u, 38 * u, 38 * u, 42.5 * u, fill=(0x0B, 0x6C, 0xC4), radius=2.2 * u)
    if size >= 24:
        # the arrow that brings a file back: an arc ending in a head over the drawer
        c.arc(32 * u, 31 * u, 12 * u, 195, 330, WHITE, 4.5 * u)
        # the head continues the arc's clockwise turn at its end (330 degrees)
        ex, ey = 32 * u + 12 * u * 0.866, 31 * u - 12 * u * 0.5
        tx, ty = 0.5, 0.866    # tangent
        nx, ny = 0.866, -0.5   # radial
        c.polygon([(ex + tx * 6 * u, ey + ty * 6 * u), (ex + nx * 5.5 * u, ey + ny * 5.5 * u),
                   (ex - nx * 5.5 * u, ey - ny * 5.5 * u)], WHITE)
    else:
        c.rect(20 * u, 16 * u, 44 * u, 26 * u, fill=WHITE, radius=3 * u)
    return c.result()


def cloud_mark(size):
    """Cumulo: a violet tile with a white cloud of three puffs over a level base."""
    c = Canvas(size, size, SS if size < 256 else 2)
    u = size / 64
    tile = vertical_gradient(size * c.s, size * c.s, (0x8A, 0x6C, 0xE0), (0x4B, 0x33, 0xA8))
    shape = Canvas(size, size, c.s)
    shape.circle(32 * u, 32 * u, 30 * u, fill=WHITE)
    c.img = masked(tile, shape)
    c.d = ImageDraw.Draw(c.img)
    c.circle(22 * u, 36 * u, 8.5 * u, fill=WHITE)
    c.circle(33 * u, 28 * u, 11.5 * u, fill=WHITE)
    c.circle(43 * u, 35 * u, 9 * u, fill=WHITE)
    c.rect(14 * u, 34 * u, 51 * u, 44.5 * u, fill=WHITE, radius=5 * u)
    c.rect(22 * u, 39 * u, 43 * u, 41.5 * u, fill=(0x6A, 0x4F, 0xC8), radius=1.2 * u)
    return c.result()


# ---------------------------------------------------------------- file-type icons

def page(c, size, band=None, label=None):
    u = size / 32
    fold = 8 * u
    paper = [(6 * u, 2 * u), (26 * u - fold, 2 * u), (26 * u, 2 * u + fold), (26 * u, 30 * u),
             (6 * u, 30 * u)]
    c.polygon([(x - 0.9 * u, y - 0.9 * u) for x, y in paper[:1]] +
              [(26 * u - fold + 0.4 * u, 1.1 * u), (26.9 * u, 2 * u + fold - 0.4 * u),
               (26.9 * u, 30.9 * u), (5.1 * u, 30.9 * u)], LIGHT_BORDER)
    c.polygon(paper, WHITE)
    c.polygon([(26 * u - fold, 2 * u), (26 * u - fold, 2 * u + fold), (26 * u, 2 * u + fold)],
              (0xDC, 0xE4, 0xEC))
    if band:
        c.rect(3 * u, 17 * u, 24 * u, 27 * u, fill=band, radius=1.5 * u)
        if label:
            c.text(13.5 * u, 22.2 * u, label, 7.2 * u if len(label) > 2 else 8 * u, WHITE)


def file_icon(band, label=None, glyph=None):
    def draw(size):
        c = Canvas(size, size)
        page(c, size, band, label)
        if glyph:
            glyph(c, size / 32)
        return c.result()
    return draw


def glyph_lines(c, u):
    for i, y in enumerate((10, 14, 18, 22)):
        c.stroke([(10 * u, y * u), ((21 if i % 2 == 0 else 18) * u, y * u)], GLYPH, 1.4 * u)


def glyph_note(c, u):
    col = (0xE0, 0x5A, 0x8A)
    c.circle(12 * u, 22 * u, 3 * u, fill=col)
    c.circle(20 * u, 20 * u, 3 * u, fill=col)
    c.polygon([(13.5 * u, 22 * u), (13.5 * u, 10.5 * u), (22.5 * u, 8 * u), (22.5 * u, 20 * u),
               (21 * u, 20 * u), (21 * u, 11.5 * u), (15 * u, 13 * u), (15 * u, 22 * u)], col)


def glyph_picture(c, u):
    c.rect(8 * u, 11 * u, 24 * u, 25 * u, fill=(0xE6, 0xF5, 0xFF), radius=1.2 * u)
    c.circle(19.5 * u, 15 * u, 2 * u, fill=(0xF5, 0xB0, 0x2E))
    c.polygon([(8 * u, 25 * u), (13 * u, 17 * u), (17 * u, 22 * u), (19.5 * u, 19.5 * u),
               (24 * u, 25 * u)], (0x2E, 0xA0, 0x5A))


def glyph_disc(c, u):
    c.circle(16 * u, 18 * u, 8 * u, fill=(0xB4, 0xBE, 0xC8))
    c.circle(16 * u, 18 * u, 6.4 * u, fill=(0xD8, 0xE0, 0xE8))
    c.circle(16 * u, 18 * u, 2.2 * u, fill=WHITE)
    c.circle(16 * u, 18 * u, 1.0 * u, fill=(0xB4, 0xBE, 0xC8))


def glyph_play(c, u):
    col = (0x8E, 0x44, 0xAD)
    c.rect(7 * u, 11 * u, 25 * u, 25 * u, fill=col, radius=2 * u)
    c.polygon([(13.5 * u, 14 * u), (20.5 * u, 18 * u), (13.5 * u, 22 * u)], WHITE)


def glyph_zip(c, u):
    col = (0x8A, 0x6D, 0x3B)
    for i in range(5):
        y = 4 + i * 2.4
        x = 15 if i % 2 == 0 else 17
        c.rect(x * u, y * u, (x + 2) * u, (y + 1.4) * u, fill=col)
    c.rect(14 * u, 17 * u, 20 * u, 25 * u, fill=col, radius=1.2 * u)
    c.rect(15.5 * u, 21 * u, 18.5 * u, 23 * u, fill=WHITE, radius=0.6 * u)


def glyph_font(c, u):
    c.text(15.5 * u, 17.5 * u, "Aa", 11 * u, (0x34, 0x49, 0x5E))


def glyph_code(c, u):
    col = (0xD9, 0x8C, 0x00)
    c.stroke([(12 * u, 12 * u), (8.5 * u, 17 * u), (12 * u, 22 * u)], col, 1.8 * u)
    c.stroke([(20 * u, 12 * u), (23.5 * u, 17 * u), (20 * u, 22 * u)], col, 1.8 * u)
    c.stroke([(17.5 * u, 11 * u), (14.5 * u, 23 * u)], col, 1.6 * u)


def glyph_window(c, u):
    col = (0x34, 0x49, 0x5E)
    c.rect(7 * u, 10 * u, 25 * u, 25 * u, fill=WHITE, outline=col, width=1.4 * u, radius=1.5 * u)
    c.rect(7 * u, 10 * u, 25 * u, 14 * u, fill=col, radius=1.2 * u)
    c.stroke([(11 * u, 19 * u), (14 * u, 21 * u), (11 * u, 23 * u)], ACCENT, 1.5 * u)


def link_icon(size):
    c = Canvas(size, size)
    u = size / 25
    c.rect(2 * u, 2 * u, 23 * u, 23 * u, fill=WHITE, outline=LIGHT_BORDER, width=1.0 * u,
           radius=3 * u)
    c.arc(16 * u, 17 * u, 9 * u, 180, 270, ACCENT, 2.4 * u)
    c.polygon([(14 * u, 4 * u), (21 * u, 8 * u), (14 * u, 12 * u)], ACCENT)
    return c.result()


def folder_icon(size, warning=False):
    c = Canvas(size, size)
    u = size / 25
    folder(c, 0.5 * u, 0.5 * u, 24 * u, (0x5C, 0xB4, 0xF2), tab=(0x3A, 0x98, 0xDE))
    c.rect(2.6 * u, 9.2 * u, 22.4 * u, 10.4 * u, fill=(0x8F, 0xCD, 0xF7))
    if warning:
        c.circle(18.5 * u, 18.5 * u, 5.8 * u, fill=WHITE)
        c.circle(18.5 * u, 18.5 * u, 4.8 * u, fill=(0xE8, 0x4C, 0x3D))
        c.stroke([(16.2 * u, 18.5 * u), (20.8 * u, 18.5 * u)], WHITE, 1.6 * u)
    return c.result()


FILE_ICONS = {
    "acc.png": file_icon((0xA4, 0x37, 0x3A), "DB"),
    "ai.png": file_icon((0x6E, 0x5A, 0x1E), "AI"),
    "audio.png": file_icon(None, glyph=glyph_note),
    "bkpi.png": file_icon(ACCENT, "BK"),
    "doc.png": file_icon((0x2B, 0x5C, 0xB8), "DOC"),
    "exe.png": file_icon(None, glyph=glyph_window),
    "fla.png": file_icon((0xB0, 0x2E, 0x26), "FLA"),
    "htm.png": file_icon((0xE0, 0x6A, 0x1B), "HTM"),
    "idn.png": file_icon((0x5D, 0x3A, 0x8F), "IDN"),
    "Image.png": file_icon(None, glyph=glyph_picture),
    "iso.png": file_icon(None, glyph=glyph_disc),
    "js.png": file_icon(None, glyph=glyph_code),
    "pdf.png": file_icon((0xC8, 0x2A, 0x2A), "PDF"),
    "ppt.png": file_icon((0xD0, 0x4A, 0x23), "PPT"),
    "psd.png": file_icon((0x1F, 0x4E, 0x79), "PSD"),
    "swf.png": file_icon((0x9B, 0x1B, 0x30), "SWF"),
    "ttf.png": file_icon(None, glyph=glyph_font),
    "txt.png": file_icon(None, glyph=glyph_lines),
    "video.png": file_icon(None, glyph=glyph_play),
    "xls.png": file_icon((0x1E, 0x7A, 0x45), "XLS"),
    "xxx.png": file_icon(None),
    "zip.png": file_icon(None, glyph=glyph_zip),
}


# ---------------------------------------------------------------- the picture list

def glyph_picture_of(w, h, draw):
    def make():
        c = Canvas(w, h)
        draw(c)
        return c.result()
    return make


def state_set(base, states, w, h, draw):
    """base_<state>.png for each state, the glyph drawn in the state's colour."""
    return {f"{base}_{st}.png": glyph_picture_of(w, h, lambda c, st=st: draw(c, st))
            for st in states}


def pagebar(name, direction, edge):
    out = {}
    for st in ("", "_disable", "_hover", "_press"):
        size = 24 if (st == "" and not edge) else 28
        colour = STATE_COLOURS[st[1:] if st else "normal"]

        def draw(c, size=size, colour=colour, st=st):
            if st == "_press":
                c.circle(size / 2, size / 2, size / 2 - 1, fill=(0xE1, 0xEE, 0xF9))
            elif st == "_hover":
                c.circle(size / 2, size / 2, size / 2 - 1, fill=(0xF0, 0xF7, 0xFD))
            if edge:
                edge_chevron(c, 0, 0, size, colour, direction)
            else:
                chevron(c, 0, 0, size, colour, direction)
        out[f"bt_pagebar_{name}{st}.png"] = glyph_picture_of(size, size, draw)
    return out


def shadow_tiles():
    """The eight 22 x 22 pieces of the sheet shadow, darkest next to the panel."""
    n = 22
    peak = 46

    def alpha(d):
        t = max(0.0, 1.0 - d / n)
        return round(peak * t * t)

    def tile(fn):
        def make():
            img = Image.new("RGBA", (n, n))
            px = img.load()
            for y in range(n):
                for x in range(n):
                    px[x, y] = (0x1E, 0x28, 0x32, alpha(fn(x + 0.5, y + 0.5)))
            return img
        return make

    def corner(ix, iy):
        return tile(lambda x, y: ((x - ix) ** 2 + (y - iy) ** 2) ** 0.5)

    return {
        "bg_tutorial_1.png": corner(n, n),           # top-left
        "bg_tutorial_2.png": tile(lambda x, y: n - y),  # top edge
        "bg_tutorial_3.png": corner(0, n),           # top-right
        "bg_tutorial_4.png": tile(lambda x, y: n - x),  # left edge
        "bg_tutorial_5.png": tile(lambda x, y: x),      # right edge
        "bg_tutorial_6.png": corner(n, 0),           # bottom-left
        "bg_tutorial_7.png": tile(lambda x, y: y),      # bottom edge
        "bg_tutorial_8.png": corner(0, 0),           # bottom-right
    }


def wizard_background():
    w, h = 650, 450
    img = vertical_gradient(w, h, (0x1B, 0x8F, 0xE8), (0x5A, 0x3F, 0xB8))
    c = Canvas(w, h, 2)
    for i, (cx, cy, r) in enumerate(((540, 40, 70), (610, 95, 45), (470, 88, 38), (90, 120, 60),
                                     (150, 20, 26), (330, 300, 120))):
        c.circle(cx, cy, r, fill=WHITE)
        del i
    veil = c.result()
    alpha = veil.getchannel("A").point(lambda a: a * 22 // 255)
    white = Image.new("RGBA", (w, h), (255, 255, 255, 255))
    img.paste(white, (0, 0), alpha)
    dots = Canvas(w, h, 2)
    for row in range(4):
        for col in range(12):
            dots.circle(40 + col * 16, 30 + row * 16, 1.6, fill=WHITE)
    img.paste(white, (0, 0), dots.result().getchannel("A").point(lambda a: a * 70 // 255))
    return img


def picture_list():
    pics = {}
    for size in (16, 24, 32, 48, 64, 128, 512):
        pics[f"Varnel_{size}.png"] = (lambda s=size: program_mark(s))
    for size in (24, 48, 96, 128, 512):
        pics[f"Cumulo_{size}.png"] = (lambda s=size: cloud_mark(s))

    # backgrounds
    def dashed(c):
        for i in range(0, 24, 6):
            c.stroke([(i + 0.5, 0.5), (i + 3.5, 0.5)], LIGHT_BORDER, 1)
            c.stroke([(i + 0.5, 23.5), (i + 3.5, 23.5)], LIGHT_BORDER, 1)
            c.stroke([(0.5, i + 0.5), (0.5, i + 3.5)], LIGHT_BORDER, 1)
            c.stroke([(23.5, i + 0.5), (23.5, i + 3.5)], LIGHT_BORDER, 1)
    pics["bg_dashed.png"] = glyph_picture_of(24, 24, dashed)
    pics["bg_title.png"] = lambda: vertical_gradient(8, 48, (0xFF, 0xFF, 0xFF), (0xF3, 0xF8, 0xFD))

    def footer():
        img = vertical_gradient(8, 40, (0xF3, 0xF8, 0xFD), (0xE6, 0xEE, 0xF6))
        img.paste(Image.new("RGBA", (8, 1), rgba((0xE1, 0xEB, 0xF5))), (0, 0))
        return img
    pics["bg_tray_footer.png"] = footer
    pics.update(shadow_tiles())
    pics["wizard_bkg_h.png"] = wizard_background

    # buttons
    for name, direction in (("back", "left"), ("next", "right")):
        for st in ("normal", "disable"):
            pics[f"bt_{name}_{st}.png"] = glyph_picture_of(
                22, 22, lambda c, d=direction, st=st: chevron(c, 0, 0, 22, STATE_COLOURS[st], d))
    for st in ("normal", "hover", "select"):
        pics[f"bt_dropdown_{st}.png"] = glyph_picture_of(
            12, 12, lambda c, st=st: chevron(c, 0, 0, 12, STATE_COLOURS[st], "down", 1.4))
    pics["bt_folder.png"] = glyph_picture_of(24, 24, lambda c: folder_outline(c, 0, 0, 24, GLYPH))
    for name, direction in (("next", "right"), ("prev", "left")):
        for st, fill in (("", ACCENT), ("_disable", DISABLED)):
            def draw(c, d=direction, fill=fill):
                c.circle(16, 16, 15, fill=fill)
                arrow(c, 4, 4, 24, WHITE, d, 2.4)
            pics[f"bt_{name}_toturial{st}.png"] = glyph_picture_of(32, 32, draw)
    for st in ("normal", "hover"):
        pics[f"bt_select_{st}.png"] = glyph_picture_of(
            16, 16, lambda c, st=st: check_mark(c, 0, 0, 16, ACCENT if st == "normal" else WHITE))
    pics["btn_path_arrow.png"] = glyph_picture_of(
        12, 12, lambda c: chevron(c, 0, 0, 12, GLYPH, "right", 1.4))
    pics.update(pagebar("first", "left", True))
    pics.update(pagebar("last", "right", True))
    pics.update(pagebar("next", "right", False))
    pics.update(pagebar("prev", "left", False))

    # icons with states
    pics.update(state_set("icon_account", ("normal", "hover", "select"), 20, 20,
                          lambda c, st: person(c, 0, 0, 20, STATE_COLOURS[st])))
    pics.update(state_set("icon_logout", ("normal", "hover", "select"), 20, 20,
                          lambda c, st: logout(c, 0, 0, 20, STATE_COLOURS[st])))
    four = ("normal", "hover", "select", "disable")

    def round_arrow(c, st, direction):
        if st == "select":
            c.circle(12, 12, 11, fill=ACCENT_DARK)
            arrow(c, 2, 2, 20, WHITE, direction, 1.8)
        else:
            c.circle(12, 12, 10.2, outline=STATE_COLOURS[st], width=1.5)
            arrow(c, 2, 2, 20, STATE_COLOURS[st], direction, 1.8)
    pics.update(state_set("icon_btn_back", four, 24, 24, lambda c, st: round_arrow(c, st, "left")))
    pics.update(state_set("icon_btn_next", four, 24, 24, lambda c, st: round_arrow(c, st, "right")))
    pics.update(state_set("icon_btn_calendar_l", four, 24, 24,
                          lambda c, st: calendar(c, 0, 0, 24, STATE_COLOURS[st])))
    pics.update(state_set("icon_btn_folder", four, 24, 24,
                          lambda c, st: folder_outline(c, 0, 0, 24, STATE_COLOURS[st])))
    pics.update(state_set("icon_btn_help_s", four, 20, 20,
                          lambda c, st: ring_with_letter(c, 0, 0, 20, STATE_COLOURS[st], "?",
                                                         st == "select")))
    pics.update(state_set("icon_btn_info_s", four, 20, 20,
                          lambda c, st: ring_with_letter(c, 0, 0, 20, STATE_COLOURS[st], "i",
                                                         st == "select")))
    for st in ("", "_disable", "_hover", "_press"):
        colour = STATE_COLOURS[st[1:] if st else "normal"]

        def draw(c, colour=colour):
            magnifier(c, 1, 0, 24, colour)
            triangle(c, 22, 6, 12, colour, "down")
        pics[f"icon_advanced_search{st}.png"] = glyph_picture_of(34, 24, draw)

    def tasklist(c):
        for y in (5, 10, 15):
            c.circle(4, y, 1.4, fill=ACCENT)
            c.stroke([(7.5, y), (16.5, y)], GLYPH, 1.6)
    pics["icon_tasklist.png"] = glyph_picture_of(20, 20, tasklist)

    # controls
    def radio(ring, dot=None, fill=WHITE):
        def draw(c):
            c.circle(8, 8, 7, fill=fill, outline=ring, width=1.2)
            if dot:
                c.circle(8, 8, 3.4, fill=dot)
        return glyph_picture_of(16, 16, draw)
    pics["radio_button_normal.png"] = radio(LIGHT_BORDER)
    pics["radio_button_hover.png"] = radio(ACCENT)
    pics["radio_button_dot_normal.png"] = radio(ACCENT, ACCENT)
    pics["radio_button_dot_hover.png"] = radio(ACCENT, (0x25, 0xA4, 0xFF))
    pics["radio_button1_normal.png"] = radio(LIGHT_BORDER)
    pics["radio_button1_hover.png"] = radio((0xB4, 0xBE, 0xC8))
    pics["radio_button1_disable.png"] = radio(LIGHT_BORDER, fill=(0xF0, 0xF3, 0xF6))
    pics["radio_button2_normal.png"] = radio(ACCENT, ACCENT)
    pics["radio_button2_hover.png"] = radio((0x25, 0xA4, 0xFF), (0x25, 0xA4, 0xFF))
    pics["radio_button2_disable.png"] = radio(DISABLED, DISABLED, (0xF0, 0xF3, 0xF6))
    # The selected row's arrows lie on the tree's blue selection bar: white, as its text.
    for name, direction, colour in (("tree_arrow1-1", "down", GLYPH), ("tree_arrow1-2", "down", WHITE),
                                    ("tree_arrow2-1", "right", GLYPH), ("tree_arrow2-2", "right", WHITE)):
        pics[f"{name}.png"] = glyph_picture_of(
            12, 12, lambda c, d=direction, col=colour: triangle(c, 0, 0, 12, col, d))
    for st, bg, colour in (("normal", None, GLYPH), ("hover", (0xF0, 0xF7, 0xFD), ACCENT),
                           ("disable", (0xF6, 0xF8, 0xFA), DISABLED),
                           ("click", (0xE1, 0xEE, 0xF9), ACCENT_DARK)):
        def draw(c, bg=bg, colour=colour):
            if bg:
                c.rect(1, 0, 26, 28, fill=bg)
            c.stroke([(0.5, 5), (0.5, 23)], LIGHT_BORDER, 1)
            chevron(c, 6, 6, 16, colour, "down", 1.6)
        pics[f"trigger_{st}.png"] = glyph_picture_of(26, 28, draw)
    for st in ("", "_disable", "_hover", "_press"):
        colour = {"": ACCENT, "_disable": DISABLED, "_hover": ACCENT, "_press": ACCENT_DARK}[st]

        def draw(c, st=st, colour=colour):
            if st == "_hover":
                c.rect(3, 3, 45, 45, fill=(0xE6, 0xF5, 0xFF), radius=5)
            elif st == "_press":
                c.rect(3, 3, 45, 45, fill=(0xCC, 0xE7, 0xFA), radius=5)
            calendar(c, 10, 10, 28, colour, paper=WHITE)
        pics[f"trigger_date{st}.png"] = glyph_picture_of(48, 48, draw)

    # file-type icons
    for name, make in FILE_ICONS.items():
        pics[f"file_icon/{name}"] = (lambda m=make: m(32))
    pics["file_icon/folder.png"] = lambda: folder_icon(25)
    pics["file_icon/folder_status_no.png"] = lambda: folder_icon(25, warning=True)
    pics["file_icon/link.png"] = lambda: link_icon(25)
    return pics


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=False, compress_level=9)


def tool(*candidates):
    for name in candidates:
        found = shutil.which(name)
        if found:
            return found
    sys.exit(f"make-pictures: none of {', '.join(candidates)} found")


def make_icon_containers(out):
    """Varnel_icon.ico through ImageMagick and Varnel_icon.icns through png2icns."""
    sizes = [f"{out}/Varnel_{s}.png" for s in (16, 24, 32, 48, 64, 128)]
    # The Debian binary by its full name: another "convert" may come first on PATH.
    convert = tool("/usr/bin/convert-im6.q16", "/usr/bin/convert")
    subprocess.run([convert, *sizes, "-define", "png:exclude-chunks=date,time",
                    f"{out}/Varnel_icon.ico"], check=True)
    with tempfile.TemporaryDirectory() as tmp:
        big = f"{tmp}/Varnel_256.png"
        save_png(program_mark(256), big)
        subprocess.run([tool("png2icns"), f"{out}/Varnel_icon.icns",
                        f"{out}/Varnel_16.png", f"{out}/Varnel_32.png", f"{out}/Varnel_48.png",
                        f"{out}/Varnel_128.png", big, f"{out}/Varnel_512.png"],
                       check=True, stdout=subprocess.DEVNULL)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "desktop", "resources",
                                                             "images")
    pics = picture_list()
    for name in sorted(pics):
        save_png(pics[name](), os.path.join(out, name))
    make_icon_containers(out)
    print(f"make-pictures: {len(pics) + 2} files in {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
