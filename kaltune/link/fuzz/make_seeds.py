#!/usr/bin/env python3
"""Writes the seed corpus of the device-reply target: byte 0 the transfer
(bit 0: 0 read, 1 write), then the replies of a device to the frames the
transfer sends, in order: an acknowledge, and for a read answered with the
right acknowledge its data bytes."""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent / 'corpus' / 'device_reply_fuzz'

IDENTITY = bytes([0, 0, 0, 2, 31, 1, 2])


def identify(size_code=0, text=b'AB'):
    r = b'\x00' + IDENTITY          # identity read
    r += b'\x80'                    # access sequence written
    r += b'\x00' + IDENTITY         # identity read again
    r += (b'\x00' if len(text) > 1 else b'\x40') + text  # identification text
    r += b'\xC0'                    # action 4 started
    r += bytes([0x00, 0x80 | size_code, 0x00])  # done, size code
    return r


def header_block(sets=1, channels=1):
    block = bytearray(range(32))
    block[6] = sets
    block[7] = channels
    return bytes(block)


def read_blocks(blocks):
    r = b''
    for data in blocks:
        r += b'\xC0'                # block number
        r += b'\xC0'                # action 40h
        r += b'\x00\x80\x00'        # done
        r += b'\x00' + data         # the block buffer
    r += b'\xC0' + b'\x00\x80\x00'  # end of the read, done
    r += b'\x80'                    # access closed
    return r


def write_blocks(count):
    r = b''
    for _ in range(count):
        r += b'\xC0'                # block number
        r += b'\x80'                # block data
        r += b'\xC0'                # action 60h
        r += b'\x00\x80\x00'        # done
    r += b'\xC0'                    # end of the write
    return r


SEEDS = {
    'read-two-blocks': b'\x00' + identify() + read_blocks([header_block(), bytes(range(100, 132))]),
    'read-with-a-wrong-ack-and-a-busy-poll': b'\x00' + identify() + b'\xC0' + b'\xC5' + b'\xC0'
        + b'\x00\x00\x00' + b'\x00\x80\x00' + b'\x00' + header_block(0, 0) + b'\xC0\x00\x80\x00\x80',
    'read-refused-17': b'\x00' + b'\x11\x11\x11',
    'read-single-letter-ident-512': b'\x00' + identify(1, b'Z') + read_blocks([header_block(0, 0)]),
    'write-two-blocks': b'\x01' + identify() + write_blocks(2),
    'write-refused-data': b'\x01' + identify() + b'\xC0\xC1\xC1\xC1',
    'read-cut-short': b'\x00' + identify()[:5],
}

FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (FOLDER / name).write_bytes(data)
