#!/usr/bin/env python3
"""Writes the seed corpus of the device's frame target: byte 0 the faults,
byte 1 the lost data byte, then (gap ms, byte) pairs carrying the frames
kaltune sends: identity reads, the access sequence, block actions, status
polls, and a resynchronisation in the middle of a frame."""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent / 'corpus' / 'device_frame_fuzz'
ACCESS = [0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69]


def read(space, address, count):
    if count == 1:
        return bytes([0x80 | space, address >> 8, address & 0xFF])
    return bytes([0xC0 | space, address >> 8, address & 0xFF, count & 0xFF])


def write(space, address, data):
    if len(data) == 1:
        return bytes([space, address >> 8, address & 0xFF]) + bytes(data)
    return bytes([0x40 | space, address >> 8, address & 0xFF, len(data) & 0xFF]) + bytes(data)


def paired(stream, gap=0, gaps=None):
    gaps = gaps or {}
    return b''.join(bytes([gaps.get(i, gap), b]) for i, b in enumerate(stream))


identify = read(0, 0, 7) + read(0, 7, 24)
open_access = write(1, 0, ACCESS)
read_block = write(2, 1, [3]) + write(2, 0, [0x40]) + read(2, 0, 2) + read(2, 2, 32)
write_block = write(2, 1, [0]) + write(2, 2, list(range(32))) + write(2, 0, [0x60]) + read(2, 0, 2)
size = write(2, 0, [0x04]) + read(2, 0, 2)
half = read(2, 0, 2)[:2]
seeds = {
    'identify': bytes([0, 0xFF]) + paired(identify),
    'read-block': bytes([0x10, 0xFF]) + paired(open_access + read_block),
    'write-block-small-memory': bytes([0x00, 0xFF]) + paired(open_access + write_block + size),
    'block-without-access': bytes([0x08, 0xFF]) + paired(read_block),
    'resync-in-a-frame': bytes([0, 0xFF]) + paired(half + identify, gaps={len(half): 40}),
    'lost-byte': bytes([0, 5]) + paired(identify),
    'refused-wrong-ack-never-done': bytes([0x80 | 0x02 | 0x04, 0xFF]) + paired(open_access + read_block),
    'real-line-break-marks': bytes([0x20, 0xFF]) + paired(half + bytes([0xFF, 0, 0]) + read(0, 0xFF, 1)
                                                          + bytes([0xFF, 0xFF])),
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
