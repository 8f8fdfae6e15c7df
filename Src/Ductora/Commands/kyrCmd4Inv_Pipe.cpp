/*
 * Drives the interactive drawing and editing of a 3D pipe path in the active 3D view. Run opens
 * one dialog, either for creating or for editing, makes this object the sink of a fresh input
 * monitor and then repeats OneRound until it answers false. pickMode steers everything: it chooses
 * the prompt and filter of a pick, how OnMonitorInput treats the cursor while the pick is pending,
 * and which Take method handles the result and sets the next mode. The preview lives in the member
 * arrays, which the view knows by address. Run only hides them at its normal end, so a later run
 * in the same view can use them again, and ClearGraphics gives them up.
 */
#include "Commands/kyrCmd4Inv_Pipe.h"

#include "DuctoraModule.h"

#include <KyrDebug.h>
#include <KyrHostUtils.h>

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Pipe3DDlg/Pipe3DDialogs.h"
#include "resource.h"

#include <cmath>

kyrCmd4Inv_Pipe gPipe3DCommand;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The path arrays are made once with this many entries, and HighlightPathPoint checks its index
// against their size.
constexpr int kPathEntries = 22;
// One colour per axis, in the order X, Y, Z used by kAxes and kDirs in PrepareGraphics.
constexpr DWORD kTriad[3] = {255, 65280, 0xFF0000};
constexpr DWORD kPathColour = 0xFFFF;
constexpr int kAlignControl = 1253;
// The input status TakePoint treats as Enter. As an HRESULT it is a success code, so FAILED does
// not catch it; it must be compared by value.
constexpr HRESULT kEnter = 0x80000;

// The geometry kind of each array, in the order they are made.
constexpr int kKinds[P3A_COUNT] = {KYRGEOM_LINE,     KYRGEOM_ARROW, KYRGEOM_ARROW,    KYRGEOM_ARROW, KYRGEOM_ARC,
                                   KYRGEOM_TEXT,     KYRGEOM_TEXT,  KYRGEOM_POINT,    KYRGEOM_POINT, KYRGEOM_TORUS,
                                   KYRGEOM_CYLINDER, KYRGEOM_TORUS, KYRGEOM_CYLINDER, KYRGEOM_TEXT};

void ShowString(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

// What a pick mode asks for. A prompt of 0 loads no string, and a filter of 0 marks a mode without
// a pick, which ends the loop in OneRound.
struct Mode {
  UINT prompt;
  DWORD filter;
};
Mode ModeOf(int mode) {
  switch (mode) {
  case 1: return {0, 1};
  case 2: return {IDS_PIPE3D_SELECT_PLANE, 0x10000};
  case 3: return {IDS_PIPE3D_SELECT_AXIS, 256};
  case 4: return {IDS_PIPE2D_SELECT_FITTING, 0x7FFF03};
  case 5: return {IDS_PIPE3D_SELECT_DISTANCE_FACE, 0x10000};
  case 6: return {IDS_PIPE3D_SELECT_ALIGN_FACE, 0x10000};
  case 7: return {IDS_PIPE3D_SELECT_CYLINDER, 0x60000};
  case 8: return {IDS_PIPE2D_CONNECT_DIRECTION, 1};
  case 9: return {IDS_PIPE3D_SELECT_ALIGN_EDGE, 256};
  default: return {0, 0};
  }
}

// The point of the line through base along axis that lies nearest to p. The axis need not be of
// unit length, because the division by its squared length makes up for it: base (0,0,0), axis
// (0,0,2) and p (3,4,10) give 20 / 4 = 5 axes, so (0,0,10). An axis of practically no length gives
// base instead of a division by zero.
KyGePoint3d Foot(const KyGePoint3d& base, const KyGeVector3d& axis, const KyGePoint3d& p) {
  const double len2 = axis.dotProduct(axis);
  if (len2 < 1e-24)
    return base;
  return base + axis * ((p - base).dotProduct(axis) / len2);
}

} // namespace

kyrCmd4Inv_Pipe::~kyrCmd4Inv_Pipe() {
  // The view draws from the arrays: they leave it before they go.
  if (view)
    for (const kyrWorkID& id : arrayIds)
      view->removeArray(id);
}

void kyrCmd4Inv_Pipe::Redraw() {
  if (preview)
    preview->update(0, 1);
  if (view)
    view->redraw();
}

// Ends whichever dialog is open. The window goes before its object, and the pointer is cleared so
// that a second call does nothing and the handlers that test it see no dialog.
void kyrCmd4Inv_Pipe::EndDialogs() {
  if (modifyDialog) {
    modifyDialog->DestroyWindow();
    delete modifyDialog;
    modifyDialog = nullptr;
  }
  if (createDialog) {
    createDialog->DestroyWindow();
    delete createDialog;
    createDialog = nullptr;
  }
}

// Answers 0 once the dialog has run, and also when the edit dialog refused to start and a message
// said so; 1 when opening a dialog threw; otherwise an error code. It returns only after the whole
// pick loop is over.
HRESULT kyrCmd4Inv_Pipe::Run() {
  faceId = edgeId = kyrWorkID();
  if (!tools || !gpKyDocManager || !gpKyContext) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  MObjPtr<IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  if (!document) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  {
    // The command works in 3D views only; a document that does not offer that interface is turned
    // away before anything is created.
    MComQIPtr<IKy3dView, &IID_IKy3dView> test(static_cast<IKyDocument*>(document));
    if (!test)
      return E_NOTIMPL;
  }
  CManipulationTools& t = *tools;
  // Dropped first, so that a failed createInput leaves no monitor and the check below stops the
  // run, instead of it going on with the input of an earlier run.
  monitor.Release();
  IUnknown* unknown = nullptr;
  if (gpKyContext->createInput(&unknown) == S_OK && unknown) {
    monitor = unknown;
    unknown->Release();
  }
  if (!monitor) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  monitor->setSink(this, nullptr);
  const HRESULT prepared = PrepareGraphics();
  if (FAILED(prepared)) {
    monitor.Release();
    return prepared;
  }
  t.m_dialogResult = 2;
  ModuleResourceScope resources;
  // The command object outlives a run, so the mode and the flags left by the last one are reset
  // before a dialog can set them again.
  pickMode = 1;
  axisRetry = restart = distanceOrAlign = finish = fittingFound = 0;

  // The edit dialog for a pipe whose end is linked, else the creation dialog.
  const kyrWorkIDArray* links = t.m_pPipe ? &t.m_pPipe->getLinks() : nullptr;
  // A pipe counts as linked at its end only with exactly two links of which the second is not
  // empty. No pipe, or a pipe with a free end, leads to the creation dialog.
  const bool edit = links && links->GetSize() == 2 && !IsEmptyWorkID((*links)[1]);
  try {
    if (edit) {
      modifyDialog = gPipe3DDialogFactory.modify ? gPipe3DDialogFactory.modify() : nullptr;
      if (!modifyDialog) {
        monitor.Release();
        ClearGraphics();
        return DuctoraNotImplemented("the 3D pipe edit dialog");
      }
      modifyDialog->Create(GetHostMainWindow());
      if (!modifyDialog->Initialize(t.m_startDir)) {
        EndDialogs();
        monitor.Release();
        ShowString(IDS_PIPE2D_DIALOG_REFUSED);
        return 0;
      }
      modifyDialog->Show();
    } else {
      createDialog = gPipe3DDialogFactory.create ? gPipe3DDialogFactory.create() : nullptr;
      if (!createDialog) {
        monitor.Release();
        ClearGraphics();
        return DuctoraNotImplemented("the 3D pipe creation dialog");
      }
      createDialog->Create(GetHostMainWindow());
      createDialog->Initialize(t.m_startDir, t.m_startPoint);
      createDialog->Show();
    }
  } catch (...) {
    // The dialog may have thrown halfway through its setup, so deleting it can throw too. The
    // inner try holds that back, and the pointers are cleared either way.
    ShowString(IDS_PIPE2D_DIALOG_ERROR);
    try {
      delete modifyDialog;
      delete createDialog;
    } catch (...) {
    }
    modifyDialog = nullptr;
    createDialog = nullptr;
    monitor.Release();
    return 1;
  }

  while (OneRound()) {
  }

  // Every way out ends the dialogs and the input; the resources go back with the scope.
  const HRESULT hidden = ShowPreview(false);
  // The result of hiding the preview is looked at only after the dialogs and the monitor are gone,
  // so a failure there does not leave them behind.
  EndDialogs();
  monitor.Release();
  if (FAILED(hidden)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return hidden;
  }
  return 0;
}

// Keeps a version 2 path within its row limit while the creation dialog is open; other versions
// and the edit dialog are not limited here. Modes 0 to 3 accept a point at 21 rows and refuse it
// at 22, while modes 4 to 6, which insert before the last row, accept at 20 and refuse at 21. A
// refusal shows a message.
bool kyrCmd4Inv_Pipe::PointAllowed() {
  if (!createDialog || !tools || tools->m_version != 2)
    return true;
  const int mode = createDialog->GetAddingMode(), rows = createDialog->GetRowCount();
  // The free mode 0 adds rows as modes 1 to 3 do, so it keeps their limit too: a 22nd
  // point could not be stored in a version-2 block, and OK would lose the whole path.
  const bool refused = (mode >= 4 && mode <= 6 && rows > 20) || (mode >= 0 && mode <= 3 && rows > 21);
  if (!refused)
    return true;
  KyrStringW format, text;
  LoadResString(format, IDS_PIPE3D_TOO_MANY_POINTS);
  text.Format(format, 21);
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
  return false;
}

// One pick and what it does; false when the loop ends.
bool kyrCmd4Inv_Pipe::OneRound() {
  // The handlers below change pickMode, but RoundGoesOn must know the mode in which this pick was
  // made.
  const int roundMode = pickMode;
  const Mode m = ModeOf(pickMode);
  if (m.filter == 0 || !monitor)
    return false;
  PickResult pick;
  const HRESULT input = AskPick(m.prompt, m.filter, pick);
  const bool picked = input == 0;
  // A tool button changed the mode and cancelled this pick: the ended pick is dropped, not
  // handled as a cancel of the new mode (which would put the mode back to points).
  if (restart && !picked) {
    restart = 0;
    return true;
  }

  switch (pickMode) {
  case 1: TakePoint(pick, input); break;
  case 2:
    if (picked) {
      TakePlane(pick);
    } else if (!restart) {
      // A cancelled plane pick goes straight back to points. It skips RoundGoesOn, so the input
      // status cannot end the loop here.
      pickMode = 1;
      return true;
    }
    break;
  case 3:
    if (picked)
      TakeAxis(pick);
    break;
  case 4:
    // A finished connection ends the loop at once, without asking RoundGoesOn.
    if (!TakeFitting(picked))
      return false;
    break;
  case 5: TakeDistanceFace(pick, picked); break;
  case 6:
  case 9: TakeAlignment(pick, picked); break;
  case 7: TakeAxialSurface(pick, picked); break;
  case 8: TakeConnectionDirection(pick, picked); break;
  default: return false;
  }
  return RoundGoesOn(roundMode, picked, input);
}

// Mode 1 has no prompt of its own and shows a blank one, unless the creation dialog is extending
// its last row. The caller must have checked the monitor.
HRESULT kyrCmd4Inv_Pipe::AskPick(UINT promptId, DWORD filter, PickResult& pick) {
  KyrStringW prompt;
  if (pickMode == 1)
    prompt = u" ";
  if (pickMode == 1 && createDialog && createDialog->IsExtendingLast())
    LoadResString(prompt, IDS_PIPE3D_EXTEND_LAST);
  else if (promptId)
    LoadResString(prompt, promptId);
  return monitor->getInput(prompt, filter, &pick, 0, nullptr);
}

// Mode 1: the creation dialog adds the point; Enter (or the end of the pick while the
// creation dialog is open) closes the dialogs.
void kyrCmd4Inv_Pipe::TakePoint(const PickResult& pick, HRESULT input) {
  const bool picked = input == 0;
  if (picked && createDialog) {
    if (PointAllowed()) {
      const int mode = createDialog->GetAddingMode();
      // In these modes the last row is taken off, the point added and the kept row put back behind
      // it. A nonzero answer of AddPoint leads to one more attempt after ReplaceLastRow, and
      // PushKeptRow follows in both cases so that the popped row is not lost.
      if (mode >= 4 && mode <= 6) {
        createDialog->PopLastRow();
        if (createDialog->AddPoint(pick.m_pntPick) != 0) {
          createDialog->ReplaceLastRow();
          createDialog->AddPoint(pick.m_pntPick);
        }
        createDialog->PushKeptRow();
      } else {
        createDialog->AddPoint(pick.m_pntPick);
      }
    }
  } else if (picked && modifyDialog && distanceOrAlign) {
    modifyDialog->CheckAlignButton();
  }
  // Status 1 closes the creation dialog only; with the edit dialog open it takes Enter to close it
  // from here.
  if (input == kEnter || (input == 1 && createDialog)) {
    if (createDialog)
      createDialog->Close();
    if (modifyDialog)
      modifyDialog->Close();
  }
}

// Mode 2: the picked face's plane, for the X axis picked next.
void kyrCmd4Inv_Pipe::TakePlane(const PickResult& pick) {
  // The pick point and its normal serve as a fallback, with Z for a normal too short to use. The
  // exact plane of the picked geometry replaces them below when it can be read.
  plane = KyGePlane(pick.m_pntPick, pick.m_vecNormal.length() > 1e-12 ? pick.m_vecNormal : KyGeVector3d::kZAxis);
  KyGePoint3d origin;
  KyGeVector3d normal;
  if (pick.m_geometry.getPlane(origin, normal) && normal.length() > 1e-12)
    plane = KyGePlane(origin, normal);
  pickMode = 3;
}

// Mode 3: the open dialog sets its coordinate system from the plane and the picked edge; an
// axis the creation dialog refuses is asked again.
void kyrCmd4Inv_Pipe::TakeAxis(const PickResult& pick) {
  KyGePoint3d a, b;
  pick.m_geometry.getLine(a, b);
  // Two coinciding end points give no direction, so the X axis stands in for normalising a zero
  // vector.
  pickedXAxis = (b - a).length() > 1e-12 ? (b - a).normal() : KyGeVector3d::kXAxis;
  if (createDialog) {
    // An answer of -1 means the axis was refused: the mode stays at 3 with the plane kept, so only
    // the axis is picked again.
    if (createDialog->SetUcsAxes(pickedXAxis, plane.normal()) == -1) {
      axisRetry = 1;
      pickMode = 3;
    } else {
      axisRetry = 0;
      pickMode = 1;
    }
  } else if (modifyDialog) {
    modifyDialog->SetUcsAxes(plane, pickedXAxis);
    pickMode = 1;
  }
}

// Mode 4: false when the creation dialog connected to the fitting found (the loop ends).
bool kyrCmd4Inv_Pipe::TakeFitting(bool picked) {
  // fittingFound comes from the last cursor move handled in OnMonitorInput, so a pick counts only
  // if a port was found under it. A refused connection leads back to points, just as a cancel
  // does.
  if (picked && fittingFound && createDialog) {
    if (createDialog->ConnectToFitting() == 0)
      return false;
    createDialog->UncheckOtherTools(0);
  } else if (createDialog) {
    createDialog->UncheckOtherTools(0);
  }
  SetConnectionPreview(false);
  pickMode = 1;
  return true;
}

// Mode 5: the creation dialog measures from the picked face's plane.
void kyrCmd4Inv_Pipe::TakeDistanceFace(const PickResult& pick, bool picked) {
  if (picked && createDialog) {
    KyGePoint3d origin;
    KyGeVector3d normal;
    // A face whose plane cannot be read leaves the former plane in place.
    if (pick.m_geometry.getPlane(origin, normal))
      plane = KyGePlane(origin, normal);
    createDialog->EnableCoordinateEdits(false);
    // From now on each cursor move in mode 1 that is within reach ends with SnapToPlane on this
    // plane.
    distanceOrAlign = 1;
  }
  // The tool's picks are over: the cursor is tracked again (and measured to the face).
  axisRetry = 0;
  pickMode = 1;
}

// Modes 6 and 9: the modify dialog aligns to the picked face or edge.
void kyrCmd4Inv_Pipe::TakeAlignment(const PickResult& pick, bool picked) {
  if (picked && modifyDialog) {
    KyGePoint3d a, b;
    KyGeVector3d v;
    // pickMode still tells which of the two tools made the pick. Geometry that yields neither a
    // plane nor a line aligns nothing, and the mode goes back to points all the same.
    if (pickMode == 6 && pick.m_geometry.getPlane(a, v))
      modifyDialog->AlignToFace(a, v, KYRGEOM_FACE);
    else if (pickMode == 9 && pick.m_geometry.getLine(a, b))
      modifyDialog->AlignToFace(a, (b - a).normal(), KYRGEOM_LINE);
  }
  pickMode = 1;
}

// Mode 7: a cylinder's or cone's axis, with its point nearest to the pick, for mode 8.
void kyrCmd4Inv_Pipe::TakeAxialSurface(const PickResult& pick, bool picked) {
  KyGePoint3d base;
  KyGeVector3d axis;
  double r1 = 0, r2 = 0;
  // A cone is tried only when the surface is no cylinder. The radii are read because the calls
  // need them; only the axis is used.
  const bool axial =
      picked && (pick.m_geometry.getCylinder(base, axis, r1) || pick.m_geometry.getCone(base, axis, r1, r2));
  if (axial && axis.length() > 1e-12) {
    axisDirection = axis.normal();
    axisPoint = Foot(base, axisDirection, pick.m_pntPick);
    pickMode = 8;
  } else {
    axisRetry = 0;
    pickMode = 1;
  }
}

// Mode 8: the creation dialog extends the path along the kept axis, towards the pick.
void kyrCmd4Inv_Pipe::TakeConnectionDirection(const PickResult& pick, bool picked) {
  if (picked && createDialog) {
    // Which side of axisPoint the pick falls on decides the direction. With axisPoint (0,0,5) on a
    // Z axis, a pick at (3,0,2) has its foot at (0,0,2), so the path extends along (0,0,-1). A
    // foot on axisPoint itself gives no direction and extends nothing.
    const KyGePoint3d to = Foot(axisPoint, axisDirection, pick.m_pntPick);
    if (to.distanceTo(axisPoint) > 1e-12)
      createDialog->ExtendAlongAxis((to - axisPoint).normal(), axisPoint);
  }
  SetConnectionPreview(false);
  axisRetry = 0;
  pickMode = 1;
}

// After every round: a distance entry ends, then the flags say whether the loop goes on.
bool kyrCmd4Inv_Pipe::RoundGoesOn(int roundMode, bool picked, HRESULT input) {
  // A distance entry (started by the dialog's alignment) ends with a point pick or a cancel.
  if (modifyDialog && distanceOrAlign && roundMode == 1 && pickMode == 1 && (picked || input != 0)) {
    distanceOrAlign = 0;
    if (picked)
      restart = 0;
    modifyDialog->EnableControl(kAlignControl, false);
    modifyDialog->Refresh();
  }
  // The order of these tests matters: a requested restart outranks finish, and finish outranks the
  // status of the pick. Without either flag a pick or status 1 goes on, while Enter or an error
  // code ends the loop.
  if (restart) {
    restart = 0;
    return true;
  }
  if (finish)
    return false;
  return picked || input == 1;
}

void kyrCmd4Inv_Pipe::SetConnectionPreview(bool shown) {
  arrays[P3A_CONNECT_RAY].setVisible(shown);
  arrays[P3A_CONNECT_POINT].setVisible(shown);
}

// Called by the monitor while a pick is pending. It updates the preview and the open dialog from
// the cursor, and writes 0 to accept to turn down what is under it; accept may be null.
void kyrCmd4Inv_Pipe::OnMonitorInput(PickResult* pick, BYTE* accept) {
  if (!pick)
    return;
  cursor = pick->m_pntCursor;
  switch (pickMode) {
  case 1:
    if (createDialog && !axisRetry) {
      SetConnectionPreview(false);
      // The dialog must take in the new cursor first, because CursorBeyondReach is asked about
      // that same move.
      createDialog->OnPickInput(pick->m_pntCursor, pick->m_vecView);
      // A cursor beyond the drawing's reach placed no point: the pick is not taken, and the
      // moving row keeps its last place.
      if (createDialog->CursorBeyondReach() && accept)
        *accept = 0;
      else if (distanceOrAlign)
        createDialog->SnapToPlane(plane);
    } else if (modifyDialog && distanceOrAlign) {
      modifyDialog->OnPickInput(pick->m_pntCursor, pick->m_vecView);
    }
    break;
  case 2:
  case 5:
  case 6:
  case 3:
  case 9: {
    // Modes 3 and 9 want an edge, the others a face. Other geometry is refused while hovering, so
    // the handlers of these modes need not check the kind again.
    const int wanted = pickMode == 3 || pickMode == 9 ? KYRGEOM_LINE : KYRGEOM_FACE;
    if (pick->m_nGeomType == wanted) {
      (wanted == KYRGEOM_LINE ? edgeId : faceId) = pick->m_idObject;
    } else if (accept) {
      *accept = 0;
    }
    break;
  }
  case 4: {
    // Cleared on every move, so that a port found earlier does not count once the cursor has left
    // it.
    fittingFound = 0;
    bool found = false;
    if (tools && tools->ReadFittingPort(monitor, *pick, found) == S_OK && found) {
      fittingPoint = tools->m_portPoint;
      if (arrays[P3A_CONNECT_RAY].GetSize() > 0)
        arrays[P3A_CONNECT_RAY][0].setArrow(fittingPoint, tools->m_portDir.normal(), 20.0, 5.0);
      if (arrays[P3A_CONNECT_POINT].GetSize() > 0)
        arrays[P3A_CONNECT_POINT][0].setPoint(fittingPoint);
      for (int a : {P3A_CONNECT_RAY, P3A_CONNECT_POINT})
        if (arrays[a].GetSize() > 0)
          arrays[a][0].setColor(255);
      fittingFound = 1;
    } else if (accept) {
      *accept = 0;
    }
    SetConnectionPreview(fittingFound != 0);
    Redraw();
    break;
  }
  case 8: {
    const KyGePoint3d to = Foot(axisPoint, axisDirection, pick->m_pntCursor);
    // The ray runs from the kept axis point to the foot of the cursor, showing the direction
    // TakeConnectionDirection would take. At zero length the last ray stays as it was.
    if (arrays[P3A_CONNECT_RAY].GetSize() > 0 && to.distanceTo(axisPoint) > 1e-12) {
      arrays[P3A_CONNECT_RAY][0].setArrow(axisPoint, (to - axisPoint).normal(), to.distanceTo(axisPoint), 5.0);
      arrays[P3A_CONNECT_RAY][0].setColor(255);
      arrays[P3A_CONNECT_RAY].setVisible(true);
    }
    Redraw();
    break;
  }
  default: break;
  }
}

// Any event of the document that owns the graphics gives them up; other objects are ignored.
// Without graphics documentId is null and nothing matches.
HRESULT kyrCmd4Inv_Pipe::OnEntityEvent(IKyObject* object, LONG_PTR, LONG_PTR) {
  if (!object)
    return E_INVALIDARG;
  if (!kyrIsNullWorkID(documentId) && object->getWorkId() == documentId)
    ClearGraphics();
  return 0;
}

// Makes the preview ready in the active 3D view and leaves it hidden. The view of the last run
// keeps its arrays and only missing ones are added again; another view, or a failure to add, leads
// to a full rebuild.
HRESULT kyrCmd4Inv_Pipe::PrepareGraphics() {
  MObjPtr<IKyDocument> document;
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(document);
  MComQIPtr<IKy3dView, &IID_IKy3dView> active(static_cast<IKyDocument*>(document));
  if (!document || !active) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  if (view && view->getId() == active->getId()) {
    if (SUCCEEDED(AddPreviewToView()))
      return 0;
  }
  view.Release();
  ClearGraphics();
  if (!gpKyContext || !gp3dServer) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  const HRESULT made = gpKyContext->createPreview(preview, static_cast<IKy3dView*>(active));
  if (FAILED(made) || !preview) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return FAILED(made) ? made : E_POINTER;
  }
  view = static_cast<IKy3dView*>(active);
  if (kyrIsNullWorkID(previewId)) {
    documentId = document->getWorkId();
    for (int i = 0; i < P3A_COUNT; ++i)
      arrays[i].RemoveAll();
    arrays[P3A_UCS_ARROWS].init(3, KYRGEOM_ARROW);
    arrays[P3A_UCS_RECORD_ARROWS].init(3, KYRGEOM_ARROW);
    arrays[P3A_AXIS_LABELS].init(3, KYRGEOM_TEXT);
    static const WCHAR* const kAxes[3] = {u"X", u"Y", u"Z"};
    static const KyGeVector3d kDirs[3] = {KyGeVector3d::kXAxis, KyGeVector3d::kYAxis, KyGeVector3d::kZAxis};
    for (int i = 0; i < 3; ++i) {
      for (int a : {P3A_UCS_ARROWS, P3A_UCS_RECORD_ARROWS}) {
        arrays[a][i].setArrow(KyGePoint3d(), kDirs[i], 20.0, 5.0);
        arrays[a][i].setColor(kTriad[i]);
      }
      // The label sits at 22, just beyond the tip of its arrow of length 20.
      arrays[P3A_AXIS_LABELS][i].setText(KyGePoint3d() + kDirs[i] * 22.0, kAxes[i], 3.0);
      arrays[P3A_AXIS_LABELS][i].setColor(kTriad[i]);
    }
    arrays[P3A_CONNECT_RAY].init(1, KYRGEOM_ARROW);
    arrays[P3A_CONNECT_RAY].setColor(255);
    arrays[P3A_CONNECT_POINT].init(1, KYRGEOM_POINT);
    arrays[P3A_CONNECT_POINT].setColor(255);
    for (int a : {P3A_PATH_LINES, P3A_PATH_ARCS, P3A_PATH_CYLINDERS, P3A_PATH_TORI, P3A_PATH_POINTS, P3A_PATH_LABELS}) {
      arrays[a].init(kPathEntries, kKinds[a]);
      arrays[a].setColor(kPathColour);
    }
    for (int i = 0; i < kPathEntries; ++i) {
      KyrStringW label;
      // Labels count from 1 while the entries count from 0: entry 0 reads "1" and entry 21 reads
      // "22".
      label.Format(u"%d", i + 1);
      arrays[P3A_PATH_LABELS][i].setText(KyGePoint3d(), label, 3.0);
    }
    arrays[P3A_COMPASS_RING].init(1, KYRGEOM_TORUS);
    for (int i = 0; i < P3A_COUNT; ++i) {
      // The view receives the address of the member array, so the array must stay where it is
      // until removeArray has been called with the id stored here.
      const HRESULT added = view->addArray(&arrays[i], kKinds[i], &arrayIds[i]);
      if (FAILED(added)) {
        KYR_TRACE_CHECK_(u"ERRRET : ");
        return added;
      }
    }
    const HRESULT shown = gp3dServer->showTransient(arrays[P3A_PATH_LINES], &previewId);
    if (FAILED(shown)) {
      KYR_TRACE_CHECK_(u"ERRRET : ");
      return shown;
    }
  } else {
    const HRESULT added = AddPreviewToView();
    if (FAILED(added)) {
      KYR_TRACE_CHECK_(u"ERRRET : ");
      return added;
    }
  }
  // ShowPreview does not touch the compass arrays, so their visibility is settled here, by the
  // compass's own switches.
  BuildCompassPreview(false);
  return ShowPreview(false);
}

// Safe to repeat: ids are cleared as they are used, so a second call finds nothing to remove. The
// preview must be prepared again before it can be shown.
HRESULT kyrCmd4Inv_Pipe::ClearGraphics() {
  // The bridge's reactor must not take the erasing for the user's change.
  BYTE* flag = nullptr;
  // The flag is a variable exported by the bridge module, not a function. If the module is not
  // loaded or lacks the export, the clearing goes on without it.
  if (HMODULE bridge = GetModuleHandleW(u"KYR4I.DLL"))
    flag = reinterpret_cast<BYTE*>(GetProcAddress(bridge, "g_fInTransactionReactor"));
  if (flag)
    *flag = 1;
  HRESULT result = 0;
  // An exception is only traced and turned into E_FAIL, so that the arrays are still cleared and
  // the flag is lowered again below.
  try {
    if (gp3dServer && !kyrIsNullWorkID(previewId))
      gp3dServer->hideTransient(arrays[P3A_PATH_LINES]);
  } catch (...) {
    KyrTraceW(u"EXCEPTION in kyrCmd4Inv_Pipe::ClearGraphics", KYR_TRACE_LIBRARY_FLAGS, KYR_TRACE_LIBRARY_COLOR,
              __FILE__, __LINE__);
    result = E_FAIL;
  }
  previewId = kyrWorkID();
  documentId = kyrWorkID();
  for (int i = 0; i < P3A_COUNT; ++i) {
    // Each array leaves the view while its id is still known, and before its entries are removed
    // and the view is released.
    if (view && !kyrIsNullWorkID(arrayIds[i]))
      view->removeArray(arrayIds[i]);
    arrayIds[i] = kyrWorkID();
    arrays[i].RemoveAll();
  }
  preview.Release();
  view.Release();
  if (flag)
    *flag = 0;
  return result;
}

HRESULT kyrCmd4Inv_Pipe::ShowPreview(bool show) {
  if (!preview) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  arrays[P3A_PATH_LINES].setVisible(show);
  for (int a : {P3A_UCS_ARROWS, P3A_UCS_RECORD_ARROWS, P3A_CONNECT_RAY, P3A_PATH_ARCS, P3A_AXIS_LABELS, P3A_PATH_LABELS,
                P3A_PATH_POINTS, P3A_CONNECT_POINT, P3A_PATH_TORI, P3A_PATH_CYLINDERS})
    arrays[a].setVisible(show);
  Redraw();
  return 0;
}

// Brings path entries that were given another kind back to the one of their array; entries that
// already match are left untouched.
HRESULT kyrCmd4Inv_Pipe::SetPreviewGeometryTypes() {
  if (!preview)
    return E_FAIL;
  for (int a : {P3A_PATH_LINES, P3A_PATH_ARCS, P3A_PATH_CYLINDERS, P3A_PATH_TORI, P3A_PATH_POINTS, P3A_PATH_LABELS})
    for (int i = 0; i < arrays[a].GetSize(); ++i)
      if (arrays[a][i].getType() != kKinds[a])
        arrays[a][i].setType(kKinds[a]);
  return 0;
}

HRESULT kyrCmd4Inv_Pipe::AddPreviewToView() {
  if (!preview || !view) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  // Adds only the arrays the view lacks, so a repeated call does not register one twice. The
  // second pass then confirms that the view really holds them all.
  for (int i = 0; i < P3A_COUNT; ++i)
    if (!view->hasArray(arrayIds[i]) && FAILED(view->addArray(&arrays[i], kKinds[i], &arrayIds[i])))
      return E_FAIL;
  for (const kyrWorkID& id : arrayIds)
    if (!view->hasArray(id))
      return E_FAIL;
  return 0;
}

// Builds the ring, ticks and labels anew from the current display settings, so it can be called
// again after these change. Nothing is redrawn unless the caller asks for it.
HRESULT kyrCmd4Inv_Pipe::BuildCompassPreview(bool redraw) {
  if (!preview) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  CompassPreview& c = compass;
  c.colour = PipeDisplaySettings.compassColor;
  c.diameter = PipeDisplaySettings.compassDiameter;
  c.tickAngle = PipeDisplaySettings.compassTickAngle;
  c.labels = PipeDisplaySettings.compassLabels ? 1 : 0;
  c.switchOn = PipeDisplaySettings.compassSwitch ? 1 : 0;
  // Written as a negation so that a value that is not a number also becomes 1. With the upper
  // bound this keeps step between 1 and 180, and the division of 360 below cannot be by zero.
  if (!(c.tickAngle >= 1.0))
    c.tickAngle = 1.0;
  if (c.tickAngle > 180.0)
    c.tickAngle = 180.0;
  c.ticks.RemoveAll();
  const KyGeVector3d normal = c.normal.length() > 1e-12 ? c.normal.normal() : KyGeVector3d::kZAxis;
  const KyGeVector3d x = c.xAxis.length() > 1e-12 ? c.xAxis.normal() : KyGeVector3d::kXAxis;
  const double radius = c.diameter / 2.0, size = c.tickSize;
  kyrGeomEntArray& ring = arrays[P3A_COMPASS_RING];
  kyrGeomEntArray& ticks = arrays[P3A_COMPASS_TICKS];
  kyrGeomEntArray& labels = arrays[P3A_COMPASS_LABELS];
  ring.init(1, KYRGEOM_TORUS);
  ring[0].setTorus(c.origin, normal, radius, size);
  // The fraction of the tick angle is dropped: 22.5 becomes 22, which gives 360 / 22 = 16 ticks,
  // the last at 330 degrees. An angle of 45 gives 8 ticks, and 180 gives 2.
  const int step = static_cast<int>(c.tickAngle);
  const int n = 360 / step;
  ticks.init(n, KYRGEOM_CYLINDER);
  labels.init(n, KYRGEOM_TEXT);
  // Tick i lies at i tick angles from the X axis.
  for (int i = 0; i < n; ++i) {
    const int degrees = i * step;
    const double angle = degrees * kPi / 180.0;
    const KyGeVector3d dir = KyGeVector3d(x).rotateBy(angle, normal);
    // The tick starts three sizes inside the ring and is six long, so it straddles the ring
    // evenly. Its label, eight sizes from this base, stands five sizes outside the ring.
    const KyGePoint3d base = c.origin + dir * (radius - 3.0 * size);
    ticks[i].setCylinder(base, dir * (6.0 * size), size);
    KyrStringW text;
    // Angles past the half turn read as negative ones: 270 is labelled -90, while 180 stays 180.
    text.Format(u"%g", static_cast<double>(degrees > 180 ? degrees - 360 : degrees));
    labels[i].setText(base + dir * (8.0 * size), text, 3.0 * size);
    c.ticks.Add(angle);
  }
  const bool shown = c.visible && c.switchOn;
  for (kyrGeomEntArray* a : {&ring, &ticks, &labels})
    a->setColor(static_cast<DWORD>(c.colour));
  ring.setVisible(shown);
  ticks.setVisible(shown);
  labels.setVisible(shown && c.labels);
  if (redraw)
    Redraw();
  return 0;
}

// Marks point n, counted from 0, and its label, while the edit dialog is open. An index outside
// either array changes nothing, not even the former mark.
void kyrCmd4Inv_Pipe::HighlightPathPoint(int n) {
  kyrGeomEntArray& points = arrays[P3A_PATH_POINTS];
  kyrGeomEntArray& labels = arrays[P3A_PATH_LABELS];
  if (!modifyDialog || n < 0 || n >= points.GetSize() || n >= labels.GetSize())
    return;
  // The former mark is undone before the new one is set, so marking the same point twice leaves it
  // marked. Its index is checked again because the arrays may have been emptied since.
  if (highlighted >= 0 && highlighted < points.GetSize() && highlighted < labels.GetSize()) {
    points[highlighted].setColor(kPathColour);
    labels[highlighted].setColor(kPathColour);
  }
  points[n].setColor(0);
  labels[n].setColor(0);
  highlighted = n;
  Redraw();
}
