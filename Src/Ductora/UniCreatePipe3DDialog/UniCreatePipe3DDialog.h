// The 3D pipe creation dialog (template 1006 "Create Pipe"): a modeless window over the
// host's main window in which the user builds the path of a new pipe, or continues a
// stored path whose far end is free, point by point while the 3D pipe command runs its
// pick loop. The dialog works on the rows of the command's pipe engine (fixed points, in
// the plane modes a corner row, and the moving row under the cursor), shows the preview
// through the command's arrays and steers the command through its pick mode and flags.
//
// CUniCreatePipe3DDlg is the window and its path logic; the command reaches it through
// the creation seam of Pipe3DDialogs.h (MakeUniCreatePipe3DDialog).
#pragma once

#include <afxwin.h>

#include <commctrl.h>

#include "Pipe3DDlg/Pipe3DDialogs.h"
#include "PipeTools/PipeTools.h"

#include <string>

// The UCS in force when a point was fixed; all zero when made.
struct UcsRecord {
  KyGeVector3d xAxis{0.0, 0.0, 0.0};
  KyGeVector3d yAxis{0.0, 0.0, 0.0};
  KyGeVector3d zAxis{0.0, 0.0, 0.0};
  KyGePoint3d origin;
};

class CUniCreatePipe3DDlg : public CDialog {
public:
  // The dialog on the engine (the command's when null).
  explicit CUniCreatePipe3DDlg(CManipulationTools* tools = nullptr, CWnd* parent = nullptr);
  ~CUniCreatePipe3DDlg() override;
  CUniCreatePipe3DDlg(const CUniCreatePipe3DDlg&) = delete;
  CUniCreatePipe3DDlg& operator=(const CUniCreatePipe3DDlg&) = delete;

  // The modeless window from template 1006.
  bool CreateWindowOver(HWND parent);

  // ---- Rows and point rules ----
  void Initialize(const KyGeVector3d& startDir, const KyGePoint3d& startPoint);
  // Accepts the moving row as a new fixed point, or refuses it with its message. In the plane
  // modes a leg of the picked L-step that has no length (the pick lies on the other leg) adds
  // nothing and is accepted: there is no segment there, so no turn to refuse.
  bool AddPoint();
  void PopLastRow();
  // Puts the kept cursor row back as the moving row: the second leg of a plane-mode pick.
  void ReplaceLastRow();
  void PushKeptRow();
  void UncheckOtherTools(int command);
  void StoreUcsRecord(int index, const KyGeVector3d& x, const KyGeVector3d& y, const KyGeVector3d& z,
                      const KyGePoint3d& origin);
  void UpdateInputMode();
  void UpdateLimitTools();
  void DeleteLastSegment();
  void SelectBasePlane(int plane);

  // ---- Cursor and typed input ----
  // False when the cursor, or the point it would place, lies beyond the drawing's reach: the
  // rows stay and the command refuses the pick.
  bool OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view);
  // The corner of the L-shaped step to the target (false outside the plane modes).
  bool CornerPoint(bool first, const KyGePoint3d& target, KyGePoint3d& corner) const;
  // 0 taken; -1 the line is not perpendicular to the normal (shown).
  int SetUcsAxes(const KyGeVector3d& line, const KyGeVector3d& normal);
  // The typed point (Enter or "Insert point"); in a plane mode two points, the larger
  // in-plane component first.
  void InsertPoint();
  // One typed point from the edits (offset, polar values or distance to the face).
  bool AddTypedPoint();
  // Edit L shows the distance from the moving row to the face along its normal, negative
  // when the last segment crosses the face.
  void SnapToPlane(const KyGePlane& face);
  // A two-bend run from the path end onto the axis, arriving at axisPoint along direction;
  // the next point then slides along the axis. 1 done, 0 refused (shown).
  int ExtendAlongAxis(const KyGeVector3d& direction, const KyGePoint3d& axisPoint);
  // Ends the path at the picked fitting's port (the engine's m_fit..., m_port... and
  // m_endLink), or joins the picked pipe's path, links the end and stores the path as OK
  // does. 0 connected (the dialog is finished); 1 refused or nothing done; a failing
  // host or path call's result. Anything but 0 leaves rows, current point, direction and
  // axes as they were.
  int ConnectToFitting();

  // ---- Window operations ----
  void LockStartTools(bool lock);
  void EnableCoordinateEdits(bool on);
  void ResetEdits(bool zeroRadius);
  void UpdatePreview();
  void UpdateUcsArrows(int quiet);
  void ShowUcsRecord(bool show, int index);
  void ShowFullLength();
  void ToggleCompass(bool toggle, bool redraw);
  // Stores the path as OK does; the save's result (S_FALSE when nothing was stored).
  HRESULT FinishPath();
  void CancelPath();

  // The row's point (world coordinates).
  KyGePoint3d Point(int row) const;
  bool PlaneMode() const { return m_inputMode >= 4 && m_inputMode <= 6; }
  // Fixed points: rows less the moving row and, in the plane modes, the corner row.
  int FixedCount() const { return m_rowCount - 1 - (PlaneMode() ? 1 : 0); }
  CManipulationTools* Tools() const { return m_tools; }
  HWND Bar(int index) const { return m_bars[index]; }
  // The bar that holds the command (null when none does).
  HWND BarOf(int command) const;
  bool Checked(int command) const;

  BYTE m_connectedAtEnd = 0;
  BYTE m_extendLast = 0;
  int m_basePlane = 1;
  HWND m_bars[7] = {};
  HIMAGELIST m_images[9] = {};
  HICON m_icons[7] = {};
  KyGeVector3d m_xAxis{1.0, 0.0, 0.0};
  KyGeVector3d m_yAxis{0.0, 1.0, 0.0};
  KyGeVector3d m_zAxis{0.0, 0.0, 1.0};
  KyGeVector3d m_curDir{1.0, 0.0, 0.0};
  KyGePoint3d m_curPoint;
  int m_rowCount = 0;
  int m_ucsIndex = 1;
  BYTE m_ucsEditLive = 0;
  KyrArray<UcsRecord> m_ucsHistory;
  int m_inputMode = 1;
  PathRow m_keptRow;
  // The next AddPoint is the second leg of a plane-mode pick, whose corner was just taken.
  bool m_cursorLeg = false;

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnOK() override;
  void OnCancel() override;

public:
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();

protected:
  DECLARE_MESSAGE_MAP()

private:
  void CreateToolbars();
  void LoadEditIcons();
  void SetRowPoint(int row, const KyGePoint3d& p);
  void AppendRow(const PathRow& row);
  void RemoveLastRows(int count);
  void SetAxesFrom(const KyGeVector3d& x);
  void EndDistanceInput();
  void Refuse(UINT id, double value, bool integer);
  void PickTool(int command, int mode);
  void ReadPointNumber();
  void StepPointNumber(int by);
  void SetUcsFromHistory();
  void BaseParameters();
  void ExportBending();
  void CompassSettings();
  void ShowCompassNow(bool shown, bool redraw);
  // The radius edit's inner radius; false for text that is no finite number.
  bool TypedRadius(double& value) const;
  // An edit's number; text that is no number is refused as RefuseText says.
  bool TypedValue(int edit, double& value);
  // The edit takes the focus with its text selected, for the user to correct.
  void SelectEdit(int edit);
  // A text that is no number: the box says so, quoting it, and the edit takes the focus with
  // its text selected.
  void RefuseText(int edit);
  KyGeVector3d BaseNormal() const;
  // Start of a connection from the path end (the last bend's tangent point, or the
  // current point when only the start is fixed); false when there is none.
  bool ConnectionStart(PipeConnection& task, bool& growStart) const;
  // The steps of ConnectToFitting. Each refusal or failure puts back what the connection
  // touched (UndoConnection) before it tells the user; RefuseConnection does both and
  // answers 1. FitToPort lays the task from the path end to the port (false: no straight
  // or two bends fit); ReadJoinedPipe reads the picked pipe's path and start link (false
  // with the result to answer); LayConnectionRows writes the rows to the port (false:
  // refused, 1); JoinPipePath appends the joined pipe's path; ConnectedPathShape is the
  // store's test of the whole shape (CheckPathShape) of the rows laid, finished; LinkConnectedEnd
  // links, stores and tells, with the result ConnectToFitting answers.
  struct ConnectionUndo;
  void UndoConnection(const ConnectionUndo& before);
  int RefuseConnection(const ConnectionUndo& before, UINT message);
  bool FitToPort(PipeConnection& task, int& shape) const;
  bool ReadJoinedPipe(const ConnectionUndo& before, KyrArray<PathVertex>& path, kyrWorkID& startLink, int& refused);
  bool LayConnectionRows(const ConnectionUndo& before, const PipeConnection& task, int shape);
  void JoinPipePath(const KyrArray<PathVertex>& path, const kyrWorkID& startLink);
  HRESULT ConnectedPathShape() const;
  // The store's test of the whole shape of the first `count` rows as a finished path, the
  // last of them at `end` when given.
  PathShapeFault FinishedShape(int count, const KyGePoint3d* end) const;
  // Whether the end slid along the axis to `end` leaves the bends on their straights; else
  // the user is told which corner's bend no longer fits.
  bool SlidEndFits(const KyGePoint3d& end);
  int LinkConnectedEnd(const ConnectionUndo& before, bool joinsPipe, const kyrWorkID& joined);

  CManipulationTools* m_tools = nullptr;
  // OK or Cancel has ended the run: a second end (the command's own OK) does nothing.
  bool m_ended = false;
};

// Reads a typed number: the whole text (surrounding blanks allowed) must be one decimal
// number, with "." or "," before the decimals, and finite. An empty edit reads 0.
bool ReadTypedNumber(const std::u16string& text, double& value);

// The creation seam's implementation: the command's calls go to the window above.
CUniCreatePipe3DDialog* MakeUniCreatePipe3DDialog();

// Puts the module's creation and edit dialogs in the 3D pipe command's factory
// (gPipe3DDialogFactory), or with false takes out those that are the module's own. The module
// does it at load and unload.
void InstallPipe3DDialogs(bool install);
