// The texts of export cells: the stacked-index notation, its conversion into the host's formatted
// text and back, underlining, the free-space measure of the shared library, and the splitting of
// a text for a column of the recording exporter.

#include "../Records/RecordTestSupport.h"
#include "RecordingExporter.h"

#include "Export/SpcExportText.h"
#include "Export/SpcFormattedText.h"

#include <KyGePoint3d.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The bytes this program asks of the heap while a test counts them: the cost of splitting a text
// into lines is in the copies it makes of the text, which no exporter sees. Under AddressSanitizer
// its allocator's hook counts them (it keeps its own operator new, whose checks stay whole);
// elsewhere a counting operator new.
namespace {
std::atomic<bool> gCountingBytes{false};
std::atomic<size_t> gBytesAsked{0};
void CountBytes(size_t size) {
  if (gCountingBytes.load(std::memory_order_relaxed))
    gBytesAsked.fetch_add(size, std::memory_order_relaxed);
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define KY_TEST_COUNTS_BY_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_TEST_COUNTS_BY_HOOK 1
#endif
#endif

#ifdef KY_TEST_COUNTS_BY_HOOK
#include <sanitizer/allocator_interface.h>
namespace {
void CountAllocation(const volatile void*, size_t size) { CountBytes(size); }
void IgnoreRelease(const volatile void*) {}
[[maybe_unused]] const int gCountingHook = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreRelease);
} // namespace
#else
void* operator new(size_t size) {
  CountBytes(size);
  if (void* block = std::malloc(size ? size : 1))
    return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#endif

namespace export_text_test {

// The host's formatted-text marks (CxFtEdit.h): a field of a kind, an underlined run.
std::u16string Field(char16_t kind, const std::u16string& text) {
  return u"\uE000" + std::u16string(1, kind) + text + u"\uE001";
}

class ExportText : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    ReleaseHiddenFormattedEdit();
  }
  void TearDown() override {
    ReleaseHiddenFormattedEdit();
    RecordTest::TearDown();
  }
};

TEST(StackedText, HasStackedTextTable) {
  const struct {
    const char16_t* text;
    bool result, pair;
  } cases[] = {
      {u"M10", false, false},
      {u"M10|+0.1||", true, false},    // single upper index
      {u"M10||-0.1|", true, false},    // single lower index
      {u"M10|+0.1|-0.2|", true, true}, // a pair
      {u"M10|+0.1|-0.2", true, true},  // a pair left open at the end
      {u"M10|+0.1|", false, false},    // open, lower part missing
      {u"M10|+0.1", false, false},     // one '|' only
      {u"|||", false, false},          // both parts empty count for nothing
      {u"||||||||", false, false},     // runs of '|'
      {u"|a||", true, false},          // '|' at the start
      {u"a||b|x|y|z|", true, true},    // single first, the pair decides
      {u"a|b||c||d|", true, false},    // two single indices; the tail is the next base
      {u"", false, false},
  };
  for (const auto& c : cases) {
    bool pair = true;
    EXPECT_EQ(HasStackedText(c.text, &pair), c.result) << Utf8(c.text);
    EXPECT_EQ(pair, c.pair) << Utf8(c.text);
  }
  bool pair = true;
  EXPECT_FALSE(HasStackedText(nullptr, &pair));
  EXPECT_FALSE(pair);
  EXPECT_TRUE(HasStackedText(u"a|b|c|", nullptr));
}

TEST_F(ExportText, ConvertsTheNotationAndReadsItBack) {
  const struct {
    const char16_t* text;
    std::u16string converted;
  } cases[] = {
      {u"M10|+0.1||", u"M10" + Field(u'u', u"+0.1")},
      {u"M10||-0.1|", u"M10" + Field(u'l', u"-0.1")},
      {u"M10|+0.1|-0.2|", u"M10" + Field(u't', u"+0.1") + Field(u'b', u"-0.2")},
      {u"A|1|2|B", u"A" + Field(u't', u"1") + Field(u'b', u"2") + u"B"},
      {u"M10|+0.1|-0.2", u"M10" + Field(u't', u"+0.1") + Field(u'b', u"-0.2")},
      {u"plain", u"plain"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(ConvertStackedText(c.text)), c.converted) << Utf8(c.text);

  // Back: a pair gives base|upper|lower; a single index the visible text; no field: false.
  KyrStringW back;
  EXPECT_TRUE(ConvertFormattedText(ConvertStackedText(u"M10|+0.1|-0.2|"), back));
  EXPECT_EQ(S(back), u"M10|+0.1|-0.2");
  EXPECT_TRUE(ConvertFormattedText(ConvertStackedText(u"M10|+0.1||"), back));
  EXPECT_EQ(S(back), u"M10+0.1");
  const std::u16string broken = u"X\r\n" + Field(u't', u"a") + u"|" + Field(u'b', u"b");
  EXPECT_TRUE(ConvertFormattedText(broken.c_str(), back));
  EXPECT_EQ(S(back), u"X|a|b");
  KyrStringW untouched(u"keep");
  EXPECT_FALSE(ConvertFormattedText(u"no fields", untouched));
  EXPECT_EQ(S(untouched), u"keep");
  // Marks that do not pair up are dropped, the text stays.
  EXPECT_FALSE(ConvertFormattedText(u"\uE001a\uE000", back));

  EXPECT_EQ(S(UnderlineText(u"abc")), u"\uE002abc\uE003");
  // Each use starts from an empty edit.
  EXPECT_EQ(S(ConvertStackedText(u"M|1||")), u"M" + Field(u'u', u"1"));
}

TEST_F(ExportText, WithoutAHostWindowTheAnswersAreEmpty) {
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  EXPECT_EQ(S(ConvertStackedText(u"M10|+0.1|-0.2|")), u"");
  EXPECT_EQ(S(UnderlineText(u"abc")), u"abc");
  KyrStringW out(u"keep");
  EXPECT_FALSE(ConvertFormattedText(u"x", out));
  EXPECT_EQ(S(out), u"keep");
  kytyp::SetServiceAbsent(kytyp::Service::Context, false);
  EXPECT_EQ(S(UnderlineText(u"abc")), u"\uE002abc\uE003");
}

TEST_F(ExportText, BottomFreeSpaceFromTheSharedLibrary) {
  const kyrWorkID document = kytyp::NewDocument(u"Sheet");
  kytyp::SetActiveDocument(document);
  using SetBox = void (*)(const kyrWorkID*, const kyrWorkID*, double, double, double, double);
  const HMODULE module = ::LoadLibraryW(u"Varnedit.dll");
  ASSERT_NE(module, nullptr);
  const SetBox setBox = reinterpret_cast<SetBox>(::GetProcAddress(module, "VarneditSetObjectBox"));
  ASSERT_NE(setBox, nullptr);
  const KyGePoint3d first(0, 0, 0);
  const KyGePoint3d second(200, 100, 0);
  const kyrWorkID none;
  // No object in the area: the area's top.
  EXPECT_DOUBLE_EQ(CallCalcBottomFreeSpace(first, second, none), 100.0);
  kyrWorkID inside;
  inside.id.Data1 = 1;
  kyrWorkID outside;
  outside.id.Data1 = 2;
  setBox(&document, &inside, 10, 50, 60, 80);
  setBox(&document, &outside, 300, 10, 400, 20);
  EXPECT_DOUBLE_EQ(CallCalcBottomFreeSpace(first, second, none), 50.0);
  EXPECT_DOUBLE_EQ(CallCalcBottomFreeSpace(first, second, inside), 100.0);
  setBox(&document, &inside, 1, 0, 0, 0); // removed
  kywin::SetModuleAbsent(u"Varnedit", true);
  setBox(&document, &outside, 10, 20, 30, 40);
  EXPECT_DOUBLE_EQ(CallCalcBottomFreeSpace(first, second, none), 0.0);
  kywin::SetModuleAbsent(u"Varnedit", false);
  EXPECT_DOUBLE_EQ(CallCalcBottomFreeSpace(first, second, none), 20.0);
  setBox(&document, &outside, 1, 0, 0, 0);
}

TEST(SplitCellText, SplitsWhereTheColumnSays) {
  const struct {
    int mode;
    int width;
    bool answerFits;
    const char16_t* text;
    int result;
    const char16_t* first;
    const char16_t* rest;
  } cases[] = {
      {2, 10, true, u"Bolt M12 with washer", 0, u"Bolt M12", u"with washer"},
      {2, 30, true, u"Bolt M12 with washer", 1, u"", u""},
      {1, 10, true, u"Bolt M12 with washer", 0, u"Bolt M12", u"with washer"},
      {1, 30, true, u"Bolt M12 with washer", 1, u"", u""},
      // An over-long word: stays whole on its line (mode 2), fails (mode 1).
      {2, 5, true, u"Supercalifragilistic word", 0, u"Supercalifragilistic", u"word"},
      {1, 5, true, u"Supercalifragilistic word", E_FAIL, u"", u""},
      {2, 5, true, u"Supercalifragilistic", 1, u"", u""},
      // TextFits not answered: mode 1 cannot split.
      {1, 10, false, u"Bolt M12 with washer", E_FAIL, u"", u""},
      // Line break marks.
      {3, 10, true, u"Bolt\\nM12", 0, u"Bolt", u"M12"},
      {3, 10, true, u"A\\nB", 1, u"", u""},
      {3, 10, true, u"Bolt\\n", 1, u"", u""},
      {3, 10, true, u"Bolt M12", 1, u"", u""},
      // A standard reference is not broken; the line ends on the blank before it.
      {2, 12, true, u"Bolt GOST 7798-70 washer", 0, u"Bolt", u"GOST 7798-70 washer"},
      // A stacked group is one unit; the display text shows its wider part.
      {2, 10, true, u"D20|+0.1|-0.2| shaft end", 0, u"D20|+0.1|-0.2|", u"shaft end"},
      // A negative fitting length fits nothing but still splits at a blank.
      {2, -5, true, u"a b c", 0, u"a", u"b c"},
      // Invalid arguments.
      {0, 10, true, u"a b", E_INVALIDARG, u"", u""},
      {2, 10, true, u"", E_INVALIDARG, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " mode " + std::to_string(c.mode) + " width " + std::to_string(c.width));
    RecordingExporter exporter;
    exporter.widths[u"Name"] = c.width;
    exporter.answerTextFits = c.answerFits;
    std::u16string first;
    std::u16string rest;
    EXPECT_EQ(SplitCellTextFor(c.mode, &exporter, u"Name", u"Name", c.text, &first, &rest), c.result);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(rest, c.rest);
  }
  std::u16string first;
  std::u16string rest;
  EXPECT_EQ(SplitCellTextFor(2, nullptr, u"Name", u"Name", u"a b", &first, &rest), E_INVALIDARG);
}

// A long text is split where the column says, measuring short parts only: the part that fits is
// as long as the column, so the measures cost about that, not the text's length at every break
// (walking back from the end of 3 200 characters measured some 857 000).
TEST(SplitCellText, ALongTextIsMeasuredInShortPartsOnly) {
  class Measuring : public RecordingExporter {
  public:
    size_t measured = 0;
    int TextFits(const WCHAR* key, const WCHAR* display, const WCHAR* text, bool* fits) override {
      measured += std::u16string(text ? text : u"").size();
      return RecordingExporter::TextFits(key, display, text, fits);
    }
  };
  std::u16string text;
  while (text.size() < 3200)
    text += u"Hexagon head bolt ";
  text.resize(3200);
  // Worked out by hand: the last blank at or before 40 is the one after the second "bolt".
  const std::u16string expected = u"Hexagon head bolt Hexagon head bolt";
  Measuring exporter;
  exporter.widths[u"Name"] = 40;
  std::u16string first;
  std::u16string rest;
  ASSERT_EQ(SplitCellTextFor(1, &exporter, u"Name", u"Name", text, &first, &rest), 0);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(rest, text.substr(expected.size() + 1));
  EXPECT_LE(exporter.measured, 1000u);
}

// The lines of a text as the splits of its rest one after another give them (the export's way
// before the text was read once): at a mark while the rest holds one, else mode 1, mode 2 where
// mode 1 cannot answer; a split that leaves no shorter rest ends it.
std::vector<std::u16string> LinesSplitOneByOne(ISpecificationExport* exporter, const std::u16string& text,
                                               bool marksOnly) {
  std::vector<std::u16string> lines;
  std::u16string rest = text;
  while (!rest.empty()) {
    std::u16string first;
    std::u16string second;
    int result = 1;
    if (marksOnly || rest.find(u"\\n") != std::u16string::npos)
      result = SplitCellTextFor(3, exporter, u"Name", u"Name", rest, &first, &second);
    if (!marksOnly && result != 0) {
      result = SplitCellTextFor(1, exporter, u"Name", u"Name", rest, &first, &second);
      if (result < 0)
        result = SplitCellTextFor(2, exporter, u"Name", u"Name", rest, &first, &second);
    }
    if (result != 0 || first.empty() || second.empty() || second.size() >= rest.size())
      break;
    lines.push_back(first);
    rest = second;
  }
  lines.push_back(rest);
  return lines;
}

// A text split into all its lines at once gives the lines its splits one after another give:
// blanks, tabs, marks (inside a stacked group too), stacked groups, standard references, over-long
// words, with TextFits answered and not (mode 2), marks only.
TEST(SplitCellText, AllLinesAtOnceAreTheLinesOfSplitsOneAfterAnother) {
  const struct {
    const char16_t* text;
    int width;
    bool answerFits;
    bool marksOnly;
  } cases[] = {
      {u"Hexagon head bolt M12 with a flat washer and a spring washer under its nut", 12, true, false},
      {u"Hexagon head bolt M12 with a flat washer and a spring washer under its nut", 12, false, false},
      {u"Bolt\tM12 \t with  two blanks and a tab", 8, true, false},
      {u"First line\\nSecond line of the name\\nthird", 10, true, false},
      {u"First line\\nSecond line of the name\\nthird", 10, true, true},
      {u"Shaft D20|+0.1|-0.2| end D30|a\\nb|c| and a tail after it", 9, true, false},
      {u"Shaft D20|+0.1|-0.2| end D30|a\\nb|c| and a tail after it", 9, false, false},
      {u"Bolt GOST 7798-70 washer GOST 11371-78 nut DIN 934 screw ISO 4762 and OST 1 12345-80", 14, true, false},
      {u"Bolt GOST 7798-70 washer GOST 11371-78 nut DIN 934 screw ISO 4762 and OST 1 12345-80", 14, false, false},
      {u"Supercalifragilistic word and another Supercalifragilisticexpialidocious one", 6, true, false},
      {u"Supercalifragilistic word and another Supercalifragilisticexpialidocious one", 6, false, false},
      {u"x|open group at the end with|both parts", 7, true, false},
      {u"a b|c| d e f|g h", 3, true, false},
      {u"\\n\\nA\\nB\\n", 3, true, false},
      {u"Bolt M12", 40, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " width " + std::to_string(c.width) + (c.answerFits ? "" : " mode 2") +
                 (c.marksOnly ? " marks only" : ""));
    RecordingExporter exporter;
    exporter.widths[u"Name"] = c.width;
    exporter.answerTextFits = c.answerFits;
    const std::vector<std::u16string> expected = LinesSplitOneByOne(&exporter, c.text, c.marksOnly);
    EXPECT_EQ(SplitCellTextLines(&exporter, u"Name", u"Name", c.text, c.marksOnly), expected);
  }
  // Without an exporter the text is one line.
  EXPECT_EQ(SplitCellTextLines(nullptr, u"Name", u"Name", u"a b c", false), std::vector<std::u16string>{u"a b c"});
}

// A long text's lines cost about its length (some 60 bytes of copies a character, most of them the
// parts measured): split one after another, each split copied and read the whole rest behind it, so
// 800 characters asked the heap for 128 bytes a character, 3 200 for 328 and 12 800 for 1 129.
TEST(SplitCellText, AllLinesOfALongTextCostAboutItsLength) {
  for (const size_t length : {size_t{800}, size_t{3200}, size_t{12800}}) {
    SCOPED_TRACE(length);
    std::u16string text;
    while (text.size() < length)
      text += u"Hexagon head bolt ";
    text.resize(length);
    RecordingExporter exporter;
    exporter.widths[u"Name"] = 40;
    const std::vector<std::u16string> expected = LinesSplitOneByOne(&exporter, text, false);
    gBytesAsked = 0;
    gCountingBytes = true;
    const std::vector<std::u16string> lines = SplitCellTextLines(&exporter, u"Name", u"Name", text, false);
    gCountingBytes = false;
    EXPECT_EQ(lines, expected);
    EXPECT_GE(lines.size(), length / 40);
    EXPECT_LE(gBytesAsked.load(), 80 * length);
  }
}

} // namespace export_text_test
