// The input is a sequence of calls into the dBASE exporter: an operation byte, then its
// arguments (texts as a length byte and UTF-16 units). Begin answers its Save As from the input
// (a file of this process, or a cancel); End writes the file. Every written file must hold exactly
// the rows its header counts: 578 + 891 × count bytes, the header's sizes, the 0x0D terminator, a
// blank before each row, zero bytes in S0, S14 and S15, and 0x1A at the end. The same bytes then
// make a specification that is walked through the exports (FuzzExportCoverage.h).

#include "Export/ExportSpcDbf.h"
#include "TabulonModule.h"

#include <KyTypHost.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../FuzzExportCoverage.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_dbf {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::u16string Text() {
    const size_t length = Byte() % 200;
    std::u16string text;
    for (size_t i = 0; i < length && at + 1 < size; ++i) {
      const char16_t c = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
      at += 2;
      if (c != 0)
        text += c;
    }
    return text;
  }
};

const char16_t* const kKeys[] = {u"Partition", u"Format", u"Zone",     u"Position",   u"Mark",     u"Name",
                                 u"FBVID",     u"Count",  u"Note",     u"Mass",       u"Material", u"File",
                                 u"KYRGost",   u"KYRKod", u"KYRParam", u"UserField1", u"",         u"01"};
const char16_t* const kTitles[] = {u"Parts", u"Documentation", u"Standard parts", u"Part sets", u"Mine"};

std::string FilePath() {
  static const std::string path = "/tmp/fuzz_tabulon_dbf_" + std::to_string(::getpid()) + ".dbf";
  return path;
}

void CheckFile() {
  std::ifstream in(FilePath(), std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Check(file.size() >= 578);
  const uint32_t count = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
  Check(file.size() == 578 + 891 * static_cast<size_t>(count));
  Check(file[0] == 3 && file[8] == 0x41 && file[9] == 0x02 && file[10] == 0x7B && file[11] == 0x03);
  Check(file[576] == 0x0D && file.back() == 0x1A);
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* row = file.data() + 577 + 891 * r;
    Check(row[0] == ' ');
    for (size_t i = 0; i < 10; ++i)
      Check(row[1 + i] == 0);
    for (size_t i = 560; i < 740; ++i)
      Check(row[1 + i] == 0);
  }
  ::unlink(FilePath().c_str());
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

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_dbf, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  Input in{data, size};
  DbfSpecificationExport* exporter = new DbfSpecificationExport;
  bool begun = false;
  const std::string path = FilePath();
  for (int steps = 0; in.More() && steps < 5000; ++steps) {
    switch (in.Byte() % 8) {
    case 0: {
      const bool cancel = in.Byte() == 0xFF;
      kywin::PushAnswer(kywin::AnswerKind::FileDialog, cancel ? IDCANCEL : IDOK,
                        std::u16string(path.begin(), path.end()));
      const std::u16string name = in.Text();
      const std::u16string designation = in.Text();
      const int result = exporter->Begin(name.c_str(), designation.c_str(), 0, nullptr);
      while (kywin::TakeAnswer(kywin::AnswerKind::FileDialog)) {
      }
      Check(result == 0 || (result == -2 && !begun));
      begun = begun || result == 0;
      break;
    }
    case 1: {
      const char16_t* key = kKeys[in.Byte() % std::size(kKeys)];
      const std::u16string text = in.Text();
      Check(exporter->WriteCell(key, key, text.c_str(), -1) == 0);
      break;
    }
    case 2: {
      const size_t before = exporter->RowCount();
      const int line = exporter->NextLine();
      Check(line == static_cast<int>(exporter->RowCount()) && exporter->RowCount() >= before);
      break;
    }
    case 3: exporter->BeginPartition(kTitles[in.Byte() % std::size(kTitles)], nullptr, nullptr); break;
    case 4: {
      const int number = static_cast<int8_t>(in.Byte());
      const int count = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
      exporter->BeginPerformance(number, count);
      break;
    }
    case 5: {
      const std::u16string name = in.Byte() & 1 ? std::u16string(u"Approve") : in.Text();
      const std::u16string caption = in.Text();
      const std::u16string value = in.Text();
      exporter->AddTitleBlockField(name.c_str(), caption.c_str(), value.c_str());
      break;
    }
    case 6: {
      int current = -1;
      int last = -1;
      Check(exporter->GetLineInfo(&current, &last) == 0 && last == kDbfReportedLastLine);
      Check(current >= 0 && static_cast<size_t>(current) <= exporter->RowCount());
      break;
    }
    default:
      if (begun) {
        Check(exporter->End() == 0);
        CheckFile();
        begun = false;
      }
      break;
    }
  }
  if (begun) {
    Check(exporter->End() == 0);
    CheckFile();
  }
  exporter->release();
  // The same bytes as a specification, walked through the exports, each checked for what it
  // covers.
  fuzz_export_coverage::Walk(data, size);
  return 0;
}

} // namespace fuzz_tabulon_dbf
