// The 3D pipe command: on the 3D modelling host it creates or edits a pipe in a modeless
// dialog while the user picks in the 3D view (points, planes, axes, faces, edges,
// fittings), and it owns the preview drawn meanwhile: the path, the axis triads, the
// connection ray and point, and the compass. One global instance; KYRInit registers its
// event sink part with the host. The dialogs steer it through the pick mode and flags.
#pragma once

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyGePlane.h>

#include "PipeTools/PipeTools.h"

class CUniCreatePipe3DDialog;
class CPipe3DModifyDialog;

// The base of the 3D commands: one operation, the run.
class _kyrCmd4Inv {
public:
  virtual HRESULT Run() = 0;

protected:
  ~_kyrCmd4Inv() = default;
};

// The preview arrays in the order they are made.
enum Pipe3DPreviewArray : int {
  P3A_PATH_LINES,
  P3A_UCS_ARROWS,
  P3A_UCS_RECORD_ARROWS,
  P3A_CONNECT_RAY,
  P3A_PATH_ARCS,
  P3A_AXIS_LABELS,
  P3A_PATH_LABELS,
  P3A_PATH_POINTS,
  P3A_CONNECT_POINT,
  P3A_PATH_TORI,
  P3A_PATH_CYLINDERS,
  P3A_COMPASS_RING,
  P3A_COMPASS_TICKS,
  P3A_COMPASS_LABELS,
  P3A_COUNT
};

class kyrCmd4Inv_Pipe final : public _kyrCmd4Inv, public IUniEntMonitorSink, public IKyEventsSink {
public:
  // The compass drawn about the current point: a ring, ticks every tick angle and their labels.
  struct CompassPreview {
    BYTE visible = 0;
    BYTE labels = 1;   // 16008
    BYTE switchOn = 1; // 16009
    int colour = 0xFFFF00;
    double diameter = 150.0;
    double tickAngle = 15.0; // degrees
    double tickSize = 1.0;
    KyGePoint3d origin;
    KyGeVector3d normal{0.0, 0.0, 1.0};
    KyGeVector3d xAxis{1.0, 0.0, 0.0};
    KyrArray<double, double> ticks; // radians
  };

  kyrCmd4Inv_Pipe() noexcept = default;
  ~kyrCmd4Inv_Pipe();
  kyrCmd4Inv_Pipe(const kyrCmd4Inv_Pipe&) = delete;
  kyrCmd4Inv_Pipe& operator=(const kyrCmd4Inv_Pipe&) = delete;

  // 0 ended normally; 1 the dialog could not be set up; E_POINTER without a document or
  // tools; E_NOTIMPL without a 3D view or while the dialog is not built; a preview failure.
  HRESULT Run() override;
  void OnMonitorInput(PickResult* pick, BYTE* accept) override;
  // E_INVALIDARG for null; the preview's document clears the graphics; 0.
  HRESULT OnEntityEvent(IKyObject* object, LONG_PTR event, LONG_PTR param) override;

  HRESULT PrepareGraphics();
  // 0, or the failure of an exception on the way (everything cleared all the same).
  HRESULT ClearGraphics();
  HRESULT ShowPreview(bool show);
  HRESULT SetPreviewGeometryTypes();
  HRESULT AddPreviewToView();
  HRESULT BuildCompassPreview(bool redraw);
  void HighlightPathPoint(int n);

  MObjPtr<CManipulationTools> tools;
  MComQIPtr<IKy3dView, &IID_IKy3dView> view;
  MObjPtr<IKyPreview> preview;
  kyrGeomEntArray arrays[P3A_COUNT];
  kyrWorkID previewId;
  kyrWorkID documentId;
  kyrWorkID arrayIds[P3A_COUNT];
  kyrWorkID faceId;
  kyrWorkID edgeId;
  MObjPtr<IEntityMonitor> monitor;
  int pickMode = 1;
  BYTE axisRetry = 0;
  BYTE restart = 0;
  BYTE distanceOrAlign = 0;
  BYTE finish = 0;
  BYTE fittingFound = 0;
  KyGePoint3d cursor;
  KyGePoint3d fittingPoint;
  KyGeVector3d pickedXAxis;
  KyGeVector3d axisDirection;
  KyGePoint3d axisPoint;
  KyGePlane plane;
  CompassPreview compass;
  int highlighted = -1;
  CUniCreatePipe3DDialog* createDialog = nullptr;
  CPipe3DModifyDialog* modifyDialog = nullptr;

private:
  bool OneRound();
  // The steps of a round: the mode's prompt and pick, what the pick does in each mode, and
  // whether the loop goes on after it.
  HRESULT AskPick(UINT promptId, DWORD filter, PickResult& pick);
  void TakePoint(const PickResult& pick, HRESULT input);             // mode 1
  void TakePlane(const PickResult& pick);                            // mode 2
  void TakeAxis(const PickResult& pick);                             // mode 3
  bool TakeFitting(bool picked);                                     // mode 4: false ends the loop
  void TakeDistanceFace(const PickResult& pick, bool picked);        // mode 5
  void TakeAlignment(const PickResult& pick, bool picked);           // modes 6 and 9
  void TakeAxialSurface(const PickResult& pick, bool picked);        // mode 7
  void TakeConnectionDirection(const PickResult& pick, bool picked); // mode 8
  bool RoundGoesOn(int roundMode, bool picked, HRESULT input);
  void EndDialogs();
  void Redraw();
  bool PointAllowed();
  void SetConnectionPreview(bool shown);
};

// The module's 3D pipe command.
extern kyrCmd4Inv_Pipe gPipe3DCommand;
