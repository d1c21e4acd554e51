#!/usr/bin/env python3
"""Checks JSON reports of Zarvex.exe against docs/report.schema.json (JSON Schema, draft 2020-12),
as a fleet tool would before it trusts one: a field the schema does not know, or a required one
left out, is a fault.

    tools/check-report.py [--every-kind] [--schema FILE] REPORT-OR-FOLDER...

A folder stands for the *.json files in it. With --every-kind the reports must also hold each
kind the program writes: a removal, a plan (/detect), a refused command line and an offline
scan. Prints each fault and exits 1 when there is one."""
import argparse
import json
import pathlib
import sys

from jsonschema import Draft202012Validator

SCHEMA = pathlib.Path(__file__).resolve().parent.parent / "docs" / "report.schema.json"
KINDS = ("removal", "plan", "refused command line", "offline scan")


def kinds_of(report):
    """The kinds a valid report is an example of."""
    kinds = set()
    if not report["scanned"]:
        if report["exitCode"] == 3:
            kinds.add("refused command line")
        return kinds
    kinds.add("plan" if report["detectOnly"] else "removal")
    if report["offline"] is not None:
        kinds.add("offline scan")
    return kinds


def faults_of(validator, text):
    """The schema's faults in one report's text, each as 'where: what'; empty when it is valid."""
    try:
        report = json.loads(text)
    except ValueError as error:
        return [f"not JSON: {error}"], None
    faults = []
    for error in sorted(validator.iter_errors(report), key=lambda e: list(map(str, e.absolute_path))):
        where = "/".join(str(part) for part in error.absolute_path) or "(top)"
        faults.append(f"{where}: {error.message}")
    return faults, report


def validator_for(schema_path):
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    Draft202012Validator.check_schema(schema)
    return Draft202012Validator(schema)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--schema", default=SCHEMA)
    parser.add_argument("--every-kind", action="store_true")
    parser.add_argument("paths", nargs="+")
    arguments = parser.parse_args()
    validator = validator_for(arguments.schema)

    files = []
    faults = []
    for path in map(pathlib.Path, arguments.paths):
        if not path.exists():
            faults.append(f"{path}: not there")
            continue
        files += sorted(path.glob("*.json")) if path.is_dir() else [path]
    seen = set()
    for path in files:
        # No byte order mark: json.loads refuses one, as a strict reader would.
        report_faults, report = faults_of(validator, path.read_bytes().decode("utf-8"))
        faults += [f"{path}: {fault}" for fault in report_faults]
        if report is not None and not report_faults:
            seen |= kinds_of(report)
    if not files:
        faults.append("no report to check in " + ", ".join(arguments.paths))
    elif arguments.every_kind:
        faults += [f"no report of a {kind} among {len(files)} reports" for kind in KINDS if kind not in seen]
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(files)} reports valid" + (f": {', '.join(sorted(seen))}" if seen else ""))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
