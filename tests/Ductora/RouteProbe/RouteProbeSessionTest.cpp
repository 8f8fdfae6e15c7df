// The route manager end to end: kyhost plays a session through the RouteProbe plug-in and
// what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"
#include "OwnMounts.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

TEST(RouteProbeSession, BuildLockShowUndoAndRedoPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_probe.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-probe", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_probe.expected"));
}

// Kinds and runs of a tee and of LBL with a virtual fitting, the erases of an element's
// deletion, and a port connection kept within reach of its workplane and dropped beyond.
TEST(RouteProbeSession, FittingKindsRunsCascadesAndEndConnectionsPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_fittings.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-fittings", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_fittings.expected"));
}

// LBL with an element saved into a route entity, the document saved, closed and opened, the
// route read back and printed as before; the entity's caption, displayed geometry and edit
// request; stored documents with a route of a newer and of a debug version.
TEST(RouteProbeSession, RouteEntityKeepsTheRouteInTheDrawing) {
  std::string script = kytest::ReadWholeFile(kHere / "route_entity.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/route").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  // The saved document goes to a folder of this run's own.
  const std::filesystem::path folder = kytest::TestFolder("kyhost-route-entity-doc");
  std::filesystem::create_directories(folder);
  const std::string saved = "/tmp/kyhost-route-entity.kyd";
  const std::string mine = (folder / "route.kyd").string();
  for (size_t at = script.find(saved); at != std::string::npos; at = script.find(saved, at + mine.size()))
    script.replace(at, saved.size(), mine);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-entity", script);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives a new route entity a new id in every run.
  // The saved document is named as the session names it, the run's own files by @RUN@.
  const std::string out =
      std::regex_replace(kytest::WithPaths(r.out, {{mine, saved}, {r.folder, "@RUN@"}}),
                         std::regex(R"(mode 1 entity \{[0-9A-F-]{36}\})"), "mode 1 entity {ENTITY}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_entity.expected"));
}

// LBL with its dimensions shown and the bend's points locked: the angle across the bend
// selected in mode 8, flipped to mode 9 and cycled to 11, line 2 in mode 3 and line 6
// highlighted; the preview and each subroute's chains.
TEST(RouteProbeSession, DimensionsAndSubroutesPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_dims.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-dims", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_dims.expected"));
}

// LBL reshaped by typed values, each in an undo step of its own: line 2 to 700 in mode 3,
// the bend to radius 150 in mode 1, both undone; the angle across the bend to 60 degrees
// in mode 8, undone; 99 refused with both messages and the route as it was. Last a tee at the
// end of a bend, where 700 in mode 3 carries the tee's line with its point.
TEST(RouteProbeSession, TypedValuesReshapeTheRouteAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_reshape.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-reshape", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_reshape.expected"));
}

// The route's "log: point" and "log: segment" lines of each print, in order.
std::vector<std::string> RouteLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("log: point ", 0) == 0 || line.rfind("log: segment ", 0) == 0)
      lines.push_back(line);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// A length, a radius and an angle typed after another value of the same kind was undone:
// each reshapes the route as the same value typed on the fresh route (the session replayed
// without the undone values), which for the length and the angle are route_reshape's.
TEST(RouteProbeSession, AValueAfterAnUndoneValueReshapesAsOnAFreshRoute) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_reshape_undo.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-reshape-undo", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_reshape_undo.expected"));
  // The fresh session: each undone value and its undo left out.
  std::string fresh;
  std::vector<std::string> kept;
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = script.find('\n', at);
    kept.push_back(script.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? script.size() : end + 1;
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    const bool undone = i + 1 < kept.size() && kept[i + 1] == "call RP_Undo" &&
                        (kept[i].rfind("call RP_SetLength", 0) == 0 || kept[i].rfind("call RP_SetAngle", 0) == 0) &&
                        i + 2 < kept.size() && kept[i + 2].rfind(kept[i].substr(0, 17), 0) == 0;
    if (undone) {
      ++i; // the value and its undo
      continue;
    }
    fresh += kept[i] + "\n";
  }
  ASSERT_NE(fresh, script);
  const kytest::KyhostRun f = kytest::RunKyhost("kyhost-route-reshape-fresh", fresh);
  EXPECT_EQ(f.exitCode, 0) << f.err;
  const std::vector<std::string> afterUndo = RouteLines(r.out), onFresh = RouteLines(f.out);
  ASSERT_EQ(afterUndo.size(), 21u) << "three prints of four points and three segments";
  EXPECT_EQ(afterUndo, onFresh);
}

// The routing command: typed coordinates start the route, the candidate follows the cursor,
// a typed step with a bend is undone and redone, a short segment is refused, the UCS and
// compass are set and the UCS step undone, a hidden wizard takes no step.
TEST(RouteProbeSession, RoutingCommandStepsPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_steps.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-steps", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_steps.expected"));
}

// Arguments a function does not take are not handled (0), refusals answer 2.
TEST(RouteProbeSession, RefusalsAndBadArgumentsAnswerTwoAndZero) {
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-probe-bad", "load RouteProbe\n"
                                                                          "doc-new Model\n"
                                                                          "call RP_Undo\n"
                                                                          "call RP_AddLine 0 1 unset\n"
                                                                          "call RP_AddPoint 5 unset\n"
                                                                          "call RP_Merge 0 0 unset\n"
                                                                          "call RP_Commit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "call RP_Undo -> 2\n"
                   "call RP_AddLine -> 2\n"
                   "  1: number 0\n"
                   "  2: number 1\n"
                   "  3: number -0.12345\n"
                   "call RP_AddPoint -> 0\n"
                   "  1: number 5\n"
                   "  2: number -0.12345\n"
                   "call RP_Merge -> 2\n"
                   "  1: number 0\n"
                   "  2: number 0\n"
                   "  3: number -1\n"
                   "call RP_Commit -> 2\n");
}

// The tube-joint catalogue read from the fixture database, reused while the database is
// unchanged and read again after a new stamp, a removal and an addition.
TEST(RouteProbeSession, CatalogueIsReadReusedAndReadAgainAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "route_catalogue.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-catalogue", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_catalogue.expected"));
}

// Part descriptions, tube types and the touch test on the fixture database.
TEST(RouteProbeSession, PartDescriptionsTubeTypesAndTouchesAreAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "route_parts.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-parts", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_parts.expected"));
}

// The catalogue's database is kept twice: as the script that makes it and as the saved
// kyhost.db beside it. Both must give the same folders, elements and tables.
TEST(RouteProbeSession, TheSavedCatalogueDatabaseIsTheScriptsDatabase) {
  const std::filesystem::path data = std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora";
  const kytest::KyhostRun played = kytest::RunKyhost(
      "kyhost-catalogue-played", "play " + (data / "fittings.kys").string() + "\ndb-folders\ndb-print\n");
  ASSERT_EQ(played.exitCode, 0) << played.err;
  ASSERT_NE(played.out.find("folder KYR System/Pipe_Route_Fittings_References/8/6"), std::string::npos);

  const std::filesystem::path folder = kytest::TestFolder("kyhost-catalogue-saved");
  std::filesystem::create_directories(folder);
  const std::string document = (folder / "model.kyd").string();
  const kytest::KyhostRun made = kytest::RunKyhostIn(folder, "doc-new Model\ndoc-save " + document + "\n");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::filesystem::copy_file(data / "kyhost.db", folder / "kyhost.db",
                             std::filesystem::copy_options::overwrite_existing);
  const kytest::KyhostRun opened = kytest::RunKyhostIn(folder, "doc-open " + document + "\ndb-folders\ndb-print\n");
  std::filesystem::remove_all(folder);
  ASSERT_EQ(opened.exitCode, 0) << opened.err;
  // The catalogue was not saved with the document, and doc-open says so before the listing.
  EXPECT_EQ(opened.out, "note: '" + (folder / "kyhost.db").string() +
                            "' has no save number (written before kyhost numbered its saves) and '" + document +
                            "' is of save 1: they are not of one save\n" + played.out);
}

// The elbow placed at the corner of L and turned onto both lines, two tubes beside it cut and
// fixed, the cuts and fixes removed and made again, the corner cleared; a fitting without
// workplanes refused without a part left; a virtual fitting marking the route's end.
TEST(RouteProbeSession, PlacedFittingsCutsAndFixesPrintAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "route_place.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-place", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "route_place.expected"));
}

// An assembled welded bend at the corner of L: cancelled, confirmed (two sections in a
// sub-assembly, cut planes, ports), the tubes beside it cut and fixed to its sections, rebuilt
// with three sections and without any, and placed with a wall of 12 typed in the dialog.
TEST(RouteProbeSession, AssembledBendPlacedAndRebuiltPrintsAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_bend.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-bend", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "route_bend.expected"));
}

// An assembled bend's sub-assembly file that could not be written was noted with a number only
// ("error 112"): the note gives the system's text now. The part folder is a small full tmpfs of
// the test's own.
TEST(RouteProbeSession, AnAssembledBendsFileThatCannotBeWrittenIsNotedWithTheSystemsText) {
  const std::filesystem::path folder = kytest::TestFolder("kyhost-route-bend-file");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Parts");
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
      &folder, [](const std::filesystem::path* path) { std::filesystem::remove_all(*path); });
  const std::string script = "load RouteProbe\ndoc-new Model\ndoc-save " + (folder / "Model.kyd").string() +
                             "\nparam 22608 \"Parts\"\nassembly on\n"
                             "browser-node \"Bend section\" 55B54AE73CF29752 Dn=57 S=3 H=10 ang1=0 ang2=0\n"
                             "db-folder \"KYR System\"\n"
                             "db-element \"KYR System\" 49B23509CB5DFBA9 name=\"Standard bends\"\n"
                             "db-item 49B23509CB5DFBA9 std45x1 picture=8x8\n"
                             "call RP_Command\ncall RP_Pipeline 4 57 3\ncall RP_AddPoint point:0,0,0 unset\n"
                             "call RP_AddPoint point:1000,0,0 unset\ncall RP_AddLine 0 1 unset\n"
                             "call RP_AddPoint point:1000,1000,0 unset\ncall RP_AddLine 1 3 unset\n"
                             "call RP_PlaceBend 1 2 \"ok\"\n";
  // The bend names its file after itself, with a number where that name is taken.
  std::string parts;
  for (const char c : (folder / "Parts").string()) // the folder's name as it stands in the pattern
    parts += std::string(std::isalnum(static_cast<unsigned char>(c)) || c == '/' ? "" : "\\") + c;
  const std::regex note("note: the sub-assembly file '" + parts +
                        "/Assembled Bend[_0-9]*\\.iam' was not written: There is not enough space on the disk\\. "
                        "\\(error 112\\)\n");
  const kytest::MountedRun run = kytest::RunWithMounts({{(folder / "Parts").string(), 64u << 10}}, [&] {
    kytest::FillUp(folder / "Parts");
    const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-bend-file", script);
    if (r.exitCode != 0)
      return 1;
    if (!std::regex_search(r.out, note)) {
      std::fprintf(stderr, "%s\n",
                   r.out.substr(r.out.find("note:") == std::string::npos ? 0 : r.out.find("note:"), 400).c_str());
      return 2;
    }
    return 0;
  });
  if (!run.made)
    GTEST_SKIP() << "no small file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << "1: the session failed, 2: the note is not the one expected";
}

// The bend and joint dialogs on their records: the standard bends read by name, a custom
// bend's sections, the radius search and its failure, ignored texts, a butt strap and a
// backward flaring.
TEST(RouteProbeSession, PartDialogRecordsPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_dialogs.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-dialogs", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_dialogs.expected"));
}

// The part dialogs as the user plays them: the wall typed in the bend's grid (the radius rises
// to 95.6795, the sections to 36.0014), the preview and the model's preview entities printed
// while the dialog is open, OK; a joint of tubes run modeless with the host's input, the butt
// strap chosen from the popup (3, 3, 114); nothing of either left afterwards.
TEST(RouteProbeSession, PartDialogWindowsPlayAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_dialogs_ui.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-dialogs-ui", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_dialogs_ui.expected"));
}

// The placements' own dialogs, as a user meets them: the bend window cancelled (nothing made),
// then the wall typed in its grid (radius 95.6795, sections 36.0014) and OK: the sub-assembly,
// the sections, the tubes' cuts and fixes; the joint window with a butt strap chosen (3, 3,
// 114) and OK: its strap. The grids and previews are printed while the windows are open.
TEST(RouteProbeSession, BendAndJointPlacedInTheirWindowsPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_place_ui.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-place-ui", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "route_place_ui.expected"));
}

// The input monitor picks in modes 5 (a cylinder, with Ctrl, a plane), 7, 8 (the snap, the
// minimal straight, a move against the axis) and 13, then a bend, its removal, a branch split
// and a refused erase of everything.
TEST(RouteProbeSession, MonitorPicksAndShapeEditsPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_monitor.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-monitor", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "route_monitor.expected"));
}

} // namespace
