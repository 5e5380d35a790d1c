#!/usr/bin/env python3
"""Writes the seed corpus of the frequency target: small images as a file
load and a device read bring them, with the shipped bands and with odd
band tables."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
FOLDER = HERE / 'corpus' / 'frequency_image_fuzz'


def image(base0, base1, offsets, step_choice=0, sets=1):
    """offsets: [(slot 0 offset, slot 1 offset)] per channel."""
    header = bytearray(28)
    header[6] = (step_choice << 6) | sets
    header[7] = len(offsets)
    header[20] = base1
    header[21] = base0
    body = bytearray(18 * sets)
    for o0, o1 in offsets:
        rec = bytearray(14)
        rec[4] = o0 >> 8
        rec[5] = o0 & 0xFF
        rec[8] = o1 >> 8
        rec[9] = o1 & 0xFF
        rec[13] = 0xC3
        body += rec
    return bytes(header + body + b'\0\0')


def bands(rows):
    out = bytes([len(rows)])
    for row in rows:
        out += struct.pack('<6i', *row)
    return out


SEEDS = {
    # The worked example: 156 / 156, 156.8 / 156.3 MHz on 12.5 kHz.
    'file-two-channels': bytes([0]) + image(24, 21, [(0x0C0, 0x010), (0x100, 0x028)]),
    'read-plain-device': bytes([4]) + image(48, 42, [(0x0C0, 0x010), (0x100, 0x028)]),
    'read-firmware': bytes([5]) + image(48, 42, [(0x180, 0x010), (0x200, 0x028)]),
    'read-firmware-300': bytes([7]) + image(60, 50, [(0x010, 0x020)], step_choice=1),
    'read-band-2': bytes([5]) + image(125, 116, [(0x000, 0x0FF)]),
    'unset-slots': bytes([0]) + image(255, 255, [(0xFFF, 0xFFF), (0x000, 0xFFF)]),
    'no-channels': bytes([0]) + image(0x80, 0x80, []),
    'shifted-band': bytes([8]) + bands([(66000000, 88000000, 10700000, 20000, 12500, 25000),
                                        (290000000, 340000000, 10700000, 12500, 12500, 12500)])
                    + image(48, 50, [(0x100, 0x050)]),
    'zero-and-negative-steps': bytes([8]) + bands([(0, 2147483647, -5, 0, -12500, 2147483647)])
                               + image(200, 3, [(0xFFE, 0x001)], step_choice=3),
    'empty-band-table': bytes([8]) + bands([]) + image(24, 21, [(0x0C0, 0x010)]),
}

if __name__ == '__main__':
    FOLDER.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (FOLDER / name).write_bytes(data)
