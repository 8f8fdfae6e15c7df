// What the route wizard's pages (RouteDlg: the wizard dialog, its types, settings, routing,
// armature and placing pages) and the dimension value popup ask of the routing command. The
// command (kyrCmdPiping) implements it; the pages hold this instead of the whole command, so
// they see only what they read and do, and the command's other operations and its own steps stay
// out of their reach.
#pragma once

#include <windows.h>

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteTypes.h"

#include <KyRouteAssembly.h>
#include <KyrStream.h>

struct IKyPreview;
struct IKy3dAssembly;

// The command's preview items, in the order InitGraphics makes them (PreviewArray's items).
enum RoutePreviewItem : int {
  RPI_SEGMENT_LINES,
  RPI_SEGMENT_ARCS,
  RPI_START_ARROW,
  RPI_START_MARKER,
  RPI_MOVED_SPHERE,
  RPI_AXIS_X,
  RPI_AXIS_Y,
  RPI_AXIS_Z,
  RPI_PLANE_SPHERE_1,
  RPI_PLANE_SPHERE_2,
  RPI_PLANE_SPHERE_3,
  RPI_TARGET_PLANE,
  RPI_UCS_ARROW_X,
  RPI_UCS_ARROW_Y,
  RPI_UCS_ARROW_Z,
  RPI_UCS_SQUARE_XY,
  RPI_UCS_SQUARE_XZ,
  RPI_UCS_SQUARE_YZ,
  RPI_COMPASS_RING,
  RPI_COMPASS_TICKS,
  RPI_COMPASS_LABELS,
  RPI_MEASURE_LINES,
  RPI_MEASURE_DIMENSIONS,
  RPI_MEASURE_POINT,
  RPI_MANAGER_LINES,
  RPI_MANAGER_ARCS,
  RPI_MANAGER_POINTS,
  RPI_COUNT // 27
};

class RouteWizardCommand {
public:
  RouteWizardCommand(const RouteWizardCommand&) = delete;
  RouteWizardCommand& operator=(const RouteWizardCommand&) = delete;

  // The command's own objects handed out to work with, and its state to read.
  virtual KyRouteManager& RouteManager() = 0;
  virtual RouteWizardCallbacks* Wizard() const = 0;
  virtual IKyPreview* Preview() const = 0;
  virtual IKy3dAssembly* Assembly() const = 0;
  virtual KyrArray<PipelineSettings>* Catalogue() const = 0;
  virtual PartInfoCache& PartInfos() = 0;
  virtual TubeTypeCache& TubeTypes() = 0;
  virtual const RoutingState& Routing() const = 0;
  virtual const RouteStartRecord& StartRecord() const = 0;
  virtual const TubeReference& StartConnection() const = 0;
  virtual const KyrStringW& Caption() const = 0;
  virtual double BendRadius() const = 0;
  virtual bool FittingsSuppressed() const = 0;
  virtual bool BuiltPartsShown() const = 0;
  virtual const PartRecord& SelectedFitting() const = 0;
  virtual int SelectedPoint() const = 0;

  // The routing mode and the input the routing page offers.
  virtual void SetPageMode(int mode) = 0;
  virtual void SwitchMode(int mode, bool keepPrevious) = 0;
  virtual void SetBasePlane(int plane) = 0;
  virtual void SetInputFrame(int basePlane, int axisChoice) = 0;
  virtual void ChooseAxes(int axisChoice) = 0;
  virtual void SetInputKind(bool orthogonal, bool polar) = 0;
  virtual void SetBending(bool on) = 0;
  virtual void SetBendRadius(double radius) = 0;
  virtual void SetShowAllUcs(bool on) = 0;
  virtual void SetShowAllDimensions(bool on) = 0;
  virtual void EnableCompass(bool on) = 0;
  virtual void CentreCompassOnUcs() = 0;
  virtual void TakeTypedDirection() = 0;
  virtual void NotePageChanged() = 0;
  virtual void SetFittingsSuppressed(bool suppressed) = 0;
  virtual void SetReferenceDiameter(double diameter) = 0;
  virtual void SetReferencePassage(double passage) = 0;
  virtual void SetCaption(const KyrStringW& caption) = 0;

  // The routing loop and the pipeline settings the wizard applies.
  virtual void SetRoutingMode(int mode) = 0;
  virtual bool CanTurnAtCurrentPoint() = 0;
  virtual void InterruptPick() = 0;
  virtual void RequestStop() = 0;
  virtual bool ApplySettingsPage() = 0;
  virtual bool ApplyPipelineType(bool fromWizard) = 0;
  virtual bool ApplyPointFlags() = 0;
  virtual bool LoadSettingsPage() = 0;
  virtual void MakeRouteName() = 0;
  virtual bool RefreshPartCatalogue() = 0;
  virtual int EditRouteSettings() = 0;
  virtual bool ApplyPipelineSizes(bool force) = 0;
  virtual bool ApplyRouteHeader(bool) = 0;
  virtual bool CheckThroughPassFittings() = 0;

  // The drawing steps: undo, typed values, the UCS and the popup's values.
  virtual int GetUndoStepCount() = 0;
  virtual int GetUndoPosition() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual void UpdateStepDialog() = 0;
  virtual bool ApplyTypedCoordinates(double x, double y, double z, double length, double angle) = 0;
  virtual bool AlignUcsToSegment(bool redraw) = 0;
  virtual HRESULT SwitchCoordinateMode(bool toggle, bool redraw) = 0;
  virtual bool PreviewDimensionValue(double value) = 0;
  virtual bool ApplyPopupValue(double value) = 0;
  virtual bool ChangeDimensionSide() = 0;

  // The preview.
  virtual HRESULT ShowCurrentSegment(bool visible, bool redraw) = 0;
  virtual HRESULT ShowPickPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowAxesPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowBranchPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowDimensionPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowCompass(bool redraw) = 0;
  virtual HRESULT ShowUcsPreview(bool redraw) = 0;
  virtual void UpdateModePreview() = 0;
  virtual HRESULT ShowFittingImage(bool show, bool redraw) = 0;
  virtual kyrGeomEntArray* PreviewArray(int item, bool forWriting = true) = 0;

  // The catalogue's parts and tube types.
  virtual int FindPartInfo(const DbId& key, int elementKind, bool check) = 0;
  virtual bool FindPartsOfKind(FittingCategory& category) = 0;
  virtual int FindTubeType(const DbId& key) = 0;
  virtual bool GetTubeLengthLimits(TubeTypeInfo& tube) = 0;
  virtual bool GetTubeThreadData(const TubeTypeInfo& tube) = 0;
  virtual bool GetTubePassages(const DbId& key, KyrArray<double, double>& values) = 0;
  virtual bool GetTubeDiameters(const DbId& key, KyrArray<double, double>& values) = 0;
  virtual bool GetTubeWalls(const DbId& key, KyrArray<double, double>& values) = 0;
  virtual DbId FindCategoryFittings(DbId& key) = 0;

  // The built parts.
  virtual bool BuildAll() = 0;
  virtual bool BuildPointFittings() = 0;
  virtual bool EraseSelectedPointFitting(bool redraw) = 0;
  virtual bool ChangeFittingPlacement() = 0;
  virtual bool EraseAllFittings(bool rebuild) = 0;
  virtual bool EraseAllTubes() = 0;
  virtual bool ReleaseBuiltState(bool on) = 0;
  virtual bool EditPointFittingParameters() = 0;
  virtual HRESULT SyncWithHost() = 0;
  virtual void ReportWarnings() = 0;

protected:
  RouteWizardCommand() = default;
  ~RouteWizardCommand() = default;
};
