// The routing command's roles: what the route wizard's pages (RouteDlg), the wizard dialog and
// the dimension value popup ask of it, each role named for what its callers do. The command
// (kyrCmdPiping) implements them all; a page holds only the roles it uses, so the command's
// other operations and its own steps stay out of its reach. RouteCmd/RouteWizardCommand.h
// joins them for the wizard dialog, which hands each page its roles.
#pragma once

#include <windows.h>

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteTypes.h"

#include <KyRouteAssembly.h>
#include <KyrStream.h>

#include <cstddef>
#include <tuple>
#include <type_traits>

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

// A role is only ever reached through a pointer to the command; it is neither copied nor
// deleted through.
#define ROUTE_COMMAND_ROLE(Role)         \
public:                                  \
  Role(const Role&) = delete;            \
  Role& operator=(const Role&) = delete; \
                                         \
protected:                               \
  Role() = default;                      \
  ~Role() = default;                     \
                                         \
public:

// The route being drawn, the wizard that shows it and the routing state: every page, the
// wizard dialog and the popup.
class RouteSession {
  ROUTE_COMMAND_ROLE(RouteSession)
  virtual KyRouteManager& RouteManager() = 0;
  virtual RouteWizardCallbacks* Wizard() const = 0;
  virtual const RoutingState& Routing() const = 0;
};

// The routing loop's mode and its running pick: the routing and placing pages and the wizard
// dialog. A mode set by a page is taken as it is; the routing page keeps the previous one
// unless told not to.
class RouteLoopControl {
  ROUTE_COMMAND_ROLE(RouteLoopControl)
  virtual void SetPageMode(int mode) = 0;
  virtual void SwitchMode(int mode, bool keepPrevious) = 0;
  virtual void InterruptPick() = 0;
};

// The fittings catalogue and its part descriptions: the armature, settings and fitting types
// pages and the wizard dialog.
class RoutePartCatalogue {
  ROUTE_COMMAND_ROLE(RoutePartCatalogue)
  virtual KyrArray<PipelineSettings>* Catalogue() const = 0;
  virtual PartInfoCache& PartInfos() = 0;
  virtual int FindPartInfo(const DbId& key, int elementKind, bool check) = 0;
  virtual bool FindPartsOfKind(FittingCategory& category) = 0;
  virtual bool RefreshPartCatalogue() = 0;
};

// The tube types and their sizes: the pipeline settings page.
class RouteTubeCatalogue {
  ROUTE_COMMAND_ROLE(RouteTubeCatalogue)
  virtual TubeTypeCache& TubeTypes() = 0;
  virtual int FindTubeType(const DbId& key) = 0;
  virtual DbId FindCategoryFittings(DbId& key) = 0;
  virtual bool GetTubeLengthLimits(TubeTypeInfo& tube) = 0;
  virtual bool GetTubeThreadData(const TubeTypeInfo& tube) = 0;
  virtual bool GetTubePassages(const DbId& key, KyrArray<double, double>& values) = 0;
  virtual bool GetTubeDiameters(const DbId& key, KyrArray<double, double>& values) = 0;
  virtual bool GetTubeWalls(const DbId& key, KyrArray<double, double>& values) = 0;
};

// The route's caption, reference tube size and bend radius, and the host's settings dialog:
// the pipeline settings page and the routing page.
class RouteHeaderSettings {
  ROUTE_COMMAND_ROLE(RouteHeaderSettings)
  virtual const KyrStringW& Caption() const = 0;
  virtual void SetCaption(const KyrStringW& caption) = 0;
  virtual const TubeReference& StartConnection() const = 0;
  virtual void SetReferenceDiameter(double diameter) = 0;
  virtual void SetReferencePassage(double passage) = 0;
  virtual double BendRadius() const = 0;
  virtual void SetBendRadius(double radius) = 0;
  virtual int EditRouteSettings() = 0;
};

// The input frame the routing page offers: base plane, axes, input kind, bending, compass and
// typed directions.
class RouteInputFrame {
  ROUTE_COMMAND_ROLE(RouteInputFrame)
  virtual void SetBasePlane(int plane) = 0;
  virtual void SetInputFrame(int basePlane, int axisChoice) = 0;
  virtual void ChooseAxes(int axisChoice) = 0;
  virtual void SetInputKind(bool orthogonal, bool polar) = 0;
  virtual void SetBending(bool on) = 0;
  virtual void EnableCompass(bool on) = 0;
  virtual void CentreCompassOnUcs() = 0;
  virtual void TakeTypedDirection() = 0;
  virtual bool CanTurnAtCurrentPoint() = 0;
};

// The drawing steps: undo and redo, typed coordinates and the UCS: the routing page.
class RouteSteps {
  ROUTE_COMMAND_ROLE(RouteSteps)
  virtual int GetUndoStepCount() = 0;
  virtual int GetUndoPosition() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual void UpdateStepDialog() = 0;
  virtual bool ApplyTypedCoordinates(double x, double y, double z, double length, double angle) = 0;
  virtual bool AlignUcsToSegment(bool redraw) = 0;
  virtual HRESULT SwitchCoordinateMode(bool toggle, bool redraw) = 0;
};

// The preview's items and what it shows: the routing and placing pages and the wizard dialog.
class RoutePreviewControl {
  ROUTE_COMMAND_ROLE(RoutePreviewControl)
  virtual HRESULT ShowCurrentSegment(bool visible, bool redraw) = 0;
  virtual HRESULT ShowPickPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowAxesPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowBranchPreview(bool visible, bool redraw) = 0;
  virtual HRESULT ShowCompass(bool redraw) = 0;
  virtual HRESULT ShowUcsPreview(bool redraw) = 0;
  virtual void UpdateModePreview() = 0;
  virtual HRESULT ShowFittingImage(bool show, bool redraw) = 0;
  virtual kyrGeomEntArray* PreviewArray(int item, bool forWriting = true) = 0;
  virtual void SetShowAllUcs(bool on) = 0;
  virtual void SetShowAllDimensions(bool on) = 0;
};

// The dimension under edit, its preview and the typed value: the dimension value popup.
class RouteDimensionValues {
  ROUTE_COMMAND_ROLE(RouteDimensionValues)
  virtual IKyPreview* Preview() const = 0;
  virtual HRESULT ShowDimensionPreview(bool visible, bool redraw) = 0;
  virtual bool PreviewDimensionValue(double value) = 0;
  virtual bool ApplyPopupValue(double value) = 0;
  virtual bool ChangeDimensionSide() = 0;
};

// The built parts' state and their synchronisation with the host: the routing and placing
// pages and the wizard dialog.
class RouteBuiltState {
  ROUTE_COMMAND_ROLE(RouteBuiltState)
  virtual bool FittingsSuppressed() const = 0;
  virtual void SetFittingsSuppressed(bool suppressed) = 0;
  virtual bool BuiltPartsShown() const = 0;
  virtual bool ReleaseBuiltState(bool on) = 0;
  virtual HRESULT SyncWithHost() = 0;
};

// Building, placing and erasing the route's fittings and tubes: the placing page.
class RouteFittingEdits {
  ROUTE_COMMAND_ROLE(RouteFittingEdits)
  virtual const PartRecord& SelectedFitting() const = 0;
  virtual int SelectedPoint() const = 0;
  virtual bool BuildAll() = 0;
  virtual bool BuildPointFittings() = 0;
  virtual bool EraseSelectedPointFitting(bool redraw) = 0;
  virtual bool ChangeFittingPlacement() = 0;
  virtual bool EraseAllFittings(bool rebuild) = 0;
  virtual bool EraseAllTubes() = 0;
  virtual bool EditPointFittingParameters() = 0;
};

// The pipeline settings loaded for and applied from the settings page, between pages: the
// wizard dialog.
class RoutePipelineSetup {
  ROUTE_COMMAND_ROLE(RoutePipelineSetup)
  virtual bool LoadSettingsPage() = 0;
  virtual bool ApplySettingsPage() = 0;
  virtual bool ApplyPipelineType(bool fromWizard) = 0;
  virtual bool ApplyPipelineSizes(bool force) = 0;
  virtual bool ApplyRouteHeader(bool) = 0;
  virtual bool ApplyPointFlags() = 0;
  virtual bool CheckThroughPassFittings() = 0;
  virtual void MakeRouteName() = 0;
};

// The wizard's own run: its start, its page changes, its stop and its warnings: the wizard
// dialog.
class RouteWizardFlow {
  ROUTE_COMMAND_ROLE(RouteWizardFlow)
  virtual const RouteStartRecord& StartRecord() const = 0;
  virtual IKy3dAssembly* Assembly() const = 0;
  virtual void SetRoutingMode(int mode) = 0;
  virtual void NotePageChanged() = 0;
  virtual void RequestStop() = 0;
  virtual void ReportWarnings() = 0;
};

#undef ROUTE_COMMAND_ROLE

// Some roles of one routing command handed to a page together: all null, or each a pointer
// into the same object. Made from the command, or from anything else that has them all (the
// wizard dialog's RouteWizardCommand), so a page names only the roles it uses.
template <class... Roles> class RouteRoles {
public:
  RouteRoles(std::nullptr_t = nullptr) {}
  template <class Command>
  requires(std::is_convertible_v<Command*, Roles*>&&...) RouteRoles(Command* command)
      : m_roles(static_cast<Roles*>(command)...) {}

  template <class Role> Role* Get() const { return std::get<Role*>(m_roles); }
  explicit operator bool() const { return std::get<0>(m_roles) != nullptr; }

private:
  std::tuple<Roles*...> m_roles{};
};
