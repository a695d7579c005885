#!/usr/bin/env python3
"""Turns an xwd dump of a 24- or 32-bit TrueColor screen into a PNG, or a part of it:
    xwd2png.py IN.xwd OUT.png [X Y WIDTH HEIGHT]"""
import struct
import sys
import zlib


def main(source, target, crop=None):
    data = open(source, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask = header[14:17]
    colours = header[19]
    if bits_per_pixel not in (24, 32) or depth < 24:
        sys.exit(f"xwd2png: {bits_per_pixel}-bit pixels are not handled")
    pixels = data[header_size + 12 * colours:]
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    left, top, out_width, out_height = crop or (0, 0, width, height)
    rows = bytearray()
    for y in range(top, top + out_height):
        rows.append(0)
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        for x in range(left, left + out_width):
            chunk = line[x * step:(x + 1) * step]
            value = int.from_bytes(chunk, "little" if order == "<" else "big")
            rows += bytes(((value >> s) & 0xFF) for s in shifts)

    def block(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + block(b"IHDR", struct.pack(">IIBBBBB", out_width, out_height, 8, 2, 0, 0, 0))
    png += block(b"IDAT", zlib.compress(bytes(rows), 9)) + block(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], tuple(int(v) for v in sys.argv[3:7]) if len(sys.argv) >= 7 else None)
