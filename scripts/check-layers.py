#!/usr/bin/env python3
"""Holds the tree to its layers (scripts/layers.txt): every #include and every target link or
include path points to the including folder itself or to a lower layer, never up and never
sideways to a component of the same layer (so no plug-in reaches another).

With --objects BUILD the check judges what the build compiled and linked: every file of the
tree the compiler read for an object (its own record: ninja's deps log, or OBJECT.d beside the
object, and for an object compiled with a precompiled header that header's record too), however
the #include was written or whatever brought it in, and every dependency, compiled source and
include folder of each target as CMake generated them (its file API's code model, answering the
query CODE_MODEL_QUERY below the build folder; where CMake wrote none, the links are read from the
CMake files as below). A source is judged by the target that compiles it: another component's
file compiled into a target is its code in that target's library, and so is each member of a
unity unit the target compiles (the unit's own text lists them). A crossing in a unity unit is
named by the member that makes it: the one whose compile first read the file (the compiler's
record lists each file where it was first read) or whose code uses the name (the object's line
information). A record the check cannot read
(one that does not name what its object compiles, or names a file that is not there) fails it,
as does a build with no object of the tree. Where a build has run its reading decides; without a
build the check reads the files' text, as follows (--advise: as advice, exiting 0).

Includes are resolved as the build finds them: a quoted name beside the including file first,
then the name below every include folder that the components' CMake files declare
(target_include_directories, and a plug-in's own folder for ky_plugin). A name that a file of
the including component holds is its own; a name that other components hold must be allowed
from all of them. Names that no file of the tree has are the system's and the libraries', and
are not checked. A file is read as the preprocessor reads it: continued lines joined, then
comments and raw strings out (over lines too), %:include read, and what a condition of numbers and
operators leaves out (#if 0, the #else of #if 1) not read. A crossing under a condition the text
cannot evaluate (a macro) is named with that condition: only a build can decide it.

Every source and header must lie in a component or in a folder the rules put outside the
layering (tests, benchmarks, fuzz targets), so that a new folder cannot escape the check. A file
may be listed with the component it reaches as a known exception; an exception that is no
longer needed is reported, so that the list only shrinks.

Links are read from the CMake files of each component: the targets they declare, and the
targets and folders that target_link_libraries, target_include_directories, add_dependencies,
link_libraries and ky_plugin(... LIBS ...) name, bare, inside a generator expression or through a
variable the file sets before, and the files that add_library, add_executable,
ky_module_library, target_sources and target_precompile_headers compile; comments, bracket
comments too, are no commands, a bracket or quoted argument is one argument whatever it holds,
and what if() of a constant rules out is not read (under any other if(), as under #if).

Inside a component the rules may order its folders and files in inner layers ("inner" lines);
an include between two of them points to the same inner layer or a lower one.

With --objects BUILD the check reads what the linker reads, the object files the build made
(from BUILD/compile_commands.json, a unity unit standing for the sources it includes): every
symbol an object of the tree leaves undefined must be defined by an object of its own
component's inner layer, a lower inner layer or a lower component, so that each layer links
without those above it. A symbol no object of the tree defines is the system's or a library's.
The headers of an inner layer compiled together (BUILD/KyHeaders/units/, cmake/HeaderObjects.cmake)
are an object of that inner layer, and a crossing in it is named by the header whose code makes
it (from the unit's line information); once the build compiles headers, every header of the tree
must be in such a unit and compiled alone (first in its unit, or BUILD/KyHeaders/alone/<its
path>.cxx, syntax only, or opened with including by a header or a source so compiled: a source
compiled with nothing before it is one of its own or the first of a unity unit that opens with
it; --leading-includes),
save a part of an umbrella header (one that says in its first lines that it is "included by" the
umbrella, which must include it). A source the build made is an object of the inner layer its
path below BUILD mirrors, or else of the target whose object it is (the folder below BUILD that
holds the target's CMakeFiles), and BUILD may lie outside the tree.

Usage: check-layers.py [--root DIR] [--rules FILE] [--objects BUILD | --leading-includes | --advise];
exits 1 and names each crossing when the tree breaks the rules (0 with --advise).
"""

import argparse
import functools
import itertools
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SOURCE_FILES = (".cpp", ".cxx", ".cc")
# What the compiler may read: sources, headers and the files included as parts of them.
SOURCE_EXTENSIONS = (".h", ".hh", ".hpp", ".hxx", ".cpp", ".cxx", ".cc", ".c", ".inl", ".inc", ".ipp", ".tcc", ".in")
# A precompiled header as gcc (.gch) and clang (.pch) write it: compiled, but no object.
PRECOMPILED = (".gch", ".pch")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
INCLUDE_DIRECTIVE = re.compile(r"^\s*(?:#|%:)\s*include(?![A-Za-z0-9_])(.*)$", re.DOTALL)
INCLUDE_NAME = re.compile(r'^\s*(?:<([^<>"]+)>|"([^<>"]+)")\s*$')
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER", "LIBS", "SOURCES"}
DEFINING_COMMANDS = {"add_library", "add_executable", "ky_module_library", "ky_plugin"}
# Commands whose arguments after the target are files that the target compiles.
SOURCE_COMMANDS = {"add_library", "add_executable", "ky_module_library", "target_sources", "target_precompile_headers"}
USING_COMMANDS = {
    "target_link_libraries", "target_include_directories", "add_dependencies", "target_sources", "link_libraries",
    "target_precompile_headers",
}


class Component:
    def __init__(self, layer, name, folder):
        self.layer = layer
        self.name = name
        self.folder = folder
        self.inner = []  # (inner layer, path below the folder), bottom first

    def __str__(self):
        return f"{self.name} (layer {self.layer})"

    def inner_entry(self, relative):
        """(inner layer, entry) of a path of the component: its deepest inner entry, (0, None) for a
        component without inner layers, None for a path no entry holds."""
        if not self.inner:
            return 0, None
        below = relative[len(self.folder) + 1 :]
        best = None
        for layer, path in self.inner:
            if below == path or below.startswith(path + "/"):
                if best is None or len(path) > len(best[1]):
                    best = (layer, path)
        return best

    def inner_layer(self, relative):
        entry = self.inner_entry(relative)
        return None if entry is None else entry[0]


class Unit:
    """A component's inner layer: what an object or an included file belongs to."""

    def __init__(self, component, inner, path=None):
        self.component = component
        self.inner = inner
        self.path = path  # the inner entry named in reports

    def __eq__(self, other):
        return (self.component, self.inner) == (other.component, other.inner)

    def __hash__(self):
        return hash((self.component.name, self.inner))

    def __str__(self):
        if not self.component.inner:
            return str(self.component)
        return f"{self.component.name}/{self.path} (inner layer {self.inner})"

    def may_use(self, used):
        if used.component is self.component:
            return used.inner <= self.inner
        return allowed(self.component, used.component)


def read_rules(path):
    components = []
    outside = []
    never = set()
    exceptions = set()
    inner = []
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
            elif fields[0] == "inner" and len(fields) == 4 and fields[2].isdigit():
                inner.append((fields[1], int(fields[2]), fields[3].strip("/"), number))
            elif len(fields) == 3 and fields[0].isdigit():
                components.append(Component(int(fields[0]), fields[1], fields[2].strip("/")))
            else:
                sys.exit(
                    f"{path}:{number}: expected 'layer component folder', 'inner component layer path', "
                    "'never user used', 'except file used' or 'outside folder'"
                )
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
    by_name = {c.name: c for c in components}
    for name, layer, relative, number in inner:
        if name not in by_name:
            sys.exit(f"{path}:{number}: 'inner {name}' names an unknown component")
        if any(relative == p for _, p in by_name[name].inner):
            sys.exit(f"{path}:{number}: {name}/{relative} is given an inner layer twice")
        by_name[name].inner.append((layer, relative))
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
        for command, arguments, _, _ in commands:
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


def unplaced_inner(root, components):
    """Sources of a component with inner layers that none of them holds."""
    for component in components:
        if not component.inner:
            continue
        for path in component.inner:
            if not os.path.exists(os.path.join(root, component.folder, path[1])):
                yield f"{component.folder}/{path[1]}: an inner layer of {component.name} names a path the tree does not have"
        for relative in walk(root, component.folder):
            if relative.endswith(SOURCE_EXTENSIONS) and owner(components, relative) is component:
                if component.inner_layer(relative) is None:
                    yield f"{relative}: in no inner layer of {component.name}"


def unit_of(components, relative):
    component = owner(components, relative)
    if component is None:
        return None
    entry = component.inner_entry(relative)
    return None if entry is None else Unit(component, *entry)


# What the preprocessor takes out before it reads a directive: comments, raw strings (over lines
# too, an #include line inside one is text), string and character literals, and numbers, whose
# digit separators (1'000) would otherwise start a character literal.
COMMENT_OR_LITERAL = re.compile(
    r"(/\*.*?\*/|//[^\n]*)"
    r"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'"
    r"|\b(?:((?:u8|u|U|L)?R\"([^()\\\s]{0,16})\(.*?\)\3\")|[0-9][0-9A-Za-z_.]*'[0-9A-Za-z_.']*)",
    re.DOTALL,
)
CONDITIONAL = re.compile(
    r"^\s*(?:#|%:)\s*(if|ifdef|ifndef|elif|elifdef|elifndef|else|endif)(?![A-Za-z0-9_])(.*)$", re.DOTALL
)
GUARD_OPENING = re.compile(
    r"^\s*(?:#|%:)\s*(?:ifndef\s+([A-Za-z_]\w*)|if\s*!\s*defined\s*(?:\(\s*([A-Za-z_]\w*)\s*\)|\s+([A-Za-z_]\w*)))\s*$"
)
GUARD_DEFINE = re.compile(r"^\s*(?:#|%:)\s*define\s+([A-Za-z_]\w*)(?:\s.*)?$")


CONTINUED = re.compile(r"\\[ \t]*\n")


def spliced(text):
    """(the text with every backslash at a line's end joining it to the next, the number of the
    first line of each line so joined): continuations are joined before comments are read, so
    that a // comment ending in a backslash takes the next line too."""
    if CONTINUED.search(text) is None:
        return text, range(1, text.count("\n") + 2)
    starts = []
    lines = []
    physical = text.split("\n")
    number = 0
    while number < len(physical):
        starts.append(number + 1)
        line = physical[number]
        number += 1
        while line.rstrip(" \t").endswith("\\") and number < len(physical):
            line = line.rstrip(" \t")[:-1] + physical[number]
            number += 1
        lines.append(line)
    return "\n".join(lines), starts


def without_comments(text):
    """The text with each comment a space and each raw string empty, as the preprocessor reads it;
    one over several lines keeps its line breaks, so that every line keeps its place. A comment
    left open is kept, so that a directive it ends is named unread."""

    def blank(match):
        taken = match.group(1) or match.group(2)
        if taken is None:
            return match.group(0)  # a literal or a number: no comment starts inside
        return (" " if match.group(1) else '""') + "\n" * taken.count("\n")

    return COMMENT_OR_LITERAL.sub(blank, text)


PP_TOKEN = re.compile(
    r"\s*(?:(0[xX][0-9A-Fa-f']+|0[bB][01']+|[0-9][0-9']*)[uUlLzZ]*(?![\w.])|([A-Za-z_]\w*)"
    r"|(&&|\|\||<<|>>|<=|>=|==|!=|[-+*/%<>!~&|^?:(),]|\S))"
)
PP_BINARY = {"||": 1, "&&": 2, "|": 3, "^": 4, "&": 5, "==": 6, "!=": 6, "<": 7, ">": 7, "<=": 7, ">=": 7,
             "<<": 8, ">>": 8, "+": 9, "-": 9, "*": 10, "/": 10, "%": 10}


def condition_value(text):
    """The truth of an #if's condition written with numbers, true, false and operators only;
    None where it rests on what the text cannot know (a macro, defined, __has_include) or is not
    an expression. What a known part decides stands: 0 && X is false, 1 || X true."""
    tokens = []
    position, text = 0, text.strip()
    while position < len(text):
        match = PP_TOKEN.match(text, position)
        if match is None:
            return None
        number, name, operator = match.groups()
        if number is not None:
            digits = number.replace("'", "")
            prefix = digits[:2].lower()
            base = {"0x": 16, "0b": 2}.get(prefix, 8 if len(digits) > 1 and digits[0] == "0" else 10)
            try:
                tokens.append(("value", int(digits[2:] if base in (16, 2) else digits, base)))
            except ValueError:
                return None
        elif name is not None:
            tokens.append(("value", {"true": 1, "false": 0}[name]) if name in ("true", "false") else ("name", name))
        else:
            tokens.append(("op", operator))
        position = match.end()
    at = [0]

    def peek():
        return tokens[at[0]] if at[0] < len(tokens) else ("end", None)

    def take(kind=None, value=None):
        token = peek()
        if token[0] == "end" or (kind and token[0] != kind) or (value and token[1] != value):
            raise ValueError(text)
        at[0] += 1
        return token

    def primary():
        kind, value = take()
        if kind == "value":
            return value
        if kind == "op" and value == "(":
            inner = expression(0)
            take("op", ")")
            return inner
        if kind == "op" and value in ("!", "~", "-", "+"):
            operand = primary()
            if operand is None:
                return None
            return {"!": int(not operand), "~": ~operand, "-": -operand, "+": operand}[value]
        if kind == "name":
            if value == "defined":
                if peek() == ("op", "("):
                    take()
                    take("name")
                    take("op", ")")
                else:
                    take("name")
            elif peek() == ("op", "("):  # a function-like macro or __has_include(...)
                depth = 0
                while True:
                    token = take()
                    depth += {"(": 1, ")": -1}.get(token[1], 0) if token[0] == "op" else 0
                    if depth == 0:
                        break
            return None
        raise ValueError(text)

    def apply(operator, left, right):
        if operator == "||":
            if left or right:
                return 1
            return None if None in (left, right) else 0
        if operator == "&&":
            if left == 0 or right == 0:
                return 0
            return None if None in (left, right) else 1
        if None in (left, right):
            return None
        if operator in ("/", "%"):
            if right == 0:
                return None
            quotient = abs(left) // abs(right) * (1 if (left < 0) == (right < 0) else -1)
            return quotient if operator == "/" else left - quotient * right
        if operator in ("<<", ">>"):
            if right < 0 or right > 64:
                return None
            return left << right if operator == "<<" else left >> right
        return int(
            {"|": lambda: left | right, "^": lambda: left ^ right, "&": lambda: left & right,
             "==": lambda: left == right, "!=": lambda: left != right, "<": lambda: left < right,
             ">": lambda: left > right, "<=": lambda: left <= right, ">=": lambda: left >= right,
             "+": lambda: left + right, "-": lambda: left - right, "*": lambda: left * right}[operator]()
        )

    def expression(lowest):
        left = primary()
        while True:
            kind, operator = peek()
            if kind == "op" and operator == "?" and lowest == 0:
                take()
                chosen = expression(0)
                take("op", ":")
                other = expression(0)
                left = (chosen if left else other) if left is not None else (chosen if chosen == other else None)
                continue
            precedence = PP_BINARY.get(operator) if kind == "op" else None
            if precedence is None or precedence < max(lowest, 1):
                return left
            take()
            left = apply(operator, left, expression(precedence + 1))

    try:
        value = expression(0)
        if peek()[0] != "end":
            return None
    except ValueError:
        return None
    return None if value is None else int(bool(value))


NEVER, MAYBE, ALWAYS = 0, 1, 2


class Branches:
    """The open conditional blocks of a file (#if ... #endif, if() ... endif()) and whether what
    follows is read: never, always, or maybe, where it rests on a condition the check cannot
    evaluate (shown as written, with its line)."""

    def __init__(self):
        self.open = []  # for each block: [its branch is read, one before was, the condition shown]

    def opening(self, value, shown):
        self.open.append([value, value, shown if value == MAYBE else None])

    def next(self, value, shown):
        """An #elif, #else, elseif() or else(); one without a block is ignored, as an error."""
        if not self.open:
            return
        branch = self.open[-1]
        taken, earlier = branch[1], branch[2]
        if taken == ALWAYS:
            branch[0] = NEVER
        elif taken == NEVER:
            branch[0], branch[2] = value, shown if value == MAYBE else None
        else:
            branch[0] = NEVER if value == NEVER else MAYBE
            branch[2] = earlier or shown
        branch[1] = max(taken, value)

    def closing(self):
        self.open = self.open[:-1]

    def state(self):
        """(NEVER, MAYBE or ALWAYS, the condition a MAYBE rests on)."""
        read = min((b[0] for b in self.open), default=ALWAYS)
        return read, next((b[2] for b in self.open if b[0] == MAYBE), None) if read == MAYBE else None


def include_lines(source):
    """(line number, quote, name, condition) for every #include of a file the compiler reads;
    quote is None, and name the directive's text, for one whose name the check cannot read (a
    macro, or what stays of the line once its comments are gone is not one name in quotes or
    angle brackets); condition is None for an include that is compiled, else the #if (and its
    line) the check cannot evaluate on which it rests. As the preprocessor does: a line ending in a
    backslash goes on on the next, comments and raw strings are taken out (over lines too), the
    directive may be spelled %:include, and what a condition of numbers and operators leaves out
    (#if 0, the #else of #if 1) is never read; a file's include guard holds it whole."""
    text, starts = spliced(source.read())
    lines = without_comments(text).split("\n")
    significant = list(itertools.islice((n for n, line in enumerate(lines) if line.strip()), 2))
    guard = None
    if len(significant) > 1:
        opening = GUARD_OPENING.match(lines[significant[0]])
        define = GUARD_DEFINE.match(lines[significant[1]])
        if opening and define and define.group(1) in opening.groups():
            guard = significant[0]
    branches = Branches()
    for index, line in enumerate(lines):
        conditional = CONDITIONAL.match(line)
        if conditional:
            kind, condition = conditional.groups()
            if index == guard or kind == "else":
                value = ALWAYS
            elif kind in ("if", "elif"):
                value = {None: MAYBE, 0: NEVER, 1: ALWAYS}[condition_value(condition)]
            else:
                value = MAYBE
            shown = f"{line.strip()} (line {starts[index]})"
            if kind == "endif":
                branches.closing()
            elif kind.startswith("if"):
                branches.opening(value, shown)
            else:
                branches.next(value, shown)
            continue
        match = INCLUDE_DIRECTIVE.match(line)
        if not match:
            continue
        read, condition = branches.state()
        if read == NEVER:
            continue
        rest = match.group(1)
        name = INCLUDE_NAME.match(rest) if "/*" not in rest else None
        if name:
            yield starts[index], "<" if name.group(1) is not None else '"', name.group(1) or name.group(2), condition
        else:
            yield starts[index], None, line.strip(), condition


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
                for number, quote, name, condition in include_lines(source):
                    count += 1
                    if quote is None:
                        problems.append(
                            (
                                relative,
                                None,
                                f"{relative}:{number}: the check cannot read the name this #include names "
                                f"({name}): write it in quotes or angle brackets on the line{undecided(condition)}",
                                condition is not None,
                            )
                        )
                        continue
                    problem = check_include(files, components, roots, component, relative, quote, name)
                    if problem:
                        used, text = problem
                        text = f"{relative}:{number}: {text}{undecided(condition)}"
                        problems.append((relative, used, text, condition is not None))
            if relative.endswith(".h"):
                problem = check_umbrella_part(root, files, roots, relative)
                if problem:
                    problems.append((relative, None, *problem))
    return count


def undecided(condition):
    """What a report of the text adds for a use that rests on a condition the text cannot
    evaluate: only a build knows whether it is compiled."""
    if condition is None:
        return ""
    return f", under {condition}, which the text cannot evaluate (a build's reading decides)"


def resolve(files, roots, relative, quote, name):
    """The files of the tree an include of the file names, as the build finds them: a quoted name
    beside the file first, then below every include folder; empty for the system's and libraries'."""
    name = name.strip()
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(relative), name)).replace(os.sep, "/")
        if beside in files:
            return [beside]
    candidates = []
    for folder in roots:
        path = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
        if path in files:
            candidates.append(path)
    return candidates


LEADING_GUARD = re.compile(r"^#\s*ifndef\s+([A-Za-z_][A-Za-z0-9_]*)$")
LEADING_DEFINE = re.compile(r"^#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)$")
LEADING_ONCE = re.compile(r"^#\s*pragma\s+once$")


def leading_include(path):
    """(quote, name) of the #include a header opens with: its first directive or code, save
    #pragma once and an include guard (#ifndef G then #define G); None when it opens otherwise.
    A header compiled with nothing before it compiles that include with nothing before it too
    (but the guard's name), so the one check covers both."""
    with open(path, encoding="utf-8", errors="replace") as header:
        text = header.read(16384)
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.DOTALL)
    text = re.sub(r"//[^\n]*", "", text).replace("\\\n", "")
    guard = None
    for line in text.split("\n"):
        line = line.strip()
        if not line or LEADING_ONCE.match(line):
            continue
        opening = LEADING_GUARD.match(line)
        if opening and guard is None:
            guard = opening.group(1)
            continue
        define = LEADING_DEFINE.match(line)
        if define and define.group(1) == guard:
            continue
        directive = INCLUDE_DIRECTIVE.match(line)
        name = INCLUDE_NAME.match(directive.group(1)) if directive else None
        if name is None:
            return None
        return ("<", name.group(1)) if name.group(1) is not None else ('"', name.group(2))
    return None


def leading_includes(root, components):
    """{header or source: the header of the tree it opens with including (leading_include)},
    where that name finds exactly one header of the tree and it lies in the same component: the
    header checks compile a component's headers with the flags its sources have, so compiling the
    first with nothing before it compiles the second so as well (cmake/HeaderObjects.cmake
    compiles no more of it, and puts such a source first in its unity unit)."""
    roots = include_roots(root, components)
    files = set()
    for folder in set(roots) | {c.folder for c in components}:
        if os.path.isdir(os.path.join(root, folder)):
            files.update(walk(root, folder))
    leads = {}
    for component in components:
        for relative in walk(root, component.folder):
            if not relative.endswith((".h", *SOURCE_FILES)) or owner(components, relative) is not component:
                continue
            leading = leading_include(os.path.join(root, relative))
            if leading is None:
                continue
            found = resolve(files, roots, relative, *leading)
            if len(found) != 1 or found[0] == relative or not found[0].endswith(".h"):
                continue
            if owner(components, found[0]) is component:
                leads[relative] = found[0]
    return leads


def check_umbrella_part(root, files, roots, relative):
    """A header that says it is "included by" an umbrella header is compiled only through it
    (cmake/HeaderObjects.cmake): the umbrella, a header of the tree of that name, must include it."""
    umbrella = umbrella_part(os.path.join(root, relative))
    if umbrella is None:
        return None
    conditions = []
    for path in sorted(f for f in files if f == umbrella or f.endswith("/" + umbrella)):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for _, quote, name, condition in include_lines(source):
                if quote is not None and relative in resolve(files, roots, path, quote, name):
                    if condition is None:
                        return None
                    conditions.append(condition)
    if conditions:
        return f"{relative}: says it is included by {umbrella}, which includes it only{undecided(conditions[0])}", True
    return f"{relative}: says it is included by {umbrella}, which no header of that name includes", False


def check_include(files, components, roots, component, relative, quote, name):
    name = name.strip()
    candidates = resolve(files, roots, relative, quote, name)
    if not candidates:
        return None  # the system's or a library's
    owners = [owner(components, c) for c in candidates]
    if component in owners:
        user = component.inner_layer(relative)
        own = [c for o, c in zip(owners, candidates) if o is component]
        layers = [component.inner_layer(c) for c in own]
        if user is None or any(layer is None or layer <= user for layer in layers):
            return None
        path = own[0]
        return component, (
            f"{unit_of([component], relative)} includes {name} ({path}) of "
            f"{unit_of([component], path)}, above it"
        )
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


# The tokens of CMake's language: comments (bracket comments over lines too), bracket arguments,
# quoted arguments (over lines, with escapes), parentheses and unquoted arguments. A quote or a
# parenthesis inside a bracket argument, a quoted argument or a comment is text.
CMAKE_TOKEN = re.compile(
    r"(?P<comment>#\[(?P<closing>=*)\[.*?\](?P=closing)\]|#[^\n]*)"
    r"|\[(?P<level>=*)\[(?P<bracket>.*?)\](?P=level)\]"
    r'|"(?P<quoted>(?:\\.|[^"\\])*)"'
    r"|(?P<open>\()|(?P<close>\))|(?P<space>\s+)"
    r'|(?P<word>(?:\\.|[^\s()#"\\])+)'
    r"|(?P<other>.)",
    re.DOTALL,
)
CMAKE_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
CMAKE_TRUE = {"1", "ON", "YES", "TRUE", "Y"}
CMAKE_FALSE = {"0", "OFF", "NO", "FALSE", "N", "IGNORE", "NOTFOUND", ""}


def cmake_calls(text):
    """(command, arguments, line) for every command call of a CMake file, read as CMake reads it:
    comments and bracket comments are no calls, and a bracket or quoted argument is one argument
    whatever it holds."""
    line = 1
    name = None  # the command whose arguments are read, once its "(" is seen
    arguments = []
    depth = 0
    for token in CMAKE_TOKEN.finditer(text):
        kind = token.lastgroup if token.lastgroup not in ("closing", "level") else None
        if kind is None:
            kind = "comment" if token.group("comment") is not None else "bracket"
        if depth == 0:
            if kind == "word" and CMAKE_IDENTIFIER.fullmatch(token.group(0)):
                name, start = token.group(0), line
            elif kind == "open" and name is not None:
                depth, arguments = 1, []
            elif kind != "space" and kind != "comment":
                name = None
        elif kind == "open":
            depth += 1
            arguments.append("(")
        elif kind == "close":
            depth -= 1
            if depth:
                arguments.append(")")
            else:
                yield name.lower(), arguments, start
                name = None
        elif kind == "quoted":
            arguments.append(re.sub(r"\\\n", "", token.group("quoted")).replace('\\"', '"'))
        elif kind == "bracket":
            arguments.append(token.group("bracket"))
        elif kind in ("word", "other"):
            arguments.append(token.group(0))
        line += token.group(0).count("\n")


def cmake_truth(arguments):
    """True or False for an if() of one constant (1, ON, FALSE, a number...), NOT before it or not;
    None for any other condition, which rests on what only a configure knows."""
    negated = False
    while len(arguments) > 1 and arguments[0] == "NOT":
        negated, arguments = not negated, arguments[1:]
    if len(arguments) != 1:
        return None
    word = arguments[0].upper()
    if word in CMAKE_TRUE or word in CMAKE_FALSE or word.endswith("-NOTFOUND"):
        return (word in CMAKE_TRUE) != negated
    try:
        return (float(word) != 0) != negated
    except ValueError:
        return None


def cmake_commands(text):
    """(command, arguments, line, condition) for every command call of a CMake file that a
    configure may run: what an if() of a false constant (or the else() of a true one) holds is
    left out; condition is None for a call that runs, else the if() (and its line) the check
    cannot evaluate on which it rests."""
    branches = Branches()
    for command, arguments, line in cmake_calls(text):
        if command in ("if", "elseif", "else", "endif"):
            truth = True if command == "else" else cmake_truth(arguments)
            value = {None: MAYBE, False: NEVER, True: ALWAYS}[truth]
            shown = f"{command}({' '.join(arguments)}) (line {line})"
            if command == "endif":
                branches.closing()
            elif command == "if":
                branches.opening(value, shown)
            else:
                branches.next(value, shown)
            continue
        runs, condition = branches.state()
        if runs != NEVER:
            yield command, arguments, line, condition


def cmake_files(root, components):
    for component in components:
        for relative in walk(root, component.folder):
            if relative.endswith(("CMakeLists.txt", ".cmake")) and owner(components, relative) is component:
                with open(os.path.join(root, relative), encoding="utf-8") as cmake:
                    yield component, relative, list(cmake_commands(cmake.read()))


CMAKE_VARIABLE = re.compile(r"\$\{([A-Za-z0-9_.+-]+)\}")
CMAKE_NAME = re.compile(r"[A-Za-z0-9_.+-]+(?:::[A-Za-z0-9_.+-]+)*")


def expanded(arguments, variables):
    """The arguments with the variables the file set before replaced by their values, as CMake
    reads them (a list value makes as many arguments); others are left as they stand."""
    result = []
    for argument in arguments:
        whole = CMAKE_VARIABLE.fullmatch(argument)
        if whole and whole.group(1) in variables:
            result.extend(variables[whole.group(1)])
            continue
        result.append(
            CMAKE_VARIABLE.sub(lambda m: ";".join(variables[m.group(1)]) if m.group(1) in variables else m.group(0), argument)
        )
    return result


def check_links(root, components, problems):
    files = list(cmake_files(root, components))
    targets = {}
    for component, relative, commands in files:
        for command, arguments, _, _ in commands:
            if command in DEFINING_COMMANDS and arguments:
                targets[arguments[0]] = component
                if command == "ky_plugin":
                    targets[arguments[0] + "Obj"] = component
    count = 0
    for component, relative, commands in files:
        folder = os.path.dirname(relative)
        variables = {}
        for command, arguments, line, condition in commands:
            arguments = expanded(arguments, variables)
            if command == "set" and arguments:
                variables[arguments[0]] = [a for v in arguments[1:] if v != "PARENT_SCOPE" for a in v.split(";") if a]
                continue
            if command == "list" and len(arguments) > 1 and arguments[0] == "APPEND":
                variables.setdefault(arguments[1], []).extend(a for v in arguments[2:] for a in v.split(";") if a)
                continue
            if command == "ky_plugin":
                used = arguments[arguments.index("LIBS") + 1 :] if "LIBS" in arguments else []
            elif command == "link_libraries":
                used = arguments
            elif command in USING_COMMANDS or command in DEFINING_COMMANDS:
                used = arguments[1:]
            else:
                continue
            where = f"{relative}:{line}: {component}"
            note = undecided(condition)
            for argument in used:
                # A name inside a generator expression ($<TARGET_OBJECTS:x>, $<LINK_ONLY:x>,
                # $<$<CONFIG:Debug>:x>) is used as much as one written bare.
                names = [n for n in CMAKE_NAME.findall(argument) if n in targets] if "$<" in argument else []
                if not names and argument in targets and command != "target_include_directories":
                    names = [argument]
                for name in names:
                    count += 1
                    target = targets.get(name)
                    if target is not None and not allowed(component, target):
                        text = f"{where} {command} names {name} of {target}{note}"
                        problems.append((relative, target, text, bool(note)))
                if names or argument in CMAKE_KEYWORDS:
                    continue
                path = include_path(root, folder, argument)
                if command == "target_include_directories":
                    count += 1
                    target = owner(components, path) if path else None
                    if target is not None and not allowed(component, target):
                        text = f"{where} adds {argument} of {target} to its include path{note}"
                        problems.append((relative, target, text, bool(note)))
                elif command in SOURCE_COMMANDS and path and path.endswith(SOURCE_EXTENSIONS):
                    # A file another component holds, compiled into this one's target: its code
                    # links with this target, whatever folder it lies in.
                    if not os.path.isfile(os.path.join(root, path)):
                        continue
                    count += 1
                    target = owner(components, path)
                    if target is None or not allowed(component, target):
                        held = ", which only a folder outside the layering holds" if target is None else f" of {target}"
                        text = f"{where} {command} names {argument} ({path}){held}{note}"
                        problems.append((relative, target, text, bool(note)))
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


# A unity unit CMake writes for a target: BUILD/.../CMakeFiles/<target>.dir/Unity/unity_<n>_cxx.cxx.
UNITY_UNIT = re.compile(r"/CMakeFiles/[^/]+/Unity/unity_[^/]*\.cxx$")


def unity_sources(path):
    """The sources a unity unit includes (absolute paths), and whether it opens with including
    the first (nothing but comments before it), which is then compiled with nothing before it."""
    sources = []
    bare = None
    with open(path, encoding="utf-8", errors="replace") as unit:
        text = unit.read()
    text = re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", " ", text, flags=re.DOTALL))
    for line in text.split("\n"):
        match = INCLUDE_LINE.match(line)
        if match:
            sources.append(match.group(2))
        if bare is None and line.strip():
            bare = match is not None
    return sources, bool(bare)


# Below the build folder (cmake/HeaderObjects.cmake): the headers of an inner layer compiled
# together for their symbols, and each header alone, syntax only, for what it includes.
HEADER_UNITS = "KyHeaders/units"
HEADERS_ALONE = "KyHeaders/alone"


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def object_sources(root, build):
    """(object file, [(source, tree path or None)], target folder, header, first, precompiled) for
    every object the build compiles: a unity unit or a unit of headers stands for the files it
    includes. The tree path of a source made in the build folder is None; the target folder (from
    the root) is that of the target whose object it is, None for the build's top; header is "units"
    for a unit of headers compiled for their symbols, "alone" for a header compiled alone (syntax
    only, its object empty), None for a source; first is the file compiled with nothing before it
    (a source of its own, the first of a unit that opens with including it), else None;
    precompiled is the precompiled header (.gch, .pch) the object is compiled with, else None."""
    if not os.path.exists(os.path.join(build, "compile_commands.json")):
        sys.exit(f"layers: {build} lists no compile commands (compile_commands.json); configure it with CMake first")
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = json.load(commands)
    compiles = []
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = entry.get("output") or arguments[arguments.index("-o") + 1]
        output = os.path.normpath(os.path.join(entry["directory"], output))
        compiles.append((source, arguments, output, entry["directory"]))
    # A precompiled header is named to the compiler by the header it stands for (gcc's -include
    # X, which finds X.gch) or by itself (clang's -include-pch X.pch).
    precompiled = {}
    for _, _, output, _ in compiles:
        if output.endswith(PRECOMPILED):
            precompiled[output] = precompiled[os.path.splitext(output)[0]] = output
    for source, arguments, output, directory in compiles:
        in_build = os.path.relpath(source, build).replace(os.sep, "/")
        header = "units" if inside(in_build, HEADER_UNITS) else "alone" if inside(in_build, HEADERS_ALONE) else None
        if header or UNITY_UNIT.search(source):
            files, bare = unity_sources(source)
        else:
            files, bare = [source], True
        # A file the compiler is told to include first (a precompiled header) comes before it.
        bare = bare and not any(a.startswith(("-include", "-imacros")) for a in arguments)
        first = tree_path(root, build, files[0]) if bare and files else None
        # CMake keeps a target's objects below the build folder's mirror of its source folder.
        made = os.path.relpath(output, build).replace(os.sep, "/")
        folder = made.split("/CMakeFiles/", 1)[0] if "/CMakeFiles/" in made else None
        used = None
        if precompiled and not output.endswith(PRECOMPILED):
            for argument in arguments:
                named = argument[len("-include") :] if argument.startswith("-include") else argument
                used = precompiled.get(os.path.normpath(os.path.join(directory, named))) if named else None
                if used:
                    break
        yield output, [(f, tree_path(root, build, f)) for f in files], folder, header, first, used


@functools.lru_cache(maxsize=None)
def built_objects(root, build):
    """object_sources, read once for both checks of the build."""
    return list(object_sources(root, build))


def tree_path(root, build, path):
    """The path of a file from the root; None for a file the build made or one outside the tree."""
    from_build = os.path.relpath(path, build).replace(os.sep, "/")
    if from_build != ".." and not from_build.startswith("../"):
        return None
    relative = os.path.relpath(path, root).replace(os.sep, "/")
    return None if relative.startswith("..") else relative


def generated_unit(components, build, path, folder):
    """The unit of a source the build made: that of the tree path it mirrors below the build
    folder when a component's inner layer holds it, else that of the target that compiles it
    (the highest inner layer of the target's component, as the target links all of them)."""
    mirror = os.path.relpath(path, build).replace(os.sep, "/")
    if not mirror.startswith("../"):
        unit = unit_of(components, mirror)
        if unit is not None:
            return unit
    component = owner(components, folder) if folder is not None else None
    if component is None:
        return None
    if not component.inner:
        return Unit(component, 0)
    top = max(layer for layer, _ in component.inner)
    return Unit(component, top, f"{os.path.basename(path)} (made by the build, inner layer {top} of its target)")


UMBRELLA_PART = re.compile(r"included by ([a-z0-9_./]+\.h)")


def umbrella_part(path):
    """The umbrella header (its name as the header writes it) that a header says in its first
    lines it is a part of, which is compiled in its stead (as cmake/HeaderObjects.cmake reads
    it); None for a header that says none."""
    with open(path, encoding="utf-8", errors="replace") as header:
        opening = " ".join(line for _, line in zip(range(5), header))
    match = UMBRELLA_PART.search(opening.lower())
    return None if match is None else opening[match.start(1) : match.end(1)]


def symbols(paths):
    """{path: (defined, undefined)}, the global symbols of each object file. One nm reads many
    objects: most of its time on a file of its own goes to starting up."""
    listed = subprocess.run(["nm", "-P", "-g", "-p", "-A", *paths], capture_output=True, text=True, check=False)
    if listed.returncode != 0:
        sys.exit(f"layers: nm cannot read the symbols of an object: {listed.stderr.strip()}")
    listing = listed.stdout
    result = {path: (set(), set()) for path in paths}
    for line in listing.splitlines():
        path, colon, rest = line.partition(": ")
        fields = rest.split()
        if not colon or len(fields) < 2 or path not in result:
            continue
        name, kind = fields[0], fields[1]
        # A weak undefined reference (w, v) is a use as much as a plain one: the linker lets it
        # stay open (even under -z defs), and a call through it reaches whoever defines it.
        if kind in "Uwv":
            result[path][1].add(name)
        elif kind in "TDBRVWGSCiu":
            result[path][0].add(name)
    return result


def first_readers(record, members):
    """{file: the member of a unity unit whose compile first read it} from the compiler's record
    of the unit's object, which lists each file once, where it was first read: after the member
    that brought it in (itself or through the headers it includes) and before the next member.
    members maps each member's path as the record names it to its name in reports. A file read
    before the first member (a forced include) is compiled with every member: it is named with the
    first, as the first object of the sources compiled apart would name it."""
    readers = {}
    current = None
    before = []
    for path in record:
        if path in members:
            current = members[path]
            readers.update((b, current) for b in before if b not in readers)
            before = []
        elif current is None:
            before.append(path)
        else:
            readers.setdefault(path, current)
    return readers


def label(sources):
    """The sources of an object as a report names them: a unity unit's in braces."""
    if len(sources) == 1:
        return sources[0]
    folder = os.path.dirname(sources[0])
    names = ",".join(os.path.basename(s) for s in sources)
    return f"{folder}/{{{names}}}"


def object_units(components, build, sources, folder):
    """The units of an object's sources (None for one of no component) and the sources as
    reports name them."""
    units = set()
    names = []
    for path, relative in sources:
        if relative is None:
            units.add(generated_unit(components, build, path, folder))
            names.append(os.path.relpath(path, build).replace(os.sep, "/"))
        else:
            units.add(unit_of(components, relative))
            names.append(relative)
    return units, names


# What ninja's reader of dependency files takes as part of a name (gcc escapes only blanks, #
# and $): it ends a name at any other character (a quote, &, ;, <, >, ?, ...), so that it logs
# a path holding one as pieces.
NINJA_BREAK = re.compile(r"[^A-Za-z0-9+,/_:.~(){}%=@\[\]!\x80-\U0010ffff \t#$\\-]")


def ninja_entries(bases, lines):
    """The paths of ninja's log of one object (its lines, each as ninja prints it), with each path
    below one of the bases (absolute folders) made whole again where ninja cut it: the pieces of the
    base before its last break are dropped, and the piece after it stands for the base."""
    cut = []
    for base in bases:
        pieces = NINJA_BREAK.split(base)
        if len(pieces) > 1:
            cut.append((pieces[-1], base, set(pieces[:-1])))
    cut.sort(key=lambda c: -len(c[0]))
    entries = []
    for line in lines:
        entry = line.strip()
        for tail, base, before in cut:
            if entry in before:
                entry = None
                break
            if entry == tail or entry.startswith(tail + "/"):
                whole = base + entry[len(tail) :]
                if os.path.exists(whole):
                    entry = whole
                    break
        if entry is not None:
            entries.append(entry)
    return entries


def compiled_includes(root, build, outputs):
    """{object file: the files the compiler read to make it}, from the compiler's own records of
    the build: ninja's log of them (ninja -t deps) or, for another generator, the dependency
    file written beside each object (OBJECT.d). An object without one is missing."""
    found = {}
    if os.path.exists(os.path.join(build, ".ninja_deps")):
        listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
        logged = {}
        current = None
        for line in listing.split("\n"):
            if line.startswith((" ", "\t")):
                if current is not None:
                    current.append(line)
            elif ": #deps " in line:
                output = os.path.normpath(os.path.join(build, line.split(": #deps ", 1)[0]))
                current = logged[output] = [] if output in outputs else None
        for output, lines in logged.items():
            if lines is not None:
                entries = ninja_entries((root, build), lines)
                found[output] = [os.path.normpath(os.path.join(build, e)) for e in entries]
    for output in outputs:
        if output in found or not os.path.exists(output + ".d"):
            continue
        with open(output + ".d", encoding="utf-8", errors="replace") as record:
            text = record.read().replace("\\\n", " ")
        # make's rule: the object, a colon, then the files, a space in a name escaped.
        rule = text.split(": ", 1)[1] if ": " in text else ""
        names = re.findall(r"(?:\\.|[^\s\\])+", rule)
        found[output] = [os.path.normpath(os.path.join(build, re.sub(r"\\(.)", r"\1", n))) for n in names]
    return found


def direction(user, used):
    if used.component is user.component or used.component.layer > user.component.layer:
        return "above it"
    return "beside it" if used.component.layer == user.component.layer else "which it may not reach"


def check_compiled_includes(root, build, components, exceptions, problems):
    """Every file of the tree the compiler read for an object of a component is of its own inner
    layer, a lower one or a lower component, however the #include was written (or a compiler
    option, a generated file or a file of any name brought it in). And a part of an umbrella is
    compiled through it: the header checks compile the umbrella and the part together."""
    objects = []
    for output, sources, folder, header, _, precompiled in built_objects(root, build):
        units, names = object_units(components, build, sources, folder)
        if len(units) == 1 and None not in units:
            objects.append((output, names, units.pop(), header, [path for path, _ in sources], precompiled))
    if not objects:
        nothing = f"{build}: compiles no object of the tree's components, so there is nothing to read"
        problems.append((None, None, nothing))
    records = compiled_includes(root, build, {o[0] for o in objects} | {o[5] for o in objects if o[5]})
    in_tree = {}  # a path the compiler read: its path from the root, None outside the tree
    unit_of_file = {}
    count = 0
    named = set()
    umbrellas = []  # the tree's files each header check read
    # A record that does not name the files its object compiles, or names files that are not
    # there, cannot be read: passing what it hides would be a guess.
    unread = []
    exists = {}
    for output, names, unit, header, compiled, precompiled in objects:
        for made in (output, precompiled) if precompiled else (output,):
            if not os.path.exists(made):
                sys.exit(f"layers: {made} is not built; build {build} first")
            if made not in records:
                sys.exit(f"layers: {made} has no record of what it includes; build {build} first")
        record = set(records[output])
        missing = [p for p in compiled if os.path.normpath(p) not in record]
        for path in records[output]:
            if path not in exists:
                exists[path] = os.path.exists(path)
        absent = [p for p in records[output] if not exists[p]]
        if missing or absent:
            shown = os.path.relpath(output, build).replace(os.sep, "/")
            unread.append(f"{shown} names no {missing[0]}" if missing else f"{shown} names {absent[0]}, not there")
            continue
        if output.endswith(PRECOMPILED):
            continue  # what it includes is read with each object compiled with it
        # The compiler's record of an object compiled with a precompiled header leaves out what
        # that header includes; the header's own record holds it.
        through = set(records[precompiled]) - record if precompiled else set()
        read = []
        for path in records[output] + sorted(through):
            if path not in in_tree:
                in_tree[path] = tree_path(root, build, path)
            if in_tree[path] is not None:
                read.append(in_tree[path])
        if header:
            umbrellas.append(set(read))
        carried = {in_tree[p] for p in through}
        # A unit of several sources: each file is named with the member that read it first, as
        # the source the crossing is written in.
        readers = {}
        if not header and len(compiled) > 1:
            members = {os.path.normpath(p): n for p, n in zip(compiled, names)}
            readers = {in_tree[p]: n for p, n in first_readers(records[output], members).items() if in_tree.get(p)}
        for relative in read:
            count += 1
            if relative not in unit_of_file:
                unit_of_file[relative] = unit_of(components, relative)
            used = unit_of_file[relative]
            if (used is not None and unit.may_use(used)) or relative in names:
                continue
            if used is None and owner(components, relative) is not None:
                continue  # in no inner layer, which is named apart
            if (unit, relative) in named:
                continue  # named once for the first object that shows it
            named.add((unit, relative))
            # A listed exception names the source whose object reads it.
            member = readers.get(relative) if relative not in carried else None
            source = member or next(
                (n for n in names if used is not None and (n, used.component.name) in exceptions), names[0]
            )
            record = os.path.relpath(output, build).replace(os.sep, "/")
            shown = record if header else member or label(names)
            if relative in carried:
                made = os.path.relpath(precompiled, build).replace(os.sep, "/")
                record = f"{made}, the precompiled header it is compiled with"
            if used is None:
                where = "only a folder outside the layering holds"
                text = f"{shown}: {unit} includes {relative}, which {where} (the compiler's record of {record})"
                problems.append((source, None, text))
            else:
                text = (
                    f"{shown}: {unit} includes {relative} of {used}, {direction(unit, used)} "
                    f"(the compiler's record of {record})"
                )
                problems.append((source, used.component, text))
    if unread:
        problems.append(
            (
                None,
                None,
                f"{build}: the compiler's records of {len(unread)} objects cannot be read, so nothing they "
                f"compile is judged (the record of {unread[0]})",
            )
        )
        return count
    if not umbrellas:
        # A build without the header checks (clang's): the umbrellas as their text reads.
        roots = include_roots(root, components)
        files = set()
        for folder in set(roots) | {c.folder for c in components}:
            if os.path.isdir(os.path.join(root, folder)):
                files.update(walk(root, folder))
        for relative in sorted(f for f in files if f.endswith(".h") and owner(components, f) is not None):
            problem = check_umbrella_part(root, files, roots, relative)
            if problem:
                problems.append((relative, None, *problem))
    else:
        for component in components:
            for relative in walk(root, component.folder):
                if not relative.endswith(".h") or owner(components, relative) is not component:
                    continue
                umbrella = umbrella_part(os.path.join(root, relative))
                if umbrella is None:
                    continue
                if not any(
                    relative in read and any(f == umbrella or f.endswith("/" + umbrella) for f in read) for read in umbrellas
                ):
                    problems.append(
                        (
                            relative,
                            None,
                            f"{relative}: says it is included by {umbrella}, but no header check of {build} "
                            "compiles it through that header",
                        )
                    )
    return count


# The query of CMake's file API that the build's configure answers (CMakeLists.txt writes it,
# and the Makefile before a first configure): the targets, what each depends on and its include
# folders, as CMake generated the build from them.
CODE_MODEL_QUERY = ".cmake/api/v1/query/client-ky/codemodel-v2"


def code_model(build):
    """{target id: the target's reply} of the build's newest answer to the query; None where CMake
    has written none."""
    api, client, kind = CODE_MODEL_QUERY.split("/query/")[0], *CODE_MODEL_QUERY.split("/")[-2:]
    replies = os.path.join(build, api, "reply")
    indexes = sorted(n for n in os.listdir(replies) if n.startswith("index-")) if os.path.isdir(replies) else []
    if not indexes:
        return None
    with open(os.path.join(replies, indexes[-1]), encoding="utf-8") as index:
        answer = json.load(index)["reply"].get(client, {}).get(kind)
    if not answer or "jsonFile" not in answer:
        return None
    with open(os.path.join(replies, answer["jsonFile"]), encoding="utf-8") as model:
        configurations = json.load(model)["configurations"]
    targets = {}
    for entry in configurations[0]["targets"] if configurations else []:
        with open(os.path.join(replies, entry["jsonFile"]), encoding="utf-8") as target:
            targets[entry["id"]] = json.load(target)
    return targets


def written_at(root, target, component, components, backtrace):
    """file:line of the CMake command behind a dependency or an include folder: the call in the
    component's own CMake files where the command lies in a function (ky_plugin) of another."""
    graph = target.get("backtraceGraph")
    folder = target["paths"]["source"]
    if backtrace is None or graph is None:
        return f"{folder}/CMakeLists.txt" if folder != "." else "CMakeLists.txt"
    node = graph["nodes"][backtrace]
    first = node
    while node is not None:
        path = graph["files"][node["file"]]
        relative = os.path.relpath(os.path.join(root, path), root).replace(os.sep, "/")
        if owner(components, relative) is component:
            return f"{relative}:{node.get('line', 0)}"
        node = graph["nodes"][node["parent"]] if "parent" in node else None
    path = os.path.relpath(os.path.join(root, graph["files"][first["file"]]), root).replace(os.sep, "/")
    return f"{path}:{first.get('line', 0)}"


def check_generated_links(root, build, components, problems):
    """Every target of a component depends only on targets (linked, however the link was
    written, objects taken in, an ordering), compiles only sources and has only include folders
    of its own component or lower ones, as CMake generated the build; None where the build has
    no code model."""
    targets = code_model(build)
    if targets is None:
        return None
    count = 0
    for target in targets.values():
        component = owner(components, target["paths"]["source"])
        if component is None:
            continue  # a test's, a benchmark's, a fuzz target's or the header checks'
        name = target["name"]
        for dependency in target.get("dependencies", []):
            count += 1
            used_target = targets[dependency["id"]]
            used = owner(components, used_target["paths"]["source"])
            if used is not None and not allowed(component, used):
                where = written_at(root, target, component, components, dependency.get("backtrace"))
                problems.append(
                    (
                        where.split(":")[0],
                        used,
                        f"{where}: {component} target {name} depends on {used_target['name']} of {used}",
                    )
                )
        # A source is judged by the target that compiles it: another component's file compiled
        # here puts its code in this target's library, a use at link time like a dependency. A
        # source compiled in a unity unit has no compile group of its own: the unit has, and it
        # lists its members, each judged here by this target.
        paths = [os.path.normpath(os.path.join(root, s["path"])) for s in target.get("sources", [])]
        members = set()
        for source, path in zip(target.get("sources", []), paths):
            if "compileGroupIndex" in source and UNITY_UNIT.search(path) and os.path.exists(path):
                members.update(os.path.normpath(m) for m in unity_sources(path)[0])
        for source, path in zip(target.get("sources", []), paths):
            if "compileGroupIndex" not in source and path not in members:
                continue
            relative = tree_path(root, build, path)
            if relative is None:
                continue  # made by the build, judged with its object
            count += 1
            used = owner(components, relative)
            if used is component or (used is not None and allowed(component, used)):
                continue
            where = written_at(root, target, component, components, source.get("backtrace"))
            held = ", which only a folder outside the layering holds" if used is None else f" of {used}"
            text = f"{where}: {component} target {name} compiles {relative}{held}"
            problems.append((where.split(":")[0], used, text))
        folders = {}
        for group in target.get("compileGroups", []):
            for include in group.get("includes", []):
                folders.setdefault(include["path"], include.get("backtrace"))
        for path, backtrace in folders.items():
            count += 1
            relative = tree_path(root, build, os.path.normpath(os.path.join(root, path)))
            used = owner(components, relative) if relative is not None else None
            if used is not None and not allowed(component, used):
                where = written_at(root, target, component, components, backtrace)
                problems.append(
                    (
                        where.split(":")[0],
                        used,
                        f"{where}: {component} target {name} has {relative} of {used} on its include path",
                    )
                )
    return count


def check_objects(root, build, components, problems):
    """Every undefined symbol of the tree's objects is defined on its own or a lower layer."""
    objects = []
    headers = set()
    alone = set()
    firsts = []
    for output, sources, folder, header, first, _ in built_objects(root, build):
        units, names = object_units(components, build, sources, folder)
        if not units or None in units:
            continue  # an object of a test, a benchmark or a fuzz target
        if len(units) > 1:
            listed = ", ".join(sorted(str(u) for u in units))
            problems.append((names[0], None, f"{output}: one object compiles sources of {listed}"))
            continue
        if not os.path.exists(output):
            sys.exit(f"layers: {output} is not built; build {build} first")
        if output.endswith(PRECOMPILED):
            continue  # for the compiler only: what it includes is read from its record
        if header == "alone":
            alone.update(names)
            continue  # checked by compiling it; its object is empty
        if header:
            headers.update(names)
            alone.add(names[0])  # compiled with nothing before it in its unit
        elif first:
            firsts.append(first)
        shown = label(names) if len(names) == 1 or not header else os.path.relpath(output, build).replace(os.sep, "/")
        members = [(path, name) for (path, _), name in zip(sources, names)] if not header and len(names) > 1 else []
        objects.append((output, names if header else [], shown, units.pop(), members))
    # Once the build compiles headers for the checks, it compiles every one in both passes, so
    # that no folder escapes. A header or a source compiled with nothing before it so compiles
    # the header of its component it opens with including, and that one's in turn.
    if headers or alone:
        leads = leading_includes(root, components)
        reached = list(alone) + firsts
        while reached:
            lead = leads.get(reached.pop())
            if lead is not None and lead not in alone:
                alone.add(lead)
                reached.append(lead)
        for component in components:
            for relative in walk(root, component.folder):
                if (
                    relative.endswith(".h")
                    and owner(components, relative) is component
                    and (relative not in headers or relative not in alone)
                    and umbrella_part(os.path.join(root, relative)) is None
                ):
                    if relative not in alone:
                        problems.append((relative, None, f"{relative}: {build} does not compile it alone"))
                    if relative not in headers:
                        problems.append((relative, None, f"{relative}: {build} compiles it in no unit of headers"))
    workers = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 2
    paths = [o[0] for o in objects]
    # An nm of its own costs more to start than a few dozen small objects take to read.
    workers = max(1, min(workers, len(paths) // 32))
    batches = [paths[i::workers] for i in range(workers) if paths[i::workers]]
    found = {}
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for part in pool.map(symbols, batches):
            found.update(part)
    listed = [found[path] for path in paths]
    definers = {}
    for (output, _, source, unit, members), (defined, _) in zip(objects, listed):
        for name in defined:
            definers.setdefault(name, {})[unit] = (source, output, members)
    defined_in = {}  # of each unity unit defining a name used across: {symbol: its file}
    crossings = []
    readers = {}  # of each unity unit with a crossing: {file: the member that read it first}
    for (output, headers_of_unit, source, unit, members), (_, undefined) in zip(objects, listed):
        written = None
        for name in sorted(undefined):
            where = definers.get(name)
            if not where or any(unit.may_use(d) for d in where):
                continue
            # Named: the definer in the user's own component when there is one.
            used, (used_source, definer, defining) = min(
                where.items(), key=lambda item: (item[0].component is not unit.component, str(item[0]))
            )
            if defining:
                # The member of the defining unity unit whose code defines it.
                if definer not in defined_in:
                    defined_in[definer] = defined_at(root, build, definer)
                at = defined_in[definer].get(name)
                used_source = at if at in {n for _, n in defining} else used_source
            user = source
            if len(headers_of_unit) > 1:
                # The header of the unit whose code uses the name, from the unit's line information.
                if written is None:
                    written = written_in(root, build, output)
                found = sorted(written.get(name, set()) & set(headers_of_unit))
                user = ", ".join(found) if found else source
            elif members:
                # The member of a unity unit whose code uses the name, or whose include brought in
                # the header whose inline code does.
                if written is None:
                    written = written_in(root, build, output)
                files = written.get(name, set())
                found = sorted(files & {n for _, n in members})
                if not found:
                    if output not in readers:
                        record = compiled_includes(root, build, {output}).get(output, [])
                        first = first_readers(record, {os.path.normpath(p): n for p, n in members})
                        readers[output] = {tree_path(root, build, p): n for p, n in first.items()}
                    found = sorted({readers[output][f] for f in files if f in readers[output]})
                user = ", ".join(found) if found else source
            crossings.append((user, used, name, used_source, unit))
    readable = demangle([c[2] for c in crossings])
    for source, used, name, used_source, unit in crossings:
        problems.append(
            (source, used.component, f"{source}: {unit} uses {readable[name]}, which only {used} defines ({used_source})")
        )
    return len(objects)


LINE_MARK = re.compile(r"^([^\s:][^:]*\.(?:h|hpp|inl|c|cpp|cxx)):\d+(?: \(discriminator \d+\))?$")
RELOCATION = re.compile(r"^\s*[0-9a-f]+: R_\S+\s+([^\s+-]+)")


def defined_at(root, build, output):
    """{symbol: the tree's file that defines it} of an object compiled with line information."""
    listing = subprocess.run(
        ["nm", "-l", "-g", "--defined-only", output], capture_output=True, text=True, check=False
    ).stdout
    found = {}
    for line in listing.splitlines():
        fields, _, place = line.partition("\t")
        parts = fields.split()
        if len(parts) >= 3 and place:
            path = place.rsplit(":", 1)[0]
            found[parts[2]] = tree_path(root, build, os.path.normpath(os.path.join(build, path)))
    return found


def written_in(root, build, output):
    """{symbol: the tree's files whose code refers to it} in an object compiled with line
    information: objdump shows each stretch of code under the file and line it comes from, and
    each relocation in it."""
    listing = subprocess.run(
        ["objdump", "-d", "-l", "-r", "--no-show-raw-insn", output], capture_output=True, text=True, check=False
    ).stdout
    found = {}
    current = None
    for line in listing.splitlines():
        mark = LINE_MARK.match(line)
        if mark:
            # A name the compiler was given relative is relative to the build folder, where it ran.
            current = tree_path(root, build, os.path.normpath(os.path.join(build, mark.group(1))))
            continue
        relocation = RELOCATION.match(line)
        if relocation and current:
            found.setdefault(relocation.group(1), set()).add(current)
    return found


def demangle(names):
    if not names:
        return {}
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=False)
    lines = result.stdout.splitlines()
    return dict(zip(names, lines)) if len(lines) == len(names) else {n: n for n in names}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check")
    parser.add_argument("--rules", help="the layers file (default: ROOT/scripts/layers.txt)")
    parser.add_argument("--objects", metavar="BUILD", help="also check the symbols of the objects BUILD compiled")
    parser.add_argument(
        "--advise",
        action="store_true",
        help="read the text and name what it shows, but exit 0: where a build runs, its reading decides",
    )
    parser.add_argument(
        "--leading-includes",
        action="store_true",
        help="list each header and source and the header of its component it opens with including",
    )
    options = parser.parse_args()
    if options.advise and (options.objects or options.leading_includes):
        parser.error("--advise reads the text only")
    root = os.path.abspath(options.root)
    rules = options.rules or os.path.join(root, "scripts", "layers.txt")
    components, outside, exceptions = read_rules(rules)
    if options.leading_includes:
        for header, lead in sorted(leading_includes(root, components).items()):
            print(header, lead)
        return 0
    for component in components:
        if not os.path.isdir(os.path.join(root, component.folder)):
            sys.exit(f"{rules}: no folder {component.folder} in {root}")
    problems = []
    for relative in unplaced_sources(root, components, outside):
        problems.append((relative, None, f"{relative}: in no component of the layers and not outside them"))
    for problem in unplaced_inner(root, components):
        problems.append((problem.split(":", 1)[0], None, problem))
    if options.objects:
        # What the build compiled and linked: the compiler's records of what each object read,
        # and the targets as CMake generated them (read from the CMake files' text where the build
        # has no code model).
        build = os.path.abspath(options.objects)
        includes = check_compiled_includes(root, build, components, exceptions, problems)
        links = check_generated_links(root, build, components, problems)
        if links is None:
            print(f"layers: {build} has no code model of CMake's; the links are read from the CMake files")
            links = check_links(root, components, problems)
        objects = check_objects(root, build, components, problems)
    else:
        includes = check_includes(root, components, problems)
        links = check_links(root, components, problems)
        objects = None
    # A listed exception names a file and the component it may reach: it must still be needed,
    # so that the list only shrinks.
    used_exceptions = set()
    kept = []
    conditional = 0
    for path, used, problem, *rest in problems:
        if used is not None and (path, used.name) in exceptions:
            used_exceptions.add((path, used.name))
        else:
            kept.append(problem)
            conditional += bool(rest and rest[0])
    for path, used in sorted(exceptions - used_exceptions):
        kept.append(f"{rules}: the exception '{path} {used}' is no longer needed; remove it")
    problems = kept
    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} uses cross a layer upward or sideways (rules: {rules})")
        if conditional:
            # Neither passed nor failed on a guess: named, and counted, for a build to decide.
            print(f"layers: {conditional} of them rest on a condition the text cannot evaluate; "
                  "a build's reading (--objects BUILD) decides")
        if options.advise:
            print("layers: read from the text as advice; the reading of each build decides (ctest's LayersCheck)")
            return 0
        return 1
    checked = f", and the symbols of {objects} objects," if objects is not None else ""
    print(f"layers: {includes} includes and {links} links and include paths{checked} point down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
