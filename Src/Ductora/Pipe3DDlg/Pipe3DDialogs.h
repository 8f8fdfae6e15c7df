// The two modeless dialogs of the 3D pipe command: the creation dialog (template 1006),
// which builds a new path point by point, and the edit dialog (template 1000) of a stored
// path. The command feeds them the cursor and the picks; they steer the command through
// its pick mode and flags. The command knows the dialogs only by these interfaces: the
// dialogs' side fills the factory below with the module's own at start-up
// (InstallPipe3DDialogs, UniCreatePipe3DDialog).
#pragma once

#include <windows.h>

#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>

class CUniCreatePipe3DDialog {
public:
  virtual ~CUniCreatePipe3DDialog() = default;

  // The modeless window over the parent; false when it cannot be made.
  virtual bool Create(HWND parent) = 0;
  virtual bool Initialize(const KyGeVector3d& startDir, const KyGePoint3d& startPoint) = 0;
  virtual void Show() = 0;
  virtual void DestroyWindow() = 0;
  // WM_COMMAND IDOK to the window; the OK handling has finished on return.
  virtual void Close() = 0;

  // The adding mode (0 to 6), the extend-last-segment switch and the path's row count.
  virtual int GetAddingMode() = 0;
  virtual bool IsExtendingLast() = 0;
  virtual int GetRowCount() = 0;

  virtual void OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) = 0;
  // Whether the last cursor given to OnPickInput lay beyond the drawing's reach (no point placed).
  virtual bool CursorBeyondReach() { return false; }
  virtual void SnapToPlane(const KyGePlane& face) = 0;
  // 0 refused, else added.
  virtual int AddPoint(const KyGePoint3d& point) = 0;
  virtual void PopLastRow() = 0;
  virtual void ReplaceLastRow() = 0;
  virtual void PushKeptRow() = 0;
  // 0 taken; -1 the line is out of the plane.
  virtual int SetUcsAxes(const KyGeVector3d& line, const KyGeVector3d& normal) = 0;
  // 0 connected (the pick loop ends).
  virtual int ConnectToFitting() = 0;
  virtual void UncheckOtherTools(int tool) = 0;
  virtual void EnableCoordinateEdits(bool enable) = 0;
  virtual int ExtendAlongAxis(const KyGeVector3d& direction, const KyGePoint3d& axisPoint) = 0;
};

class CPipe3DModifyDialog {
public:
  virtual ~CPipe3DModifyDialog() = default;

  virtual bool Create(HWND parent) = 0;
  // False when the path cannot be edited from that start direction.
  virtual bool Initialize(const KyGeVector3d& startDir) = 0;
  virtual void Show() = 0;
  virtual void DestroyWindow() = 0;
  virtual void Close() = 0;

  virtual void OnPickInput(const KyGePoint3d& cursor, const KyGeVector3d& view) = 0;
  // A picked face (kind 0x10000: a point and its normal) or edge (kind 256: a point and its
  // direction) to align the current segment to.
  virtual void AlignToFace(const KyGePoint3d& point, const KyGeVector3d& vector, int kind) = 0;
  virtual void SetUcsAxes(const KyGePlane& plane, const KyGeVector3d& line) = 0;
  virtual void CheckAlignButton() = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual void Refresh() = 0;
};

// Makes the dialogs; null while a dialog is not built or installed. Test programs may put
// their own.
struct Pipe3DDialogFactory {
  CUniCreatePipe3DDialog* (*create)();
  CPipe3DModifyDialog* (*modify)();
};
extern Pipe3DDialogFactory gPipe3DDialogFactory;
