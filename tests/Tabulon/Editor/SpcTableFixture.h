// The grid test fixture: a specification grid (control 3004) in a test dialog that records the
// grid's notifications, and an owner that records what the grid tells it.
#pragma once

#include "EditorTestSupport.h"

#include "Editor/SpecificationTable.h"

#include <kywin/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace spc_table_test {

using namespace editor_test;

inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The dialog: every notification of the grid as "name wParam,lParam".
class SpcGridDialog : public CWnd {
public:
  std::vector<std::string> seen;
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"SpcGridTestDialog";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"SpcGridTestDialog", u"Dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600, nullptr,
                    nullptr) != FALSE;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const char* name = nullptr;
    switch (message) {
    case WM_SPC_RECORDDELETING: name = "deleting"; break;
    case WM_SPC_RECORDINSERTED: name = "inserted"; break;
    case WM_SPC_RECORDDELETED: name = "deleted"; break;
    case WM_SPC_RECORDMOVED: name = "moved"; break;
    case WM_TABLE_AFTEREDIT: name = "afteredit"; break;
    case WM_TABLE_BEFOREEDIT: *reinterpret_cast<int*>(lParam) = 1; return 0;
    default: break;
    }
    if (name) {
      seen.push_back(std::string(name) + " " + std::to_string(static_cast<long long>(wParam)) + "," +
                     std::to_string(static_cast<long long>(lParam)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SpcTable : public FrameTest {
protected:
  void SetUp() override { FrameTest::SetUp(); }
  void TearDown() override {
    DropGrid();
    if (dialog_.m_hWnd)
      dialog_.DestroyWindow();
    AfxUnlockTempMaps();
    FrameTest::TearDown();
  }
  void Open(int type) {
    spc_ = SpecificationWithStyle(type);
    // Every standard field gets a column in the full editor.
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    if (style->FindFieldIndex(SPC_FIELD_MASS) < 0)
      style->AddField(style->GetFieldCount(), SPC_FIELD_MASS, u"Mass", KYRVT_DOUBLE, 0);
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 1, 1);
    ASSERT_TRUE(dialog_.Make());
    MakeGrid(type);
  }
  void MakeGrid(int mode) {
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(mode);
    dialog_.Take();
  }
  void DropGrid() {
    if (grid_ && grid_->m_hWnd)
      grid_->DestroyWindow();
    grid_.reset();
  }
  int Column(int field) { return grid_->FindColumnByKey(static_cast<unsigned long>(field)); }
  std::string Cell(int row, int field) { return Narrow(grid_->GetItemText(row, Column(field)).GetString()); }
  int RowOf(int id) {
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      if (grid_->GetRowRecordId(r) == id)
        return r;
    return -1;
  }
  int HeadingRow(unsigned int key) {
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      if (grid_->GetRowRecordId(r) == -1 && grid_->GetRecordLinkedData(r) == key)
        return r;
    return -1;
  }
  // Types the text into the row's cell of the field and ends the edit as the grid does.
  void Type(int row, int field, const char16_t* text) {
    grid_->SetItemText(row, Column(field), text);
    grid_->AfterEdit(row, Column(field));
  }
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const kywin::MessageBoxCall& call : kywin::MessageBoxLog())
      out.push_back(call.text);
    kywin::ClearMessageBoxLog();
    return out;
  }
  KYRVariant Value(int id, int field) {
    KYRVariant value;
    if (IRecord* record = spc_->GetRecord(id))
      record->GetValue(field, value);
    return value;
  }
  unsigned int PartsKey() { return 0xFFFF0000u | static_cast<unsigned int>(spc_->GetPartitionId(0)); }

  MObjPtr<CSpecification> spc_;
  SpcGridDialog dialog_;
  std::unique_ptr<CSpecificationTable> grid_;
};

// What the grid tells the specification's owner, one line per call.
class RecordingOwner : public ISpcRecordOwner {
public:
  std::vector<std::string> calls;
  int OnRecordAdded(int id) override {
    calls.push_back("added " + std::to_string(id));
    return 0;
  }
  int OnRecordRemoved(int id) override {
    calls.push_back("removed " + std::to_string(id));
    return 0;
  }
  int OnRecordChanged(int id, int field) override {
    calls.push_back("changed " + std::to_string(id) + "," + std::to_string(field));
    return 0;
  }
};

} // namespace spc_table_test
