// The input: a mode byte, eight answer bytes for the exporter, then a UTF-16 cell text. The
// exporter answers fitting lengths and TextFits from the answer bytes in turn (negative and huge
// lengths, refusals). A split ends in two non-empty parts that are the head and tail of the text
// and shorter than it; the notation reader's groups lie inside the text. And the text split into
// all its lines at once (for a column whose width the first answer byte gives, TextFits answered
// or not as the mode byte's high bit says) gives the lines its splits one after another give.

#include "Export/SpcExportText.h"
#include "TabulonModule.h"

#include <KyTypHost.h>
#include <afxwin.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_export_text {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

class AnswerExporter : public ISpecificationExport {
public:
  AnswerExporter(const uint8_t* answers, size_t count) : m_answers(answers), m_count(count) {}
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override { return 0; }
  int End() override { return 0; }
  int WriteCell(const WCHAR*, const WCHAR*, const WCHAR*, int) override { return 0; }
  int NextLine() override { return 1; }
  int BeginPartition(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int AddTitleBlockField(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int GetFittingLength(const WCHAR*, const WCHAR*, const WCHAR*) override {
    const uint8_t a = Next();
    if (a == 0xFF)
      return 1000000;
    if (a >= 0xF0)
      return -static_cast<int>(a & 0x0F) - 1;
    return a;
  }
  int TextFits(const WCHAR*, const WCHAR*, const WCHAR* text, bool* fits) override {
    const uint8_t a = Next();
    if (a >= 0xF0)
      return E_NOTIMPL;
    size_t length = 0;
    while (text && text[length])
      ++length;
    *fits = length <= a;
    return 0;
  }

private:
  uint8_t Next() {
    if (m_count == 0)
      return 0xFF;
    return m_answers[m_at++ % m_count];
  }
  const uint8_t* m_answers;
  size_t m_count;
  size_t m_at = 0;
};

// A column of one width: every answer depends on the text alone, so one split after another and
// all lines at once ask what they ask and hear the same.
class WidthExporter : public ISpecificationExport {
public:
  WidthExporter(int width, bool answersFits) : m_width(width), m_answersFits(answersFits) {}
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override { return 0; }
  int End() override { return 0; }
  int WriteCell(const WCHAR*, const WCHAR*, const WCHAR*, int) override { return 0; }
  int NextLine() override { return 1; }
  int BeginPartition(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int AddTitleBlockField(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int GetFittingLength(const WCHAR*, const WCHAR*, const WCHAR*) override { return m_width; }
  int TextFits(const WCHAR*, const WCHAR*, const WCHAR* text, bool* fits) override {
    if (!m_answersFits)
      return E_NOTIMPL;
    size_t length = 0;
    while (text && text[length])
      ++length;
    *fits = static_cast<int>(length) <= m_width;
    return 0;
  }

private:
  int m_width;
  bool m_answersFits;
};

std::vector<std::u16string> LinesOneByOne(ISpecificationExport* exporter, const std::u16string& text, bool marksOnly) {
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

void SetUpOnce() {
  static const bool done = [] {
    kytyp::ResetHost();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_export_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size < 9)
    return 0;
  const int mode = data[0] % 4;
  AnswerExporter exporter(data + 1, 8);
  std::u16string text;
  for (size_t i = 9; i + 1 < size && text.size() < 400; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c != 0)
      text += c;
  }
  for (const StackedGroup& group : ParseStackedText(text)) {
    Check(group.baseStart <= group.bars[0] && group.bars[0] < group.bars[1] && group.bars[1] < group.bars[2]);
    Check(group.bars[2] <= text.size());
    Check(group.closed == (group.bars[2] < text.size() && text[group.bars[2]] == u'|'));
  }
  bool pair = false;
  const bool stacked = HasStackedText(text.c_str(), &pair);
  Check(!pair || stacked);

  {
    const int width = static_cast<int>(static_cast<int8_t>(data[1]));
    WidthExporter column(width, (data[0] & 0x80) == 0);
    const bool marksOnly = (data[0] & 0x40) != 0;
    const std::vector<std::u16string> lines = SplitCellTextLines(&column, u"Name", u"Name", text, marksOnly);
    Check(lines == LinesOneByOne(&column, text, marksOnly));
  }

  std::u16string first;
  std::u16string rest;
  const int result = SplitCellTextFor(mode, &exporter, u"Name", u"Name", text, &first, &rest);
  if (mode == 0 || text.empty()) {
    Check(result == E_INVALIDARG);
    return 0;
  }
  Check(result == 0 || result == 1 || result == E_FAIL);
  Check(mode == 1 || result != E_FAIL);
  if (result == 0) {
    Check(!first.empty() && !rest.empty());
    Check(first.size() + rest.size() <= text.size() && rest.size() < text.size());
    Check(text.compare(0, first.size(), first) == 0);
    Check(text.compare(text.size() - rest.size(), rest.size(), rest) == 0);
  }
  return 0;
}

} // namespace fuzz_tabulon_export_text
