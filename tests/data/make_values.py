#!/usr/bin/env python3
"""Writes values.xlsx, values.ods and values.xls: the same cells in the three formats, each file
built byte by byte as its format lays it out (no office suite), with the results that formulas
keep. Run from this folder: python3 make_values.py"""
import struct
import zipfile

# (kind, value, kept result) in column A, row by row; the text every format must read is in
# the tests.
CELLS = [
    ('number', 3),
    ('number', 1 / 3),
    ('text', ' 3'),
    ('text', '05'),
    ('bool', True),
    ('bool', False),
    ('date', 45352),             # 2024-03-01
    ('datetime', 45352.5625),    # 2024-03-01 13:30
    ('time', 0.5625),            # 13:30
    ('fnumber', '2+3', 5),
    ('ftext', '"a"&"b"', 'ab'),
    ('ferror', '1/0', '#DIV/0!'),
    ('fbool', '1<2', True),
]


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'


def write_xlsx_package(path, sheet_name, styles, rows, workbook_pr=''):
    """An .xlsx of one sheet: the inner XML of its styles and of its rows, and the workbook's
    properties."""
    main, rel = MAIN, REL
    parts = {
        '[Content_Types].xml':
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        'xl/workbook.xml':
            '<workbook xmlns="%s" xmlns:r="%s">%s<sheets><sheet name="%s" sheetId="1" r:id="rId1"/>'
            '</sheets></workbook>' % (main, rel, workbook_pr, esc(sheet_name)),
        'xl/_rels/workbook.xml.rels':
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/></Relationships>' % (rel, rel),
        'xl/styles.xml':
            '<styleSheet xmlns="%s">%s</styleSheet>' % (main, styles),
        'xl/worksheets/sheet1.xml':
            '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, rows),
    }
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(zipfile.ZipInfo(name, (2024, 3, 1, 0, 0, 0)), text.encode('utf-8'))


def write_xlsx(path):
    rows = []
    for i, cell in enumerate(CELLS, 1):
        kind, ref = cell[0], 'A%d' % i
        if kind == 'number':
            c = '<c r="%s"><v>%r</v></c>' % (ref, cell[1])
        elif kind == 'text':
            c = '<c r="%s" t="inlineStr"><is><t xml:space="preserve">%s</t></is></c>' % (ref, esc(cell[1]))
        elif kind == 'bool':
            c = '<c r="%s" t="b"><v>%d</v></c>' % (ref, cell[1])
        elif kind in ('date', 'datetime', 'time'):
            style = {'date': 1, 'datetime': 2, 'time': 3}[kind]
            c = '<c r="%s" s="%d"><v>%r</v></c>' % (ref, style, cell[1])
        elif kind == 'fnumber':
            c = '<c r="%s"><f>%s</f><v>%r</v></c>' % (ref, esc(cell[1]), cell[2])
        elif kind == 'ftext':
            c = '<c r="%s" t="str"><f>%s</f><v>%s</v></c>' % (ref, esc(cell[1]), esc(cell[2]))
        elif kind == 'ferror':
            c = '<c r="%s" t="e"><f>%s</f><v>%s</v></c>' % (ref, esc(cell[1]), cell[2])
        else:
            c = '<c r="%s" t="b"><f>%s</f><v>%d</v></c>' % (ref, esc(cell[1]), cell[2])
        rows.append('<row r="%d">%s</row>' % (i, c))
    write_xlsx_package(path, 'Values', '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/>'
                       '<xf numFmtId="22"/><xf numFmtId="21"/></cellXfs>', ''.join(rows))


def write_ods_package(path, spreadsheet):
    """An .ods whose content.xml holds this spreadsheet body."""
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
        ' xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"'
        ' xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2">'
        '<office:body><office:spreadsheet>%s</office:spreadsheet></office:body>'
        '</office:document-content>' % spreadsheet)
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '</manifest:manifest>')
    with zipfile.ZipFile(path, 'w') as z:
        stamp = (2024, 3, 1, 0, 0, 0)
        z.writestr(zipfile.ZipInfo('mimetype', stamp), b'application/vnd.oasis.opendocument.spreadsheet',
                   compress_type=zipfile.ZIP_STORED)
        z.writestr(zipfile.ZipInfo('content.xml', stamp), content.encode('utf-8'), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr(zipfile.ZipInfo('META-INF/manifest.xml', stamp), manifest.encode('utf-8'),
                   compress_type=zipfile.ZIP_DEFLATED)


def write_ods(path):
    rows = []
    for cell in CELLS:
        kind = cell[0]
        if kind == 'number':
            c = '<table:table-cell office:value-type="float" office:value="%.15g"><text:p>%.15g</text:p></table:table-cell>' % (cell[1], cell[1])
        elif kind == 'text':
            shown = esc(cell[1]).replace(' ', '<text:s/>', 1) if cell[1].startswith(' ') else esc(cell[1])
            c = '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % shown
        elif kind == 'bool':
            c = '<table:table-cell office:value-type="boolean" office:boolean-value="%s"><text:p>%s</text:p></table:table-cell>' % (
                'true' if cell[1] else 'false', 'TRUE' if cell[1] else 'FALSE')
        elif kind == 'date':
            c = '<table:table-cell office:value-type="date" office:date-value="2024-03-01"><text:p>01.03.2024</text:p></table:table-cell>'
        elif kind == 'datetime':
            c = '<table:table-cell office:value-type="date" office:date-value="2024-03-01T13:30:00"><text:p>01.03.2024 13:30</text:p></table:table-cell>'
        elif kind == 'time':
            c = '<table:table-cell office:value-type="time" office:time-value="PT13H30M00S"><text:p>13:30:00</text:p></table:table-cell>'
        elif kind == 'fnumber':
            c = '<table:table-cell table:formula="of:=%s" office:value-type="float" office:value="%r"><text:p>%r</text:p></table:table-cell>' % (esc(cell[1]), cell[2], cell[2])
        elif kind == 'ftext':
            c = '<table:table-cell table:formula="of:=%s" office:value-type="string" office:string-value="%s" calcext:value-type="string"><text:p>%s</text:p></table:table-cell>' % (esc(cell[1]), esc(cell[2]), esc(cell[2]))
        elif kind == 'ferror':
            c = '<table:table-cell table:formula="of:=%s" office:value-type="string" office:string-value="" calcext:value-type="error"><text:p>%s</text:p></table:table-cell>' % (esc(cell[1]), cell[2])
        else:
            c = '<table:table-cell table:formula="of:=%s" office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>' % esc(cell[1])
        rows.append('<table:table-row>%s</table:table-row>' % c)
    write_ods_package(path, '<table:table table:name="Values"><table:table-column/>%s</table:table>' % ''.join(rows))


def record(kind, data):
    return struct.pack('<HH', kind, len(data)) + data


def unicode_text(text, short=False):
    wide = any(ord(c) > 0xFF for c in text)
    head = struct.pack('<B' if short else '<H', len(text)) + bytes([1 if wide else 0])
    return head + (text.encode('utf-16-le') if wide else text.encode('latin-1'))


def bof(kind):
    return record(0x0809, struct.pack('<HH', 0x0600, kind) + bytes(12))


def xf(fmt):
    """A cell style showing numbers in this number format."""
    return record(0x00E0, struct.pack('<HH', 0, fmt) + bytes(16))


def workbook_stream(globals_, sheet_name, cells):
    """The "Workbook" stream: these global records, then one worksheet of these cell records."""
    sheet_entry = lambda offset: record(0x0085, struct.pack('<IBB', offset, 0, 0) + unicode_text(sheet_name, True))
    size = len(bof(0x0005) + globals_) + len(sheet_entry(0)) + len(record(0x000A, b''))
    return (bof(0x0005) + globals_ + sheet_entry(size) + record(0x000A, b'') + bof(0x0010) + cells +
            record(0x000A, b''))


def compound_file(stream):
    """A compound file holding this "Workbook" stream, padded past the small-stream cutoff."""
    stream += bytes(max(0, 4096 - len(stream)))
    stream += bytes(-len(stream) % 512)
    sectors = len(stream) // 512
    end, free = 0xFFFFFFFE, 0xFFFFFFFF
    fat = [0xFFFFFFFD, end] + [3 + i if i + 1 < sectors else end for i in range(sectors)]
    fat += [free] * (128 - len(fat))
    header = (b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(16) +
              struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + bytes(6) +
              struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack('<109I', 0, *([free] * 108)))

    def entry(name, kind, child, start, size):
        raw = name.encode('utf-16-le').ljust(64, b'\0')
        raw += struct.pack('<HBB', (len(name) + 1) * 2 if name else 0, kind, 1)
        raw += struct.pack('<III', free, free, child) + bytes(36) + struct.pack('<III', start, size, 0)
        return raw
    directory = entry('Root Entry', 5, 1, end, 0) + entry('Workbook', 2, free, 2, len(stream))
    directory = directory.ljust(512, b'\0')
    return header + struct.pack('<128I', *fat) + directory + stream


def write_xls(path):
    texts = [c[1] for c in CELLS if c[0] == 'text']
    sst = record(0x00FC, struct.pack('<II', len(texts), len(texts)) + b''.join(unicode_text(t) for t in texts))
    cells = b''
    for row, cell in enumerate(CELLS):
        kind = cell[0]
        head = lambda style=0: struct.pack('<HHH', row, 0, style)
        formula = lambda result: record(0x0006, head() + result + struct.pack('<HIH', 0, 0, 3) + b'\x1e\x01\x00')
        special = lambda k, v=0: bytes([k, 0, v, 0, 0, 0]) + b'\xff\xff'
        if kind == 'number':
            cells += record(0x0203, head() + struct.pack('<d', cell[1]))
        elif kind == 'text':
            cells += record(0x00FD, head() + struct.pack('<I', texts.index(cell[1])))
        elif kind == 'bool':
            cells += record(0x0205, head() + bytes([int(cell[1]), 0]))
        elif kind in ('date', 'datetime', 'time'):
            style = {'date': 1, 'datetime': 2, 'time': 3}[kind]
            cells += record(0x0203, head(style) + struct.pack('<d', cell[1]))
        elif kind == 'fnumber':
            cells += formula(struct.pack('<d', cell[2]))
        elif kind == 'ftext':
            cells += formula(special(0)) + record(0x0207, unicode_text(cell[2]))
        elif kind == 'ferror':
            cells += formula(special(2, 0x07))
        else:
            cells += formula(special(1, 1))
    globals_ = record(0x0042, struct.pack('<H', 1200)) + xf(0) + xf(14) + xf(22) + xf(21) + sst
    stream = workbook_stream(globals_, 'Values', cells)
    with open(path, 'wb') as out:
        out.write(compound_file(stream))


if __name__ == '__main__':
    write_xlsx('values.xlsx')
    write_ods('values.ods')
    write_xls('values.xls')
