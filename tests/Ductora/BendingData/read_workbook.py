#!/usr/bin/env python3
"""Prints a workbook as openpyxl reads it, for the tests to compare.

The first line names the sheets, separated by '|'. Then one line per row of the first sheet:
its cells separated by '|', each written as its data type (openpyxl's: 's' text, 'n' number,
...) and its value, joined by ':'. '\\' and '|' in a value are escaped with a '\\'.
"""
import sys

import openpyxl


def escape(value):
    return str(value).replace("\\", "\\\\").replace("|", "\\|").replace("\n", "\\n")


def main():
    book = openpyxl.load_workbook(sys.argv[1], read_only=False)
    print("|".join(escape(name) for name in book.sheetnames))
    sheet = book[book.sheetnames[0]]
    for row in sheet.iter_rows():
        print("|".join(f"{cell.data_type}:{escape('' if cell.value is None else cell.value)}" for cell in row))


if __name__ == "__main__":
    main()
