#!/usr/bin/env python3
"""Writes the seed corpus of the box's frame target: byte 0 the faults,
then the frames persprog sends (reads, channel and word writes) and noise."""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent / 'corpus' / 'box_frame_fuzz'


def read(e):
    return bytes([e, 0, 3, 3, 3, 3, 3, 3])


def channel(e, c, data):
    return bytes([e + 2, c]) + bytes(data)


def word(e, w, low, high):
    return bytes([e + 6, w, low, high, 0, 0, 0, 0])


job = channel(0, 5, [0x12, 0x34, 0x56, 0x78, 0x9A, 0x00]) + word(0, 0x32, 0x5A, 0xA5)
options = b''.join(word(1, w, w, 0xFF - w) for w in range(0x38, 0x40))
seeds = {
    'read': bytes([0]) + read(0),
    'read-second-eeprom-then-write': bytes([0]) + read(1) + job,
    'options-block': bytes([0]) + options,
    'wrong-ack': bytes([2]) + job,
    'silent': bytes([1]) + read(0) + job,
    'short-read': bytes([10 << 2]) + read(0),
    'no-such-channel-and-word': bytes([0]) + channel(0, 17, range(6)) + word(0, 0x40, 1, 2) + bytes([9] * 8),
    'half-frame': bytes([0, 2, 1, 0]),
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
