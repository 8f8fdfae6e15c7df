// The analyses of a drawing as the host's calculator registry keeps them: put in with `calc
// add`, listed in the order they came and by class, kept in the document file with their values
// and opened again as the session's calculator; without the plug-in they are kept as stored.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Plain substring search, so a text with line breaks in it also proves that those lines are
// adjacent and in that order.
bool RegistryShows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// For scripts that write no document: nothing is substituted in them, and no folder is made or
// removed here.
kytest::KyhostRun RunRegistry(const std::string& script) { return kytest::RunKyhost("analyses", script); }

// A script that saves documents: FILE in it becomes a folder of the test's own, where the
// documents (and the settings and database beside them) go.
kytest::KyhostRun RunRegistrySaving(std::string script) {
  // The folder has to exist before the script runs, since the paths put into the script point
  // straight into it.
  const std::filesystem::path dir = kytest::TestFolder("analyses-files");
  std::filesystem::create_directories(dir);
  // Four characters are replaced, not five, so the slash stays: "FILE/kept.kyd" becomes the
  // folder, then "/kept.kyd". Each search starts again from the beginning, so the folder's own
  // path must not contain "FILE/", or the loop would not end.
  for (size_t at = script.find("FILE/"); at != std::string::npos; at = script.find("FILE/", at))
    script.replace(at, 4, dir.string());
  kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  // Removed only once the run is over; the callers check the captured output and exit code, never
  // the files.
  std::filesystem::remove_all(dir);
  return run;
}

// Two strength analyses around a geometric one; the geometry dialog lists only the strength
// analyses, newest first (its combo is not sorted).
const std::string kThreeAnalyses = "load Cogwise\ndoc-new Gears\n"
                                   "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n"
                                   "calc set kyr_Name \"First\"\ncalc set kyr_T2_i 450\n"
                                   "calc add {33333333-0000-0000-0000-000000000001} at 10,20,0\n"
                                   "calc new {00000007-000A-AAAA-AAAA-050B00000000}\n"
                                   "calc set kyr_Name \"Geometry\"\ncalc set kyr_z1_i 23\n"
                                   "calc add {33333333-0000-0000-0000-000000000002}\n"
                                   "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n"
                                   "calc set kyr_Name \"Second\"\ncalc set kyr_T2_i 700\n"
                                   "calc add {33333333-0000-0000-0000-000000000003}\n";

// Two views of one drawing are compared: `calc list` shows all three analyses, the geometry dialog
// only those of the strength class.
TEST(AnalysisRegistry, ListedInOrderAndByClass) {
  // The new geometry calculator becomes the session's one, and `calc run` opens its dialog; `ui
  // print` has to come first so that it is waiting when the dialog shows.
  const auto run = RunRegistry(kThreeAnalyses + "calc list\n"
                                                "calc new {00000007-000A-AAAA-AAAA-050B00000000}\n"
                                                "ui print 199/1568\ncalc run\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  // One text for all three lines: a list grouped by class would put "Second" before "Geometry" and
  // fail here.
  EXPECT_TRUE(RegistryShows(run.out, "{33333333-0000-0000-0000-000000000001} {00000006-000A-AAAA-AAAA-050B00000000} "
                                     "\"First\"\n{33333333-0000-0000-0000-000000000002} "
                                     "{00000007-000A-AAAA-AAAA-050B00000000} \"Geometry\"\n"
                                     "{33333333-0000-0000-0000-000000000003} {00000006-000A-AAAA-AAAA-050B00000000} "
                                     "\"Second\"\n"))
      << run.out;
  // "Second" carries data 1, its place counted from zero among the strength analyses ("First" is
  // 0). Were the geometry counted too, it would be 2.
  EXPECT_TRUE(RegistryShows(run.out, "ui: print   [0]* \"-= No analysis =-\" data -1\n"
                                     "ui: print   [1]  \"Second\" data 1\n"
                                     "ui: print   [2]  \"First\"\n"))
      << run.out;
  // `calc list` prints "Geometry" as well, so the word "data" is needed to look at the combo's
  // lines alone.
  EXPECT_FALSE(RegistryShows(run.out, "\"Geometry\" data")) << run.out;
}

TEST(AnalysisRegistry, DocumentsKeepTheAnalysesWithTheirValues) {
  // `#2` counts from one in the drawing's order, which makes it "Geometry" and `#3` "Second".
  // After 725 is set there is no `calc add`, only a save; the document is then closed and opened
  // again, so the last print reads the value from the file.
  const auto run = RunRegistrySaving(
      kThreeAnalyses + "doc-save FILE/analyses.kyd\ndoc-close\ndoc-open FILE/analyses.kyd\ndoc-print\ncalc list\n"
                       "calc open #2\ncalc print kyr_Name kyr_z1_i\n"
                       "calc open {33333333-0000-0000-0000-000000000003}\ncalc print kyr_Name kyr_T2_i\n"
                       "calc set kyr_T2_i 725\ndoc-save FILE/analyses.kyd\ndoc-close\n"
                       "doc-open FILE/analyses.kyd\ncalc open #3\ncalc print kyr_T2_i\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  // Printed after the reopening, so the point given to `calc add` has been through the file too.
  // The text stops at the comma and leaves the rest of the line unchecked.
  EXPECT_TRUE(RegistryShows(o, "object {33333333-0000-0000-0000-000000000001} class "
                               "{00000006-000A-AAAA-AAAA-050B00000000} state 0x0, analysis at 10,20,0, "))
      << o;
  EXPECT_TRUE(RegistryShows(o, "kyr_Name = Geometry\nkyr_z1_i = 23\n")) << o;
  // The value from before the change: 700 is what the script gave "Second" when it was added.
  EXPECT_TRUE(RegistryShows(o, "kyr_Name = Second\nkyr_T2_i = 700\n")) << o;
  // The session's calculator is the drawing's: its change went into the file.
  EXPECT_TRUE(RegistryShows(o, "kyr_T2_i = 725\n")) << o;
}

TEST(AnalysisRegistry, WithoutThePlugInTheyAreKeptAsStored) {
  // The calculator is released and the document closed before the plug-in is unloaded. `kept.kyd`
  // is written with the plug-in and `kept2.kyd` without it; reading the second one back shows that
  // a save made without the plug-in loses nothing checked here.
  const auto run = RunRegistrySaving(
      kThreeAnalyses + "calc release\ndoc-save FILE/kept.kyd\ndoc-close\nunload Cogwise\n"
                       "doc-open FILE/kept.kyd\ncalc list\ndoc-save FILE/kept2.kyd\ndoc-close\n"
                       "load Cogwise\ndoc-open FILE/kept2.kyd\ncalc list\ncalc open #1\ncalc print kyr_T2_i\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  // Id and class are still listed without the plug-in; only the name gives way to the note.
  EXPECT_TRUE(RegistryShows(run.out, "{33333333-0000-0000-0000-000000000001} {00000006-000A-AAAA-AAAA-050B00000000} "
                                     "(kept as stored)\n"))
      << run.out;
  // The script lists nothing before the unload, so a line with the name can come only from the
  // list after the plug-in is loaded again.
  EXPECT_TRUE(RegistryShows(run.out, "{33333333-0000-0000-0000-000000000001} {00000006-000A-AAAA-AAAA-050B00000000} "
                                     "\"First\"\n"))
      << run.out;
  EXPECT_TRUE(RegistryShows(run.out, "kyr_T2_i = 450\n")) << run.out;
}

// The example session's section of the linked analyses, played alone on a steel table of its own.
TEST(AnalysisRegistry, TheExampleSession) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  // The section runs from this echo line up to the unload, which is searched for from `start` so
  // that an earlier one is not taken. Both marks are asserted, since `substr` would throw without
  // the first and run on to the end of the script without the second.
  const size_t start = script.find("echo == Cogwise: geometry and validation analyses");
  ASSERT_NE(start, std::string::npos);
  const size_t end = script.find("unload Cogwise\n", start);
  ASSERT_NE(end, std::string::npos);
  // Each row gives eighteen values, the number named in the `db-table` line.
  const std::string steels =
      "db-table 42B1EA0DCFE18300 18\n"
      "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
      "db-row 42B1EA0DCFE18300 \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n";
  // The section saves its drawing to the temporary folder; played here, it saves to the test's
  // own folder, which goes with the test.
  std::string section = script.substr(start, end - start);
  // Stops the test if the section no longer saves under this name, rather than letting the
  // replacement below quietly find nothing.
  ASSERT_NE(section.find("doc-save /tmp/kyhost-analyses.kyd"), std::string::npos) << section;
  // Goes by way of "FILE/" instead of the real folder: a folder that itself lies under /tmp/ would
  // be found again on each round.
  for (size_t at = section.find("/tmp/"); at != std::string::npos; at = section.find("/tmp/", at))
    section.replace(at, 5, "FILE/");
  // The cut left out the closing unload, so it is put back here.
  const auto run = RunRegistrySaving(steels + section + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  // Each text is looked for on its own, so their order in the output is not checked. Those without
  // a final line break, like the angle 0.2546836804387, may be followed by more digits.
  for (const char* shown : {"note: pick refused: o={B1000000-0000-4000-8000-000000000009}",
                            "kyr_R_x1_i = undefined\nkyr_l_x1_i = 2\nkyr_l_x2_i = 3\nkyr_ParentID = "
                            "{C0000000-0000-4000-8000-000000000001}\n",
                            "ui: print 221 #32770 \"Error by entering initial data\"", "calculated - 60.9256 mm.",
                            "kyr_m_i = 2\nkyr_a_w_i = 62\nkyr_BETA_i = 0.2546836804387",
                            "{C0000000-0000-4000-8000-000000000004} "
                            "{00000009-000A-AAAA-AAAA-050B00000000}",
                            "kyr_l_x2_i = 3\nkyr_ParentID = {C0000000-0000-4000-8000-000000000001}\n"})
    EXPECT_TRUE(RegistryShows(o, shown)) << shown << "\n" << o;
  EXPECT_FALSE(RegistryShows(o, "box:")) << o;
  EXPECT_FALSE(RegistryShows(o, "calc run: 0x00000001")) << o;
}

TEST(AnalysisRegistry, ScriptErrors) {
  // The script is a string because most cases join their last command to the three analyses.
  struct Case {
    const char* what;
    std::string script;
    const char* error;
  };
  // Each case lacks or breaks one thing. The first has a calculator but no document, the second a
  // document but no calculator. The others start from three analyses with "Second" still as the
  // session's calculator, so 02 is taken, #4 is one past the end, and "1,2" is one coordinate
  // short.
  const Case cases[] = {
      {"no document", "load Cogwise\ncalc new {00000006-000A-AAAA-AAAA-050B00000000}\ncalc add\n",
       "is a document open?"},
      {"no calculator", "load Cogwise\ndoc-new G\ncalc add\n", "no calculator"},
      {"an id taken", kThreeAnalyses + "calc add {33333333-0000-0000-0000-000000000002}\n", "already"},
      {"no such analysis", kThreeAnalyses + "calc open #4\n", "the drawing has no analysis #4"},
      {"an unknown id", kThreeAnalyses + "calc open {33333333-0000-0000-0000-000000000009}\n",
       "the drawing has no analysis {33333333-0000-0000-0000-000000000009}"},
      {"a bad point", kThreeAnalyses + "calc add at 1,2\n", "calc add takes at X,Y,Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunRegistry(c.script);
    // An expectation, not an assertion, so that the remaining cases still run after a failure.
    EXPECT_EQ(run.exitCode, 2) << run.out;
    // The two streams are joined, so the message may come on either.
    EXPECT_TRUE(RegistryShows(run.err + run.out, c.error)) << run.err << run.out;
  }
}

} // namespace
