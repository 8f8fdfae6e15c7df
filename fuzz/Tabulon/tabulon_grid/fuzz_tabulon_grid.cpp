// The input is a list of operations on a grid of three columns (a text editor, a windowless
// editor and none): each a byte choosing the operation and bytes for its rows and columns, read
// as -2 up to a few beyond the row count, so that rows outside the table come up often. After each
// step the grid shows as many per-row entries as the list has rows, and every linked object's
// reference count equals the number of rows that hold it; at the end the grid's destruction
// leaves no object behind.

#include "Editor/TableCtrl.h"

#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_grid {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

std::set<TableLinkedData*> gLive;

class Link : public TableLinkedData {
public:
  Link() { gLive.insert(this); }
  ~Link() override { gLive.erase(this); }
  void Release() override {
    Check(m_nRefCount > 0);
    if (--m_nRefCount == 0)
      delete this;
  }
};

// Ends at once with the text turned over.
class Flip : public CInPlaceEdit {
public:
  int Create(CWnd* grid, RECT*, const WCHAR* text, int itemData, int) override {
    delete[] m_pText;
    m_pText = new WCHAR[2]{text && text[0] == u'x' ? u' ' : u'x', 0};
    m_nItemData = itemData;
    grid->SendMessage(WM_TABLE_ENDEDIT, EDITEND_OK, reinterpret_cast<LPARAM>(m_pText));
    return 1;
  }
  int OpensWindow() override { return 0; }
};

// An edit window over the cell that reports once: on a key of the input or on losing the focus.
class Text : public CWnd, public CInPlaceEdit {
public:
  ~Text() override {
    m_ended = true;
    if (m_hWnd)
      DestroyWindow();
  }
  int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int) override {
    if (m_hWnd) {
      m_ended = true;
      DestroyWindow();
    }
    m_grid = grid;
    m_ended = false;
    m_nItemData = itemData;
    if (!CreateEx(0, u"EDIT", text, WS_CHILD | WS_VISIBLE, *cell, grid, 4000))
      return 0;
    SetFocus();
    return 1;
  }
  void End(int code) {
    if (m_ended || !m_hWnd)
      return;
    m_ended = true;
    CString t;
    GetWindowText(t);
    delete[] m_pText;
    m_pText = new WCHAR[static_cast<size_t>(t.GetLength()) + 1];
    std::copy(t.GetString(), t.GetString() + t.GetLength() + 1, m_pText);
    m_grid->SendMessage(WM_TABLE_ENDEDIT, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(m_pText));
  }
  bool Open() const { return !m_ended && m_hWnd; }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KILLFOCUS) {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      End(EDITEND_OK);
      return r;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

private:
  CWnd* m_grid = nullptr;
  bool m_ended = true;
};

class Parent : public CWnd {
public:
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GridFuzzParent";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"GridFuzzParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr) != FALSE;
  }
};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  int Byte() { return at < size ? data[at++] : 0; }
  // -2 up to count + 3.
  int Row(int count) { return Byte() % (count + 6) - 2; }
};

size_t RowsShown(CTableCtrl& grid) {
  std::u16string dump;
  grid.SendMessage(kywin::WM_KY_DUMP, 0, reinterpret_cast<LPARAM>(&dump));
  size_t n = 0;
  for (size_t at = dump.find(u"grid row "); at != std::u16string::npos; at = dump.find(u"grid row ", at + 1))
    ++n;
  return n;
}

void CheckBalance(CTableCtrl& grid) {
  const int rows = grid.GetItemCount();
  Check(RowsShown(grid) == static_cast<size_t>(rows));
  Check(grid.GetRecordLinkedLargeData(rows) == nullptr);
  std::map<TableLinkedData*, int> held;
  for (int r = 0; r < rows; ++r)
    if (TableLinkedData* o = grid.GetRecordLinkedLargeData(r))
      ++held[o];
  Check(held.size() == gLive.size());
  for (const auto& [o, n] : held) {
    Check(gLive.count(o) == 1);
    Check(o->m_nRefCount == n);
  }
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

void Run(Reader& in) {
  Parent parent;
  Check(parent.Make());
  Text text;
  Flip flip;
  {
    CTableCtrl grid;
    Check(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent, 100) != FALSE);
    grid.AddColumn(-1, u"A", 80, nullptr, 0);
    grid.AddColumn(-1, u"B", 80, &text, 1);
    grid.AddColumn(-1, u"C", 80, &flip, 2);
    for (int steps = 0; in.More() && steps < 400; ++steps) {
      const int op = in.Byte() % 20;
      const int count = grid.GetItemCount();
      switch (op) {
      case 0: grid.InsertItem(in.Row(count), -1, u"r"); break;
      case 1: grid.DeleteItem(in.Row(count)); break;
      case 2: grid.SetRecordAttributes(in.Row(count), static_cast<unsigned char>(in.Byte() & 7)); break;
      case 3: {
        const int row = in.Row(count);
        const bool inside = row >= 0 && row < count;
        // A new object is handed over only for a row that takes it; else it is the caller's.
        if (in.Byte() & 1) {
          Link* link = new Link;
          grid.SetRecordLinkedData(row, 5, link);
          if (!inside)
            link->Release();
        } else {
          grid.SetRecordLinkedData(row, 6, nullptr);
        }
        break;
      }
      case 4: grid.CutRecord(in.Row(count)); break;
      case 5: grid.CopyRecord(in.Row(count)); break;
      case 6: grid.PasteRecord(in.Row(count)); break;
      case 7: grid.SwapRecords(in.Row(count), in.Row(count)); break;
      case 8: {
        const int from = in.Row(count), to = in.Row(count);
        grid.MoveRecord(from, to, in.Byte() & 1);
        break;
      }
      case 9: grid.InsertRecord(in.Byte() & 1); break;
      case 10: grid.OnInsertRecord(); break;
      case 11: grid.DeleteRecord(); break;
      case 12: (in.Byte() & 1) ? grid.OnUpRecord() : grid.OnDownRecord(); break;
      case 13: grid.SelectItem(in.Row(count), in.Byte() % 6 - 2); break;
      case 14: {
        static const UINT keys[] = {VK_RETURN, VK_DELETE, VK_BACK, VK_SPACE, 'A',     VK_ADD,  VK_SUBTRACT, VK_TAB,
                                    VK_LEFT,   VK_RIGHT,  VK_UP,   VK_DOWN,  VK_NEXT, VK_HOME, VK_END,      VK_ESCAPE};
        grid.SendMessage(WM_KEYDOWN, keys[in.Byte() % 16], 1);
        break;
      }
      case 15: {
        const int y = kywin::kListHeaderHeight + in.Row(count) * kywin::kListRowHeight + 3;
        const int x = in.Byte() % 260;
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        grid.SendMessage(in.Byte() & 1 ? WM_LBUTTONUP : WM_LBUTTONDBLCLK, 0, At(x, y));
        break;
      }
      case 16: {
        // A drag by press and move, dropped (or cancelled) anywhere.
        const int y = kywin::kListHeaderHeight + in.Row(count) * kywin::kListRowHeight + 3;
        const int to = kywin::kListHeaderHeight + in.Row(count) * kywin::kListRowHeight + in.Byte() % 17;
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, y));
        grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(20, y + 8));
        grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(20, to));
        grid.SendMessage(in.Byte() & 1 ? WM_RBUTTONDOWN : WM_LBUTTONUP, 0, At(20, to));
        grid.SendMessage(WM_LBUTTONUP, 0, At(20, to));
        Check(::GetCapture() == nullptr);
        break;
      }
      case 17:
        if (text.Open())
          text.End(1 + in.Byte() % 4);
        break;
      case 18: grid.SendMessage(WM_VSCROLL, static_cast<WPARAM>(in.Byte() % 4)); break;
      case 19: grid.SendMessage(WM_PAINT); break;
      }
      CheckBalance(grid);
    }
    grid.DestroyWindow();
    Check(!text.Open());
  } // the rows' objects go with the grid object
  Check(gLive.empty());
  parent.DestroyWindow();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_grid, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kywin::ResetAll();
  Reader in{data, size};
  Run(in);
  AfxUnlockTempMaps();
  kywin::ResetAll();
  return 0;
}

} // namespace fuzz_tabulon_grid
