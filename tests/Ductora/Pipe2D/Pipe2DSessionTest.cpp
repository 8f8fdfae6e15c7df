// ExecuteCreatePipeDialog in kyhost sessions on the 2D drafting host: a pipe drawn as a user
// draws it (picked lengths, keywords, typed radius and angle, Enter), the automatic nipple
// and nut at its connected start answered yes or no, and pipes ended at a fitting's port.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Result = kytest::KyhostRun;

const char* const kFitting = "{3E1B1D00-0000-4000-8000-000000000040}";
const char* const kPipe = "{3E1B1D00-0000-4000-8000-000000000041}";

// The drawing of the example session, with the question answered.
std::string Script(const std::string& boxAnswer) {
  return std::string("host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n"
                     "browser-node Nipple 42B1591D383E0300 strTheName=\"Nipple\"\n"
                     "browser-node Nut 42B158E09901E900 strTheName=\"Nut\"\n"
                     "object-add ") +
         kFitting +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"2ExtCone\" strTheType=\"2Angle\" "
         "strTheSubType=\"S\"\nobject-add " +
         kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithExternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 rD=24 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
         "part-set " +
         kPipe + " placement 0,0,0 1,0,0 0,1,0\npart-set " + kPipe + " links " + kFitting +
         "\nanswer pick p=120,33,0\nanswer keyword R\nanswer text \"45\"\nanswer keyword C\nanswer object o=" +
         kFitting + " p=5,5,0\nanswer text \"90\"\nanswer pick p=175,250,0\nanswer enter\nanswer box " + boxAnswer +
         "\ncall ExecuteCreatePipeDialog on " + kPipe +
         " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\ndoc-print\nunload Ductora\n";
}

// The id printed after "object " on the line before the one that names the part.
std::string IdOfNamed(const std::string& out, const std::string& name) {
  const size_t at = out.find("strTheName: text \"" + name + "\"");
  if (at == std::string::npos)
    return "";
  const size_t object = out.rfind("object {", at);
  return out.substr(object + 7, 38);
}

// 120 picked, then a quarter turn of axis radius 10 + 45 = 55, then 195 up to (175, 250):
// the length is 120 + 27.5 pi + 195.
TEST(Pipe2DSession, DrawnByPicksAndKeywordsWithNippleAndNut) {
  const Result r = kytest::RunKyhost("pipe2d-session", Script("yes"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("box: \"Build nipple and nut at ends of pipe automatically?\" [kyhost] -> 6\n"
                       "trace: ERRRET : [PipeToolsDraw.cpp]\n"
                       "call ExecuteCreatePipeDialog -> 1\n"
                       "  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  5: number 0\n  6: number 401.3937979737"), std::string::npos) << r.out;
  const std::string nipple = IdOfNamed(r.out, "Nipple");
  const std::string nut = IdOfNamed(r.out, "Nut");
  ASSERT_FALSE(nipple.empty()) << r.out;
  ASSERT_FALSE(nut.empty()) << r.out;
  EXPECT_NE(r.out.find("strTheName: text \"Nipple\"\n    connected to " + std::string(kPipe) + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("strTheName: text \"Nut\"\n    connected to " + nipple + "\n"), std::string::npos) << r.out;
}

TEST(Pipe2DSession, AnsweredNoMakesNothing) {
  const Result r = kytest::RunKyhost("pipe2d-session", Script("no"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("[kyhost] -> 7\ntrace: ERRRET : [PipeToolsDraw.cpp]\ncall ExecuteCreatePipeDialog -> 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(IdOfNamed(r.out, "Nipple").empty()) << r.out;
  EXPECT_TRUE(IdOfNamed(r.out, "Nut").empty()) << r.out;
}

// An internal-cone pipe with its kit chosen ends at an internal-cone angle fitting: the end's
// kit point and direction become the port's, the kit (nipple, ring, nut from the database's
// templates) is made there, and the pipe's end is linked to its nipple, the nipple to the
// fitting. The path: a quarter bend of radius 50 at (300,0,0), 250 + 25 pi + 150 long.
TEST(Pipe2DSession, EndedAtAFittingWithTheKit) {
  const std::string fitting = "{3E1B1D00-0000-4000-8000-000000000084}";
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000085}";
  std::string script = "host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n";
  const struct {
    const char *name, *id;
  } templates[] = {{"Nipple 16040", "48B2D96B9840AFC7"}, {"Nipple 16042", "4CA4A2252B3ED749"},
                   {"Nipple 16041", "4421F95F27A1D1FA"}, {"Nipple 16043", "573B92FDCF07DA68"},
                   {"Ring 16048", "527497AEF5F5F134"},   {"Nut 16046", "4A5C0EEE1ECF8698"},
                   {"Nut 16047", "49870256E4C380EB"}};
  for (const auto& t : templates)
    script += std::string("browser-node Kit ") + t.id + " strTheName=\"" + t.name + "\" rDn=20\n";
  script += "object-add " + fitting +
            " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"2IntCone\" strTheType=\"2Angle\" "
            "strTheSubType=\"S\" rDnE1=20 WP1=pointdir:300,200,0,0,-1,0\nobject-add " +
            pipe +
            " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
            "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0 KitSelected=1 "
            "KitTypeEnv1=1 KitTypeEnv2=0 KitTypeHead1=1 KitTypeHead2=0 KitAction2=1 pntKit1=point:0,0,0 "
            "pntKit2=point:0,0,0 vecKit1=vector:1,0,0 vecKit2=vector:-1,0,0 rManualConnect=0\npart-set " +
            pipe + " placement 0,0,0 1,0,0 0,1,0\nanswer keyword C\nanswer object o=" + fitting +
            " p=300,200,0\nanswer keyword 3\ncall ExecuteCreatePipeDialog on " + pipe +
            " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\ncalls IKyParamObject::connectObjects\n"
            "doc-print\nunload Ductora\n";
  const Result r = kytest::RunKyhost("pipe2d-kit", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  5: number 0\n  6: number 478.539816339"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    pntKit2: point (300, 200, 0)\n    vecKit1: vector (1, 0, 0)\n"
                       "    vecKit2: vector (0, -1, 0)\n"),
            std::string::npos)
      << r.out;
  const std::string nipple = IdOfNamed(r.out, "Nipple 16043");
  const std::string ring = IdOfNamed(r.out, "Ring 16048");
  ASSERT_FALSE(nipple.empty()) << r.out;
  ASSERT_FALSE(ring.empty()) << r.out;
  EXPECT_NE(r.out.find("host: IKyParamObject::connectObjects(" + pipe + ", [" + nipple +
                       "], 0, [rPart=1 bConnect=1 pntConnect=(300, 200, 0)])"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("strTheName: text \"Nipple 16043\"\n    rDn: number 20\n    connected to " + fitting),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("strTheName: text \"Nut 16047\"\n    rDn: number 20\n    connected to " + ring),
            std::string::npos)
      << r.out;
}

// One bend from the first straight, and straight on from the turn prompt after a refused
// bend: the session and what kyhost prints are kept side by side.
TEST(Pipe2DSession, EndedAtAFittingPrintsAsExpected) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_connect.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-connect", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(here / "pipe2d_connect.expected"));
}

// Lengths of 1e308 and 1e30 typed at the length prompt are not taken: no message, nothing
// drawn from them; cancelled afterwards, the pipe has no path and the run reports a cancel
// (5: 2); a length of 500 typed afterwards is taken and ends the pipe at (500,0,0). The notes
// kyhost writes for answers the prompt did not take are not looked at here.
TEST(Pipe2DSession, LengthsNoPipeCanHaveAreNotTaken) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_lengths.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-lengths", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("e+30"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
  const size_t a = r.out.find("part {3E1B1D00-0000-4000-8000-000000000090}");
  const size_t b = r.out.find("part {3E1B1D00-0000-4000-8000-000000000091}");
  ASSERT_NE(a, std::string::npos) << r.out;
  ASSERT_NE(b, std::string::npos) << r.out;
  // A's run, A's part with B's run after it, B's part.
  const std::string runA = r.out.substr(0, a), partA = r.out.substr(a, b - a), partB = r.out.substr(b);
  EXPECT_NE(runA.find("  5: number 2\n  6: number 0\n"), std::string::npos) << r.out;
  EXPECT_NE(partA.find("no extended data"), std::string::npos) << r.out;
  EXPECT_EQ(partA.find("path version"), std::string::npos) << r.out;
  EXPECT_NE(partA.find("  3: point (500, 0, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 500\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(partB.find("    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    2: (500, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"),
            std::string::npos)
      << r.out;
}

// Answers the prompts do not take, played as a user gives them (pipe2d_not_taken.kys): each is
// noted with its prompt, and the answer queued next goes to the same prompt. A to D and F: a text
// that is no number, lengths below the minimum or negative, one beyond the drawing's reach and a
// hexadecimal text (0x100 drew a straight of 256), each
// followed by 90, 100 and Enter: a straight of 90, a bend of 100 degrees about the axis radius 50
// and a straight of Lmin 40, 130 + 50 x 100 pi / 180 = 217.2664626 long. E: picks at 1e30 at the
// length prompts (they drew a pipe 1e30 long) and a fillet radius of 1e30 (it drew a bend 1.57e30
// long) are not taken; the pipe of 500, a quarter bend of axis radius 55 and 200 is
// 700 + 27.5 pi = 786.3937980 long and ends at (555,255,0), entered along -Y.
TEST(Pipe2DSession, AnswersNotTakenAreNotedWithTheirPrompt) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_not_taken.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-not-taken", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  for (const char* text : {"abc", "30", "-100", "1e308", "0x100"})
    EXPECT_NE(r.out.find(std::string("note: answer not taken: text ") + text +
                         " (prompt \"Select length\")\ncall ExecuteCreatePipeDialog -> 1\n"),
              std::string::npos)
        << text << "\n"
        << r.out;
  size_t runs = 0;
  for (size_t at = r.out.find("  6: number 217.266462599"); at != std::string::npos;
       at = r.out.find("  6: number 217.266462599", at + 1))
    ++runs;
  EXPECT_EQ(runs, 5u) << r.out;
  EXPECT_NE(r.out.find("note: pick refused: p=1e+30,0,0 (prompt \"Select length\")\n"
                       "note: answer not taken: text 1e30 (prompt \"Enter new fillet radius <R = 40.0000>\")\n"
                       "note: pick refused: p=1e+30,1e+30,0 (prompt \"Select length\")\n"
                       "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                       "  3: point (555, 255, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n  6: number 786.39379797"),
            std::string::npos)
      << r.out;
  // tan(90 degrees / 4) = sqrt(2) - 1.
  EXPECT_NE(r.out.find("    2: (500, 0, 0) r 55 bulge 0.414213562373"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    4: (555, 255, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"), std::string::npos) << r.out;
  // No point of the drawing at 1e30: the notes' picks are written without blanks.
  EXPECT_EQ(r.out.find("e+30, "), std::string::npos) << r.out;
}

// The minimal straight typed after a turn (pipe2d_turns.kys): at 3, 39 and 354 degrees 40 used
// to be refused with "The length of segment must be not less than 40.0000 ." and the 90 queued
// after it became a straight. Each pipe now is 100 + 50 a + 40 + 25 pi + 40 long, a the turn in
// radians, with no box.
TEST(Pipe2DSession, TheMinimalStraightTypedAfterATurnIsTaken) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_turns.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-turns", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("note: answer not taken"), std::string::npos) << r.out;
  for (const int angle : {3, 39, 354}) {
    SCOPED_TRACE(angle);
    const size_t at = r.out.find("turn " + std::to_string(angle) + "\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t length = r.out.find("  6: number ", at);
    ASSERT_NE(length, std::string::npos) << r.out;
    const double a = angle * 3.14159265358979323846 / 180;
    EXPECT_NEAR(std::stod(r.out.substr(length + 12, 24)), 100 + 50 * a + 40 + 25 * 3.14159265358979323846 + 40, 1e-9);
  }
}

// A mend (pipe2d_ratio.kys): with the ratio 3 the minimum straight of Dn 21.1 is
// 63.300000000000004; typed 63.3 was not taken ("note: answer not taken: text 63.3"), the 90
// queued after it became a straight and the next 63.3 a turn. Now the pipe is two straights of
// 63.3 about a quarter bend of axis radius 52.75: 126.6 + 26.375 pi = 209.459506238 long.
TEST(Pipe2DSession, TheMinimumStraightOfARatioIsTakenWhenTyped) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_ratio.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-ratio", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("note: answer not taken"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  5: number 0\n  6: number 209.459506238"), std::string::npos) << r.out;
  const size_t end = r.out.find("  3: point (");
  ASSERT_NE(end, std::string::npos) << r.out;
  double x = 0, y = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + end, "  3: point (%lf, %lf", &x, &y), 2) << r.out;
  EXPECT_NEAR(x, 116.05, 1e-9);
  EXPECT_NEAR(y, 116.05, 1e-9);
  EXPECT_NE(r.out.find("    2: (63.3, 0, 0) r 52.75 bulge 0.41421356237309"), std::string::npos) << r.out;
}

// Enter where the pipe's last straight cannot be drawn (pipe2d_last_straight.kys): A to D, F, G
// and I (the view prompt left at C's first length prompt) are refused with a box that names the
// straight and why, the status (5) 2 and nothing stored; before, A to D and I stored the pipe with
// a last straight of no length (A and B the rows (0,0,0) and (0,0,0), D an end whose direction was
// (0,0,0)), F stored such a straight after the stored one, and G's box was only "The pipe's path
// could not be stored.". E, begun 30 further back than D, ends at (1e11 - 10, 150) entered along
// -X: 100 + 25 pi + 40 long. H, the view prompt left at the turn prompt, ends with the straight of
// 100 (it stored (100,0,0) twice). J's picks the bend cannot turn towards are refused, and the
// pipe is 100 + 25 pi + 40 long (the first pick was taken and left the next straight without a
// direction). K, started off the drawing's plane, ends at (320, 0, 0): Enter's first straight is the
// shortest such a start may have, 3 x 40 + 4 x 50 (with Lmin the store refused the path).
TEST(Pipe2DSession, EnterWhereTheLastStraightCannotBeDrawnIsRefused) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_last_straight.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-last-straight", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The lines from the section's echo to the next one's.
  const auto section = [&](char name) {
    const size_t from = r.out.find("\n" + std::string(1, name) + "\n");
    const size_t to = r.out.find("\n" + std::string(1, static_cast<char>(name + 1)) + "\n", from);
    return from == std::string::npos ? std::string() : r.out.substr(from, to == std::string::npos ? to : to + 1 - from);
  };
  const std::string beyond = " here: its end would lie more than 100000000000 from the origin on an axis.\"";
  const struct {
    char name;
    std::string box;
  } refused[] = {
      {'A', "box: \"The pipe cannot end with a straight of 120000000000.0000" + beyond},
      {'B', "box: \"The pipe cannot end with a straight of 122000000000.0000" + beyond},
      {'C', "box: \"The pipe cannot end with a straight of 40.0000" + beyond},
      {'D', "box: \"The pipe cannot end with a straight of 40.0000" + beyond},
      {'F', "box: \"The pipe cannot end with a straight of 40.0000" + beyond},
      {'G', "box: \"The pipe cannot end with a straight of 230.0000 here: the straight has no direction in the "
            "drawing's plane before a point is picked.\""},
      {'I', "box: \"The pipe cannot end with a straight of 40.0000" + beyond},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string s = section(c.name);
    EXPECT_NE(s.find(c.box), std::string::npos) << s;
    EXPECT_NE(s.find("  5: number 2\n"), std::string::npos) << s;
    if (c.name == 'F') {
      EXPECT_NE(s.find("    1: (99999999900, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    2: (99999999980, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"),
                std::string::npos)
          << s;
      EXPECT_EQ(s.find("    3: ("), std::string::npos) << s;
    } else {
      EXPECT_NE(s.find("no extended data"), std::string::npos) << s;
    }
  }
  const std::string e = section('E');
  EXPECT_EQ(e.find("box:"), std::string::npos) << e;
  EXPECT_NE(e.find("  3: point (99999999990, 150, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 218.539816"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("    3: (99999999950, 150, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                   "    4: (99999999990, 150, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"),
            std::string::npos)
      << e;
  const std::string h = section('H');
  EXPECT_EQ(h.find("box:"), std::string::npos) << h;
  EXPECT_NE(h.find("  3: point (100, 0, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 100\n"),
            std::string::npos)
      << h;
  EXPECT_NE(h.find("    2: (100, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("    3: ("), std::string::npos) << h;
  const std::string k = section('K');
  EXPECT_EQ(k.find("box:"), std::string::npos) << k;
  EXPECT_NE(k.find("  3: point (320, 0, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n"), std::string::npos) << k;
  const std::string j = section('J');
  EXPECT_EQ(j.find("box:"), std::string::npos) << j;
  EXPECT_NE(j.find("note: pick refused: p=300,0,0 (prompt \"Select turn angle\")\n"
                   "note: pick refused: p=110,40,0 (prompt \"Select turn angle\")\n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("  3: point (150, 90, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n  6: number 218.539816"),
            std::string::npos)
      << j;
}

// A length and a radius that begin with their separator (pipe2d_separator.kys): ",5e3" is a
// straight of 500 and ",5e2" an inner radius of 50 (axis 60), as ToDoubleAnySeparator reads them
// (before, both were refused); the turn angle keeps "%lf" (",9e1" is none), and a blank text or a
// separator alone is no number. By hand: (500,0,0), the bend about (500,60,0) to (560,60,0), the
// end at (560,160,0); 500 + 30 pi + 100 long.
TEST(Pipe2DSession, LengthsAndRadiiMayBeginWithTheirSeparator) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_separator.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-separator", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* note : {"note: answer not taken: text   (prompt \"Select length\")\n",
                           "note: answer not taken: text , (prompt \"Select length\")\n",
                           "note: answer not taken: text , (prompt \"Enter new fillet radius <R = 40.0000>\")\n",
                           "note: answer not taken: text ,9e1 (prompt \"Select turn angle\")\n"})
    EXPECT_NE(r.out.find(note), std::string::npos) << note << r.out;
  EXPECT_EQ(r.out.find("note: answer not taken: text ,5e"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  5: number 0\n  6: number 694.24777960769"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: (500, 0, 0) r 60 bulge 0.41421356237309503 centre (500, 60, 0) ucs 0\n"
                       "    3: (560, "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    4: (560, 160, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"), std::string::npos) << r.out;
}

// Hexadecimal texts after a vertical tab or a form feed at the prompts, and in dialog 1090's
// edits (pipe2d_hexadecimal.kys): none is taken. Before, the prompts read each as 427 (A: the
// straight was 427 long, the fillet radius 427, the turn 67 degrees; D: the straight aligned 427
// from the line) and the dialog's edits took 0x1AB as 427 and 0x3C as 60, which their edits then
// showed as "427.000" and "60.000". The dialog's edits say so in a box, and the run counts the
// value as dropped (status 2); the prompts note it. The decimal values after them are taken: A is
// 140 + 27.5 pi long, C's bend of axis radius 70 leaves straights of 80 and 130 (210 + 35 pi), D's
// middle straight lies at x = 410.
TEST(Pipe2DSession, HexadecimalTextsAreNoNumbersAfterAnyWhiteSpace) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2D";
  const std::string script = kytest::ReadWholeFile(here / "pipe2d_hexadecimal.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("pipe2d-hexadecimal", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t boxB = r.out.find("B\nbox: \"The length \\\"0x1AB\\\" is no number: segment 0 keeps its length.\"");
  const size_t boxC = r.out.find("C\nbox: \"The bend radius \\\"0x3C\\\" is no number: segment 1 keeps its radius.\"");
  EXPECT_NE(boxB, std::string::npos) << r.out;
  EXPECT_NE(boxC, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("box:", boxC + 5), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(0, boxB).find("box:"), std::string::npos) << r.out;
  for (const char* note : {"note: answer not taken: text \v0x1AB (prompt \"Select length\")\n",
                           "note: answer not taken: text \f0x1AB (prompt \"Enter new fillet radius <R = 40.0000>\")\n",
                           "note: answer not taken: text \v0x1AB (prompt \"Select turn angle\")\n",
                           "note: answer not taken: text \v0x1AB (prompt \"Enter signed distance to align object or "
                           "select on drawing\")\n"})
    EXPECT_NE(r.out.find(note), std::string::npos) << note << r.out;
  EXPECT_NE(r.out.find("  3: point (155, 95, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n  6: number 226.39379797"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    2: (100, 0, 0) r 55 bulge 0.414213562373"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui: print 1095 EDIT \"0x1AB\" focus sel 5-5\nui: print 1095 EDIT \"427.000\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    2: (427, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui: print 1096 EDIT \"0x3C\" focus sel 4-4\nui: print 1096 EDIT \"60.000\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  6: number 319.95574287"), std::string::npos) << r.out;
  const size_t bend = r.out.find(" r 70 bulge ");
  ASSERT_NE(bend, std::string::npos) << r.out;
  double x = 0, y = 0, cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.rfind("    2: (", bend),
                        "    2: (%lf, %lf, 0) r 70 bulge %*f centre (%lf, %lf", &x, &y, &cx, &cy),
            4)
      << r.out;
  EXPECT_NEAR(x, 80, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  EXPECT_NEAR(cx, 80, 1e-9);
  EXPECT_NEAR(cy, 70, 1e-9);
  EXPECT_NE(r.out.find("    3: (410, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    4: (410, 150, 0) r 50 bulge 0.414213562373"),
            std::string::npos)
      << r.out;
}

} // namespace
