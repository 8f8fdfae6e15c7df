// The path list of the 3D pipe edit dialog: one line per row of the pipe engine's path
// (number, the point it is measured from, the offset, the distance and the inner bend
// radius), edited in place with a one-line number editor and a context menu that inserts
// and deletes points and sets or removes links. Every edit is tested against the pipe's
// minimum straight and bend before it is written, so the path keeps buildable bends. The
// list works on the engine's rows through a pointer and tells its parent of each change
// by the synchronous messages below.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <KyGeL.h>

#include <vector>

#include "PipeTools/PipeTools.h"

// wParam row, lParam column: the engine's points must be rebuilt from the rows.
inline constexpr UINT WM_PATHLIST_CELLCHANGED = 1125;
// wParam row index of the new point, lParam the address of its position (list coordinates).
inline constexpr UINT WM_PATHLIST_POINTINSERTED = 1127;
// wParam row index of the removed point.
inline constexpr UINT WM_PATHLIST_POINTDELETED = 1128;

// The in-place editor (child id 1002): window text on the button-face colour.
class CFloatEdit : public CEdit {
public:
  CFloatEdit();
  ~CFloatEdit() override;
  CFloatEdit(const CFloatEdit&) = delete;
  CFloatEdit& operator=(const CFloatEdit&) = delete;

protected:
  afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);
  // Enter and Escape belong to the editor, not to the dialog's default buttons.
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

private:
  COLORREF m_textColour;
  CBrush m_brush;
};

class CPathListCtrl : public CListCtrl {
public:
  CPathListCtrl();
  ~CPathListCtrl() override;
  CPathListCtrl(const CPathListCtrl&) = delete;
  CPathListCtrl& operator=(const CPathListCtrl&) = delete;

  // The seven columns, colours, font and grid pen; false without a window.
  BOOL InitColumns();
  // Rebuilds every line from the rows. The minimums are the pipe engine's (they carry the
  // pipe's scale): the shortest straight and the smallest inner bend radius.
  void FillFromRows(int version, KyrArray<PathRow>* rows, double diameter, double wall, double minStraight,
                    double minBendInner);
  void InsertRow(int index, const PathRow& row);
  void DeleteRow(int index);
  // 0 without a window.
  int Clear();

  // 1 accepted, -1 refused (the row and its cells as they were).
  int ApplyCellEdit(const WCHAR* text, int row, int column, bool notify);
  // The point of a row: its offset summed along the chain of links; the origin for row -1
  // and any row outside the list.
  KyGePoint3d RowPoint(int row) const;
  // RowPoint of every row, in one pass over the chains of links (a loop of links is summed
  // as RowPoint sums it).
  std::vector<KyGePoint3d> RowPoints() const;
  double RowDistance(int row) const;
  int SetRowPoint(int row, const KyGePoint3d& point, double& dX, double& dY, double& dZ, double& distance);
  int ApplyRowDistance(int row, double& dX, double& dY, double& dZ);
  // The end of the bend at the row that lies towards the direction seen from the point;
  // the row's point when it has no bend. False when the bend does not fit its corner.
  bool FilletTangentOnSide(int row, const KyGePoint3d& from, const KyGeVector3d& direction, KyGePoint3d& point) const;
  bool CanEditCell() const;
  int HitTestCell();
  void ShowEditor();
  void CloseEditor();

  // The context-menu commands on the row and column of the last hit test.
  void OnInsertPoint();
  void OnDeletePoint();
  void OnSetLink();
  void OnDeleteLink();

  // The rows of the dialog's current segment; their number cells are marked.
  void SetSegmentRows(int first, int second) {
    m_segFirstRow = first;
    m_segSecondRow = second;
  }
  int RowCount() const { return m_pRows ? static_cast<int>(m_pRows->GetSize()) : 0; }
  CFloatEdit* Editor() const { return m_pEdit; }

  BOOL PreTranslateMessage(MSG* msg) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item);

  int m_editRow = -1;
  int m_editCol = 0;
  RECT m_rowRect{};
  RECT m_cellRect{};
  WCHAR m_editText[50] = {};
  KyGePoint3d m_newPoint;

protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRClick(NMHDR* header, LRESULT* result);
  afx_msg void OnInsertPointCommand();
  afx_msg void OnDeletePointCommand();
  afx_msg void OnSetLinkCommand();
  afx_msg void OnDeleteLinkCommand();
  DECLARE_MESSAGE_MAP()

private:
  void WriteCells(int row, int first, int last);
  void WriteCell(int row, int column);
  void Notify(UINT message, WPARAM w, LPARAM l);
  PathRow* Row(int row) const;
  int ApplyLink(int row, double x);
  int ApplyDistance(int row, double x);
  int ApplyRadius(int row, double x);

  KyrArray<PathRow>* m_pRows = nullptr;
  CFloatEdit* m_pEdit = nullptr;
  CPen m_gridPen;
  COLORREF m_textColour = 0;
  COLORREF m_highlightTextColour = 0;
  COLORREF m_backColour = 0;
  COLORREF m_gridColour = 0;
  COLORREF m_blankColour = 0;
  COLORREF m_segmentColour = 0;
  HFONT m_font = nullptr;
  int m_segFirstRow = -1;
  int m_segSecondRow = -1;
  double m_diameter = 0.0;
  double m_wall = 0.0;
  double m_minStraight = 0.0;
  double m_minBendInner = 0.0;
  int m_version = 0;
};
