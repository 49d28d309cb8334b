#!/usr/bin/python3
"""Prints what a spreadsheet program would read from an XLSX file, one line per row:
   sheet NAME | freeze CELL | widths W,W,...
   then each row's cells as TYPE:VALUE separated by " | " (bold cells marked with a "*",
   dates with their number format), "-" for an empty cell. Texts are decoded as spreadsheet
   programs decode them ("_x000D_" is a carriage return, "_x005F_" an underscore).
   Fails when the ZIP container does not check out (every entry read back against its CRC) or
   openpyxl warns about anything in the workbook."""
import datetime
import re
import sys
import warnings
import zipfile

import openpyxl

warnings.simplefilter("error")
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad entry in the workbook: %s" % bad)


def unescape(text):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def cell_text(cell):
    v = cell.value
    if v is None:
        text = "-"
    elif isinstance(v, bool):
        text = "bool:%s" % v
    elif isinstance(v, int):
        text = "int:%d" % v
    elif isinstance(v, float):
        text = "float:%r" % v
    elif isinstance(v, datetime.datetime):
        text = "date:%s[%s]" % (v.isoformat(sep=" "), cell.number_format)
    else:
        text = "str:%r" % unescape(v)
    if cell.font is not None and cell.font.b:
        text += "*"
    return text


book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    widths = []
    for col in range(1, sheet.max_column + 1):
        letter = openpyxl.utils.get_column_letter(col)
        dim = sheet.column_dimensions.get(letter)
        widths.append("%g" % dim.width if dim is not None and dim.width else "?")
    print("sheet %s | freeze %s | widths %s" % (sheet.title, sheet.freeze_panes, ",".join(widths)))
    for row in sheet.iter_rows():
        print(" | ".join(cell_text(c) for c in row))
