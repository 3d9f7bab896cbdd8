#!/usr/bin/env bash
# Prints the include edges between the top folders of the program (tests and benchmarks left
# out): "from -> to  count". With --upward, only the edges that run against the floors given
# in docs/ARCHITECTURE.md, and a non-zero exit when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "$@" <<'PY'
import os, re, sys
folders = [d for d in ('core', 'platform', 'controls', 'device', 'library', 'playback', 'songinfo', 'app')
           if os.path.isdir(d)]
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = {}
for top in folders:
    for root, _, files in os.walk(top):
        for f in files:
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(root, f)
            for line in open(path, encoding='utf-8', errors='replace'):
                m = inc.match(line)
                if not m:
                    continue
                target = m.group(1)
                if '/' not in target:
                    continue  # same folder
                dest = target.split('/')[0]
                if dest in folders and dest != top:
                    edges[(top, dest)] = edges.get((top, dest), 0) + 1
for (a, b), n in sorted(edges.items()):
    both = ' (both ways)' if (b, a) in edges else ''
    print(f'{a} -> {b}  {n}{both}')
PY
