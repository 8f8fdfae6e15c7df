// The pipe plug-in in a kyhost session: loaded on two kinds of host, the registrations
// the host recorded, the route text height refused and accepted through the host's
// parameters, and the tear-down that removes every event sink it registered.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// getline drops each newline, so a final newline adds no empty entry while a blank line in the
// middle stays: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The lines between two echoed markers.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  // Neither marker is part of the result. If the closing marker is never printed, the part runs to
  // the end of the output; if the opening one is missing, it is empty.
  std::vector<std::string> part;
  bool in = false;
  for (const std::string& line : lines) {
    // Tested before anything is collected, so a closing marker that comes ahead of the opening one
    // ends the search with an empty part.
    if (line == to)
      break;
    if (in)
      part.push_back(line);
    // Set only after the push above, which keeps the opening marker itself out of the part.
    if (line == from)
      in = true;
  }
  return part;
}

struct Result {
  int exitCode;
  std::vector<std::string> out;
  std::string err;
};

// The script holds one kyhost command per line. Standard output is split for line-by-line
// comparison, while the error text stays whole because the tests only print it when a check fails.
Result RunKyhost(const std::string& script) {
  kytest::KyhostRun run = kytest::RunKyhost("ductora-session", script);
  return {run.exitCode, Lines(run.out), run.err};
}

// The whole load section in order, compared for equality: an extra, missing or moved registration
// fails the test.
std::vector<std::string> Registrations(bool drafting) {
  std::vector<std::string> lines = {
      "debug: DUCTORA.DLL process attach",
      "host: IKyContext::getGraphics()",
      "host: IKyContext::getHostKind()",
      "host: IKyContext::getHostType()",
      "host: RegisterStdFunction2(ptr, \"ExecuteCreatePipeDialog\")",
      "host: RegisterStdFunction2(ptr, \"ResetPipePathEnd\")",
      "host: RegisterStdFunction2(ptr, \"GetPipeEnd\")",
      "host: RegisterStdFunction2(ptr, \"ChooseICEquipmentKit\")",
  };
  // These two come between the common script functions and the first event sink, so they cannot
  // simply be appended at the end.
  if (drafting) {
    lines.push_back("host: RegisterStdFunction2(ptr, \"UpdatePipeDraw\")");
    lines.push_back("host: RegisterStdFunction2(ptr, \"MovePipePathPoint\")");
  }
  for (const char* line : {
           "host: IKyContext::addEventsSink(ptr, 0x0, module:Ductora)",
           "host: IKyContext::addEventsSink(ptr, 0x0, module:Ductora)",
           "host: IKyContext::addCommand(\"inshnode\", 0x0)",
           "host: IKyObjManager::registerClass({00000001-0015-AAAA-AAAA-050B00000000}, ptr, \"Route\", 62, "
           "\"RouteEntity\", 0x0)",
           "host: IKyContext::addCommand(\"route\", 0x0)",
           "host: IKyContext::addCommand(\"testStartPL\", 0x1000000)",
           "host: IKyContext::addCommand(\"ImportPDMStubes\", 0x0)",
           "host: IKyObjManager::registerClass({00000002-0015-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
           "host: RegisterStdFunction2(ptr, \"URP_ChangeParametersEx\")",
           "host: RegisterStdFunction2(ptr, \"URP_MakeParameters\")",
           "host: RegisterStdFunction2(ptr, \"URP_IsExternalCone\")",
           "host: RegisterStdFunction2(ptr, \"URP_ModifyRoute\")",
           "host: IKyContext::addEventsSink(ptr, 0x0, module:Ductora)",
       })
    lines.push_back(line);
  return lines;
}

// One removal for each of the three addEventsSink lines in Registrations. Commands, classes and
// script functions have no line here.
const std::vector<std::string> kTearDown = {
    "debug: DUCTORA.DLL process detach",
    "host: IKyContext::removeEventsSink(ptr, 0x0)",
    "host: IKyContext::removeEventsSink(ptr, 0x0)",
    "host: IKyContext::removeEventsSink(ptr, 0x0)",
};

TEST(DuctoraSession, RegistrationsOnTheDraftingHostAndAnother) {
  struct Host {
    const char* kind;
    const char* type;
    bool drafting;
  };
  // 4096 is 0x1000, 16384 is 0x4000 and 8192 is 0x2000. The last case has a drafting type under
  // kind 2, so the type alone must not bring the two further functions.
  for (const Host h :
       {Host{"1", "4096", true}, Host{"1", "16384", true}, Host{"1", "8192", false}, Host{"2", "4096", false}}) {
    SCOPED_TRACE(std::string(h.kind) + "/" + h.type);
    // Kind and type are set before the load because start-up reads them. The second section is
    // expected to hold tear-down lines only, so the first "calls" must leave none of the load's
    // calls to be printed again.
    const Result r = RunKyhost(std::string("host kind ") + h.kind + "\nhost type " + h.type +
                               "\ncalls-clear\necho <load>\nload Ductora\ncalls\necho <unload>\nunload Ductora\n"
                               "calls\necho <end>\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Section(r.out, "<load>", "<unload>"), Registrations(h.drafting));
    EXPECT_EQ(Section(r.out, "<unload>", "<end>"), kTearDown);
  }
}

TEST(DuctoraSession, RouteTextHeightThroughTheHost) {
  // An accepted "param" prints nothing and a refused one prints a line, so the six lines are one
  // print, three refusals and two prints.
  const Result r = RunKyhost("load Ductora\necho <params>\n"
                             "param 16022 255\nparam-print 16022\n"
                             "param 16022 0\nparam 16022 256\nparam 16022 double:20.0\nparam-print 16022\n"
                             "param 16007 500\nparam-print 16007\necho <end>\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Section(r.out, "<params>", "<end>");
  // An assertion that stops the test, since the checks below index up to lines[5].
  ASSERT_EQ(lines.size(), 6u) << r.err;
  EXPECT_EQ(lines[0], "param 16022 = int:255");
  EXPECT_NE(lines[1].find("refused: 0x80004005"), std::string::npos) << lines[1]; // E_FAIL
  EXPECT_NE(lines[2].find("refused: 0x80004005"), std::string::npos) << lines[2];
  // 20.0 would lie within the range, but a double is refused for its type, hence the different
  // code.
  EXPECT_NE(lines[3].find("refused: 0x80070057"), std::string::npos) << lines[3]; // E_INVALIDARG
  // Still the 255 from the start: none of the three refused values replaced it.
  EXPECT_EQ(lines[4], "param 16022 = int:255");
  EXPECT_EQ(lines[5], "param 16007 = int:500"); // stored as given; the compass limits it
}

TEST(DuctoraSession, RouteWithoutADocumentEndsAfterLoading) {
  const Result r = RunKyhost("load Ductora\necho <run>\nrun route\ncalls\necho <end>\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Section(r.out, "<run>", "<end>");
  // back() on an empty list is undefined, so an empty section has to stop the test here.
  ASSERT_GE(lines.size(), 1u);
  // Without a document and without the catalogue's folders the run ends when its catalogue
  // cannot be read: the last thing it asks the host is the catalogue's root folder.
  EXPECT_EQ(lines.back(), "host: IKyBrowser::openPath(\"KYR System\", 0x0, 0x0)");
}

} // namespace
