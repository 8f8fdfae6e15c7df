/*
 * Lists the database's fitting folders and their elements in a two-level tree and lets a right
 * click give each shown item another kind code. LoadReferences reads the nodes into m_records and
 * sorts them, then FillTree makes items whose data holds indices into those sorted arrays.
 * ShowCodeMenu turns the indices back into a record, stores the chosen code as the node's name,
 * and only then updates the record and the item text. Reordering or reloading m_records therefore
 * calls for a new FillTree. The tree is subclassed so that a right press selects the item before
 * the menu is asked for.
 */
#include "RouteDlg/FittingTypesPage.h"

#include "DuctoraModule.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrPtr.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr const WCHAR* kRootPath = u"KYR System";
constexpr const WCHAR* kFittingsFolder = u"Pipe_Route_Fittings_References";
// The item texts' buffer: 255 characters with the terminator.
constexpr int kItemTextSize = 255;
// One below 0xFFFF, because that value in the high word marks a folder item.
constexpr int kLastIndex = 0xFFFE;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteDlg", line);
}

template <class T> MObjPtr<T> Owned(T* node) {
  MObjPtr<T> holder;
  holder.Attach(node);
  return holder;
}

// A node's caption is the text shown to the user, while its name holds the kind code as digits. A
// failed read gives an empty text, which as a name reads as code 0.
KyrStringW NodeText(IKyDbNode* node, bool caption) {
  KyrStringW text;
  if (FAILED(caption ? node->getCaption(&text) : node->getName(&text)))
    text = u"";
  return text;
}

// A code outside 0..last counts as unknown: with last 10, "7" gives 7, while "12" and "-3" give 0.
int CodeInRange(const WCHAR* name, int last) {
  const int code = ReadFittingCode(name);
  return code >= 0 && code <= last ? code : 0;
}

// Ascending by caption with the user locale's comparison; equal captions keep their order.
template <class Record> void SortByCaption(KyrArray<Record>& records) {
  std::stable_sort(records.GetData(), records.GetData() + records.GetSize(),
                   [](const Record& a, const Record& b) { return lstrcmpW(a.m_strCaption, b.m_strCaption) < 0; });
}

// TVI_LAST keeps the items in the order of the calls, so the tree shows the sorted order of the
// records. The control copies the text, so a temporary string will do. The result is null when the
// insertion fails.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const KyrStringW& text, LPARAM data) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(text));
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

} // namespace

// ---- Helpers ----

bool PackFittingItemData(int record, int element, LPARAM& data) {
  // Element -1 stands for the folder itself. On a refused index, data is left as it was.
  if (record < 0 || record > kLastIndex || element < -1 || element > kLastIndex)
    return false;
  // An element has its folder in the high word and itself in the low word: folder 2, element 5
  // gives 0x00020005. Folder 2 itself gives 0xFFFF0002.
  const DWORD high = element < 0 ? 0xFFFFu : static_cast<DWORD>(record);
  const DWORD low = element < 0 ? static_cast<DWORD>(record) : static_cast<DWORD>(element);
  data = static_cast<LPARAM>(high << 16 | low);
  return true;
}

KyrStringW FittingItemText(const WCHAR* caption, const WCHAR* kindName) {
  std::u16string text = caption ? caption : u"";
  text += u" [";
  text += kindName ? kindName : u"";
  text += u"]";
  // At most 254 code units stay, leaving room for the terminator. A long caption can thus lose
  // part or all of the bracketed kind name.
  size_t length = std::min(text.size(), static_cast<size_t>(kItemTextSize - 1));
  // A character of two code units is cut whole.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
    --length;
  text.resize(length);
  return KyrStringW(text.c_str());
}

// Reads leading white space, one optional sign and then digits, and ignores what follows: " 12abc"
// gives 12. A null name, no digits or a number outside int gives 0, so 0 can't be told from a
// missing code.
int ReadFittingCode(const WCHAR* name) {
  if (!name)
    return 0;
  const WCHAR* p = name;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
    ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-')
    negative = *p++ == u'-';
  long long value = 0;
  bool digits = false;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    digits = true;
    value = value * 10 + (*p - u'0');
    // One more than INT_MAX is let through so that -2147483648 can still be read; the same number
    // without the minus is refused by the last check. Leaving early also keeps value from
    // overflowing on a long run of digits.
    if (value > static_cast<long long>(INT_MAX) + 1)
      return 0;
  }
  if (!digits)
    return 0;
  value = negative ? -value : value;
  return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

// These element codes are left out of both the tree and the code menu, though their records are
// still loaded.
bool IsHiddenElementCode(int code) { return code == 27 || (code >= 38 && code <= 41); }

// ---- The page ----

FittingTypesPage::~FittingTypesPage() {
  // Destroying the window here runs OnDestroy while the object is still whole, so the tree gets
  // its own procedure back.
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
}

int FittingTypesPage::Create(RoutePartCatalogue* command, HWND parent) {
  if (!command)
    return -1;
  // Set before the dialog is made, because WM_INITDIALOG runs inside CreateDialogParamW and
  // already loads and fills the tree.
  m_pCommand = command;
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_FITTING_TYPES_PAGE), parent, &FittingTypesPage::DialogProc,
                     reinterpret_cast<LPARAM>(this));
  return 0;
}

INT_PTR CALLBACK FittingTypesPage::DialogProc(HWND window, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* page = reinterpret_cast<FittingTypesPage*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (page) {
      // OnInitDialog looks up its controls through m_hWnd, so the handle must be stored first.
      page->m_hWnd = window;
      page->OnInitDialog();
    }
    return TRUE;
  }
  auto* page = reinterpret_cast<FittingTypesPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!page)
    return FALSE;
  switch (msg) {
  case WM_DESTROY: page->OnDestroy(); return 0;
  case WM_SIZE: page->OnSize(LOWORD(lParam), HIWORD(lParam)); return 0;
  case WM_NOTIFY:
    if (lParam)
      page->OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    return 0;
  case WM_COMMAND: return 0;
  default: return 0;
  }
}

void FittingTypesPage::OnInitDialog() {
  m_hTree = GetDlgItem(m_hWnd, IDC_FTP_TREE);
  if (m_hTree) {
    const LONG_PTR style = GetWindowLongPtrW(m_hTree, GWL_STYLE);
    SetWindowLongPtrW(m_hTree, GWL_STYLE, style | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOHSCROLL);
    // The page pointer goes in before the procedure is swapped, because TreeProc finds the page
    // through it. The old value is kept for Unsubclass.
    m_treeUserData = SetWindowLongPtrW(m_hTree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnTreeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_hTree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FittingTypesPage::TreeProc)));
  }
  LoadReferences();
  FillTree();
  m_hSelected = nullptr;
}

// m_pfnTreeProc doubles as the mark that the tree is subclassed, so a second call does nothing.
// The procedure is put back before the user data, so TreeProc is no longer in place when the page
// pointer goes.
void FittingTypesPage::Unsubclass() {
  if (!m_pfnTreeProc)
    return;
  if (m_hTree && IsWindow(m_hTree)) {
    SetWindowLongPtrW(m_hTree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnTreeProc));
    SetWindowLongPtrW(m_hTree, GWLP_USERDATA, m_treeUserData);
  }
  m_pfnTreeProc = nullptr;
  m_treeUserData = 0;
}

void FittingTypesPage::OnDestroy() {
  // WM_DESTROY reaches the dialog before its children, so the tree still exists here. This must
  // come before m_hTree is cleared, or the procedure could not be restored.
  Unsubclass();
  // Messages after this one find no page: the object may go before its window does.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
  m_hTree = nullptr;
  m_hSelected = nullptr;
}

void FittingTypesPage::OnSize(int width, int height) {
  if (!m_hTree)
    return;
  const int margin = RoutePageMargin();
  const int doubleMargin = RoutePageDoubleMargin();
  MoveWindow(m_hTree, margin, margin, std::max(width - doubleMargin, 0), std::max(height - doubleMargin, 0), TRUE);
}

LRESULT CALLBACK FittingTypesPage::TreeProc(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<FittingTypesPage*>(GetWindowLongPtrW(tree, GWLP_USERDATA));
  if (!page || !page->m_pfnTreeProc)
    return DefWindowProcW(tree, msg, wParam, lParam);
  if (msg == WM_RBUTTONDOWN) {
    // The item under the click becomes the selected one before the menu is offered for it.
    TVHITTESTINFO hit{};
    // The coordinates are signed 16-bit values: without the cast, -5 would become 65531.
    hit.pt.x = static_cast<short>(LOWORD(lParam));
    hit.pt.y = static_cast<short>(HIWORD(lParam));
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Selecting the item sends TVN_SELCHANGED at once, so OnNotify has updated m_hSelected before
    // the tree's own procedure, called below, handles the click and reports NM_RCLICK.
    if (item && !(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_SELECTED) & TVIS_SELECTED))
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  return CallWindowProcW(page->m_pfnTreeProc, tree, msg, wParam, lParam);
}

void FittingTypesPage::OnNotify(const NMHDR* header) {
  if (!m_hTree || header->hwndFrom != m_hTree)
    return;
  // The new item can be null when the selection is removed; ShowCodeMenu then offers nothing.
  if (header->code == TVN_SELCHANGEDW)
    m_hSelected = reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem;
  else if (header->code == NM_RCLICK)
    ShowCodeMenu();
}

HRESULT FittingTypesPage::LoadReferences() {
  // Emptied first, so after a failure FillTree finds no records rather than old ones.
  m_records.RemoveAll();
  if (!gpKyBrowser) {
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  MObjPtr<IKyDbNode> root = Owned<IKyDbNode>(gpKyBrowser->openPath(kRootPath, 0, 0));
  if (!root) {
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  MObjPtr<IKyDbNode> fittings = Owned(root->getChildByName(kFittingsFolder));
  if (!fittings) {
    Trace(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  const int count = fittings->getChildCount();
  for (int i = 0; i < count; ++i) {
    MObjPtr<IKyDbNode> folder = Owned(fittings->getChildAt(i));
    // One unreadable folder or element is traced and skipped; the rest are still loaded.
    if (!folder) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    FittingTypeRecord record;
    record.m_nCode = CodeInRange(NodeText(folder, false), 10);
    record.m_strCaption = NodeText(folder, true);
    // Only the handle is kept, not the node: ShowCodeMenu opens the node again when a code is to
    // be written.
    record.m_nHandle = folder->getHandle();
    const int elements = folder->getChildCount();
    for (int j = 0; j < elements; ++j) {
      MObjPtr<IKyDbNode> child = Owned(folder->getChildAt(j));
      if (!child) {
        Trace(u"ERRCONTINUE : ", __LINE__);
        continue;
      }
      FittingElementRecord element;
      element.m_strCaption = NodeText(child, true);
      element.m_nCode = CodeInRange(NodeText(child, false), 41);
      element.m_nHandle = child->getHandle();
      record.m_elements.Add(element);
    }
    SortByCaption(record.m_elements);
    m_records.Add(record);
  }
  // Both levels must have their final order before FillTree, since the items store positions in
  // these arrays.
  SortByCaption(m_records);
  return S_OK;
}

// Without a tree window or without records the answer is -1 and the items already in the tree
// stay.
int FittingTypesPage::FillTree() {
  if (!m_hTree || !IsWindow(m_hTree) || m_records.GetSize() == 0)
    return -1;
  SendMessageW(m_hTree, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // The old items are gone, so a handle kept from before would name a deleted item.
  m_hSelected = nullptr;
  bool cut = false;
  for (int i = 0; i < m_records.GetSize(); ++i) {
    const FittingTypeRecord& record = m_records[i];
    LPARAM data = 0;
    // An index that does not fit 16 bits would name another item: such folders stay out.
    if (!PackFittingItemData(i, -1, data)) {
      cut = true;
      break;
    }
    const HTREEITEM item =
        InsertItem(m_hTree, TVI_ROOT, FittingItemText(record.m_strCaption, GetJointKindName(record.m_nCode)), data);
    // The elements are skipped when the folder's item could not be made, because a null parent
    // would put them at the root.
    for (int j = 0; item && j < record.m_elements.GetSize(); ++j) {
      const FittingElementRecord& element = record.m_elements[j];
      // The skipped element still uses up its index: with codes 3, 27 and 5 the two items carry 0
      // and 2, which match m_elements.
      if (IsHiddenElementCode(element.m_nCode))
        continue;
      if (!PackFittingItemData(i, j, data)) {
        cut = true;
        break;
      }
      InsertItem(m_hTree, item, FittingItemText(element.m_strCaption, GetElementKindName(element.m_nCode)), data);
    }
  }
  if (cut)
    Trace(u"Too many fitting folders: those beyond 65535 are not shown", __LINE__);
  SendMessageW(m_hTree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hTree, nullptr, TRUE);
  return 0;
}

void FittingTypesPage::ShowCodeMenu() {
  if (!m_hSelected || !m_hTree)
    return;
  TVITEMW read{};
  read.mask = TVIF_HANDLE | TVIF_PARAM;
  read.hItem = m_hSelected;
  if (!SendMessageW(m_hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)))
    return;
  const DWORD data = static_cast<DWORD>(read.lParam);
  // Undoes PackFittingItemData: 0xFFFF0002 is folder 2 and 0x00020005 is element 5 of folder 2.
  const int high = static_cast<int>(data >> 16);
  const int low = static_cast<int>(data & 0xFFFF);
  const bool jointKind = high == 0xFFFF;
  const int recordIndex = jointKind ? low : high;
  if (recordIndex >= m_records.GetSize())
    return;
  FittingTypeRecord& record = m_records[recordIndex];
  if (!jointKind && low >= record.m_elements.GetSize())
    return;

  KyrIntArray codes;
  // A folder is offered the joint kinds 1 to 10. An element is offered only the kinds that belong
  // to its folder's current joint kind, so changing the folder's code changes what its elements
  // can become.
  if (jointKind) {
    for (int code = 1; code <= 10; ++code)
      codes.Add(code);
  } else {
    KyrIntArray kinds;
    GetJointElementKinds(record.m_nCode, kinds);
    for (int k = 0; k < kinds.GetSize(); ++k)
      if (!IsHiddenElementCode(kinds[k]))
        codes.Add(kinds[k]);
  }
  // Nothing to offer (an element of an unknown joint kind): no menu.
  if (codes.GetSize() == 0)
    return;
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return;
  for (int k = 0; k < codes.GetSize(); ++k) {
    const KyrStringW name = jointKind ? GetJointKindName(codes[k]) : GetElementKindName(codes[k]);
    // The code itself is the command id, so TrackPopupMenu returns the chosen code directly. Ids
    // must be above 0, as 0 means that the menu was dismissed.
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(codes[k]), name);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (chosen <= 0)
    return;

  const int handle = jointKind ? record.m_nHandle : record.m_elements[low].m_nHandle;
  if (!gpKyBrowser)
    return;
  MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeByHandle(handle));
  if (!node)
    return; // deleted since it was read: left alone
  // Read anew from the node, so the item also picks up a caption changed since loading. The stored
  // caption and the sort order stay as they were.
  const KyrStringW caption = NodeText(node, true);
  const std::string digits = std::to_string(chosen);
  // Decimal digits are plain ASCII, so widening them one by one is enough: 7 becomes "7", which
  // ReadFittingCode reads back as 7.
  const std::u16string name(digits.begin(), digits.end());
  // The record and the item keep their code when the database refuses the new name.
  if (FAILED(node->setName(name.c_str())) || FAILED(node->update())) {
    Trace(u"ERRRET : ", __LINE__);
    return;
  }
  // The record must follow the database, because the next menu for an element takes its choices
  // from the folder's m_nCode.
  if (jointKind)
    record.m_nCode = chosen;
  else
    record.m_elements[low].m_nCode = chosen;
  const KyrStringW text = FittingItemText(caption, jointKind ? GetJointKindName(chosen) : GetElementKindName(chosen));
  TVITEMW write{};
  // Only the text is written, so the item keeps the packed indices in its lParam.
  write.mask = TVIF_HANDLE | TVIF_TEXT;
  write.hItem = m_hSelected;
  write.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(text));
  SendMessageW(m_hTree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&write));
}
