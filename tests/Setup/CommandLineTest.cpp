// The command line: classification, display level, setup options, public properties, the
// administrative target, the usage box and the token rule they all share.
#include "CommandLine.h"
#include "SetupFixture.h"

#include <vector>

using setuptest::SetupTest;

namespace {

// One command line with the answer expected from each of the parsing functions, so that a single
// table shows how they treat the same tokens.
struct LineCase {
  const char16_t* line;
  SetupMode mode;
  // 5 when no display option is read, 2 for /quiet, 67 for /passive. The first display option
  // decides: "/i /passive /quiet" gives 67.
  int uiLevel;
  const char16_t* properties;
  int adminResult; // ParseAdminTarget, looked at for ModeAdmin only
  const char16_t* adminTarget;
};

// Whether the run ends at the usage box with exit code 3: a bad first token, or /a without
// exactly one target.
bool EndsInUsage(const LineCase& c) { return c.mode == ModeUsage || (c.mode == ModeAdmin && c.adminResult != 0); }

// Names on both sides of the length limit for an option. With its slash the first makes a token of
// 259 units, which is passed over so that the /quiet after it still counts (level 2). The second
// makes 260, which ends the search, and the level stays 5.
const std::u16string kName258(258, u'q');
const std::u16string kName259(259, u'q');
// Kept at namespace scope because the case table stores only the c_str() pointers, which must stay
// valid while the test runs.
const std::u16string kLine258 = u"/i /" + kName258 + u" /quiet";
const std::u16string kLine259 = u"/i /" + kName259 + u" /quiet";

} // namespace

TEST_F(SetupTest, CommandLineEdgeCases) {
  // The first token alone sets the mode and is not read as a display option: "/quiet /i" is a
  // usage error at level 5. Case matters for /i but not for /a. A lone slash ends the search for
  // options, so "/i / /quiet" stays at 5. Properties are collected on both sides of an option and
  // joined with one space, however many stood between them. /a takes exactly one token after it;
  // with none, or with a second one, the result is 160.
  const LineCase cases[] = {
      {u"", ModeDefault, 5, u"", 160, u""},
      {u"  \t  ", ModeDefault, 5, u"", 160, u""},
      {u"/i", ModeInstall, 5, u"", 0, u""},
      {u"-i", ModeInstall, 5, u"", 0, u""},
      {u"/I", ModeUsage, 5, u"", 0, u""},
      {u"/A \"C:\\Admin Folder\"", ModeAdmin, 5, u"", 0, u"C:\\Admin Folder"},
      {u"-A D:\\Net", ModeAdmin, 5, u"", 0, u"D:\\Net"},
      {u"/a", ModeAdmin, 5, u"", 160, u""},
      {u"/a D:\\Net A=1", ModeAdmin, 5, u"A=1", 160, u""},
      {u"/a D:\\Net /quiet", ModeAdmin, 2, u"", 160, u""},
      {u"/quiet /i", ModeUsage, 5, u"", 160, u""},
      {u"/i /quiet", ModeInstall, 2, u"", 0, u""},
      {u"/i -QUIET", ModeInstall, 2, u"", 0, u""},
      {u"/i /passive /quiet", ModeInstall, 67, u"", 0, u""},
      {u"/i / /quiet", ModeInstall, 5, u"", 0, u""},
      {kLine258.c_str(), ModeInstall, 2, u"", 0, u""},
      {kLine259.c_str(), ModeInstall, 5, u"", 0, u""},
      {u"/i A=1 C /log x", ModeInstall, 5, u"A=1", 0, u""},
      {u"/i PROP=\"a b\"  Z=2", ModeInstall, 5, u"PROP=\"a b\" Z=2", 0, u""},
      {u"/i A=1 /quiet B=2", ModeInstall, 2, u"A=1 B=2", 0, u""},
      // A quoted value ends its token: the property glued to it is passed on as a separate one.
      {u"/i P=\"a b\"Q=\"c\"", ModeInstall, 5, u"P=\"a b\" Q=\"c\"", 0, u""},
      {u"\"/i\"", ModeUsage, 5, u"", 0, u""},
      {u"/x", ModeUsage, 5, u"", 0, u""},
      {u"ab", ModeUsage, 5, u"", 0, u""},
      {u"/ii", ModeUsage, 5, u"", 0, u""},
      {u"setup.exe", ModeUsage, 5, u"", 0, u""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(setuptest::U8(c.line));
    EXPECT_EQ(ClassifyCommandLine(c.line), c.mode);
    EXPECT_EQ(GetUILevel(c.line), c.uiLevel);
    // Filled beforehand to show that the function replaces the string and does not append, also
    // for lines without a property.
    std::u16string properties = u"left over";
    CollectPublicProperties(c.line, properties);
    EXPECT_EQ(properties, c.properties);
    if (c.mode == ModeAdmin) {
      std::u16string target;
      EXPECT_EQ(ParseAdminTarget(c.line, target), c.adminResult);
      // The target is compared only after success; for a failed parse the table makes no promise
      // about it.
      if (c.adminResult == 0) {
        EXPECT_EQ(target, c.adminTarget);
      }
    }
  }
  // The exit code 3 cases among them.
  std::vector<std::u16string> usage;
  // Works from the expected columns and not from new calls, so it checks the table itself against
  // the list spelled out below. The order is that of the table.
  for (const LineCase& c : cases)
    if (EndsInUsage(c))
      usage.emplace_back(c.line);
  EXPECT_EQ(usage, (std::vector<std::u16string>{u"/I", u"/a", u"/a D:\\Net A=1", u"/a D:\\Net /quiet", u"/quiet /i",
                                                u"\"/i\"", u"/x", u"ab", u"/ii", u"setup.exe"}));
}

TEST_F(SetupTest, SetupOptionsStoreButChangeNothing) {
  struct Case {
    const char16_t* line;
    bool skipRunAs;
    const char16_t* logPath;
  };
  // Option names ignore case, and /log takes the rest of the line as its path, spaces included and
  // without quotes. A lone slash stops the search here too.
  const Case cases[] = {
      {u"/i /skiprunas", true, u""},    {u"/i /SkipRunAs /log C:\\my log.txt", true, u"C:\\my log.txt"},
      {u"/i /log", false, u""},      // the last token: the path stays inside the line, empty
      {u"/i /log ", false, u""},     // one separator and nothing after it
      {u"/i /log  x", false, u" x"}, // after exactly one separator
      {u"/i / /skiprunas", false, u""}, {u"/skiprunas", false, u""}, // the first token is never an option here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(setuptest::U8(c.line));
    // A new context for each line, so an option stored by one case cannot make the next one pass.
    SetupContext context;
    ParseSetupOptions(c.line, context);
    EXPECT_EQ(context.skipRunAs, c.skipRunAs);
    EXPECT_EQ(context.logPath, c.logPath);
  }
}

TEST_F(SetupTest, ParseAdminTargetLeavesTheCommandLineAlone) {
  // The space after the closing quote must not count as a second token, which would make the parse
  // fail.
  std::u16string line = u"/a \"C:\\Admin Point\" ";
  const std::u16string before = line;
  std::u16string target;
  ASSERT_EQ(ParseAdminTarget(line.c_str(), target), 0);
  EXPECT_EQ(target, u"C:\\Admin Point");
  // The parser gets a pointer into this string's own buffer, so a terminator written between
  // tokens would show up here.
  EXPECT_EQ(line, before);
  EXPECT_EQ(line.size(), before.size());
}

TEST_F(SetupTest, PropertyTokenLengthBound) {
  // "P=" and 1036 characters make 1038: kept; one more drops it and every token after it.
  const std::u16string kept = u"P=" + std::u16string(1036, u'v');
  const std::u16string dropped = u"P=" + std::u16string(1037, u'v');
  // Checks the arithmetic of the test itself: the two lengths must lie exactly on either side of
  // the bound.
  ASSERT_EQ(kept.size(), 1038u);
  ASSERT_EQ(dropped.size(), 1039u);
  std::u16string properties;
  CollectPublicProperties((u"/i A=1 " + kept + u" B=2").c_str(), properties);
  EXPECT_EQ(properties, u"A=1 " + kept + u" B=2");
  // The string still holds the long result of the call before, so this also shows that it is
  // replaced. B=2 is well formed and is lost only because it follows the token that is too long.
  CollectPublicProperties((u"/i A=1 " + dropped + u" B=2").c_str(), properties);
  EXPECT_EQ(properties, u"A=1");
}

TEST_F(SetupTest, TokensKeepSurrogatePairsAndCombiningMarksWhole) {
  // U+1F600 is a surrogate pair; U+0301 and U+0308 combine with the letter before them.
  const std::u16string emoji = u"\U0001F600";
  struct Case {
    std::u16string line;
    std::vector<std::u16string> tokens;
  };
  // Space and tab both separate tokens, but not inside quotes, and the quotes stay part of the
  // token. The pairs and marks stand next to quotes, separators and the end of the line, where a
  // wrong step would split them.
  const Case cases[] = {
      {u"/i N\u0301AME=\"va\u0308l " + emoji + u"\" X=1", {u"/i", u"N\u0301AME=\"va\u0308l " + emoji + u"\"", u"X=1"}},
      {u"/i A=" + emoji, {u"/i", u"A=" + emoji}},
      {u"/i A=\"" + emoji, {u"/i", u"A=\"" + emoji}}, // no closing quote: to the end
      {u"\"" + emoji + u" x\" y", {u"\"" + emoji + u" x\"", u"y"}},
      {u"e\u0301\te\u0308", {u"e\u0301", u"e\u0308"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(setuptest::U8(c.line));
    std::vector<std::u16string> tokens;
    const char16_t* p = c.line.c_str();
    CommandToken token;
    // Each call moves p past the token it returns. The token only points into c.line, so its text
    // is copied out here.
    while (NextToken(p, token)) {
      tokens.emplace_back(token.begin, token.end);
      // The end may reach the terminator but not pass it. This matters most for the unclosed
      // quote, where the scan finds no closing character to stop at.
      ASSERT_LE(token.end, c.line.c_str() + c.line.size());
    }
    EXPECT_EQ(tokens, c.tokens);
  }
  std::u16string properties;
  // The first case holds two properties: /i is left out, the name with a combining mark is
  // accepted, and the quoted value keeps its space and its quotes.
  CollectPublicProperties(cases[0].line.c_str(), properties);
  EXPECT_EQ(properties, u"N\u0301AME=\"va\u0308l " + emoji + u"\" X=1");
}

TEST_F(SetupTest, UsageTextLineByLine) {
  const char16_t* const lines[] = {u"Usage:",
                                   u"   setup.exe /option [optional parameter]",
                                   u"",
                                   u"Install Options",
                                   u"   /i\tPerform an install.",
                                   u"   /a <full path to administrative install>",
                                   u"\tPerform an administrative install.",
                                   u"",
                                   u"Display Options",
                                   u"   /quiet",
                                   u"\tQuiet mode, no user interaction",
                                   u"   /passive",
                                   u"\tUnattended mode - progress bar only",
                                   u"",
                                   u"Setting Public Properties",
                                   u"   PROPERTY=PropertyValue",
                                   u"",
                                   u"Example: setup.exe /i /passive ABC=DEF"};
  // Builds the text with a line end before every line but the first, so 18 lines give the 17 line
  // ends counted below and none at the end.
  std::u16string expected;
  for (const char16_t* line : lines)
    expected += (expected.empty() && line == lines[0] ? u"" : u"\n") + std::u16string(line);
  // Level 2 is the one /quiet gives, where a box would be least expected.
  GetSetupContext().uiLevel = 2; // shown whatever the level
  ShowUsage();
  const auto boxes = kywin::MessageBoxLog();
  // Must be fatal, as the checks below index the first entry. It also rules out a second box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(std::count(boxes[0].text.begin(), boxes[0].text.end(), u'\n'), 17);
  EXPECT_EQ(boxes[0].caption, u"Usage Info");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_FALSE(std::filesystem::exists(Temp() / "anything.log"));
}
