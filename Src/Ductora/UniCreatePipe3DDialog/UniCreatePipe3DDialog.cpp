/*
 * Runs the window in which a 3D pipe path is drawn point by point, by cursor picks or typed
 * numbers, and then stored. The path is a row list shared with the tools object: fixed points
 * first, then in a plane mode the corner of an L-shaped step, and last a moving row that follows
 * the cursor. The seam class at the end drives it: create the window, initialise the rows, move
 * and add points, then finish or cancel. Adding a point checks length, radius and angle, fixes the
 * moving row and appends a copy. Axes recorded at each point let the last segment be deleted.
 */
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"

#include "Commands/PipeEndConnection.h"
#include "Commands/PipeScriptFunctions.h"
#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe3DModifyDialog.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrHostUtils.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr const WCHAR* kPlacementKey = u"Pipe3dUniCreateDialog";
constexpr const WCHAR* kSettingsSection = u"KYR_Ductora";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_PIPE3D_CREATE_DLG";
constexpr const WCHAR* kCompassPage = u"15002";
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr double kPi = 3.14159265358979323846;
// In radians, about 0.0057 degrees. The angle tests for folded back and straight on allow this
// much error.
constexpr double kAngleTol = 1e-4;
constexpr int kToolBar = 2; // the bar of the pick tools, third of the seven
// The order matters twice: CreateToolbars uses the position in this list both as the button's
// place and as its image index in the tools bitmap. A new tool also needs the button array and its
// count of nine raised there.
constexpr int kTools[] = {ID_P3C_INSERT_POINT, ID_P3C_CONNECT,          ID_P3C_EXTEND,
                          ID_P3C_CHANGE_UCS,   ID_P3C_DISTANCE,         ID_P3C_DELETE_LAST,
                          ID_P3C_COMPASS,      ID_P3C_COMPASS_SETTINGS, ID_P3C_EXPORT};

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

void Show(const KyrStringW& text) {
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

// Builds an image list in which the mask colour is transparent. The caller owns the list. A bitmap
// that does not load leaves an empty list, not a null one; null comes back only when the list
// itself cannot be created.
HIMAGELIST LoadImages(UINT bitmap, int cx, int cy) {
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, 0, 1);
  if (!list)
    return nullptr;
  if (HBITMAP picture = KyCoreLoadBitmap(ModuleInstance, bitmap)) {
    // The image list copies the picture, so the bitmap can be deleted at once.
    ImageList_AddMasked(list, picture, kMask);
    ::DeleteObject(picture);
  }
  return list;
}

TBBUTTON Button(int image, int command, BYTE style) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

// Returns at most 128 characters, since the count passed includes the closing null. The buffer
// starts zeroed, so a control that does not exist reads as an empty text.
std::u16string EditText(HWND dialog, int id) {
  WCHAR buffer[130] = {};
  ::GetWindowTextW(::GetDlgItem(dialog, id), buffer, 129);
  return buffer;
}

bool IsZero(double angle) { return std::fabs(angle) <= kAngleTol; }
bool IsPi(double angle) { return std::fabs(angle - kPi) <= kAngleTol; }

// The line through base along dir with the plane; false when they do not meet.
bool LinePlane(const KyGePoint3d& base, const KyGeVector3d& dir, const KyGePoint3d& origin, const KyGeVector3d& normal,
               KyGePoint3d& hit) {
  // Near zero when the line runs parallel to the plane. The tolerance grows with the lengths of
  // both vectors, so long vectors are judged by their angle much as short ones are.
  const double d = dir.dotProduct(normal);
  if (std::fabs(d) <= gPipeFineTol.equalPoint() * std::max(1.0, dir.length() * normal.length()))
    return false;
  // From (0,0,0) along (0,0,2) to a plane through (5,5,10) with normal (0,0,1), d is 2 and t is 10
  // / 2 = 5, so the hit is (0,0,10). The direction need not be a unit vector, and a negative t
  // means the plane lies behind the base point.
  const double t = (origin - base).dotProduct(normal) / d;
  if (!std::isfinite(t))
    return false;
  hit = base + dir * t;
  return true;
}

KyGePoint3d ProjectAlong(const KyGePoint3d& p, const KyGeVector3d& v, const KyGePoint3d& origin) {
  // Along v onto the plane through origin normal to v.
  const double len2 = v.dotProduct(v);
  // A view vector without length defines no plane, and the division below would blow up, so the
  // point comes back unchanged.
  if (len2 < 1e-24)
    return p;
  // For p (1,2,3), v (0,0,2) and a plane through the zero point, the factor is -6 / 4 = -1.5 and
  // the result is (1,2,0). Dividing by the squared length is what lets v have any length.
  return p + v * ((origin - p).dotProduct(v) / len2);
}

CUniCreatePipe3DDlg* gOpenDialog = nullptr;

} // namespace

// Reads a whole text as one plain decimal number and leaves value untouched when it refuses. "1,5"
// gives 1.5, ".5" gives 0.5, while "1e3", "1.2.3" and a lone "-" are refused.
bool ReadTypedNumber(const std::u16string& text, double& value) {
  std::string narrow;
  for (char16_t c : text) {
    if (c >= 128)
      return false;
    // A comma counts as the decimal separator, so "1,000" is one, not a thousand.
    narrow += c == u',' ? '.' : static_cast<char>(c);
  }
  size_t first = narrow.find_first_not_of(" \t");
  // An empty or blank edit counts as zero, not as an error, so a user may clear an edit instead of
  // typing 0.
  if (first == std::string::npos) {
    value = 0.0;
    return true;
  }
  const size_t last = narrow.find_last_not_of(" \t");
  narrow = narrow.substr(first, last - first + 1);
  // Digits, one sign in front, one separator, no exponent, no hexadecimal, no words.
  size_t i = narrow[0] == '-' || narrow[0] == '+' ? 1 : 0;
  // The points counter is raised only when a dot is met, so the second dot falls through to the
  // refusal.
  int digits = 0, points = 0;
  for (; i < narrow.size(); ++i) {
    if (narrow[i] >= '0' && narrow[i] <= '9')
      ++digits;
    else if (narrow[i] == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  if (digits == 0)
    return false;
  char* end = nullptr;
  const double v = std::strtod(narrow.c_str(), &end);
  // A text strtod consumed in part is refused instead of kept as its head, and a run of digits too
  // long for a double is refused as infinite.
  if (end != narrow.c_str() + narrow.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

BEGIN_MESSAGE_MAP(CUniCreatePipe3DDlg, CDialog)
ON_WM_HELPINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUniCreatePipe3DDlg::CUniCreatePipe3DDlg(CManipulationTools* tools, CWnd* parent)
    : CDialog(IDD_P3C_CREATE, parent), m_tools(tools ? tools : static_cast<CManipulationTools*>(gPipe3DCommand.tools)) {
}

// The window must go while this class still exists: left to the base destructor, its destruction
// would no longer reach OnDestroy here, and the icons and image lists would stay behind.
CUniCreatePipe3DDlg::~CUniCreatePipe3DDlg() {
  if (GetSafeHwnd())
    CWnd::DestroyWindow();
  if (gOpenDialog == this)
    gOpenDialog = nullptr;
}

bool CUniCreatePipe3DDlg::CreateWindowOver(HWND parent) {
  ModuleResourceScope resources;
  return CDialog::Create(IDD_P3C_CREATE, CWnd::FromHandle(parent)) != FALSE;
}

// A row outside the list gives a default point and no error, so callers check the row count before
// they trust the result.
KyGePoint3d CUniCreatePipe3DDlg::Point(int row) const {
  if (!m_tools || row < 0 || row >= m_tools->m_rows.GetSize())
    return KyGePoint3d();
  const PathRow& r = m_tools->m_rows[row];
  return KyGePoint3d(r.x, r.y, r.z);
}

// Moves the row without touching its radius or its link to a UCS, which belong to the path and not
// to the cursor.
void CUniCreatePipe3DDlg::SetRowPoint(int row, const KyGePoint3d& p) {
  if (!m_tools || row < 0 || row >= m_tools->m_rows.GetSize())
    return;
  PathRow& r = m_tools->m_rows[row];
  r.x = p.x, r.y = p.y, r.z = p.z;
}

// The row list and m_rowCount change together here and in RemoveLastRows. Changing the list
// directly would let the count drift and shift the indexes counted back from the end. There is no
// null check: callers must hold valid tools.
void CUniCreatePipe3DDlg::AppendRow(const PathRow& row) {
  m_tools->m_rows.Add(row);
  ++m_rowCount;
}

// Stops when the list runs empty, and the count drops once for each row really removed.
void CUniCreatePipe3DDlg::RemoveLastRows(int count) {
  for (int i = 0; i < count && m_tools->m_rows.GetSize() > 0; ++i) {
    m_tools->m_rows.RemoveAt(m_tools->m_rows.GetSize() - 1);
    --m_rowCount;
  }
}

// Builds a right-handed set around x. Only x is given, so the turn of y and z about it is whatever
// perpVector yields; code that needs another turn must set the axes itself, as Initialize does for
// a linked start.
void CUniCreatePipe3DDlg::SetAxesFrom(const KyGeVector3d& x) {
  m_xAxis = x.normal();
  m_yAxis = m_xAxis.perpVector().normal();
  m_zAxis = m_xAxis.crossProduct(m_yAxis).normal();
}

// Searches the bars by command, so callers need not know which bar holds a button. Before the bars
// exist and after OnDestroy it returns null, which makes Checked false and the setters below do
// nothing.
HWND CUniCreatePipe3DDlg::BarOf(int command) const {
  for (HWND bar : m_bars) {
    if (!bar)
      continue;
    TBBUTTON b{};
    for (int i = 0; GetToolbarButtonByIndex(bar, i, &b); ++i)
      if (b.idCommand == command)
        return bar;
  }
  return nullptr;
}

bool CUniCreatePipe3DDlg::Checked(int command) const {
  HWND bar = BarOf(command);
  return bar && IsToolbarButtonChecked(bar, command);
}

namespace {
void SetChecked(const CUniCreatePipe3DDlg& d, int command, bool on) {
  if (HWND bar = d.BarOf(command))
    SetToolbarButtonChecked(bar, command, on);
}
void SetEnabled(const CUniCreatePipe3DDlg& d, int command, bool on) {
  if (HWND bar = d.BarOf(command))
    SetToolbarButtonEnabled(bar, command, on);
}
} // namespace

// ---- The window ----

void CUniCreatePipe3DDlg::CreateToolbars() {
  struct Bar {
    UINT place, bitmap;
    int cx, cy;
  };
  // The row order must match the buttons and counts arrays below, and the tool bar must stay at
  // index 2, where kToolBar expects it.
  static const Bar kBars[7] = {{IDC_P3C_PLANE_BAR, IDB_P3C_PLANES, 24, 15},
                               {IDC_P3C_DIRECTION_BAR, IDB_P3C_AXES, 24, 15},
                               {IDC_P3C_TOOL_BAR, IDB_P3C_TOOLS, 20, 20},
                               {IDC_P3C_MAIN_BAR, IDB_P3C_MAIN, 16, 15},
                               {IDC_P3C_PREVIOUS_BAR, IDB_P3C_PREVIOUS, 16, 15},
                               {IDC_P3C_NEXT_BAR, IDB_P3C_NEXT, 16, 15},
                               {IDC_P3C_UCS_BAR, IDB_P3C_UCS, 18, 18}};
  const TBBUTTON planes[] = {Button(0, ID_P3C_PLANE_XY, TBSTYLE_CHECKGROUP),
                             Button(1, ID_P3C_PLANE_XZ, TBSTYLE_CHECKGROUP),
                             Button(2, ID_P3C_PLANE_YZ, TBSTYLE_CHECKGROUP)};
  const TBBUTTON axes[] = {Button(0, ID_P3C_AXIS_X, TBSTYLE_CHECK), Button(1, ID_P3C_AXIS_Y, TBSTYLE_CHECK),
                           Button(2, ID_P3C_AXIS_Z, TBSTYLE_CHECK)};
  TBBUTTON tools[9];
  for (int i = 0; i < 9; ++i) {
    // Insert, compass settings and export act once per click. The other tools keep a pressed
    // state, which PickTool and UpdateInputMode read back.
    const bool push =
        kTools[i] == ID_P3C_INSERT_POINT || kTools[i] == ID_P3C_COMPASS_SETTINGS || kTools[i] == ID_P3C_EXPORT;
    tools[i] = Button(i, kTools[i], push ? TBSTYLE_BUTTON : TBSTYLE_CHECK);
  }
  const TBBUTTON main[] = {Button(0, ID_P3C_HELP, TBSTYLE_BUTTON), Button(1, ID_P3C_BASE, TBSTYLE_BUTTON)};
  const TBBUTTON previous[] = {Button(0, ID_P3C_PREVIOUS, TBSTYLE_BUTTON)};
  const TBBUTTON next[] = {Button(0, ID_P3C_NEXT, TBSTYLE_BUTTON)};
  const TBBUTTON ucs[] = {Button(0, ID_P3C_SHOW_UCS, TBSTYLE_CHECK), Button(1, ID_P3C_SET_UCS, TBSTYLE_BUTTON)};
  const TBBUTTON* buttons[7] = {planes, axes, tools, main, previous, next, ucs};
  const int counts[7] = {3, 3, 9, 2, 1, 1, 2};
  for (int i = 0; i < 7; ++i) {
    // The dialog keeps the image lists, because a toolbar does not destroy the list it is given;
    // OnDestroy does.
    m_images[i] = LoadImages(kBars[i].bitmap, kBars[i].cx, kBars[i].cy);
    m_bars[i] =
        CreateToolbarInPlace(m_hWnd, buttons[i], counts[i], static_cast<int>(kBars[i].place), m_images[i], nullptr);
  }
}

void CUniCreatePipe3DDlg::LoadEditIcons() {
  // Slots 7 and 8 follow the seven toolbar lists, so OnDestroy frees them in the same loop.
  m_images[7] = LoadImages(IDB_P3C_POLAR_LABELS, 16, 16);
  m_images[8] = LoadImages(IDB_P3C_OFFSET_LABELS, 16, 16);
  const struct {
    int list, image;
    UINT control;
  } kIcons[7] = {{7, 0, IDC_P3C_LENGTH_ICON},  {7, 1, IDC_P3C_ANGLE_ICON}, {8, 0, IDC_P3C_DX_ICON},
                 {8, 1, IDC_P3C_DY_ICON},      {8, 2, IDC_P3C_DZ_ICON},    {8, 3, IDC_P3C_RADIUS_ICON},
                 {8, 4, IDC_P3C_DISTANCE_ICON}};
  for (int i = 0; i < 7; ++i) {
    // ImageList_GetIcon makes a new icon that the dialog has to destroy. When the list failed to
    // load, the label is simply given no icon.
    m_icons[i] =
        m_images[kIcons[i].list] ? ImageList_GetIcon(m_images[kIcons[i].list], kIcons[i].image, ILD_NORMAL) : nullptr;
    if (HWND label = ::GetDlgItem(m_hWnd, static_cast<int>(kIcons[i].control)))
      ::SendMessageW(label, STM_SETICON, reinterpret_cast<WPARAM>(m_icons[i]), 0);
  }
}

BOOL CUniCreatePipe3DDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  gOpenDialog = this;
  // The bars must exist before the checks further down, since the input mode is read from the
  // pressed axis buttons.
  CreateToolbars();
  LoadEditIcons();
  gPipe3DCommand.compass.visible = 0;
  // Both start values match what SelectBasePlane(1) works out, the XY plane with X pressed. With
  // old and new mode equal, UpdateInputMode neither adds nor drops a corner row.
  m_basePlane = 1;
  m_inputMode = 1;
  SetChecked(*this, ID_P3C_PLANE_XY, true);
  SelectBasePlane(1);
  if (gpKyContext) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(IDI_P3C_HOST_ICON)));
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
      section->restoreWindowPlacement(kPlacementKey, this);
      section->release();
    }
  }
  m_connectedAtEnd = 0;
  m_ucsEditLive = 1;
  m_ucsIndex = 1;
  SetDlgItemText(IDC_P3C_POINT_NUMBER, u"1");
  SetWindowText(Text(IDS_P3C_CAPTION));
  ResetEdits(true);
  EnableCoordinateEdits(true);
  return TRUE;
}

void CUniCreatePipe3DDlg::OnDestroy() {
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  // The compass is drawn by the command, not by this window, so it has to be hidden there or it
  // would stay in the drawing after the dialog.
  if (cmd.compass.visible) {
    cmd.compass.visible = 0;
    if (cmd.preview)
      cmd.BuildCompassPreview(true);
  }
  for (HICON& icon : m_icons) {
    if (icon)
      ::DestroyIcon(icon);
    icon = nullptr;
  }
  for (HIMAGELIST& list : m_images) {
    if (list) {
      ImageList_Remove(list, -1);
      ImageList_Destroy(list);
    }
    list = nullptr;
  }
  // Clearing the handles also disarms the button helpers, so a later call that sets or reads a
  // button finds no bar and does nothing.
  for (HWND& bar : m_bars) {
    if (bar && ::IsWindow(bar))
      ::DestroyWindow(bar);
    bar = nullptr;
  }
  m_ucsHistory.RemoveAll();
  if (gOpenDialog == this)
    gOpenDialog = nullptr;
  CDialog::OnDestroy();
}

// While the path has no finished segment, direction and axes are given by the start. Locking
// therefore blocks the axes, planes, UCS tools and the edits that would leave the X axis; the DX
// and length edits are not touched here.
void CUniCreatePipe3DDlg::LockStartTools(bool lock) {
  for (int command : {ID_P3C_AXIS_X, ID_P3C_AXIS_Y, ID_P3C_AXIS_Z})
    SetEnabled(*this, command, false);
  // The axes that span the base plane become usable: X and Y for plane 1, X and Z for plane 2, Y
  // and Z for plane 3.
  if (!lock) {
    const bool x = m_basePlane != 3, y = m_basePlane != 2, z = m_basePlane != 1;
    SetEnabled(*this, ID_P3C_AXIS_X, x);
    SetEnabled(*this, ID_P3C_AXIS_Y, y);
    SetEnabled(*this, ID_P3C_AXIS_Z, z);
  }
  for (int command : {ID_P3C_PLANE_XY, ID_P3C_PLANE_XZ, ID_P3C_PLANE_YZ, ID_P3C_CHANGE_UCS, ID_P3C_SHOW_UCS,
                      ID_P3C_SET_UCS, ID_P3C_PREVIOUS, ID_P3C_NEXT})
    SetEnabled(*this, command, !lock);
  for (int id : {IDC_P3C_DY, IDC_P3C_DZ, IDC_P3C_ANGLE, IDC_P3C_RADIUS, IDC_P3C_POINT_NUMBER})
    if (HWND edit = ::GetDlgItem(m_hWnd, id))
      ::EnableWindow(edit, !lock);
}

// The distance edit is the counterpart of the others: it is open exactly when they are closed, so
// a point is typed either by offsets or by its distance to a face.
void CUniCreatePipe3DDlg::EnableCoordinateEdits(bool on) {
  for (int id : {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ, IDC_P3C_RADIUS, IDC_P3C_LENGTH, IDC_P3C_ANGLE})
    if (HWND edit = ::GetDlgItem(m_hWnd, id))
      ::EnableWindow(edit, on);
  if (HWND edit = ::GetDlgItem(m_hWnd, IDC_P3C_DISTANCE))
    ::EnableWindow(edit, !on);
}

// With zeroRadius false the radius edit gets the smallest inner bend radius, a value the next
// point will accept. Zero is for a state where the next end carries no bend yet.
void CUniCreatePipe3DDlg::ResetEdits(bool zeroRadius) {
  if (!GetSafeHwnd())
    return;
  for (int id : {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ, IDC_P3C_LENGTH, IDC_P3C_ANGLE, IDC_P3C_DISTANCE})
    SetDlgItemText(id, u"0.000");
  KyrStringW radius(u"0.000");
  if (!zeroRadius && m_tools)
    radius.Format(u"%.3lf", m_tools->m_minBendInner);
  SetDlgItemText(IDC_P3C_RADIUS, radius);
}

// Plane 1 is XY with normal Z, plane 2 is XZ with normal Y, plane 3 is YZ with normal X, each in
// the current UCS axes.
KyGeVector3d CUniCreatePipe3DDlg::BaseNormal() const {
  return m_basePlane == 2 ? m_yAxis : m_basePlane == 3 ? m_xAxis : m_zAxis;
}

void CUniCreatePipe3DDlg::UpdateUcsArrows(int quiet) {
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  kyrGeomEntArray& arrows = cmd.arrays[P3A_UCS_ARROWS];
  kyrGeomEntArray& labels = cmd.arrays[P3A_AXIS_LABELS];
  const KyGeVector3d axes[3] = {m_xAxis, m_yAxis, m_zAxis};
  for (int i = 0; i < 3; ++i) {
    if (i < arrows.GetSize())
      arrows[i].setArrow(m_curPoint, axes[i] * 50.0, 50.0, 5.0);
    if (i < labels.GetSize()) {
      KyGePoint3d at;
      KyrStringW text;
      double height = 3.0;
      // The label's own text and height are read first and written back, so only its place
      // changes: 55 along the axis, just past the arrow of 50.
      labels[i].getText(at, text, height);
      labels[i].setText(m_curPoint + axes[i] * 55.0, text, height);
    }
  }
  arrows.setVisible(true);
  labels.setVisible(true);
  // The compass hangs on the same point and axes, so it is rebuilt too. Passing false for the
  // toggle keeps its visible state.
  if (cmd.compass.visible)
    ToggleCompass(false, quiet != 0);
  if (quiet == 0 && cmd.view)
    cmd.view->redraw();
}

void CUniCreatePipe3DDlg::ShowUcsRecord(bool show, int index) {
  if (index < 0 || index >= m_ucsHistory.GetSize())
    return;
  const UcsRecord& r = m_ucsHistory[index];
  // A slot without axes is a gap that growing the history can leave, and there is nothing to draw
  // for it.
  if (r.xAxis.length() < 1e-4 && r.yAxis.length() < 1e-4 && r.zAxis.length() < 1e-4)
    return;
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  kyrGeomEntArray& arrows = cmd.arrays[P3A_UCS_RECORD_ARROWS];
  const KyGeVector3d axes[3] = {r.xAxis, r.yAxis, r.zAxis};
  // Recorded axes are drawn at half the length of the current ones, 25 against 50, so the two sets
  // can be told apart.
  for (int i = 0; i < 3 && i < arrows.GetSize(); ++i)
    arrows[i].setArrow(r.origin, axes[i] * 50.0 / 2.0, 25.0, 5.0);
  arrows.setVisible(show);
  if (cmd.view)
    cmd.view->redraw();
}

void CUniCreatePipe3DDlg::ShowFullLength() {
  if (!GetSafeHwnd() || !m_tools)
    return;
  KyrStringW text;
  text.Format(u" %s : %.3lf ", static_cast<const WCHAR*>(Text(IDS_P3C_FULL_LENGTH)), m_tools->m_axisLength);
  SetDlgItemText(IDC_P3C_FULL_LENGTH, text);
}

// Redraws the path from the rows and measures its axis length on the way. Each segment is cut back
// to the tangent points of the bends at its ends, and a bend adds an arc and a torus.
void CUniCreatePipe3DDlg::UpdatePreview() {
  if (!m_tools)
    return;
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  CManipulationTools& t = *m_tools;
  t.m_axisLength = 0.0;
  static constexpr int kPath[] = {P3A_PATH_LINES, P3A_PATH_CYLINDERS, P3A_PATH_ARCS,
                                  P3A_PATH_TORI,  P3A_PATH_POINTS,    P3A_PATH_LABELS};
  for (int a : kPath)
    cmd.arrays[a].setVisible(false);
  const double tube = t.m_diameter / 2.0;
  int line = 0, arc = 0;
  KyGeCircArc3d previousArc;
  bool havePrevious = false;
  // Takes the smaller of the two counts, so a count that runs ahead of the list cannot read past
  // its end.
  const int rows = std::min(m_rowCount, t.m_rows.GetSize());
  for (int c = 1; c < rows; ++c) {
    const int b = c - 1;
    const KyGePoint3d pb = Point(b), pc = Point(c);
    KyGePoint3d s = pb, e = pc;
    if (t.m_rows[b].radius > 0.001 && havePrevious) {
      const KyGePoint3d ends[2] = {previousArc.startPoint(), previousArc.endPoint()};
      const KyGeVector3d along = pc - pb;
      // Of the two arc ends, the one lying on this segment makes no angle with it, while the other
      // lies on the segment before. The smaller angle thus finds the start whichever way the arc
      // runs.
      s = (pc - ends[0]).angleTo(along) <= (pc - ends[1]).angleTo(along) ? ends[0] : ends[1];
    }
    // Cleared before the next bend is tried: where no fillet can be made, the next segment must
    // start at the corner itself and not at an older arc.
    havePrevious = false;
    // The last row takes no bend, because a bend needs a segment on both sides.
    if (t.m_rows[c].radius > 0.001 && c + 1 < rows) {
      KyGeCircArc3d fillet;
      if (FilletArc(pb, pc, Point(c + 1), t.m_rows[c].radius, fillet)) {
        // The preview arrays grow by one element each when they are nearly full.
        while (arc >= cmd.arrays[P3A_PATH_ARCS].GetSize() - 1 || line >= cmd.arrays[P3A_PATH_LINES].GetSize() - 1) {
          for (int a : kPath) {
            // A new element copies the type of the array's first, so each array keeps its one kind
            // of shape, and it stays hidden until used. The arrays grow together because lines
            // share an index with cylinders, and arcs with tori.
            KyrEntityGeometry g;
            g.setType(cmd.arrays[a].GetSize() > 0 ? cmd.arrays[a][0].getType() : KYRGEOM_LINE);
            g.setVisible(false);
            cmd.arrays[a].Add(g);
          }
        }
        cmd.arrays[P3A_PATH_ARCS][arc].setArc(fillet);
        cmd.arrays[P3A_PATH_ARCS][arc].setColor(0);
        cmd.arrays[P3A_PATH_ARCS][arc].setVisible(true);
        cmd.arrays[P3A_PATH_TORI][arc].setTorus(fillet.center(), fillet.normal(), fillet.radius(), tube);
        cmd.arrays[P3A_PATH_TORI][arc].setColor(0xFFFF);
        cmd.arrays[P3A_PATH_TORI][arc].setVisible(true);
        const KyGePoint3d ends[2] = {fillet.startPoint(), fillet.endPoint()};
        const KyGeVector3d along = pc - s;
        e = (ends[0] - s).angleTo(along) <= (ends[1] - s).angleTo(along) ? ends[0] : ends[1];
        // Two legs of 500 with a right-angled bend of radius 100 give straights of 400 and 400 and
        // an arc of 100 * 1.5708 = 157.08, so the full length shows 957.080.
        t.m_axisLength += fillet.radius() * std::fabs(fillet.endAng() - fillet.startAng());
        previousArc = fillet;
        havePrevious = true;
        ++arc;
      }
    }
    // Repeated for segments without a bend, which did not pass the growth above.
    while (line >= cmd.arrays[P3A_PATH_LINES].GetSize() - 1) {
      for (int a : kPath) {
        KyrEntityGeometry g;
        g.setType(cmd.arrays[a].GetSize() > 0 ? cmd.arrays[a][0].getType() : KYRGEOM_LINE);
        g.setVisible(false);
        cmd.arrays[a].Add(g);
      }
    }
    const double length = s.distanceTo(e);
    t.m_axisLength += length;
    cmd.arrays[P3A_PATH_LINES][line].setLine(s, e);
    cmd.arrays[P3A_PATH_LINES][line].setColor(0);
    cmd.arrays[P3A_PATH_LINES][line].setVisible(true);
    cmd.arrays[P3A_PATH_CYLINDERS][line].setCylinder(s, e - s, tube);
    cmd.arrays[P3A_PATH_CYLINDERS][line].setColor(0xFFFF);
    cmd.arrays[P3A_PATH_CYLINDERS][line].setVisible(true);
    ++line;
  }
  ShowFullLength();
  if (cmd.view)
    cmd.view->redraw();
}

void CUniCreatePipe3DDlg::ShowCompassNow(bool shown, bool redraw) {
  gPipe3DCommand.compass.visible = shown ? 1 : 0;
  ToggleCompass(false, redraw);
}

// With toggle false this only rebuilds the compass at its present state, which is how the axes and
// settings code refresh it.
void CUniCreatePipe3DDlg::ToggleCompass(bool toggle, bool redraw) {
  kyrCmd4Inv_Pipe::CompassPreview& c = gPipe3DCommand.compass;
  if (toggle)
    c.visible = c.visible ? 0 : 1;
  // The number of fixed points, without the moving row and, in a plane mode, the corner row. With
  // 4 rows outside a plane mode d is 3, so the centre is row 2 and zero degrees points from row 1
  // to row 2.
  const int d = m_rowCount - 1 - (PlaneMode() ? 1 : 0);
  KyGeVector3d reference;
  if (d < 2) {
    c.origin = m_curPoint;
    reference = m_basePlane == 3 ? m_yAxis : m_xAxis;
  } else {
    c.origin = Point(d - 1);
    reference = (Point(d - 1) - Point(d - 2)).normal();
  }
  c.normal = BaseNormal();
  // A reference along the normal gives no direction in the compass plane, so an axis of the base
  // plane stands in for it.
  if (reference.isCodirectionalTo(c.normal, gPipeTol))
    reference = m_basePlane == 3 ? m_yAxis : m_xAxis;
  c.xAxis = reference;
  if (gPipe3DCommand.preview)
    gPipe3DCommand.BuildCompassPreview(redraw);
}

// ---- Rows and point rules ----

void CUniCreatePipe3DDlg::StoreUcsRecord(int index, const KyGeVector3d& x, const KyGeVector3d& y, const KyGeVector3d& z,
                                         const KyGePoint3d& origin) {
  if (index < 0)
    return;
  // Records are numbered one above their point: record 1 belongs to row 0. Setting with growth
  // lets a record be written past the present end of the history.
  UcsRecord r;
  r.xAxis = x, r.yAxis = y, r.zAxis = z, r.origin = origin;
  m_ucsHistory.SetAtGrow(index, r);
}

// Starts from the pipe's stored path when one can be loaded, otherwise from the start point. The
// window should exist by now, since the locking at the end works on its buttons.
void CUniCreatePipe3DDlg::Initialize(const KyGeVector3d& startDir, const KyGePoint3d& startPoint) {
  if (!m_tools)
    return;
  CManipulationTools& t = *m_tools;
  t.m_rows.RemoveAll();
  m_ucsHistory.RemoveAll();
  bool loaded = false;
  if (t.m_pPipe && t.m_pPipe->getExData().GetSize() > 0 && SUCCEEDED(t.LoadPath()) && t.m_rows.GetSize() >= 2) {
    loaded = true;
    m_rowCount = t.m_rows.GetSize();
    // Each point's record holds the axes the dialog had there, as the points added in the
    // dialog store them: along the segment that ends at the point (the first segment at the
    // start). Axes along the segment that leaves it would put the axes on the deleted segment
    // after "Delete last segment", not on the last one left.
    for (int i = 0; i + 1 < m_rowCount; ++i) {
      const int from = i > 0 ? i - 1 : 0;
      // For points A, B, C this stores record 1 at A and record 2 at B, both along A to B. C gets
      // none, as it becomes the current point.
      const KyGeVector3d x = (Point(from + 1) - Point(from)).normal();
      const KyGeVector3d y = x.perpVector().normal();
      StoreUcsRecord(i + 1, x, y, x.crossProduct(y).normal(), Point(i));
    }
    m_curDir = (Point(m_rowCount - 1) - Point(m_rowCount - 2)).normal();
    m_curPoint = Point(m_rowCount - 1);
    ResetEdits(false);
  } else {
    // A failed load may leave rows behind, so the list is emptied again before the start is
    // entered twice, once as the fixed point and once as the moving row.
    t.m_rows.RemoveAll();
    m_rowCount = 2;
    m_curDir = startDir;
    m_curPoint = startPoint;
    PathRow start;
    start.x = startPoint.x, start.y = startPoint.y, start.z = startPoint.z;
    t.m_rows.Add(start);
    t.m_rows.Add(start);
  }
  m_xAxis = m_curDir.normal();
  // The Y axis follows the object the start is linked to, where it can.
  KyGeVector3d y = m_xAxis.perpVector();
  const kyrWorkIDArray* links = t.m_pPipe ? &t.m_pPipe->getLinks() : nullptr;
  if (links && links->GetSize() > 0 && !IsEmptyWorkID((*links)[0]) && gpKyObjManager) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, (*links)[0]);
    PipePartPtr part(static_cast<IKyObject*>(object));
    KyGePoint3d origin;
    KyGeVector3d direction, normal;
    // The linked object's direction is tried first, then its normal. One that is not square to the
    // X axis is skipped, because the three axes would no longer be perpendicular.
    if (part && SUCCEEDED(part->getPlacement(origin, direction, normal))) {
      if (direction.length() > 1e-12 && direction.isPerpendicularTo(m_xAxis, gPipeTol))
        y = direction;
      else if (normal.length() > 1e-12 && normal.isPerpendicularTo(m_xAxis, gPipeTol))
        y = normal;
    }
  }
  m_yAxis = y.normal();
  m_zAxis = m_xAxis.crossProduct(m_yAxis).normal();
  StoreUcsRecord(0, m_xAxis, m_yAxis, m_zAxis, m_curPoint);
  UpdateUcsArrows(1);
  UpdatePreview();
  // The moving row comes after the preview on purpose: it has no picked point yet, and a segment
  // to its default place would be drawn and added to the length.
  if (loaded)
    AppendRow(PathRow());
  // True for a new path alone, since a loaded one has at least two points plus the moving row.
  if (m_rowCount == 2) {
    LockStartTools(true);
    SetEnabled(*this, ID_P3C_DELETE_LAST, false);
  }
}

// Takes off the moving row and keeps it, so the corner row becomes the last one and can be added
// as a point of its own. PushKeptRow or ReplaceLastRow brings the kept row back.
void CUniCreatePipe3DDlg::PopLastRow() {
  if (!m_tools || m_tools->m_rows.GetSize() == 0)
    return;
  m_keptRow = m_tools->m_rows[m_tools->m_rows.GetSize() - 1];
  RemoveLastRows(1);
}

// Puts the kept cursor point into the moving row for the second leg of an L-step. The flag tells
// the next AddPoint that this is that leg.
void CUniCreatePipe3DDlg::ReplaceLastRow() {
  if (m_tools && m_tools->m_rows.GetSize() > 0) {
    m_tools->m_rows[m_tools->m_rows.GetSize() - 1] = m_keptRow;
    m_cursorLeg = true;
  }
}

void CUniCreatePipe3DDlg::PushKeptRow() {
  if (m_tools)
    AppendRow(m_keptRow);
}

// The message text is itself the format, so integer must match its placeholder: true for a whole
// number, false for a decimal one. A value that is not a number fails the comparison with itself
// and shows the text unformatted.
void CUniCreatePipe3DDlg::Refuse(UINT id, double value, bool integer) {
  KyrStringW text(Text(id));
  if (integer) {
    KyrStringW format(text);
    text.Format(format, static_cast<int>(value));
  } else if (value == value) {
    KyrStringW format(text);
    text.Format(format, value);
  }
  Show(text);
}

// Without a window the smallest inner radius is used, so points can be added by code alone. With a
// window false means the text is no number; the caller reports it.
bool CUniCreatePipe3DDlg::TypedRadius(double& value) const {
  if (!GetSafeHwnd()) {
    value = m_tools ? m_tools->m_minBendInner : 0.0;
    return true;
  }
  return ReadTypedNumber(EditText(m_hWnd, IDC_P3C_RADIUS), value);
}

void CUniCreatePipe3DDlg::EndDistanceInput() {
  if (gPipe3DCommand.distanceOrAlign) {
    gPipe3DCommand.distanceOrAlign = 0;
    EnableCoordinateEdits(true);
  }
}

// Turns the moving row into a fixed point if the rules allow it. Row k - 1 is the new point, k - 2
// the last fixed one and k - 3 the one before. A refused point leaves the rows as they were.
bool CUniCreatePipe3DDlg::AddPoint() {
  // Read once and cleared before the first return, so the mark cannot leak into a later pick.
  const bool cursorLeg = m_cursorLeg;
  m_cursorLeg = false;
  if (!m_tools || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount)
    return false;
  CManipulationTools& t = *m_tools;
  const int k = m_rowCount;
  const KyGePoint3d a = Point(k - 2), b = Point(k - 1);
  // A plane-mode pick on one leg of its L-step leaves the other leg without length: that leg
  // is no segment, and telling the user it has no fillet angle would be false. A pick on the
  // last point itself (both legs empty) still meets the rules below.
  if (!m_extendLast && PlaneMode() && a.isEqualTo(b, gPipeTol) &&
      (cursorLeg || !a.isEqualTo(KyGePoint3d(m_keptRow.x, m_keptRow.y, m_keptRow.z), gPipeTol)))
    return true;
  if (m_extendLast) {
    // After ExtendAlongAxis the pick only slides the end along, so it is judged by the whole
    // finished path and not by the rules for a new corner.
    if (!SlidEndFits(b))
      return false;
    m_extendLast = 0;
    StoreUcsRecord(k - 1, m_xAxis, m_yAxis, m_zAxis, m_curPoint);
    const PathRow moving = t.m_rows[k - 1];
    // The old end and the moving row both go, and the slid point returns as both. The row count
    // stays the same, as no point is added.
    RemoveLastRows(2);
    AppendRow(moving);
    AppendRow(moving);
    m_curPoint = b;
    SetAxesFrom(m_curDir);
    UpdateUcsArrows(0);
    ResetEdits(false);
    LockStartTools(false);
    EndDistanceInput();
    for (int command : {ID_P3C_EXTEND, ID_P3C_CONNECT, ID_P3C_DELETE_LAST})
      SetEnabled(*this, command, true);
    UpdatePreview();
    return true;
  }
  double typed = 0.0;
  if (!TypedRadius(typed)) {
    // No number in the radius edit: no point, and the user is told why.
    RefuseText(IDC_P3C_RADIUS);
    return false;
  }
  // The first segment is exempt, because the start point has no bend. The edit holds the inner
  // radius, and so does this limit.
  if (k > 2 && typed < t.m_minBendInner - 1e-4) {
    Refuse(IDS_PIPE_BEND_RADIUS_LIMIT, t.m_minBendInner, false);
    return false;
  }
  // Rows hold the radius of the pipe's centre line: an inner radius of 50 on a pipe of diameter 30
  // is stored as 65.
  const double radius = typed + t.m_diameter / 2.0;
  if (k == 2) {
    if (a.distanceTo(b) < t.m_minStraight) {
      Refuse(IDS_PIPE2D_MIN_LENGTH, t.m_minStraight, false);
      return false;
    }
  } else {
    const KyGePoint3d c = Point(k - 3);
    // The angle at the last fixed point between the way back and the way on: pi means straight
    // ahead, zero means folded back on itself. Neither has a fillet.
    const double phi = (c - a).angleTo(b - a);
    if (IsZero(phi) || IsPi(phi)) {
      Show(Text(IDS_P3C_NO_FILLET_ANGLE));
      return false;
    }
    const double theta = kPipeMinBendAngle;
    if (phi < theta || theta > kPi - phi) {
      // The corner is row k - 2, which a user counting from one knows as point k - 1.
      Refuse(IDS_P3C_FILLET_ANGLE_LIMIT, k - 1, true);
      return false;
    }
    KyGePoint3d s = c;
    // A bend at the previous corner uses up part of the segment, so the room is measured from its
    // tangent point. A segment of 300 after a right-angled bend of radius 100 has 200 left.
    if (k > 3 && std::fabs(t.m_rows[k - 3].radius) > 1e-4) {
      KyGePoint3d tangent;
      if (FilletTangentPoint(Point(k - 4), c, a, t.m_rows[k - 3].radius, 2, tangent) == 0)
        s = tangent;
    }
    double needed = 0.0;
    if (!FilletFits(s, a, b, radius, t.m_minStraight, needed)) {
      Refuse(IDS_PIPE2D_MIN_LENGTH, needed + 0.1, false);
      return false;
    }
  }
  // Stored before the axes turn to the new segment, so DeleteLastSegment can return to exactly
  // this point and these axes.
  StoreUcsRecord(k - 1, m_xAxis, m_yAxis, m_zAxis, m_curPoint);
  // The bend belongs to the corner that has just gained its second leg, not to the new point.
  if (k > 2)
    t.m_rows[k - 2].radius = radius;
  const PathRow moving = t.m_rows[k - 1];
  AppendRow(moving);
  m_curPoint = b;
  SetAxesFrom(b - a);
  UpdateUcsArrows(0);
  ResetEdits(false);
  // Three rows mean that the first segment has just been made, which opens the planes, axes and
  // UCS tools.
  if (m_rowCount == 3)
    LockStartTools(false);
  if (gPipe3DCommand.distanceOrAlign) {
    EndDistanceInput();
    SetChecked(*this, ID_P3C_DISTANCE, false);
  }
  SetEnabled(*this, ID_P3C_DELETE_LAST, true);
  UpdateInputMode();
  UpdatePreview();
  return true;
}

void CUniCreatePipe3DDlg::SelectBasePlane(int plane) {
  m_basePlane = plane;
  SetEnabled(*this, ID_P3C_AXIS_X, plane != 3);
  SetEnabled(*this, ID_P3C_AXIS_Y, plane != 2);
  SetEnabled(*this, ID_P3C_AXIS_Z, plane != 1);
  // A new plane starts with a single axis pressed, X in planes 1 and 2 and Y in plane 3, so it
  // also leaves a plane mode.
  SetChecked(*this, ID_P3C_AXIS_X, plane != 3);
  SetChecked(*this, ID_P3C_AXIS_Y, plane == 3);
  SetChecked(*this, ID_P3C_AXIS_Z, false);
  // Relies on the three plane commands having consecutive ids, as OnCommand does.
  for (int p = 1; p <= 3; ++p)
    SetChecked(*this, ID_P3C_PLANE_XY + p - 1, p == plane);
  UpdateInputMode();
}

// Derives the mode from the pressed axis buttons and brings the rows, edits and compass in line
// with it. Call it after changing those buttons, not before.
void CUniCreatePipe3DDlg::UpdateInputMode() {
  const bool x = Checked(ID_P3C_AXIS_X), y = Checked(ID_P3C_AXIS_Y), z = Checked(ID_P3C_AXIS_Z);
  const int old = m_inputMode;
  int mode = m_inputMode;
  // Two axes give a plane mode (XY 4, XZ 5, YZ 6), one gives its axis (1 to 3), none gives 0, a
  // free direction in the base plane. Three at once is no mode, so the old one stays.
  if (!(x && y && z))
    mode = x && y ? 4 : x && z ? 5 : y && z ? 6 : x ? 1 : y ? 2 : z ? 3 : 0;
  m_inputMode = mode;
  if (mode == 1)
    m_curDir = m_xAxis;
  else if (mode == 2)
    m_curDir = m_yAxis;
  else if (mode == 3)
    m_curDir = m_zAxis;
  if (GetSafeHwnd()) {
    const bool axial = mode >= 1 && mode <= 3;
    for (int id : {IDC_P3C_LENGTH, IDC_P3C_ANGLE})
      if (HWND edit = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(edit, axial);
    // In a plane mode the offset along the third axis is closed; with 0 no id matches and the
    // three stay open.
    const int off = mode == 6 ? IDC_P3C_DX : mode == 5 ? IDC_P3C_DY : mode == 4 ? IDC_P3C_DZ : 0;
    for (int id : {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ})
      if (HWND edit = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(edit, id != off);
  }
  const bool wasPlane = old >= 4 && old <= 6, isPlane = PlaneMode();
  // Leaving a plane mode drops the last row, and the corner row takes over as the moving one.
  // Entering one adds a copy of the last row. The copy is made first because the list may move its
  // storage while it grows.
  if (m_tools && wasPlane && !isPlane)
    RemoveLastRows(1);
  else if (m_tools && !wasPlane && isPlane && m_tools->m_rows.GetSize() > 0)
    AppendRow(PathRow(m_tools->m_rows[m_tools->m_rows.GetSize() - 1]));
  // The compass serves the free mode alone, where no axis fixes the direction.
  if (mode != 0) {
    SetChecked(*this, ID_P3C_COMPASS, false);
    SetEnabled(*this, ID_P3C_COMPASS, false);
    if (gPipe3DCommand.compass.visible)
      ShowCompassNow(false, true);
  } else {
    SetEnabled(*this, ID_P3C_COMPASS, true);
    SetChecked(*this, ID_P3C_COMPASS, true);
    ShowCompassNow(true, true);
  }
  UpdateLimitTools();
}

void CUniCreatePipe3DDlg::UpdateLimitTools() {
  const bool v2 = m_tools && m_tools->m_version == 2;
  // A version 2 path holds at most 21 points. Outside a plane mode 19 rows give 19 + 1 + 1 = 21
  // and still have room, 20 rows do not; a plane mode already counts its corner row, so there 20
  // rows still pass.
  const bool room = !v2 || m_rowCount + 1 + (PlaneMode() ? 0 : 1) <= 21;
  SetEnabled(*this, ID_P3C_EXTEND, room);
  SetEnabled(*this, ID_P3C_CONNECT, room);
}

// Removes the last fixed point and steps back to the one before it, with the axes recorded there.
void CUniCreatePipe3DDlg::DeleteLastSegment() {
  const KyrStringW question = Text(IDS_P3C_DELETE_LAST);
  if (ShowProductMessageBox(m_hWnd, question, MB_ICONWARNING | MB_YESNO) == IDNO) {
    SetChecked(*this, ID_P3C_DELETE_LAST, false);
    return;
  }
  // With the start alone there is no segment to remove, and the index k - 3 below would be
  // negative.
  if (!m_tools || FixedCount() < 2) {
    SetChecked(*this, ID_P3C_DELETE_LAST, false);
    return;
  }
  CManipulationTools& t = *m_tools;
  const bool plane = PlaneMode();
  if (plane)
    RemoveLastRows(1);
  const int k = m_rowCount;
  // This corner becomes the end of the path and an end takes no bend. With P0, P1, P2 and the
  // moving row, P1 loses its radius, P2 and the moving row go, and a copy of P1 is the new moving
  // row.
  t.m_rows[k - 3].radius = 0.0;
  const PathRow c = t.m_rows[k - 3];
  RemoveLastRows(2);
  AppendRow(c);
  // The corner row is put back so the list fits the plane mode still in force. SelectBasePlane
  // below leaves that mode and drops one row again.
  if (plane)
    AppendRow(c);
  // The last record was stored when the deleted segment was added, so its origin is the point now
  // at the end. It is used up, and the next segment writes its own.
  if (m_ucsHistory.GetSize() > 0) {
    const UcsRecord r = m_ucsHistory[m_ucsHistory.GetSize() - 1];
    m_curPoint = r.origin;
    m_xAxis = r.xAxis.normal();
    m_yAxis = r.yAxis.normal();
    m_zAxis = r.zAxis.normal();
    m_ucsHistory.RemoveAt(m_ucsHistory.GetSize() - 1);
  }
  m_curDir = m_xAxis;
  const bool startOnly = FixedCount() < 2;
  if (startOnly)
    SetEnabled(*this, ID_P3C_DELETE_LAST, false);
  SetChecked(*this, ID_P3C_PLANE_XY, true);
  SelectBasePlane(1);
  UpdateUcsArrows(0);
  UpdatePreview();
  ResetEdits(startOnly);
  // Must follow SelectBasePlane, which enables axis buttons that have to be locked again when just
  // the start is left.
  LockStartTools(startOnly);
  EndDistanceInput();
  SetChecked(*this, ID_P3C_DELETE_LAST, false);
  UpdateLimitTools();
}

// ---- Cursor and typed input ----

bool CUniCreatePipe3DDlg::CornerPoint(bool first, const KyGePoint3d& target, KyGePoint3d& corner) const {
  if (!PlaneMode())
    return false;
  const KyGeVector3d u = (target - m_curPoint).normal();
  KyGeVector3d a, b;
  double p = 0.0, q = 0.0;
  switch (m_inputMode) {
  case 4: a = m_xAxis, b = m_yAxis, p = u.x, q = u.y; break;
  case 5: a = m_xAxis, b = m_zAxis, p = u.x, q = u.z; break;
  default: a = m_yAxis, b = m_zAxis, p = u.y, q = u.z; break;
  }
  const bool takeA = std::fabs(p) > std::fabs(q);
  // The two values of first give the two different axes, so a caller can ask for the other corner
  // of the same L-step.
  const KyGeVector3d axis = (takeA == first) ? a : b;
  ProjectPointOnLine(m_curPoint, axis, target, corner);
  return true;
}

// Moves the moving row, and the corner row in a plane mode, to fit the cursor. False means beyond
// the drawing's reach; a cursor that gives no usable point returns true and leaves the rows alone.
bool CUniCreatePipe3DDlg::OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) {
  if (!m_tools || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount)
    return true;
  // A cursor beyond the drawing's reach places no point: the rows stay and the pick is refused.
  if (!WithinDrawingReach(cursor))
    return false;
  KyGePoint3d target;
  const int mode = m_inputMode;
  if (mode == 0 || PlaneMode()) {
    // The cursor is carried along the view direction onto the base plane through the current
    // point. Seen edge-on, that plane is not met and the cursor is ignored.
    if (!LinePlane(cursor, view, m_curPoint, BaseNormal(), target))
      return true;
  } else {
    const KyGeVector3d axis = mode == 1 ? m_xAxis : mode == 2 ? m_yAxis : m_zAxis;
    ProjectPointOnLine(m_curPoint, axis, cursor, target);
  }
  if (mode == 0) {
    const kyrCmd4Inv_Pipe::CompassPreview& c = gPipe3DCommand.compass;
    if (c.visible && c.switchOn && c.ticks.GetSize() > 0) {
      const KyGeVector3d r = c.xAxis.normal(), n = c.normal.normal(), toT = target - c.origin;
      double a = r.angleTo(toT);
      // angleTo gives 0 to 180 degrees without a side. A cursor at 350 degrees yields 10; turning
      // the reference by +10 misses it, so the angle becomes 360 - 10 = 350.
      if (!KyGeVector3d(r).rotateBy(a, n).isCodirectionalTo(toT, gPipeTol))
        a = 2 * kPi - a;
      // The nearest tick measured on the circle: 358 degrees is 2 from 0 (360).
      double best = 2 * kPi, tick = 0.0;
      for (int i = 0; i < c.ticks.GetSize(); ++i) {
        double diff = std::fmod(std::fabs(c.ticks[i] - a), 2 * kPi);
        diff = std::min(diff, 2 * kPi - diff);
        if (diff < best) {
          best = diff;
          tick = c.ticks[i];
        }
      }
      // The snapped point keeps the cursor's distance from the centre.
      target = c.origin + KyGeVector3d(r).rotateBy(tick, n) * toT.length();
    }
    // A target on the current point has no direction, so the old one is kept.
    if (target.distanceTo(m_curPoint) > 1e-12)
      m_curDir = (target - m_curPoint).normal();
  } else {
    // Screen fit: the point of the constraint line whose projection is nearest the cursor.
    const KyGePoint3d h = ProjectAlong(m_curPoint, view, cursor), k = ProjectAlong(target, view, cursor);
    // The constraint line as seen on the screen. When it is viewed end-on both projections fall
    // together, and no place along it can be told from the cursor.
    const KyGeVector3d normal = k - h;
    if (normal.length() < 1e-12)
      return true;
    KyGePoint3d fitted;
    // A plane through the cursor, square to the line's image, cuts the line in space at the point
    // that appears closest to the cursor.
    if (!LinePlane(m_curPoint, target - m_curPoint, cursor, normal.normal(), fitted))
      return true;
    target = fitted;
  }
  KyGePoint3d corner;
  const bool plane = CornerPoint(true, target, corner);
  // Before the first segment exists the pipe may not start straight backwards against the current
  // direction.
  if (FixedCount() < 2) {
    if (IsPi((target - m_curPoint).angleTo(m_curDir)))
      return true;
  } else {
    // The fixed point before the current one: three rows from the end, or four when a corner row
    // lies in between. A target straight back towards it is ignored.
    const KyGePoint3d q = Point(m_rowCount - (plane ? 4 : 3));
    if (IsZero((target - m_curPoint).angleTo(q - m_curPoint)))
      return true;
    if (plane) {
      // A first leg in line with the last segment, ahead or back, would leave that corner without
      // a fillet angle, so the L-step goes round the other way.
      const double c = (corner - m_curPoint).angleTo(q - m_curPoint);
      if (IsZero(c) || IsPi(c))
        CornerPoint(false, target, corner);
    }
  }
  // Checked before either row is written, so a refused pick leaves the path as it was.
  if (!WithinDrawingReach(target) || (plane && !WithinDrawingReach(corner)))
    return false;
  if (plane) {
    SetRowPoint(m_rowCount - 2, corner);
    if (target.distanceTo(corner) > 1e-12)
      m_curDir = (target - corner).normal();
  }
  SetRowPoint(m_rowCount - 1, target);
  if (GetSafeHwnd()) {
    const KyGeMatrix3d toUcs =
        KyGeMatrix3d::alignCoordSys(m_curPoint, m_xAxis, m_yAxis, m_zAxis, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                    KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
    KyGePoint3d local = target;
    local.transformBy(toUcs);
    const double values[3] = {local.x, local.y, local.z};
    const int ids[3] = {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ};
    for (int i = 0; i < 3; ++i) {
      KyrStringW text;
      // Values that would round to zero are written as plain zero, because -0.0004 would otherwise
      // show as "-0.000".
      text.Format(u"%.3lf", std::fabs(values[i]) < 5e-4 ? 0.0 : values[i]);
      SetDlgItemText(ids[i], text);
    }
  }
  UpdatePreview();
  return true;
}

// Takes a new X axis and plane normal and returns 0, or -1 when the two are not at right angles,
// in which case the axes stay as they were.
int CUniCreatePipe3DDlg::SetUcsAxes(const KyGeVector3d& line, const KyGeVector3d& normal) {
  if (line.length() < 1e-12 || normal.length() < 1e-12 || std::fabs(line.angleTo(normal) - kPi / 2.0) > kAngleTol) {
    Show(Text(IDS_P3C_LINE_OUT_OF_PLANE));
    return -1;
  }
  m_curDir = m_xAxis = line.normal();
  m_zAxis = normal.normal();
  // Y is X turned a quarter about Z, which keeps the set right-handed.
  m_yAxis = KyGeVector3d(m_xAxis).rotateBy(kPi / 2.0, m_zAxis).normal();
  UpdateUcsArrows(0);
  SetChecked(*this, ID_P3C_CHANGE_UCS, false);
  return 0;
}

// Without a window an edit counts as zero. On false the user has already been told and the edit
// selected, so callers just return.
bool CUniCreatePipe3DDlg::TypedValue(int edit, double& value) {
  if (!GetSafeHwnd()) {
    value = 0.0;
    return true;
  }
  if (ReadTypedNumber(EditText(m_hWnd, edit), value))
    return true;
  // Text that is no number: the point is refused and the user corrects that edit.
  RefuseText(edit);
  return false;
}

void CUniCreatePipe3DDlg::RefuseText(int edit) {
  if (!GetSafeHwnd())
    return;
  const std::u16string typed = EditText(m_hWnd, edit);
  KyrStringW format(Text(IDS_P3C_NOT_A_NUMBER)), text;
  text.Format(format, typed.c_str());
  Show(text);
  SelectEdit(edit);
}

void CUniCreatePipe3DDlg::SelectEdit(int edit) {
  if (!GetSafeHwnd())
    return;
  if (HWND control = ::GetDlgItem(m_hWnd, edit)) {
    ::SetFocus(control);
    ::SendMessageW(control, EM_SETSEL, 0, -1);
  }
}

// Places a point from the edits, by its distance to a face, by length and angle, or by offsets
// along the axes. It expects no corner row; InsertPoint takes that off first. The point starts
// from m_curPoint, and refusals come before the rows change.
bool CUniCreatePipe3DDlg::AddTypedPoint() {
  if (!m_tools || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount)
    return false;
  CManipulationTools& t = *m_tools;
  const int k = m_rowCount;
  const KyGePoint3d a = m_curPoint;
  // Version-2 paths hold at most 21 points; no corner row is present here.
  if (t.m_version == 2 && k > 21) {
    Refuse(IDS_PIPE3D_TOO_MANY_POINTS, 21, true);
    return false;
  }
  double typed = 0.0;
  if (!TypedValue(IDC_P3C_RADIUS, typed))
    return false;
  KyGePoint3d n = a;
  int driving = IDC_P3C_DX; // the edit whose value places the point
  const bool toFace = gPipe3DCommand.distanceOrAlign != 0;
  if (toFace) {
    double g = 0.0;
    if (!TypedValue(IDC_P3C_DISTANCE, g))
      return false;
    const KyGePlane& face = gPipe3DCommand.plane;
    KyGePoint3d x;
    // The cosine of the slant between the direction and the face, needed to turn a distance square
    // to the face into one along the pipe.
    const double c = face.normal().length() > 1e-12 ? std::cos(face.normal().angleTo(-m_curDir)) : 0.0;
    if (!LinePlane(a, m_curDir, face.pointOnPlane(), face.normal(), x) || std::fabs(c) < 1e-12) {
      SetChecked(*this, ID_P3C_DISTANCE, false);
      Show(Text(IDS_P3C_FACE_NOT_HIT));
      return false;
    }
    // With the face 100 ahead at 60 degrees, the cosine is 0.5 and a typed distance of 10 gives l
    // = 20, so the point lies 80 along. Typing -10 puts it beyond the face, at 120.
    const double h = a.distanceTo(x), l = std::fabs(g / c);
    const KyGeVector3d toX = x - a;
    // Taken from the hit point, since the line is endless and the face may lie behind the
    // direction. On the face itself the current direction is used.
    const KyGeVector3d along = toX.length() > 1e-12 ? toX.normal() : m_curDir.normal();
    n = a + along * (g < 0 ? h + l : h - l);
    driving = IDC_P3C_DISTANCE;
  } else {
    double dx = 0.0, dy = 0.0, dz = 0.0, lg = 0.0, angle = 0.0;
    if (!TypedValue(IDC_P3C_DX, dx) || !TypedValue(IDC_P3C_DY, dy) || !TypedValue(IDC_P3C_DZ, dz) ||
        !TypedValue(IDC_P3C_LENGTH, lg) || !TypedValue(IDC_P3C_ANGLE, angle))
      return false;
    // Length and angle count only while the three offsets are zero, which is why OnCommand clears
    // the offsets when either of them is edited.
    const bool offsetZero = std::fabs(dx) <= 1e-4 && std::fabs(dy) <= 1e-4 && std::fabs(dz) <= 1e-4;
    if (offsetZero && (std::fabs(lg) > 1e-4 || std::fabs(angle) > 1e-4)) {
      // The angle turns the current direction about the base plane's normal: along X in the XY
      // plane, 90 degrees and a length of 200 give the offset (0, 200, 0).
      const KyGeVector3d d = KyGeVector3d(m_curDir).rotateBy(angle * kPi / 180.0, BaseNormal()).normal();
      n = a + d * lg;
      driving = IDC_P3C_LENGTH;
    } else {
      n = a + m_xAxis * dx + m_yAxis * dy + m_zAxis * dz;
      // The largest offset is taken as the one that placed the point, so that edit is selected if
      // the point is out of reach.
      driving = std::fabs(dz) > std::max(std::fabs(dx), std::fabs(dy)) ? IDC_P3C_DZ
                : std::fabs(dy) > std::fabs(dx)                        ? IDC_P3C_DY
                                                                       : IDC_P3C_DX;
    }
  }
  // A point beyond the drawing's reach is refused with a word on why, and the user corrects the
  // edit that placed it.
  if (!WithinDrawingReach(n)) {
    Refuse(IDS_P3C_BEYOND_REACH, kPipeDrawingReach, false);
    SelectEdit(driving);
    return false;
  }
  const KyGeVector3d step = n - a;
  const bool moved = step.length() > 1e-12;
  double radius = 0.0;
  if (m_extendLast) {
    const double turn = moved ? step.angleTo(m_curDir) : 0.0;
    if (IsPi(turn)) {
      Show(Text(IDS_P3C_ANTI_ALIGNED));
      return false;
    }
    const double theta = kPipeMinBendAngle;
    // A slide straight along the end keeps its direction and needs no new bend angle, so a turn of
    // zero passes here, unlike at a new corner.
    if (!IsZero(turn) && (turn < theta || theta > kPi - turn)) {
      Refuse(IDS_P3C_FILLET_ANGLE_LIMIT, k - 1, true);
      return false;
    }
    if (!SlidEndFits(n))
      return false;
    for (int command : {ID_P3C_EXTEND, ID_P3C_CONNECT, ID_P3C_DELETE_LAST})
      SetEnabled(*this, command, true);
  } else {
    if (k > 2 && typed < t.m_minBendInner - 1e-4) {
      Refuse(IDS_PIPE_BEND_RADIUS_LIMIT, t.m_minBendInner, false);
      return false;
    }
    radius = typed + t.m_diameter / 2.0;
    // The first segment has no corner, so it is checked for its direction against the start and
    // its length, not for a bend.
    if (k == 2) {
      if (moved && IsPi(step.angleTo(m_curDir))) {
        Show(Text(IDS_P3C_ANTI_ALIGNED));
        return false;
      }
      if (a.distanceTo(n) < t.m_minStraight) {
        Refuse(IDS_PIPE2D_MIN_LENGTH, t.m_minStraight, false);
        return false;
      }
    } else {
      const KyGePoint3d c = Point(k - 3);
      // A point that has not moved gives no angle. Zero sends it to the same refusal as a fold
      // back.
      const double phi = moved ? (c - a).angleTo(step) : 0.0;
      if (IsZero(phi) || IsPi(phi)) {
        Show(Text(IDS_P3C_TYPED_NO_FILLET_ANGLE));
        return false;
      }
      const double theta = kPipeMinBendAngle;
      if (phi < theta || theta > kPi - phi) {
        Refuse(IDS_P3C_FILLET_ANGLE_LIMIT, k - 1, true);
        return false;
      }
      KyGePoint3d s = c;
      if (k > 3 && std::fabs(t.m_rows[k - 3].radius) > 1e-4) {
        KyGePoint3d tangent;
        if (FilletTangentPoint(Point(k - 4), c, a, t.m_rows[k - 3].radius, 2, tangent) == 0)
          s = tangent;
      }
      double needed = 0.0;
      if (!FilletFits(s, a, n, radius, t.m_minStraight, needed)) {
        Refuse(IDS_PIPE2D_MIN_LENGTH, needed + 0.1, false);
        return false;
      }
    }
  }
  // Index k - 1 belongs to row k - 2, the point this segment leaves; the axes are still the old
  // ones here.
  StoreUcsRecord(k - 1, m_xAxis, m_yAxis, m_zAxis, a);
  if (k > 2 && !m_extendLast)
    t.m_rows[k - 2].radius = radius;
  PathRow row;
  row.x = n.x, row.y = n.y, row.z = n.z;
  // A slid end replaces the end and the moving row. Otherwise the moving row becomes the fixed
  // point and a copy follows it.
  if (m_extendLast) {
    m_extendLast = 0;
    RemoveLastRows(2);
    AppendRow(row);
    AppendRow(row);
  } else {
    t.m_rows[k - 1] = row;
    AppendRow(row);
  }
  m_curDir = step.normal();
  m_curPoint = n;
  SetAxesFrom(m_curDir);
  SetEnabled(*this, ID_P3C_DELETE_LAST, true);
  UpdateUcsArrows(0);
  UpdatePreview();
  ResetEdits(false);
  if (m_rowCount > 2)
    LockStartTools(false);
  if (gPipe3DCommand.distanceOrAlign) {
    EndDistanceInput();
    SetChecked(*this, ID_P3C_DISTANCE, false);
  }
  // Has to come after the axes were turned, since in an axis mode it takes the current direction
  // from them.
  UpdateInputMode();
  return true;
}

// Enter and the insert button both end here. In a plane mode one entry can make two segments,
// because the path keeps to the two axes of that plane.
void CUniCreatePipe3DDlg::InsertPoint() {
  if (!m_tools)
    return;
  if (!PlaneMode()) {
    AddTypedPoint();
    UpdateLimitTools();
    return;
  }
  // The typed offset in a plane is two steps along two UCS axes, the larger first.
  const KyGeVector3d x = m_xAxis, y = m_yAxis, z = m_zAxis, dir = m_curDir;
  int edits[2] = {IDC_P3C_DX, IDC_P3C_DY};
  if (m_inputMode == 5)
    edits[1] = IDC_P3C_DZ;
  else if (m_inputMode == 6)
    edits[0] = IDC_P3C_DY, edits[1] = IDC_P3C_DZ;
  double values[2] = {0.0, 0.0};
  // Both values are read before anything changes, so text that is no number leaves rows and edits
  // alone.
  for (int i = 0; i < 2; ++i)
    if (!TypedValue(edits[i], values[i]))
      return;
  const std::u16string texts[2] = {GetSafeHwnd() ? EditText(m_hWnd, edits[0]) : std::u16string(),
                                   GetSafeHwnd() ? EditText(m_hWnd, edits[1]) : std::u16string()};
  // With DX 300 and DY 500 the step along Y comes first, then 300 along X. Equal sizes start with
  // the second edit.
  const int first = std::fabs(values[1]) >= std::fabs(values[0]) ? 1 : 0, second = 1 - first;
  // Without the moving row the corner row is last, and AddTypedPoint uses it as its moving row.
  // PushKeptRow restores the layout on both ways out.
  PopLastRow();
  // The other offset is zeroed so that the first call steps along one axis alone; its text was
  // kept above.
  SetDlgItemText(edits[second], u"0.000");
  if (!AddTypedPoint()) {
    SetDlgItemText(edits[0], texts[0].c_str());
    SetDlgItemText(edits[1], texts[1].c_str());
    PushKeptRow();
    return;
  }
  // An offset along one axis only is a step of one leg: the other has no length, and no turn
  // to refuse it for.
  if (std::fabs(values[second]) > 1e-4) {
    const KyGeVector3d x1 = m_xAxis, y1 = m_yAxis, z1 = m_zAxis, dir1 = m_curDir;
    SetDlgItemText(edits[first], u"0.000");
    SetDlgItemText(edits[second], texts[second].c_str());
    // The first step turned the axes to its own segment, but the second offset is meant along the
    // axes the user typed it for. If that step is refused, the axes after the first one return,
    // since the first segment stays.
    m_xAxis = x, m_yAxis = y, m_zAxis = z, m_curDir = dir;
    if (!AddTypedPoint())
      m_xAxis = x1, m_yAxis = y1, m_zAxis = z1, m_curDir = dir1;
  }
  PushKeptRow();
  UpdateLimitTools();
}

// Writes the moving point's distance to the face into the distance edit, in the sign AddTypedPoint
// reads: negative beyond the face. With the face at height 100, the row before at 0 and the moving
// one at 130, it writes -30.
void CUniCreatePipe3DDlg::SnapToPlane(const KyGePlane& face) {
  if (!m_tools || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount)
    return;
  const KyGePoint3d m = Point(m_rowCount - 1), before = Point(m_rowCount - 2);
  KyGePoint3d x;
  if (!LinePlane(m, face.normal(), face.pointOnPlane(), face.normal(), x))
    return;
  double d = m.distanceTo(x);
  // Beyond the face when the last segment crosses it.
  const double sm = face.signedDistanceTo(m), sb = face.signedDistanceTo(before);
  if (d > 0.0 && ((sm <= 0.0 && sb >= 0.0) || (sm >= 0.0 && sb <= 0.0)))
    d = -d;
  if (!std::isfinite(d) || !GetSafeHwnd())
    return;
  KyrStringW text;
  text.Format(u"%.3lf", d);
  SetDlgItemText(IDC_P3C_DISTANCE, text);
}

// Describes the straight a connection starts from. It needs valid tools and the corner row taken
// off, because it counts back from the moving row.
bool CUniCreatePipe3DDlg::ConnectionStart(PipeConnection& task, bool& growStart) const {
  const int k = m_rowCount;
  const CManipulationTools& t = *m_tools;
  // With only the start fixed, the first straight has no length yet and must be free to grow.
  growStart = k == 2;
  if (k == 2) {
    task.m_pntStart = m_curPoint;
    task.m_vecStartDir = m_curDir.normal();
  } else {
    task.m_pntStart = Point(0);
    // From the second segment on, the straight begins where the bend before it ends. Without that
    // tangent point its real length is unknown and the connection is refused.
    if (k > 3) {
      KyGePoint3d tangent;
      if (FilletTangentPoint(Point(k - 4), Point(k - 3), m_curPoint, t.m_rows[k - 3].radius, 2, tangent) != 0)
        return false;
      task.m_pntStart = tangent;
    }
    const KyGeVector3d back = m_curPoint - Point(k - 3);
    if (back.length() < 1e-12)
      return false;
    task.m_vecStartDir = back.normal();
  }
  task.m_dStartLength = task.m_pntStart.distanceTo(m_curPoint);
  task.m_dStartRadius = task.m_dEndRadius = t.m_minBendRadius;
  return true;
}

// Leads the path by two bends onto an axis, ending at axisPoint. Returns 1 when the rows were laid
// and 0 when not. The end can still be slid afterwards, which m_extendLast announces to the add
// functions.
int CUniCreatePipe3DDlg::ExtendAlongAxis(const KyGeVector3d& direction, const KyGePoint3d& axisPoint) {
  if (!m_tools || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount || direction.length() < 1e-12)
    return 0;
  CManipulationTools& t = *m_tools;
  const bool plane = PlaneMode();
  const KyGeVector3d dir = direction.normal();
  if (plane)
    PopLastRow();
  // Before the rows are laid a refusal has just the popped moving row to restore, so this is
  // enough to undo it.
  auto refuse = [&](UINT message) {
    if (plane)
      PushKeptRow();
    SetChecked(*this, ID_P3C_EXTEND, false);
    Show(Text(message));
    return 0;
  };
  PipeConnection task;
  bool growStart = false;
  // An axis beyond the drawing's reach cannot be reached by a pipe anyone can draw.
  if (!WithinDrawingReach(axisPoint) || !ConnectionStart(task, growStart))
    return refuse(IDS_PIPE2D_DIALOG_REFUSED);
  task.m_pntEnd = axisPoint;
  task.m_vecEndDir = -dir;
  int shape = 3;
  if (!task.FitStraights(t.m_minStraight, growStart, shape))
    return refuse(IDS_PIPE2D_DIALOG_REFUSED);
  // p1 is the corner at the end of the first straight and p2 the corner before the axis; the
  // straight between them needs the minimum length too.
  const KyGePoint3d p1 = task.m_pntStart + task.m_vecStartDir * task.m_dStartLength;
  const KyGePoint3d p2 = axisPoint - dir * task.m_dEndLength;
  if (!WithinDrawingReach(p1) || !WithinDrawingReach(p2))
    return refuse(IDS_PIPE2D_DIALOG_REFUSED);
  if (p1.distanceTo(p2) < t.m_minStraight)
    return refuse(IDS_PIPE_SHORT_STRAIGHT);
  // The last fixed point may move along its straight, so it is replaced by p1 and not kept beside
  // it. On a new path p1 takes the moving row and the start stays.
  if (m_rowCount > 2) {
    t.m_rows[m_rowCount - 2].radius = t.m_minBendRadius;
    RemoveLastRows(1);
  }
  PathRow row;
  row.x = p1.x, row.y = p1.y, row.z = p1.z, row.radius = t.m_minBendRadius;
  t.m_rows[m_rowCount - 1] = row;
  StoreUcsRecord(m_rowCount, m_xAxis, m_yAxis, m_zAxis, p1);
  row.x = p2.x, row.y = p2.y, row.z = p2.z;
  AppendRow(row);
  const KyGeVector3d x = (p2 - p1).normal(), y = x.perpVector().normal();
  StoreUcsRecord(m_rowCount, x, y, x.crossProduct(y), p2);
  row.x = axisPoint.x, row.y = axisPoint.y, row.z = axisPoint.z, row.radius = 0.0;
  AppendRow(row);
  m_curDir = (axisPoint - p2).normal();
  m_curPoint = axisPoint;
  SetAxesFrom(m_curDir);
  UpdateUcsArrows(1);
  UpdatePreview();
  ResetEdits(true);
  LockStartTools(true);
  m_basePlane = 1;
  for (int command : {ID_P3C_PLANE_XY, ID_P3C_PLANE_XZ, ID_P3C_PLANE_YZ, ID_P3C_AXIS_X, ID_P3C_AXIS_Y, ID_P3C_AXIS_Z})
    SetChecked(*this, command, command == ID_P3C_PLANE_XY || command == ID_P3C_AXIS_X);
  // The mode change below drops the corner row of a plane mode: give it one to drop.
  if (plane)
    AppendRow(PathRow(t.m_rows[t.m_rows.GetSize() - 1]));
  UpdateInputMode();
  // The new moving row, added after the mode change so that it cannot be the row that change
  // drops.
  AppendRow(PathRow(t.m_rows[t.m_rows.GetSize() - 1]));
  m_extendLast = 1;
  SetChecked(*this, ID_P3C_EXTEND, false);
  // Comes after UpdateInputMode, which may have enabled extend and connect again. They stay closed
  // until the slid end is accepted.
  for (int command : {ID_P3C_EXTEND, ID_P3C_CONNECT, ID_P3C_DELETE_LAST})
    SetEnabled(*this, command, false);
  return 1;
}

// What a connection to a fitting touches, kept to be put back when it is refused or fails.
struct CUniCreatePipe3DDlg::ConnectionUndo {
  explicit ConnectionUndo(const CUniCreatePipe3DDlg& dialog)
      : rows(dialog.m_tools->m_rows), keptRow(dialog.m_keptRow), rowCount(dialog.m_rowCount), point(dialog.m_curPoint),
        dir(dialog.m_curDir), x(dialog.m_xAxis), y(dialog.m_yAxis), z(dialog.m_zAxis),
        endLink(dialog.m_tools->m_endLink), portPoint(dialog.m_tools->m_portPoint) {}

  // A full copy, not a reference, so it holds while the live list is rewritten. The axes history
  // is left out, because connecting writes no records.
  const KyrArray<PathRow> rows;
  const PathRow keptRow;
  const int rowCount;
  const KyGePoint3d point;
  const KyGeVector3d dir, x, y, z;
  const kyrWorkID endLink;
  const KyGePoint3d portPoint;
  // The arrows and the preview show the connection, and show the path again when it goes.
  bool redrawn = false;
};

namespace {

PathRow RowAt(const KyGePoint3d& p, double radius) {
  PathRow row;
  row.x = p.x, row.y = p.y, row.z = p.z, row.radius = radius;
  return row;
}

} // namespace

// Joins the path end to the picked port and finishes the pipe. Returns 0 when done, 1 when
// refused, or a failure code. The cheap checks come first, while nothing has been changed and
// there is nothing to undo.
int CUniCreatePipe3DDlg::ConnectToFitting() {
  if (!m_tools || !m_tools->m_pPipe || m_ended || m_rowCount < 2 || m_tools->m_rows.GetSize() < m_rowCount)
    return 1;
  CManipulationTools& t = *m_tools;
  const EndConnectionKind kind = ClassifyEndConnection(t);
  if (!kind.connectable)
    return 1;
  if (!kind.isPipe && t.m_portIndex == 0) {
    SetChecked(*this, ID_P3C_CONNECT, false);
    Show(Text(IDS_PIPE_NO_WORKING_PLANES));
    return 1;
  }
  if (const UINT refusal = NodeSizeRefusal(t)) {
    if (refusal == IDS_NODE_DIFFERENT_DIAMETER)
      SetChecked(*this, ID_P3C_CONNECT, false);
    Show(Text(refusal));
    return 1;
  }

  // From here on a refusal or a failure puts back everything the connection touched.
  ConnectionUndo before(*this);

  // The last straight, or two bends, from the path end to the port.
  if (PlaneMode())
    PopLastRow();
  PipeConnection task;
  int shape = 0;
  // The port's place and direction were left in the tools by the pick. Here it is seen whether one
  // straight or two bends can reach it.
  if (!FitToPort(task, shape))
    return RefuseConnection(before, IDS_PIPE2D_DIALOG_REFUSED);

  // Another pipe: its path is read before anything changes.
  KyrArray<PathVertex> other;
  kyrWorkID joined, otherStart;
  if (kind.isPipe) {
    // Remembered now, because joining replaces the end link with whatever the other pipe's start
    // was linked to.
    joined = t.m_endLink;
    int refused = 1;
    if (!ReadJoinedPipe(before, other, otherStart, refused))
      return refused;
  }

  if (!LayConnectionRows(before, task, shape))
    return 1;
  if (kind.isPipe)
    JoinPipePath(other, otherStart);
  // The fit sets each straight's length, not the room its bends take: after a sharp turn at the
  // last fixed point, or on to a joined pipe, two bends can overlap on one straight. A path that
  // cannot be bent is no connection, refused here while the dialog stays open (the store would
  // refuse it only as the dialog ends). Beyond the reach the store names the reach itself.
  const HRESULT bendable = ConnectedPathShape();
  if (FAILED(bendable) && bendable != kPathBeyondReach)
    return RefuseConnection(before, IDS_PIPE2D_DIALOG_REFUSED);
  SetAxesFrom(m_curDir);
  // Set before the redraw, so an undo from here on also redraws the old path.
  before.redrawn = true;
  UpdateUcsArrows(1);
  UpdatePreview();

  // The kit of an internal-cone end, now that the connection is sure; without it nothing
  // is connected.
  if (kind.kitEnd) {
    const HRESULT kit = ChooseEndKit(t, 0, false);
    if (kit != 0) {
      UndoConnection(before);
      return kit;
    }
  }
  return LinkConnectedEnd(before, kind.isPipe, joined);
}

// Puts rows, axes and end link back from the copies, including a moving row popped in a plane
// mode. Arrows and preview are rebuilt only if they already showed the connection.
void CUniCreatePipe3DDlg::UndoConnection(const ConnectionUndo& before) {
  CManipulationTools& t = *m_tools;
  t.m_rows = before.rows;
  m_keptRow = before.keptRow;
  m_rowCount = before.rowCount;
  m_curPoint = before.point;
  m_curDir = before.dir, m_xAxis = before.x, m_yAxis = before.y, m_zAxis = before.z;
  t.m_endLink = before.endLink;
  t.m_portPoint = before.portPoint;
  m_connectedAtEnd = 0;
  if (before.redrawn) {
    UpdateUcsArrows(1);
    UpdatePreview();
  }
}

HRESULT CUniCreatePipe3DDlg::ConnectedPathShape() const { return FinishedShape(m_rowCount, nullptr).code; }

// Checks the first count rows as a finished path without changing them. A given end stands in for
// the last of those rows, so a slide can be tried before it is made.
PathShapeFault CUniCreatePipe3DDlg::FinishedShape(int count, const KyGePoint3d* end) const {
  const CManipulationTools& t = *m_tools;
  KyrArray<PathVertex> path;
  for (int i = 0; i < count && i < t.m_rows.GetSize(); ++i) {
    const PathRow& row = t.m_rows[i];
    const KyGePoint3d p = end && i == count - 1 ? *end : KyGePoint3d(row.x, row.y, row.z);
    PathVertex v{};
    v.x = p.x, v.y = p.y, v.z = p.z;
    // The ends take no bend, as the path is finished.
    v.radius = i == 0 || i == count - 1 ? 0.0 : row.radius;
    path.Add(v);
  }
  return CheckPathShape(path, KyrArray<PathArcVertex>());
}

bool CUniCreatePipe3DDlg::SlidEndFits(const KyGePoint3d& end) {
  // Sliding the end turns the bend before it: where that bend no longer fits on its
  // straights (a sharp fold back, or the end drawn in close to it), the path could not be
  // stored, so the slide is refused at the corner whose bend it is.
  const PathShapeFault fault = FinishedShape(m_rowCount - 1, &end);
  if (SUCCEEDED(fault.code))
    return true;
  Refuse(IDS_P3C_FILLET_ANGLE_LIMIT, fault.point, true);
  return false;
}

// Returns 1 in each case, so callers can undo, report and leave in a single return statement.
int CUniCreatePipe3DDlg::RefuseConnection(const ConnectionUndo& before, UINT message) {
  UndoConnection(before);
  SetChecked(*this, ID_P3C_CONNECT, false);
  Show(Text(message));
  return 1;
}

bool CUniCreatePipe3DDlg::FitToPort(PipeConnection& task, int& shape) const {
  const CManipulationTools& t = *m_tools;
  const KyGePoint3d e = t.m_portPoint;
  const KyGeVector3d portDir = t.m_portDir;
  bool growStart = false;
  // A coordinate that is not finite would pass through the fit into the rows, so it is stopped
  // here.
  const bool finite = std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) && std::isfinite(portDir.x) &&
                      std::isfinite(portDir.y) && std::isfinite(portDir.z) && portDir.length() > 1e-12;
  if (!finite || !ConnectionStart(task, growStart))
    return false;
  task.m_pntEnd = e;
  task.m_vecEndDir = portDir.normal();
  // Only a straight or two bends end at the port.
  return task.FitStraights(t.m_minStraight, growStart, shape) && (shape == 1 || shape == 3);
}

// Reads the other pipe's points before any row is touched. On false the undo is already done and
// refused holds the value the caller returns.
bool CUniCreatePipe3DDlg::ReadJoinedPipe(const ConnectionUndo& before, KyrArray<PathVertex>& path, kyrWorkID& startLink,
                                         int& refused) {
  CManipulationTools& t = *m_tools;
  const kyrWorkID joined = t.m_endLink;
  // Joining the pipe being made would erase it.
  MComQIPtr<IKyObject, &IID_IKyObject> self(static_cast<IKyPartObject*>(t.m_pPipe));
  if (self && joined == self->getWorkId()) {
    refused = RefuseConnection(before, IDS_PIPE2D_DIALOG_REFUSED);
    return false;
  }
  const HRESULT read = FillPathFromEntity(joined, &path, nullptr, &startLink);
  if (FAILED(read)) {
    UndoConnection(before);
    KYR_TRACE_CHECK_(u"ERRRET : the joined pipe's path could not be read");
    refused = read;
    return false;
  }
  if (path.GetSize() < 2) {
    UndoConnection(before);
    KYR_TRACE_CHECK_(u"ERRRET : the joined pipe has no path");
    refused = E_FAIL;
    return false;
  }
  // The sum is the most the joined path can hold. From a bare start (2 rows) two bends make 4
  // rows; a 5-point pipe then replaces the port row with 4 points, and 3 + 4 = 7 = 2 + 5.
  if (t.m_version == 2 && m_rowCount + path.GetSize() > 21) {
    UndoConnection(before);
    Refuse(IDS_PIPE3D_TOO_MANY_POINTS, 21, true);
    SetChecked(*this, ID_P3C_CONNECT, false);
    refused = 1;
    return false;
  }
  return true;
}

// Replaces the open end of the path with the rows that reach the port. No moving row is left
// afterwards; LinkConnectedEnd adds one back for FinishPath.
bool CUniCreatePipe3DDlg::LayConnectionRows(const ConnectionUndo& before, const PipeConnection& task, int shape) {
  CManipulationTools& t = *m_tools;
  const KyGePoint3d e = t.m_portPoint;
  const double bend = t.m_minBendRadius;
  if (shape == 1) {
    // The port lies straight ahead: the last fixed point moves to it.
    if (task.m_pntStart.distanceTo(e) < t.m_minStraight) {
      UndoConnection(before);
      SetChecked(*this, ID_P3C_CONNECT, false);
      const KyrStringW text = Text(IDS_PIPE_SHORT_STRAIGHT);
      ShowProductMessageBox(m_hWnd, text, MB_ICONWARNING);
      Show(text);
      return false;
    }
    // With P0, P1, P2 and the moving row, the moving row goes and P2 moves to the port. On a new
    // path the moving row itself becomes the port, so the start is not overwritten.
    if (m_rowCount > 2)
      RemoveLastRows(1);
    t.m_rows[m_rowCount - 1] = RowAt(e, 0.0);
    m_curDir = e - task.m_pntStart;
  } else {
    const KyGePoint3d p1 = task.m_pntStart + task.m_vecStartDir * task.m_dStartLength;
    // The end direction points from the port back towards the arriving pipe, so p2 lies in front
    // of the port.
    const KyGePoint3d p2 = e + task.m_vecEndDir * task.m_dEndLength;
    if (p1.distanceTo(p2) < t.m_minStraight) {
      RefuseConnection(before, IDS_PIPE_SHORT_STRAIGHT);
      return false;
    }
    if (m_rowCount > 2) {
      t.m_rows[m_rowCount - 2].radius = bend;
      RemoveLastRows(1);
    }
    t.m_rows[m_rowCount - 1] = RowAt(p1, bend);
    AppendRow(RowAt(p2, bend));
    AppendRow(RowAt(e, 0.0));
    m_curDir = e - p2;
  }
  m_curPoint = e;
  return true;
}

void CUniCreatePipe3DDlg::JoinPipePath(const KyrArray<PathVertex>& path, const kyrWorkID& startLink) {
  CManipulationTools& t = *m_tools;
  // The other pipe's path, reversed and without its end (the port): this pipe ends
  // where that one started, at what its start was linked to.
  RemoveLastRows(1);
  // For a pipe A, B, C, D with D at the port this adds C, B, A with their own radii, and the
  // joined path ends at A.
  for (int i = path.GetSize() - 2; i >= 0; --i)
    AppendRow(RowAt(KyGePoint3d(path[i].x, path[i].y, path[i].z), path[i].radius));
  t.m_portPoint = KyGePoint3d(path[0].x, path[0].y, path[0].z);
  t.m_endLink = startLink;
  m_curDir = t.m_portPoint - Point(m_rowCount - 2);
  m_curPoint = t.m_portPoint;
}

int CUniCreatePipe3DDlg::LinkConnectedEnd(const ConnectionUndo& before, bool joinsPipe, const kyrWorkID& joined) {
  CManipulationTools& t = *m_tools;
  // Kept because the undo puts the older link back into the tools, while a disconnect must name
  // the one made here.
  const kyrWorkID linked = t.m_endLink;
  const HRESULT connected = LinkPipeEnd(t.m_pPipe, linked, t.m_portPoint);
  if (FAILED(connected)) {
    ReportError(connected, u"ERRRET : the pipe's end could not be linked", __FILE__, __LINE__);
    UndoConnection(before);
    return connected;
  }
  t.m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
  SetChecked(*this, ID_P3C_CONNECT, false);
  // FinishPath drops the moving row, and the corner row too in a plane mode. These copies are
  // there to be dropped, or it would cut off the connected end.
  AppendRow(PathRow(t.m_rows[t.m_rows.GetSize() - 1]));
  if (PlaneMode())
    AppendRow(PathRow(t.m_rows[t.m_rows.GetSize() - 1]));
  m_connectedAtEnd = 1;
  const HRESULT saved = FinishPath();
  // S_FALSE counts as not stored as well, and is turned into 1 so the caller does not take it for
  // success.
  if (saved != S_OK) {
    // Nothing was stored: the link goes again and the joined pipe stays.
    MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(static_cast<IKyPartObject*>(t.m_pPipe));
    if (params)
      params->disconnectObject(linked);
    UndoConnection(before);
    return FAILED(saved) ? saved : 1;
  }
  Show(Text(IDS_PIPE3D_CONNECTED));
  // The joined pipe's path is this pipe's now; it goes only once that is stored.
  if (joinsPipe) {
    const HRESULT erased = gpKyObjManager ? gpKyObjManager->eraseObjectById(joined) : E_POINTER;
    // By now the new path is stored, so a failed erase is reported without undoing the connection.
    if (FAILED(erased)) {
      KYR_TRACE_CHECK_(u"ERRRET : the joined pipe could not be erased");
      return erased;
    }
  }
  return 0;
}

// ---- Commands ----

void CUniCreatePipe3DDlg::UncheckOtherTools(int command) {
  // Works on the pick tools' bar alone; the planes, axes and UCS bars keep their state.
  HWND bar = m_bars[kToolBar];
  if (!bar)
    return;
  for (int tool : kTools)
    if (tool != command && IsToolbarButtonChecked(bar, tool))
      SetToolbarButtonChecked(bar, tool, false);
}

// Runs after the click has changed the button, so Checked tells whether the tool was switched on
// or off.
void CUniCreatePipe3DDlg::PickTool(int command, int mode) {
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  if (Checked(command)) {
    UncheckOtherTools(command);
    cmd.pickMode = mode;
    cmd.axisRetry = 1;
  } else {
    // Switching a tool off goes back to pick mode 1, and a distance tool also reopens the
    // coordinate edits.
    cmd.pickMode = 1;
    cmd.axisRetry = 0;
    if (command == ID_P3C_DISTANCE)
      EndDistanceInput();
  }
  // The mode is set first and the running pick cancelled last, so the command comes back with the
  // new mode in place.
  cmd.restart = 1;
  if (cmd.monitor)
    cmd.monitor->cancelPick();
}

void CUniCreatePipe3DDlg::ReadPointNumber() {
  if (!m_ucsEditLive)
    return;
  const std::u16string text = EditText(m_hWnd, IDC_P3C_POINT_NUMBER).substr(0, 32);
  // At most nine characters, so the number built below fits an int.
  if (text.empty() || text.size() > 9)
    return;
  int v = 0;
  size_t i = text[0] == u'-' ? 1 : 0;
  if (i == text.size())
    return;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9')
      return;
    v = v * 10 + (text[i] - u'0');
  }
  if (text[0] == u'-')
    v = -v;
  const int n = m_rowCount - 2;
  // The number runs in a circle: with n = 4 a typed 5 becomes 1, and 0 or less becomes 4.
  const int index = v > n ? 1 : v <= 0 ? n : v;
  m_ucsIndex = index;
  // Writing the edit sends its change message and enters this method again. The corrected number
  // is in range then, so the second pass writes nothing and the chain ends.
  if (index != v) {
    KyrStringW written;
    written.Format(u"%d", index);
    SetDlgItemText(IDC_P3C_POINT_NUMBER, written);
  }
  if (Checked(ID_P3C_SHOW_UCS))
    ShowUcsRecord(true, m_ucsIndex);
  else
    ShowUcsRecord(false, 1);
}

void CUniCreatePipe3DDlg::StepPointNumber(int by) {
  const std::u16string text = EditText(m_hWnd, IDC_P3C_POINT_NUMBER);
  if (text.empty() || text.size() > 9)
    return;
  int v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9')
      return;
    v = v * 10 + (c - u'0');
  }
  KyrStringW written;
  // The step may leave the range here; the edit's change message brings ReadPointNumber, which
  // wraps it. With four records, next from 4 writes 5 and ends at 1.
  written.Format(u"%d", v + by);
  SetDlgItemText(IDC_P3C_POINT_NUMBER, written);
}

void CUniCreatePipe3DDlg::SetUcsFromHistory() {
  if (m_ucsIndex < 0 || m_ucsIndex >= m_ucsHistory.GetSize())
    return;
  const UcsRecord& r = m_ucsHistory[m_ucsIndex];
  // Takes the recorded axes but not the recorded origin: drawing goes on from the current point
  // with the older orientation.
  m_xAxis = r.xAxis, m_yAxis = r.yAxis, m_zAxis = r.zAxis;
  m_curDir = r.xAxis;
  UpdateUcsArrows(0);
}

void CUniCreatePipe3DDlg::BaseParameters() {
  if (!m_tools || !m_tools->m_pPipe)
    return;
  CManipulationTools& t = *m_tools;
  t.m_pPipe->fireScriptEvent(u"OnScriptDialog", nullptr, 511);
  // The script dialog may have changed the pipe, so its values are read again before the preview
  // is drawn from them.
  t.SetupCoordinateSystem();
  t.ReadPipeParameters(0.0, 0.0, 0.0);
  t.m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
  UpdatePreview();
}

void CUniCreatePipe3DDlg::ExportBending() {
  if (!m_tools)
    return;
  CManipulationTools& t = *m_tools;
  t.m_vertices.RemoveAll();
  for (int i = 0; i < t.m_rows.GetSize(); ++i) {
    // The corner and moving rows lie on the last point until the cursor leaves it: a straight
    // of no length, which no bending machine can feed. Such a row is no point of the pipe.
    if (const int n = t.m_vertices.GetSize(); n > 0) {
      // Compared with the last vertex kept and not with the row before, so a corner row and a
      // moving row on the same point both drop out.
      const PathVertex& last = t.m_vertices[n - 1];
      if (KyGePoint3d(last.x, last.y, last.z).isEqualTo(Point(i), gPipeTol))
        continue;
    }
    PathVertex v;
    v.x = t.m_rows[i].x, v.y = t.m_rows[i].y, v.z = t.m_rows[i].z;
    v.radius = t.m_rows[i].radius;
    v.ucsLink = t.m_rows[i].ucsLink;
    t.m_vertices.Add(v);
  }
  if (t.ExportBendingData(m_hWnd) < 0)
    Show(Text(IDS_BMD_EXPORT_FAILED));
}

void CUniCreatePipe3DDlg::CompassSettings() {
  // The compass is rebuilt only when the page returned 1 and the compass is on show.
  if (EditDefaultParamPage(m_hWnd, kCompassPage, 0) == 1 && gPipe3DCommand.compass.visible)
    ToggleCompass(false, true);
}

// Stores the path and tells the command to end. S_OK means stored, S_FALSE that there was nothing
// to store or the dialog had already ended. The ended mark stops a second call from dropping
// further rows.
HRESULT CUniCreatePipe3DDlg::FinishPath() {
  if (!m_tools || m_ended)
    return S_FALSE;
  CManipulationTools& t = *m_tools;
  RemoveLastRows(PlaneMode() ? 2 : 1);
  // A start point alone is no pipe, so finishing it counts as cancelling.
  if (m_rowCount <= 1) {
    CancelPath();
    return S_FALSE;
  }
  m_ended = true;
  if (gpKyContext)
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection)) {
      section->saveWindowPlacement(kPlacementKey, this);
      section->release();
    }
  const int last = m_rowCount - 1;
  // The ends take no bend, yet a row may still carry a radius from the time it was a corner.
  t.m_rows[0].radius = 0.0;
  t.m_rows[last].radius = 0.0;
  // The end direction points from the last point back into the pipe.
  t.m_endPoint = Point(last);
  // The stored end direction is a unit vector, as every reader of it expects.
  t.m_endDir = (Point(last - 1) - Point(last)).normal();
  t.m_rows[1].ucsLink = 1;
  if (m_connectedAtEnd && m_rowCount > 2)
    t.m_rows[m_rowCount - 2].ucsLink = m_rowCount;
  // Needs the final rows, end point and end direction, so it comes after them and before the
  // store.
  t.ComputeEndCodes();
  const HRESULT saved = t.SavePath(0, 0);
  // Set whether or not the store succeeded, so the command does not wait for more picks after a
  // failure.
  gPipe3DCommand.finish = 1;
  if (gPipe3DCommand.monitor)
    gPipe3DCommand.monitor->cancelPick();
  if (FAILED(saved)) {
    // The old block stays; a path that was not stored is no created pipe.
    t.ShowPathRefusal(saved);
    t.m_dialogResult = 2;
    return saved;
  }
  t.m_dialogResult = 1;
  return S_OK;
}

void CUniCreatePipe3DDlg::CancelPath() {
  if (m_ended)
    return;
  m_ended = true;
  gPipe3DCommand.finish = 1;
  if (gPipe3DCommand.monitor)
    gPipe3DCommand.monitor->cancelPick();
  if (m_tools)
    m_tools->m_dialogResult = 2;
}

// Neither handler calls the base class, which would end the dialog as a modal one. They finish or
// cancel the path, and the window is destroyed through the seam.
void CUniCreatePipe3DDlg::OnOK() { FinishPath(); }
void CUniCreatePipe3DDlg::OnCancel() { CancelPath(); }

BOOL CUniCreatePipe3DDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Also reached when code writes the edit, which is how the step buttons get their number
  // checked.
  if (id == IDC_P3C_POINT_NUMBER && code == EN_CHANGE) {
    ReadPointNumber();
    return TRUE;
  }
  // Typing a length or angle clears the offsets, since AddTypedPoint reads the polar values only
  // while the offsets are zero. ResetEdits comes through here too and merely writes zeros again.
  if ((id == IDC_P3C_LENGTH || id == IDC_P3C_ANGLE) && code == EN_CHANGE) {
    for (int edit : {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ})
      SetDlgItemText(edit, u"0.0000");
    return TRUE;
  }
  switch (id) {
  case ID_P3C_PLANE_XY:
  case ID_P3C_PLANE_XZ:
  // The plane number comes from the distance between the ids: the first command gives 1, the third
  // gives 3.
  case ID_P3C_PLANE_YZ: SelectBasePlane(id - ID_P3C_PLANE_XY + 1); return TRUE;
  case ID_P3C_AXIS_X:
  case ID_P3C_AXIS_Y:
  case ID_P3C_AXIS_Z: UpdateInputMode(); return TRUE;
  case ID_P3C_CHANGE_UCS: PickTool(id, 2); return TRUE;
  case ID_P3C_CONNECT: PickTool(id, 4); return TRUE;
  case ID_P3C_DISTANCE: PickTool(id, 5); return TRUE;
  case ID_P3C_EXTEND: PickTool(id, 7); return TRUE;
  case ID_P3C_INSERT_POINT: InsertPoint(); return TRUE;
  case ID_P3C_PREVIOUS: StepPointNumber(-1); return TRUE;
  case ID_P3C_NEXT: StepPointNumber(1); return TRUE;
  case ID_P3C_SHOW_UCS:
    if (Checked(ID_P3C_SHOW_UCS))
      ShowUcsRecord(true, m_ucsIndex);
    else
      ShowUcsRecord(false, 1);
    return TRUE;
  case ID_P3C_SET_UCS: SetUcsFromHistory(); return TRUE;
  case ID_P3C_DELETE_LAST: DeleteLastSegment(); return TRUE;
  case ID_P3C_BASE: BaseParameters(); return TRUE;
  case ID_P3C_COMPASS: ToggleCompass(true, true); return TRUE;
  case ID_P3C_EXPORT: ExportBending(); return TRUE;
  case ID_P3C_COMPASS_SETTINGS: CompassSettings(); return TRUE;
  case ID_P3C_HELP:
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, m_hWnd);
    return TRUE;
  default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CUniCreatePipe3DDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_GETDISPINFOW) {
    *pResult = LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CUniCreatePipe3DDlg::OnHelpInfo(HELPINFO*) {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, m_hWnd);
  return TRUE;
}

BOOL CUniCreatePipe3DDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
    case VK_F2:
    case VK_F3:
    case VK_F4:
      // The focus moves to the parent window, and the key then takes its normal way through the
      // base class.
      if (HWND parent = ::GetParent(m_hWnd))
        ::SetFocus(parent);
      break;
    // Handled here because a dialog would otherwise take Enter for OK and finish the path after
    // the first typed point.
    case VK_RETURN: InsertPoint(); return TRUE;
    // Escape merely releases pressed tools. Left to the dialog it would reach OnCancel and drop
    // the path.
    case VK_ESCAPE:
      for (int tool : {ID_P3C_EXTEND, ID_P3C_CHANGE_UCS, ID_P3C_DISTANCE})
        if (Checked(tool))
          SetChecked(*this, tool, false);
      return TRUE;
    default: break;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// ---- The seam ----

namespace {

// Adapts the dialog to the interface the command knows, and owns it as a member, so dialog and
// seam live and die together.
class UniCreatePipe3DSeam final : public CUniCreatePipe3DDialog {
public:
  bool Create(HWND parent) override { return m_dialog.CreateWindowOver(parent); }
  bool Initialize(const KyGeVector3d& startDir, const KyGePoint3d& startPoint) override {
    m_dialog.Initialize(startDir, startPoint);
    return true;
  }
  void Show() override {
    if (m_dialog.GetSafeHwnd())
      m_dialog.ShowWindow(SW_SHOW);
  }
  void DestroyWindow() override {
    if (m_dialog.GetSafeHwnd())
      m_dialog.CWnd::DestroyWindow();
  }
  void Close() override {
    if (m_dialog.GetSafeHwnd())
      m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    else
      m_dialog.FinishPath();
  }
  int GetAddingMode() override { return m_dialog.m_inputMode; }
  bool IsExtendingLast() override { return m_dialog.m_extendLast != 0; }
  int GetRowCount() override { return m_dialog.m_rowCount; }
  void OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) override {
    // The dialog reports a cursor it could place, so the answer is turned round and kept until the
    // next move, for CursorBeyondReach.
    m_beyondReach = !m_dialog.OnPickInput(cursor, view);
  }
  bool CursorBeyondReach() override { return m_beyondReach; }
  void SnapToPlane(const KyGePlane& face) override { m_dialog.SnapToPlane(face); }
  // The moving row already holds the picked point: the pick's own move put it there.
  int AddPoint(const KyGePoint3d&) override { return m_dialog.AddPoint() ? 1 : 0; }
  void PopLastRow() override { m_dialog.PopLastRow(); }
  void ReplaceLastRow() override { m_dialog.ReplaceLastRow(); }
  void PushKeptRow() override { m_dialog.PushKeptRow(); }
  int SetUcsAxes(const KyGeVector3d& line, const KyGeVector3d& normal) override {
    return m_dialog.SetUcsAxes(line, normal);
  }
  int ConnectToFitting() override { return m_dialog.ConnectToFitting(); }
  void UncheckOtherTools(int tool) override { m_dialog.UncheckOtherTools(tool); }
  void EnableCoordinateEdits(bool enable) override { m_dialog.EnableCoordinateEdits(enable); }
  int ExtendAlongAxis(const KyGeVector3d& direction, const KyGePoint3d& axisPoint) override {
    return m_dialog.ExtendAlongAxis(direction, axisPoint);
  }

private:
  // Null tools make the dialog take the command's own at construction, so those must be set before
  // the seam is made.
  CUniCreatePipe3DDlg m_dialog{nullptr, nullptr};
  bool m_beyondReach = false; // the last cursor lay beyond the drawing's reach
};

} // namespace

// The caller receives a new object and has to delete it.
CUniCreatePipe3DDialog* MakeUniCreatePipe3DDialog() { return new UniCreatePipe3DSeam; }

// The 3D pipe command's dialogs: it knows them only by their interfaces (Pipe3DDlg), so the
// dialogs' side puts the module's own in its factory at start-up.
void InstallPipe3DDialogs(bool install) {
  if (install) {
    gPipe3DDialogFactory = {&MakeUniCreatePipe3DDialog, &CreatePipe3DModifyDialog};
    return;
  }
  // Each entry is cleared only if it is still this module's, so a factory installed by someone
  // else in the meantime stays in place.
  if (gPipe3DDialogFactory.create == &MakeUniCreatePipe3DDialog)
    gPipe3DDialogFactory.create = nullptr;
  if (gPipe3DDialogFactory.modify == &CreatePipe3DModifyDialog)
    gPipe3DDialogFactory.modify = nullptr;
}
