# Reading the frames a headless run dumps: pixels of the 24-bit BMP, screen regions given as
# fractions, and the text of the game's own demo font read back from the places of its pixels.
import struct

# The demo font's 5x7 glyphs of the digits, the time's punctuation and the capitals, bit 4 the
# leftmost column.
GLYPHS = {
    "0": [0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E], "1": [0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "2": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F], "3": [0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E],
    "4": [0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02], "5": [0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E],
    "6": [0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E], "7": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08],
    "8": [0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E], "9": [0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C],
    ":": [0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00], ".": [0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C],
    "A": [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11], "B": [0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E],
    "C": [0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E], "D": [0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C],
    "E": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F], "F": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10],
    "G": [0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F], "H": [0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "I": [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E], "J": [0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C],
    "K": [0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11], "L": [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F],
    "M": [0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11], "N": [0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11],
    "O": [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E], "P": [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10],
    "Q": [0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D], "R": [0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11],
    "S": [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E], "T": [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04],
    "U": [0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E], "V": [0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04],
    "W": [0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A], "X": [0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11],
    "Y": [0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04], "Z": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F],
}


def _trimmed(rows):
    columns = [c for c in range(5) if any(r >> (4 - c) & 1 for r in rows)]
    return tuple(tuple(r >> (4 - c) & 1 for c in range(columns[0], columns[-1] + 1)) for r in rows)


_PATTERNS = {_trimmed(rows): character for character, rows in GLYPHS.items()}


def load(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3

    def pixel(x, y):  # y from the top; the rows are stored bottom-up
        at = offset + stride * (abs(height) - 1 - y) + 3 * x
        return data[at + 2], data[at + 1], data[at]
    return width, abs(height), pixel


def save_x_window(screen, left, top, width, height, path):
    """Writes a window's part of the X screen that Xvfb -fbdir keeps (a window dump of 32-bit
    pixels) as the 24-bit BMP the other helpers read."""
    data = open(screen, "rb").read()
    fields = struct.unpack_from(">25I", data)
    header, byte_order, bits, stride, colours = fields[0], fields[7], fields[11], fields[12], fields[19]
    if bits != 32:
        raise ValueError(f"{screen}: {bits} bits a pixel")
    start = header + 12 * colours
    order = "<" if byte_order == 0 else ">"
    row_size = (width * 3 + 3) & ~3
    rows = []
    for y in range(top + height - 1, top - 1, -1):
        row = bytearray()
        for x in range(left, left + width):
            value, = struct.unpack_from(order + "I", data, start + stride * y + 4 * x)
            row += bytes((value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF))
        rows.append(bytes(row) + b"\0" * (row_size - len(row)))
    image = b"".join(rows)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + len(image), 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 0, 0, 0, 0) + image)


def region(path, x0, y0, x1, y1):
    width, height, pixel = load(path)
    return [pixel(x, y) for y in range(int(y0 * height), int(y1 * height))
            for x in range(int(x0 * width), int(x1 * width))]


def count(pixels, test):
    return sum(1 for p in pixels if test(*p))


def white(r, g, b):
    return min(r, g, b) >= 248


def read_text(path, x0, y0, x1, y1, ink=white):
    """The characters in the region, left to right; '?' for a shape that is none of GLYPHS."""
    width, height, pixel = load(path)
    xs = range(int(x0 * width), int(x1 * width))
    ys = range(int(y0 * height), int(y1 * height))
    dots = {(x, y) for y in ys for x in xs if ink(*pixel(x, y))}
    if not dots:
        return ""
    top = min(y for _, y in dots)
    scale = (max(y for _, y in dots) - top + 1) // 7
    if scale < 1:
        return "?"
    columns = sorted({x for x, _ in dots})
    text = ""
    start = previous = columns[0]

    def glyph(start, end, across):
        return _PATTERNS.get(tuple(tuple(1 if (column, top + r * scale) in dots else 0
                                         for column in range(start, end + 1, across)) for r in range(7)))

    for x in columns[1:] + [None]:
        if x is not None and x == previous + 1:
            previous = x
            continue
        # A font may be narrower than it is tall: the glyph's columns are tried at each width.
        text += next((g for g in (glyph(start, previous, across) for across in range(scale, 0, -1)) if g), "?")
        if x is not None:
            start = previous = x
    return text


def _fits(pixel, pattern, x, y, scale, ink, stray=0):
    """Whether the glyph pattern's cells, scale pixels wide, are inked and blank as it has them
    from (x, y), but for at most `stray` blank cells inked."""
    strays = 0
    for r, row in enumerate(pattern):
        for c, bit in enumerate(row):
            if ink(*pixel(x + c * scale, y + r * scale)) != bool(bit):
                strays += 1
                if bit or strays > stray:
                    return False
    return True


def glyph_scale(path, x, y, ink=white):
    """The scale (1 to 3) of a glyph of GLYPHS whose top row and left column start at (x, y), or
    None."""
    width, height, pixel = load(path)
    return next((scale for scale in (1, 2, 3) for pattern in _PATTERNS
                 if x + len(pattern[0]) * scale <= width and y + 7 * scale <= height
                 and _fits(pixel, pattern, x, y, scale, ink)), None)


def shows_text(path, x0, y0, x1, y1, text, ink=white, stray=0):
    """Whether the region shows the line of GLYPHS given, each glyph's cells inked and blank as its
    pattern has them, a glyph following the one before within six cells. Ink around the glyphs
    (a bright scene behind the text) does not count against it, where it would garble read_text;
    nor, with `stray`, as many blank cells of a glyph inked by a bright edge of the scene crossing
    it. No glyph is another with fewer than three cells more inked, so up to two never read one
    for another."""
    width, height, pixel = load(path)
    left, right = int(x0 * width), int(x1 * width)
    top, bottom = int(y0 * height), int(y1 * height)
    patterns = [_trimmed(GLYPHS[character]) for character in text]

    def fits(pattern, x, y, scale):
        return x + len(pattern[0]) * scale <= right and _fits(pixel, pattern, x, y, scale, ink, stray)

    def rest_fits(x, y, scale):
        for pattern in patterns[1:]:
            x = next((n for n in range(x, x + 6 * scale) if fits(pattern, n, y, scale)), None)
            if x is None:
                return False
            x += len(pattern[0]) * scale
        return True

    return any(fits(patterns[0], x, y, scale) and rest_fits(x + len(patterns[0][0]) * scale, y, scale)
               for scale in (1, 2, 3) for y in range(top, bottom - 7 * scale + 1) for x in range(left, right))


def text_lines(path, x0, y0, x1, y1, ink=white):
    """The lines of text in the region, top to bottom, each read as read_text reads it; a line is
    a run of rows with ink in them."""
    width, height, pixel = load(path)
    xs = range(int(x0 * width), int(x1 * width))
    inked = [y for y in range(int(y0 * height), int(y1 * height)) if any(ink(*pixel(x, y)) for x in xs)]
    lines = []
    for y in inked:
        if lines and y <= lines[-1][1] + 2:
            lines[-1][1] = y
        else:
            lines.append([y, y])
    return [read_text(path, x0, top / height, x1, (bottom + 1) / height, ink) for top, bottom in lines]


def school_verdict(path):
    """The word of the verdict picture on the rally school's marks page, inside the picture's frame
    at (236, 320) of 640 x 480."""
    return read_text(path, 0.375, 0.675, 0.61, 0.78)


def hundredths(text):
    """'mm:ss.hh' as hundredths of a second, or None."""
    try:
        minutes, rest = text.split(":")
        seconds, fraction = rest.split(".")
        return (int(minutes) * 60 + int(seconds)) * 100 + int(fraction)
    except ValueError:
        return None


def stage_clock(path):
    """The stage time at the bottom left of a one-player view, in hundredths."""
    return hundredths(read_text(path, 0.0, 0.885, 0.3, 0.93))


def main_menu(path):
    """The front end's main menu shows the game's name in yellow across the top."""
    return count(region(path, 0.25, 0.02, 0.75, 0.09), lambda r, g, b: (r, g, b) == (250, 220, 40)) > 300


def counts_down_then_starts(paths):
    """The frames, in time order, show the stage waiting for its start, the clock at 0 on three
    frames in a row, and after it the stage under way with the clock running."""
    clocks = [stage_clock(p) for p in paths]
    for i in range(len(paths) - 2):
        if clocks[i:i + 3] == [0, 0, 0]:
            return any(c is not None and c > 0 for c in clocks[i + 3:])
    return False


def player_names(settings):
    """The first player's name in the settings file's bytes: in the game record and in the game's
    data inside it."""
    def name(offset):
        return settings[offset:offset + 12].split(b"\0")[0].decode()
    return name(52), name(1492 + 44)
