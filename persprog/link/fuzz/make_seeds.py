#!/usr/bin/env python3
"""Writes the seed corpus of the box-reply target: byte 0 the machine (0
acknowledge, 1 image), the 8-byte frame, then (timing, byte) pairs with
bit 7 of timing "the frame has left" and bits 0-6 the gap in ms."""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent / 'corpus' / 'box_reply_fuzz'
LEFT = 0x80
READ = bytes([0, 0, 3, 3, 3, 3, 3, 3])
CHANNEL_E1 = bytes([3, 5, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x00])  # starts with an ETX
WORD = bytes([6, 0x32, 0x5A, 0xA5, 0, 0, 0, 0])


def pairs(items):
    return b''.join(bytes([t, b]) for t, b in items)


image = [(LEFT | 1, (i * 37) & 0xFF) for i in range(128)]
seeds = {
    'ack': bytes([0]) + WORD + pairs([(LEFT | 5, 3), (LEFT | 30, 0)]),
    'ack-before-the-frame-left': bytes([0]) + WORD + pairs([(5, 3), (LEFT | 30, 0)]),
    'ack-flood': bytes([0]) + WORD + pairs([(LEFT | 2, 3)] * 12),
    'echo-then-ack': bytes([0]) + CHANNEL_E1 + pairs([(LEFT | 1, b) for b in CHANNEL_E1] + [(LEFT | 3, 3), (LEFT | 40, 0)]),
    'noise-then-ack': bytes([0]) + WORD + pairs([(LEFT | 1, 0x15), (LEFT | 1, 0xFF), (LEFT | 2, 3), (LEFT | 50, 1)]),
    'image': bytes([1]) + READ + pairs(image),
    'echo-then-image': bytes([1]) + READ + pairs([(LEFT | 1, b) for b in READ] + image),
    'half-echo-then-image': bytes([1]) + READ + pairs([(LEFT | 1, b) for b in READ[:4]] + image),
    'short-image': bytes([1]) + READ + pairs(image[:60]),
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
