#!/usr/bin/env python3
"""Fails when folders of a layer, or file units anywhere in the sources, include each other in a circle.

Folders: the layers are the core library (QuiverbedCore) and the application's Model and Views. Each
`#include "<layer>/<Folder>/..."` in a source file under <layer>/<Other>/ is an edge from Other to Folder. Lower
folders (the core's Model and Text, the application's Foundation and Localization) must be usable without the ones
above them, so the folder graph of each layer has to stay free of cycles; a source file at a layer's root would
belong to no folder, and is refused too.

File units (`--files`): a header and its source file are one unit (`Net/HTTPFetcher.h` and `Net/HTTPFetcher.cpp`),
since a reader has to read both to understand either. Each include of another unit is an edge, across every layer
of the core and the application, so a unit can be read and tested without the ones that use it.
"""
import os
import re
import sys

LAYERS = ("QuiverbedCore", "Quiverleaf/Model", "Quiverleaf/Views")
SOURCE_ROOTS = ("QuiverbedCore", "Quiverleaf")
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')

def source_files(base):
    for directory, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def folder_graph(root, layer):
    base = os.path.join(root, *layer.split("/"))
    prefix = layer + "/"
    edges, loose = {}, []
    for path in source_files(base):
        relative = os.path.relpath(path, base)
        if os.sep not in relative:
            loose.append(relative)
            continue
        source = relative.split(os.sep)[0]
        edges.setdefault(source, {})
        for number, included in includes(path):
            if not included.startswith(prefix):
                continue
            included = included[len(prefix):]
            if "/" not in included:
                continue
            target = included.split("/")[0]
            if target != source:
                edges[source].setdefault(target, f"{layer}/{relative}:{number} includes {included}")
    return edges, loose


def unit_graph(root):
    """Edges between units named by their path from the root without the suffix; includes of generated or
    outside headers lead to no unit and are left out."""
    edges = {}
    for top in SOURCE_ROOTS:
        for path in source_files(os.path.join(root, top)):
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            source = os.path.splitext(relative)[0]
            edges.setdefault(source, {})
            for number, included in includes(path):
                target = os.path.splitext(included)[0]
                if target != source and os.path.isfile(os.path.join(root, *included.split("/"))):
                    edges[source].setdefault(target, f"{relative}:{number} includes {included}")
    return edges


def cycles(edges):
    """Strongly connected components of more than one node (Tarjan, iterative: unit graphs are deep)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(edges):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        work = [(start, iter(sorted(edges.get(start, {}))))]
        while work:
            node, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(edges.get(target, {})))))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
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
    return found


def print_cycle(heading, component, edges):
    print(heading)
    members = set(component)
    for source in component:
        for target, evidence in sorted(edges.get(source, {}).items()):
            if target in members:
                print(f"    {source} -> {target}: {evidence}")


def check_folders(root):
    failed = False
    for layer in LAYERS:
        edges, loose = folder_graph(root, layer)
        for name in loose:
            print(f"{layer}/{name}: a file at the layer's root belongs to no folder")
            failed = True
        for component in cycles(edges):
            failed = True
            print_cycle(f"{layer}: folders in a cycle: {', '.join(component)}", component, edges)
    if not failed:
        print("check-folder-cycles: the folders of " + ", ".join(LAYERS) + " form no cycle")
    return failed


def check_units(root):
    edges = unit_graph(root)
    found = cycles(edges)
    for component in found:
        print_cycle(f"file units in a loop: {', '.join(component)}", component, edges)
    if not found:
        print("check-folder-cycles: the file units of " + ", ".join(SOURCE_ROOTS) + " form no loop")
    return bool(found)


def main():
    arguments = sys.argv[1:]
    files = "--files" in arguments
    arguments = [argument for argument in arguments if argument != "--files"]
    root = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..")
    failed = check_units(root) if files else check_folders(root)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
