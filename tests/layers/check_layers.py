#!/usr/bin/env python3
"""Checks that includes point one way and that the libraries' links say the same.

Each folder of the program may include its own headers and those of the layers below it:
platform (afx, then wince), foundation, then ui and messaging, then forms and devices, then
app.
The updater uses the platform only. Every library's links in the top-level CMakeLists.txt
must name exactly the folders that its sources include. Prints each breach and exits 1.
"""
import os
import re
import sys

LAYERS = {
    "platform/afx": 0,
    "platform/wince": 0.5,
    "foundation": 1,
    "ui": 2,
    "messaging": 2,
    "forms": 3,
    "devices": 3,
    "app": 4,
}
LIBRARIES = {
    "platform/afx": "tarvel_afx",
    "platform/wince": "tarvel_wince",
    "foundation": "tarvel_foundation",
    "ui": "tarvel_ui",
    "messaging": "tarvel_messaging",
    "forms": "tarvel_forms",
    "devices": "tarvel_devices",
    "app": "tarvel_app",
}
# Header-only folders that any layer may include: the resource ids.
SHARED = {"resources"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(root, folder):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        return []
    return [os.path.join(path, f) for f in sorted(os.listdir(path))
            if f.endswith((".h", ".cpp", ".c"))]


def included_folders(root, folder, path):
    """The folders that one source includes, each with the include line's text."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for name in INCLUDE.findall(text):
        if "/" in name:
            top = name.split("/")[0]
            target = os.path.dirname(name)
            if top == "platform":
                found.append((target, name))
            elif top in SHARED:
                continue
            else:
                found.append((top, name))
            continue
        # A plain name is the folder's own header or one of the platform headers.
        if os.path.exists(os.path.join(root, folder, name)):
            found.append((folder, name))
        elif os.path.exists(os.path.join(root, "platform/afx", name)):
            found.append(("platform/afx", name))
        elif os.path.exists(os.path.join(root, "platform/wince", name)):
            found.append(("platform/wince", name))
        else:
            found.append(("?", name))
    return found


def links(root):
    """The tarvel_* libraries that each tarvel_link line of CMakeLists.txt names."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    result = {}
    for m in re.finditer(r"^tarvel_link\((\w+)([^)]*)\)", text, re.M):
        result.setdefault(m.group(1), set()).update(
            w for w in m.group(2).split() if w.startswith("tarvel_"))
    return result


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../..")
    breaches = []
    linked = links(root)
    for folder, rank in LAYERS.items():
        files = sources(root, folder)
        uses = set()
        for path in files:
            rel = os.path.relpath(path, root)
            for target, name in included_folders(root, folder, path):
                if target == "?":
                    breaches.append(f"{rel}: includes \"{name}\", which no folder of the program holds")
                    continue
                if target == folder:
                    continue
                if target not in LAYERS:
                    breaches.append(f"{rel}: includes \"{name}\" from {target}/, which is no layer")
                elif LAYERS[target] >= rank:
                    breaches.append(f"{rel}: includes \"{name}\": {target}/ is not below {folder}/")
                else:
                    uses.add(LIBRARIES[target])
        library = LIBRARIES[folder]
        if not files:
            continue
        named = linked.get(library, set())
        for lib in sorted(uses - named):
            breaches.append(f"CMakeLists.txt: {library} includes from {lib} but does not link it")
        for lib in sorted(named - uses):
            breaches.append(f"CMakeLists.txt: {library} links {lib} but includes nothing of it")
    for path in sources(root, "updater"):
        for target, name in included_folders(root, "updater", path):
            if target not in ("updater", "platform/afx", "platform/wince"):
                breaches.append(f"{os.path.relpath(path, root)}: includes \"{name}\": the updater keeps its own copies")
    for line in breaches:
        print(line)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    print("includes point one way and the links match them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
