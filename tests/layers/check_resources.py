#!/usr/bin/env python3
"""Every string of the string table has a number of its own: two names on one number show
one text in the other's place (an e-mail error that read "Package number")."""
import re
import sys

top = sys.argv[1] if len(sys.argv) > 1 else '.'
names = {}
for line in open(f'{top}/resources/resource.h', encoding='utf-8'):
    m = re.match(r'\s*#define\s+(IDS_\w+)\s+(\d+)', line)
    if m:
        names.setdefault(int(m.group(2)), []).append(m.group(1))
shared = {n: v for n, v in names.items() if len(v) > 1}
for number, ids in sorted(shared.items()):
    print(f'resources/resource.h: {number} is the number of {", ".join(ids)}')
if not names:
    print('resources/resource.h: no string ids found')
sys.exit(1 if shared or not names else 0)
