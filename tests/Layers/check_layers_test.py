#!/usr/bin/env python3
"""The layering check (scripts/check-layers.py) passes on a clean tree and names each use that
crosses a layer upward or joins two plug-ins: one line planted in a copy of the small fixture
tree beside this file (whose layers are Base < Core < A, B < Host, with Host kept off A and B),
and in a copy of the real tree."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(SOURCE, "scripts", "check-layers.py")
FIXTURE = os.path.join(HERE, "fixture")


def run_check(root):
    result = subprocess.run(
        [sys.executable, SCRIPT, "--root", root], capture_output=True, text=True, check=False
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
        ("plug-in to plug-in link", "Src/A/CMakeLists.txt", "target_link_libraries(AObj PRIVATE BObj)",
         "A (layer 3) target_link_libraries names BObj of B (layer 3)"),
        ("plug-in objects in another plug-in", "Src/B/CMakeLists.txt", "target_sources(B PRIVATE $<TARGET_OBJECTS:AObj>)",
         "B (layer 3) target_sources names AObj of A (layer 3)"),
        ("another plug-in's folder on the include path", "Src/A/CMakeLists.txt",
         "target_include_directories(AObj PRIVATE ${CMAKE_SOURCE_DIR}/Src/B)",
         "A (layer 3) adds ${CMAKE_SOURCE_DIR}/Src/B of B (layer 3) to its include path"),
        ("host links a plug-in", "Host/CMakeLists.txt", "target_link_libraries(hostcore PRIVATE AObj)",
         "Host (layer 4) target_link_libraries names AObj of A (layer 3)"),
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

    def test_a_listed_exception_holds_and_must_stay_needed(self):
        append(self.root, "scripts/layers.txt", "except  Src/A/a.cpp  B")
        code, output = run_check(self.root)
        self.assertEqual(code, 1, output)
        self.assertIn("the exception 'Src/A/a.cpp B' is no longer needed", output)
        append(self.root, "Src/A/a.cpp", "#include <b.h>")
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)


class RealTree(unittest.TestCase):
    """The tree itself, and a copy of it with one planted line each."""

    def test_tree_passes(self):
        code, output = run_check(SOURCE)
        self.assertEqual(code, 0, output)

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
    ]

    def test_planted_lines_are_named(self):
        for name, path, line, report in self.PLANTED:
            with self.subTest(name), tempfile.TemporaryDirectory() as temporary:
                root = os.path.join(temporary, "tree")
                shutil.copytree(
                    SOURCE, root, ignore=shutil.ignore_patterns(".git", "build", "tests", "fuzz", "bench", "data", "examples", "docs")
                )
                append(root, path, line)
                code, output = run_check(root)
                self.assertEqual(code, 1, output)
                self.assertIn(f"{path}:{line_count(root, path)}: {report}", output)
                self.assertIn("1 uses cross a layer", output)


if __name__ == "__main__":
    unittest.main()
