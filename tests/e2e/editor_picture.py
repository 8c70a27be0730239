#!/usr/bin/python3
"""What the editor should show, computed independently, and checks of screenshots against it.

The expected geometry is computed in double precision from the control
points alone: the closed uniform cubic B-spline and its subdivision rule,
written from the mathematics, not from the editor's code (harness.spline). A spline point
(x, y) is drawn at pixel (floor(x), floor(y)) of the window's client area.

Pictures are RGB uint8 arrays (height, width, 3) as the harness returns them.

How the toolkit draws decides how exact the checks can be. Through Xlib
(FLTK 1.3, and FLTK 1.4 built for X11 alone) every pixel of a line or a
circle is exactly one of the colours asked for, and only text is
antialiased; through GDI (FLTK 1.3 on Windows, FLTK 1.4 built without
GDI+) the same. Through Cairo (FLTK 1.4's default Linux build), GDI+ (its
default Windows build) and Quartz (macOS) everything is antialiased: a pixel on the border of a stroke is a blend of its colour and
what lies beneath. There a pixel counts as black or red when that colour
covers more than half of it, which puts the border where the ideal shape's
border is, to within half a pixel; colours are checked to be blends of the
three the program uses; and text cannot be told from the border of a circle
or an edge by its colour, only by where it lies (see text_mask).
"""

import os
import subprocess

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from harness import editor, spline

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (255, 0, 0)

START_POINTS = editor.START_POINTS

CURVE_WIDTH = 4
MARKER_SIZE = 8
NUMBER_FONT_SIZE = 12
FLATNESS = 0.5

# Set by CTest from the configure: "xlib" or "gdi" draw exact pixels,
# "cairo", "gdiplus" and "quartz" antialias.
DRAWING = os.environ.get("BSPLINE_FLTK_DRAWING", "xlib")
ANTIALIASED = DRAWING in ("cairo", "gdiplus", "quartz")
# GDI+ (as wine has it) sets the pixels of the 8-pixel circle one off from
# symmetric: its right and bottom halves lean inwards by a pixel in two rows.
# There the circle is checked for its size, round corners, white centre and
# the same shape at every point, not for symmetry.
SYMMETRIC_CIRCLES = DRAWING != "gdiplus"


# ---- the spline, in double precision (harness.spline) --------------------

closed_curve = spline.closed_curve


def pixel(point):
    """The pixel a spline point is drawn at: floor, not rounding."""
    return int(np.floor(point[0])), int(np.floor(point[1]))


# ---- colours -------------------------------------------------------------

def colour_mask(picture, rgb):
    """The pixels drawn in `rgb`: exactly that colour, or on antialiased
    drawing, for black and red, the pixels more than half covered by it."""
    if ANTIALIASED and rgb in (BLACK, RED):
        return coverage(picture, rgb) > 0.5
    return np.all(picture == np.array(rgb, dtype=np.uint8), axis=2)


def coverage(picture, rgb):
    """The share, 0 to 1, of each pixel covered by BLACK or RED ink, in a
    picture of blends of white, black and red."""
    r = picture[..., 0].astype(int)
    gb = np.maximum(picture[..., 1], picture[..., 2]).astype(int)
    if rgb == RED:
        return np.clip(r - gb, 0, 255) / 255.0
    if rgb == BLACK:
        return (255 - r) / 255.0
    raise ValueError("coverage of black or red only, not %s" % (rgb,))


def text_mask(picture, points=None):
    """Anti-aliased text pixels.

    Through Xlib: blends of red into white, neither pure red nor white.
    Antialiased drawing blends the borders of circles and edges the same way,
    so there text is every pixel with any red in it away from the circles and
    the polygon edges of `points`, which must then be given.
    """
    if ANTIALIASED:
        if points is None:
            raise ValueError("on antialiased drawing text is found by where the points are")
        return (coverage(picture, RED) > 0) & ~around_controls(picture.shape, points)
    r = picture[..., 0].astype(int)
    g = picture[..., 1].astype(int)
    b = picture[..., 2].astype(int)
    return (r == 255) & (g == b) & (g > 0) & (g < 255)


def numbers_hidden(picture, points=None):
    """No text in the picture; `points` as for text_mask."""
    return not text_mask(picture, points).any()


def numbers_hidden_at(points):
    """numbers_hidden for `points`, as a test of a picture."""
    return lambda picture: numbers_hidden(picture, points)


def tinted_red(picture):
    """Every pixel where red or text may be drawn: red and text pixels, or
    on antialiased drawing, every pixel with any red in it."""
    if ANTIALIASED:
        return coverage(picture, RED) > 0
    return colour_mask(picture, RED) | text_mask(picture)


def around_controls(shape, points):
    """The pixels that the circles of `points`, or the 1-pixel polygon edges
    between them, cover at least in part (so also their antialiased
    borders)."""
    height, width = shape[:2]
    mask = np.zeros((height, width), dtype=bool)
    xy = np.floor(np.asarray(points, dtype=float)).astype(int)
    half = MARKER_SIZE // 2
    for dy in range(-half, half):
        for dx in range(-half, half):
            _mark(mask, xy[:, 0] + dx, xy[:, 1] + dy)
    # A 1-pixel line touches a pixel when the pixel's centre lies closer to
    # it than half the line's width plus the pixel's half extent across the
    # line: 0.5 + (|nx| + |ny|) / 2 for the line's unit normal n. The edges
    # join pixel centres. Each edge is sampled every quarter pixel or closer,
    # and the pixels around each sample are tested.
    starts, ends = xy[:-1] + 0.5, xy[1:] + 0.5
    direction = ends - starts
    length = np.hypot(*direction.T)
    keep = length > 0
    starts, direction, length = starts[keep], direction[keep], length[keep]
    normal = np.stack([-direction[:, 1], direction[:, 0]], axis=1) / length[:, None]
    reach = 0.5 + 0.5 * np.abs(normal).sum(axis=1)
    steps = np.ceil(4 * length).astype(int) + 1
    edge = np.repeat(np.arange(len(steps)), steps)
    first_sample = np.cumsum(steps) - steps
    t = ((np.arange(len(edge)) - first_sample[edge]) / (steps[edge] - 1))[:, None]
    samples = starts[edge] + t * direction[edge]
    base = np.floor(samples).astype(int)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            cells = base + (dx, dy)
            distance = np.abs(((cells + 0.5 - starts[edge]) * normal[edge]).sum(axis=1))
            near = distance < reach[edge]
            _mark(mask, cells[near, 0], cells[near, 1])
    return mask


def _mark(mask, xs, ys):
    inside = (xs >= 0) & (xs < mask.shape[1]) & (ys >= 0) & (ys < mask.shape[0])
    mask[ys[inside], xs[inside]] = True


def foreign_colours(picture):
    """The pixels of colours the program does not draw: through Xlib, none of
    white, black, pure red or red-on-white text; on antialiased drawing, no
    blend of white, black and red."""
    if ANTIALIASED:
        r = picture[..., 0].astype(int)
        g = picture[..., 1].astype(int)
        b = picture[..., 2].astype(int)
        return np.argwhere(~((g == b) & (r >= g)))
    known = (colour_mask(picture, WHITE) | colour_mask(picture, BLACK)
             | colour_mask(picture, RED) | text_mask(picture))
    return np.argwhere(~known)


# ---- the curve ------------------------------------------------------------

def _nearest_distances(from_points, to_points, chunk=400):
    """For each of from_points, the distance to the nearest of to_points."""
    result = np.empty(len(from_points))
    for start in range(0, len(from_points), chunk):
        block = from_points[start:start + chunk]
        d2 = ((block[:, None, :] - to_points[None, :, :]) ** 2).sum(axis=2)
        result[start:start + chunk] = np.sqrt(d2.min(axis=1))
    return result


# How far a curve pixel's centre may lie from the true curve: half the
# stroke width, plus up to one pixel in x and in y lost to the floor of each
# vertex, plus the chord's deviation from the curve (the flatness tolerance).
CURVE_REACH = CURVE_WIDTH / 2 + np.sqrt(2) + FLATNESS


def stray_curve_pixels(picture, points):
    """Black pixels farther from the curve of `points` than the stroke can reach.

    Returns (their (x, y) positions, the largest distance found).
    """
    black = np.argwhere(colour_mask(picture, BLACK))[:, ::-1].astype(float)  # (x, y)
    if len(black) == 0:
        return black, 0.0
    distances = _nearest_distances(black + 0.5, closed_curve(points))
    return black[distances > CURVE_REACH], float(distances.max())


def uncovered_curve_samples(picture, points, reach=2.5):
    """Curve samples inside the picture with no black pixel centre within `reach`.

    Pure red pixels count as cover too: circles and edges are drawn over the curve.
    """
    height, width = picture.shape[:2]
    inked = colour_mask(picture, BLACK) | colour_mask(picture, RED)
    samples = closed_curve(points, per_segment=200)
    offsets = np.arange(-3, 4)
    missing = []
    for x, y in samples:
        if not (3 <= x < width - 3 and 3 <= y < height - 3):
            continue
        cols = int(np.floor(x)) + offsets
        rows = int(np.floor(y)) + offsets
        window = inked[np.ix_(rows, cols)]
        ys, xs = np.nonzero(window)
        centres = np.stack([cols[xs] + 0.5, rows[ys] + 0.5], axis=1)
        if len(centres) == 0 or np.hypot(*(centres - (x, y)).T).min() > reach:
            missing.append((x, y))
    return missing


def stroke_runs(picture, points):
    """Stroke widths across the curve where it runs nearly horizontally or vertically.

    For each such sample the length of the run of black pixels through it,
    counted across the curve (down a column for a horizontal stretch, along a
    row for a vertical one). On antialiased drawing the run is that of pixels
    with any black in them, and its width the black they hold, rounded.
    """
    if ANTIALIASED:
        ink = coverage(picture, BLACK)
        black = ink > 0
    else:
        ink = black = colour_mask(picture, BLACK)
    samples = closed_curve(points, per_segment=400)
    tangents = np.roll(samples, -1, axis=0) - np.roll(samples, 1, axis=0)
    runs = []
    for (x, y), (dx, dy) in zip(samples, tangents):
        if abs(dy) < 0.05 * abs(dx):
            column = int(np.floor(x))
            line, weights, at = black[:, column], ink[:, column], int(np.floor(y))
        elif abs(dx) < 0.05 * abs(dy):
            row = int(np.floor(y))
            line, weights, at = black[row, :], ink[row, :], int(np.floor(x))
        else:
            continue
        low, high = _run(line, at)
        runs.append(int(round(weights[low:high].sum())))
    return runs


def _run(line, at):
    """[low, high) of the run of True in `line` that contains or is next to
    index `at`; empty when there is none within 3."""
    hits = [i for i in range(at - 3, at + 4) if 0 <= i < len(line) and line[i]]
    if not hits:
        return at, at
    low = high = hits[0]
    while low > 0 and line[low - 1]:
        low -= 1
    while high < len(line) - 1 and line[high + 1]:
        high += 1
    return low, high + 1


# ---- circles ----------------------------------------------------------------

def marker_box(point):
    """(left, top, right, bottom), inclusive, of the circle drawn around a point."""
    x, y = pixel(point)
    half = MARKER_SIZE // 2
    return x - half, y - half, x + half - 1, y + half - 1


def ring_template(picture, point, isolated=True):
    """The pure-red pattern of the circle around `point`, checked to be a circle outline.

    Call it where no other red crosses the marker box; `isolated` also
    requires that nothing red lies right next to it. Returns a
    (MARKER_SIZE, MARKER_SIZE) bool array; raises AssertionError with the
    reason when the pattern is not an unfilled circle.
    """
    left, top, right, bottom = marker_box(point)
    red = colour_mask(picture, RED)
    around = red[top - 2:bottom + 3, left - 2:right + 3]
    ring = red[top:bottom + 1, left:right + 1]
    if isolated and around.sum() != ring.sum():
        raise AssertionError("red pixels next to the circle box at %s" % (point,))
    ys, xs = np.nonzero(ring)
    if len(xs) == 0 or (xs.min(), xs.max(), ys.min(), ys.max()) != (0, MARKER_SIZE - 1, 0, MARKER_SIZE - 1):
        raise AssertionError("the circle at %s does not span exactly %dx%d pixels from (%d, %d)"
                             % (point, MARKER_SIZE, MARKER_SIZE, left, top))
    # On antialiased drawing a number may tint the circle's top row (see
    # number_box); next to one the shape is judged between the top and
    # bottom rows.
    if not SYMMETRIC_CIRCLES:
        symmetric = True
    elif ANTIALIASED and not isolated:
        middle = ring[1:-1]
        symmetric = np.array_equal(middle, middle[::-1, :]) and np.array_equal(middle, middle[:, ::-1])
    else:
        symmetric = (np.array_equal(ring, ring[::-1, :]) and np.array_equal(ring, ring[:, ::-1])
                     and np.array_equal(ring, ring.T))
    if not symmetric:
        raise AssertionError("the circle at %s is not symmetric:\n%s" % (point, ring.astype(int)))
    if ring[0, 0] or ring[0, -1] or ring[-1, 0] or ring[-1, -1]:
        raise AssertionError("the marker at %s has square corners" % (point,))
    inside = interior(ring)
    box = picture[top:bottom + 1, left:right + 1]
    if not inside.any() or not np.all(box[white_cells(inside)] == 255):
        raise AssertionError("the circle at %s is not an outline with a white centre" % (point,))
    return ring


def interior(ring):
    """The cells of a box not reachable from its border without crossing the ring."""
    outside = np.zeros_like(ring)
    outside[0, :] = ~ring[0, :]
    outside[-1, :] = ~ring[-1, :]
    outside[:, 0] |= ~ring[:, 0]
    outside[:, -1] |= ~ring[:, -1]
    while True:
        grown = outside.copy()
        grown[1:, :] |= outside[:-1, :]
        grown[:-1, :] |= outside[1:, :]
        grown[:, 1:] |= outside[:, :-1]
        grown[:, :-1] |= outside[:, 1:]
        grown &= ~ring
        if np.array_equal(grown, outside):
            return ~ring & ~outside
        outside = grown


def white_cells(inside):
    """The cells of a circle's interior that must be pure white: all of them
    through Xlib; on antialiased drawing those not next to the ring, whose
    border tints its neighbours."""
    if not ANTIALIASED:
        return inside
    eroded = inside.copy()
    eroded[1:, :] &= inside[:-1, :]
    eroded[:-1, :] &= inside[1:, :]
    eroded[:, 1:] &= inside[:, :-1]
    eroded[:, :-1] &= inside[:, 1:]
    return eroded


def rings_at(picture, template_point, points):
    """Where the circle drawn around template_point, repeated around each of
    `points`, puts red in the picture: (surely red, surely not red) masks.

    Through Xlib one is the other's complement. On antialiased drawing the
    circle's red cover is repeated, and where circles overlap their covers
    blend as paint does; a pixel whose blended cover lies within
    BLEND_SLACK of a half is neither.
    """
    left, top, right, bottom = marker_box(template_point)
    template = coverage(picture, RED) if ANTIALIASED else colour_mask(picture, RED).astype(float)
    template = template[top:bottom + 1, left:right + 1]
    height, width = picture.shape[:2]
    clear = np.ones((height, width))  # the share no circle covers
    for point in points:
        left, top, _, _ = marker_box(point)
        y0, y1 = max(top, 0), min(top + MARKER_SIZE, height)
        x0, x1 = max(left, 0), min(left + MARKER_SIZE, width)
        if y0 < y1 and x0 < x1:
            clear[y0:y1, x0:x1] *= 1 - template[y0 - top:y1 - top, x0 - left:x1 - left]
    cover = 1 - clear
    return cover > 0.5 + BLEND_SLACK, cover < 0.5 - BLEND_SLACK


# How far from a half the blended red cover of overlapping circles must be
# to be sure which side of it the drawn pixel falls on: 8-bit blending
# rounds each layer.
BLEND_SLACK = 0.05 if ANTIALIASED else 0.0


# ---- polygon edges ----------------------------------------------------------

def segment_samples(a, b, margin):
    """Points every half pixel along a -> b (pixel positions), `margin` pixels from each end."""
    a = np.asarray(pixel(a), dtype=float)
    b = np.asarray(pixel(b), dtype=float)
    length = np.hypot(*(b - a))
    steps = np.arange(margin, length - margin, 0.5)
    return [tuple(a + (b - a) * s / length) for s in steps]


def gaps_along(picture, a, b, margin=5):
    """The samples along the edge a -> b that have no pure red pixel within a pixel."""
    red = colour_mask(picture, RED)
    return [s for s in segment_samples(a, b, margin) if not _near(red, s)]


def red_along(picture, a, b, margin=5):
    """The samples along a -> b that do have a pure red pixel within a pixel."""
    red = colour_mask(picture, RED)
    return [s for s in segment_samples(a, b, margin) if _near(red, s)]


def _near(mask, point, radius=1):
    x, y = int(round(point[0])), int(round(point[1]))
    return mask[max(0, y - radius):y + radius + 1, max(0, x - radius):x + radius + 1].any()


def distance_to_segment(xy, a, b):
    """Distances of pixel positions xy (k, 2) to the segment a -> b."""
    a = np.asarray(a, dtype=float)
    b = np.asarray(b, dtype=float)
    ab = b - a
    t = np.clip(((xy - a) @ ab) / max(ab @ ab, 1e-12), 0, 1)
    return np.hypot(*(xy - (a + t[:, None] * ab)).T)


# ---- numbers ------------------------------------------------------------------

def number_box(point, index):
    """Generous (left, top, right, bottom) of where the number of a point may be drawn."""
    x, y = pixel(point)
    left, baseline = x - MARKER_SIZE // 2, y - MARKER_SIZE // 2
    # Digits end on the baseline; the circle's top row is the baseline row.
    # Pango (the Cairo build) places text up to a pixel lower than Xft, so
    # there the digits reach into that row.
    bottom = baseline if ANTIALIASED else baseline - 1
    return left - 2, baseline - 2 * NUMBER_FONT_SIZE, left + NUMBER_FONT_SIZE * len(str(index)), bottom


def helvetica_file(env):
    """The font file that fontconfig gives for FL_HELVETICA in the environment
    `env`, as the toolkit's text uses it: pass the X server's, whose fontconfig
    configuration the program uses too.

    FLTK's Xft text asks for Helvetica; its Pango text (the Cairo build) asks
    for the family Sans.
    """
    family = "Sans" if ANTIALIASED else "Helvetica"
    return subprocess.run(["fc-match", "-f", "%{file}", family], env=env, capture_output=True,
                          check=True, timeout=30).stdout.decode()


def expected_number_ink(point, index, font_file):
    """(left, top, right, bottom) of the ink of the number drawn with its left end 4
    pixels left of the point and its baseline 4 pixels above it, in Helvetica 12."""
    x, y = pixel(point)
    font = ImageFont.truetype(font_file, NUMBER_FONT_SIZE)
    canvas = Image.new("L", (x + 64, y + 64), 0)
    ImageDraw.Draw(canvas).text((x - MARKER_SIZE // 2, y - MARKER_SIZE // 2), str(index),
                                font=font, fill=255, anchor="ls")
    return ink_box(np.asarray(canvas) > 0)


# How far, in pixels, a number's ink may lie from where PIL puts it: Xft
# and PIL place glyphs alike, Pango up to a pixel lower (see number_box).
TEXT_SLACK = 1 if ANTIALIASED else 0


def box_offset(found, expected):
    """The largest difference between the sides of two (left, top, right, bottom) boxes."""
    if found is None or expected is None:
        return float("inf") if found != expected else 0
    return max(abs(a - b) for a, b in zip(found, expected))


def ink_box(mask):
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max())


# ---- the title bar ------------------------------------------------------------

def title_ink_size(bar, contrast=96, gap=8):
    """(width, height) of the ink around the middle of a title bar picture: the
    title, as desktops centre it, without the buttons at the ends (ink farther
    than `gap` columns from the rest). Ink is what stands out from the bar's
    commonest colour by more than `contrast` in a channel, dark text on a
    light bar or light on a dark one. None when there is none."""
    background = np.median(bar.reshape(-1, 3), axis=0)
    ink = (np.abs(bar.astype(int) - background) > contrast).any(axis=2)
    columns = np.flatnonzero(ink.any(axis=0))
    middle = bar.shape[1] // 2
    groups = np.split(columns, np.flatnonzero(np.diff(columns) > gap) + 1)
    text = [g for g in groups if len(g) and g[0] - gap <= middle <= g[-1] + gap]
    if not text:
        return None
    left, top, right, bottom = ink_box(ink[:, text[0][0]:text[0][-1] + 1])
    return right - left + 1, bottom - top + 1


def title_sizes(title, font_file, points=range(8, 17)):
    """(width, height) of the ink of `title` in the font at each of the sizes
    a desktop's title bar may use."""
    sizes = []
    for size in points:
        font = ImageFont.truetype(font_file, size)
        canvas = Image.new("L", (40 * size, 4 * size), 0)
        ImageDraw.Draw(canvas).text((size, size), title, font=font, fill=255)
        left, top, right, bottom = ink_box(np.asarray(canvas) > 127)
        sizes.append((right - left + 1, bottom - top + 1))
    return sizes


def same_text_size(found, expected):
    """Whether ink of `found` size can be text of `expected` size: as high to
    within a pixel, as wide to within a pixel, or up to three wider where the
    text is drawn bold (made bold from the regular font, which is all the
    pinned fonts hold)."""
    return abs(found[1] - expected[1]) <= 1 and -1 <= found[0] - expected[0] <= 3
