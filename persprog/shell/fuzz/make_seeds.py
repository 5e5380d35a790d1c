#!/usr/bin/env python3
"""Writes the seed corpora of the setup-file, channel-file and command-line
targets: a few sound records and the edge cases the loaders must turn
away."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def setup_record(option='8', variant='1', spacing='3', radio='1', version=0, eeprom='1',
                 port=0, snow=0, model="Model Number not selected", mark=144):
    b = bytearray(95)
    b[0] = ord('0')
    b[1] = ord(option)
    b[2] = ord(variant)
    b[3] = ord(spacing)
    b[4] = ord(radio)
    b[5] = version if isinstance(version, int) else ord(version)
    b[6] = ord(eeprom)
    b[7:9] = port.to_bytes(2, 'little')
    b[9:11] = (0x8F).to_bytes(2, 'little')
    b[11] = snow
    text = model.encode('ascii')[:80]
    b[12] = len(text)
    b[13:13 + len(text)] = text
    b[93:95] = mark.to_bytes(2, 'little')
    return bytes(b)


def pstring(text, width):
    data = text.encode('ascii')[:width]
    return bytes([len(data)]) + data + bytes(width - len(data))


def channel_file(head, image, info):
    assert len(image) == 260
    return head + image + pstring(info, 80)


def write(target, name, data):
    folder = HERE / 'corpus' / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


setup = {
    'default': setup_record(),
    'dt90-version-b-com2': setup_record(radio='3', version='B', eeprom='2', port=1, spacing='1'),
    'extended-options-snow': setup_record(option='5', snow=1, model='   8130MX'),
    'valid-mark-wrong': setup_record(mark=145),
    'radio-type-below-range': setup_record(radio=' ', spacing='0'),
    'short': setup_record()[:50],
    'long-model-length': setup_record()[:12] + bytes([255]) + setup_record()[13:],
}
for name, data in setup.items():
    write('setup_file_fuzz', name, data)

erased = bytes([0xFF]) * 260
# A programmed first channel, an option block, spare bytes that must survive.
programmed = bytearray(erased)
programmed[0:6] = bytes([0x12, 0x34, 0x56, 0x78, 0x9A, 0x00])
programmed[0x60] = 0x5A
programmed[0x70:0x80] = bytes(range(0x70, 0x80))
programmed[128:260] = bytes((i * 7) & 0xFF for i in range(128, 260))
channel = {
    'blank': channel_file(setup_record(), erased, 'No File Information'),
    'programmed-type0': channel_file(setup_record(radio='0', spacing='2', port=1, snow=1), bytes(programmed),
                                     'made at the other bench'),
    'dt90-uhf': channel_file(setup_record(radio='4', version='A', eeprom='2'), bytes(programmed), 'uhf'),
    'zero-image': channel_file(setup_record(), bytes(260), ''),
    'head-corrupted': channel_file(setup_record(mark=0), erased, 'bad head'),
    'short': channel_file(setup_record(), erased, 'x')[:200],
    'info-length-overlong': channel_file(setup_record(), erased, '')[:355] + bytes([200]) + b'A' * 80,
}
for name, data in channel.items():
    write('channel_file_fuzz', name, data)

# The command line's jobs (byte 0: 0 --show, 1 --diff with itself,
# 2 --export-csv) on some of the same files.
for job, name in ((0, 'programmed-type0'), (1, 'dt90-uhf'), (2, 'blank'), (1, 'head-corrupted'), (0, 'short')):
    write('command_line_fuzz', f'{job}-{name}', bytes([job]) + channel[name])
