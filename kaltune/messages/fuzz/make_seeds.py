#!/usr/bin/env python3
"""Writes the seed corpora of the message-file targets: small message
files in the program's format (index, short texts, long texts) and damaged
ones; for the whole program also the shipped KALTUNE.MSG when a built msgc
is given (make_seeds.py [MSGC], default build/bin/msgc)."""
import pathlib
import subprocess
import sys
import tempfile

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

# The whole program: the shipped file, compiled from its source, and cut
# down versions of it; the small files above as well.
PROGRAM = HERE / 'corpus' / 'program_messages_fuzz'
PROGRAM.mkdir(parents=True, exist_ok=True)
for name in ('small', 'many', 'empty'):
    (PROGRAM / name).write_bytes(seeds[name])
top = HERE.parents[2]
msgc = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else top / 'build' / 'bin' / 'msgc'
if msgc.exists():
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / 'KALTUNE.MSG'
        subprocess.run([str(msgc), str(top / 'kaltune' / 'messages' / 'kaltune.msgsrc'), str(out)], check=True)
        shipped = out.read_bytes()
    (PROGRAM / 'shipped').write_bytes(shipped)
    (PROGRAM / 'shipped-index-and-short-texts').write_bytes(shipped[:shipped[2] * RECORD + (shipped[3] << 8) * RECORD])
else:
    print(f'{msgc} not found: the shipped file is not among the seeds', file=sys.stderr)
