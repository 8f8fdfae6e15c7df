// The joint-of-tubes dialog's window side: its placement, its preview and its run on the part
// dialog window.
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/PartDialogWindow.h"
#include "RouteTools/TubeJointDialog.h"

#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyrPtr.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kTextSize = 20;
constexpr double kImageScale = 0.2;

// Passes the part window's questions and edits on to the dialog and keeps no state of its own. It
// holds a plain reference, so the dialog must outlive it; Run builds it on the stack around the
// window call.
class JointContent final : public PartDialogContent {
public:
  explicit JointContent(TubeJointDialog& dialog) : m_dialog(dialog) {}

  const WCHAR* Caption() const override { return u"Joint of Tubes"; }
  const WCHAR* HelpTopic() const override { return u"KYR_HELP_ROUTE_TUBE_JOINT_DLG"; }
  bool HasIconColumn() const override { return false; }
  // One entity for each body that BuildPreview revolves: two tubes and the strip.
  int ModelEntityCount() const override { return 3; }
  void Rows(KyrIntArray& rows) const override { m_dialog.GetRows(rows); }
  KyrStringW Label(int row) const override { return m_dialog.RowLabel(row); }
  KyrStringW Value(int row) const override { return m_dialog.RowValue(row); }
  bool ReadOnly(int row) const override { return m_dialog.IsRowReadOnly(row); }
  bool Choices(int row, KyrIntArray& values, KyrArray<KyrStringW>& texts, int& current) const override {
    values.RemoveAll();
    m_dialog.GetChoices(row, texts);
    if (texts.GetSize() == 0)
      return false;
    const int kind = m_dialog.Record().m_nValue;
    for (int i = 0; i < texts.GetSize(); ++i)
      values.Add(row == kJointRowKind ? i + 1 : i);
    // Kind 5 is shown as choice 4 in the kind row, and the direction row tells the two apart: kind
    // 5 gives 4 in the first and 1 in the second, while kind 4 gives 4 and 0.
    current = row == kJointRowKind ? (kind == 5 ? 4 : kind) : (kind == 5 ? 1 : 0);
    return true;
  }
  // Rows other than kind and direction answer false. For the direction, value 1 is the one that
  // passes true, matching the 0-based values Choices hands out.
  bool Choose(int row, int value) override {
    return row == kJointRowKind ? m_dialog.ChangeKind(value)
                                : row == kJointRowDirection && m_dialog.ChangeDirection(value == 1);
  }
  bool Edit(int row, const WCHAR* text) override { return m_dialog.ApplyEdit(row, text); }
  IKyModelObject* Model() const override { return m_dialog.PlacementModel(); }
  void BuildPreview(IKyPreviewView* view, bool display, int, IKyModelPreviewEntity* const* entities,
                    int count) override {
    m_dialog.BuildPreview(view, display, entities, count);
  }

private:
  TubeJointDialog& m_dialog;
};

// Turns an outline about the X axis through the origin, where the joint is modelled. With no 3D
// site, an empty outline or a failed call the result is an empty pointer, which BuildPreview takes
// as a body to leave out.
MObjPtr<IKyImage3d> Revolve(const std::vector<KyGePoint3d>& points, int flag, DWORD color) {
  if (!gp3dSite || points.empty())
    return {};
  KyrArray<KyGePoint3d, const KyGePoint3d&> outline;
  for (const KyGePoint3d& p : points)
    outline.Add(p);
  IKyImage3d* image = nullptr;
  if (FAILED(gp3dSite->drawImageAlongAxis(outline, KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), flag, kImageScale,
                                          &image)) ||
      !image)
    return {};
  MObjPtr<IKyImage3d> held;
  held.Attach(image);
  held->setColor(color);
  return held;
}

KyrStringW G(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

} // namespace

TubeJointDialog::~TubeJointDialog() {
  if (m_model)
    m_model->Release();
}

// A null model is refused and the earlier placement stays whole.
bool TubeJointDialog::SetPlacement(IKyModelObject* model, const KyGePoint3d& point, const KyGeVector3d& direction) {
  if (!model)
    return false;
  // The new reference is taken before the old one goes: when the same model is set again,
  // releasing first could destroy it.
  model->AddRef();
  if (m_model)
    m_model->Release();
  m_model = model;
  m_point = point;
  m_direction = direction;
  return true;
}

int TubeJointDialog::Run(HWND parent, IKyInput* input) {
  JointContent content(*this);
  return RunPartDialog(content, parent, input);
}

// The same three images feed two outputs, either of which may be absent: the dialog's view, in the
// joint's own coordinates, and the model entities, moved to the placement.
void TubeJointDialog::BuildPreview(IKyPreviewView* view, bool display, IKyModelPreviewEntity* const* entities,
                                   int count) {
  const TubeJointRecord& r = m_record;
  const double D = r.m_dValues[kJointTubeD];
  const double s = r.m_dValues[kJointTubeWall];
  const double w = r.m_dValues[kJointStripWall];
  const double gap = r.m_dValues[kJointGap];
  const double L = r.m_dValues[kJointPartLength];
  // For D = 60 and s = 4 the outer radius is 30 and the inner one 26.
  const double inner = D / 2 - s, outer = D / 2;
  const int flag = display ? 1 : 0;

  JointPreviewProfile profiles[3];
  PreviewProfiles(profiles);
  MObjPtr<IKyImage3d> images[3] = {Revolve(profiles[0].outline, flag, kJointTube1Color),
                                   Revolve(profiles[1].outline, flag, kJointTube2Color),
                                   Revolve(profiles[2].outline, flag, kJointStripColor)};
  if (view) {
    view->clear();
    for (const MObjPtr<IKyImage3d>& image : images)
      if (image)
        view->addImage(image);
    const KyGeVector3d x(1, 0, 0), y(0, 1, 0);
    auto dimension = [&](const KyGePoint3d& a, const KyGePoint3d& b, const KyGeVector3d& along,
                         const KyrStringW& text) {
      KyrEntityGeometry line;
      line.setDimLine(a, b, along);
      view->addGeometry(line, static_cast<const WCHAR*>(text), 0, kTextSize);
    };
    if (gap != 0)
      dimension(KyGePoint3d(-gap / 2, outer, 0), KyGePoint3d(gap / 2, outer, 0), x, G(gap));
    // The length is drawn one tube wall above the strip, clear of the gap dimension: with D = 60,
    // s = 4 and w = 5 it lies at y = 39, the gap at y = 30.
    if (L != 0)
      dimension(KyGePoint3d(-L / 2, outer + w + s, 0), KyGePoint3d(L / 2, outer + w + s, 0), x, G(L));
    if (w != 0)
      dimension(KyGePoint3d(0, outer, 0), KyGePoint3d(0, outer + w, 0), y, G(w));
    dimension(KyGePoint3d(-2 * D, -outer, 0), KyGePoint3d(-2 * D, outer, 0), y, FormatDiameterDimension(D));
    dimension(KyGePoint3d(2 * D, inner, 0), KyGePoint3d(2 * D, outer, 0), y, G(s));
    view->fit(5, 5, 5);
  }

  if (!m_model || count <= 0)
    return;
  // Into the model: at the point, the joint's axis turned from X onto the direction.
  KyGeMatrix3d place = KyGeMatrix3d::translation(m_point - KyGePoint3d(0, 0, 0));
  const KyGeVector3d x(1, 0, 0);
  const KyGeVector3d direction = m_direction.normal();
  const KyGeVector3d normal = x.crossProduct(direction);
  // The cross product gives the axis to turn about, and atan2 of its length and the dot product
  // gives the angle over the full half circle. A direction of (0, 1, 0) turns by 90 degrees about
  // Z.
  if (!normal.isZeroLength()) {
    const double angle = std::atan2(normal.length(), x.dotProduct(direction));
    place.postMultBy(KyGeMatrix3d::rotation(angle, normal.normal()));
  } else if (direction.x < 0) {
    place.postMultBy(KyGeMatrix3d::rotation(3.14159265358979323846, KyGeVector3d(0, 0, 1)));
  }
  for (int i = 0; i < count && i < 3; ++i) {
    IKyModelPreviewEntity* entity = entities[i];
    if (!entity)
      continue;
    IKyImage3d* copy = nullptr;
    // The view shows the untransformed image, so the placement is applied to a copy; moving the
    // shared image would shift the dialog's preview too.
    if (images[i] && SUCCEEDED(images[i]->copy(&copy)) && copy) {
      copy->transformBy(place);
      entity->setImage(copy);
      copy->Release();
      entity->setVisible(true);
    } else {
      // A body without an image is hidden, or the entity would go on showing the one from an
      // earlier build.
      entity->setImage(nullptr);
      entity->setVisible(false);
    }
  }
}
