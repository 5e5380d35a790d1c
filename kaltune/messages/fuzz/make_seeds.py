#!/usr/bin/env python3
"""Writes the seed corpus of the message-file target: small message files
in the program's format (index, short texts, long texts) and damaged ones."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
FOLDER = HERE / 'corpus' / 'message_loader_fuzz'
RECORD = 128


def pad(file):
    file.extend(bytes(-len(file) % RECORD))


def message_file(messages):
    """messages: {number: (is_long, bytes)}"""
    highest = max(messages)
    index_records = (highest + 1 + 31) // 32
    file = bytearray(index_records * RECORD)

    def entry(n, kind, offset):
        file[4 * n:4 * n + 4] = bytes([kind]) + offset.to_bytes(3, 'little')

    for n in range(1, highest + 1):
        entry(n, 2, 0)
    for n, (is_long, text) in sorted(messages.items()):
        if is_long:
            continue
        entry(n, 0, len(file))
        file.extend(bytes([0, len(text)]) + text)
    pad(file)
    end_record = len(file) // RECORD
    for n, (is_long, text) in sorted(messages.items()):
        if not is_long:
            continue
        if len(file) % RECORD + 2 + len(text) > 8 * RECORD:
            pad(file)
        entry(n, 1, len(file))
        file.extend(len(text).to_bytes(2, 'big') + text)
    pad(file)
    file[0:2] = index_records.to_bytes(2, 'little')
    file[2:4] = end_record.to_bytes(2, 'little')
    return bytes(file)


small = message_file({1: (False, b'Title'), 2: (False, b'Line one\r\nLine two'),
                      5: (True, b'A long help page ' * 10), 40: (False, b'\x1b=\x05\x02at five two')})
many = message_file({n: (n % 7 == 0, b'Text %d' % n * (1 + n % 5)) for n in range(1, 300)})
seeds = {
    'small': small,
    'many': many,
    'index-only': small[:RECORD],
    'truncated-long-text': small[:-RECORD],
    'entry-past-the-end': small[:4] + bytes([0, 0xFF, 0xFF, 0x7F]) + small[8:],
    'empty': b'',
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
