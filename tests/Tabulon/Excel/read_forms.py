"""Dumps a workbook as openpyxl reads it, for the workbook export tests.

One line per sheet name ("sheets: A,B"), then per sheet every cell with a value or a format
of interest ("S<n> <cell> <type>:<value> fmt=<number format> u=<underline> h=<alignment>
top=<top border>"), every merged range over a cell that holds something ("merge S<n> A1:B2"),
and the character runs of rich strings read straight from the shared strings part
("rich <text with raised runs as [^...] and lowered as [_...]>").
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
print("sheets: " + ",".join(book.sheetnames))
for n, sheet in enumerate(book.worksheets, 1):
    for row in sheet.iter_rows():
        for cell in row:
            top = cell.border.top.style if cell.border and cell.border.top else None
            if cell.value is None and top is None and not cell.font.u:
                continue
            kind = "n" if isinstance(cell.value, (int, float)) else "s" if cell.value is not None else "e"
            value = cell.value
            if isinstance(value, float) and value.is_integer():
                value = int(value)
            print(f"S{n} {cell.coordinate} {kind}:{value} fmt={cell.number_format} u={cell.font.u} "
                  f"h={cell.alignment.horizontal} top={top} font={cell.font.name}/{cell.font.sz}")
    for merged in sheet.merged_cells.ranges:
        first = sheet.cell(merged.min_row, merged.min_col)
        top = first.border.top.style if first.border and first.border.top else None
        if first.value is not None or top is not None:
            print(f"merge S{n} {merged.coord}")
    print(f"merges S{n} {len(sheet.merged_cells.ranges)}")

ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
with zipfile.ZipFile(path) as archive:
    if "xl/sharedStrings.xml" in archive.namelist():
        root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
        for item in root.findall("m:si", ns):
            runs = item.findall("m:r", ns)
            if not runs:
                continue
            text = ""
            for run in runs:
                t = run.find("m:t", ns).text or ""
                align = run.find("m:rPr/m:vertAlign", ns)
                mark = align.get("val") if align is not None else None
                text += f"[^{t}]" if mark == "superscript" else f"[_{t}]" if mark == "subscript" else t
            print("rich " + text)
