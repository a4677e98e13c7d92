#!/usr/bin/env python3
"""Checks JSON change reports against docs/report.schema.json.

    scripts/check-report-schema.py REPORT.json...

Exit 0 when every report is valid, 1 when one is not (each fault printed),
2 when the validator (Debian: python3-jsonschema) is missing.
"""
import json
import pathlib
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (scripts/install-deps.sh installs it)",
          file=sys.stderr)
    sys.exit(2)

schema_path = pathlib.Path(__file__).resolve().parent.parent / "docs" / "report.schema.json"
schema = json.loads(schema_path.read_text())
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
faults = 0
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        report = json.loads(f.read().decode("utf-8"))
    for error in validator.iter_errors(report):
        faults += 1
        where = "/".join(str(p) for p in error.absolute_path)
        print(f"{name}: /{where}: {error.message}", file=sys.stderr)
sys.exit(1 if faults else 0)
