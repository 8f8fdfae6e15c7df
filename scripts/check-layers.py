#!/usr/bin/env python3
"""Holds the tree to its layers (scripts/layers.txt): every #include and every target link or
include path points to the including folder itself or to a lower layer, never up and never
sideways to a component of the same layer (so no plug-in reaches another).

Includes are resolved as the build finds them: a quoted name beside the including file first,
then the name below every include folder that the components' CMake files declare
(target_include_directories, and a plug-in's own folder for ky_plugin). A name that a file of
the including component holds is its own; a name that other components hold must be allowed
from all of them. Names that no file of the tree has are the system's and the libraries', and
are not checked.

Every source and header must lie in a component or in a folder the rules put outside the
layering (tests, benchmarks, fuzz targets), so that a new folder cannot escape the check. A file
may be listed with the component it reaches as a known exception; an exception that is no
longer needed is reported, so that the list only shrinks.

Links are read from the CMake files of each component: the targets they declare, and the
targets and folders that target_link_libraries, target_include_directories, add_dependencies,
ky_plugin(... LIBS ...) and $<TARGET_...:name> expressions name.

Usage: check-layers.py [--root DIR] [--rules FILE]; exits 1 and names each crossing when the
tree breaks the rules.
"""

import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cxx", ".c", ".inl", ".in")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER", "LIBS", "SOURCES"}
TARGET_EXPRESSION = re.compile(r"\$<TARGET_[A-Z_]+:([A-Za-z0-9_:.+-]+)")
DEFINING_COMMANDS = {"add_library", "add_executable", "ky_module_library", "ky_plugin"}
USING_COMMANDS = {"target_link_libraries", "target_include_directories", "add_dependencies", "target_sources"}


class Component:
    def __init__(self, layer, name, folder):
        self.layer = layer
        self.name = name
        self.folder = folder

    def __str__(self):
        return f"{self.name} (layer {self.layer})"


def read_rules(path):
    components = []
    outside = []
    never = set()
    exceptions = set()
    with open(path, encoding="utf-8") as rules:
        for number, line in enumerate(rules, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if fields[0] == "outside" and len(fields) == 2:
                outside.append(fields[1].strip("/"))
            elif fields[0] == "never" and len(fields) == 3:
                never.add((fields[1], fields[2]))
            elif fields[0] == "except" and len(fields) == 3:
                exceptions.add((fields[1], fields[2]))
            elif len(fields) == 3 and fields[0].isdigit():
                components.append(Component(int(fields[0]), fields[1], fields[2].strip("/")))
            else:
                sys.exit(f"{path}:{number}: expected 'layer component folder', 'never user used', 'except file used' or 'outside folder'")
    folders = [c.folder for c in components] + outside
    for folder in folders:
        if folders.count(folder) > 1:
            sys.exit(f"{path}: folder {folder} is named twice")
    names = {c.name for c in components}
    for user, used in never | exceptions:
        if used not in names or (user not in names and (user, used) not in exceptions):
            sys.exit(f"{path}: '{user} {used}' names an unknown component")
    for component in components:
        component.never = {used for user, used in never if user == component.name}
    return components, outside, exceptions


def owner(components, relative):
    """The component whose folder holds the path (the deepest one), or None."""
    best = None
    for component in components:
        if relative == component.folder or relative.startswith(component.folder + "/"):
            if best is None or len(component.folder) > len(best.folder):
                best = component
    return best


def allowed(user, used):
    return used is user or (used.layer < user.layer and used.name not in user.never)


def walk(root, folder):
    for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
        subdirectories.sort()
        for name in sorted(files):
            yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def include_roots(root, components):
    """Every folder that a component's CMake files put on an include path, or whose plug-in
    sources they compile with their own folder on the path (ky_plugin)."""
    roots = set()
    for component, relative, commands in cmake_files(root, components):
        folder = os.path.dirname(relative)
        for command, arguments, _ in commands:
            if command == "ky_plugin":
                roots.add(folder)
            elif command == "target_include_directories":
                for argument in arguments[1:]:
                    path = include_path(root, folder, argument)
                    if path is not None and argument not in CMAKE_KEYWORDS:
                        roots.add(path)
    return sorted(roots)


def unplaced_sources(root, components, outside):
    """Sources and headers that no component and no outside folder holds, so that a new folder
    cannot escape the check unnoticed."""
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        if relative != "." and (owner(components, relative) or relative.split("/")[0] in outside):
            subdirectories[:] = []
            continue
        subdirectories[:] = sorted(d for d in subdirectories if not d.startswith(".") and d != "build")
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield name if relative == "." else f"{relative}/{name}"


def check_includes(root, components, problems):
    roots = include_roots(root, components)
    # Every file of the tree below an include root or a component, to resolve names without
    # asking the file system for each.
    files = set()
    for folder in set(roots) | {c.folder for c in components}:
        if os.path.isdir(os.path.join(root, folder)):
            files.update(walk(root, folder))
    count = 0
    for component in components:
        for relative in walk(root, component.folder):
            if not relative.endswith(SOURCE_EXTENSIONS) or owner(components, relative) is not component:
                continue
            with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE_LINE.match(line)
                    if not match:
                        continue
                    count += 1
                    problem = check_include(files, components, roots, component, relative, match)
                    if problem:
                        used, text = problem
                        problems.append((relative, used, f"{relative}:{number}: {text}"))
    return count


def check_include(files, components, roots, component, relative, match):
    quote, name = match.groups()
    name = name.strip()
    candidates = []
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(relative), name)).replace(os.sep, "/")
        if beside in files:
            candidates = [beside]
    if not candidates:
        for folder in roots:
            path = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
            if path in files:
                candidates.append(path)
    if not candidates:
        return None  # the system's or a library's
    owners = [owner(components, c) for c in candidates]
    if component in owners:
        return None
    inside = [(o, c) for o, c in zip(owners, candidates) if o is not None]
    if not inside:
        return None, f"{component} includes {name}, which only a folder outside the layering holds ({candidates[0]})"
    wrong = [(o, c) for o, c in inside if not allowed(component, o)]
    if not wrong:
        return None
    used, path = wrong[0]
    direction = {True: "beside it", False: "above it"}[used.layer == component.layer]
    if used.layer < component.layer:
        direction = "which it may not reach"
    return used, f"{component} includes {name} ({path}) of {used}, {direction}"


def cmake_commands(text):
    """(command, arguments, line) for every command call of a CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    position = 0
    while True:
        match = CMAKE_COMMAND.search(text, position)
        if not match:
            return
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        arguments = re.findall(r'"[^"]*"|[^\s"]+', text[match.end() : end - 1])
        yield match.group(1).lower(), [a.strip('"') for a in arguments], text.count("\n", 0, match.start()) + 1
        position = end


def cmake_files(root, components):
    for component in components:
        for relative in walk(root, component.folder):
            if relative.endswith(("CMakeLists.txt", ".cmake")) and owner(components, relative) is component:
                with open(os.path.join(root, relative), encoding="utf-8") as cmake:
                    yield component, relative, list(cmake_commands(cmake.read()))


def check_links(root, components, problems):
    files = list(cmake_files(root, components))
    targets = {}
    for component, relative, commands in files:
        for command, arguments, _ in commands:
            if command in DEFINING_COMMANDS and arguments:
                targets[arguments[0]] = component
                if command == "ky_plugin":
                    targets[arguments[0] + "Obj"] = component
    count = 0
    for component, relative, commands in files:
        folder = os.path.dirname(relative)
        for command, arguments, line in commands:
            if command == "ky_plugin":
                used = arguments[arguments.index("LIBS") + 1 :] if "LIBS" in arguments else []
            elif command in USING_COMMANDS or command in DEFINING_COMMANDS:
                used = arguments[1:]
            else:
                continue
            for argument in used:
                names = TARGET_EXPRESSION.findall(argument)
                if not names and argument in targets and command != "target_include_directories":
                    names = [argument]
                for name in names:
                    count += 1
                    target = targets.get(name)
                    if target is not None and not allowed(component, target):
                        problems.append((relative, target, f"{relative}:{line}: {component} {command} names {name} of {target}"))
                if command == "target_include_directories" and argument not in CMAKE_KEYWORDS and not names:
                    count += 1
                    path = include_path(root, folder, argument)
                    target = owner(components, path) if path else None
                    if target is not None and not allowed(component, target):
                        problems.append(
                            (relative, target, f"{relative}:{line}: {component} adds {argument} of {target} to its include path")
                        )
    return count


def include_path(root, folder, argument):
    """The include folder relative to the root, or None when it lies outside the tree."""
    for variable in ("${CMAKE_SOURCE_DIR}", "${PROJECT_SOURCE_DIR}"):
        argument = argument.replace(variable, root)
    argument = argument.replace("${CMAKE_CURRENT_SOURCE_DIR}", os.path.join(root, folder))
    if "$" in argument:
        return None
    path = os.path.normpath(os.path.join(root, folder, argument))
    relative = os.path.relpath(path, root).replace(os.sep, "/")
    return None if relative.startswith("..") else relative


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check")
    parser.add_argument("--rules", help="the layers file (default: ROOT/scripts/layers.txt)")
    options = parser.parse_args()
    root = os.path.abspath(options.root)
    rules = options.rules or os.path.join(root, "scripts", "layers.txt")
    components, outside, exceptions = read_rules(rules)
    for component in components:
        if not os.path.isdir(os.path.join(root, component.folder)):
            sys.exit(f"{rules}: no folder {component.folder} in {root}")
    problems = []
    for relative in unplaced_sources(root, components, outside):
        problems.append((relative, None, f"{relative}: in no component of the layers and not outside them"))
    includes = check_includes(root, components, problems)
    links = check_links(root, components, problems)
    # A listed exception names a file and the component it may reach: it must still be needed,
    # so that the list only shrinks.
    used_exceptions = set()
    kept = []
    for path, used, problem in problems:
        if used is not None and (path, used.name) in exceptions:
            used_exceptions.add((path, used.name))
        else:
            kept.append(problem)
    for path, used in sorted(exceptions - used_exceptions):
        kept.append(f"{rules}: the exception '{path} {used}' is no longer needed; remove it")
    problems = kept
    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} uses cross a layer upward or sideways (rules: {rules})")
        return 1
    print(f"layers: {includes} includes and {links} links and include paths point down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
