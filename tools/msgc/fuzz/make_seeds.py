#!/usr/bin/env python3
"""Writes the seed corpora of msgc's targets: message source using every
form (short, continued, list, long, brace codes) and a few faulty lines;
and message files with short and long texts, damaged and cut short."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
RECORD = 128

SOURCES = {
    'every-form': '''# a comment

10 short "Title"
39 short "Line one{NL}"
         "Line two"
160 list 8 "Fine" "Coarse"
200 short "{AT 5,2}{COLOR 3}{FG 14}{BG 1}at five two{CLEAR}"
201 short "{Q}quoted{Q} {{brace {x41}{xff} {HI}help{ALT}{ESC}{VT}{FF}{BS}{HOME}{DOWN}"
202 short "Title{PADTO 20}second"
203 short "{NL*3}{DELCHAR}{INSCHAR}{DELROW}{INSROW}{CR}{LF}"
399 long
  words of the help page that follow,
  joined by one blank
''',
    'list-item-too-long': '160 list 4 "Fine" "Coarse"\n',
    'unknown-code': '10 short "{NOPE}"\n',
    'number-out-of-range': '1024 short "x"\n',
    'unterminated': '10 short "open\n',
    'long-then-short': '5 long\n  help\n6 short ""\n',
}


def pad(file):
    file.extend(bytes(-len(file) % RECORD))


def message_file(messages):
    highest = max(messages)
    index_records = (highest + 1 + 31) // 32
    file = bytearray(index_records * RECORD)

    def entry(n, kind, offset):
        file[4 * n:4 * n + 4] = bytes([kind]) + offset.to_bytes(3, 'little')

    for n in range(1, highest + 1):
        entry(n, 2, 0)
    for n, (is_long, text) in sorted(messages.items()):
        if not is_long:
            entry(n, 0, len(file))
            file.extend(bytes([0, len(text)]) + text)
    pad(file)
    end_record = len(file) // RECORD
    for n, (is_long, text) in sorted(messages.items()):
        if is_long:
            if len(file) % RECORD + 2 + len(text) > 8 * RECORD:
                pad(file)
            entry(n, 1, len(file))
            file.extend(len(text).to_bytes(2, 'big') + text)
    pad(file)
    file[0:2] = index_records.to_bytes(2, 'little')
    file[2:4] = end_record.to_bytes(2, 'little')
    return bytes(file)


small = message_file({1: (False, b'Title'), 2: (False, b'\x1b=\x05\x02"quoted" {brace}\xff'),
                      7: (True, b'A long help page ' * 20), 33: (False, b'')})
FILES = {
    'small': small,
    'cut-short': small[:200],
    'entry-past-the-end': small[:4] + bytes([0, 0xF0, 0xFF, 0x00]) + small[8:],
    'long-length-too-big': small[:small.index(b'A long') - 2] + b'\xff\xff' + small[small.index(b'A long'):],
}

for target, seeds in (('msg_source_fuzz', {k: v.encode() for k, v in SOURCES.items()}), ('msg_file_fuzz', FILES)):
    folder = HERE / 'corpus' / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)
