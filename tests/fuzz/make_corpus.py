#!/usr/bin/env python3
"""Writes the picture fuzzer's seed corpus: tiny BMP files of every kind the loader meets.

Run it from anywhere; it rewrites tests/fuzz/corpus/. Commit the result.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def file_header(total, offset):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset)


def info_header(width, height, bpp, compression=0, image_size=0, colours=0, size=40, masks=None):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bpp, compression, image_size, 2835, 2835,
                         colours, 0)
    if size >= 52:
        r, g, b, a = masks if masks else (0, 0, 0, 0)
        header += struct.pack("<III", r, g, b)
        if size >= 56:
            header += struct.pack("<I", a)
        header += b"\x00" * (size - len(header))
    return header


def rows(width, height, bpp, pixel):
    """Bottom-up rows of packed pixels, each padded to 4 bytes."""
    out = b""
    for y in range(height - 1, -1, -1):
        bits = 0
        nbits = 0
        row = b""
        for x in range(width):
            value = pixel(x, y)
            if bpp >= 8:
                row += value.to_bytes(bpp // 8, "little")
            else:
                bits = (bits << bpp) | value
                nbits += bpp
                if nbits == 8:
                    row += bytes([bits])
                    bits = nbits = 0
        if nbits:
            row += bytes([bits << (8 - nbits)])
        row += b"\x00" * (-len(row) % 4)
        out += row
    return out


def bmp(width, height, bpp, pixel, compression=0, palette=b"", size=40, masks=None, extra=b"", top_down=False,
        data=None):
    pixels = data if data is not None else rows(width, height, bpp, pixel)
    colours = len(palette) // 4
    header = info_header(width, -height if top_down else height, bpp, compression, len(pixels), colours, size, masks)
    offset = 14 + len(header) + len(extra) + len(palette)
    return file_header(offset + len(pixels), offset) + header + extra + palette + pixels


def rle8_rows(width, height, colour):
    """RLE8 data: each row as runs of at most 255 pixels, then end of line; end of bitmap last."""
    out = b""
    for y in range(height - 1, -1, -1):
        x = 0
        while x < width:
            run = min(255, width - x, 64 - x % 64)
            out += bytes([run, colour(x, y)])
            x += run
        out += b"\x00\x00"
    return out + b"\x00\x01"


def grey_palette(n):
    return b"".join(bytes([v, v, v, 0]) for v in (255 * i // max(n - 1, 1) for i in range(n)))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    rgb = lambda x, y: (x * 40) | (y * 60) << 8 | 0x80 << 16
    write("1x1_24bit.bmp", bmp(1, 1, 24, lambda x, y: 0x00FF00))
    write("3x3_24bit.bmp", bmp(3, 3, 24, rgb))
    write("3x2_24bit_top_down.bmp", bmp(3, 2, 24, rgb, top_down=True))
    write("4x3_8bit_palette.bmp", bmp(4, 3, 8, lambda x, y: (x + y) % 4, palette=grey_palette(4)))
    write("5x2_4bit_palette.bmp", bmp(5, 2, 4, lambda x, y: (x * 3 + y) % 16, palette=grey_palette(16)))
    write("9x2_1bit_palette.bmp", bmp(9, 2, 1, lambda x, y: (x + y) % 2, palette=grey_palette(2)))
    write("3x2_16bit_555.bmp", bmp(3, 2, 16, lambda x, y: (x * 10) | (y * 10) << 5 | 31 << 10))
    write("3x2_16bit_565_bitfields.bmp",
          bmp(3, 2, 16, lambda x, y: (x * 10) | (y * 20) << 5 | 31 << 11, compression=3,
              extra=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
    write("2x2_32bit.bmp", bmp(2, 2, 32, lambda x, y: 0xFF000000 | rgb(x, y)))
    write("2x2_32bit_v4_bitfields.bmp",
          bmp(2, 2, 32, lambda x, y: 0x80000000 | rgb(x, y), compression=3, size=108,
              masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    write("2x2_32bit_v5.bmp", bmp(2, 2, 32, lambda x, y: rgb(x, y), size=124))
    # Runs, an absolute run, a delta move, end of line and end of bitmap.
    rle8 = bytes([3, 1, 1, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 2, 1, 1, 2, 3, 0, 0, 4, 1, 0, 1])
    write("4x4_rle8.bmp", bmp(4, 4, 8, None, compression=1, palette=grey_palette(4), data=rle8))
    rle4 = bytes([4, 0x12, 0, 0, 0, 4, 0x31, 0x23, 0, 0, 4, 0x33, 0, 1])
    write("4x3_rle4.bmp", bmp(4, 3, 4, None, compression=2, palette=grey_palette(4), data=rle4))
    # Sheet-sized pictures, so that every rectangle the game copies lies inside them.
    tiles = lambda x, y: (x // 64 + y // 32) % 8
    write("640x256_rle8_sheet.bmp",
          bmp(640, 256, 8, None, compression=1, palette=grey_palette(8), data=rle8_rows(640, 256, tiles)))
    write("640x480_rle8_background.bmp",
          bmp(640, 480, 8, None, compression=1, palette=grey_palette(8), data=rle8_rows(640, 480, tiles)))
    core = struct.pack("<IHHHH", 12, 2, 2, 1, 24)
    core_pixels = rows(2, 2, 24, rgb)
    write("2x2_core_header.bmp", file_header(26 + len(core_pixels), 26) + core + core_pixels)
    whole = bmp(8, 8, 24, rgb)
    write("8x8_24bit_truncated.bmp", whole[: len(whole) - 70])
    write("header_only.bmp", whole[:54])
    write("100000x100000.bmp", file_header(62, 54) + info_header(100000, 100000, 24) + b"\x00" * 8)
    # The window icon's kinds: alpha in a V4 header, 4-4-4-4 masks in a V3 header, the edge of its
    # size limit, and a tiny header claiming a huge icon.
    write("icon_4x4_32bit_v4_alpha.bmp",
          bmp(4, 4, 32, lambda x, y: (0xFF000000 if (x + y) % 2 else 0) | rgb(x, y), compression=3, size=108,
              masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    write("icon_3x2_16bit_4444_v3.bmp",
          bmp(3, 2, 16, lambda x, y: (x * 5) | (y * 7) << 4 | 0xF << 8 | (x * 4) << 12, compression=3, size=56,
              masks=(0x0F00, 0x00F0, 0x000F, 0xF000)))
    write("icon_257x1_8bit_palette.bmp", bmp(257, 1, 8, lambda x, y: x % 4, palette=grey_palette(4)))
    write("icon_claims_65535x65535.bmp", file_header(90, 54) + info_header(65535, 65535, 24) + b"\x00" * 36)


if __name__ == "__main__":
    main()
