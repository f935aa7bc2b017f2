#!/usr/bin/env python3
"""Draws the program's artwork (our own): the logo strip of the fixed windows, the program icon,
the tray animation frames, the registry browser's pictures and those of its toolbar. Output goes to res/art/; the files are committed, so the build
needs no image tools. Run again after changing the drawing."""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), '..', 'res', 'art')

BLUE = (50, 134, 180)
ORANGE = (242, 197, 13)
CREAM = (255, 245, 223)
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def in_hex(x, y, cx, cy, r):
    dx, dy = abs(x - cx), abs(y - cy)
    h = r * math.sqrt(3) / 2
    return dy <= h and dx <= r - dy / math.sqrt(3)


def honeycomb(x, y, r, ox=0.0, oy=0.0):
    """Returns (inside a cell, edge strength) for a honeycomb of cell radius r."""
    w = 1.5 * r
    h = math.sqrt(3) * r
    col = math.floor((x - ox) / w)
    best = None
    for c in (col - 1, col, col + 1):
        cx = ox + c * w
        shift = (h / 2) if c % 2 else 0.0
        row = math.floor((y - oy - shift) / h)
        for rr in (row - 1, row, row + 1):
            cy = oy + shift + rr * h
            d = math.hypot(x - cx, y - cy)
            if best is None or d < best[0]:
                best = (d, cx, cy, c, rr)
    return best


def write_bmp(path, w, h, pixel):
    row_size = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b'\0' * (row_size - w * 3)
        data += row
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def icon_image(size, pixel):
    """32-bit BGRA DIB for an .ico entry (with an all-zero AND mask)."""
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    andmask = b'\0' * (mask_row * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return info + bytes(xor) + andmask


def write_ico(path, sizes, pixel):
    images = [icon_image(s, pixel) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


def logo_pixel(x, y):
    # A column of hexagonal cells fading from blue at the top into cream, three cells in orange:
    # the "kept" parts of the hive.
    t = y / 379.0
    base = mix(BLUE, CREAM, t ** 0.8)
    d, cx, cy, c, r = honeycomb(x, y, 26.0, 8.0, 10.0)
    inner = in_hex(x, y, cx, cy, 22.5)
    if (c, r) in ((2, 3), (3, 5), (4, 4), (1, 8)):
        fill = mix(ORANGE, WHITE, 0.15 + 0.4 * t)
    else:
        fill = mix(base, WHITE, 0.18)
    return fill if inner else mix(base, (255, 255, 255), 0.55)


def icon_pixel_factory(phase=None):
    def pixel(x, y, size):
        s = size / 32.0
        cx, cy = 15.5 * s, 15.5 * s
        cells = [(0, 0), (-7.5, -4.33), (7.5, -4.33), (-7.5, 4.33), (7.5, 4.33), (0, -8.66), (0, 8.66)]
        for i, (dx, dy) in enumerate(cells):
            if in_hex(x + 0.5, y + 0.5, cx + dx * s, cy + dy * s, 4.6 * s):
                lit = (i == 0) if phase is None else (i == 0 or i == 1 + phase % 6)
                colour = ORANGE if lit else BLUE
                return colour + (255,)
        return (0, 0, 0, 0)
    return pixel


def browser_pixel_factory(kind):
    """The registry browser's pictures, drawn on a 16-unit grid: a computer, a folder, a folder
    with a magnifying glass (the selected key) and a value."""
    DARK = (30, 90, 125)
    def pixel(x, y, size):
        u = (x + 0.5) * 16.0 / size
        v = (y + 0.5) * 16.0 / size
        edge = 16.0 / size  # one pixel in grid units
        if kind == 'computer':
            if 1.5 <= u <= 14.5 and 1.5 <= v <= 10.5:
                inner = 2.5 <= u <= 13.5 and 2.5 <= v <= 9.5
                return (mix(BLUE, WHITE, 0.45) if inner else DARK) + (255,)
            if 6.5 <= u <= 9.5 and 10.5 < v <= 12.5:
                return DARK + (255,)
            if 3.5 <= u <= 12.5 and 12.5 < v <= 14.5:
                return BLUE + (255,)
            return (0, 0, 0, 0)
        if kind == 'value':
            if 2.5 <= u <= 13.5 and 1.5 <= v <= 14.5:
                border = u < 2.5 + edge or u > 13.5 - edge or v < 1.5 + edge or v > 14.5 - edge
                if border:
                    return DARK + (255,)
                if 4.5 <= u <= 11.5 and any(r <= v <= r + 1.2 for r in (4.0, 7.0, 10.0)):
                    return (ORANGE if v < 6 else BLUE) + (255,)
                return WHITE + (255,)
            return (0, 0, 0, 0)
        # folders
        glass = kind == 'folder-open'
        if glass:
            d = math.hypot(u - 10.5, v - 9.5)
            if 2.2 <= d <= 3.6:
                return DARK + (255,)
            if d < 2.2:
                return mix(WHITE, BLUE, 0.2) + (255,)
            if 12.5 <= u <= 15.5 and 11.5 <= v <= 15.5 and abs((u - 12.5) - (v - 11.5)) < 1.1:
                return DARK + (255,)
        if 1.5 <= u <= 7.0 and 2.5 <= v <= 4.5:
            return mix(ORANGE, DARK, 0.25) + (255,)
        if 1.5 <= u <= 14.5 and 4.0 <= v <= 13.5:
            border = u < 1.5 + edge or u > 14.5 - edge or v < 4.0 + edge or v > 13.5 - edge
            return (mix(ORANGE, DARK, 0.35) if border else ORANGE) + (255,)
        return (0, 0, 0, 0)
    return pixel


def toolbar_pixel_factory(kind):
    """The pictures of the browser's toolbar, drawn on a 16-unit grid and smoothed by sampling each
    pixel 4 x 4 times: two arrows chasing round a circle (read the tree afresh), an arrow down into
    a tray (import a file), an arrow to the right (go to the typed key)."""
    DARK = (30, 90, 125)

    def refresh(u, v):
        d = math.hypot(u - 8.0, v - 8.0)
        angle = math.degrees(math.atan2(v - 8.0, u - 8.0)) % 360.0
        # Two arcs, each ending in an arrow head that points along the circle (clockwise).
        for start, colour in ((200.0, BLUE), (20.0, ORANGE)):
            span = (angle - start) % 360.0
            if 4.0 <= d <= 6.2 and span <= 118.0:
                return colour
            # The head: a triangle at the end of the arc, across the ring, pointing on.
            tip = math.radians(start + 162.0)
            base = math.radians(start + 118.0)
            ax, ay = 8.0 + 5.1 * math.cos(tip), 8.0 + 5.1 * math.sin(tip)
            bx, by = 8.0 + 1.8 * math.cos(base), 8.0 + 1.8 * math.sin(base)
            cx, cy = 8.0 + 8.4 * math.cos(base), 8.0 + 8.4 * math.sin(base)
            if in_triangle(u, v, (ax, ay), (bx, by), (cx, cy)):
                return colour
        return None

    def import_(u, v):
        # The tray: an open box at the bottom.
        if 1.5 <= u <= 14.5 and 9.5 <= v <= 14.5:
            inside = 3.0 <= u <= 13.0 and v < 13.0
            if not inside:
                return DARK
        # The arrow: a shaft from the top, its head reaching into the tray.
        if 6.5 <= u <= 9.5 and 0.5 <= v <= 7.0:
            return ORANGE
        if in_triangle(u, v, (3.5, 6.5), (12.5, 6.5), (8.0, 11.5)):
            return ORANGE
        return None

    def goto(u, v):
        if 1.5 <= u <= 9.0 and 6.0 <= v <= 10.0:
            return BLUE
        if in_triangle(u, v, (8.0, 2.0), (8.0, 14.0), (14.8, 8.0)):
            return BLUE
        return None

    shape = {'refresh': refresh, 'import': import_, 'goto': goto}[kind]

    def pixel(x, y, size):
        hits = []
        for sy in range(4):
            for sx in range(4):
                u = (x + (sx + 0.5) / 4) * 16.0 / size
                v = (y + (sy + 0.5) / 4) * 16.0 / size
                colour = shape(u, v)
                if colour is not None:
                    hits.append(colour)
        if not hits:
            return (0, 0, 0, 0)
        colour = tuple(int(round(sum(c[i] for c in hits) / len(hits))) for i in range(3))
        return colour + (int(round(255 * len(hits) / 16)),)
    return pixel


def in_triangle(u, v, a, b, c):
    def side(p, q):
        return (u - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (v - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, 'logo.bmp'), 200, 380, logo_pixel)
    write_ico(os.path.join(OUT, 'hivekeep.ico'), [16, 32, 48], icon_pixel_factory())
    for i in range(6):
        write_ico(os.path.join(OUT, f'tray{i}.ico'), [16], icon_pixel_factory(i))
    for kind in ('computer', 'folder', 'folder-open', 'value'):
        write_ico(os.path.join(OUT, f'reg-{kind}.ico'), [16, 24, 32], browser_pixel_factory(kind))
    for kind in ('refresh', 'import', 'goto'):
        write_ico(os.path.join(OUT, f'bar-{kind}.ico'), [16, 24, 32], toolbar_pixel_factory(kind))


if __name__ == '__main__':
    main()
