#include "Pipe2DDlg/Pipe2DModifyDialog.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Commands/PipeScriptFunctions.h"
#include "Commands/kyrCmd4Acad_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe2DDlgUtil.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const WCHAR* kPlacementKey = u"Pipe2dModifyCreateDialog";
constexpr const WCHAR* kSettingsSection = u"KYR_Ductora";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_PIPENT_DLG";
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr int kAlignTools[] = {ID_P2D_VERTICAL, ID_P2D_HORIZONTAL, ID_P2D_PERPENDICULAR, ID_P2D_PARALLEL,
                               ID_P2D_DISTANCE};

CPipe2DModifyDialog* MakeDialog(HWND parent) { return new CPipe2DModifyDialog(CWnd::FromHandle(parent)); }
Pipe2DModifyDialogFactory gFactory = &MakeDialog;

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

TBBUTTON Button(int image, int command) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = TBSTYLE_BUTTON;
  return b;
}

// The text of an edit, whole (the edits hold at most 31 characters).
std::u16string EditText(HWND edit) {
  WCHAR buffer[64] = {};
  ::GetWindowTextW(edit, buffer, 64);
  return buffer;
}

} // namespace

Pipe2DModifyDialogFactory SetPipe2DModifyDialogFactory(Pipe2DModifyDialogFactory factory) {
  Pipe2DModifyDialogFactory old = gFactory;
  gFactory = factory ? factory : &MakeDialog;
  return old;
}

namespace {

Pipe2DDialogSeam* MakeWithFactory(HWND parent) { return gFactory(parent); }

} // namespace

void InstallPipe2DModifyDialog(bool install) {
  if (install) {
    SetPipe2DDialogMaker(&MakeWithFactory);
    return;
  }
  const Pipe2DDialogMaker old = SetPipe2DDialogMaker(nullptr);
  if (old != &MakeWithFactory)
    SetPipe2DDialogMaker(old); // another maker is in use: it stays
}

BEGIN_MESSAGE_MAP(CPipe2DModifyDialog, CDialog)
ON_WM_HELPINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPipe2DModifyDialog::CPipe2DModifyDialog(CWnd* parent)
    : CDialog(IDD_PIPE2D_MODIFY, parent), m_tools(gPipe2DCommand.tools) {}

CPipe2DModifyDialog::~CPipe2DModifyDialog() {
  for (HIMAGELIST list : {m_alignImages, m_mainImages, m_previousImages, m_nextImages})
    if (list)
      ImageList_Destroy(list);
}

INT_PTR CPipe2DModifyDialog::DoModal() {
  ModuleResourceScope resources;
  return CDialog::DoModal();
}

void CPipe2DModifyDialog::Show(bool shown) {
  if (GetSafeHwnd())
    ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void CPipe2DModifyDialog::EnableUndo(bool enabled) {
  if (m_alignBar)
    SetToolbarButtonEnabled(m_alignBar, ID_P2D_UNDO, enabled);
}

bool CPipe2DModifyDialog::FixBeginning() const {
  if (GetSafeHwnd())
    return IsDlgButtonChecked(IDC_P2D_FIX_BEGIN) == BST_CHECKED;
  return m_fixBeginning;
}

void CPipe2DModifyDialog::Refresh(bool redraw) {
  if (!redraw || !m_tools)
    return;
  m_tools->m_selFirst = m_segment;
  m_tools->BuildPipeDrawing(1);
  if (m_tools->m_pPipe) {
    m_tools->m_pPipe->refresh();
    MComQIPtr<IKyObject, &IID_IKyObject> object(static_cast<IKyPartObject*>(m_tools->m_pPipe));
    if (gpKyNativeGate && object)
      gpKyNativeGate->updateNativeEntity(object->getWorkId(), 1);
  }
}

BOOL CPipe2DModifyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The bars.
  m_alignImages = LoadImages(IDB_P2D_ALIGN, 16, 15, 6);
  m_previousImages = LoadImages(IDB_P2D_PREVIOUS, 10, 10, 1);
  m_nextImages = LoadImages(IDB_P2D_NEXT, 10, 10, 1);
  m_mainImages = LoadImages(IDB_P2D_MAIN, 16, 15, 4);
  const TBBUTTON align[] = {Button(0, ID_P2D_VERTICAL), Button(1, ID_P2D_HORIZONTAL), Button(2, ID_P2D_PERPENDICULAR),
                            Button(3, ID_P2D_PARALLEL), Button(4, ID_P2D_DISTANCE),   Button(5, ID_P2D_UNDO)};
  const TBBUTTON previous[] = {Button(0, ID_P2D_PREVIOUS)};
  const TBBUTTON next[] = {Button(0, ID_P2D_NEXT)};
  const TBBUTTON main[] = {Button(0, ID_P2D_HELP), Button(1, ID_P2D_BASE), Button(2, ID_P2D_COPY),
                           Button(3, ID_P2D_EXTEND)};
  m_alignBar = CreateToolbarInPlace(m_hWnd, align, 6, IDC_P2D_ALIGN_BAR, m_alignImages, nullptr);
  m_previousBar = CreateToolbarInPlace(m_hWnd, previous, 1, IDC_P2D_PREVIOUS_BAR, m_previousImages, nullptr);
  m_nextBar = CreateToolbarInPlace(m_hWnd, next, 1, IDC_P2D_NEXT_BAR, m_nextImages, nullptr);
  m_mainBar = CreateToolbarInPlace(m_hWnd, main, 4, IDC_P2D_MAIN_BAR, m_mainImages, nullptr);
  if (m_alignBar)
    InsertToolbarSeparator(m_alignBar, 5);
  if (m_mainBar)
    InsertToolbarSeparator(m_mainBar, 1);
  if (gpKyContext) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(IDI_P2D_HOST_ICON)));
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
      section->restoreWindowPlacement(kPlacementKey, this);
      section->release();
    }
  }
  // The edits.
  m_numberEdit.SubclassDlgItem(IDC_P2D_NUMBER, this);
  m_radiusEdit.SubclassDlgItem(IDC_P2D_RADIUS, this);
  m_lengthEdit.SubclassDlgItem(IDC_P2D_LENGTH, this);
  m_lengthEdit.SendMessage(EM_LIMITTEXT, 31);
  m_radiusEdit.SendMessage(EM_LIMITTEXT, 31);
  m_segment = 0;
  SetDlgItemText(IDC_P2D_NUMBER, u"0");
  SetWindowText(Text(IDS_P2D_CAPTION));
  // The ends.
  const kyrWorkIDArray& links = m_tools && m_tools->m_pPipe ? m_tools->m_pPipe->getLinks() : kyrWorkIDArray();
  m_startConnected = links.GetSize() > 0 && !IsEmptyWorkID(links[0]);
  m_endConnected = links.GetSize() > 1 && !IsEmptyWorkID(links[1]);
  m_endFree = !m_endConnected;
  if (m_mainBar)
    SetToolbarButtonEnabled(m_mainBar, ID_P2D_EXTEND, m_endFree != 0);
  CheckDlgButton(IDC_P2D_FIX_BEGIN, BST_CHECKED);
  CheckDlgButton(IDC_P2D_FIX_END, BST_UNCHECKED);
  EnableUndo(false);
  ShowSegment(true);
  // The user picks in the drawing while the dialog is open.
  if (gpKyContext)
    if (HWND main = gpKyContext->getMainWindow())
      ::EnableWindow(main, TRUE);
  return TRUE;
}

void CPipe2DModifyDialog::ShowSegment(bool redraw) {
  const int n = Rows();
  const int b = m_segment;
  const bool align = b % 2 == 0 && b != 0 && b != n - 2;
  if (m_alignBar)
    for (int command : kAlignTools)
      SetToolbarButtonEnabled(m_alignBar, command, align);
  for (int id : {IDC_P2D_FIX_BEGIN, IDC_P2D_FIX_END})
    if (CWnd* radio = GetDlgItem(id))
      radio->EnableWindow(align);
  KyrStringW value;
  if (b % 2 == 1 && b + 1 < n) {
    value.Format(u"%.3f", m_tools->m_sections[b].radius - m_tools->m_diameter / 2.0);
    if (CWnd* radius = GetDlgItem(IDC_P2D_RADIUS)) {
      radius->EnableWindow(TRUE);
      radius->SetWindowText(value);
    }
    if (CWnd* length = GetDlgItem(IDC_P2D_LENGTH)) {
      length->EnableWindow(FALSE);
      length->SetWindowText(u"");
    }
  } else if (b + 1 < n) {
    value.Format(u"%.3f", Row(b).distanceTo(Row(b + 1)));
    if (CWnd* length = GetDlgItem(IDC_P2D_LENGTH)) {
      length->EnableWindow(TRUE);
      length->SetWindowText(value);
    }
    if (CWnd* radius = GetDlgItem(IDC_P2D_RADIUS)) {
      radius->EnableWindow(FALSE);
      radius->SetWindowText(u"");
    }
  }
  Refresh(redraw);
}

void CPipe2DModifyDialog::SayTyped(const KyrStringW& text) const {
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

void CPipe2DModifyDialog::ReadSegmentNumber() {
  const std::u16string text = EditText(::GetDlgItem(m_hWnd, IDC_P2D_NUMBER));
  // The number typed is the whole text: decimal digits and nothing else ("00004" is 4). A text
  // that is no such number ("", "0x2", "3.5", "1e999", "-1") is named, and the segment shown
  // stays; before, its leading digits were taken ("0x2" as 0, "3.5" as 3) without a word, and a
  // length typed next changed a segment the user had not named.
  bool whole = !text.empty();
  long long number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      whole = false;
      break;
    }
    // Beyond any segment a pipe has: kept from growing, it still wraps below.
    if (number < 1000000000)
      number = number * 10 + (c - u'0');
  }
  if (!whole) {
    KyrStringW format, message;
    LoadResString(format, IDS_P2D_SEGMENT_NOT_NUMBER);
    message.Format(format, static_cast<const WCHAR*>(KyrStringW(text.c_str())), m_segment);
    SayTyped(message);
    return;
  }
  const int last = Rows() - 2;
  int shown = number > last ? 0 : static_cast<int>(number);
  m_segment = shown;
  if (shown != number) {
    // The numbering wraps, as the previous and next tools step round; a number typed beyond the
    // last segment is said, so that a length typed next is not taken for another segment's.
    KyrStringW format, message;
    LoadResString(format, IDS_P2D_SEGMENT_WRAPPED);
    message.Format(format, static_cast<const WCHAR*>(KyrStringW(text.c_str())), last, shown);
    SayTyped(message);
  }
  KyrStringW canonical;
  canonical.Format(u"%d", shown);
  if (std::u16string(static_cast<const WCHAR*>(canonical)) != text) {
    SetDlgItemText(IDC_P2D_NUMBER, canonical); // notifies again with the number as it stands
    return;
  }
  ShowSegment(true);
}

void CPipe2DModifyDialog::StepSegment(int by) {
  int number = m_segment + by;
  const int last = Rows() - 2;
  // The tools step round the ends; the number written is always one the path has.
  if (number < 0)
    number = last;
  else if (number > last)
    number = 0;
  KyrStringW text;
  text.Format(u"%d", number);
  SetDlgItemText(IDC_P2D_NUMBER, text);
}

void CPipe2DModifyDialog::EnterNumber(bool length) {
  const std::u16string text = EditText(::GetDlgItem(m_hWnd, length ? IDC_P2D_LENGTH : IDC_P2D_RADIUS));
  double value = 0.0;
  // Read as the command's prompts read a typed value, so that a text means one number wherever
  // it is typed.
  if (m_tools && ReadTypedNumber(text.c_str(), value)) {
    const KyrStringW typed = ShortestNumberText(value);
    KyrStringW format, message;
    const auto say = [&](UINT id, auto... args) {
      LoadResString(format, id);
      message.Format(format, args...);
      SayTyped(message);
    };
    int result = 0;
    if (length) {
      const double shortest = PipeDisplaySettings.minStraightRatio * m_tools->m_diameter;
      const double applied = std::max(value, shortest);
      result = SetSegmentLength(applied);
      // The refit round the straight may leave it another length (a sharp corner beside it given
      // a bend): what was made is said.
      const int s = m_segment;
      const double made = s >= 0 && s + 1 < Rows() ? Row(s).distanceTo(Row(s + 1)) : applied;
      if (result == 0 && !(std::fabs(made - applied) <= std::max(1e-4, 1e-9 * std::fabs(applied))))
        say(IDS_P2D_LENGTH_REFITTED, static_cast<const WCHAR*>(typed), m_segment, made);
      else if (result == 0 && applied != value)
        say(IDS_P2D_LENGTH_RAISED, static_cast<const WCHAR*>(typed),
            static_cast<const WCHAR*>(ShortestNumberText(shortest)), m_segment,
            static_cast<const WCHAR*>(ShortestNumberText(applied)));
    } else {
      // The radius is typed at the bend's inner side and kept at its axis.
      const double applied = std::max(value + m_tools->m_diameter / 2.0, m_tools->m_minBendRadius);
      result = SetBendRadius(applied);
      const double inner = applied - m_tools->m_diameter / 2.0;
      if (result == 0 && applied != value + m_tools->m_diameter / 2.0)
        say(IDS_P2D_RADIUS_RAISED, static_cast<const WCHAR*>(typed),
            static_cast<const WCHAR*>(ShortestNumberText(inner)), m_segment,
            static_cast<const WCHAR*>(ShortestNumberText(inner)));
    }
    if (result != 0) {
      // Nothing is applied: the path stays as it was, and the run counts the value as dropped.
      m_editDropped = true;
      if (m_editRefusal == IDS_P2D_LENGTH_MIDDLE || m_editRefusal == IDS_P2D_LENGTH_CONNECTED)
        say(m_editRefusal, static_cast<const WCHAR*>(typed));
      else if (m_editRefusal == IDS_P2D_LENGTH_BEYOND_REACH)
        say(m_editRefusal, static_cast<const WCHAR*>(typed), m_segment, kPipeDrawingReach);
      else
        say(length ? IDS_P2D_LENGTH_NOT_FITTED : IDS_P2D_RADIUS_NOT_FITTED, static_cast<const WCHAR*>(typed),
            m_segment);
    }
    ShowSegment(false);
  } else if (m_tools) {
    // Nothing is read: the segment keeps what it had, and the user is told which text.
    m_editDropped = true;
    KyrStringW format, message;
    LoadResString(format, length ? IDS_P2D_LENGTH_NOT_NUMBER : IDS_P2D_RADIUS_NOT_NUMBER);
    message.Format(format, static_cast<const WCHAR*>(KyrStringW(text.c_str())), m_segment);
    SayTyped(message);
  }
  EnableUndo(false);
}

BOOL CPipe2DModifyDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    const HWND focus = ::GetFocus();
    if (pMsg->wParam == VK_RETURN && focus == ::GetDlgItem(m_hWnd, IDC_P2D_LENGTH))
      EnterNumber(true);
    else if (pMsg->wParam == VK_RETURN && focus == ::GetDlgItem(m_hWnd, IDC_P2D_RADIUS))
      EnterNumber(false);
    else if (pMsg->wParam == VK_RETURN)
      AcceptActions();
    else
      DiscardActions();
    return TRUE;
  }
  if (pMsg->message == WM_PASTE && pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_P2D_NUMBER))
    ReadSegmentNumber();
  return CDialog::PreTranslateMessage(pMsg);
}

bool CPipe2DModifyDialog::AcceptActions() {
  if (gpKyContext)
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
      section->saveWindowPlacement(kPlacementKey, this);
      section->release();
    }
  if (!m_tools)
    return true;
  // A pipe whose Dn and wall make no pipe is stored by no one: said by name, nothing saved, and
  // the dialog stays for other sizes or Cancel (before, OK answered success, or said only that
  // the path could not be stored).
  if (m_tools->m_pPipe && SaidPipeSizesRefused(*m_tools)) {
    m_tools->m_dialogResult = 2;
    return false;
  }
  m_tools->m_selFirst = -1;
  m_tools->BuildPipeDrawing(1);
  const bool saved = WriteBack();
  gPipe2DCommand.stop = 1;
  // An edit that could not be saved is no accepted edit, and neither is a run in which an
  // alignment asked for was refused (the path keeps what was taken).
  m_tools->m_dialogResult = saved && !m_editDropped ? 1 : 2;
  return true;
}

void CPipe2DModifyDialog::DiscardActions() {
  if (!m_tools)
    return;
  RestoreVertices(nullptr, &m_initialBackup);
  // An Enter before may have saved the path: the pipe gets back the bytes it opened with.
  if (m_initialExDataKept && m_tools->m_pPipe) {
    KyrArray<BYTE>& data = m_tools->m_pPipe->getExData();
    data.RemoveAll();
    for (int i = 0; i < m_initialExData.GetSize(); ++i)
      data.Add(m_initialExData[i]);
  }
  m_tools->m_selFirst = -1;
  m_tools->BuildPipeDrawing(1);
  gPipe2DCommand.stop = 1;
  m_tools->m_dialogResult = 2;
}

void CPipe2DModifyDialog::OnOK() {
  if (AcceptActions())
    EndDialog(IDOK);
}

void CPipe2DModifyDialog::OnCancel() {
  DiscardActions();
  EndDialog(IDCANCEL);
}

void CPipe2DModifyDialog::AlignNow(int mode) {
  m_alignMode = mode;
  SaveVertices(&m_backup);
  if (RebuildSegment() != 0)
    RestoreVertices(nullptr, &m_backup);
  else
    EnableUndo(true);
  ShowSegment(true);
}

void CPipe2DModifyDialog::RunAlignment(int mode) {
  m_alignMode = mode;
  gPipe2DCommand.state = 9;
  gPipe2DCommand.RunPromptLoop();
  ShowSegment(true);
}

void CPipe2DModifyDialog::BaseParameters() {
  if (!m_tools || !m_tools->m_pPipe)
    return;
  CManipulationTools& t = *m_tools;
  const int first = t.m_selFirst, count = t.m_selCount;
  t.m_pPipe->fireScriptEvent(u"OnScriptDialog", nullptr, 511);
  t.SetupCoordinateSystem();
  // Sizes of no pipe are refused by name as they come in; the dialog keeps the sizes it had,
  // and OK stores nothing while the pipe holds them (AcceptActions).
  if (!SaidPipeSizesRefused(t)) {
    t.ReadPipeParameters(0.0, 0.0, 0.0);
    t.LoadPath();
  }
  t.m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
  t.m_selFirst = first;
  t.m_selCount = count;
  Refresh(true);
  ShowSegment(true);
}

void CPipe2DModifyDialog::CopyToFile() {
  if (!m_tools || !m_tools->m_pPipe || !gpKyNativeGate)
    return;
  CManipulationTools& t = *m_tools;
  MComQIPtr<IKyObject, &IID_IKyObject> self(static_cast<IKyPartObject*>(t.m_pPipe));
  const kyrWorkID pipeId = self ? self->getWorkId() : kyrWorkID();
  const kyrWorkIDArray& links = t.m_pPipe->getLinks();
  kyrWorkIDArray excluded;
  excluded.Add(pipeId);
  excluded.Add(m_startConnected && links.GetSize() > 0 ? links[0] : kyrWorkID());
  excluded.Add(m_endConnected && links.GetSize() > 1 ? links[1] : kyrWorkID());
  const auto recordsOf = [](IKyPartObject* part) {
    KyrArray<PipeLinkRecord> records;
    const KyrArray<KyPartLinkRecord>& held = part->getLinkRecords();
    for (int i = 0; i < held.GetSize(); ++i) {
      PipeLinkRecord r;
      r.lead = held[i].lead;
      r.first = held[i].first;
      r.second = held[i].second;
      records.Add(r);
    }
    return records;
  };
  kyrWorkIDArray linked, more[2];
  CollectLinkIds(recordsOf(t.m_pPipe), DoubleArray::DoubleArrayCopy(excluded), linked);
  for (int i = 0; i < 2 && i < linked.GetSize(); ++i) {
    IKyObject* object = nullptr;
    if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, linked[i])) || !object)
      continue;
    PipePartPtr part(object);
    object->Release();
    if (part)
      CollectLinkIds(recordsOf(part), DoubleArray::DoubleArrayCopy(excluded), more[i]);
  }
  kyrWorkIDArray list;
  list.Add(pipeId);
  BlockArray20::Append(list, linked);
  BlockArray20::Append(list, more[0]);
  BlockArray20::Append(list, more[1]);
  const int first = t.m_selFirst;
  t.m_selFirst = -1;
  t.BuildPipeDrawing(1);
  KyConvertOptions options;
  options.scale = 1.0;
  options.value = 0;
  options.flags = 0x10100;
  gpKyNativeGate->convertEntity(list, options);
  t.m_selFirst = first;
  t.BuildPipeDrawing(1);
}

BOOL CPipe2DModifyDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDC_P2D_NUMBER && code == EN_CHANGE) {
    ReadSegmentNumber();
    return TRUE;
  }
  switch (id) {
  case ID_P2D_VERTICAL: AlignNow(0); return TRUE;
  case ID_P2D_HORIZONTAL: AlignNow(1); return TRUE;
  case ID_P2D_PERPENDICULAR: RunAlignment(2); return TRUE;
  case ID_P2D_PARALLEL: RunAlignment(3); return TRUE;
  case ID_P2D_DISTANCE: RunAlignment(4); return TRUE;
  case ID_P2D_UNDO:
    // Nothing to undo before the first alignment: an empty backup would empty the path.
    if (m_backup.GetSize() == 0)
      return TRUE;
    RestoreVertices(nullptr, &m_backup);
    ShowSegment(true);
    EnableUndo(false);
    return TRUE;
  case ID_P2D_BASE: BaseParameters(); return TRUE;
  case ID_P2D_COPY: CopyToFile(); return TRUE;
  case ID_P2D_EXTEND:
    if (m_tools)
      m_tools->m_editMode = 2;
    EndDialog(IDCANCEL);
    return TRUE;
  case ID_P2D_HELP:
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, m_hWnd);
    return TRUE;
  case ID_P2D_PREVIOUS: StepSegment(-1); return TRUE;
  case ID_P2D_NEXT: StepSegment(1); return TRUE;
  default: break;
  }
  if (id == IDC_P2D_FIX_BEGIN || id == IDC_P2D_FIX_END) {
    CheckDlgButton(IDC_P2D_FIX_BEGIN, id == IDC_P2D_FIX_BEGIN ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_P2D_FIX_END, id == IDC_P2D_FIX_END ? BST_CHECKED : BST_UNCHECKED);
    m_fixBeginning = id == IDC_P2D_FIX_BEGIN;
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPipe2DModifyDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_GETDISPINFOW) {
    *pResult = LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CPipe2DModifyDialog::OnHelpInfo(HELPINFO*) {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, m_hWnd);
  return TRUE;
}

void CPipe2DModifyDialog::OnDestroy() {
  m_fixBeginning = IsDlgButtonChecked(IDC_P2D_FIX_BEGIN) == BST_CHECKED;
  CDialog::OnDestroy();
}
