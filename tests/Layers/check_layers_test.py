#!/usr/bin/env python3
"""The layering check (scripts/check-layers.py) passes on a clean tree and names each use that
crosses a layer upward or joins two plug-ins: one line planted in a copy of the small fixture
tree beside this file (whose layers are Base < Core < A, B < Host, with Host kept off A and B,
and A's folder model below its top files), and in a copy of the real tree. With objects, the
fixture's sources are compiled here and a function declared below and defined above is planted;
and the fixture is built with CMake and Ninja (its CMakeLists.txt), so that the check reads the
compiler's records of what each object included and CMake's code model of the targets. KY_BUILD_DIR,
when set, names the build whose objects, records and targets the real tree's check reads: where a
build has run, its reading decides, and the text's is no gate."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(SOURCE, "scripts", "check-layers.py")
FIXTURE = os.path.join(HERE, "fixture")


def run_check(root, *options):
    result = subprocess.run(
        [sys.executable, SCRIPT, "--root", root, *options], capture_output=True, text=True, check=False
    )
    return result.returncode, result.stdout + result.stderr


def append(root, path, line):
    with open(os.path.join(root, path), "a", encoding="utf-8") as planted:
        planted.write(line + "\n")


def line_count(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as counted:
        return sum(1 for _ in counted)


class FixtureTree(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.temporary.name, "tree")
        shutil.copytree(FIXTURE, self.root)

    def tearDown(self):
        self.temporary.cleanup()

    def test_clean_tree_passes(self):
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)
        self.assertIn("point down", output)

    # Each case: the file a line is planted in, the line, and the report the check must give,
    # worked out from the fixture's layers by hand (the planted line is the file's last).
    CROSSINGS = [
        ("upward include", "Base/include/base.h", "#include <core.h>",
         "Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it"),
        ("upward include by a relative path", "Base/src/base.cpp", '#include "../../Core/Include/core.h"',
         "Base (layer 1) includes ../../Core/Include/core.h (Core/Include/core.h) of Core (layer 2), above it"),
        ("plug-in to plug-in include", "Src/A/a.cpp", "#include <b.h>",
         "A (layer 3) includes b.h (Src/B/b.h) of B (layer 3), beside it"),
        ("host into a plug-in's folder", "Host/src/host.cpp", "#include <a.h>",
         "Host (layer 4) includes a.h (Src/A/a.h) of A (layer 3), which it may not reach"),
        ("upward link", "Base/CMakeLists.txt", "target_link_libraries(Base PRIVATE CoreInclude)",
         "Base (layer 1) target_link_libraries names CoreInclude of Core (layer 2)"),
        # The bracket argument's quote opens no quoted argument, which would hide the link below.
        ("a link after a bracket argument holding a lone quote", "Base/CMakeLists.txt",
         "set(BASE_NOTE [[a lone \" in a note]]) # \"the core's link:\"\ntarget_link_libraries(Base PRIVATE CoreInclude)",
         "Base (layer 1) target_link_libraries names CoreInclude of Core (layer 2)"),
        ("plug-in to plug-in link", "Src/A/CMakeLists.txt", "target_link_libraries(AObj PRIVATE BObj)",
         "A (layer 3) target_link_libraries names BObj of B (layer 3)"),
        ("plug-in objects in another plug-in", "Src/B/CMakeLists.txt", "target_sources(B PRIVATE $<TARGET_OBJECTS:AObj>)",
         "B (layer 3) target_sources names AObj of A (layer 3)"),
        ("another plug-in's source compiled into a library of a plug-in", "Src/A/CMakeLists.txt",
         "ky_module_library(AMore ../B/b.cpp)", "A (layer 3) ky_module_library names ../B/b.cpp (Src/B/b.cpp) of B (layer 3)"),
        ("another plug-in's folder on the include path", "Src/A/CMakeLists.txt",
         "target_include_directories(AObj PRIVATE ${CMAKE_SOURCE_DIR}/Src/B)",
         "A (layer 3) adds ${CMAKE_SOURCE_DIR}/Src/B of B (layer 3) to its include path"),
        ("host links a plug-in", "Host/CMakeLists.txt", "target_link_libraries(hostcore PRIVATE AObj)",
         "Host (layer 4) target_link_libraries names AObj of A (layer 3)"),
        ("a plug-in's model includes a top file", "Src/A/model/model.cpp", '#include "../a.h"',
         "A/model (inner layer 1) includes ../a.h (Src/A/a.h) of A/a.h (inner layer 2), above it"),
    ]

    def test_each_crossing_is_named(self):
        for name, path, line, report in self.CROSSINGS:
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(FIXTURE, root)
                append(root, path, line)
                code, output = run_check(root)
                self.assertEqual(code, 1, output)
                self.assertIn(f"{path}:{line_count(root, path)}: {report}", output)
                self.assertIn("1 uses cross a layer", output)

    # Each case: an #include written so that reading it takes more than the name after the
    # directive, planted in a core header of the fixture's lowest layer, and the report.
    HIDDEN_INCLUDES = [
        ("a comment before the name", "#include /* the core */ <core.h>",
         "Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it"),
        ("a comment after the name", '#include "../../Core/Include/core.h" // the core',
         "Base (layer 1) includes ../../Core/Include/core.h (Core/Include/core.h) of Core (layer 2), above it"),
        ("a name on the next line", "#include \\\n  <core.h>",
         "Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it"),
        ("a macro", "#define CORE_HEADER <core.h>\n#include CORE_HEADER",
         "the check cannot read the name this #include names (#include CORE_HEADER)"),
        ("a comment left open", "#include <core.h> /* the core",
         "the check cannot read the name this #include names (#include <core.h> /* the core)"),
        ("the branch after #if 0 (the one before never compiled)", "#if 0\n#include <a.h>\n#else\n#include <core.h>",
         "Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it"),
    ]

    def test_an_include_hidden_by_its_writing_is_read_or_named(self):
        for name, line, report in self.HIDDEN_INCLUDES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(FIXTURE, root)
                path = "Base/src/base.cpp"
                number = line_count(root, path) + 1 + line.count("\n") - line.count("\\\n")
                append(root, path, line)
                code, output = run_check(root)
                self.assertEqual(code, 1, output)
                self.assertIn(f"{path}:{number}: {report}", output)
                self.assertIn("1 uses cross a layer", output)

    # Each case: a file, what is written in it (appended; "=" before it: the whole file, new), and
    # what the text reading says of the planted crossing: None when it is never compiled (or
    # configured), else the report, and whether it rests on a condition the text cannot evaluate.
    CONDITIONS = [
        ("#if 1 itself", "Base/src/base.cpp", "#if 1\n#include <core.h>\n#endif",
         "Base/src/base.cpp:3: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it", False),
        ("the #else of #if 1", "Base/src/base.cpp", "#if 1\n#else\n#include <core.h>\n#endif", None, False),
        ("an #elif after a branch taken", "Base/src/base.cpp", "#if 2 > 1\n#elif 1\n#include <core.h>\n#endif", None, False),
        ("a false expression", "Base/src/base.cpp",
         "#if (1 + 1) * 2 != 4 || 0x10 < 8 || -7 / 2 != -3\n#include <core.h>\n#endif", None, False),
        ("a macro a known part leaves out", "Base/src/base.cpp", "#if 0 && KY_CORE\n#include <core.h>\n#endif", None, False),
        ("the #else of a macro's #if, after a true #elif", "Base/src/base.cpp",
         "#if defined(KY_CORE)\n#elif 1\n#else\n#include <core.h>\n#endif", None, False),
        ("an #elifdef after a branch taken", "Base/src/base.cpp", "#if 1\n#elifdef KY_CORE\n#include <core.h>\n#endif",
         None, False),
        ("a condition inside a branch never compiled", "Base/src/base.cpp",
         "#if 0\n#ifdef KY_CORE\n#else\n#include <core.h>\n#endif\n#endif", None, False),
        ("a macro", "Base/src/base.cpp", "#ifdef KY_CORE\n#include <core.h>\n#endif",
         "Base/src/base.cpp:3: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it, under "
         "#ifdef KY_CORE (line 2), which the text cannot evaluate", True),
        ("the #else of a macro's #if, after a false #elif", "Base/src/base.cpp",
         "#if defined(KY_CORE)\n#elif 0\n#else\n#include <core.h>\n#endif",
         "Base/src/base.cpp:5: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it, under "
         "#if defined(KY_CORE) (line 2), which the text cannot evaluate", True),
        ("an include guard holds the whole file", "Base/include/guarded.h",
         "=#ifndef BASE_GUARDED_H\n#define BASE_GUARDED_H\n#include <core.h>\n#endif",
         "Base/include/guarded.h:3: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it", False),
        ("an #ifndef that guards no file", "Base/include/guarded.h",
         "=#pragma once\n#ifndef BASE_GUARDED_H\n#include <core.h>\n#endif",
         "Base/include/guarded.h:3: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2), above it, "
         "under #ifndef BASE_GUARDED_H (line 2), which the text cannot evaluate", True),
        ("a link under if() of a false constant", "Base/CMakeLists.txt",
         "if(OFF)\ntarget_link_libraries(Base PRIVATE CoreInclude)\nendif()", None, False),
        ("a link in the else() of a true constant", "Base/CMakeLists.txt",
         "if(NOT 0)\nelse()\ntarget_link_libraries(Base PRIVATE CoreInclude)\nendif()", None, False),
        ("a link under if() of a variable", "Base/CMakeLists.txt",
         "if(BASE_WITH_CORE)\ntarget_link_libraries(Base PRIVATE CoreInclude)\nendif()",
         "Base/CMakeLists.txt:4: Base (layer 1) target_link_libraries names CoreInclude of Core (layer 2), under "
         "if(BASE_WITH_CORE) (line 3), which the text cannot evaluate", True),
    ]

    def test_a_condition_leaves_out_what_it_decides_and_names_what_it_cannot(self):
        for name, path, text, report, conditional in self.CONDITIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(FIXTURE, root)
                if text.startswith("="):
                    with open(os.path.join(root, path), "w", encoding="utf-8") as written:
                        written.write(text[1:] + "\n")
                else:
                    append(root, path, text)
                code, output = run_check(root)
                if report is None:
                    self.assertEqual(code, 0, output)
                    continue
                # Named either way, and counted: passing it or failing it silently would be a guess.
                self.assertEqual(code, 1, output)
                self.assertIn(report, output)
                self.assertIn("1 uses cross a layer", output)
                self.assertEqual("1 of them rest on a condition the text cannot evaluate" in output, conditional, output)

    def test_advice_names_what_the_text_shows_and_fails_nothing(self):
        append(self.root, "Base/src/base.cpp", "#include <core.h>")
        code, output = run_check(self.root, "--advise")
        self.assertEqual(code, 0, output)
        self.assertIn("Base/src/base.cpp:2: Base (layer 1) includes core.h (Core/Include/core.h) of Core (layer 2)", output)
        self.assertIn("as advice", output)

    def test_a_part_of_an_umbrella_the_umbrella_does_not_include_is_named(self):
        with open(os.path.join(self.root, "Core/Include/core_part.h"), "w", encoding="utf-8") as part:
            part.write("// The core's parts (included by core.h).\n#pragma once\n")
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("Core/Include/core_part.h: says it is included by core.h, which no header of that name includes",
                      output)
        self.assertIn("1 uses cross a layer", output)
        # Included only where a macro the text cannot know is set: named, for a build to decide.
        append(self.root, "Core/Include/core.h", '#ifdef KY_CORE_PARTS\n#include "core_part.h"\n#endif')
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("Core/Include/core_part.h: says it is included by core.h, which includes it only, under "
                      "#ifdef KY_CORE_PARTS (line 4), which the text cannot evaluate", output)
        self.assertIn("1 of them rest on a condition the text cannot evaluate", output)
        append(self.root, "Core/Include/core.h", '#include "core_part.h"')
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)

    def test_tests_may_use_any_layer(self):
        append(self.root, "tests/a_test.cpp", "#include <base.h>")
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)

    def test_a_source_outside_every_component_is_named(self):
        os.makedirs(os.path.join(self.root, "Tools"))
        append(self.root, "Tools/tool.cpp", "#include <a.h>")
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("Tools/tool.cpp: in no component", output)

    def test_a_plug_in_source_in_no_inner_layer_is_named(self):
        append(self.root, "Src/A/frame.cpp", '#include "a.h"')
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("Src/A/frame.cpp: in no inner layer of A", output)

    def test_an_inner_layer_naming_a_missing_path_is_named(self):
        append(self.root, "scripts/layers.txt", "inner  A  3  frame")
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("an inner layer of A names a path the tree does not have", output)

    def test_a_listed_exception_holds_and_must_stay_needed(self):
        append(self.root, "scripts/layers.txt", "except  Src/A/a.cpp  B")
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("the exception 'Src/A/a.cpp B' is no longer needed", output)
        append(self.root, "Src/A/a.cpp", "#include <b.h>")
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)


def plant(root, path, text):
    """Appends the text to the file (made when missing); "^" before it puts it first instead."""
    full = os.path.join(root, path)
    if text.startswith("^"):
        with open(full, encoding="utf-8") as planted:
            rest = planted.read()
        with open(full, "w", encoding="utf-8") as planted:
            planted.write(text[1:] + "\n" + rest)
    else:
        append(root, path, text)


# Uses that the text of the files hides or makes hard to read, each planted in files of its own
# in the fixture: the files and what is planted in each, the report of the reading of the text
# (None: no text shows it) and the report of the reading of the build, worked out by hand from the
# fixture's layers. (a.h is not included: gcc takes it for b.h, a header of the same text under
# #pragma once, and never reads it.)
HIDDEN_USES = [
    ("an include spelled with a digraph", [("Base/src/base.cpp", '%:include "../../Core/Include/core.h"')],
     "Base/src/base.cpp:2: Base (layer 1) includes ../../Core/Include/core.h (Core/Include/core.h) of Core (layer 2), above it",
     "Base/src/base.cpp: Base (layer 1) includes Core/Include/core.h of Core (layer 2), above it"),
    ("an include after a comment on its line", [("Src/A/model/model.cpp", '/* the top */ #include "../a.h"')],
     "Src/A/model/model.cpp:4: A/model (inner layer 1) includes ../a.h (Src/A/a.h) of A/a.h (inner layer 2), above it",
     "Src/A/model/model.cpp: A/model (inner layer 1) includes Src/A/a.h of A/a.h (inner layer 2), above it"),
    ("an include in a file of another extension",
     [("Src/B/Plant.inc", '#include "../A/model/model.h"'), ("Src/B/b.cpp", '#include "Plant.inc"')],
     "Src/B/Plant.inc:1: B (layer 3) includes ../A/model/model.h (Src/A/model/model.h) of A (layer 3), beside it",
     "Src/B/b.cpp: B (layer 3) includes Src/A/model/model.h of A/model (inner layer 1), beside it"),
    ("a link through a generator expression", [("Src/A/CMakeLists.txt", "target_link_libraries(A PRIVATE $<LINK_ONLY:B>)")],
     "Src/A/CMakeLists.txt:2: A (layer 3) target_link_libraries names B of B (layer 3)",
     "Src/A/CMakeLists.txt:2: A (layer 3) target A depends on B of B (layer 3)"),
    ("a link through a variable", [("Host/CMakeLists.txt", "set(LIB AObj)\ntarget_link_libraries(hostcore PRIVATE ${LIB})")],
     "Host/CMakeLists.txt:5: Host (layer 4) target_link_libraries names AObj of A (layer 3)",
     "Host/CMakeLists.txt:5: Host (layer 4) target hostcore depends on AObj of A (layer 3)"),
    ("a link for every target after it", [("Src/B/CMakeLists.txt", "^link_libraries(hostcore)")],
     "Src/B/CMakeLists.txt:1: B (layer 3) link_libraries names hostcore of Host (layer 4)",
     "Src/B/CMakeLists.txt:2: B (layer 3) target B depends on hostcore of Host (layer 4)"),
    ("an include of which only a type is used, by a compiler option",
     [("Base/CMakeLists.txt", "target_compile_options(Base PRIVATE -include ${CMAKE_SOURCE_DIR}/Core/Include/core_more.h)"),
      ("Base/src/base.cpp", "int BaseMoreSize() { return sizeof(decltype(CoreMore())); }")],
     None,
     "Base/src/base.cpp: Base (layer 1) includes Core/Include/core_more.h of Core (layer 2), above it"),
    ("an include of a file outside the layering, on no include path the text reads",
     [("tests/helper.h", "#pragma once"), ("Src/B/b.cpp", '#include "../../tests/helper.h"')],
     None,
     "Src/B/b.cpp: B (layer 3) includes tests/helper.h, which only a folder outside the layering holds"),
    ("a plug-in calling another plug-in's function",
     [("Src/B/b.cpp", "int PluginValue();\nint BUsesA() { return PluginValue(); }")],
     None,
     "Src/B/b.cpp: B (layer 3) uses PluginValue(), which only A/a.cpp (inner layer 2) defines (Src/A/a.cpp)"),
    ("the host calling a plug-in's function",
     [("Host/src/host.cpp", "int BApi();\nint HostUsesB() { return BApi(); }")],
     None,
     "Host/src/host.cpp: Host (layer 4) uses BApi(), which only B (layer 3) defines (Src/B/api.cpp)"),
    ("a source of another plug-in compiled into a plug-in's library",
     [("Src/A/CMakeLists.txt", "target_sources(A PRIVATE ../B/b.cpp)")],
     "A (layer 3) target_sources names ../B/b.cpp (Src/B/b.cpp) of B (layer 3)",
     "A (layer 3) target A compiles Src/B/b.cpp of B (layer 3)"),
    ("a source outside the layering compiled into a plug-in's library",
     [("tests/tool.cpp", "int ToolValue() { return 3; }"), ("Src/B/CMakeLists.txt", "target_sources(B PRIVATE ../../tests/tool.cpp)")],
     "Src/B/CMakeLists.txt:2: B (layer 3) target_sources names ../../tests/tool.cpp (tests/tool.cpp), which only a folder "
     "outside the layering holds",
     "B (layer 3) target B compiles tests/tool.cpp, which only a folder outside the layering holds"),
    ("an include through a precompiled header",
     [("Host/CMakeLists.txt", "target_precompile_headers(hostcore PRIVATE ${CMAKE_SOURCE_DIR}/Src/A/model/model.h)")],
     "Host/CMakeLists.txt:4: Host (layer 4) target_precompile_headers names ${CMAKE_SOURCE_DIR}/Src/A/model/model.h "
     "(Src/A/model/model.h) of A (layer 3)",
     "Host/src/host.cpp: Host (layer 4) includes Src/A/model/model.h of A/model (inner layer 1), which it may not "
     "reach (the compiler's record of Host/CMakeFiles/hostcore.dir/cmake_pch.hxx.gch, the precompiled header it is "
     "compiled with)"),
    ("an umbrella whose include of its part is never compiled",
     [("Core/Include/core_part.h", "// The core's parts (included by core.h).\n#pragma once"),
      ("Core/Include/core.h", '#if 0\n#include "core_part.h"\n#endif')],
     "Core/Include/core_part.h: says it is included by core.h, which no header of that name includes",
     "Core/Include/core_part.h: says it is included by core.h, but no header check of {build} compiles it through that header"),
]

# What a good tree may hold that reads like a crossing (none of it compiled or configured), and a
# precompiled header of the component's own, which the build compiles but links nowhere.
GOOD_SHAPES = [
    ("a link in a bracket comment", "Base/CMakeLists.txt",
     "#[[ Base once linked the core:\ntarget_link_libraries(Base PRIVATE CoreInclude)\n]]"),
    ("an include in a comment over lines", "Base/src/base.cpp", "/* Base once included the core:\n#include <core.h>\n*/"),
    ("an include in the #else of #if 1", "Base/src/base.cpp", "#if 1\n#else\n#include <core.h>\n#endif"),
    ("an include in a raw string", "Base/src/base.cpp",
     'extern const char* const kBaseOnce;\nconst char* const kBaseOnce = R"once(\n#include <core.h>\n)once";'),
    ("an include under a // comment continued by a backslash", "Base/src/base.cpp",
     "// Base once included the core, on the next line: \\\n#include <core.h>"),
    ("an include in a comment after a number with digit separators", "Base/src/base.cpp",
     "extern const int kBaseLimit;\nconst int kBaseLimit = 1'000; /* its ' count\n#include <core.h>\n*/"),
    ("a lone quote in a bracket argument, then a link commented out", "Base/CMakeLists.txt",
     'set(BASE_NOTE [[a lone " in a note]])\n# target_link_libraries(Base PRIVATE CoreInclude)\nset(BASE_MORE "more")'),
    ("a message holding a parenthesis and a link's words", "Base/CMakeLists.txt",
     'message(STATUS "Base stands alone :) target_link_libraries(Base PRIVATE CoreInclude) is not for it")'),
    ("a precompiled header of the component's own", "Base/CMakeLists.txt", "target_precompile_headers(Base PRIVATE include/base.h)"),
]


class HiddenUses(unittest.TestCase):
    """The uses the text hides, named by the reading of the text where it shows them and by the
    reading of what the compiler and CMake made of the tree (the fixture built with Ninja); and
    what only reads like a crossing passing both."""

    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        # A quote and a blank in the path: ninja's log of what the compiler read cuts a path at a
        # quote, and the build's reading must still read every include.
        self.root = os.path.join(self.temporary.name, "it's a tree")
        shutil.copytree(FIXTURE, self.root)

    def tearDown(self):
        self.temporary.cleanup()

    def test_each_hidden_use_is_named_by_the_text_where_it_shows(self):
        for name, plants, report, _ in HIDDEN_USES:
            if report is None:
                continue
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(FIXTURE, root)
                for path, text in plants:
                    plant(root, path, text)
                code, output = run_check(root)
                self.assertEqual(code, 1, output)
                self.assertIn(report, output)
                self.assertIn("1 uses cross a layer", output)

    def test_what_only_reads_like_a_crossing_passes_the_text(self):
        for name, path, text in GOOD_SHAPES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(FIXTURE, root)
                plant(root, path, text)
                code, output = run_check(root)
                self.assertEqual(code, 0, output)

    @unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "no cmake or ninja")
    def test_each_hidden_use_is_named_from_the_build(self):
        # Built once with the good shapes, which pass; then once more, incrementally, with every
        # hidden use planted at once (each in files of its own, each report naming its file), in a
        # folder whose path holds a quote. Each source compiled alone, and the sources of a folder
        # in one unity unit as `make check` builds the tree, where each report still names the
        # source the use is written in or the name is defined in, not its unit (Base/src/ and Src/B/
        # hold two sources each; b.cpp is the second of its unit). The two builds run side by side.
        def configure(unity):
            root = os.path.join(self.root, f"unity {unity}", "it's a tree")
            shutil.copytree(FIXTURE, root)
            build = os.path.join(root, "build")
            query = os.path.join(build, ".cmake", "api", "v1", "query", "client-ky", "codemodel-v2")
            os.makedirs(os.path.dirname(query))
            open(query, "w", encoding="utf-8").close()
            for _, path, text in GOOD_SHAPES:
                plant(root, path, text)
            command = ["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_CXX_COMPILER=c++", f"-DKY_UNITY={unity}"]
            subprocess.run(command, check=True, capture_output=True)
            return root, build

        def build_all(builds):
            running = [subprocess.Popen(["ninja", "-C", b], stdout=subprocess.PIPE, stderr=subprocess.STDOUT) for b in builds]
            for process in running:
                output = process.communicate()[0]
                self.assertEqual(process.returncode, 0, output.decode(errors="replace"))

        trees = {unity: configure(unity) for unity in ("OFF", "ON")}
        build_all([b for _, b in trees.values()])
        for unity, (root, build) in trees.items():
            with self.subTest(f"the good shapes, unity {unity}"):
                code, output = run_check(root, "--objects", build)
                self.assertEqual(code, 0, output)
                self.assertIn("the symbols of", output)
                units = os.path.join(build, "Src", "B", "CMakeFiles", "BObj.dir", "Unity")
                self.assertEqual(os.path.isdir(units), unity == "ON")
            for _, plants, _, _ in HIDDEN_USES:
                for path, text in plants:
                    plant(root, path, text)
        build_all([b for _, b in trees.values()])
        for unity, (root, build) in trees.items():
            code, output = run_check(root, "--objects", build)
            with self.subTest(f"unity {unity}"):
                self.assertEqual(code, 1, output)
                # No report names a whole unit ({base.cpp,start.cpp}) for one of its sources.
                self.assertNotIn("/{", output)
            for name, _, _, report in HIDDEN_USES:
                with self.subTest(f"{name}, unity {unity}"):
                    self.assertIn(report.format(build=build), output)
            # What a link brings with it is judged too: the plug-in's folder on the host's include path.
            self.assertIn(
                "Host/CMakeLists.txt:5: Host (layer 4) target hostcore has Src/A of A (layer 3) on its include path", output
            )


class FixtureObjects(unittest.TestCase):
    """The check of the objects: the fixture's sources compiled one to an object, as a build
    lists them in its compile_commands.json."""

    SOURCES = ["Base/src/base.cpp", "Src/A/model/model.cpp", "Src/A/a.cpp", "Src/B/b.cpp", "Host/src/host.cpp"]
    INCLUDES = ["Base/include", "Core/Include", "Src/A", "Src/B"]

    def setUp(self):
        # A case of a table starts afresh by calling this again: the copy before goes first.
        if hasattr(self, "temporary"):
            self.temporary.cleanup()
        self.temporary = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.temporary.name, "tree")
        shutil.copytree(FIXTURE, self.root)
        self.build = os.path.join(self.root, "build")
        os.makedirs(self.build)

    def tearDown(self):
        self.temporary.cleanup()

    def compile(self, sources, groups=(), alone=None):
        """Compiles each (source, object name), and the headers as the plain build does: each
        group (the headers of one inner layer) in a unit of its own, inline functions kept, with
        line information; and each header of alone (default: those of the groups but the first
        of each, which its unit compiles with nothing before it) by itself, syntax only, its
        object left empty. Writes the list the check reads. An object name may
        name a folder below the build folder; a third item of a source is its extra flags."""
        units = []
        for number, group in enumerate(groups):
            unit = os.path.join(self.build, "KyHeaders", "units", f"unit{number}.cxx")
            os.makedirs(os.path.dirname(unit), exist_ok=True)
            with open(unit, "w", encoding="utf-8") as written:
                for header in group:
                    written.write(f'#include "{os.path.join(self.root, header)}"\n')
            units.append((unit, f"unit{number}.o", ["-fkeep-inline-functions", "-O0", "-g1"]))
        for header in [h for g in groups for h in g[1:]] if alone is None else alone:
            stub = os.path.join(self.build, "KyHeaders", "alone", header + ".cxx")
            os.makedirs(os.path.dirname(stub), exist_ok=True)
            with open(stub, "w", encoding="utf-8") as written:
                written.write(f'#include "{os.path.join(self.root, header)}"\n')
            units.append((stub, f"{header}.o", ["-fsyntax-only"]))
        for source, name, *extra in sources:
            path = source if os.path.isabs(source) else os.path.join(self.root, source)
            units.append((path, name, extra[0] if extra else []))
        def compile_one(unit):
            path, name, extra = unit
            flags = [f"-I{os.path.join(self.root, i)}" for i in self.INCLUDES]
            command = ["c++", "-std=c++17", *extra, *flags, "-MD", "-MF", f"{name}.d", "-o", name, "-c", path]
            os.makedirs(os.path.dirname(os.path.join(self.build, name)), exist_ok=True)
            subprocess.run(command, cwd=self.build, check=True)
            if "-fsyntax-only" in extra:
                open(os.path.join(self.build, name), "w", encoding="utf-8").close()
            return {"directory": self.build, "arguments": command, "file": path}

        # Side by side, as a build compiles them; listed in their order.
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            entries = list(pool.map(compile_one, units))
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as listing:
            json.dump(entries, listing)

    def compile_each(self, groups=(), alone=None):
        self.compile([(s, f"object{n}.o") for n, s in enumerate(self.SOURCES)], groups, alone)

    def test_objects_that_link_downward_pass(self):
        self.compile_each()
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 0, output)
        self.assertIn("the symbols of 5 objects", output)

    # Each case: a function declared and called in one file and defined in another, and the report.
    DECLARED_BELOW = [
        ("a component calls one above", "Base/src/base.cpp", "Src/A/a.cpp",
         "Base/src/base.cpp: Base (layer 1) uses Later(), which only A/a.cpp (inner layer 2) defines (Src/A/a.cpp)"),
        ("a plug-in calls another", "Src/B/b.cpp", "Src/A/model/model.cpp",
         "Src/B/b.cpp: B (layer 3) uses Later(), which only A/model (inner layer 1) defines (Src/A/model/model.cpp)"),
        ("a model calls its plug-in's top", "Src/A/model/model.cpp", "Src/A/a.cpp",
         "Src/A/model/model.cpp: A/model (inner layer 1) uses Later(), which only A/a.cpp (inner layer 2) "
         "defines (Src/A/a.cpp)"),
    ]

    def test_a_function_declared_below_and_defined_above_is_named(self):
        for name, caller, definer, report in self.DECLARED_BELOW:
            with self.subTest(name):
                self.setUp()
                append(self.root, caller, "int Later();\nint CallsLater() { return Later(); }")
                append(self.root, definer, "int Later() { return 2; }")
                self.compile_each()
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1, output)
                self.assertIn(report, output)
                self.assertIn("1 uses cross a layer", output)
                self.tearDown()

    def test_a_weak_reference_declared_below_and_defined_above_is_named(self):
        # Left open by the linker when nothing defines it, even under -z defs, and called when
        # something above does.
        append(self.root, "Base/src/base.cpp",
               "__attribute__((weak)) int Later();\nint CallsLater() { return Later ? Later() : 0; }")
        append(self.root, "Src/A/a.cpp", "int Later() { return 2; }")
        self.compile_each()
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn(
            "Base/src/base.cpp: Base (layer 1) uses Later(), which only A/a.cpp (inner layer 2) defines (Src/A/a.cpp)",
            output,
        )
        self.assertIn("1 uses cross a layer", output)

    def test_a_call_within_a_layer_or_down_passes(self):
        append(self.root, "Src/A/a.cpp", "int Later() { return 2; }\nint CallsLater() { return Later(); }")
        append(self.root, "Src/A/model/model.cpp", "int Shared() { return 3; }")
        append(self.root, "Host/src/host.cpp", "int Shared();\nint HostCalls() { return Shared(); }")
        self.compile_each()
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        # The host may not reach the plug-in A at all, not even down the layers.
        self.assertIn("Host (layer 4) uses Shared(), which only A/model (inner layer 1) defines", output)
        self.assertIn("1 uses cross a layer", output)

    # The fixture's headers by inner layer, as the plain build puts them in units.
    HEADERS = [["Base/include/base.h"], ["Core/Include/core.h", "Core/Include/core_more.h"], ["Src/A/a.h"],
               ["Src/A/model/model.h"], ["Src/B/b.h"]]

    # Each case: a call written inline in a header, whose only includer lies on a layer that may
    # call it, so that no source's object shows it; and the report that names the header.
    INLINE_IN_HEADERS = [
        ("an inline call in a core header", "Core/Include/core.h",
         "Core/Include/core.h: Core (layer 2) uses Later(), which only A/a.cpp (inner layer 2) defines (Src/A/a.cpp)"),
        ("an inline call in a plug-in's lower header included from above", "Src/A/model/model.h",
         "Src/A/model/model.h: A/model (inner layer 1) uses Later(), which only A/a.cpp (inner layer 2) "
         "defines (Src/A/a.cpp)"),
    ]

    def test_an_inline_call_in_a_header_is_named_on_the_headers_layer(self):
        for name, header, report in self.INLINE_IN_HEADERS:
            with self.subTest(name):
                self.setUp()
                append(self.root, header, "int Later();\ninline int CallsLater() { return Later(); }")
                append(self.root, "Src/A/a.cpp", "int Later() { return 2; }\nint Calls() { return CallsLater(); }")
                self.compile_each()
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 0, "compiled without the headers alone, no object shows the call: " + output)
                self.compile_each(self.HEADERS)
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1, output)
                self.assertIn(report, output)
                self.tearDown()

    def test_headers_compiled_alone_that_call_down_pass(self):
        append(self.root, "Core/Include/core.h", "int BaseValue();\ninline int CallsBase() { return BaseValue(); }")
        append(self.root, "Base/src/base.cpp", "int BaseValue() { return 1; }")
        self.compile_each(self.HEADERS)
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 0, output)
        self.assertIn("the symbols of 10 objects", output)

    def test_a_header_left_out_of_a_pass_is_named_unless_an_umbrella_holds_it(self):
        with open(os.path.join(self.root, "Core/Include/core_part.h"), "w", encoding="utf-8") as part:
            part.write("// The core's parts (included by core.h).\n#pragma once\n")
        append(self.root, "Core/Include/core.h", '#include "core_part.h"')
        # Core/Include/core_more.h is the second of its unit: only the syntax pass checks it alone.
        everything = [h for g in self.HEADERS for h in g]
        cases = [
            ("in no unit", self.HEADERS[:-1], everything, "Src/B/b.h", "compiles it in no unit of headers"),
            ("never alone", self.HEADERS, [h for h in everything if h != "Core/Include/core_more.h"],
             "Core/Include/core_more.h", "does not compile it alone"),
        ]
        for name, groups, alone, header, report in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.build, "KyHeaders"), ignore_errors=True)
                self.compile_each(groups, alone)
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1, output)
                self.assertIn(f"{header}: {self.build} {report}", output)
                self.assertNotIn("core_part.h", output)
                self.assertIn("1 uses cross a layer", output)

    def test_a_header_another_opens_with_is_compiled_alone_through_it(self):
        # core_top.h, compiled alone, opens with including core_more.h (the second of its unit):
        # that compiles core_more.h with nothing before it, unless something comes first or
        # core_top.h itself is never compiled alone. Each case: core_top.h, whether it is compiled
        # alone, the headers named, and whether core_top.h is listed as opening with core_more.h.
        guarded = "// The core's top.\n#ifndef CORE_TOP_H\n#define CORE_TOP_H\n"
        cases = [
            ("opened with after its guard", guarded + '#include "core_more.h"\n#endif\n', True, [], True),
            ("opened with after #pragma once", '#pragma once\n/* more first */\n#include <core_more.h>\n', True, [], True),
            ("a definition before it", '#pragma once\n#define CORE_FIRST 1\n#include "core_more.h"\n', True,
             ["Core/Include/core_more.h"], False),
            ("code before it", '#pragma once\nint CoreFirst();\n#include "core_more.h"\n', True,
             ["Core/Include/core_more.h"], False),
            ("its opener not compiled alone", guarded + '#include "core_more.h"\n#endif\n', False,
             ["Core/Include/core_top.h", "Core/Include/core_more.h"], True),
        ]
        headers = [h if h[0] != "Core/Include/core.h" else [*h, "Core/Include/core_top.h"] for h in self.HEADERS]
        for name, text, top_alone, named, listed in cases:
            with self.subTest(name):
                with open(os.path.join(self.root, "Core/Include/core_top.h"), "w", encoding="utf-8") as top:
                    top.write(text)
                shutil.rmtree(os.path.join(self.build, "KyHeaders"), ignore_errors=True)
                alone = ["Core/Include/core_top.h"] if top_alone else []
                self.compile_each(headers, alone)
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1 if named else 0, output)
                for header in named:
                    self.assertIn(f"{header}: {self.build} does not compile it alone", output)
                self.assertIn(f"{len(named)} uses cross a layer" if named else "point down", output)
                code, listing = run_check(self.root, "--leading-includes")
                self.assertEqual(code, 0, listing)
                self.assertEqual("Core/Include/core_top.h Core/Include/core_more.h" in listing.splitlines(), listed, listing)

    def test_a_header_its_source_opens_with_is_compiled_alone_through_it(self):
        # core_more.h, the second of its unit of headers, gets no compile of its own: the source
        # core_more.cpp opens with including it, so compiling that source with nothing before it
        # compiles the header so. Each case: the unity unit's text before its includes and the
        # sources it includes in order (None: the source compiled on its own), the source's extra
        # flags, and whether the header is named.
        os.makedirs(os.path.join(self.root, "Core/src"))
        with open(os.path.join(self.root, "Core/src/core_more.cpp"), "w", encoding="utf-8") as source:
            source.write('// The rest of the core.\n#include "core_more.h"\n\nint CoreMoreTwice() { return 2 * CoreMore(); }\n')
        with open(os.path.join(self.root, "Core/src/core_first.cpp"), "w", encoding="utf-8") as source:
            source.write("#include <core.h>\n\nint CoreFirst() { return 1; }\n")
        more, first = "Core/src/core_more.cpp", "Core/src/core_first.cpp"
        cases = [
            ("compiled on its own", None, None, [], False),
            ("first of its unity unit", "/* generated by CMake */\n\n", [more, first], [], False),
            ("second of its unity unit", "/* generated by CMake */\n\n", [first, more], [], True),
            ("code before the unit's first include", "#define CORE_FIRST 1\n", [more, first], [], True),
            ("a file the compiler includes before it", None, None, ["-include", "string"], True),
        ]
        for name, opening, order, flags, named in cases:
            with self.subTest(name):
                shutil.rmtree(self.build)
                os.makedirs(self.build)
                objects = [(s, f"object{n}.o") for n, s in enumerate(self.SOURCES)]
                if order is None:
                    objects += [(more, "more.o", flags), (first, "first.o")]
                else:
                    unity = os.path.join(self.build, "Core", "CMakeFiles", "Core.dir", "Unity", "unity_0_cxx.cxx")
                    os.makedirs(os.path.dirname(unity))
                    with open(unity, "w", encoding="utf-8") as unit:
                        unit.write(opening + "".join(f'#include "{os.path.join(self.root, s)}"\n' for s in order))
                    objects.append((unity, "Core/CMakeFiles/Core.dir/Unity/unity_0_cxx.cxx.o", flags))
                self.compile(objects, self.HEADERS, alone=[])
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1 if named else 0, output)
                self.assertEqual(f"Core/Include/core_more.h: {self.build} does not compile it alone" in output, named, output)
                code, listing = run_check(self.root, "--leading-includes")
                self.assertIn(f"{more} Core/Include/core_more.h", listing.splitlines())

    def test_a_generated_source_is_checked_on_its_targets_layer(self):
        # Made by the build for the target Base (its objects below Base/CMakeFiles), in a build
        # folder inside the tree and in one outside it.
        for where in ("inside", "outside"):
            with self.subTest(where), tempfile.TemporaryDirectory() as outside:
                if where == "outside":
                    self.build = outside
                made = os.path.join(self.build, "Base", "gen.cpp")
                os.makedirs(os.path.dirname(made), exist_ok=True)
                with open(made, "w", encoding="utf-8") as generated:
                    generated.write("int BaseValue() { return 1; }\n")
                objects = [(s, f"object{n}.o") for n, s in enumerate(self.SOURCES)]
                self.compile(objects + [(made, "Base/CMakeFiles/Base.dir/gen.cpp.o")])
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 0, output)
                self.assertIn("the symbols of 6 objects", output)
                append(self.root, "Src/A/a.cpp", "int Later() { return 2; }")
                with open(made, "a", encoding="utf-8") as generated:
                    generated.write("int Later();\nint CallsLater() { return Later(); }\n")
                self.compile(objects + [(made, "Base/CMakeFiles/Base.dir/gen.cpp.o")])
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1, output)
                self.assertIn(
                    "Base/gen.cpp: Base (layer 1) uses Later(), which only A/a.cpp (inner layer 2) defines (Src/A/a.cpp)",
                    output,
                )
                self.assertIn("1 uses cross a layer", output)
                self.tearDown()
                self.setUp()

    def test_a_unit_of_two_inner_layers_is_named(self):
        unity = os.path.join(self.build, "CMakeFiles", "A.dir", "Unity", "unity_0_cxx.cxx")
        os.makedirs(os.path.dirname(unity))
        with open(unity, "w", encoding="utf-8") as unit:
            for source in ("Src/A/model/model.cpp", "Src/A/a.cpp"):
                unit.write(f'#include "{os.path.join(self.root, source)}"\n')
        self.compile([(unity, "unity.o")])
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn("one object compiles sources of A/a.cpp (inner layer 2), A/model (inner layer 1)", output)

    def test_a_part_of_an_umbrella_is_read_from_the_text_where_no_header_is_compiled(self):
        # A build without the header checks (clang's) has no compile of the umbrella to show it.
        with open(os.path.join(self.root, "Core/Include/core_part.h"), "w", encoding="utf-8") as part:
            part.write("// The core's parts (included by core.h).\n#pragma once\n")
        self.compile_each()
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn("Core/Include/core_part.h: says it is included by core.h, which no header of that name includes", output)
        self.assertIn("1 uses cross a layer", output)

    def test_a_build_or_a_record_the_check_cannot_read_fails_it(self):
        # What a build leaves that reads as nothing is no pass: no list of its compiles, no object of
        # the tree's components, a record that reads as nothing (as ninja's log once read a build
        # folder whose path holds a quote: every path cut at it), an object nm cannot read.
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn(f"{self.build} lists no compile commands", output)
        self.compile([("tests/a_test.cpp", "test.o")])
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn(f"{self.build}: compiles no object of the tree's components, so there is nothing to read", output)
        # Each case: what the record of object0.o, of Base/src/base.cpp, is made to say, and what
        # the report names.
        source = os.path.join(self.root, "Base/src/base.cpp")
        gone = os.path.join(self.root, "Base/include/bas")
        cases = [
            ("naming nothing", "object0.o:\n", f"object0.o names no {source}"),
            # make's rule, a blank in a name escaped
            ("naming a file that is not there", "object0.o: {} {}\n".format(*(p.replace(" ", "\\ ") for p in (source, gone))),
             f"object0.o names {gone}, not there"),
        ]
        self.compile_each()
        record = os.path.join(self.build, "object0.o.d")
        with open(record, encoding="utf-8") as kept:
            good = kept.read()
        for name, text, report in cases:
            with self.subTest(name):
                with open(record, "w", encoding="utf-8") as written:
                    written.write(text)
                code, output = run_check(self.root, "--objects", self.build)
                self.assertEqual(code, 1, output)
                self.assertIn(f"the compiler's records of 1 objects cannot be read, so nothing they compile is judged "
                              f"(the record of {report})", output)
        with open(record, "w", encoding="utf-8") as written:
            written.write(good)
        with open(os.path.join(self.build, "object0.o"), "w", encoding="utf-8") as broken:
            broken.write("not an object\n")
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn("nm cannot read the symbols of an object", output)
        self.assertNotIn("Traceback", output)

    def test_an_object_not_built_is_named(self):
        self.compile_each()
        os.remove(os.path.join(self.build, "object0.o"))
        code, output = run_check(self.root, "--objects", self.build)
        self.assertEqual(code, 1, output)
        self.assertIn("object0.o is not built", output)


class RealTree(unittest.TestCase):
    """The tree itself, and a copy of it with one planted line each."""

    def test_tree_passes(self):
        # Where a build has run, what it compiled and linked decides, and the text is no gate:
        # the text reading is the check of a tree without a build.
        build = os.environ.get("KY_BUILD_DIR")
        code, output = run_check(SOURCE, *(["--objects", build] if build else []))
        self.assertEqual(code, 0, output)
        self.assertIn("the symbols of" if build else "point down", output)

    PLANTED = [
        ("the host base library reaching the core headers", "Platform/KyCore/src/KyrMem.cpp", "#include <KyrArray.h>",
         "KyCore (layer 2) includes KyrArray.h (Core/Include/KyrArray.h) of Core (layer 4), above it"),
        ("the host's objects reaching a contract", "Platform/KyTyp/src/host/Objects.cpp", "#include <ISpcBase.h>",
         "KyTyp (layer 6) includes ISpcBase.h (Include/ISpcBase.h) of Include (layer 8), above it"),
        ("the pipe plug-in reaching the specification plug-in", "Src/Ductora/DuctoraModule.cpp",
         "#include <Frame/SpcNativeCodeUtilities.h>",
         "Ductora (layer 9) includes Frame/SpcNativeCodeUtilities.h (Src/Tabulon/Frame/SpcNativeCodeUtilities.h) "
         "of Tabulon (layer 9), beside it"),
        ("kyhost reaching inside a plug-in", "Host/src/SpcActions.cpp", "#include <Specification/LinkedFileManager.h>",
         "kyhost (layer 10) includes Specification/LinkedFileManager.h "
         "(Src/Tabulon/Specification/LinkedFileManager.h) of Tabulon (layer 9), which it may not reach"),
        ("the specification model reaching its plug-in's frame", "Src/Tabulon/Specification/SpcAdmin.cpp",
         "#include <Frame/SpcNativeCodeUtilities.h>",
         "Tabulon/Specification (inner layer 2) includes Frame/SpcNativeCodeUtilities.h "
         "(Src/Tabulon/Frame/SpcNativeCodeUtilities.h) of Tabulon/Frame (inner layer 6), above it"),
    ]

    def test_planted_lines_are_named(self):
        # Each plant is judged against the copy as it stands, so that what the text reads in the
        # tree itself (advice, where a build decides) fails no plant.
        with tempfile.TemporaryDirectory() as temporary:
            root = os.path.join(temporary, "tree")
            shutil.copytree(
                SOURCE, root, ignore=shutil.ignore_patterns(".git", "build", "tests", "fuzz", "bench", "data", "examples", "docs")
            )
            _, before = run_check(root)
            for name, path, line, report in self.PLANTED:
                with self.subTest(name):
                    with open(os.path.join(root, path), encoding="utf-8") as planted:
                        kept = planted.read()
                    append(root, path, line)
                    number = line_count(root, path)
                    code, output = run_check(root)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as planted:
                        planted.write(kept)
                    self.assertEqual(code, 1, output)
                    added = [n for n in output.splitlines() if n not in before.splitlines() and not n.startswith("layers: ")]
                    self.assertEqual(added, [f"{path}:{number}: {report}"], output)


if __name__ == "__main__":
    unittest.main()
