#!/usr/bin/env python3
"""Writes the seed corpus of the configuration-file target: a fresh file,
a filled one and the edge cases (short, long, choices out of range)."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
FOLDER = HERE / 'corpus' / 'config_file_fuzz'


def pstring(text, width):
    data = text.encode('ascii')[:width]
    return bytes([len(data)]) + data


def config(com=0, printer=1, tones=0, mask='*.DAT', number=0, text='', headers=('', '', '', '')):
    b = bytearray(384)
    b[0], b[1], b[2] = com, printer, tones
    s = pstring(mask, 20)
    b[4:4 + len(s)] = s
    b[25:27] = number.to_bytes(2, 'little')
    for at, header in zip((64, 128, 192, 256), headers):
        s = pstring(header, 41)
        b[at:at + len(s)] = s
    s = pstring(text, 41)
    b[298:298 + len(s)] = s
    return bytes(b)


seeds = {
    'zero': bytes(384),
    'filled': config(com=1, printer=3, tones=1, mask='RADIO*.DAT', number=4711, text='Workshop bench 2',
                     headers=('\x1b@', '\x1bE', '\x1bF', '\x0c')),
    'choices-out-of-range': config(com=7, printer=200, tones=255),
    'length-bytes-overlong': bytes([0, 0, 0, 0, 255]) + b'M' * 59 + bytes([255]) * 320,
    'short': config(mask='A.DAT')[:12],
    'longer-than-the-file': config(text='extra') + b'\xAA' * 200,
    'empty': b'',
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
