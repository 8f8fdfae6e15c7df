/*
 * Runs a modal picker over a specification's records. One list shows the positioned records sorted
 * by Position; unless the document type is simple or wiring, a second list shows the records that
 * share the selected row's Position value. Rows carry record ids, so a selection is resolved to a
 * record again whenever it is used. Opening the dialog attaches the controls, lays them out, fills
 * the first list and then derives the second from its selection; clicks and navigation keys repeat
 * that last step. SelectPositionRecordFromDlg seeds the ids and copies them back only when the
 * dialog ends with IDOK.
 */
#include "Editor/PositionConnectionDlg.h"

#include "Editor/SpcFieldText.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrSpcExports.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int kHostIcon = 101;
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_TT_LINK_POS";
// Pixels of this grey in the picture strip and the help bar are treated as transparent.
constexpr COLORREF kMask = RGB(192, 192, 192);

// Header pictures of the Position, Mark and Name columns.
constexpr int kPositionPicture = 4;
constexpr int kMarkPicture = 5;
constexpr int kNamePicture = 6;

CRecord* RecordOf(CSpecification* specification, int id) {
  // The specification stores only its own records (AddRecordObject refuses any other kind).
  return specification ? static_cast<CRecord*>(specification->GetRecord(id)) : nullptr;
}

// A missing record or a missing Position reads as 0, so such records sort together with those
// whose Position is 0.
LONG PositionOf(const CRecord* record) {
  const KYRVariant* value = record ? record->FindValue(SPC_FIELD_POSITION) : nullptr;
  return value ? value->GetInt() : 0;
}

// The field's display name; the caption without its leading '.' when the style gives none.
CString ColumnTitle(CSpecification* specification, int fieldId, UINT captionId) {
  KyrStringW name;
  specification->GetFieldName(&name, fieldId);
  CString title = static_cast<const WCHAR*>(name);
  // An empty name falls back to the resource caption: ".Mark" becomes "Mark", while a caption
  // without the dot is used as it is.
  if (title.IsEmpty()) {
    LoadResString(title, gTabulonModule, static_cast<int>(captionId));
    if (!title.IsEmpty() && title[0] == u'.')
      title = title.Mid(1);
  }
  return title;
}

// A row with its first cell and the record id it carries.
void InsertRow(CListCtrl& list, int row, const CString& text, int id) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(text.GetString());
  // The id passes through unsigned so that it is not sign-extended in a 64-bit lParam; readers
  // cast the item data back to int and get the same value.
  item.lParam = static_cast<LPARAM>(static_cast<unsigned>(id));
  list.InsertItem(&item);
}

// The same on the list's window, and one cell's text, as CListCtrl sends them.
void InsertRow(HWND list, int row, const CString& text, int id) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(text.GetString());
  item.lParam = static_cast<LPARAM>(static_cast<unsigned>(id));
  ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// This message takes the row from wParam and needs only the column and the text in the item, so no
// mask is set.
void SetCellText(HWND list, int row, int column, const CString& text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text.GetString());
  ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Starting at -1 includes row 0 in the search; the answer is -1 when nothing is selected.
int SelectedRow(const CListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED); }

// Out-of-range rows are ignored, so callers may pass -1 for "not found" or 0 for a list that may
// be empty.
void MarkRow(CListCtrl& list, int row) {
  if (row < 0 || row >= list.GetItemCount())
    return;
  list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(row);
}

// The keys that can move the list's selection, and after which the second list has to be rebuilt.
bool RefreshesPerformances(WPARAM key) {
  switch (key) {
  case VK_PRIOR:
  case VK_NEXT:
  case VK_END:
  case VK_HOME:
  case VK_UP:
  case VK_DOWN: return true;
  default: return false;
  }
}

} // namespace

PositionConnectionDlg::PositionConnectionDlg(CSpecification* specification, CWnd* parent)
    : CDialog(IDD_POSITION_CONNECTION, parent), m_specification(specification) {}

// The first exchange, started by CDialog::OnInitDialog, attaches both list objects to their
// windows; until then their handles are null, which Layout tests.
void PositionConnectionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_POSITION_LIST, m_positions);
  DDX_Control(pDX, IDC_POSITION_PERFORMANCES, m_performances);
}

bool PositionConnectionDlg::ShowsPerformances() const {
  const int type = m_specification ? m_specification->GetDocumentType() : 0;
  return type != SPC_DOC_SIMPLE && type != SPC_DOC_WIRING;
}

BOOL PositionConnectionDlg::OnInitDialog() {
  // Has to come first: it attaches the list controls that everything below uses.
  CDialog::OnInitDialog();
  if (gpKyContext)
    SetIcon(gpKyContext->getIcon(kHostIcon), FALSE);
  // Without its bar the dialog opens as it stands, without columns and rows.
  if (!m_toolBar.Create(this, IDC_POSITION_HELP_PLACE, IDR_SPC_HELP_BAR))
    return FALSE;
  // The bar places itself only when its pictures load.
  if (m_toolBar.LoadIDR(IDR_SPC_HELP_BAR, kMask))
    m_toolBar.Reposition();
  m_rowImages.Create(IDB_SPC_PICTURES, 12, 0, kMask);
  m_headerImages.Create(IDB_SPC_PICTURES, 12, 0, kMask);
  for (CListCtrl* list : {&m_positions, &m_performances}) {
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list->SetImageList(&m_rowImages, LVSIL_SMALL);
    if (CHeaderCtrl* header = list->GetHeaderCtrl())
      header->SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_headerImages.GetSafeHandle()));
  }
  // Column titles are read from the specification, so without one no columns are added.
  if (m_specification) {
    AddColumns(m_positions, false);
    if (ShowsPerformances())
      AddColumns(m_performances, true);
  }
  if (!ShowsPerformances())
    m_performances.ShowWindow(SW_HIDE);
  // The order matters: FillPositions selects the row of the remembered record, and
  // FillPerformances reads that selection to decide what to show.
  Layout();
  FillPositions();
  FillPerformances();
  return TRUE;
}

void PositionConnectionDlg::AddColumns(CListCtrl& list, bool withPerformance) {
  // The order of this table fixes the cell numbers used by both fill methods: 0 Position, 1 Mark,
  // 2 Name, 3 Performance. Performance stays last so that a count of 3 leaves it out; picture -1
  // means a header without an image.
  const struct {
    int field;
    UINT caption;
    int picture;
    int width;
  } columns[] = {{SPC_FIELD_POSITION, IDS_FIELD_POSITION, kPositionPicture, 30},
                 {SPC_FIELD_MARK, IDS_FIELD_MARK, kMarkPicture, 120},
                 {SPC_FIELD_NAME, IDS_FIELD_NAME, kNamePicture, 150},
                 {SPC_FIELD_PERFORMANCE, IDS_FIELD_PERFORMANCE, -1, 35}};
  const int count = withPerformance ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    const CString title = ColumnTitle(m_specification, columns[i].field, columns[i].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = columns[i].width;
    column.pszText = const_cast<LPWSTR>(title.GetString());
    column.iSubItem = i;
    if (columns[i].picture >= 0) {
      column.mask |= LVCF_IMAGE;
      column.iImage = columns[i].picture;
    }
    list.InsertColumn(i, &column);
  }
}

void PositionConnectionDlg::FillPositions() {
  m_positions.DeleteAllItems();
  if (!m_specification)
    return;
  KyrIntArray ids;
  m_specification->GetRecordIds(ids, SPC_LIST_POSITIONED, 1);
  // Each Position is read once; the stable sort keeps records of equal Position in list order.
  std::vector<std::pair<LONG, CRecord*>> rows;
  rows.reserve(static_cast<size_t>(ids.GetSize()));
  // Ids that resolve to no record are dropped here, so the loops below need no null test.
  for (int i = 0; i < ids.GetSize(); ++i)
    if (CRecord* record = RecordOf(m_specification, ids[i]))
      rows.emplace_back(PositionOf(record), record);
  // For records A, B, C with Positions 3, 1, 3 the result is B, A, C.
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const std::pair<LONG, CRecord*>& a, const std::pair<LONG, CRecord*>& b) { return a.first < b.first; });
  // Stays -1 when the remembered record is not among the rows; MarkRow then selects nothing.
  int marked = -1;
  CString text;
  // Room for every row at once, and no repainting until the list is full.
  m_positions.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(rows.size()));
  m_positions.SetRedraw(FALSE);
  {
    // The rows go straight to the list's own window procedure, and the dialog lets the list's
    // notifications pass: neither the list object nor the dialog handles anything the filling
    // sends, and every row would otherwise go through both message maps several times.
    const HWND list = m_positions.GetSafeHwnd();
    // The window handle is taken before this object exists, because unsubclassing detaches
    // m_positions and its own handle becomes null. The block ends before SetRedraw(TRUE), which
    // goes through the list object and needs it attached again.
    const RowFilling filling(*this);
    int row = 0;
    for (const auto& [position, record] : rows) {
      const int id = record->GetId();
      text.Empty();
      RecordFieldToText(m_specification, record, SPC_FIELD_POSITION, text);
      InsertRow(list, row, text, id);
      text.Empty();
      RecordFieldToText(m_specification, record, SPC_FIELD_MARK, text);
      SetCellText(list, row, 1, text);
      text.Empty();
      RecordFieldToText(m_specification, record, SPC_FIELD_NAME, text);
      // Only the '#' marks go, not the text between them: "A#12#B" is shown as "A12B".
      text.Remove(u'#');
      SetCellText(list, row, 2, text);
      if (id == m_positionRecord)
        marked = row;
      ++row;
    }
  }
  m_positions.SetRedraw(TRUE);
  // Turning redraw back on does not by itself paint the rows added meanwhile.
  m_positions.Invalidate();
  MarkRow(m_positions, marked);
}

PositionConnectionDlg::RowFilling::RowFilling(PositionConnectionDlg& dialog)
    : m_dialog(dialog), m_list(dialog.m_positions.UnsubclassWindow()) {
  // From here WindowProc swallows the position list's WM_NOTIFY messages until the destructor
  // clears the flag.
  m_dialog.m_filling = true;
}

// Every way out, exceptions included, gives the list back to its object.
PositionConnectionDlg::RowFilling::~RowFilling() {
  m_dialog.m_filling = false;
  // The handle is null when the list object had no window to give up; then there is nothing to
  // attach again.
  if (m_list)
    m_dialog.m_positions.SubclassWindow(m_list);
}

void PositionConnectionDlg::FillPerformances() {
  if (!ShowsPerformances())
    return;
  const int selected = SelectedRow(m_positions);
  // With no position selected the second list keeps the rows it has, and just its first row is
  // marked.
  if (selected < 0) {
    MarkRow(m_performances, 0);
    return;
  }
  const int id = static_cast<int>(m_positions.GetItemData(selected));
  CRecord* chosen = RecordOf(m_specification, id);
  if (!chosen)
    return;
  const LONG position = PositionOf(chosen);
  // Cleared only after the selection has resolved to a record, so the early returns above leave
  // the shown rows alone.
  m_performances.DeleteAllItems();
  KyrIntArray ids;
  m_specification->GetRecordIds(ids, SPC_LIST_ALL, 0);
  CString text;
  for (int i = 0; i < ids.GetSize(); ++i) {
    CRecord* record = RecordOf(m_specification, ids[i]);
    // The value is tested directly instead of through PositionOf, so a record without a Position
    // is left out rather than matched as 0.
    const KYRVariant* value = record ? record->FindValue(SPC_FIELD_POSITION) : nullptr;
    if (!value || value->GetInt() != position)
      continue;
    // The count before insertion is the index of the new last row, so rows keep the order in which
    // the specification gave the ids.
    const int row = m_performances.GetItemCount();
    text.Empty();
    RecordFieldToText(m_specification, record, SPC_FIELD_POSITION, text);
    InsertRow(m_performances, row, text, ids[i]);
    text.Empty();
    RecordFieldToText(m_specification, record, SPC_FIELD_MARK, text);
    m_performances.SetItemText(row, 1, text);
    text.Empty();
    RecordFieldToText(m_specification, record, SPC_FIELD_NAME, text);
    m_performances.SetItemText(row, 2, WithoutHashes(text));
    text.Empty();
    RecordFieldToText(m_specification, record, SPC_FIELD_PERFORMANCE, text);
    m_performances.SetItemText(row, 3, WithoutHashes(text));
  }
  // Browsing changes this member, but the caller's variable is written only after IDOK, so
  // cancelling leaves it as it was.
  m_positionRecord = id;
  MarkRow(m_performances, 0);
}

void PositionConnectionDlg::OnOK() {
  const int selected = SelectedRow(m_positions);
  const int id = selected < 0 ? -1 : static_cast<int>(m_positions.GetItemData(selected));
  // OK without a selected row, or with an id that no longer resolves to a record, ends as a
  // cancel. A double click on the position list comes through here too.
  if (selected < 0 || !RecordOf(m_specification, id)) {
    OnCancel();
    return;
  }
  m_positionRecord = id;
  if (ShowsPerformances()) {
    // -1 reports that no performance was chosen. In documents without the second list the member
    // keeps the id it was given.
    m_performanceRecord = -1;
    const int row = SelectedRow(m_performances);
    const int performance = row < 0 ? -1 : static_cast<int>(m_performances.GetItemData(row));
    if (row >= 0 && RecordOf(m_specification, performance))
      m_performanceRecord = performance;
  }
  EndDialog(IDOK);
}

void PositionConnectionDlg::Layout() {
  // WM_SIZE can arrive before the list objects are attached; there is nothing to arrange then.
  if (!m_positions.GetSafeHwnd())
    return;
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (!ok || !cancel)
    return;
  CRect button;
  ok->GetWindowRect(&button);
  const int h = button.Height();
  const int w = button.Width();
  CRect client;
  GetClientRect(&client);
  // With a client height of 300 and buttons 23 high, the lists end at 269. If both are shown, the
  // upper one takes 0 to 180 and the lower one 188 to 269; the buttons then run from 273 to 296,
  // leaving 4 pixels below.
  const int listsBottom = client.bottom - (h + 8);
  int lowerBottom = listsBottom;
  if (ShowsPerformances()) {
    const int positionsBottom = listsBottom - (listsBottom - client.top) / 3;
    m_positions.MoveWindow(client.left, client.top, client.Width(), positionsBottom - client.top, FALSE);
    m_performances.MoveWindow(client.left, positionsBottom + 8, client.Width(), listsBottom - positionsBottom - 8,
                              FALSE);
  } else {
    m_positions.MoveWindow(client.left, client.top, client.Width(), listsBottom - client.top, FALSE);
  }
  const int top = lowerBottom + 4;
  // The buttons are placed from the right edge inwards: in a client 400 wide with buttons 75 wide,
  // Cancel spans 321 to 396 and OK 234 to 309, a gap of 12.
  const int cancelRight = client.right - 4;
  cancel->MoveWindow(cancelRight - w, top, w, h, FALSE);
  const int okRight = cancelRight - (w + 12);
  ok->MoveWindow(okRight - w, top, w, h, FALSE);
  if (CWnd* place = GetDlgItem(IDC_POSITION_HELP_PLACE)) {
    CRect placeRect;
    place->GetWindowRect(&placeRect);
    place->MoveWindow(4, top, placeRect.Width(), placeRect.Height(), FALSE);
  }
  // The moves above pass FALSE for repainting, so the whole dialog is painted once here.
  Invalidate();
  UpdateWindow();
}

void PositionConnectionDlg::ShowHelp() {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
}

BOOL PositionConnectionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_SPC_HELP) {
    ShowHelp();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL PositionConnectionDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == static_cast<UINT_PTR>(IDC_POSITION_LIST)) {
    if (header->code == NM_CLICK) {
      FillPerformances();
      if (pResult)
        *pResult = 0;
      return TRUE;
    }
    if (header->code == NM_DBLCLK) {
      // EndDialog only marks the modal loop to finish, so the dialog object is still alive for the
      // lines after this call.
      OnOK();
      if (pResult)
        *pResult = 0;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL PositionConnectionDlg::PreTranslateMessage(MSG* pMsg) {
  // Consuming the key here keeps the same press from also producing a WM_HELP, which WindowProc
  // would answer with help a second time.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
    ShowHelp();
    return TRUE;
  }
  // The list moves its selection first, so the performances shown are those of the row the key
  // went to.
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_positions.GetSafeHwnd() && RefreshesPerformances(pMsg->wParam)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
    FillPerformances();
    // The message has already been dispatched above; TRUE stops the message loop from dispatching
    // it again.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT PositionConnectionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // While the position list takes its rows its notifications (insertions) concern no handler.
  if (message == WM_NOTIFY && m_filling && static_cast<UINT_PTR>(wParam) == static_cast<UINT_PTR>(IDC_POSITION_LIST))
    return 0;
  if (message == WM_SIZE) {
    LRESULT result = 0;
    // The base class sees only sizes with both width and height non-zero, which excludes a
    // minimized window; Layout runs in either case.
    if (LOWORD(lParam) && HIWORD(lParam))
      result = CDialog::WindowProc(message, wParam, lParam);
    Layout();
    return result;
  }
  if (message == WM_VKEYTOITEM && LOWORD(wParam) == VK_F1) {
    ShowHelp();
    // For WM_VKEYTOITEM, -2 tells the list box that the key was fully handled and it should do
    // nothing more.
    return -2;
  }
  if (message == WM_HELP) {
    ShowHelp();
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// The host binds the picker through the contract's type.
static_assert(std::is_same_v<decltype(&SelectPositionRecordFromDlg), PFN_SelectPositionRecordFromDlg>);

// Either pointer may be null: that id is then neither seeded nor returned. On a false result
// neither variable is written.
bool SelectPositionRecordFromDlg(CSpecification* specification, int* positionRecord, int* performanceRecord) {
  // The scope puts the previous resource module back on every way out, exceptions included.
  const TabulonResourceScope resources;
  CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
  PositionConnectionDlg dialog(specification, parent);
  if (positionRecord)
    dialog.m_positionRecord = *positionRecord;
  if (performanceRecord)
    dialog.m_performanceRecord = *performanceRecord;
  if (dialog.DoModal() != IDOK)
    return false;
  if (positionRecord)
    *positionRecord = dialog.m_positionRecord;
  if (performanceRecord)
    *performanceRecord = dialog.m_performanceRecord;
  return true;
}
