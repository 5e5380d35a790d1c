#!/usr/bin/env python3
"""Writes the seed corpora of the folder's targets: for the frequency
target small images as a file load and a device read bring them, with the
shipped bands and with odd band tables; for the channel plan target plans
as an export writes them, as other tools write them, and bad ones."""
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

PLAN_FOLDER = HERE / 'corpus' / 'data_plan_csv_fuzz'
HEADER = ('Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,'
          'CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n')


def plan(choice, rows, header=HEADER):
    return bytes([choice]) + (header + ''.join(row + '\r\n' for row in rows)).encode('latin-1')


PLAN_SEEDS = {
    # As --export-csv writes a plan: every marker.
    'exported': plan(0, [
        '1,10,146.625000,-,0.600000,Tone,67.0,88.5,023,NN,023,Tone->Tone,FM,6.25,S,,'
        '[set 1][scan Off][own -1273][group 4E5B6][called 828-9],,,,',
        '2,21,156.000000,,0.000000,TSQL,94.8,94.8,023,NN,023,Tone->Tone,FM,6.25,,,'
        '[set 2][scan Scan][own 37445][group 6B788][called 9-ACB],,,,',
        '3, 1,0.000000,split,151.987500,Cross,88.5,250.3,023,NN,023,->Tone,FM,6.25,P,,'
        '[set 1][scan Prio 1][label  1][TX tone slot 1],,,,']),
    # Into a new image: the first frequency chooses the band.
    'new-image': plan(1, ['1,01,446.006250,+,5.000000,Cross,88.5,88.5,023,NN,023,Tone->,FM,6.25,,,,,,,',
                          '2,02,0.000000,off,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,6.25,,,,,,,']),
    # An older tool's 18 columns, no CrossMode, lower-case names, LF ends.
    'eighteen-columns': bytes([2]) + ('location,name,frequency,duplex,offset,tone,rtonefreq,ctonefreq,dtcscode,'
                                      'dtcspolarity,mode,tstep,skip,comment,urcall,rpt1call,rpt2call\n'
                                      '1,A1,150.000000,,0.000000,Cross,100.0,88.5,023,NN,FM,5.00,,,,,\n'
                                      '2,,150.005000,,,,,,,,,,,,,,\n').encode(),
    'quoted': plan(0, ['1,"0""1",146.025000,,,,,,,,,,,,,,"[set 1],x",,,,', '2,"02",146.030000,,,,,,,,,,,,,,,,,,']),
    'bad-step': plan(0, ['1,01,146.026000,,,,,,,,,,,,,,,,,,']),
    'gap': plan(0, ['1,01,146.025000,,,,,,,,,,,,,,,,,,', '3,03,146.025000,,,,,,,,,,,,,,,,,,']),
    'wide-spread': plan(0, ['1,01,136.000000,,,,,,,,,,,,,,,,,,', '2,02,173.987500,,,,,,,,,,,,,,,,,,']),
    'open-quote': plan(0, ['1,"01,146.025000']),
    # As CHIRP's writer leaves a plan: 18 columns, the Cross side in Comment,
    # memories from 0 (numbered in order).
    'counted-from-0': bytes([9]) + ('Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,'
                                    'DtcsPolarity,Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n'
                                    '0,00,146.012500,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\n'
                                    '1,A1,150.000000,split,155.000000,Cross,88.5,250.3,023,NN,FM,5.00,,'
                                    '[cross ->Tone],,,,\n').encode(),
}

if __name__ == '__main__':
    for folder, seeds in ((FOLDER, SEEDS), (PLAN_FOLDER, PLAN_SEEDS)):
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)
