#!/usr/bin/env python3
"""Writes charset_tables.txt: what Python's codecs make of each of the 256 bytes in every
single-byte character set the reader knows, for the reader's tables to be checked against. Run
from this folder: python3 make_charset_tables.py"""

# (a name the reader takes for the set, Python's codec)
SETS = [
    ('us-ascii', 'ascii'),
    ('windows-1250', 'cp1250'),
    ('windows-1251', 'cp1251'),
    ('windows-1252', 'cp1252'),
    ('windows-1253', 'cp1253'),
    ('windows-1254', 'cp1254'),
    ('windows-1255', 'cp1255'),
    ('windows-1256', 'cp1256'),
    ('windows-1257', 'cp1257'),
    ('windows-1258', 'cp1258'),
    ('windows-874', 'cp874'),
    ('iso-8859-1', 'iso8859_1'),
    ('iso-8859-2', 'iso8859_2'),
    ('iso-8859-3', 'iso8859_3'),
    ('iso-8859-4', 'iso8859_4'),
    ('iso-8859-5', 'iso8859_5'),
    ('iso-8859-6', 'iso8859_6'),
    ('iso-8859-7', 'iso8859_7'),
    ('iso-8859-8', 'iso8859_8'),
    ('iso-8859-9', 'iso8859_9'),
    ('iso-8859-10', 'iso8859_10'),
    ('iso-8859-13', 'iso8859_13'),
    ('iso-8859-14', 'iso8859_14'),
    ('iso-8859-15', 'iso8859_15'),
    ('iso-8859-16', 'iso8859_16'),
    ('koi8-r', 'koi8_r'),
    ('koi8-u', 'koi8_u'),
    ('ibm437', 'cp437'),
    ('ibm737', 'cp737'),
    ('ibm775', 'cp775'),
    ('ibm850', 'cp850'),
    ('ibm852', 'cp852'),
    ('ibm855', 'cp855'),
    ('ibm857', 'cp857'),
    ('ibm860', 'cp860'),
    ('ibm861', 'cp861'),
    ('ibm862', 'cp862'),
    ('ibm863', 'cp863'),
    ('ibm864', 'cp864'),
    ('ibm865', 'cp865'),
    ('ibm866', 'cp866'),
    ('ibm869', 'cp869'),
    ('macintosh', 'mac_roman'),
    ('x-mac-cyrillic', 'mac_cyrillic'),
]


def main():
    with open('charset_tables.txt', 'w', encoding='ascii') as out:
        out.write('# Made by make_charset_tables.py from Python\'s codecs: a set\'s name, then the\n'
                  '# code point of each byte 00-FF in hex, "-" where the set has no character.\n')
        for name, codec in SETS:
            codes = []
            for byte in range(256):
                try:
                    codes.append('%04X' % ord(bytes([byte]).decode(codec)))
                except UnicodeDecodeError:
                    codes.append('-')
            out.write(name + ' ' + ' '.join(codes) + '\n')


main()
