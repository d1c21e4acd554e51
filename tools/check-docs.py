#!/usr/bin/env python3
"""Checks that the documents keep one wording and hold together:

- each switch's and exit code's short text in the usage text (/?, src/cli/usage.cpp) stands word
  for word in docs/command-line.md and in the user guide (assets/ReadMe.txt), and each exit
  code's on the front page, so that none holds a second version of it;
- the front page (README.md) stays a front page, at most 70 lines;
- every link between the pages reaches a file there, and a heading in it where it names one;
- the files shipped as Windows text (the user guide, Version.ini) have CR LF line ends only, as
  the read-me box and Notepad need them.

    tools/check-docs.py [source-folder]

Prints each fault and exits 1 when there is one."""
import pathlib
import re
import sys

FRONT_PAGE_LINES = 70
LITERAL = re.compile(r'L"((?:[^"\\]|\\.)*)"')
LINK = re.compile(r'\]\(([^)\s]+)\)')


def usage_lines(usage_cpp):
    """The usage text's fixed lines, its string pieces joined as the compiler joins them."""
    body = usage_cpp.split('std::wstring UsageText()', 1)[1].split('\nvoid ', 1)[0]
    text = ''.join(LITERAL.findall(body))
    text = text.replace('\\r', '\r').replace('\\n', '\n').replace('\\"', '"').replace('\\\\', '\\')
    return [line for line in text.split('\r\n') if line]


def short_texts(lines):
    """What /? says of each switch and exit code: (what, text)."""
    texts = []
    for line in lines:
        switch = re.match(r'^(/\S+(?: [A-Z|a-z]+)?) - (.*?):?$', line)
        code = re.match(r'^([0-4]) - (.*)$', line)
        if switch:
            texts.append((switch.group(1), switch.group(2)))
        elif code:
            texts.append(('exit code ' + code.group(1), code.group(2)))
    return texts


def plain(text):
    """Words as they read: no Markdown code marks, every run of blanks and line breaks one blank."""
    return ' '.join(text.replace('`', '').replace('\\|', '|').split())


def slug(heading):
    """The anchor a heading gets on the hosting site."""
    heading = heading.strip().lower().replace('`', '')
    return re.sub(r'[^\w\- ]', '', heading).replace(' ', '-')


def anchors(markdown):
    return {slug(line.lstrip('#')) for line in markdown.splitlines() if line.startswith('#')}


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []

    texts = short_texts(usage_lines((root / 'src/cli/usage.cpp').read_text(encoding='utf-8')))
    if len(texts) < 15:
        faults.append(f'src/cli/usage.cpp: only {len(texts)} switches and exit codes found')
    # The front page shows the exit codes only.
    for name, which in [('docs/command-line.md', ''), ('assets/ReadMe.txt', ''), ('README.md', 'exit code')]:
        document = plain((root / name).read_text(encoding='utf-8'))
        for what, text in texts:
            if what.startswith(which) and plain(text) not in document:
                faults.append(f'{name}: does not say what /? says of {what}: "{text}"')

    readme = (root / 'README.md').read_text(encoding='utf-8')
    if len(readme.splitlines()) > FRONT_PAGE_LINES:
        faults.append(f'README.md: {len(readme.splitlines())} lines, more than {FRONT_PAGE_LINES}')

    for page in [root / 'README.md', *sorted((root / 'docs').glob('*.md'))]:
        for target in LINK.findall(page.read_text(encoding='utf-8')):
            if re.match(r'^[a-z]+:', target):
                continue
            file, _, anchor = target.partition('#')
            reached = (page.parent / file).resolve() if file else page
            name = page.relative_to(root).as_posix()
            if not reached.is_file():
                faults.append(f'{name}: links to {target}, which is not there')
            elif anchor and reached.suffix == '.md' and anchor not in anchors(reached.read_text(encoding='utf-8')):
                faults.append(f'{name}: links to {target}, a heading that is not there')

    for name in ['assets/ReadMe.txt', 'assets/Version.ini']:
        data = (root / name).read_bytes()
        if data.count(b'\n') != data.count(b'\r\n') or data.count(b'\r') != data.count(b'\r\n'):
            faults.append(f'{name}: a line end that is not CR LF')

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
