#!/usr/bin/python3
"""Draws every picture of the skin folder (skin_anima/*.png) with Cairo.

Each picture is drawn twice: at its size, and at twice its size as "name@2x.png", which the
toolkit picks on displays scaled by 2 or more (the same shapes, so the art stays crisp).

The pictures are committed, so a build needs none of this; run it after changing the look:

    /usr/bin/python3 scripts/make-skin-art.py [output folder, default skin_anima]

Everything is drawn from shapes: no fonts (the windows draw all text), no outside pictures.
"""

import math
import os
import sys

import cairo

# The palette: deep indigo for bands and slides, a violet accent, a coral record dot.
NAVY = (0.075, 0.071, 0.200)
INDIGO = (0.118, 0.106, 0.294)
VIOLET = (0.427, 0.369, 0.965)
VIOLET_LIGHT = (0.545, 0.361, 0.965)
VIOLET_DARK = (0.333, 0.255, 0.820)
CORAL = (0.957, 0.247, 0.369)
TEAL = (0.078, 0.722, 0.651)
AMBER = (0.961, 0.620, 0.043)
WHITE = (1.0, 1.0, 1.0)
PAPER = (0.969, 0.973, 0.988)
PANEL = (0.933, 0.941, 0.969)
LINE = (0.816, 0.835, 0.867)
INK = (0.114, 0.161, 0.224)
GREY = (0.420, 0.447, 0.502)

WIDTH = 650
HEIGHT = 520
CAPTION = 40
CUSTOM_PANEL = 120
STAGE_BOTTOM = 368  # the slides fill the download window from the caption down to here
DIALOG_CAPTION = 36

out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "skin_anima")


# 1 for the pictures, 2 for their double-size versions; everything draws in 1x units.
SCALE = 1


def surface(width, height):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * SCALE, height * SCALE)
    cr = cairo.Context(s)
    cr.scale(SCALE, SCALE)
    return s, cr


def save(s, name):
    if SCALE != 1:
        stem, ext = os.path.splitext(name)
        name = f"{stem}@{SCALE}x{ext}"
    s.write_to_png(os.path.join(out_dir, name))


def rgba(color, alpha=1.0):
    return (*color, alpha)


def rounded(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def linear(x0, y0, x1, y1, *stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for offset, color in stops:
        g.add_color_stop_rgba(offset, *color)
    return g


def radial(cx, cy, r, *stops):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    for offset, color in stops:
        g.add_color_stop_rgba(offset, *color)
    return g


def night_sky(cr, x, y, w, h):
    """The indigo backdrop of bands and slides, lit from the upper right."""
    cr.rectangle(x, y, w, h)
    cr.set_source(linear(x, y, x + w, y + h, (0, rgba(NAVY)), (1, rgba(INDIGO))))
    cr.fill()
    cr.rectangle(x, y, w, h)
    cr.set_source(radial(x + w * 0.78, y + h * 0.15, w * 0.55,
                         (0, rgba(VIOLET, 0.45)), (1, rgba(VIOLET, 0))))
    cr.fill()
    cr.rectangle(x, y, w, h)
    cr.set_source(radial(x + w * 0.1, y + h * 1.05, w * 0.45,
                         (0, rgba(TEAL, 0.18)), (1, rgba(TEAL, 0))))
    cr.fill()


def caption_band(cr, width):
    cr.rectangle(0, 0, width, CAPTION)
    cr.set_source(linear(0, 0, width, 0, (0, rgba(NAVY)), (1, rgba(INDIGO))))
    cr.fill()


def record_dot(cr, cx, cy, r, glow=True):
    if glow:
        cr.arc(cx, cy, r * 2.2, 0, 2 * math.pi)
        cr.set_source(radial(cx, cy, r * 2.2, (0, rgba(CORAL, 0.45)), (1, rgba(CORAL, 0))))
        cr.fill()
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.set_source_rgb(*CORAL)
    cr.fill()
    cr.arc(cx - r * 0.3, cy - r * 0.3, r * 0.35, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.35)
    cr.fill()


def monitor(cr, x, y, w, h, screen_fill=None):
    """A display with a stand; returns the screen rectangle."""
    rounded(cr, x, y, w, h, 10)
    cr.set_source(linear(x, y, x, y + h, (0, (0.22, 0.22, 0.36, 1)), (1, (0.15, 0.15, 0.27, 1))))
    cr.fill()
    sx, sy, sw, sh = x + 8, y + 8, w - 16, h - 16
    rounded(cr, sx, sy, sw, sh, 5)
    cr.set_source(screen_fill or linear(sx, sy, sx + sw, sy + sh,
                                        (0, rgba(VIOLET_DARK)), (1, (0.20, 0.55, 0.85, 1))))
    cr.fill()
    cr.move_to(x + w / 2 - 14, y + h)
    cr.line_to(x + w / 2 + 14, y + h)
    cr.line_to(x + w / 2 + 20, y + h + 18)
    cr.line_to(x + w / 2 - 20, y + h + 18)
    cr.close_path()
    cr.set_source_rgb(0.18, 0.18, 0.31)
    cr.fill()
    rounded(cr, x + w / 2 - 42, y + h + 16, 84, 6, 3)
    cr.fill()
    return sx, sy, sw, sh


def window_rows(cr, sx, sy, sw, sh):
    """A stylised application inside a screen: a title bar and a few content blocks."""
    cr.rectangle(sx, sy, sw, 14)
    cr.set_source_rgba(1, 1, 1, 0.18)
    cr.fill()
    for i, c in enumerate((CORAL, AMBER, TEAL)):
        cr.arc(sx + 9 + i * 10, sy + 7, 3, 0, 2 * math.pi)
        cr.set_source_rgb(*c)
        cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.22)
    rounded(cr, sx + 10, sy + 24, sw * 0.42, sh - 36, 4)
    cr.fill()
    for i in range(3):
        rounded(cr, sx + sw * 0.42 + 22, sy + 26 + i * 18, sw * 0.42, 8, 4)
        cr.set_source_rgba(1, 1, 1, 0.28 - i * 0.06)
        cr.fill()


def capture_corners(cr, x, y, w, h, length=16, color=WHITE):
    """The brackets of a capture region."""
    cr.set_source_rgba(*color, 0.95)
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for cx, cy, dx, dy in ((x, y, 1, 1), (x + w, y, -1, 1), (x, y + h, 1, -1),
                           (x + w, y + h, -1, -1)):
        cr.move_to(cx + dx * length, cy)
        cr.line_to(cx, cy)
        cr.line_to(cx, cy + dy * length)
        cr.stroke()


def person(cr, cx, cy, r, background):
    """A webcam bubble: a round frame with a head and shoulders."""
    cr.arc(cx, cy, r + 4, 0, 2 * math.pi)
    cr.set_source_rgb(*WHITE)
    cr.fill()
    cr.save()
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.clip()
    cr.rectangle(cx - r, cy - r, 2 * r, 2 * r)
    cr.set_source(linear(cx, cy - r, cx, cy + r, (0, rgba(background)), (1, rgba(VIOLET_DARK))))
    cr.fill()
    cr.arc(cx, cy - r * 0.12, r * 0.32, 0, 2 * math.pi)
    cr.set_source_rgb(1.0, 0.86, 0.74)
    cr.fill()
    cr.arc(cx, cy + r * 0.95, r * 0.72, math.pi, 2 * math.pi)
    cr.set_source_rgb(*NAVY)
    cr.fill()
    cr.restore()


def pencil_stroke(cr, points, color, width=4):
    cr.set_source_rgba(*color, 1)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(*points[0])
    for i in range(1, len(points) - 1, 2):
        cr.curve_to(*points[i], *points[i], *points[i + 1])
    cr.stroke()


def sparkles(cr, seed, x, y, w, h, count=26):
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        px = x + (state % 1000) / 1000 * w
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        py = y + (state % 1000) / 1000 * h
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        size = 0.6 + (state % 100) / 100 * 1.6
        cr.arc(px, py, size, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.12 + (state % 7) / 30)
        cr.fill()


# ---------------------------------------------------------------- main window


def hero_illustration(cr, cx, top):
    """The recorder at a glance: a screen being captured, a webcam bubble, a record dot."""
    sx, sy, sw, sh = monitor(cr, cx - 95, top, 190, 112)
    window_rows(cr, sx, sy, sw, sh)
    capture_corners(cr, sx - 8, sy - 8, sw + 16, sh + 16, 14)
    person(cr, cx + 112, top + 86, 26, TEAL)
    record_dot(cr, cx - 128, top + 26, 10)
    pencil_stroke(cr, [(sx + 18, sy + sh - 10), (sx + 50, sy + sh - 30), (sx + 80, sy + sh - 14),
                       (sx + 110, sy + sh - 2), (sx + 140, sy + sh - 22)], AMBER, 3)


def main_background(height, name):
    s, cr = surface(WIDTH, height)
    cr.rectangle(0, 0, WIDTH, height)
    cr.set_source_rgb(*PAPER)
    cr.fill()
    hero = 280
    night_sky(cr, 0, 0, WIDTH, hero)
    sparkles(cr, 7, 0, CAPTION, WIDTH, hero - CAPTION)
    # A soft wave where the hero meets the paper.
    cr.move_to(0, hero - 18)
    cr.curve_to(WIDTH * 0.3, hero + 6, WIDTH * 0.65, hero - 34, WIDTH, hero - 10)
    cr.line_to(WIDTH, hero)
    cr.line_to(0, hero)
    cr.close_path()
    cr.set_source_rgb(*PAPER)
    cr.fill()
    hero_illustration(cr, WIDTH / 2, 62)
    if height > HEIGHT:
        cr.rectangle(0, HEIGHT, WIDTH, height - HEIGHT)
        cr.set_source_rgb(*PANEL)
        cr.fill()
        cr.rectangle(24, HEIGHT, WIDTH - 48, 1)
        cr.set_source_rgb(*LINE)
        cr.fill()
    save(s, name)


# ---------------------------------------------------------------- download window


def slide(name, draw):
    h = STAGE_BOTTOM - CAPTION
    s, cr = surface(WIDTH, h)
    night_sky(cr, 0, 0, WIDTH, h)
    sparkles(cr, sum(name.encode()), 0, 0, WIDTH, h, 34)
    # The texts sit at the left; a veil keeps them readable over any picture.
    cr.rectangle(0, 0, 380, h)
    cr.set_source(linear(0, 0, 380, 0, (0, rgba(NAVY, 0.55)), (1, rgba(NAVY, 0))))
    cr.fill()
    draw(cr, h)
    save(s, name)


def slide_capture(cr, h):
    sx, sy, sw, sh = monitor(cr, 410, 70, 210, 130)
    window_rows(cr, sx, sy, sw, sh)
    capture_corners(cr, sx + 20, sy + 20, sw - 40, sh - 34, 12, CORAL)
    record_dot(cr, 430, 58, 11)
    pencil_stroke(cr, [(sx + 30, sy + sh - 14), (sx + 70, sy + sh - 40), (sx + 100, sy + sh - 18),
                       (sx + 130, sy + sh - 4), (sx + 170, sy + sh - 30)], AMBER, 4)
    # The pen that drew it.
    cr.save()
    cr.translate(sx + 176, sy + sh - 36)
    cr.rotate(-0.7)
    rounded(cr, -4, -34, 8, 34, 3)
    cr.set_source_rgb(*WHITE)
    cr.fill()
    cr.move_to(-4, 0)
    cr.line_to(4, 0)
    cr.line_to(0, 8)
    cr.close_path()
    cr.set_source_rgb(*AMBER)
    cr.fill()
    cr.restore()


def slide_webcam(cr, h):
    sx, sy, sw, sh = monitor(cr, 400, 64, 220, 136)
    window_rows(cr, sx, sy, sw, sh)
    person(cr, sx + sw - 28, sy + sh - 26, 30, TEAL)
    # A voice line: the narration.
    cr.set_source_rgba(*WHITE, 0.9)
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(11):
        amplitude = 5 + 14 * abs(math.sin(i * 0.9))
        x = 420 + i * 12
        cr.move_to(x, 250 - amplitude)
        cr.line_to(x, 250 + amplitude)
        cr.stroke()
    cr.arc(402, 250, 9, 0, 2 * math.pi)
    cr.set_source_rgb(*CORAL)
    cr.fill()


def slide_modes(cr, h):
    """Three ways to record: full screen, a region, a single window."""
    cards = ((392, 70), (480, 98), (566, 70))
    for i, (x, y) in enumerate(cards):
        rounded(cr, x, y, 78, 108, 10)
        cr.set_source_rgba(1, 1, 1, 0.12)
        cr.fill()
        rounded(cr, x + 10, y + 14, 58, 40, 4)
        cr.set_source(linear(x, y, x + 78, y + 60, (0, rgba(VIOLET)), (1, rgba(TEAL))))
        cr.fill()
        if i == 0:
            capture_corners(cr, x + 6, y + 10, 66, 48, 8)
        elif i == 1:
            cr.set_dash([4, 3])
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(2)
            cr.rectangle(x + 20, y + 22, 30, 22)
            cr.stroke()
            cr.set_dash([])
        else:
            rounded(cr, x + 18, y + 20, 42, 28, 3)
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(2)
            cr.stroke()
        for j in range(2):
            rounded(cr, x + 12, y + 68 + j * 14, 54 - j * 18, 6, 3)
            cr.set_source_rgba(1, 1, 1, 0.5 - j * 0.2)
            cr.fill()
    record_dot(cr, 604, 228, 11)
    # A play triangle for the course being recorded.
    cr.move_to(414, 214)
    cr.line_to(414, 244)
    cr.line_to(440, 229)
    cr.close_path()
    cr.set_source_rgb(*WHITE)
    cr.fill()


def slide_export(cr, h):
    """A recording on a timeline, cut and ready to share."""
    sx, sy, sw, sh = monitor(cr, 400, 58, 220, 128)
    cr.rectangle(sx, sy, sw, sh)
    cr.set_source(linear(sx, sy, sx, sy + sh, (0, (0.16, 0.14, 0.36, 1)), (1, (0.10, 0.10, 0.22, 1))))
    cr.fill()
    cr.move_to(sx + sw / 2 - 12, sy + 28)
    cr.line_to(sx + sw / 2 - 12, sy + 64)
    cr.line_to(sx + sw / 2 + 18, sy + 46)
    cr.close_path()
    cr.set_source_rgb(*WHITE)
    cr.fill()
    for i, (w, c) in enumerate(((60, VIOLET), (44, TEAL), (70, CORAL))):
        x = sx + 10 + sum((60, 44, 70)[:i]) + i * 4
        rounded(cr, x, sy + sh - 30, w, 16, 4)
        cr.set_source_rgb(*c)
        cr.fill()
    cr.rectangle(sx + 92, sy + sh - 38, 2, 30)
    cr.set_source_rgb(*WHITE)
    cr.fill()
    # Share: an arrow leaving a box.
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    rounded(cr, 412, 226, 34, 26, 5)
    cr.stroke()
    cr.move_to(429, 238)
    cr.line_to(429, 210)
    cr.move_to(420, 219)
    cr.line_to(429, 210)
    cr.line_to(438, 219)
    cr.stroke()


def result_background(name, draw_badge):
    s, cr = surface(WIDTH, HEIGHT)
    cr.rectangle(0, 0, WIDTH, HEIGHT)
    cr.set_source_rgb(*PAPER)
    cr.fill()
    cr.rectangle(0, CAPTION, WIDTH, STAGE_BOTTOM - CAPTION)
    cr.set_source(linear(0, CAPTION, 0, STAGE_BOTTOM, (0, rgba(WHITE)), (1, rgba(PAPER))))
    cr.fill()
    caption_band(cr, WIDTH)
    draw_badge(cr, WIDTH / 2, 112)
    save(s, name)


def badge_disc(cr, cx, cy, color):
    cr.arc(cx, cy, 62, 0, 2 * math.pi)
    cr.set_source(radial(cx, cy, 62, (0, rgba(color, 0.16)), (1, rgba(color, 0))))
    cr.fill()
    cr.arc(cx, cy, 44, 0, 2 * math.pi)
    cr.set_source(linear(cx - 44, cy - 44, cx + 44, cy + 44,
                         (0, rgba(color)), (1, rgba(tuple(c * 0.8 for c in color)))))
    cr.fill()


def badge_done(cr, cx, cy):
    badge_disc(cr, cx, cy, TEAL)
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(8)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(cx - 18, cy + 1)
    cr.line_to(cx - 5, cy + 14)
    cr.line_to(cx + 20, cy - 12)
    cr.stroke()


def badge_offline(cr, cx, cy):
    badge_disc(cr, cx, cy, AMBER)
    cr.set_source_rgb(*WHITE)
    # A cloud.
    cr.arc(cx - 12, cy + 4, 12, math.pi / 2, 3 * math.pi / 2)
    cr.arc(cx + 2, cy - 6, 15, math.pi, 2 * math.pi)
    cr.arc(cx + 16, cy + 4, 12, 3 * math.pi / 2, math.pi / 2)
    cr.close_path()
    cr.fill()
    # Struck through.
    cr.set_source_rgb(*AMBER)
    cr.set_line_width(9)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(cx - 24, cy - 20)
    cr.line_to(cx + 26, cy + 24)
    cr.stroke()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(4)
    cr.move_to(cx - 24, cy - 20)
    cr.line_to(cx + 26, cy + 24)
    cr.stroke()


def badge_failed(cr, cx, cy):
    badge_disc(cr, cx, cy, CORAL)
    cr.set_source_rgb(*WHITE)
    # A package box with a cross.
    rounded(cr, cx - 20, cy - 16, 40, 34, 4)
    cr.set_line_width(4)
    cr.stroke()
    cr.move_to(cx - 20, cy - 6)
    cr.line_to(cx + 20, cy - 6)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(cx - 7, cy + 1)
    cr.line_to(cx + 7, cy + 13)
    cr.move_to(cx + 7, cy + 1)
    cr.line_to(cx - 7, cy + 13)
    cr.stroke()


# ---------------------------------------------------------------- dialogs and controls


def dialog_symbol(name, color, glyph):
    s, cr = surface(56, 56)
    cr.arc(28, 28, 27, 0, 2 * math.pi)
    cr.set_source(linear(0, 0, 56, 56, (0, rgba(color)), (1, rgba(tuple(c * 0.78 for c in color)))))
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    glyph(cr)
    save(s, name)


def question_mark(cr):
    cr.set_line_width(5.5)
    cr.arc(28, 22, 8.5, math.pi * 1.05, math.pi * 2.35)
    cr.line_to(28, 34)
    cr.stroke()
    cr.arc(28, 42.5, 3.3, 0, 2 * math.pi)
    cr.fill()


def exclamation_mark(cr):
    cr.set_line_width(6)
    cr.move_to(28, 14)
    cr.line_to(28, 33)
    cr.stroke()
    cr.arc(28, 42.5, 3.5, 0, 2 * math.pi)
    cr.fill()


def button_states(prefix, looks):
    """Nine-slice button faces (corner='8,8,8,8' in the layouts), 48 x 40."""
    for state, (fill, border) in looks.items():
        s, cr = surface(48, 40)
        rounded(cr, 0.5, 0.5, 47, 39, 8)
        cr.set_source(fill)
        cr.fill_preserve()
        if border:
            cr.set_source_rgba(*border)
            cr.set_line_width(1)
            cr.stroke()
        save(s, f"{prefix}_{state}.png")


def vertical(top, bottom):
    return linear(0, 0, 0, 40, (0, top), (1, bottom))


def solid(color, alpha=1.0):
    return cairo.SolidPattern(*color, alpha)


def title_button(name, draw_glyph, hot_fill):
    """Caption buttons: three 28 x 28 states side by side (normal, hot, pushed)."""
    s, cr = surface(84, 28)
    for i, fill in enumerate((None, hot_fill, tuple(c * 0.85 for c in hot_fill[:3]) + hot_fill[3:])):
        cr.save()
        cr.translate(i * 28, 0)
        if fill:
            rounded(cr, 1, 1, 26, 26, 6)
            cr.set_source_rgba(*fill)
            cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(1.6)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        draw_glyph(cr)
        cr.restore()
    save(s, name)


def glyph_min(cr):
    cr.move_to(9, 14.5)
    cr.line_to(19, 14.5)
    cr.stroke()


def glyph_close(cr):
    cr.move_to(9.5, 9.5)
    cr.line_to(18.5, 18.5)
    cr.move_to(18.5, 9.5)
    cr.line_to(9.5, 18.5)
    cr.stroke()


def glyph_max(cr):
    rounded(cr, 9.5, 9.5, 9, 9, 1.5)
    cr.stroke()


def glyph_restore(cr):
    rounded(cr, 8.5, 11.5, 8, 8, 1.5)
    cr.stroke()
    cr.move_to(11.5, 8.5)
    cr.line_to(19.5, 8.5)
    cr.line_to(19.5, 16.5)
    cr.stroke()


def check_boxes():
    """16 x 16: empty and ticked, each normal and hot."""
    for name, ticked, hot in (("check_normal.png", False, False), ("check_hot.png", False, True),
                              ("check_selected.png", True, False),
                              ("check_selectedhot.png", True, True)):
        s, cr = surface(16, 16)
        rounded(cr, 0.5, 0.5, 15, 15, 4)
        if ticked:
            cr.set_source_rgb(*(VIOLET_LIGHT if hot else VIOLET))
            cr.fill()
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(2)
            cr.set_line_cap(cairo.LINE_CAP_ROUND)
            cr.set_line_join(cairo.LINE_JOIN_ROUND)
            cr.move_to(4, 8.5)
            cr.line_to(7, 11.5)
            cr.line_to(12, 5)
            cr.stroke()
        else:
            cr.set_source_rgb(*WHITE)
            cr.fill_preserve()
            cr.set_source_rgb(*(VIOLET if hot else (0.62, 0.65, 0.70)))
            cr.set_line_width(1.2)
            cr.stroke()
        save(s, name)


def product_mark(size, name):
    """A lens with a record dot: the captions' mark (24) and the windows' icon (64)."""
    s, cr = surface(size, size)
    cr.scale(size / 24, size / 24)
    rounded(cr, 0, 0, 24, 24, 6)
    cr.set_source(linear(0, 0, 24, 24, (0, rgba(VIOLET)), (1, rgba(VIOLET_DARK))))
    cr.fill()
    cr.arc(12, 12, 6.5, 0, 2 * math.pi)
    cr.set_source_rgb(*WHITE)
    cr.fill()
    cr.arc(12, 12, 3.5, 0, 2 * math.pi)
    cr.set_source_rgb(*CORAL)
    cr.fill()
    save(s, name)


def small_icons():
    product_mark(24, "logo.png")
    product_mark(64, "icon.png")

    # A folder, for the folder browser button.
    s, cr = surface(16, 16)
    cr.set_source_rgb(*VIOLET)
    cr.move_to(1, 4)
    cr.line_to(6, 4)
    cr.line_to(7.5, 5.5)
    cr.line_to(15, 5.5)
    cr.line_to(15, 13.5)
    cr.line_to(1, 13.5)
    cr.close_path()
    cr.fill()
    cr.rectangle(1, 7, 14, 6.5)
    cr.set_source_rgb(*VIOLET_LIGHT)
    cr.fill()
    save(s, "folder.png")

    # Sliders, beside "Custom Installation".
    s, cr = surface(16, 16)
    cr.set_line_width(1.6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for y, knob in ((4, 10), (8, 5), (12, 11)):
        cr.set_source_rgb(*GREY)
        cr.move_to(2, y)
        cr.line_to(14, y)
        cr.stroke()
        cr.arc(knob, y, 2.2, 0, 2 * math.pi)
        cr.set_source_rgb(*VIOLET)
        cr.fill()
    save(s, "custom.png")

    # The feature badges under the slides: a diamond (quality) and a bolt (speed).
    s, cr = surface(16, 16)
    cr.move_to(8, 1.5)
    cr.line_to(14.5, 6)
    cr.line_to(8, 14.5)
    cr.line_to(1.5, 6)
    cr.close_path()
    cr.set_source(linear(0, 0, 16, 16, (0, rgba(VIOLET_LIGHT)), (1, rgba(VIOLET_DARK))))
    cr.fill()
    save(s, "badge_quality.png")
    s, cr = surface(16, 16)
    cr.move_to(9.5, 1)
    cr.line_to(3, 9)
    cr.line_to(7.5, 9)
    cr.line_to(6.5, 15)
    cr.line_to(13, 7)
    cr.line_to(8.5, 7)
    cr.close_path()
    cr.set_source_rgb(*AMBER)
    cr.fill()
    save(s, "badge_speed.png")


def progress_bar():
    """The bar's track and its filled part (590 x 10, drawn clipped to the value)."""
    s, cr = surface(590, 10)
    rounded(cr, 0, 0, 590, 10, 5)
    cr.set_source_rgb(0.914, 0.906, 0.992)
    cr.fill()
    save(s, "progress_bk.png")
    s, cr = surface(590, 10)
    rounded(cr, 0, 0, 590, 10, 5)
    cr.set_source(linear(0, 0, 590, 0, (0, rgba(VIOLET)), (0.6, rgba(VIOLET_LIGHT)), (1, rgba(TEAL))))
    cr.fill()
    save(s, "progress_fore.png")


def main():
    global SCALE
    os.makedirs(out_dir, exist_ok=True)
    for SCALE in (1, 2):
        draw_all()


def draw_all():
    main_background(HEIGHT, "Main.png")
    main_background(HEIGHT + CUSTOM_PANEL, "Main_Big.png")
    slide("Download_Pic1.png", slide_capture)
    slide("Download_Pic2.png", slide_webcam)
    slide("Download_Pic3.png", slide_modes)
    slide("Download_Pic4.png", slide_export)
    result_background("NetFaild.png", badge_offline)
    result_background("Download.png", badge_done)
    result_background("InstallFaild.png", badge_failed)
    dialog_symbol("inquiry.png", VIOLET, question_mark)
    dialog_symbol("Sigh.png", AMBER, exclamation_mark)
    button_states("btn_primary", {
        # White text needs 4.5:1 on every shade of the face (deeper than the accent).
        "normal": (vertical((0.478, 0.310, 0.902, 1), (0.376, 0.314, 0.910, 1)), None),
        "hot": (vertical((0.50, 0.33, 0.93, 1), (0.42, 0.35, 0.94, 1)), None),
        "pushed": (vertical(rgba(VIOLET_DARK), rgba(VIOLET_DARK)), None),
        "disabled": (solid((0.78, 0.77, 0.88)), None),
    })
    button_states("btn_secondary", {
        "normal": (solid(WHITE), rgba(LINE)),
        "hot": (solid((0.957, 0.953, 1.0)), rgba(VIOLET)),
        "pushed": (solid((0.914, 0.906, 0.992)), rgba(VIOLET_DARK)),
        "disabled": (solid(PANEL), rgba(LINE)),
    })
    title_button("btn_min.png", glyph_min, (1, 1, 1, 0.16))
    title_button("btn_max.png", glyph_max, (1, 1, 1, 0.16))
    title_button("btn_restore.png", glyph_restore, (1, 1, 1, 0.16))
    title_button("btn_close.png", glyph_close, (*CORAL, 1))
    check_boxes()
    small_icons()
    progress_bar()


if __name__ == "__main__":
    main()
