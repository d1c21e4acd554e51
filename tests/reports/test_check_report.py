#!/usr/bin/env python3
"""The JSON report check against real reports (kept from the app tests' runs, one of each kind) and
the same reports with a field left out, an unknown one added, or a value no program writes."""
import copy
import importlib.util
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECKER = HERE.parent.parent / 'tools' / 'check-report.py'
REPORTS = sorted(HERE.glob('*.json'))

checker_source = importlib.util.spec_from_file_location('check_report', CHECKER)
check_report = importlib.util.module_from_spec(checker_source)
checker_source.loader.exec_module(check_report)
VALIDATOR = check_report.validator_for(check_report.SCHEMA)


def faults(report):
    return check_report.faults_of(VALIDATOR, json.dumps(report))[0]


def objects_in(value, where=()):
    """Every JSON object of the document with its place, one of each shape: the first item of an
    array stands for the rest."""
    if isinstance(value, dict):
        yield where, value
        for name, member in value.items():
            yield from objects_in(member, where + (name,))
    elif isinstance(value, list) and value:
        yield from objects_in(value[0], where + (0,))


def at(document, where):
    for part in where:
        document = document[part]
    return document


def run(*arguments):
    done = subprocess.run([sys.executable, str(CHECKER), *map(str, arguments)], capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckReport(unittest.TestCase):
    def setUp(self):
        self.reports = {path.name: json.loads(path.read_text(encoding='utf-8')) for path in REPORTS}

    def test_real_reports_of_every_kind_pass(self):
        self.assertGreaterEqual(len(REPORTS), 4)
        code, out = run('--every-kind', *REPORTS)
        self.assertEqual(code, 0, out)
        self.assertIn('offline scan, plan, refused command line, removal', out)

    def test_the_reports_hold_every_kind_of_object_the_schema_names(self):
        shapes = {tuple('*' if isinstance(p, int) else p for p in where)
                  for report in self.reports.values() for where, _ in objects_in(report)}
        for shape in [(), ('offline',), ('options', '*'), ('results', '*'), ('skipped', '*'),
                      ('cleaning', '*'), ('cleaning', '*', 'objects', '*'), ('sweep', '*'),
                      ('productResults', '*'), ('productResults', '*', 'objects', '*')]:
            self.assertIn(shape, shapes)

    def test_each_field_left_out_fails(self):
        for name, report in self.reports.items():
            for where, member in objects_in(report):
                for field in member:
                    with self.subTest(report=name, where=where, field=field):
                        broken = copy.deepcopy(report)
                        del at(broken, where)[field]
                        found = faults(broken)
                        self.assertTrue(any(f"'{field}' is a required property" in f for f in found), found)

    def test_an_unknown_field_fails_wherever_it_is(self):
        for name, report in self.reports.items():
            for where, _ in objects_in(report):
                with self.subTest(report=name, where=where):
                    broken = copy.deepcopy(report)
                    at(broken, where)['repaired'] = True
                    found = faults(broken)
                    self.assertTrue(any("'repaired' was unexpected" in f for f in found), found)

    def test_values_no_program_writes_fail(self):
        report = next(r for r in self.reports.values() if r['productResults'] and r['productResults'][0]['objects'])
        cases = [
            (('exitCode',), 5),
            (('schemaVersion',), 2),
            (('catalogue',), report['catalogue'].upper()),
            (('started',), report['started'].replace('Z', '')),
            (('detectOnly',), 'false'),
            (('offline',), {'root': 'D:\\', 'windows': 'D:\\Windows'}),
            (('results',), [{'label': 'Ultra AV 2009', 'status': 'Gone'}]),
            (('productResults', 0, 'objects', 0, 'outcome'), 'gone'),
            (('productResults', 0, 'objects', 0, 'id'), -1),
            (('productResults', 0, 'objects', 0, 'view'), '16-bit'),
            (('productResults', 0, 'objects', 0, 'user'), 'Ann'),
        ]
        for where, value in cases:
            with self.subTest(where=where):
                broken = copy.deepcopy(report)
                at(broken, where[:-1])[where[-1]] = value
                self.assertTrue(faults(broken), value)

    def test_a_byte_order_mark_or_a_document_that_is_no_json_fails(self):
        text = REPORTS[0].read_text(encoding='utf-8')
        for bad in ['\ufeff' + text, text[:len(text) // 2]]:
            with tempfile.TemporaryDirectory() as folder:
                path = pathlib.Path(folder) / 'report.json'
                path.write_bytes(bad.encode('utf-8'))
                code, out = run(path)
                self.assertEqual(code, 1, out)
                self.assertIn('not JSON', out)

    def test_a_folder_without_every_kind_fails_with_every_kind_and_names_what_is_missing(self):
        with tempfile.TemporaryDirectory() as folder:
            code, out = run('--every-kind', folder)
            self.assertEqual(code, 1, out)
            self.assertIn('no report to check', out)
            for name, report in self.reports.items():
                if report['scanned']:
                    pathlib.Path(folder, name).write_text(json.dumps(report), encoding='utf-8')
            code, out = run(folder)
            self.assertEqual(code, 0, out)
            code, out = run('--every-kind', folder)
            self.assertEqual(code, 1, out)
            self.assertIn('no report of a refused command line', out)

    def test_an_invalid_report_is_no_example_of_its_kind(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, report in self.reports.items():
                if not report['scanned']:
                    report = dict(report, surplus=1)
                pathlib.Path(folder, name).write_text(json.dumps(report), encoding='utf-8')
            code, out = run('--every-kind', folder)
            self.assertEqual(code, 1, out)
            self.assertIn("'surplus' was unexpected", out)
            self.assertIn('no report of a refused command line', out)


if __name__ == '__main__':
    os.chdir(HERE)
    unittest.main()
