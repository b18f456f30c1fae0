#!/usr/bin/env python3
"""Checks the include structure of the code.

1. No include runs upward between the layers (platform, native/bridge,
   native/SpacesRuntime, native/App), between the ordered sub-folders of a
   layer or between the ordered owner folders of a sub-folder (NESTED). A file directly in a layer's folder belongs to the sub-folder its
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

# Sub-folders split further by owner, lowest first; "" is the folder's own
# files (the class that coordinates the owners below it).
NESTED = {
    "native/App/capture": ["stream", "startup", "input", "stop", "fullscreen", "start", "capcut", ""],
    "native/App/shell": ["base", "window", "session", "canvas", "pairing", "update", "diagnostics", ""],
}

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
    """(layer index, sub-folder index, nested index, folder) of a file, or None
    outside the layers. An index is None where the folder has no place."""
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
    folder = layer + ("/" + sub if sub else "")
    if sub not in subs:
        return (best, None, 0, folder)
    owners = NESTED.get(folder)
    if owners is None:
        return (best, subs.index(sub), 0, folder)
    nested = parts[1] if len(parts) > 2 else ""
    folder += "/" + nested if nested else ""
    return (best, subs.index(sub), owners.index(nested) if nested in owners else None, folder)


def upward_includes(root, files):
    problems = []
    for path in files:
        here = position(path)
        if here is None:
            continue
        if None in here:
            problems.append(f"{path}: the folder {here[3]} has no place in the layer order")
            continue
        with open(os.path.join(root, path), errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                there = position(match.group(1))
                if there is None or None in there:
                    continue
                if there[:3] > here[:3]:
                    problems.append(f"{path}:{number}: {here[3]} must not include {match.group(1)}")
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
