#!/usr/bin/env python3
"""Reads a CSV export with Python's csv module and prints its rows as a JSON array of arrays.

Used by the export tests as a reader that shares no code with the writer:
    read_csv_rows.py FILE  ->  [["Rechnungstyp", ...], ["Eingangsrechnung", ...]]
"""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as handle:
    rows = list(csv.reader(handle, delimiter=";", quotechar='"', doublequote=True, strict=True))
json.dump(rows, sys.stdout, ensure_ascii=False)
