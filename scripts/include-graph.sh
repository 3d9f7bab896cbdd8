#!/usr/bin/env bash
# Prints the include edges between the program's folders (tests and benchmarks left out):
# "from -> to  count". The three lists under library/ count as folders of their own.
# With --short, one line per folder: "from -> to, to". With --upward, prints only the edges
# that do not run from a higher floor to a lower one, by the floor table of
# docs/ARCHITECTURE.md, and the differences from the graph the document shows; exits non-zero
# when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "$@" <<'PY'
import os, re, sys
upward_only = '--upward' in sys.argv[1:]
tops = [d for d in ('core', 'platform', 'controls', 'device', 'library', 'playback', 'songinfo', 'app')
        if os.path.isdir(d)]

def node(path):
    parts = path.split('/')
    if parts[0] == 'library' and len(parts) > 2:
        return 'library/' + parts[1]
    return parts[0]

inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = {}
for top in tops:
    for root, _, files in os.walk(top):
        for f in files:
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(root, f)
            for line in open(path, encoding='utf-8', errors='replace'):
                m = inc.match(line)
                if not m or '/' not in m.group(1):
                    continue
                target = m.group(1)
                if target.split('/')[0] not in tops:
                    continue
                a, b = node(path), node(target)
                if a != b:
                    edges[(a, b)] = edges.get((a, b), 0) + 1

if '--short' in sys.argv[1:]:
    for a in sorted({a for a, _ in edges}):
        print(f'{a} -> ' + ', '.join(sorted(b for x, b in edges if x == a)))
    sys.exit(0)
if not upward_only:
    for (a, b), n in sorted(edges.items()):
        both = ' (both ways)' if (b, a) in edges else ''
        print(f'{a} -> {b}  {n}{both}')
    sys.exit(0)

# Rows of the floor table: "| 3 | `playback/`, `songinfo/` | ...".
floors = {}
row = re.compile(r'^\|\s*(\d+)\s*\|(.*?)\|')
for line in open('docs/ARCHITECTURE.md', encoding='utf-8'):
    m = row.match(line)
    if m:
        for folder in re.findall(r'`([a-z/]+?)/?`', m.group(2)):
            floors[folder] = int(m.group(1))
bad = []
# The graph the document shows ("from -> to, to" lines after "<!-- include-graph -->") must be
# the real one, so the document stays true.
doc = open('docs/ARCHITECTURE.md', encoding='utf-8').read()
if '<!-- include-graph -->' in doc:
    block = doc.split('<!-- include-graph -->', 1)[1].split('```')[1]
    shown = {(a.strip(), b.strip()) for line in block.splitlines() if '->' in line
             for a, rest in [line.split('->', 1)] for b in rest.split(',')}
    for a, b in sorted(set(edges) - shown):
        bad.append(f'{a} -> {b}  (missing from the graph in docs/ARCHITECTURE.md)')
    for a, b in sorted(shown - set(edges)):
        bad.append(f'{a} -> {b}  (shown in docs/ARCHITECTURE.md, gone from the code)')
else:
    bad.append('docs/ARCHITECTURE.md shows no include graph')
for (a, b), n in sorted(edges.items()):
    if a not in floors or b not in floors:
        bad.append(f'{a} -> {b}  {n}  (folder without a floor)')
    elif floors[a] <= floors[b]:
        bad.append(f'{a} -> {b}  {n}  (floor {floors[a]} -> floor {floors[b]})')
print('\n'.join(bad) if bad else 'no edge runs upward')
sys.exit(1 if bad else 0)
PY
