#!/usr/bin/env python3
"""Fails when the studio's sources include each other in a cycle outside the platform layer, when
a cycle crosses folders, or when a screen includes the conductor. A unit is a header and its
source file; a unit depends on another when one of its files includes the other's header."""
import os
import re
import sys

src = sys.argv[1]
units, headers = {}, {}
for folder, _, files in os.walk(src):
    for name in files:
        if name.endswith(('.h', '.cpp')):
            path = os.path.join(folder, name)
            unit = os.path.relpath(os.path.splitext(path)[0], src)
            units.setdefault(unit, []).append(path)
            if name.endswith('.h'):
                headers[name] = unit

edges = {unit: set() for unit in units}
problems = []
for unit, paths in units.items():
    for path in paths:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for match in re.finditer(r'#include\s+"([^"]+)"', text):
            target = headers.get(os.path.basename(match.group(1)))
            if target and target != unit:
                edges[unit].add(target)
            if (unit.startswith('movra/') and unit != 'movra/Movra'
                    and os.path.basename(match.group(1)) == 'Movra.h'):
                problems.append(f'{os.path.relpath(path, src)} includes the conductor')

# Tarjan's strongly connected components, iteratively.
index, low, on_stack, stack, components = {}, {}, set(), [], []
counter = 0
for start in units:
    if start in index:
        continue
    work = [(start, iter(sorted(edges[start])))]
    index[start] = low[start] = counter
    counter += 1
    stack.append(start)
    on_stack.add(start)
    while work:
        node, children = work[-1]
        advanced = False
        for child in children:
            if child not in index:
                index[child] = low[child] = counter
                counter += 1
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges[child]))))
                advanced = True
                break
            if child in on_stack:
                low[node] = min(low[node], index[child])
        if advanced:
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

largest = max((len(c) for c in components), default=1)
for component in components:
    folders = {unit.split('/')[0] for unit in component}
    if folders != {'platform'}:
        problems.append('include cycle: ' + ' -> '.join(component))
print(f'largest include cycle: {largest} units')
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
