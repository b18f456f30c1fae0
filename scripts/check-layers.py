#!/usr/bin/env python3
"""Checks the include structure of the code.

1. No include runs upward between the layers (platform, native/bridge,
   native/SpacesRuntime, native/App) or between the ordered sub-folders of a
   layer. A file directly in a layer's folder belongs to the sub-folder its
   concern names in ROOT_CONCERNS (the source manifest pins those paths).
2. No include cycle between units anywhere under native/ and platform/ (a
   unit is a header and its source taken together).
3. The headers of a folder in SOURCE_ONLY include nothing of the folder named
   there, which only their sources may use.

Prints every violation and exits 1 when there is one.
"""
import os
import re
import sys

# Layers, lowest first; within a layer its sub-folders, lowest first. A
# sub-folder not listed here is refused, so a new one must be placed.
LAYERS = [
    ("platform", ["encoding", "types", "tasks", "files", "process", "machine", "sim", "screencapture", "mac"]),
    ("native/bridge", [""]),
    ("native/SpacesRuntime",
     ["storage", "model", "ledger", "journal", "display", "adapter", "visits", "fullscreen", "reviews", "retirements",
      "runs", "retiring", "census", "operations", "fit", "calibration", "session", "allocation", "recovery", "capcut"]),
    ("native/App", ["pairing", "access", "transport", "media", "canvas", "activelayout", "input", "audio", "layout", "fullscreen", "diagnostics", "capcut", "capture", "desktopfit", "repair", "shell", "cli", ""]),
]

# Entry points kept at the root of a layer, and the sub-folder whose rules they follow.
ROOT_CONCERNS = {
    "native/SpacesRuntime": {
        "Journal": "journal",
        "SpaceWriterLock": "runs",
        "NativeFullscreenTeardownJournal": "fullscreen",
        "NativeFullscreenAutomaticRetirement": "retirements",
        "NativeOwnedDisplayOwnerAbsence": "display",
        "NativeOwnedDisplayPreparation": "ledger",
        "NativeOwnedDisplayObservedRetirement": "retirements",
        "NativeFullscreenNormalizationReview": "retirements",
        "NativeFullscreenSourceEndedRetirementReview": "retirements",
        "NativeFullscreenSplitRetirementReview": "retirements",
    },
}

# Folders whose headers must not include another folder their sources use:
# the faces are answered by the simulated Mac, but callers see only the
# platform's own types.
SOURCE_ONLY = [(face, simulated) for face in ("platform/screencapture/", "platform/mac/")
               for simulated in ("platform/machine/", "platform/sim/")]

# Folders under a layer that are not part of its library.
EXCLUDED = ["platform/tools"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def source_files(root):
    for top in ("native", "platform"):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    path = os.path.relpath(os.path.join(directory, name), root)
                    if not any(path.startswith(e + "/") for e in EXCLUDED):
                        yield path


def position(path):
    """(layer index, sub-folder index, name) of a file, or None outside the layers."""
    best = None
    for index, (layer, subs) in enumerate(LAYERS):
        if path.startswith(layer + "/") and (best is None or len(layer) > len(LAYERS[best][0])):
            best = index
    if best is None:
        return None
    layer, subs = LAYERS[best]
    rest = path[len(layer) + 1:]
    parts = rest.split("/")
    if len(parts) == 1:
        unit = os.path.splitext(parts[0])[0]
        sub = ROOT_CONCERNS.get(layer, {}).get(unit, "")
    else:
        sub = parts[0]
    if sub not in subs:
        return (best, None, sub)
    return (best, subs.index(sub), sub)


def describe(pos):
    layer = LAYERS[pos[0]][0]
    return layer + ("/" + pos[2] if pos[2] else "")


def upward_includes(root, files):
    problems = []
    for path in files:
        here = position(path)
        if here is None:
            continue
        if here[1] is None:
            problems.append(f"{path}: the folder {describe(here)} has no place in the layer order")
            continue
        with open(os.path.join(root, path), errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                there = position(match.group(1))
                if there is None or there[1] is None:
                    continue
                if there[0] > here[0] or (there[0] == here[0] and there[1] > here[1]):
                    problems.append(f"{path}:{number}: {describe(here)} must not include {match.group(1)}")
    return problems


def source_only_includes(root, files):
    problems = []
    for folder, hidden in SOURCE_ONLY:
        for path in files:
            if not (path.startswith(folder) and path.endswith(".h")):
                continue
            with open(os.path.join(root, path), errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1).startswith(hidden):
                        problems.append(f"{path}:{number}: a header of {folder} must not include {match.group(1)}")
    return problems


def include_cycles(root, files):
    units = {}
    for path in files:
        unit = os.path.splitext(path)[0]
        targets = units.setdefault(unit, set())
        with open(os.path.join(root, path), errors="replace") as text:
            for line in text:
                match = INCLUDE.match(line)
                if match:
                    target = os.path.splitext(match.group(1))[0]
                    if target != unit:
                        targets.add(target)
    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, cycles = {}, {}, set(), [], []
    counter = 0
    for start in sorted(units):
        if start in index:
            continue
        work = [(start, iter(sorted(units[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in units:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(units[child]))))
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
                    cycles.append(sorted(component))
    return [f"include cycle between {len(c)} units: " + ", ".join(c) for c in cycles]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    files = sorted(source_files(root))
    problems = upward_includes(root, files) + source_only_includes(root, files) + include_cycles(root, files)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
