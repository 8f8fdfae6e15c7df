/*
 * Shows a pipe path as an owner-drawn table and lets the user change it in place. A click runs a
 * hit test, which records the row and column that the editor, the context menu and the commands
 * then share; Enter sends the typed text through ApplyCellEdit, which tries the change on the
 * engine's row and tells the parent when it holds. The cells are text copies of the rows, so code
 * that changes a row also rewrites its cells. InitColumns and FillFromRows must have run before
 * there is anything to edit. Links are one-based row numbers, 0 meaning the origin, so link k
 * leads to index k - 1.
 */
#include "PathList/PathListCtrl.h"

#include "PipeVocabulary.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyrDebug.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kColumns = 7;
constexpr int kRowHeight = 16;
constexpr int kEditorId = 1002;
constexpr double kVectorTol = 1e-4;
constexpr double kMinCorner = 0.03490658503988659; // 2 degrees
constexpr double kMaxCorner = 3.106686068549907;   // 178 degrees

// The tolerance applies to each component, so the callers pass unit vectors; on raw lengths the
// same 1e-4 would mean a different angle for each leg.
bool VectorsNearlyEqual(const KyGeVector3d& a, const KyGeVector3d& b) {
  return std::fabs(a.x - b.x) <= kVectorTol && std::fabs(a.y - b.y) <= kVectorTol && std::fabs(a.z - b.z) <= kVectorTol;
}

// A zero difference has no direction: it compares equal to no leg.
KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  if (!(length > 1e-12))
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v / length;
}

// Rounding can push the cosine of two parallel vectors just past 1, where acos returns NaN, hence
// the clamp. A vector without length gives 0, which ApplyDistance and ApplyRadius both refuse as a
// corner.
double Angle(const KyGeVector3d& a, const KyGeVector3d& b) {
  const double la = a.length(), lb = b.length();
  if (!(la > 1e-12) || !(lb > 1e-12))
    return 0.0;
  double c = a.dotProduct(b) / (la * lb);
  c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
  return std::acos(c);
}

// snprintf cuts the text to 63 characters and terminates it, so its length can be read back from
// the buffer. The output is plain ASCII and widens to UTF-16 character by character.
std::u16string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}
std::u16string FormatInt(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A typed number: it must scan as one ("%lf"); "." and "," both separate the decimals.
bool TypedNumber(const WCHAR* text, double& value) {
  if (!text)
    return false;
  std::string narrow;
  for (const WCHAR* c = text; *c && narrow.size() < 64; ++c)
    narrow += *c < 128 ? static_cast<char>(*c) : '?';
  // This scan is just a gate, and its result is not used. "2,5" passes because the scan reads the
  // leading 2; the value comes from the second conversion, which knows both separators. Characters
  // beyond ASCII were turned into '?', so they cannot start a number.
  double scanned = 0.0;
  if (std::sscanf(narrow.c_str(), "%lf", &scanned) != 1)
    return false;
  KyrStringW s(text);
  value = s.ToDoubleAnySeparator(u".,");
  return std::isfinite(value);
}

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

} // namespace

// ---- CFloatEdit ----

BEGIN_MESSAGE_MAP(CFloatEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CFloatEdit::CFloatEdit() : m_textColour(::GetSysColor(COLOR_WINDOWTEXT)) {
  m_brush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

CFloatEdit::~CFloatEdit() { m_brush.DeleteObject(); }

// The brush fills the parts of the control that the text does not cover, so it has the same colour
// as the text background. It is a member because Windows keeps using the handle after this
// returns.
HBRUSH CFloatEdit::CtlColor(CDC* dc, UINT) {
  dc->SetTextColor(m_textColour);
  dc->SetBkColor(::GetSysColor(COLOR_BTNFACE));
  return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

UINT CFloatEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS | DLGC_HASSETSEL; }

// A dialog pump that hands keys to the dialog manager instead of walking the windows'
// PreTranslateMessage still reaches the list's key rules here.
void CFloatEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // The message is rebuilt with just the fields that the list's PreTranslateMessage reads for
    // these keys.
    if (auto* list = dynamic_cast<CPathListCtrl*>(GetParent())) {
      MSG msg{};
      msg.hwnd = m_hWnd;
      msg.message = WM_KEYDOWN;
      msg.wParam = key;
      // After a TRUE result this object may be gone, since CloseEditor deletes the editor. The
      // handler therefore returns at once and touches no member.
      if (list->PreTranslateMessage(&msg))
        return;
    }
  }
  CEdit::OnKeyDown(key, repeat, flags);
}

// ---- CPathListCtrl ----

BEGIN_MESSAGE_MAP(CPathListCtrl, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
ON_COMMAND(ID_PATHLIST_INSERT, OnInsertPointCommand)
ON_COMMAND(ID_PATHLIST_DELETE, OnDeletePointCommand)
ON_COMMAND(ID_PATHLIST_SET_LINK, OnSetLinkCommand)
ON_COMMAND(ID_PATHLIST_DELETE_LINK, OnDeleteLinkCommand)
END_MESSAGE_MAP()

CPathListCtrl::CPathListCtrl() = default;

// Windows destroys the child window together with the list, which leaves the C++ object without a
// handle. The handle is tested for that reason, and the object is deleted in either case.
CPathListCtrl::~CPathListCtrl() {
  if (m_pEdit) {
    if (m_pEdit->GetSafeHwnd())
      m_pEdit->DestroyWindow();
    delete m_pEdit;
    m_pEdit = nullptr;
  }
  m_gridPen.DeleteObject();
}

BOOL CPathListCtrl::InitColumns() {
  if (!GetSafeHwnd())
    return FALSE;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const KyrStringW number = Text(IDS_PATHLIST_NUMBER), link = Text(IDS_PATHLIST_UCS),
                   distance = Text(IDS_PATHLIST_DISTANCE), radius = Text(IDS_PATHLIST_RADIUS);
  const WCHAR* headers[kColumns] = {number, link, u"dX", u"dY", u"dZ", distance, radius};
  // The widths are fractions of the client width that add up to a little less than the whole: 840
  // pixels give 70, 70, 120, 120, 120, 168 and 140, in total 808.
  const int widths[kColumns] = {w / 12, w / 12, w / 7, w / 7, w / 7, w / 5, w / 6};
  for (int i = 0; i < kColumns; ++i)
    InsertColumn(i, headers[i], 6, widths[i], i);
  m_textColour = ::GetSysColor(COLOR_WINDOWTEXT);
  m_highlightTextColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_backColour = ::GetSysColor(COLOR_WINDOW);
  m_gridColour = ::GetSysColor(COLOR_BTNFACE);
  m_blankColour = ::GetSysColor(COLOR_INACTIVECAPTION);
  m_segmentColour = ::GetSysColor(COLOR_ACTIVECAPTION);
  m_font = GetFontHandle();
  // The font again, so that the list view measures its owner-drawn rows with this object's
  // MeasureItem (it measured them once before it was subclassed).
  if (m_font)
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  // A CPen must hold no handle when CreatePen attaches a new one.
  m_gridPen.DeleteObject();
  m_gridPen.CreatePen(PS_SOLID, 1, m_gridColour);
  m_pEdit = nullptr;
  return TRUE;
}

// The pointer leads into the shared array itself, so writing through it changes the engine's row
// directly. Fetch it again after a row is inserted or removed.
PathRow* CPathListCtrl::Row(int row) const {
  if (!m_pRows || row < 0 || row >= m_pRows->GetSize())
    return nullptr;
  return &m_pRows->GetData()[row];
}

// The array is kept by pointer and must outlive its use here. The values are stored before the
// window test, so the row calculations also work without a window. An open editor is closed before
// the lines are rebuilt, because its row may no longer exist.
void CPathListCtrl::FillFromRows(int version, KyrArray<PathRow>* rows, double diameter, double wall, double minStraight,
                                 double minBendInner) {
  m_version = version;
  m_pRows = rows;
  m_diameter = diameter;
  m_wall = wall;
  m_minStraight = minStraight;
  m_minBendInner = minBendInner;
  if (!GetSafeHwnd())
    return;
  CloseEditor();
  SetRedraw(FALSE);
  DeleteAllItems();
  for (int i = 0; i < RowCount(); ++i)
    InsertRow(i, (*m_pRows)[i]);
  SetRedraw(TRUE);
}

// Copies one value from the row to the list view. The single decimal is for display; the row keeps
// its full precision until it is edited.
void CPathListCtrl::WriteCell(int row, int column) {
  const PathRow* r = Row(row);
  if (!r || !GetSafeHwnd())
    return;
  std::u16string text;
  switch (column) {
  case 0: text = FormatInt(r->number); break;
  case 1: text = r->ucsLink > 0 ? FormatInt(r->ucsLink) : std::u16string(); break;
  case 2: text = Format("%.1lf", r->x); break;
  case 3: text = Format("%.1lf", r->y); break;
  case 4: text = Format("%.1lf", r->z); break;
  case 5: text = Format("%.1lf", r->distance); break;
  // The row stores the radius of the pipe's centre line, while the cell shows the inner one: with
  // diameter 100, a stored 150 appears as 100.0. A radius near zero means no bend and is shown as
  // it is, otherwise it would turn negative. ApplyRadius adds the half diameter back.
  case 6: text = Format("%.1lf", r->radius > 1e-4 ? r->radius - m_diameter / 2.0 : r->radius); break;
  default: return;
  }
  SetItemText(row, column, text.c_str());
}

void CPathListCtrl::WriteCells(int row, int first, int last) {
  for (int c = first; c <= last; ++c)
    WriteCell(row, c);
}

void CPathListCtrl::InsertRow(int index, const PathRow& row) {
  if (!GetSafeHwnd())
    return;
  const std::u16string number = FormatInt(row.number);
  SetRedraw(FALSE);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = const_cast<WCHAR*>(number.c_str());
  // The flags travel with the list item because drawing and clicking read them from there, not
  // from the row. Going through an unsigned 32-bit value keeps a set top bit from spreading into
  // the upper half on 64-bit builds.
  item.lParam = static_cast<LPARAM>(static_cast<uint32_t>(row.flags));
  const int at = CListCtrl::InsertItem(&item);
  SetRedraw(TRUE);
  if (at < 0)
    return;
  // The row array may not hold this line yet (an insertion writes it right after).
  const std::u16string link = row.ucsLink > 0 ? FormatInt(row.ucsLink) : std::u16string();
  SetItemText(at, 1, link.c_str());
  SetItemText(at, 2, Format("%.1lf", row.x).c_str());
  SetItemText(at, 3, Format("%.1lf", row.y).c_str());
  SetItemText(at, 4, Format("%.1lf", row.z).c_str());
  SetItemText(at, 5, Format("%.1lf", row.distance).c_str());
  SetItemText(at, 6, Format("%.1lf", row.radius > 1e-4 ? row.radius - m_diameter / 2.0 : row.radius).c_str());
}

void CPathListCtrl::DeleteRow(int index) {
  if (!GetSafeHwnd())
    return;
  SetRedraw(FALSE);
  DeleteItem(index);
  SetRedraw(TRUE);
}

int CPathListCtrl::Clear() {
  if (!GetSafeHwnd())
    return 0;
  m_gridPen.DeleteObject();
  CloseEditor();
  DeleteAllItems();
  return 1;
}

// Example: index 2 has offset (0, 0, 50) and link 2, index 1 has offset (100, 0, 0) and link 0, so
// index 2 lies at (100, 0, 50). A link beyond the last row ends the chain as if it led to the
// origin.
KyGePoint3d CPathListCtrl::RowPoint(int row) const {
  const int n = RowCount();
  KyGePoint3d p(0.0, 0.0, 0.0);
  if (row < 0 || row >= n)
    return p;
  // A chain of links that comes back on itself stops after as many rows as there are.
  int at = row;
  for (int steps = 0; steps < n && at >= 0 && at < n; ++steps) {
    const PathRow& r = (*m_pRows)[at];
    p.x += r.x;
    p.y += r.y;
    p.z += r.z;
    if (r.ucsLink <= 0)
      break;
    at = r.ucsLink - 1;
  }
  return p;
}

// Each chain is followed until it meets a solved row or its end, then added up backwards, so
// shared parts are summed once. With x offsets 10, 20, 30 and links 3, 0, 2 the first walk visits
// indices 0, 2, 1 and solves them in reverse: 20, 50, 60.
std::vector<KyGePoint3d> CPathListCtrl::RowPoints() const {
  const int n = RowCount();
  std::vector<KyGePoint3d> points(static_cast<size_t>(n));
  std::vector<char> state(static_cast<size_t>(n), 0); // 0 open, 1 on the walk, 2 done
  std::vector<int> walk;
  for (int i = 0; i < n; ++i) {
    if (state[static_cast<size_t>(i)] == 2)
      continue;
    walk.clear();
    int at = i;
    bool loop = false;
    while (at >= 0 && at < n && state[static_cast<size_t>(at)] != 2) {
      // A row marked 1 belongs to the present walk, because each walk leaves its rows marked 2.
      // Meeting one therefore proves a loop.
      if (state[static_cast<size_t>(at)] == 1) {
        loop = true;
        break;
      }
      state[static_cast<size_t>(at)] = 1;
      walk.push_back(at);
      const int link = (*m_pRows)[at].ucsLink;
      if (link <= 0)
        break;
      at = link - 1;
    }
    if (loop) {
      // Rows that merely lead into the loop are handled here too, as their sums also depend on the
      // step limit in RowPoint.
      for (int w : walk) {
        points[static_cast<size_t>(w)] = RowPoint(w);
        state[static_cast<size_t>(w)] = 2;
      }
      continue;
    }
    // The walk holds at least the starting row, since that row was not yet done. Its last row has
    // no link, a link out of range, or a link to a solved row; in the first two cases the base
    // stays at the origin.
    const int last = walk.back();
    const int link = (*m_pRows)[last].ucsLink;
    KyGePoint3d base(0.0, 0.0, 0.0);
    if (link > 0 && link - 1 < n && state[static_cast<size_t>(link - 1)] == 2)
      base = points[static_cast<size_t>(link - 1)];
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      const PathRow& r = (*m_pRows)[*it];
      base = KyGePoint3d(base.x + r.x, base.y + r.y, base.z + r.z);
      points[static_cast<size_t>(*it)] = base;
      state[static_cast<size_t>(*it)] = 2;
    }
  }
  return points;
}

// Measures the row's own offset, which is the distance to the linked point and not necessarily to
// the previous row.
double CPathListCtrl::RowDistance(int row) const {
  const PathRow* r = Row(row);
  if (!r)
    return 0.0;
  return std::sqrt(r->x * r->x + r->y * r->y + r->z * r->z);
}

// Moves the row to a point given in list coordinates by rewriting its offset from the linked
// point. For point (150, 0, 40) and base (100, 0, 0) the offset is (50, 0, 40) and the distance
// about 64.03. Rows linked to this one move with it. An unknown row returns -1 and leaves the
// outputs untouched.
int CPathListCtrl::SetRowPoint(int row, const KyGePoint3d& point, double& dX, double& dY, double& dZ,
                               double& distance) {
  PathRow* r = Row(row);
  if (!r)
    return -1;
  const KyGePoint3d base = r->ucsLink > 0 ? RowPoint(r->ucsLink - 1) : KyGePoint3d(0.0, 0.0, 0.0);
  const KyGeVector3d d = point - base;
  r->x = dX = d.x;
  r->y = dY = d.y;
  r->z = dZ = d.z;
  r->distance = distance = d.length();
  return 1;
}

// Stretches the offset to the distance already stored in the row while keeping its direction, so
// the distance must be set first and the old offset must still be in place. Offset (30, 40, 0)
// with distance 100 becomes (60, 80, 0). A zero offset has no direction and stays zero.
int CPathListCtrl::ApplyRowDistance(int row, double& dX, double& dY, double& dZ) {
  PathRow* r = Row(row);
  if (!r)
    return -1;
  const KyGePoint3d base = r->ucsLink > 0 ? RowPoint(r->ucsLink - 1) : KyGePoint3d(0.0, 0.0, 0.0);
  const KyGeVector3d along = Unit(RowPoint(row) - base);
  const KyGeVector3d d = along * r->distance;
  r->x = dX = d.x;
  r->y = dY = d.y;
  r->z = dZ = d.z;
  return 1;
}

bool CPathListCtrl::FilletTangentOnSide(int row, const KyGePoint3d& from, const KyGeVector3d& direction,
                                        KyGePoint3d& point) const {
  const PathRow* r = Row(row);
  if (!r || r->radius <= m_minBendInner - 1e-4) {
    point = RowPoint(row);
    return true;
  }
  KyGeCircArc3d arc;
  if (!FilletArc(RowPoint(row - 1), RowPoint(row), RowPoint(row + 1), r->radius, arc))
    return false;
  const KyGePoint3d a = arc.startPoint(), b = arc.endPoint();
  // The end that deviates less from the direction is the one on the leg being looked along. Seen
  // from (200, 0, 0) towards -x, bend ends (120, 0, 0) and (100, 20, 0) deviate by 0 and about
  // 11.3 degrees, so the first is taken.
  point = Angle(a - from, direction) <= Angle(b - from, direction) ? a : b;
  return true;
}

bool CPathListCtrl::CanEditCell() const {
  const int n = RowCount(), row = m_editRow, col = m_editCol;
  if (row < 0 || row >= n || row == 0 || row == n - 1)
    return false;
  // With six rows, indices 2 and 3 are open in all value columns, 0 and 5 are fixed, and 1 and 4
  // belong to the end legs: there the radius is open, the distance depends on the link, and the
  // rest is closed.
  if (row >= 2 && row <= n - 3)
    return col >= 1;
  if (col >= 1 && col <= 4)
    return false;
  if (col == 6)
    return true;
  if (col != 5)
    return false;
  // Row 1 keeps its distance only when measured from the start, row n - 2 only when
  // measured from the end; with three rows both hold for one row.
  bool ok = true;
  if (row == 1)
    ok = ok && (*m_pRows)[1].ucsLink == 1;
  if (row == n - 2)
    ok = ok && (*m_pRows)[n - 2].ucsLink == n;
  return ok && n != 3;
}

int CPathListCtrl::ApplyLink(int row, double x) {
  const int n = RowCount();
  // Converting a double outside the int range is undefined, so the range is tested before the
  // cast. The cast drops decimals: 2.7 links to row 2.
  if (!(x > -2147483648.0 && x < 2147483648.0))
    return -1;
  const int m = static_cast<int>(x);
  if (m < 0 || m > n || m == row + 1)
    return -1;
  // Two rows measured from each other would have no fixed point to start from.
  if (m >= 1 && (*m_pRows)[m - 1].ucsLink == row + 1)
    return -1;
  // The position is taken under the old link and expressed again under the new one, so the point
  // stays where it is. A row at x = 150 linked to a point at x = 100 has offset 50; with link 0 it
  // becomes 150. SetRowPoint must come after the link is changed, because it reads it.
  const KyGePoint3d p = RowPoint(row);
  PathRow* r = Row(row);
  r->ucsLink = m;
  double dx, dy, dz, d;
  SetRowPoint(row, p, dx, dy, dz, d);
  WriteCells(row, 2, 5);
  // Bit 1 stands for column 1 in DrawItem, so a row without a link gets a blank link cell. The
  // item's copy of the flags has to follow, as drawing uses that one.
  if (m == 0)
    r->flags |= 2;
  else
    r->flags &= ~2;
  if (GetSafeHwnd())
    SetItemData(row, static_cast<DWORD_PTR>(static_cast<uint32_t>(r->flags)));
  return 1;
}

// Slides the point along the line from its linked point and accepts the result if both
// neighbouring legs remain buildable. The row itself is not written until the tests have passed,
// so a refusal needs no undo.
int CPathListCtrl::ApplyDistance(int row, double x) {
  if (x < m_minStraight)
    return -1;
  PathRow* r = Row(row);
  const KyGePoint3d a = RowPoint(row - 1), b = RowPoint(row), c = RowPoint(row + 1);
  const KyGeVector3d u1 = Unit(b - a), u2 = Unit(b - c);
  const KyGePoint3d ref = r->ucsLink > 0 ? RowPoint(r->ucsLink - 1) : KyGePoint3d(0.0, 0.0, 0.0);
  const KyGeVector3d dir = Unit(b - ref);
  const KyGePoint3d moved = ref + dir * x;
  KyGePoint3d t1, t2;
  // The neighbours' bends are built with this row still at its old place; each gives the end that
  // faces the moved point.
  if (!FilletTangentOnSide(row - 1, moved, -u1, t1) || !FilletTangentOnSide(row + 1, moved, -u2, t2))
    return -1;
  // The bend at the moved point: with no bend there (or one that cannot be built) its ends
  // are the point itself.
  KyGePoint3d end1 = moved, end2 = moved;
  if (r->radius > 1e-4) {
    if (FilletTangentPoint(a, moved, c, r->radius, 2, end2) != 0 ||
        FilletTangentPoint(a, moved, c, r->radius, 1, end1) != 0)
      return -1;
  }
  // The straight pipe on either side runs from bend end to bend end, so both bends have already
  // taken their share of the leg.
  if (end2.distanceTo(t2) < m_minStraight || end1.distanceTo(t1) < m_minStraight)
    return -1;
  // The line of movement must coincide with one of the two legs, and that leg must keep its
  // direction. If the linked point is at x = 0, the previous row at 100 and this one at 300, a
  // distance of 50 would put the point behind its neighbour and reverse the leg, which this
  // refuses.
  if (VectorsNearlyEqual(dir, u1)) {
    if (!VectorsNearlyEqual(Unit(moved - a), u1))
      return -1;
  } else if (VectorsNearlyEqual(dir, u2)) {
    if (!VectorsNearlyEqual(Unit(moved - c), u2))
      return -1;
  } else {
    KyrTraceW(u"Vectors of changed sections are BAD !", 2, 255, __FILE__, __LINE__);
    return -1;
  }
  // Sliding along one leg turns the other, so the corner is measured again. It is the change of
  // direction: 0 is a straight run and 180 degrees a pipe folding back on itself.
  const double corner = Angle(Unit(moved - a), -Unit(moved - c));
  if (corner < kMinCorner || corner > kMaxCorner)
    return -1;
  // ApplyRowDistance reads this value, hence the order. The distance cell is written later by
  // ApplyCellEdit.
  r->distance = x;
  double dx, dy, dz;
  ApplyRowDistance(row, dx, dy, dz);
  WriteCells(row, 2, 4);
  return 1;
}

// Takes the inner radius as typed and stores the centre line radius once the bend is known to fit
// between its neighbours.
int CPathListCtrl::ApplyRadius(int row, double x) {
  if (x < m_minBendInner)
    return -1;
  PathRow* r = Row(row);
  const KyGePoint3d a = RowPoint(row - 1), b = RowPoint(row), c = RowPoint(row + 1);
  const KyGeVector3d u1 = Unit(b - a), u2 = Unit(b - c);
  const double radius = x + m_diameter / 2.0;
  // Both vectors point at the corner, so this is the angle enclosed by the legs, and the bend uses
  // radius / tan(theta / 2) of each leg. With diameter 100 and inner radius 100 the centre line
  // radius is 150; a right angle takes 150 of each leg, an angle of 120 degrees about 86.6.
  const double theta = Angle(u1, u2);
  const double half = std::fabs(std::tan(theta / 2.0));
  if (!(half > 1e-12))
    return -1;
  const double tangent = radius / half;
  KyGePoint3d p1, p2;
  if (!FilletTangentOnSide(row - 1, b, -u1, p1) || !FilletTangentOnSide(row + 1, b, -u2, p2))
    return -1;
  const double leg = std::fmin(p1.distanceTo(b), p2.distanceTo(b));
  if (tangent > leg || leg < m_minStraight)
    return -1;
  // FilletTangentOnSide takes the radius from the row, so the new one is put there for the trial
  // and the old one restored before either outcome is acted on.
  const double old = r->radius;
  r->radius = radius;
  KyGePoint3d q1, q2;
  const bool fits = FilletTangentOnSide(row, a, u1, q1) && FilletTangentOnSide(row, c, u2, q2);
  r->radius = old;
  if (!fits)
    return -1;
  const double s1 = q1.distanceTo(p1), s2 = q2.distanceTo(p2);
  // Gaps of 1e-4 or less are left out of the minimum straight test, but must still pass the
  // direction test below.
  double shortest = 1e308;
  if (s1 > 1e-4)
    shortest = s1;
  if (s2 > 1e-4 && s2 < shortest)
    shortest = s2;
  if (shortest < m_minStraight)
    return -1;
  // If the new bend reached beyond a neighbour's bend end, the remaining piece would point the
  // wrong way although its length looks valid.
  if (!VectorsNearlyEqual(Unit(q1 - p1), u1) || !VectorsNearlyEqual(Unit(q2 - p2), u2))
    return -1;
  r->radius = radius;
  return 1;
}

// The single entry for changes to a cell, whether typed or made by a menu command. The helpers
// return 1 when they have changed the row; the row is then checked for overflow, its cell
// rewritten from the stored value and the parent told if asked.
int CPathListCtrl::ApplyCellEdit(const WCHAR* text, int row, int column, bool notify) {
  const int n = RowCount();
  double x = 0.0;
  if (row < 0 || row > n - 1 || column < 1 || column > 7 || !TypedNumber(text, x))
    return -1;
  // A copy of the whole row, since one edit can change the link, the offset, the distance and the
  // flags together.
  const PathRow before = (*m_pRows)[row];
  int result = -1;
  switch (column) {
  case 1: result = ApplyLink(row, x); break;
  case 2:
  case 3:
  case 4: {
    // The distance follows from the three offsets, so it is recalculated along with the changed
    // one.
    PathRow* r = Row(row);
    (column == 2 ? r->x : column == 3 ? r->y : r->z) = x;
    r->distance = RowDistance(row);
    WriteCell(row, 5);
    result = 1;
    break;
  }
  case 5: result = ApplyDistance(row, x); break;
  case 6: result = ApplyRadius(row, x); break;
  default: return -1;
  }
  if (result != 1)
    return -1;
  // Typed numbers are finite, but sums along a chain of links may not be: such an edit is
  // refused like any other that the path cannot take.
  const std::vector<KyGePoint3d> points = RowPoints();
  // All rows are checked because those linked to the edited one move too. Both sums are needed, as
  // they add in opposite orders: 1e308, 1e308 and -1e308 overflow from the front but not from the
  // back.
  for (int i = 0; i < n; ++i) {
    const KyGePoint3d p = RowPoint(i), q = points[static_cast<size_t>(i)];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.x) ||
        !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite((*m_pRows)[row].distance)) {
      m_pRows->GetData()[row] = before;
      WriteCells(row, 1, 6);
      if (GetSafeHwnd())
        SetItemData(row, static_cast<DWORD_PTR>(static_cast<uint32_t>(before.flags)));
      return -1;
    }
  }
  WriteCell(row, column);
  if (notify)
    Notify(WM_PATHLIST_CELLCHANGED, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
  return 1;
}

void CPathListCtrl::Notify(UINT message, WPARAM w, LPARAM l) {
  if (!GetSafeHwnd())
    return;
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, message, w, l);
}

// Uses the present cursor position rather than a message's point. A miss leaves the row at -1,
// which the later commands reject.
int CPathListCtrl::HitTestCell() {
  m_editRow = -1;
  if (!GetSafeHwnd())
    return -1;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  LVHITTESTINFO hit{};
  hit.pt = cursor;
  SubItemHitTest(&hit);
  if (hit.iItem < 0)
    return -1;
  m_editRow = hit.iItem;
  m_editCol = hit.iSubItem;
  GetItemRect(m_editRow, &m_rowRect, LVIR_BOUNDS);
  CRect cell;
  // For column 0 the list view reports the bounds of the entire row, so the label rectangle is
  // used to get the cell alone. DrawItem does the same.
  if (m_editCol == 0) {
    GetItemRect(m_editRow, &cell, LVIR_LABEL);
  } else {
    GetSubItemRect(m_editRow, m_editCol, LVIR_BOUNDS, cell);
  }
  m_cellRect = cell;
  return m_editRow;
}

// The editor is created on demand at the cell found by the last hit test. It does not inherit the
// list's font, so the font is sent to it.
void CPathListCtrl::ShowEditor() {
  if (!GetSafeHwnd())
    return;
  if (!m_pEdit) {
    m_pEdit = new CFloatEdit;
    if (!m_pEdit->Create(WS_CHILD | ES_AUTOHSCROLL, m_cellRect, this, kEditorId)) {
      delete m_pEdit;
      m_pEdit = nullptr;
      return;
    }
    if (m_font)
      m_pEdit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  }
  ::SetWindowPos(m_pEdit->GetSafeHwnd(), HWND_TOP, m_cellRect.left, m_cellRect.top, m_cellRect.right - m_cellRect.left,
                 m_cellRect.bottom - m_cellRect.top, SWP_SHOWWINDOW);
  m_pEdit->SetWindowText(m_editText);
  m_pEdit->SetFocus();
}

void CPathListCtrl::CloseEditor() {
  if (!m_pEdit)
    return;
  CFloatEdit* edit = m_pEdit;
  // The member is cleared before the window is destroyed, because destroying a focused window
  // sends further messages; code they reach then finds no editor.
  m_pEdit = nullptr;
  if (edit->GetSafeHwnd())
    edit->DestroyWindow();
  delete edit;
}

// A click elsewhere drops text that was not confirmed with Enter. The old editor closes before the
// hit test replaces the row and column it belongs to.
void CPathListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  CloseEditor();
  if (HitTestCell() >= 0) {
    gPipe3DCommand.HighlightPathPoint(m_editRow);
    if (m_editCol > 0 && CanEditCell()) {
      GetItemText(m_editRow, m_editCol, m_editText, 50);
      const DWORD_PTR data = GetItemData(m_editRow);
      // Bits 16 and up lock cells against editing, separately from the low bits that blank them:
      // column 5 is locked by bit 21.
      if (!(data & (static_cast<DWORD_PTR>(1) << (16 + m_editCol))))
        ShowEditor();
    }
  }
  CListCtrl::OnLButtonDown(flags, point);
  // The list view's own click handling takes the focus: the open editor gets it back.
  if (m_pEdit && m_pEdit->GetSafeHwnd())
    m_pEdit->SetFocus();
}

void CPathListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  HitTestCell();
  CListCtrl::OnLButtonDblClk(flags, point);
}

BOOL CPathListCtrl::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && m_pEdit && msg->hwnd == m_pEdit->GetSafeHwnd()) {
    if (msg->wParam == VK_RETURN) {
      ::GetWindowTextW(msg->hwnd, m_editText, 50);
      // A refused value keeps the editor open with its text for correction. If the parent refills
      // the list while being notified, the editor is already closed and the call to CloseEditor
      // below does nothing.
      if (ApplyCellEdit(m_editText, m_editRow, m_editCol, true) == -1)
        return TRUE;
      CloseEditor();
      SetFocus();
      return TRUE;
    }
    if (msg->wParam == VK_ESCAPE) {
      CloseEditor();
      SetFocus();
      return TRUE;
    }
  }
  return CListCtrl::PreTranslateMessage(msg);
}

void CPathListCtrl::OnRClick(NMHDR*, LRESULT* result) {
  if (result)
    *result = 0;
  const int n = RowCount();
  if (HitTestCell() < 0 || m_editRow < 1 || m_editCol < 1)
    return;
  CloseEditor();
  SetFocus();
  GetItemText(m_editRow, m_editCol, m_editText, 50);
  CMenu menu;
  if (!menu.CreatePopupMenu())
    return;
  const KyrStringW insert = Text(IDS_PATHLIST_INSERT), remove = Text(IDS_PATHLIST_DELETE),
                   setLink = Text(IDS_PATHLIST_SET_LINK), deleteLink = Text(IDS_PATHLIST_DELETE_LINK);
  menu.AppendMenu(MF_STRING, ID_PATHLIST_INSERT, insert);
  // The same rows that CanEditCell opens fully: with six rows, indices 2 and 3.
  const bool inner = m_editRow > 1 && m_editRow < n - 2;
  if (inner)
    menu.AppendMenu(MF_STRING, ID_PATHLIST_DELETE, remove);
  bool show = false;
  // A row without a link has a blank link cell, yet the menu must open there to set one, so this
  // case does not test the blank bit. Other blank cells get no menu.
  if (m_editCol == 1 && inner) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_PATHLIST_SET_LINK, setLink);
    menu.AppendMenu(MF_STRING, ID_PATHLIST_DELETE_LINK, deleteLink);
    show = true;
  } else {
    const DWORD_PTR data = GetItemData(m_editRow);
    show = !(data & (static_cast<DWORD_PTR>(1) << m_editCol));
  }
  if (show) {
    POINT at{};
    ::GetCursorPos(&at);
    menu.TrackPopupMenu(0, at.x, at.y, this);
  }
  menu.DestroyMenu();
}

void CPathListCtrl::OnInsertPointCommand() { OnInsertPoint(); }
void CPathListCtrl::OnDeletePointCommand() { OnDeletePoint(); }
void CPathListCtrl::OnSetLinkCommand() { OnSetLink(); }
void CPathListCtrl::OnDeleteLinkCommand() { OnDeleteLink(); }

// Puts a new point halfway between the selected row and the one before it. The point count,
// numbers and links are brought up to date here as well.
void CPathListCtrl::OnInsertPoint() {
  const int n = RowCount(), s = m_editRow;
  if (s < 1 || s > n - 1)
    return;
  if (m_version == 2 && n >= 21) {
    KyrStringW format, text;
    LoadResString(format, IDS_PIPE3D_TOO_MANY_POINTS);
    text.Format(format, 21);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return;
  }
  const KyGePoint3d p1 = RowPoint(s), p0 = RowPoint(s - 1);
  PathRow row;
  row.number = s + 1;
  const KyGeVector3d half = (p1 - p0) / 2.0;
  // The new row is normally measured from its predecessor. Before the last row it is measured
  // backwards from the end: with five rows and s = 4 the link is 6, the number the end point has
  // after the insertion.
  const KyGeVector3d offset = s == n - 1 ? -half : half;
  row.ucsLink = s == n - 1 ? s + 2 : s;
  row.x = offset.x;
  row.y = offset.y;
  row.z = offset.z;
  row.distance = p1.distanceTo(p0) / 2.0;
  if (GetSafeHwnd())
    SetRedraw(FALSE);
  // The last inner row is linked to the end point first, which keeps its position. The parent is
  // not told, since the rows are about to change again.
  if ((*m_pRows)[n - 2].ucsLink != n) {
    const std::u16string text = FormatInt(n);
    ApplyCellEdit(text.c_str(), n - 2, 1, false);
  }
  // Numbers and links from s + 1 upwards move up by one: for s = 2 a link to 3 becomes 4 and a
  // link to 2 stays. This runs before the insertion, while line and array indices still match; the
  // new row already has its final values.
  for (int i = 0; i < n; ++i) {
    PathRow& r = m_pRows->GetData()[i];
    if (r.number >= s + 1) {
      ++r.number;
      WriteCell(i, 0);
    }
    if (r.ucsLink >= s + 1) {
      ++r.ucsLink;
      WriteCell(i, 1);
    }
  }
  InsertRow(s, row);
  m_pRows->InsertAt(s, row);
  // The parent receives the address of this member, read back from the finished row, and hears of
  // the new point before it is asked to rebuild.
  m_newPoint = RowPoint(s);
  Notify(WM_PATHLIST_POINTINSERTED, static_cast<WPARAM>(s), reinterpret_cast<LPARAM>(&m_newPoint));
  Notify(WM_PATHLIST_CELLCHANGED, static_cast<WPARAM>(s), static_cast<LPARAM>(m_editCol));
  if (GetSafeHwnd())
    SetRedraw(TRUE);
}

void CPathListCtrl::OnDeletePoint() {
  const int n = RowCount(), row = m_editRow;
  if (row < 0 || row >= n)
    return;
  const int a = (*m_pRows)[row].number;
  if (GetSafeHwnd())
    SetRedraw(FALSE);
  // Positions before the deletion: a row measured from the deleted point keeps its place.
  std::vector<KyGePoint3d> before(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    before[static_cast<size_t>(i)] = RowPoint(i);
  const KyGePoint3d first = before[0];
  // Deleting number 3 turns a link to 5 into 4. A row linked to 3 itself is measured from the
  // first row instead, using the saved positions: at (200, 50, 0) with the first row at the origin
  // its distance becomes about 206.2.
  for (int i = 0; i < n; ++i) {
    PathRow& r = m_pRows->GetData()[i];
    if (r.number > a) {
      --r.number;
      WriteCell(i, 0);
    }
    if (r.ucsLink == a && i != row) {
      r.ucsLink = 1;
      const KyGeVector3d d = before[static_cast<size_t>(i)] - first;
      r.x = d.x;
      r.y = d.y;
      r.z = d.z;
      r.distance = d.length();
      WriteCells(i, 1, 5);
    } else if (r.ucsLink > a) {
      --r.ucsLink;
      WriteCell(i, 1);
    }
  }
  DeleteRow(row);
  m_pRows->RemoveAt(row);
  Notify(WM_PATHLIST_POINTDELETED, static_cast<WPARAM>(row), 0);
  Notify(WM_PATHLIST_CELLCHANGED, static_cast<WPARAM>(row), static_cast<LPARAM>(m_editCol));
  if (GetSafeHwnd())
    SetRedraw(TRUE);
}

// The zero-based index of a row equals the number of the row before it, so index 3, which is
// number 4, is linked to row 3.
void CPathListCtrl::OnSetLink() {
  const std::u16string text = FormatInt(m_editRow);
  ApplyCellEdit(text.c_str(), m_editRow, m_editCol, true);
}

// Link 0 measures the row from the origin; the point does not move.
void CPathListCtrl::OnDeleteLink() { ApplyCellEdit(u"0", m_editRow, m_editCol, true); }

void CPathListCtrl::MeasureItem(LPMEASUREITEMSTRUCT item) {
  if (item)
    item->itemHeight = kRowHeight;
}

// Draws from the item's text and flags alone, so a changed row becomes visible once its cells and
// item data have been written.
void CPathListCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item)
    return;
  CDC* dc = CDC::FromHandle(item->hDC);
  const int row = static_cast<int>(item->itemID);
  const DWORD_PTR flags = GetItemData(row);
  dc->FillSolidRect(&item->rcItem, m_backColour);
  CPen* oldPen = dc->SelectObject(&m_gridPen);
  HGDIOBJ oldFont = m_font ? dc->SelectObject(static_cast<HGDIOBJ>(m_font)) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  constexpr UINT kText = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  for (int column = 0; column < kColumns; ++column) {
    CRect cell;
    if (column == 0)
      GetItemRect(row, &cell, LVIR_LABEL);
    else
      GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    const CString text = GetItemText(row, column);
    // The low bits select cells to blank, and the text of such a cell is not drawn even if it has
    // one.
    if (flags & (static_cast<DWORD_PTR>(1) << column)) {
      dc->FillSolidRect(&cell, m_blankColour);
    } else if (column == 0 && (row == m_segFirstRow || row == m_segSecondRow)) {
      dc->FillSolidRect(&cell, m_segmentColour);
      dc->SetTextColor(m_highlightTextColour);
      dc->DrawText(text, &cell, kText);
    } else {
      dc->SetTextColor(m_textColour);
      dc->DrawText(text, &cell, kText);
    }
    if (column > 0) {
      dc->MoveTo(cell.left, cell.top);
      dc->LineTo(cell.left, cell.bottom);
    }
  }
  CRect outline(item->rcItem);
  outline.left += 1;
  outline.right -= 1;
  dc->MoveTo(outline.left, outline.top);
  dc->LineTo(outline.right, outline.top);
  dc->LineTo(outline.right, outline.bottom);
  dc->LineTo(outline.left, outline.bottom);
  dc->LineTo(outline.left, outline.top);
  // The device context belongs to the caller, so its own font and pen are put back. A pen that is
  // still selected could not be deleted later.
  if (oldFont)
    dc->SelectObject(oldFont);
  dc->SelectObject(oldPen);
}
