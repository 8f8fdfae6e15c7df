// The modeless edit dialog 1000 "Edit Pipe" of the 3D pipe command: the path of a pipe whose
// two ends are linked, as a table of points in an edit coordinate system whose origin is the
// pipe's start (the path list), a current segment, a live preview through the command's
// preview arrays, bending-data export, and OK after the limit questions. A new pipe first
// gets a straight or S-shaped path between its ends. The dialog works on the command's
// engine and never owns it; the command reaches it through the edit seam, whose object the
// factory below makes around the dialog.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <commctrl.h>

#include "PathList/PathListCtrl.h"
#include "Pipe3DDlg/Pipe3DDialogs.h"
#include "PipeTools/PipeTools.h"

class CPipe3DModifyDlg : public CDialog {
public:
  explicit CPipe3DModifyDlg(CWnd* parent = nullptr, bool keepRows = false);
  ~CPipe3DModifyDlg() override;
  CPipe3DModifyDlg(const CPipe3DModifyDlg&) = delete;
  CPipe3DModifyDlg& operator=(const CPipe3DModifyDlg&) = delete;

  // The current segment turned perpendicular (mode 0) or parallel (1, 2) to the picked face,
  // or parallel to the edge keeping its length (3), by moving its end (m_alignEnd) or start
  // point along the neighbouring leg. Mode 2 then starts the distance entry. A refusal changes
  // nothing and unchecks the mode's button.
  void AlignToFace(const KyGePlane& face, const KyGeVector3d& edge, const KyGePoint3d& picked);
  // While the distance entry runs: the segment shifted to where the cursor, seen along the
  // view, meets the segment's neighbouring leg; the offset from the face shown in 1253.
  void OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view);
  // The edit axes from a line and the normal of the plane it lies in: 0, or -1 (message 1550)
  // when they are not perpendicular.
  int SetUcsAxes(const KyGeVector3d& x, const KyGeVector3d& normal);
  // The segment shifted parallel to the picked face at the offset x: 0 applied, -1 refused.
  int ApplyAlignOffset(double x);
  // Enter in 1253: the typed offset applied and the distance entry ended; false (nothing
  // changed) when the text is not a finite number or the offset is refused.
  bool ApplyTypedOffset(const WCHAR* text);
  void CheckAlignButton();

  // ---- Path, edit axes, preview ----
  // ends: start direction, end direction, start point, end point.
  bool Initialize(const KyGeVector3d& startDir, const KyGeVector3d& endDir, const KyGePoint3d& start,
                  const KyGePoint3d& end);
  int ReloadPath();
  void ResetEditAxes();
  void ComputeRowOffsets();
  void RowsToPoints();
  KyGePoint3d& WorldToEdit(KyGePoint3d& point) const;
  KyGePoint3d& EditToWorld(KyGePoint3d& point) const;
  KyGePoint3d LinkedPoint(int link) const;
  // 0, or -1 when the path has no rows.
  int ShowPreview();
  void ShowEditAxes();
  void EndCellEdit();
  void OnSegmentNumberChange();
  void UpdateSegmentTools();
  void ToggleAlignEnd();
  // -1 nothing stored (row and point counts differ, or the engine refused the block); 0 stored.
  int SavePathToPipe();
  // 0 when the user chose to go on editing (nothing stored), else 1 (stored or not).
  int AcceptEdit();
  void CancelEdit();

  void SetTools(CManipulationTools* tools) { m_tools = tools; }
  CManipulationTools* Tools() const { return m_tools; }
  CPathListCtrl* List() const { return m_pList; }

  int m_rowCount = 0;
  int m_alignMode = 0;
  int m_segment = -1;
  int m_shortSegment = -1;
  bool m_hasShortStraight = false;
  int m_minWidth = 0;
  int m_minHeight = 0;
  bool m_ready = false;
  bool m_alignEnd = true;
  bool m_keepRows = false;
  WCHAR m_offsetText[128] = {};
  HWND m_segmentEdit = nullptr;
  KyGePoint3d m_editOrigin;
  KyGeVector3d m_editX{1.0, 0.0, 0.0};
  KyGeVector3d m_editY{0.0, 1.0, 0.0};
  KyGeVector3d m_editZ{0.0, 0.0, 1.0};
  KyGeVector3d m_labelOffset{15.0, 15.0, 15.0};
  KyGePlane m_facePlane;
  HWND m_alignBar = nullptr;
  HWND m_prevBar = nullptr;
  HWND m_nextBar = nullptr;
  HWND m_helpBar = nullptr;
  HWND m_alignEndBar = nullptr;
  HWND m_ucsBar = nullptr;
  CToolTipCtrl m_toolTip;

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void CreateToolbars();
  void PlaceToolbars();
  void OnDestroyWindow();
  void StepSegment(int by);
  void PressAlignTool(int command, int mode);
  void PressUcsTool();
  void BaseParameters();
  void ExportBending();
  void SavePlacement();
  bool Ask(UINT id, int number);
  struct Segment;
  bool CurrentSegment(Segment& s) const;
  void LimitPoints(const Segment& s, KyGePoint3d& p0, KyGePoint3d& p3) const;
  bool ShiftFits(const Segment& s, const KyGePlane& g, bool tracking, KyGePoint3d& a, KyGePoint3d& b) const;
  void MovePoints(int first, const KyGePoint3d& p, int second, const KyGePoint3d& q);
  void Fill();

  CManipulationTools* m_tools = nullptr;
  CPathListCtrl* m_pList = nullptr;
  CEdit* m_offsetEdit = nullptr;
  HIMAGELIST m_images[7] = {};
  HICON m_icon = nullptr;
};

// The foot of the point on the plane a x + b y + c z + d = 0, written into the point; false
// (nothing written) for a zero normal or a foot that is not finite.
bool ProjectPointOnPlane(double a, double b, double c, double d, KyGePoint3d& point);

// A typed offset: the whole text (blanks around it allowed), "." or "," as the decimal mark,
// finite; false for anything else.
bool ParseOffsetText(const WCHAR* text, double& value);

// The module's edit dialog for the 3D pipe command's factory.
CPipe3DModifyDialog* CreatePipe3DModifyDialog();
