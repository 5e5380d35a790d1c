#!/usr/bin/env python3
"""Writes the seed corpus of the channel-plan CSV target: byte 0 the radio
(type = b % 5, spacing = b // 5 % 3; bit 6 a radio with a scan list, bit 7
--renumber), then the CSV: a plan with every kind of channel, plans in the
older 18 columns numbered from 0 or with cross markers, and files an import must refuse."""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent / 'corpus' / 'channel_plan_csv_fuzz'
HEADER = ('Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,'
          'CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n')


def row(loc, freq, duplex='', offset='0.000000', tone='', rtone='88.5', ctone='88.5', dtcs='023', rxdtcs='023',
        cross='Tone->Tone', comment='', name='Ch'):
    return (f'{loc},"{name}",{freq},{duplex},{offset},{tone},{rtone},{ctone},{dtcs},NN,{rxdtcs},{cross},'
            f'FM,5.00,,50W,{comment},,,,\r\n')


VHF = 1 + 5 * 2  # type '1', spacing '3'
plan = HEADER + ''.join([
    row(1, '146.525000'),
    row(2, '146.950000', '-', '0.600000', 'Tone', '100.0'),
    row(3, '147.000000', '+', '0.600000', 'TSQL', ctone='123.0', name='Repeater, TSQL'),
    row(4, '155.475000', tone='DTCS'),
    row(5, '150.000000', 'split', '160.000000', 'Cross', dtcs='754', cross='DTCS->'),
    row(6, '162.550000', 'off'),
    row(9, '151.625000', tone='Cross', rtone='67.0', rxdtcs='131', cross='Tone->DTCS', comment='[RX ext]'),
])
OLD_HEADER = ('Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,'
              'Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n')
VHF_SCAN_RENUMBER = 206  # type '1', spacing '3', scan list, --renumber
old_plan = OLD_HEADER + ''.join([
    '0,Simplex,146.525000,,0.600000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n',
    '1,Club,146.950000,-,0.600000,Tone,100.0,88.5,023,NN,FM,6.25,S,"Tuesdays, 8 pm",,,,\r\n',
    '2,Cross,147.000000,+,0.600000,Cross,123.0,131.8,023,NN,FM,6.25,P,,,,,\r\n',
    '3,DV,145.375000,,0.000000,,88.5,88.5,023,NN,DV,6.25,,,CQCQCQ,W1AW  B,W1AW  G,\r\n',
])
# The older columns with the cross markers an export writes in Comment.
old_marked = OLD_HEADER + ''.join([
    '1,CH01,151.625000,,0.000000,Cross,67.0,88.5,023,NN,FM,6.25,,[cross Tone->DTCS 131],,,,\r\n',
    '2,CH02,150.000000,split,160.000000,Cross,88.5,88.5,754,NN,FM,6.25,,[cross DTCS->],,,,\r\n',
    '3,CH03,152.000000,,0.000000,Cross,88.5,88.5,023,NN,FM,6.25,,"[cross ->DTCS 13x] [RX ext]",,,,\r\n',
])
seeds = {
    'old-columns-renumbered-with-scan-list': bytes([VHF_SCAN_RENUMBER]) + old_plan.encode(),
    'old-columns-from-zero': bytes([VHF]) + old_plan.encode(),
    'old-columns-cross-markers': bytes([VHF]) + old_marked.encode(),
    'vhf-plan': bytes([VHF]) + plan.encode(),
    'uhf-one-channel': bytes([2 + 5 * 2]) + (HEADER + row(1, '446.006250')).encode(),
    'header-only': bytes([VHF]) + HEADER.encode(),
    'out-of-band': bytes([VHF]) + (HEADER + row(1, '99.000000')).encode(),
    'location-17': bytes([VHF]) + (HEADER + row(17, '146.525000')).encode(),
    'unknown-tone': bytes([VHF]) + (HEADER + row(1, '146.525000', tone='Tone', rtone='99.9')).encode(),
    'unclosed-quote': bytes([VHF]) + (HEADER + '1,"open,146.525000\r\n').encode(),
}
FOLDER.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (FOLDER / name).write_bytes(data)
