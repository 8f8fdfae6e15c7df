#!/usr/bin/env python3
"""Prints a dBASE file as dbfread reads it (OEM code page 866), for the tests to compare.

Line 1: the header's record count, then the number of records read, then the date (y-m-d).
Line 2: the fields as NAME:TYPE:LENGTH, separated by blanks.
Then one line per record: its values separated by '|' ('\\' and '|' escaped with '\\').
"""
import sys

from dbfread import DBF


def escape(value):
    return str(value).replace("\\", "\\\\").replace("|", "\\|")


def main():
    table = DBF(sys.argv[1], encoding="cp866", load=True)
    records = table.records
    date = table.date
    print(table.header.numrecords, len(records), "%d-%d-%d" % (date.year, date.month, date.day) if date else "-")
    print(" ".join("%s:%s:%d" % (f.name, f.type, f.length) for f in table.fields))
    for record in records:
        print("|".join(escape(v) for v in record.values()))


if __name__ == "__main__":
    main()
