#include "Pipe2DDlg/Pipe3DModifyDialog.h"

#include "PipeVocabulary.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyCore.h>
#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <KyrDebug.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const WCHAR* kPlacementKey = u"Pipe3dModifyCreateDialog";
constexpr const WCHAR* kSettingsSection = u"KYR_Ductora";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_PIPE3D_MODIFY_DLG";
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr int kAlignTools[4] = {ID_P3M_PERPENDICULAR, ID_P3M_PARALLEL, ID_P3M_DISTANCE, ID_P3M_EDGE};
constexpr DWORD kCurrentLine = 0xFFFFFF, kCurrentTube = 0xFF0000, kLine = 0, kTube = 0xFFFF;
constexpr int kPreviewKinds[6][2] = {{P3A_PATH_LINES, KYRGEOM_LINE},   {P3A_PATH_ARCS, KYRGEOM_ARC},
                                     {P3A_PATH_TORI, KYRGEOM_TORUS},   {P3A_PATH_CYLINDERS, KYRGEOM_CYLINDER},
                                     {P3A_PATH_POINTS, KYRGEOM_POINT}, {P3A_PATH_LABELS, KYRGEOM_TEXT}};

// The offset edit 1253: a dialog pump that hands keys to the dialog manager (which would press
// OK on Enter) still reaches the dialog's rules for Enter and Escape here.
class COffsetEdit : public CEdit {
protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE)
      return DLGC_WANTALLKEYS | DLGC_HASSETSEL;
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE))
      if (CWnd* parent = GetParent()) {
        MSG msg{};
        msg.hwnd = m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = wParam;
        if (parent->PreTranslateMessage(&msg))
          return 0;
      }
    return CEdit::WindowProc(message, wParam, lParam);
  }
};

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

HIMAGELIST LoadImages(UINT bitmap, int cx, int cy, int count) {
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 0);
  if (!list)
    return nullptr;
  if (HBITMAP picture = KyCoreLoadBitmap(ModuleInstance, bitmap)) {
    ImageList_AddMasked(list, picture, kMask);
    ::DeleteObject(picture);
  }
  return list;
}

TBBUTTON Button(int image, int command, BYTE style = TBSTYLE_BUTTON) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

constexpr double kPi = 3.14159265358979323846;

bool PointIsFinite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  return length > 1e-12 ? v / length : KyGeVector3d(0.0, 0.0, 0.0);
}

// The end of the arc that lies on the segment towards the point: of its two ends, the one
// whose direction seen from `from` is nearer to the direction from `from` to `towards`.
KyGePoint3d ArcEndOnSegment(const KyGeCircArc3d& arc, const KyGePoint3d& from, const KyGePoint3d& towards) {
  const KyGeVector3d want = towards - from;
  const auto angle = [&](const KyGePoint3d& p) {
    const KyGeVector3d d = p - from;
    const double l = d.length() * want.length();
    if (!(l > 1e-24))
      return 0.0;
    double c = d.dotProduct(want) / l;
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return std::acos(c);
  };
  const KyGePoint3d a = arc.startPoint(), b = arc.endPoint();
  return angle(a) <= angle(b) ? a : b;
}

// The preview item i of the array, the six path arrays grown by one item each (of their
// kinds) until the index is below their last item.
KyrEntityGeometry& PreviewItem(int array, int index) {
  kyrGeomEntArray* arrays = gPipe3DCommand.arrays;
  while (arrays[array].GetSize() - 1 <= index) {
    for (const auto& kind : kPreviewKinds) {
      kyrGeomEntArray& a = arrays[kind[0]];
      KyrEntityGeometry item;
      item.setType(kind[1]);
      if (kind[0] == P3A_PATH_LABELS) {
        KyrStringW label;
        label.Format(u"%d", static_cast<int>(a.GetSize()) + 1);
        item.setText(KyGePoint3d(), label, 3.0);
      }
      a.Add(item);
    }
    gPipe3DCommand.SetPreviewGeometryTypes();
  }
  return arrays[array][index];
}

// The seam the 3D pipe command holds: the dialog behind it, made and ended with it.
class ModifySeam final : public CPipe3DModifyDialog {
public:
  ModifySeam() : m_dialog(new CPipe3DModifyDlg(nullptr, false)) {}
  ~ModifySeam() override { delete m_dialog; }
  ModifySeam(const ModifySeam&) = delete;
  ModifySeam& operator=(const ModifySeam&) = delete;

  bool Create(HWND parent) override {
    m_dialog->SetTools(gPipe3DCommand.tools);
    return m_dialog->Create(IDD_PIPE3D_MODIFY, CWnd::FromHandle(parent)) != FALSE;
  }
  bool Initialize(const KyGeVector3d& startDir) override {
    CManipulationTools* t = m_dialog->Tools();
    if (!t)
      return false;
    return m_dialog->Initialize(startDir, t->m_endDir, t->m_startPoint, t->m_endPoint);
  }
  void Show() override {
    if (m_dialog->GetSafeHwnd())
      m_dialog->ShowWindow(SW_SHOW);
  }
  void DestroyWindow() override {
    if (m_dialog->GetSafeHwnd())
      m_dialog->DestroyWindow();
  }
  void Close() override {
    if (m_dialog->GetSafeHwnd())
      m_dialog->SendMessage(WM_COMMAND, IDOK, 0);
  }
  void OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) override {
    m_dialog->OnPickInput(cursor, view);
  }
  void AlignToFace(const KyGePoint3d& point, const KyGeVector3d& vector, int kind) override {
    if (kind == KYRGEOM_LINE)
      m_dialog->AlignToFace(KyGePlane(), vector, point);
    else
      m_dialog->AlignToFace(KyGePlane(point, vector), KyGeVector3d(), point);
  }
  void SetUcsAxes(const KyGePlane& plane, const KyGeVector3d& line) override {
    m_dialog->SetUcsAxes(line, plane.normal());
  }
  void CheckAlignButton() override { m_dialog->CheckAlignButton(); }
  void EnableControl(int id, bool enable) override {
    if (m_dialog->GetSafeHwnd())
      ::EnableWindow(::GetDlgItem(m_dialog->GetSafeHwnd(), id), enable ? TRUE : FALSE);
  }
  void Refresh() override {
    if (m_dialog->GetSafeHwnd())
      m_dialog->UpdateWindow();
  }

private:
  CPipe3DModifyDlg* m_dialog;
};

} // namespace

CPipe3DModifyDialog* CreatePipe3DModifyDialog() { return new ModifySeam; }

CPipe3DModifyDlg::CPipe3DModifyDlg(CWnd* parent, bool keepRows)
    : CDialog(IDD_PIPE3D_MODIFY, parent), m_keepRows(keepRows), m_tools(gPipe3DCommand.tools) {}

CPipe3DModifyDlg::~CPipe3DModifyDlg() {
  if (GetSafeHwnd())
    CDialog::DestroyWindow();
  delete m_pList;
  delete m_offsetEdit;
  for (HIMAGELIST& list : m_images)
    if (list) {
      ImageList_Destroy(list);
      list = nullptr;
    }
}

// ---- The window ----

void CPipe3DModifyDlg::CreateToolbars() {
  m_images[0] = LoadImages(IDB_P3M_ALIGN, 20, 20, 4);
  m_images[1] = LoadImages(IDB_P3M_PREVIOUS, 16, 15, 1);
  m_images[2] = LoadImages(IDB_P3M_NEXT, 16, 15, 1);
  m_images[3] = LoadImages(IDB_P3M_HELP, 16, 15, 2);
  m_images[4] = LoadImages(IDB_P3M_UCS, 20, 20, 2);
  m_images[5] = LoadImages(IDB_P3M_ALIGN_END, 20, 20, 2);
  m_images[6] = LoadImages(IDB_P3M_LENGTH, 20, 16, 1);
  const TBBUTTON align[] = {Button(0, ID_P3M_PERPENDICULAR, TBSTYLE_CHECK), Button(1, ID_P3M_PARALLEL, TBSTYLE_CHECK),
                            Button(2, ID_P3M_DISTANCE, TBSTYLE_CHECK), Button(3, ID_P3M_EDGE, TBSTYLE_CHECK)};
  const TBBUTTON previous[] = {Button(0, ID_P3M_PREVIOUS)};
  const TBBUTTON next[] = {Button(0, ID_P3M_NEXT)};
  const TBBUTTON help[] = {Button(0, ID_P3M_HELP), Button(1, ID_P2D_BASE)};
  const TBBUTTON ucs[] = {Button(0, ID_P3M_UCS, TBSTYLE_CHECK), Button(1, ID_P3M_EXPORT)};
  const TBBUTTON alignEnd[] = {Button(0, ID_P3M_ALIGN_END, TBSTYLE_CHECK)};
  m_alignBar = CreateToolbarInPlace(m_hWnd, align, 4, IDC_P3M_ALIGN_BAR, m_images[0], nullptr);
  if (m_alignBar)
    InsertToolbarSeparator(m_alignBar, 4);
  m_prevBar = CreateToolbarInPlace(m_hWnd, previous, 1, IDC_P3M_PREVIOUS_BAR, m_images[1], nullptr);
  m_nextBar = CreateToolbarInPlace(m_hWnd, next, 1, IDC_P3M_NEXT_BAR, m_images[2], nullptr);
  m_helpBar = CreateToolbarInPlace(m_hWnd, help, 2, IDC_P3M_HELP_BAR, m_images[3], nullptr);
  m_ucsBar = CreateToolbarInPlace(m_hWnd, ucs, 2, IDC_P3M_UCS_BAR, m_images[4], nullptr);
  m_alignEndBar = CreateToolbarInPlace(m_hWnd, alignEnd, 1, IDC_P3M_ALIGN_END_BAR, m_images[5], nullptr);
  // The window layer makes no icon out of an image list: the length icon's list is kept,
  // its static stays empty.
}

void CPipe3DModifyDlg::PlaceToolbars() {
  if (!m_hWnd)
    return;
  const std::pair<HWND, int> bars[] = {{m_alignBar, IDC_P3M_ALIGN_BAR}, {m_prevBar, IDC_P3M_PREVIOUS_BAR},
                                       {m_nextBar, IDC_P3M_NEXT_BAR},   {m_helpBar, IDC_P3M_HELP_BAR},
                                       {m_ucsBar, IDC_P3M_UCS_BAR},     {m_alignEndBar, IDC_P3M_ALIGN_END_BAR}};
  for (const auto& [bar, place] : bars) {
    HWND placeholder = ::GetDlgItem(m_hWnd, place);
    if (!bar || !placeholder)
      continue;
    RECT r;
    GetChildRect(m_hWnd, placeholder, &r);
    ::SetWindowPos(bar, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

BOOL CPipe3DModifyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  RECT r;
  GetWindowRect(&r);
  m_minWidth = r.right - r.left;
  m_minHeight = r.bottom - r.top;
  CreateToolbars();
  m_alignEnd = true;
  if (gpKyContext) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(IDI_P3M_HOST_ICON)));
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
      section->restoreWindowPlacement(kPlacementKey, this);
      section->release();
    }
  }
  m_pList = new CPathListCtrl;
  m_pList->SubclassDlgItem(IDC_P3M_LIST, this);
  m_offsetEdit = new COffsetEdit;
  m_offsetEdit->SubclassDlgItem(IDC_P3M_OFFSET, this);
  m_pList->InitColumns();
  SetWindowText(Text(IDS_P2D_CAPTION));
  m_segmentEdit = ::GetDlgItem(m_hWnd, IDC_P3M_SEGMENT);
  SetDlgItemText(IDC_P3M_SEGMENT, u"2");
  m_segment = 2;
  m_pList->SetSegmentRows(1, 2);
  SetDlgItemText(IDC_P3M_OFFSET, u"0.0");
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3M_OFFSET), FALSE);
  if (m_toolTip.Create(this)) {
    const KyrStringW length = Text(IDS_P3M_PIPE_LENGTH), offset = Text(IDS_P3M_ALIGN_OFFSET);
    const std::pair<int, const WCHAR*> tools[] = {{IDC_P3M_LENGTH_ICON, length},
                                                  {IDC_P3M_LENGTH, length},
                                                  {IDC_P3M_OFFSET_LABEL, offset},
                                                  {IDC_P3M_OFFSET, offset}};
    for (const auto& [id, text] : tools) {
      HWND child = ::GetDlgItem(m_hWnd, id);
      if (!child)
        continue;
      RECT rect;
      GetChildRect(m_hWnd, child, &rect);
      m_toolTip.AddTool(this, text, &rect, static_cast<UINT_PTR>(id));
    }
    m_toolTip.Activate(TRUE);
  }
  m_ready = true;
  // The host's layout service moves the placeholders as the dialog grows; the bars follow them.
  if (gKyDialogLayout)
    gKyDialogLayout->attachDialog(m_hWnd, IDD_PIPE3D_MODIFY, TRUE, nullptr, 1, TRUE, 0);
  PlaceToolbars();
  return TRUE;
}

void CPipe3DModifyDlg::OnDestroyWindow() {
  if (m_offsetEdit) {
    m_offsetEdit->UnsubclassWindow();
    delete m_offsetEdit;
    m_offsetEdit = nullptr;
  }
  if (m_pList) {
    m_pList->Clear();
    m_pList->UnsubclassWindow();
    delete m_pList;
    m_pList = nullptr;
  }
  if (m_icon) {
    ::DestroyIcon(m_icon);
    m_icon = nullptr;
  }
  for (HIMAGELIST& list : m_images)
    if (list) {
      ImageList_Remove(list, -1);
      ImageList_Destroy(list);
      list = nullptr;
    }
  for (HWND* bar : {&m_alignBar, &m_prevBar, &m_nextBar, &m_helpBar, &m_ucsBar, &m_alignEndBar}) {
    if (*bar)
      ::DestroyWindow(*bar);
    *bar = nullptr;
  }
  if (m_toolTip.GetSafeHwnd())
    m_toolTip.DestroyWindow();
  m_ready = false;
}

LRESULT CPipe3DModifyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE: PlaceToolbars(); break;
  case WM_GETMINMAXINFO:
    if (m_minWidth > 0 && m_minHeight > 0) {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = m_minWidth;
      info->ptMinTrackSize.y = m_minHeight;
      info->ptMaxTrackSize.x = m_minWidth;
    }
    break;
  case WM_DESTROY: OnDestroyWindow(); break;
  case WM_MEASUREITEM:
    if (wParam == IDC_P3M_LIST && m_pList) {
      m_pList->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      return TRUE;
    }
    break;
  case WM_NOTIFY:
    if (reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
      return LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    break;
  case WM_HELP:
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, m_hWnd);
    return TRUE;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case 0x0207: // middle button down and up
  case 0x0208:
    if (m_toolTip.GetSafeHwnd()) {
      MSG msg{m_hWnd, message, wParam, lParam, 0, {}};
      m_toolTip.RelayEvent(&msg);
    }
    break;
  case WM_PATHLIST_CELLCHANGED: ShowPreview(); break;
  case WM_PATHLIST_POINTINSERTED:
    if (m_tools && lParam) {
      KyGePoint3d p = *reinterpret_cast<const KyGePoint3d*>(lParam);
      EditToWorld(p);
      const int at = static_cast<int>(wParam);
      if (at >= 0 && at <= m_tools->m_points.GetSize())
        m_tools->m_points.InsertAt(at, p);
    }
    break;
  case WM_PATHLIST_POINTDELETED:
    if (m_tools) {
      const int at = static_cast<int>(wParam);
      if (at >= 0 && at < m_tools->m_points.GetSize())
        m_tools->m_points.RemoveAt(at);
    }
    OnSegmentNumberChange();
    break;
  default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CPipe3DModifyDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_F2 || msg->wParam == VK_F3 || msg->wParam == VK_F4) {
      if (HWND parent = ::GetParent(m_hWnd))
        ::SetFocus(parent);
    } else if (msg->hwnd == ::GetDlgItem(m_hWnd, IDC_P3M_OFFSET)) {
      if (msg->wParam == VK_ESCAPE) {
        SetFocus();
        return TRUE;
      }
      if (msg->wParam == VK_RETURN) {
        ::GetWindowTextW(msg->hwnd, m_offsetText, 128);
        ApplyTypedOffset(m_offsetText);
        return TRUE;
      }
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

BOOL CPipe3DModifyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == static_cast<int>(IDC_P3M_SEGMENT) && code == EN_CHANGE) {
    OnSegmentNumberChange();
    return TRUE;
  }
  switch (id) {
  case ID_P3M_PREVIOUS: StepSegment(-1); return TRUE;
  case ID_P3M_NEXT: StepSegment(1); return TRUE;
  case ID_P3M_PERPENDICULAR: PressAlignTool(id, 0); return TRUE;
  case ID_P3M_PARALLEL: PressAlignTool(id, 1); return TRUE;
  case ID_P3M_DISTANCE: PressAlignTool(id, 2); return TRUE;
  case ID_P3M_EDGE: PressAlignTool(id, 3); return TRUE;
  case ID_P3M_UCS: PressUcsTool(); return TRUE;
  case ID_P3M_ALIGN_END:
  case ID_P3M_ALIGN_START: ToggleAlignEnd(); return TRUE;
  case ID_P2D_BASE: BaseParameters(); return TRUE;
  case ID_P3M_EXPORT: ExportBending(); return TRUE;
  case ID_P3M_HELP:
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, m_hWnd);
    return TRUE;
  default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPipe3DModifyDlg::OnOK() {
  if (AcceptEdit() == 0)
    return;
  CDialog::OnOK();
}

void CPipe3DModifyDlg::OnCancel() {
  CancelEdit();
  CDialog::OnCancel();
}

// ---- Segments and tools ----

void CPipe3DModifyDlg::StepSegment(int by) {
  WCHAR text[129] = {};
  ::GetWindowTextW(m_segmentEdit, text, 128);
  std::string narrow;
  for (const WCHAR* c = text; *c; ++c)
    narrow += *c < 128 ? static_cast<char>(*c) : '?';
  int v = 0;
  if (std::sscanf(narrow.c_str(), "%d", &v) != 1)
    return;
  if ((by > 0 && v == INT_MAX) || (by < 0 && v == INT_MIN))
    return;
  KyrStringW out;
  out.Format(u"%d", v + by);
  ::SetWindowTextW(m_segmentEdit, out);
}

void CPipe3DModifyDlg::OnSegmentNumberChange() {
  if (!m_ready || !m_segmentEdit)
    return;
  WCHAR text[129] = {};
  ::GetWindowTextW(m_segmentEdit, text, 128);
  std::string narrow;
  for (const WCHAR* c = text; *c; ++c)
    narrow += *c < 128 ? static_cast<char>(*c) : '?';
  int v = 0;
  if (narrow.empty() || std::sscanf(narrow.c_str(), "%d", &v) != 1)
    return;
  const int n = m_pList ? m_pList->RowCount() : 0;
  int s = v;
  if (v > n - 2)
    s = 2;
  else if (v < 2)
    s = n - 2;
  if (s != v) {
    KyrStringW out;
    out.Format(u"%d", s);
    ::SetWindowTextW(m_segmentEdit, out);
  }
  m_segment = s;
  if (m_pList) {
    m_pList->SetSegmentRows(s - 1, s);
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
      m_pList->SetItemText(i, 0, m_pList->GetItemText(i, 0));
    m_pList->UpdateWindow();
  }
  ShowPreview();
}

void CPipe3DModifyDlg::UpdateSegmentTools() {
  if (!m_hWnd)
    return;
  const bool on = (m_pList ? m_pList->RowCount() : 0) > 4;
  if (m_prevBar)
    SetToolbarButtonEnabled(m_prevBar, ID_P3M_PREVIOUS, on);
  if (m_nextBar)
    SetToolbarButtonEnabled(m_nextBar, ID_P3M_NEXT, on);
  if (m_segmentEdit)
    ::EnableWindow(m_segmentEdit, on ? TRUE : FALSE);
}

void CPipe3DModifyDlg::EndCellEdit() {
  if (!m_pList)
    return;
  m_pList->CloseEditor();
  if (m_pList->GetSafeHwnd())
    m_pList->SetFocus();
}

void CPipe3DModifyDlg::PressAlignTool(int command, int mode) {
  EndCellEdit();
  m_alignMode = mode;
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  const bool checked = m_alignBar && IsToolbarButtonChecked(m_alignBar, command);
  if (checked) {
    c.pickMode = mode == 3 ? 9 : 6;
    for (int other : kAlignTools)
      if (other != command)
        SetToolbarButtonChecked(m_alignBar, other, false);
    if (m_ucsBar)
      SetToolbarButtonChecked(m_ucsBar, ID_P3M_UCS, false);
  } else {
    c.pickMode = 1;
  }
  c.restart = 1;
  if (c.monitor)
    c.monitor->cancelPick();
}

void CPipe3DModifyDlg::PressUcsTool() {
  EndCellEdit();
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  if (m_ucsBar && IsToolbarButtonChecked(m_ucsBar, ID_P3M_UCS)) {
    CheckAlignButton();
    c.pickMode = 2;
  } else {
    c.pickMode = 1;
  }
  c.restart = 1;
  if (c.monitor)
    c.monitor->cancelPick();
}

void CPipe3DModifyDlg::CheckAlignButton() {
  if (m_alignBar && m_alignMode >= 0 && m_alignMode <= 3)
    SetToolbarButtonChecked(m_alignBar, kAlignTools[m_alignMode], false);
}

void CPipe3DModifyDlg::ToggleAlignEnd() {
  const int a = m_alignEnd ? ID_P3M_ALIGN_START : ID_P3M_ALIGN_END;
  m_alignEnd = !m_alignEnd;
  if (!m_alignEndBar)
    return;
  SetToolbarButtonCommandId(m_alignEndBar, 0, a);
  SetToolbarButtonImage(m_alignEndBar, a, a == ID_P3M_ALIGN_START ? 1 : 0);
  SetToolbarButtonChecked(m_alignEndBar, a, a == ID_P3M_ALIGN_START);
}

// The current segment n (engine points n - 1 to n) with its neighbours, for the alignments.
struct CPipe3DModifyDlg::Segment {
  int n = 0, count = 0;
  KyGePoint3d p0, p1, p2, p3;
  double r1 = 0.0, r2 = 0.0;
};

// Only an inner segment moves: the first and the last keep the pipe's end directions.
bool CPipe3DModifyDlg::CurrentSegment(Segment& s) const {
  if (!m_tools)
    return false;
  const CManipulationTools& t = *m_tools;
  const int c = t.m_points.GetSize();
  if (t.m_rows.GetSize() != c || m_segment < 2 || m_segment + 1 >= c)
    return false;
  s.n = m_segment;
  s.count = c;
  s.p0 = t.m_points[s.n - 2];
  s.p1 = t.m_points[s.n - 1];
  s.p2 = t.m_points[s.n];
  s.p3 = t.m_points[s.n + 1];
  s.r1 = t.m_rows[s.n - 1].radius;
  s.r2 = t.m_rows[s.n].radius;
  return true;
}

// How far the neighbours may shrink: the far end of the next bend on each side, plus a
// minimum straight. A corner there without a bend leaves the point itself.
void CPipe3DModifyDlg::LimitPoints(const Segment& s, KyGePoint3d& p0, KyGePoint3d& p3) const {
  const CManipulationTools& t = *m_tools;
  p0 = s.p0;
  p3 = s.p3;
  KyGePoint3d end;
  if (s.n > 2 && FilletTangentPoint(t.m_points[s.n - 3], t.m_points[s.n - 2], t.m_points[s.n - 1],
                                    t.m_rows[s.n - 2].radius, 2, end) == 0)
    p0 = end + Unit(s.p1 - end) * t.m_minStraight;
  if (s.count - s.n > 2 && FilletTangentPoint(t.m_points[s.n], t.m_points[s.n + 1], t.m_points[s.n + 2],
                                              t.m_rows[s.n + 1].radius, 1, end) == 0)
    p3 = end + Unit(s.p2 - end) * t.m_minStraight;
}

// The segment moved into the plane g, its ends A and B sliding along the neighbouring legs:
// both legs keep their direction, the bends fit and keep their side, and a minimum straight
// stays between them.
bool CPipe3DModifyDlg::ShiftFits(const Segment& s, const KyGePlane& g, bool tracking, KyGePoint3d& a,
                                 KyGePoint3d& b) const {
  const KyGeVector3d u1 = Unit(s.p1 - s.p0), u2 = Unit(s.p2 - s.p3);
  if (!g.intersectWith(KyGeLine3d(s.p0, s.p1), a, gPipeTol) || !g.intersectWith(KyGeLine3d(s.p3, s.p2), b, gPipeTol))
    return false;
  if (!PointIsFinite(a) || !PointIsFinite(b))
    return false;
  KyGePoint3d q0, q3;
  LimitPoints(s, q0, q3);
  const KyGePoint3d from0 = tracking ? s.p0 : q0, from3 = tracking ? s.p3 : q3;
  if (!IsEqualVectorTol(Unit(a - from0), u1, 1e-4) || !IsEqualVectorTol(Unit(b - from3), u2, 1e-4))
    return false;
  const double lmin = m_tools->m_minStraight;
  double length = 0.0;
  if (!FilletFits(q0, a, b, s.r1, lmin, length) || !FilletFits(a, b, q3, s.r2, lmin, length))
    return false;
  const KyGeVector3d now = Unit(s.p2 - s.p1), axis = u1.crossProduct(now);
  const auto turn = [&](const KyGeVector3d& to) {
    const double angle = u1.angleTo(to, axis);
    return angle > kPi ? angle - 2.0 * kPi : angle;
  };
  if ((turn(Unit(b - a)) >= 0.0) != (turn(now) >= 0.0))
    return false;
  KyGePoint3d k, m;
  if (FilletTangentPoint(q0, a, b, s.r1, 2, k) != 0 || FilletTangentPoint(a, b, q3, s.r2, 1, m) != 0)
    return false;
  return IsEqualVectorTol(Unit(m - k), Unit(b - a), 1e-4) && k.distanceTo(m) >= lmin;
}

// The moved engine points take their places; their rows, and every row measured from a moved
// point, are measured again from the engine's points, so that no other point moves.
void CPipe3DModifyDlg::MovePoints(int first, const KyGePoint3d& p, int second, const KyGePoint3d& q) {
  CManipulationTools& t = *m_tools;
  t.m_points[first] = p;
  if (second >= 0)
    t.m_points[second] = q;
  const int c = t.m_points.GetSize();
  for (int i = 0; i < t.m_rows.GetSize() && i < c; ++i) {
    PathRow& row = t.m_rows.GetData()[i];
    const int base = row.ucsLink - 1 >= 0 && row.ucsLink - 1 < c ? row.ucsLink - 1 : 0;
    const bool moved = i == first || i == second, measured = base == first || (second >= 0 && base == second);
    if (!moved && !measured)
      continue;
    KyGePoint3d at = t.m_points[i], from = LinkedPoint(row.ucsLink);
    const KyGeVector3d d = WorldToEdit(at) - WorldToEdit(from);
    row.x = d.x;
    row.y = d.y;
    row.z = d.z;
    row.distance = d.length();
  }
  Fill();
  ShowPreview();
}

void CPipe3DModifyDlg::AlignToFace(const KyGePlane& face, const KyGeVector3d& edge, const KyGePoint3d&) {
  Segment s;
  if (!CurrentSegment(s) || m_alignMode < 0 || m_alignMode > 3) {
    CheckAlignButton();
    return;
  }
  const CManipulationTools& t = *m_tools;
  const KyGeVector3d normal = face.normal();
  const KyGeVector3d startDir = Unit(t.m_points[1] - t.m_points[0]);
  const KyGeVector3d endDir = Unit(t.m_points[s.count - 2] - t.m_points[s.count - 1]);
  KyGePoint3d q0 = s.p0, q3 = s.p3;
  if (m_alignMode != 3) {
    if (normal.length() < 1e-12) {
      CheckAlignButton();
      return;
    }
    LimitPoints(s, q0, q3);
    m_facePlane = face;
  }
  KyGePoint3d q;
  bool found = false;
  switch (m_alignMode) {
  case 0:
    found = m_alignEnd ? KyGeLine3d(s.p3, s.p2).intersectWith(KyGeLine3d(s.p1, normal), q, gPipeTol)
                       : KyGeLine3d(s.p0, s.p1).intersectWith(KyGeLine3d(s.p2, normal), q, gPipeTol);
    if (!found) {
      if (gpKyContext)
        gpKyContext->showMessage(Text(IDS_P3M_NOT_PERPENDICULAR), 0);
      CheckAlignButton();
      return;
    }
    break;
  case 1:
  case 2:
    found = m_alignEnd ? KyGePlane(s.p1, normal).intersectWith(KyGeLine3d(s.p2, s.p3), q, gPipeTol)
                       : KyGePlane(s.p2, normal).intersectWith(KyGeLine3d(s.p0, s.p1), q, gPipeTol);
    break;
  default: {
    const KyGeVector3d w = Unit(s.p2 - s.p1), e = Unit(edge);
    if (w.length() == 0.0 || e.length() == 0.0)
      break;
    const KyGeVector3d near = w.angleTo(e) < w.angleTo(-e) ? e : -e;
    const double length = s.p1.distanceTo(s.p2);
    q = m_alignEnd ? s.p1 + near * length : s.p2 - near * length;
    found = true;
  }
  }
  if (!found || !PointIsFinite(q)) {
    CheckAlignButton();
    return;
  }
  const double lmin = t.m_minStraight;
  double length = 0.0;
  const bool fits = m_alignEnd
                        ? FilletFits(q0, s.p1, q, s.r1, lmin, length) && FilletFits(s.p1, q, q3, s.r2, lmin, length)
                        : FilletFits(q3, s.p2, q, s.r2, lmin, length) && FilletFits(s.p2, q, q0, s.r1, lmin, length);
  const KyGePoint3d a = m_alignEnd ? s.p1 : q, b = m_alignEnd ? q : s.p2;
  KyGePoint3d d, g;
  const int moved = m_alignEnd ? s.n : s.n - 1;
  bool keeps = fits && FilletTangentPoint(q0, a, b, s.r1, 2, d) == 0 && FilletTangentPoint(a, b, q3, s.r2, 1, g) == 0 &&
               d.distanceTo(g) >= lmin;
  if (keeps && moved == 1)
    keeps = IsEqualVectorTol(Unit(q - t.m_points[0]), startDir, 1e-4);
  if (keeps && moved == s.count - 2)
    keeps = IsEqualVectorTol(Unit(q - t.m_points[s.count - 1]), endDir, 1e-4);
  if (!keeps) {
    CheckAlignButton();
    return;
  }
  MovePoints(moved, q, -1, q);
  if (m_alignMode != 2) {
    CheckAlignButton();
    return;
  }
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  c.restart = 1;
  c.distanceOrAlign = 1;
  c.pickMode = 1;
  if (c.monitor)
    c.monitor->cancelPick();
  if (m_hWnd)
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3M_OFFSET), TRUE);
}

void CPipe3DModifyDlg::OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) {
  Segment s;
  if (!gPipe3DCommand.distanceOrAlign || !CurrentSegment(s) || !PointIsFinite(cursor))
    return;
  const KyGePoint3d on = m_alignEnd ? s.p1 : s.p2;
  const KyGeVector3d along = m_alignEnd ? Unit(s.p1 - s.p0) : Unit(s.p2 - s.p3);
  KyGePoint3d l;
  ProjectPointOnLine(on, along, cursor, l);
  // Seen along the view, the cursor's place on the leg: a view along the leg shows no place.
  const double d = -(view.x * cursor.x + view.y * cursor.y + view.z * cursor.z);
  KyGePoint3d m = on, o = l;
  if (!ProjectPointOnPlane(view.x, view.y, view.z, d, m) || !ProjectPointOnPlane(view.x, view.y, view.z, d, o))
    return;
  const KyGeVector3d towards = Unit(o - m);
  KyGePoint3d p;
  if (towards.length() == 0.0 || !KyGePlane(cursor, towards).intersectWith(KyGeLine3d(on, along), p, gPipeTol))
    return;
  KyGePoint3d a, b;
  if (!ShiftFits(s, KyGePlane(p, m_facePlane.normal()), true, a, b))
    return;
  KyGePoint3d q0, q3;
  LimitPoints(s, q0, q3);
  double offset = m_facePlane.distanceTo(a);
  if (m_facePlane.signedDistanceTo(q0) * m_facePlane.signedDistanceTo(a) < 0.0)
    offset = -offset;
  MovePoints(s.n - 1, a, s.n, b);
  if (m_hWnd) {
    KyrStringW text;
    text.Format(u"%.4lf", offset);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_P3M_OFFSET);
    ::SetWindowTextW(edit, text);
    ::UpdateWindow(edit);
  }
}

int CPipe3DModifyDlg::ApplyAlignOffset(double x) {
  Segment s;
  if (!std::isfinite(x) || !CurrentSegment(s))
    return -1;
  const KyGeVector3d normal = m_facePlane.normal();
  const KyGePoint3d o = m_facePlane.pointOnPlane();
  // The offset counts towards the pipe's start side of the face.
  const double h = m_facePlane.distanceTo(s.p0);
  const KyGePoint3d v = h < KyGePlane(o + normal, normal).distanceTo(s.p0) ? o - normal * x : o + normal * x;
  KyGePoint3d a, b;
  if (!PointIsFinite(v) || !ShiftFits(s, KyGePlane(v, normal), false, a, b))
    return -1;
  MovePoints(s.n - 1, a, s.n, b);
  return 0;
}

bool CPipe3DModifyDlg::ApplyTypedOffset(const WCHAR* text) {
  double x = 0.0;
  if (!ParseOffsetText(text, x) || ApplyAlignOffset(x) != 0)
    return false;
  if (m_hWnd)
    SetFocus();
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  c.restart = 1;
  c.distanceOrAlign = 0;
  c.pickMode = 1;
  if (c.monitor)
    c.monitor->cancelPick();
  if (m_hWnd)
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3M_OFFSET), FALSE);
  CheckAlignButton();
  return true;
}

int CPipe3DModifyDlg::SetUcsAxes(const KyGeVector3d& x, const KyGeVector3d& normal) {
  if (m_ucsBar)
    SetToolbarButtonChecked(m_ucsBar, ID_P3M_UCS, false);
  if (x.length() < 1e-12 || normal.length() < 1e-12 || !std::isfinite(x.length()) || !std::isfinite(normal.length()) ||
      std::fabs(x.angleTo(normal) - kPi / 2.0) > 1e-4) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_P3C_LINE_OUT_OF_PLANE), 0);
    return -1;
  }
  m_editX = Unit(x);
  m_editZ = Unit(normal);
  m_editY = Unit(KyGeVector3d(m_editX).rotateBy(kPi / 2.0, m_editZ));
  ShowEditAxes();
  ComputeRowOffsets();
  Fill();
  return 0;
}

void CPipe3DModifyDlg::BaseParameters() {
  if (!m_tools)
    return;
  if (m_tools->m_pPipe)
    m_tools->m_pPipe->fireScriptEvent(u"OnScriptDialog", nullptr, 511);
  m_tools->SetupCoordinateSystem();
  m_tools->ReadPipeParameters(0.0, 0.0, 0.0);
  if (m_tools->m_pPipe)
    m_tools->m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
  Fill();
  ShowPreview();
}

void CPipe3DModifyDlg::ExportBending() {
  if (!m_tools)
    return;
  CManipulationTools& t = *m_tools;
  t.m_vertices.RemoveAll();
  for (int i = 0; i < t.m_rows.GetSize(); ++i) {
    PathVertex v;
    if (i < t.m_points.GetSize()) {
      v.x = t.m_points[i].x;
      v.y = t.m_points[i].y;
      v.z = t.m_points[i].z;
    }
    v.radius = t.m_rows[i].radius;
    v.ucsLink = t.m_rows[i].ucsLink;
    t.m_vertices.Add(v);
  }
  if (FAILED(t.ExportBendingData(m_hWnd)) && gpKyContext)
    gpKyContext->showMessage(Text(IDS_BMD_EXPORT_FAILED), 0);
}

// ---- Path and edit axes ----

void CPipe3DModifyDlg::Fill() {
  if (m_pList && m_tools)
    m_pList->FillFromRows(m_tools->m_version, &m_tools->m_rows, m_tools->m_diameter, m_tools->m_wall,
                          m_tools->m_minStraight, m_tools->m_minBendInner);
}

bool CPipe3DModifyDlg::Initialize(const KyGeVector3d& startDir, const KyGeVector3d& endDir, const KyGePoint3d& start,
                                  const KyGePoint3d& end) {
  if (!m_tools)
    return false;
  CManipulationTools& t = *m_tools;
  const bool stored = t.m_pPipe && t.m_pPipe->getExData().GetSize() > 0;
  if (stored) {
    ReloadPath();
  } else {
    PipeConnection task;
    task.m_vecStartDir = startDir;
    task.m_vecEndDir = endDir;
    task.m_pntStart = start;
    task.m_pntEnd = end;
    task.m_dStartRadius = task.m_dEndRadius = t.m_minBendRadius;
    int shape = 0;
    if (!task.FitStraights(t.m_minStraight, true, shape))
      return false;
    t.m_rows.RemoveAll();
    t.m_points.RemoveAll();
    const auto add = [&](int number, int link, const KyGePoint3d& p, const KyGePoint3d& base, double radius,
                         int flags) {
      PathRow row;
      row.number = number;
      row.ucsLink = link;
      const KyGeVector3d d = p - base;
      row.x = d.x;
      row.y = d.y;
      row.z = d.z;
      row.distance = d.length();
      row.radius = radius;
      row.flags = flags;
      t.m_rows.Add(row);
      t.m_points.Add(p);
    };
    constexpr int kEndFlags = static_cast<int>(0xFFFF0042u);
    if (shape == 1) {
      add(1, 0, start, KyGePoint3d(), 0.0, kEndFlags);
      add(2, 1, end, start, 0.0, kEndFlags);
    } else if (shape == 3) {
      const KyGePoint3d p1 = start + Unit(startDir) * task.m_dStartLength;
      const KyGePoint3d p2 = end + Unit(endDir) * task.m_dEndLength;
      add(1, 0, start, KyGePoint3d(), 0.0, kEndFlags);
      add(2, 1, p1, start, t.m_minBendRadius, 0);
      add(3, 4, p2, end, t.m_minBendRadius, 0);
      add(4, 1, end, start, 0.0, kEndFlags);
    }
    m_rowCount = t.m_rows.GetSize();
    ResetEditAxes();
    ComputeRowOffsets();
  }
  if (m_pList) {
    Fill();
    ShowPreview();
  }
  return true;
}

int CPipe3DModifyDlg::ReloadPath() {
  if (!m_tools)
    return 0;
  m_tools->LoadPath();
  if (!m_keepRows) {
    ResetEditAxes();
    ComputeRowOffsets();
  }
  return 0;
}

void CPipe3DModifyDlg::ResetEditAxes() {
  if (!m_tools)
    return;
  m_editOrigin = m_tools->m_startPoint;
  m_editX = Unit(m_tools->m_startDir);
  m_editY = Unit(m_editX.perpVector());
  m_editZ = Unit(m_editX.crossProduct(m_editY));
  ShowEditAxes();
}

KyGePoint3d& CPipe3DModifyDlg::WorldToEdit(KyGePoint3d& point) const {
  const KyGeVector3d d = point - m_editOrigin;
  point = KyGePoint3d(d.dotProduct(m_editX), d.dotProduct(m_editY), d.dotProduct(m_editZ));
  return point;
}

KyGePoint3d& CPipe3DModifyDlg::EditToWorld(KyGePoint3d& point) const {
  point = m_editOrigin + m_editX * point.x + m_editY * point.y + m_editZ * point.z;
  return point;
}

KyGePoint3d CPipe3DModifyDlg::LinkedPoint(int link) const {
  if (!m_tools || m_tools->m_points.GetSize() == 0)
    return KyGePoint3d();
  const int at = link - 1;
  if (at < 0 || at >= m_tools->m_points.GetSize())
    return m_tools->m_points[0];
  return m_tools->m_points[at];
}

void CPipe3DModifyDlg::ComputeRowOffsets() {
  if (!m_tools || m_tools->m_rows.GetSize() != m_tools->m_points.GetSize())
    return;
  CManipulationTools& t = *m_tools;
  for (int i = 0; i < t.m_rows.GetSize(); ++i) {
    PathRow& row = t.m_rows.GetData()[i];
    KyGePoint3d p = t.m_points[i], base = LinkedPoint(row.ucsLink);
    const KyGeVector3d d = WorldToEdit(p) - WorldToEdit(base);
    row.x = d.x;
    row.y = d.y;
    row.z = d.z;
    row.distance = d.length();
  }
}

void CPipe3DModifyDlg::RowsToPoints() {
  if (!m_pList || !m_tools)
    return;
  const int n = m_pList->RowCount();
  m_rowCount = n;
  m_tools->m_points.RemoveAll();
  m_tools->m_points.SetSize(0, n);
  for (KyGePoint3d p : m_pList->RowPoints())
    m_tools->m_points.Add(EditToWorld(p));
}

void CPipe3DModifyDlg::ShowEditAxes() {
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  kyrGeomEntArray& arrows = c.arrays[P3A_UCS_ARROWS];
  kyrGeomEntArray& labels = c.arrays[P3A_AXIS_LABELS];
  const KyGeVector3d axes[3] = {m_editX, m_editY, m_editZ};
  for (int i = 0; i < 3; ++i) {
    if (i < arrows.GetSize())
      arrows[i].setArrow(m_editOrigin, axes[i], 50.0, 5.0);
    if (i < labels.GetSize()) {
      KyGePoint3d position;
      KyrStringW text;
      double height = 3.0;
      labels[i].getText(position, text, height);
      labels[i].setText(m_editOrigin + axes[i] * 55.0, text, height);
    }
  }
  arrows.setVisible(true);
  labels.setVisible(true);
  if (c.view)
    c.view->redraw();
}

int CPipe3DModifyDlg::ShowPreview() {
  UpdateSegmentTools();
  const int n = m_pList ? m_pList->RowCount() : (m_tools ? m_tools->m_rows.GetSize() : 0);
  if (n <= 0 || !m_tools)
    return -1;
  m_hasShortStraight = false;
  m_shortSegment = -1;
  RowsToPoints();
  CManipulationTools& t = *m_tools;
  kyrCmd4Inv_Pipe& c = gPipe3DCommand;
  for (const auto& kind : kPreviewKinds)
    c.arrays[kind[0]].setVisible(false);
  t.m_axisLength = 0.0;
  const int points = t.m_points.GetSize();
  const double tube = t.m_diameter / 2.0;
  int k = 0;
  KyGeCircArc3d previous;
  bool previousArc = false;
  for (int j = 0; j + 1 < n && j + 1 < points; ++j) {
    KyGePoint3d s = t.m_points[j], e = t.m_points[j + 1];
    if (t.m_rows[j].radius > 0.001 && previousArc)
      s = ArcEndOnSegment(previous, e, t.m_points[j]);
    previousArc = false;
    if (t.m_rows[j + 1].radius > 0.001 && j + 2 < points) {
      KyGeCircArc3d arc;
      if (FilletArc(t.m_points[j], t.m_points[j + 1], t.m_points[j + 2], t.m_rows[j + 1].radius, arc)) {
        KyrEntityGeometry& arcItem = PreviewItem(P3A_PATH_ARCS, k);
        arcItem.setArc(arc);
        SetGeometryTransparency(arcItem, true);
        arcItem.setColor(0);
        KyrEntityGeometry& torus = PreviewItem(P3A_PATH_TORI, k);
        torus.setTorus(arc.center(), arc.normal(), arc.radius(), tube);
        SetGeometryTransparency(torus, true);
        torus.setColor(0xFFFF);
        e = ArcEndOnSegment(arc, s, t.m_points[j + 1]);
        t.m_axisLength += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
        ++k;
        previous = arc;
        previousArc = true;
      }
    }
    const double b = s.distanceTo(e);
    t.m_axisLength += b;
    if (b < t.m_minStraight && !m_hasShortStraight) {
      m_hasShortStraight = true;
      m_shortSegment = j + 1;
    }
    const bool current = j + 1 == m_segment;
    KyrEntityGeometry& line = PreviewItem(P3A_PATH_LINES, j);
    line.setLine(s, e);
    SetGeometryTransparency(line, true);
    line.setColor(current ? kCurrentLine : kLine);
    KyrEntityGeometry& cylinder = PreviewItem(P3A_PATH_CYLINDERS, j);
    cylinder.setCylinder(s, b > 1e-12 ? (e - s) : KyGeVector3d(), tube);
    SetGeometryTransparency(cylinder, true);
    cylinder.setColor(current ? kCurrentTube : kTube);
  }
  if (m_hWnd) {
    KyrStringW length;
    length.Format(u"%.4lf", t.m_axisLength);
    SetDlgItemText(IDC_P3M_LENGTH, length);
  }
  for (int j = 0; j < points; ++j) {
    KyrEntityGeometry& point = PreviewItem(P3A_PATH_POINTS, j);
    point.setPoint(t.m_points[j]);
    SetGeometryTransparency(point, true);
    KyrEntityGeometry& label = PreviewItem(P3A_PATH_LABELS, j);
    KyGePoint3d at;
    KyrStringW text;
    double height = 3.0;
    label.getText(at, text, height);
    label.setText(t.m_points[j] + m_labelOffset, text, height);
    SetGeometryTransparency(label, true);
    const DWORD colour = j == c.highlighted ? 0 : 0xFFFF;
    point.setColor(colour);
    label.setColor(colour);
  }
  if (c.view)
    c.view->redraw();
  return 0;
}

// ---- OK and Cancel ----

bool CPipe3DModifyDlg::Ask(UINT id, int number) {
  KyrStringW format, text;
  LoadResString(format, id);
  text.Format(format, number);
  return ShowProductMessageBox(m_hWnd, text, MB_YESNO | MB_ICONWARNING) == IDYES;
}

int CPipe3DModifyDlg::AcceptEdit() {
  if (!m_tools)
    return 1;
  CManipulationTools& t = *m_tools;
  const int n = t.m_rows.GetSize();
  // The limit is the axis radius of the smallest bend (the stored radius is an axis radius).
  const double limit = t.m_minBendRadius;
  int zero = -1, small = -1;
  for (int i = 1; i <= n - 2; ++i) {
    const double r = t.m_rows[i].radius;
    if (zero < 0 && std::fabs(r) <= 1e-4)
      zero = i;
    if (small < 0 && r > 1e-4 && r < limit)
      small = i;
  }
  for (int row : {zero, small})
    if (row >= 0 && Ask(IDS_P3M_SHORT_RADIUS, row + 1))
      return 0;
  int corner = -1;
  if (!FindSharpCorner(t.m_points, corner) && corner >= 0 && Ask(IDS_P3M_SHARP_CORNER, corner + 1))
    return 0;
  if (m_hasShortStraight && Ask(IDS_P3M_SHORT_STRAIGHT, m_shortSegment))
    return 0;
  SavePlacement();
  const int saved = SavePathToPipe();
  gPipe3DCommand.finish = 1;
  if (gPipe3DCommand.monitor)
    gPipe3DCommand.monitor->cancelPick();
  // A path that was not stored keeps the pipe's old block: the edit counts as dropped.
  t.m_dialogResult = saved == 0 ? 1 : 2;
  return 1;
}

void CPipe3DModifyDlg::SavePlacement() {
  if (!gpKyContext || !m_hWnd)
    return;
  if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
    section->saveWindowPlacement(kPlacementKey, this);
    section->release();
  }
}

int CPipe3DModifyDlg::SavePathToPipe() {
  if (!m_tools)
    return -1;
  CManipulationTools& t = *m_tools;
  const int n = t.m_rows.GetSize();
  if (n != t.m_points.GetSize() || n < 2) {
    KyrTraceW(u"Pipe path not saved: the rows and the points of the path differ", KYR_TRACE_LIBRARY_FLAGS,
              KYR_TRACE_LIBRARY_COLOR, __FILE__, __LINE__);
    return -1;
  }
  t.m_endPoint = t.m_points[n - 1];
  t.m_endDir = Unit(t.m_points[n - 2] - t.m_points[n - 1]);
  t.ComputeEndCodes();
  const HRESULT saved = t.SavePath(1, 0);
  if (FAILED(saved)) {
    // A path the store refuses (beyond the reach, a bend at one point) is said so in a box.
    t.ShowPathRefusal(saved);
    return -1;
  }
  return 0;
}

void CPipe3DModifyDlg::CancelEdit() {
  gPipe3DCommand.finish = 1;
  if (gPipe3DCommand.monitor)
    gPipe3DCommand.monitor->cancelPick();
  if (m_tools)
    m_tools->m_dialogResult = 2;
}

bool ProjectPointOnPlane(double a, double b, double c, double d, KyGePoint3d& point) {
  const double square = a * a + b * b + c * c;
  if (!(square > 0.0) || !std::isfinite(square))
    return false;
  const double t = -(a * point.x + b * point.y + c * point.z + d) / square;
  const KyGePoint3d foot(point.x + t * a, point.y + t * b, point.z + t * c);
  if (!std::isfinite(foot.x) || !std::isfinite(foot.y) || !std::isfinite(foot.z))
    return false;
  point = foot;
  return true;
}

bool ParseOffsetText(const WCHAR* text, double& value) {
  if (!text)
    return false;
  std::string narrow;
  for (int i = 0; text[i] && i < 127; ++i) {
    const WCHAR ch = text[i];
    if (ch > 127)
      return false;
    narrow += ch == u',' ? '.' : static_cast<char>(ch);
  }
  const size_t first = narrow.find_first_not_of(" \t"), last = narrow.find_last_not_of(" \t");
  if (first == std::string::npos)
    return false;
  narrow = narrow.substr(first, last - first + 1);
  const char* begin = narrow.c_str();
  if (*begin == '+')
    ++begin;
  double x = 0.0;
  const auto [end, error] = std::from_chars(begin, narrow.c_str() + narrow.size(), x);
  if (error != std::errc() || end != narrow.c_str() + narrow.size() || !std::isfinite(x))
    return false;
  value = x;
  return true;
}
