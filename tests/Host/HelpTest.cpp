// kyhost --help documents every action: the lists come from the tables that dispatch the
// actions (the session's actions and the calc, spc and ui actions), so an action added without
// its usage and summary, or one the help leaves out, fails here.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include "CalculatorActions.h"
#include "Session.h"
#include "SpcActions.h"
#include "UiActions.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of kyhost --help, as the real program prints them.
std::vector<std::string> HelpLines() {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-help");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, "", "--help");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Whether a help line is "  USAGE", blanks, then SUMMARY.
bool ListedAs(const std::vector<std::string>& lines, const std::string& usage, const std::string& summary) {
  for (const std::string& line : lines) {
    if (line.rfind("  " + usage, 0) != 0 || line.size() <= usage.size() + 2 || line[usage.size() + 2] != ' ')
      continue;
    const size_t text = line.find_first_not_of(' ', usage.size() + 2);
    if (text != std::string::npos && line.compare(text, std::string::npos, summary) == 0)
      return true;
  }
  return false;
}

struct Table {
  const char* what;
  std::string prefix; // the words every usage of the table starts with
  std::vector<kyhost::ActionHelp> actions;
};

std::vector<Table> Tables() {
  return {{"actions", "", kyhost::Session::ActionList()},
          {"calc actions", "calc ", kyhost::CalculatorActions()},
          {"spc actions", "spc ", kyhost::SpcActions()},
          {"ui actions", "ui ", kyhost::UiActions()}};
}

TEST(KyhostHelp, EveryDispatchedActionIsListedWithItsUsageAndSummary) {
  const std::vector<std::string> lines = HelpLines();
  for (const Table& table : Tables()) {
    SCOPED_TRACE(table.what);
    EXPECT_FALSE(table.actions.empty());
    std::set<std::string> names;
    for (const kyhost::ActionHelp& action : table.actions) {
      SCOPED_TRACE(action.name);
      const std::string usage = action.usage, summary = action.summary;
      EXPECT_TRUE(names.insert(action.name).second) << "dispatched twice";
      // The usage is the line a script writes: the action's own words first.
      const std::string words = table.prefix + action.name;
      EXPECT_EQ(usage.compare(0, words.size(), words), 0) << usage;
      EXPECT_TRUE(usage.size() == words.size() || usage[words.size()] == ' ') << usage;
      EXPECT_FALSE(summary.empty());
      EXPECT_TRUE(ListedAs(lines, usage, summary)) << usage;
    }
  }
}

// The sub-actions have their own sections, named in the line of their action.
// The help's line of `spc number` says what the reference says (DocsHold plays it): the leaders
// follow the numbering except on a host with specifications of its own (before, the help said they
// follow on every host).
TEST(KyhostHelp, SpcNumberSaysOnWhichHostsTheLeadersFollow) {
  EXPECT_TRUE(ListedAs(HelpLines(), "spc number",
                       "number the records (the drawing's position leaders follow, except on a host with "
                       "specifications of its own: a host type with bit 0x2000, 0x8000 or 0x100000)"));
}

TEST(KyhostHelp, TheActionsWithSubActionsPointToTheirSections) {
  const std::vector<std::string> lines = HelpLines();
  for (const char* section : {"calc actions:", "spc actions:"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), section), lines.end()) << section;
  EXPECT_NE(
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ui actions (", 0) == 0; }),
      lines.end());
  for (const char* usage : {"calc ACTION ...", "spc ACTION ...", "ui ACTION ..."}) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind("  " + std::string(usage), 0) == 0; });
    ASSERT_NE(line, lines.end()) << usage;
    EXPECT_NE(line->find("actions below"), std::string::npos) << *line;
  }
}

// Each short name of a calculator is listed with the class it makes.
TEST(KyhostHelp, CalculatorNamesAreListedWithTheirClasses) {
  const std::vector<std::string> lines = HelpLines();
  const std::vector<kyhost::CalculatorName>& names = kyhost::CalculatorNames();
  ASSERT_EQ(names.size(), 4u);
  for (const kyhost::CalculatorName& name : names) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind("  " + std::string(name.name) + " ", 0) == 0;
    });
    ASSERT_NE(line, lines.end()) << name.name;
    EXPECT_NE(line->find(name.title), std::string::npos) << *line;
  }
  // The four calculators the gear plug-in registers, by the class ids of their interfaces.
  const std::pair<const char*, const char*> expected[] = {
      {"spur-design", "{00000008-000A-AAAA-AAAA-050B00000000}"},
      {"test-gear", "{00000009-000A-AAAA-AAAA-050B00000000}"},
      {"bevel-strength", "{00000006-000A-AAAA-AAAA-050B00000000}"},
      {"bevel-geometry", "{00000007-000A-AAAA-AAAA-050B00000000}"},
  };
  for (const auto& [name, classId] : expected) {
    const std::string prefix = "  " + std::string(name) + " ";
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, lines.end()) << name;
    EXPECT_NE(line->find(classId), std::string::npos) << *line;
  }
}

// Where the help sends a reader, the reference has the section: the table template format and the
// values of the calculators' enumerated inputs are in docs/kyhost.md, not in the README.
TEST(KyhostHelp, PointsToTheReferenceForFormatsAndValues) {
  std::string help;
  for (const std::string& line : HelpLines()) {
    std::istringstream words(line);
    for (std::string word; words >> word;)
      help += word + ' ';
  }
  EXPECT_NE(help.find("read from a template file (format in docs/kyhost.md)"), std::string::npos) << help;
  EXPECT_EQ(help.find("README"), std::string::npos) << help;
  EXPECT_NE(help.find("values of the calculators' enumerated inputs and the table template format: docs/kyhost.md"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("--exact"), std::string::npos) << help;
  const std::string reference = kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "docs" / "kyhost.md");
  EXPECT_NE(reference.find("\n### Table template files\n"), std::string::npos);
  EXPECT_NE(reference.find("\n#### Values of the calculators' inputs\n"), std::string::npos);
}

// What the tables dispatch is what runs: an unknown word is refused by name, a listed one is not
// (it may still want more words).
TEST(KyhostHelp, UnlistedSubActionsAreRefusedByName) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"calc frobnicate\n", "unknown calc action 'frobnicate'"},
      {"spc frobnicate\n", "unknown spc action 'frobnicate'"},
      {"ui frobnicate\n", "ui: unknown ui action 'frobnicate'"},
      {"frobnicate\n", "unknown action 'frobnicate'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = kytest::RunKyhost("kyhost-help-refused", c.line);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  for (const Table& table : Tables()) {
    if (table.prefix.empty())
      continue;
    for (const kyhost::ActionHelp& action : table.actions) {
      SCOPED_TRACE(action.usage);
      const kytest::KyhostRun run = kytest::RunKyhost("kyhost-help-listed", table.prefix + action.name + "\n");
      EXPECT_EQ(run.err.find("unknown"), std::string::npos) << run.err;
    }
  }
}

} // namespace
