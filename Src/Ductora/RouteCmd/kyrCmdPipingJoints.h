// The seams of the joints at a route point: the joint-of-tubes dialog's modal run (the
// dialog's window from the start) and the second routing command that makes a cutting-in's
// branch route (the module's to install). Tests and RouteProbe may install doubles.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>

#include <memory>

class kyrCmdPiping;
class TubeJointDialog;
struct RouteStartRecord;

// Runs the joint-of-tubes dialog (its record set) modally over parent, its preview placed at
// the point along the direction: 1 for OK, anything else is a cancel. Without a runner the
// dialog cannot be shown and the user is taken to cancel.
using TubeJointDialogRunner = int (*)(TubeJointDialog& dialog, HWND parent, const KyGePoint3d& point,
                                      const KyGeVector3d& direction);
// The runner installed from the start: the dialog's window, modal over parent, the joint
// also drawn in the 3D model when the site has one.
int RunTubeJointDialogWindow(TubeJointDialog& dialog, HWND parent, const KyGePoint3d& point,
                             const KyGeVector3d& direction);
void SetTubeJointDialogRunner(TubeJointDialogRunner runner);
TubeJointDialogRunner GetTubeJointDialogRunner();

// A second, temporary routing command for a cutting-in's branch route.
class BranchRouteCommand {
public:
  virtual ~BranchRouteCommand() = default;
  // Runs the route on the start record and fills the new route's ids into it; a failure code
  // when no route was made.
  virtual HRESULT Execute(RouteStartRecord& start) = 0;
  // The owner's settings page brought up to date after the branch was made.
  virtual void ApplySettingsPage(kyrCmdPiping& owner) = 0;
};
// The module's factory (MakeRoutingBranchCommand from the start); with none installed a
// branch answers E_NOTIMPL.
using BranchRouteFactory = std::unique_ptr<BranchRouteCommand> (*)(kyrCmdPiping& owner);
// A second kyrCmdPiping run in mode 2 on the start record (the route from the cut tube); it
// answers S_OK only when the new route was written back, its ids then in the record. The
// owner's settings are applied as its OK would.
std::unique_ptr<BranchRouteCommand> MakeRoutingBranchCommand(kyrCmdPiping& owner);
void SetBranchRouteFactory(BranchRouteFactory factory);
BranchRouteFactory GetBranchRouteFactory();
