// The joint-of-tubes dialog: the kind of joint (simple, butt strap, insert, flaring forward
// or backward) and its sizes. The record work here needs no window.
#pragma once

#include "RouteTypes/RouteTypes.h"

#include <windows.h>

#include <vector>

struct IKyInput;
struct IKyModelObject;
struct IKyModelPreviewEntity;
struct IKyPreviewView;

// The record's sizes (TubeJointRecord::m_dValues) under the dialog's names.
enum JointValue { kJointStripWall = 0, kJointGap = 1, kJointPartLength = 2, kJointTubeD = 3, kJointTubeWall = 4 };

// Grid row ids.
enum JointRow {
  kJointRowKind = 1,
  kJointRowStripWall = 2,
  kJointRowGap = 3,
  kJointRowPartLength = 4,
  kJointRowTubeWall = 5,
  kJointRowTubeD = 6,
  kJointRowDirection = 7,
};

// The preview colours (COLORREF) of tube 1, tube 2 and the strap or insert.
constexpr int kJointTube1Color = 0x0000FF;
constexpr int kJointTube2Color = 0x00FF00;
constexpr int kJointStripColor = 0xFF0000;

// A bend of a preview profile, drawn as an arc in the XY plane: its centre and radius, and the
// angles (radians from +X, counter-clockwise) at which the profile enters and leaves it.
struct JointPreviewArc {
  KyGePoint3d centre;
  double radius = 0;
  double startAngle = 0;
  double endAngle = 0;
};

// One closed wall profile of the preview: the outline handed to the host, whose arcs are runs of
// points on them, and the arcs it holds.
struct JointPreviewProfile {
  std::vector<KyGePoint3d> outline;
  std::vector<JointPreviewArc> arcs;
};

// The segments each arc of a preview profile is drawn with.
constexpr int kJointArcSteps = 8;

class TubeJointDialog {
public:
  TubeJointDialog() = default;
  ~TubeJointDialog();
  TubeJointDialog(const TubeJointDialog&) = delete;
  TubeJointDialog& operator=(const TubeJointDialog&) = delete;

  // Where the joint is shown in the model: the host's model object (a reference is kept), the
  // route point and the unit direction of the joint's axis. False without an object.
  bool SetPlacement(IKyModelObject* model, const KyGePoint3d& point, const KyGeVector3d& direction);
  IKyModelObject* PlacementModel() const { return m_model; }
  // Shows the dialog over parent: modal without input, else modeless while the host input
  // runs. 1 OK, 2 Cancel.
  int Run(HWND parent, IKyInput* input);
  // The preview: a half-section of the joint revolved about X (tube 1, tube 2, the strap or
  // insert) with its dimensions, and with a placement the same images placed in the model.
  void BuildPreview(IKyPreviewView* view, bool display, IKyModelPreviewEntity* const* entities, int count);
  // The half-sections that the preview revolves: tube 1, tube 2 and the strap or insert (empty
  // when the kind has none), the joint at x = 0 and its axis along X, the tube walls between
  // D/2 - s and D/2. A flared end rises by s over a run of 2s through two arcs of radius 5s/4
  // that meet in the middle of the rise; the backward flaring is the forward one mirrored in
  // the joint's plane.
  void PreviewProfiles(JointPreviewProfile profiles[3]) const;

  void SetRecord(const TubeJointRecord& record) { m_record = record; }
  void GetRecord(TubeJointRecord& record) const { record = m_record; }
  const TubeJointRecord& Record() const { return m_record; }

  // A kind chosen on row 1 (1 to 4): the sizes take the kind's defaults; false when it is
  // no kind or not a change.
  bool ChangeKind(int kind);
  // "Forward" (false) or "Backward" (true) on row 7: kind 4 or 5, the sizes stay; false
  // when the kind flares nothing or nothing changes.
  bool ChangeDirection(bool backward);
  // An edit of rows 2, 3 and 4; false when the row takes no number or the text is ignored
  // (no number, or below -1e-5).
  bool ApplyEdit(int row, const WCHAR* text);

  void GetRows(KyrIntArray& rows) const;
  KyrStringW RowLabel(int row) const;
  KyrStringW RowValue(int row) const;
  bool IsRowReadOnly(int row) const;
  // The choices of rows 1 and 7 (their texts), empty for other rows.
  void GetChoices(int row, KyrArray<KyrStringW>& choices) const;

private:
  TubeJointRecord m_record;
  IKyModelObject* m_model = nullptr;
  KyGePoint3d m_point;
  KyGeVector3d m_direction;
};
