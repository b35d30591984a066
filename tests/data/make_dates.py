#!/usr/bin/env python3
"""Writes dates-1900.{xlsx,ods,xls} and dates-1904.{xlsx,ods,xls}: the same dates, times and
durations, each with its number format, in the three formats and in both date systems, built
byte by byte as make_values.py builds its files. Run from this folder: python3 make_dates.py"""
import datetime
import struct

from make_values import (compound_file, esc, record, unicode_text, workbook_stream, write_ods_package,
                         write_xlsx_package, xf)

D = datetime.datetime
T = datetime.timedelta

# (value, number format, the value as OpenDocument writes it when it is not the plain ISO form),
# row by row in column A; the texts every format must read are in the tests.
CELLS = [
    (T(hours=13, minutes=30, seconds=0.5), 'hh:mm:ss', None),
    (T(hours=1, minutes=2, seconds=3.5), '[h]:mm:ss', None),
    (D(2024, 3, 1, 23, 59, 59, 600000), 'yyyy-mm-dd hh:mm:ss', None),
    (T(hours=30, seconds=1), '[h]:mm:ss', None),
    (D(2024, 3, 2), 'yyyy-mm-dd hh:mm:ss', '2024-03-01T24:00:00'),
    (T(hours=24), '[h]:mm:ss', None),
    (-T(hours=1), '[h]:mm:ss', None),
    (-T(minutes=1, seconds=30.5), '[h]:mm:ss', None),
    (D(2024, 3, 1, 13, 30), 'yyyy-mm-dd hh:mm', None),
    (D(2024, 3, 1), 'yyyy-mm-dd', None),
    (D(1904, 1, 2, 6), 'dd.mm.yyyy hh:mm', None),
]

EPOCHS = {1900: D(1899, 12, 30), 1904: D(1904, 1, 1)}


def serial(value, system):
    """The number a cell stores: days since the system's epoch, or days for a duration."""
    span = value - EPOCHS[system] if isinstance(value, D) else value
    return span / T(days=1)


def iso_duration(span):
    sign = '-' if span < T(0) else ''
    micros = abs(span) // T(microseconds=1)
    seconds, fraction = divmod(micros, 1000000)
    text = 'PT%02dH%02dM%02d' % (seconds // 3600, seconds // 60 % 60, seconds % 60)
    if fraction:
        text += ('.%06d' % fraction).rstrip('0')
    return sign + text + 'S'


def iso_date(moment):
    text = moment.strftime('%Y-%m-%dT%H:%M:%S')
    if moment.microsecond:
        text += ('.%06d' % moment.microsecond).rstrip('0')
    return text


def formats():
    """Each distinct number format with the custom format number it gets, from 164."""
    codes = []
    for _, code, _ in CELLS:
        if code not in codes:
            codes.append(code)
    return {code: 164 + i for i, code in enumerate(codes)}


def write_xlsx(path, system):
    ids = formats()
    order = list(ids)
    rows = ''.join('<row r="%d"><c r="A%d" s="%d"><v>%r</v></c></row>' %
                   (i, i, order.index(code) + 1, serial(value, system))
                   for i, (value, code, _) in enumerate(CELLS, 1))
    styles = ('<numFmts count="%d">%s</numFmts>' % (
        len(ids), ''.join('<numFmt numFmtId="%d" formatCode="%s"/>' % (n, esc(c)) for c, n in ids.items())) +
        '<cellXfs count="%d"><xf numFmtId="0"/>%s</cellXfs>' % (
            len(ids) + 1, ''.join('<xf numFmtId="%d" applyNumberFormat="1"/>' % n for n in ids.values())))
    workbook_pr = '<workbookPr date1904="1"/>' if system == 1904 else ''
    write_xlsx_package(path, 'Dates', styles, rows, workbook_pr)


def write_ods(path, system):
    rows = []
    for value, _, written in CELLS:
        kind = 'date' if isinstance(value, D) else 'time'
        stored = written or (iso_date(value) if kind == 'date' else iso_duration(value))
        c = ('<table:table-cell office:value-type="%s" office:%s-value="%s"><text:p>%s</text:p>'
             '</table:table-cell>' % (kind, kind, stored, stored))
        rows.append('<table:table-row>%s</table:table-row>' % c)
    # The date system changes nothing in the file's values, which are written out in full.
    settings = ('<table:calculation-settings><table:null-date table:date-value="%s"/>'
                '</table:calculation-settings>' % EPOCHS[system].strftime('%Y-%m-%d'))
    write_ods_package(path, settings + '<table:table table:name="Dates"><table:table-column/>%s</table:table>'
                      % ''.join(rows))


def write_xls(path, system):
    ids = formats()
    order = list(ids)
    format_records = b''.join(record(0x041E, struct.pack('<H', n) + unicode_text(c)) for c, n in ids.items())
    styles = xf(0) + b''.join(xf(n) for n in ids.values())
    cells = b''.join(record(0x0203, struct.pack('<HHH', row, 0, order.index(code) + 1) +
                            struct.pack('<d', serial(value, system)))
                     for row, (value, code, _) in enumerate(CELLS))
    globals_ = (record(0x0042, struct.pack('<H', 1200)) + record(0x0022, struct.pack('<H', system == 1904)) +
                format_records + styles)
    with open(path, 'wb') as out:
        out.write(compound_file(workbook_stream(globals_, 'Dates', cells)))


if __name__ == '__main__':
    for system in EPOCHS:
        write_xlsx('dates-%d.xlsx' % system, system)
        write_ods('dates-%d.ods' % system, system)
        write_xls('dates-%d.xls' % system, system)
