// Shared set-up of the style dialog tests: the plug-in's tables in this program, English texts,
// the native host (kind 1, type 0x8000) with the settings bit, and helpers that queue what the
// user does and read back what a style holds.
#pragma once

#include "TabulonModule.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrMemTesting.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <afx.h>

#include <map>
#include <string>
#include <vector>

namespace styledlg {

inline void Queue(const std::string& line) {
  if (line.rfind("print ", 0) == 0) { // the dialog's state dump into the UI log
    kywin::UiAction print;
    print.kind = kywin::UiKind::Print;
    print.target.dialog = static_cast<UINT>(std::stoul(line.substr(6)));
    kywin::QueueUi(print);
    return;
  }
  const kywin::UiParse parsed = kywin::ParseUi(line);
  ASSERT_TRUE(parsed.action.has_value()) << line << ": " << parsed.error;
  kywin::QueueUi(*parsed.action);
}

inline void QueueAll(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    Queue(line);
}

// Every value the pages here edit, as a reader sees it (blocks read over their defaults).
struct Snapshot {
  std::u16string name;
  int type = 0;
  std::vector<std::pair<int, int>> performances;
  std::vector<std::pair<int, std::u16string>> headers;
  std::vector<BYTE> block4;
  std::vector<BYTE> block0;
  int fields = 0;
  int partitions = 0;
  // Every value of the fields and partitions, and the numbering entries (with whether one is
  // stored) of "Unclassified" and every partition.
  std::vector<std::u16string> lists;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(ISpecificationStyle* style) {
  Snapshot s;
  s.name = style->GetName();
  s.type = style->GetDocumentType();
  for (int i = 0; i < style->GetPerformanceCount(); ++i) {
    StylePerformance p{};
    style->GetPerformance(i, &p);
    s.performances.emplace_back(p.nNumber, p.chLetter);
  }
  for (int i = 0; i < style->GetHeaderCount(); ++i) {
    StyleHeaderItem item;
    style->GetHeaderItem(i, &item);
    s.headers.emplace_back(item.nKey, static_cast<const WCHAR*>(item.strText));
  }
  SpcExportSettings settings;
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  s.block4.assign(reinterpret_cast<BYTE*>(&settings), reinterpret_cast<BYTE*>(&settings) + sizeof(settings));
  SpcTableExportSettings table;
  style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  s.block0.assign(reinterpret_cast<BYTE*>(&table), reinterpret_cast<BYTE*>(&table) + sizeof(table));
  s.fields = style->GetFieldCount();
  s.partitions = style->GetPartitionCount();
  auto number = [](int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end()) + u" ";
  };
  for (int i = 0; i < s.fields; ++i) {
    const int id = style->GetFieldId(i);
    KyrStringW name;
    style->GetFieldName(&name, id);
    int type = 0, flags = 0;
    style->GetFieldType(id, &type);
    style->GetFieldFlags(id, &flags);
    s.lists.push_back(u"field " + number(id) + static_cast<const WCHAR*>(name) + u" " + number(type) + number(flags) +
                      number(style->GetFieldWidth(id, 1)) + number(style->GetFieldWidth(id, 0)) +
                      number(style->GetFieldWidth2(id, 1)) + number(style->GetFieldWidth2(id, 0)));
  }
  std::vector<int> numbered = {-1};
  for (int i = 0; i < s.partitions; ++i) {
    const int id = style->GetPartitionId(i);
    numbered.push_back(id);
    KyrStringW text;
    style->GetPartitionText(&text, id);
    s.lists.push_back(u"partition " + number(id) + style->GetPartitionName(id) + u" " +
                      number(style->GetPartitionFlags(id)) + static_cast<const WCHAR*>(text));
  }
  for (int id : numbered) {
    PartitionNumbering n;
    const bool stored = style->GetPartitionNumbering(id, &n);
    s.lists.push_back(u"numbering " + number(id) + number(stored) + number(n.nContinuousCount) + number(n.nIncrease) +
                      number(n.nIncreaseAfter));
  }
  s.lists.push_back(u"start " + number(style->GetNumberingStart()) + number(style->GetAutoSortOnOpen()));
  return s;
}

inline SpcExportSettings Block4(ISpecificationStyle* style) {
  SpcExportSettings settings;
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  return settings;
}

inline std::vector<std::u16string> Boxes() {
  std::vector<std::u16string> texts;
  for (const kywin::MessageBoxCall& call : kywin::MessageBoxLog())
    texts.push_back(call.text);
  kywin::ClearMessageBoxLog();
  return texts;
}

inline bool Logged(const std::u16string& part) {
  for (const std::u16string& line : kywin::UiLog())
    if (line.find(part) != std::u16string::npos)
      return true;
  return false;
}

// A style of a document type with its standard content.
inline MObjPtr<ISpecificationStyle> StyleOf(int type) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  return style;
}

// Runs the dialog over style with the queued actions; the edited copy (or null) comes back.
struct DialogRun {
  int answer = 0;
  MObjPtr<ISpecificationStyle> edited;
  std::vector<int> tabs;
};
inline DialogRun RunDialog(ISpecificationStyle* style, int simpleOnly, const std::vector<std::string>& actions,
                           const std::map<int, int>& recordsByPartition = {}) {
  CSpcStyleDlg dialog(nullptr);
  dialog.SetStyle(style, simpleOnly);
  dialog.SetRecordsByPartition(recordsByPartition);
  QueueAll(actions);
  DialogRun run;
  run.answer = static_cast<int>(dialog.DoModal());
  run.edited.Attach(dialog.GetStyle());
  run.tabs = dialog.TabPages();
  return run;
}

class StyleDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x8000);
    kytyp::SetHostFlags(0x400000);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

} // namespace styledlg
