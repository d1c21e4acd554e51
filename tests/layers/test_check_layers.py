#!/usr/bin/env python3
"""The floor and circle check against small source trees."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-layers.py')


class CheckLayers(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as src:
            for name, includes in files.items():
                path = os.path.join(src, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(''.join(f'#include "{included}"\n' for included in includes))
            done = subprocess.run([sys.executable, CHECKER, src], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_downward_includes_pass(self):
        code, out = self.check({
            'app/application.cpp': ['app/application.h', 'ui/main_form.h', 'base/files.h'],
            'app/application.h': [],
            'ui/main_form.h': ['scan/scan.h', 'update/update_check.h'],
            'scan/scan.h': ['catalogue/sweep.h'],
            'update/update_check.h': ['net/iehttp.h'],
            'catalogue/sweep.h': ['base/files.h'],
            'net/iehttp.h': ['base/files.h', 'zarvex_build_settings.h'],
            'base/files.h': [],
            'tools/dump.cpp': ['tools/png.h', 'app/application.h'],
            'tools/png.h': [],
        })
        self.assertEqual(code, 0, out)

    def test_each_wrong_include_is_named(self):
        cases = [
            ({'base/a.cpp': ['ui/b.h'], 'ui/b.h': []}, 'base/a.cpp: includes ui/b.h from a floor above'),
            ({'scan/a.cpp': ['update/b.h'], 'update/b.h': []}, 'scan/a.cpp: includes update/b.h from the same floor'),
            ({'net/a.cpp': ['catalogue/b.h'], 'catalogue/b.h': []}, 'from the same floor'),
            ({'ui/a.cpp': ['cli/b.h'], 'cli/b.h': []}, 'from a floor above'),
            ({'scan/a.cpp': ['tools/b.h'], 'tools/b.h': []}, 'which nothing may use'),
            ({'extra/a.cpp': []}, 'the folder extra has no floor'),
            ({'ui/a.cpp': ['ui/gone.h']}, 'includes ui/gone.h, which is not there'),
            # The Windows primitives' rooms: base at the bottom, users and processes at the top.
            ({'base/a.cpp': ['crypto/b.h'], 'crypto/b.h': []}, 'base/a.cpp: includes crypto/b.h from a floor above'),
            ({'registry/a.cpp': ['crypto/b.h'], 'crypto/b.h': []}, 'from the same floor'),
            ({'registry/a.cpp': ['files/b.h'], 'files/b.h': []}, 'from a floor above'),
            ({'files/a.cpp': ['users/b.h'], 'users/b.h': []}, 'from a floor above'),
            ({'users/a.cpp': ['processes/b.h'], 'processes/b.h': []}, 'from the same floor'),
            ({'processes/a.cpp': ['catalogue/b.h'], 'catalogue/b.h': []}, 'from a floor above'),
        ]
        for files, fault in cases:
            with self.subTest(fault=fault):
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)

    def test_a_folder_past_the_largest_share_is_named(self):
        # Six include lines in base, one in each of four other folders: 60 % in one folder.
        files = {'base/a.h': ['base/b.h'] * 6, 'base/b.h': [],
                 'ui/a.h': ['base/b.h'], 'scan/a.h': ['base/b.h'],
                 'net/a.h': ['base/b.h'], 'update/a.h': ['base/b.h']}
        code, out = self.check(files)
        self.assertEqual(code, 1, out)
        self.assertIn('base holds 60 % of the source lines; no folder may hold more than 30 %', out)
        # Spread out, the same tree passes: three lines in base are 30 % of ten.
        files['base/a.h'] = ['base/b.h'] * 3
        files['app/a.h'] = ['base/b.h'] * 3
        code, out = self.check(files)
        self.assertEqual(code, 0, out)

    def test_circles_between_modules_are_named(self):
        code, out = self.check({
            'base/a.cpp': ['base/a.h', 'base/b.h'],
            'base/a.h': [],
            'base/b.cpp': ['base/b.h', 'base/c.h'],
            'base/b.h': [],
            'base/c.cpp': ['base/a.h'],
            'base/c.h': [],
        })
        self.assertEqual(code, 1, out)
        self.assertIn('include circle: base/a -> base/b -> base/c -> base/a', out)
        self.assertEqual(out.count('include circle'), 1, out)


if __name__ == '__main__':
    unittest.main()
