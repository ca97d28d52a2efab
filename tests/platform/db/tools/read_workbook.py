#!/usr/bin/python3
"""Prints every sheet of a workbook as JSON, read by an independent reader: xlrd for .xls, openpyxl
for .xlsx (the values saved with the formulas, not the formulas). Each cell is null or [kind, value]:
"n" a number (with its shortest text as a third item), "s" a text, "b" a truth value, "d" a date as "YYYY-MM-DD[ HH:MM:SS]" (the time rounded
to the second, a time alone on 1899-12-30). Trailing empty rows and columns are left out.
    read_workbook.py FILE
"""
import datetime
import json
import sys

OLE_EPOCH = datetime.datetime(1899, 12, 30)


def iso(dt):
    if isinstance(dt, datetime.time):
        dt = datetime.datetime.combine(OLE_EPOCH.date(), dt)
    elif not isinstance(dt, datetime.datetime):
        dt = datetime.datetime(dt.year, dt.month, dt.day)
    dt = (dt + datetime.timedelta(microseconds=500000)).replace(microsecond=0)
    if dt.hour == dt.minute == dt.second == 0:
        return dt.strftime("%Y-%m-%d")
    return dt.strftime("%Y-%m-%d %H:%M:%S")


def number(v):
    v = float(v)
    if v.is_integer() and abs(v) < 1e15:
        return ["n", v, str(int(v))]
    # The shortest "%g" text that reads back as the same number.
    p = next(p for p in range(1, 18) if float("%.*g" % (p, v)) == v)
    return ["n", v, "%.*g" % (p, v)]


def trimmed(rows):
    while rows and all(c is None for c in rows[-1]):
        rows.pop()
    width = max((i + 1 for r in rows for i, c in enumerate(r) if c is not None), default=0)
    return [r[:width] + [None] * (width - len(r)) for r in rows]


def xls_sheets(path):
    import xlrd

    book = xlrd.open_workbook(path)
    out = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            row = []
            for c in sheet.row(r):
                if c.ctype == xlrd.XL_CELL_NUMBER:
                    row.append(number(c.value))
                elif c.ctype == xlrd.XL_CELL_TEXT:
                    row.append(["s", c.value] if c.value != "" else None)
                elif c.ctype == xlrd.XL_CELL_BOOLEAN:
                    row.append(["b", bool(c.value)])
                elif c.ctype == xlrd.XL_CELL_DATE:
                    if c.value < 1:
                        row.append(["d", iso(OLE_EPOCH + datetime.timedelta(days=c.value))])
                    else:
                        row.append(["d", iso(xlrd.xldate.xldate_as_datetime(c.value, book.datemode))])
                else:  # empty, blank, error
                    row.append(None)
            rows.append(row)
        out.append({"name": sheet.name, "rows": trimmed(rows)})
    return out


def xlsx_sheets(path):
    import openpyxl

    book = openpyxl.load_workbook(path, data_only=True, read_only=True)
    out = []
    for sheet in book.worksheets:
        sheet.reset_dimensions()  # the stated size may be wrong or missing
        rows = []
        for values in sheet.iter_rows(values_only=True):
            row = []
            for v in values:
                if v is None or v == "":
                    row.append(None)
                elif isinstance(v, bool):
                    row.append(["b", v])
                elif isinstance(v, (int, float)):
                    row.append(number(v))
                elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                    row.append(["d", iso(v)])
                elif isinstance(v, str) and v.startswith("#") and v.endswith(("!", "?", "A")):
                    row.append(None)  # an error value
                else:
                    row.append(["s", str(v)])
            rows.append(row)
        out.append({"name": sheet.title, "rows": trimmed(rows)})
    return out


path = sys.argv[1]
sheets = xls_sheets(path) if path.lower().endswith(".xls") else xlsx_sheets(path)
json.dump({"sheets": sheets}, sys.stdout)
