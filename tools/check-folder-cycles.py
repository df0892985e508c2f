#!/usr/bin/env python3
"""Fails when the folders of a layer include each other in a circle.

The layers are the core library (QuiverbedCore) and the application's Model and Views. Each
`#include "<layer>/<Folder>/..."` in a source file under <layer>/<Other>/ is an edge from Other to Folder. Lower
folders (the core's Model and Text, the application's Foundation and Localization) must be usable without the ones
above them, so the folder graph of each layer has to stay free of cycles; a source file at a layer's root would
belong to no folder, and is refused too.
"""
import os
import re
import sys

LAYERS = ("QuiverbedCore", "Quiverleaf/Model", "Quiverleaf/Views")
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def folder_graph(root, layer):
    base = os.path.join(root, *layer.split("/"))
    prefix = layer + "/"
    edges, loose = {}, []
    for directory, _, files in os.walk(base):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, base)
            if os.sep not in relative:
                loose.append(relative)
                continue
            source = relative.split(os.sep)[0]
            edges.setdefault(source, {})
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match or not match.group(1).startswith(prefix):
                        continue
                    included = match.group(1)[len(prefix):]
                    if "/" not in included:
                        continue
                    target = included.split("/")[0]
                    if target != source:
                        edges[source].setdefault(target, f"{layer}/{relative}:{number} includes {included}")
    return edges, loose


def cycles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in edges.get(node, {}):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    failed = False
    for layer in LAYERS:
        edges, loose = folder_graph(root, layer)
        for name in loose:
            print(f"{layer}/{name}: a file at the layer's root belongs to no folder")
            failed = True
        for component in cycles(edges):
            failed = True
            print(f"{layer}: folders in a cycle: {', '.join(component)}")
            members = set(component)
            for source in component:
                for target, evidence in sorted(edges.get(source, {}).items()):
                    if target in members:
                        print(f"    {source} -> {target}: {evidence}")
    if not failed:
        print("check-folder-cycles: the folders of " + ", ".join(LAYERS) + " form no cycle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
