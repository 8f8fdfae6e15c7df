// The assembled bend dialog's window side: its placement, its preview and its run on the part
// dialog window.
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/PartDialogWindow.h"

#include <KyGeCircArc3d.h>
#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyrPtr.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTextSize = 20;
// Types count from 1, so a type's name is at type - 1; the section counts below start at 0 and
// index their names directly.
const WCHAR* const kTypeNames[] = {u"Standard bend", u"Custom bend", u"Trimming of tubes"};
const WCHAR* const kCountNames[] = {u"No section", u"One-section", u"Two-section", u"Three-section", u"Four-section"};

// Holds an out-pointer's reference.
MObjPtr<IKyImage3d> Held(IKyImage3d* image) {
  MObjPtr<IKyImage3d> held;
  held.Attach(image);
  return held;
}

KyGeVector3d U(double angle) { return KyGeVector3d(std::cos(angle), std::sin(angle), 0); }

// Where the line through p along d meets the line through the origin at the polar angle.
bool OnCut(const KyGePoint3d& p, const KyGeVector3d& d, double angle, KyGePoint3d& at) {
  const KyGeVector3d c = U(angle);
  // Solves (p + d * t) x c = 0 in the plane. For p (300, -50), d (0, 1) and 10 degrees, t is about
  // 102.9 and the point (300, 52.9). A negative t is accepted, so the cut may also lie behind p.
  const double denominator = d.x * c.y - d.y * c.x;
  if (std::fabs(denominator) < 1e-12)
    return false;
  const double t = (p.y * c.x - p.x * c.y) / denominator;
  at = p + d * t;
  return std::isfinite(at.x) && std::isfinite(at.y);
}

// A tube end's section in the plane: its two side lines (the tube's outer diameter apart)
// from `start` along `direction` to the cut line through the origin.
bool TubeOutline(const KyGePoint3d& start, const KyGeVector3d& direction, double diameter, double cutAngle,
                 KyrArray<KyGePoint3d, const KyGePoint3d&>& outline) {
  const KyGeVector3d side = KyGeVector3d(-direction.y, direction.x, 0) * (diameter / 2);
  KyGePoint3d a, b;
  if (!OnCut(start + side, direction, cutAngle, a) || !OnCut(start - side, direction, cutAngle, b))
    return false;
  // Emptied only once both side lines have met the cut, so a failure leaves the outline as it was.
  // The corners go round the shape: across the start, up one side, back down the other.
  outline.RemoveAll();
  outline.Add(start - side);
  outline.Add(start + side);
  outline.Add(a);
  outline.Add(b);
  return true;
}

// Gives an empty pointer when the site cannot draw the outline; BuildPreview then leaves that part
// out and still shows the others.
MObjPtr<IKyImage3d> Draw(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, const KyGeVector3d& axis, int flag) {
  IKyImage3d* image = nullptr;
  if (FAILED(gp3dSite->drawImage(outline, axis, flag, 1.0, &image)))
    return {};
  return Held(image);
}

// Connects the dialog's record and rules to the part dialog window. It keeps no state of its own:
// reads and edits go straight to the dialog, which must therefore outlive it.
class BendContent final : public PartDialogContent {
public:
  explicit BendContent(AssembledBendDialog& dialog) : m_dialog(dialog) {}

  const WCHAR* Caption() const override { return u"Assembled welded bend"; }
  const WCHAR* HelpTopic() const override { return u"KYR_HELP_ROUTE_ASM_BEND_DLG"; }
  bool HasIconColumn() const override { return true; }
  // Two tubes and up to four sections, in the order in which BuildPreview fills its images.
  int ModelEntityCount() const override { return 6; }
  void Rows(KyrIntArray& rows) const override { m_dialog.GetRows(rows); }
  KyrStringW Label(int row) const override { return m_dialog.RowLabel(row); }
  KyrStringW Value(int row) const override { return m_dialog.RowValue(row); }
  bool ReadOnly(int row) const override { return m_dialog.IsRowReadOnly(row); }
  bool InError(int row) const override { return m_dialog.IsRowInError(row); }
  int Swatch(int row) const override { return m_dialog.RowSwatch(row); }
  // -1 for a row without a switch, else 1 when the row's fixed bit is set and 0 when it is clear.
  // The bit follows from the row's offset: row 9 gives 0x10 << 1 = 0x20, row 16 gives 0x1 << 2 =
  // 0x4. The row ids and the mask bits must keep the same order.
  int Switch(int row) const override {
    if (!m_dialog.HasAutoSwitch(row))
      return -1;
    int bit = kFixedRadius;
    if (row == kRowTrim1 || row == kRowTrim2)
      bit = kFixedTrim1 << (row - kRowTrim1);
    else if (row >= kRowSectionAngle1)
      bit = kFixedSection1 << (row - kRowSectionAngle1);
    return (m_dialog.Record().m_nTrailing & bit) ? 1 : 0;
  }
  bool Toggle(int row) override { return m_dialog.ToggleFixed(row); }
  // Fills values and texts in step, so entry i of one names entry i of the other. For a row
  // without a list it returns false with both emptied and current untouched.
  bool Choices(int row, KyrIntArray& values, KyrArray<KyrStringW>& texts, int& current) const override {
    values.RemoveAll();
    texts.RemoveAll();
    if (row == kRowType) {
      m_dialog.GetTypeChoices(values);
      for (int i = 0; i < values.GetSize(); ++i)
        texts.Add(KyrStringW(kTypeNames[values[i] - 1]));
      current = m_dialog.Record().m_nValue;
      return true;
    }
    if (row == kRowCount) {
      m_dialog.GetCountChoices(values);
      for (int i = 0; i < values.GetSize(); ++i)
        texts.Add(KyrStringW(kCountNames[values[i]]));
      current = m_dialog.Record().m_nSections;
      return true;
    }
    return false;
  }
  // A row other than type or count changes nothing and gives false.
  bool Choose(int row, int value) override {
    return row == kRowType ? m_dialog.ChangeType(value) : row == kRowCount && m_dialog.ChangeCount(value);
  }
  bool Edit(int row, const WCHAR* text) override { return m_dialog.ApplyEdit(row, text); }
  bool CanConfirm() const override { return m_dialog.AllValid(); }
  // The rows whose angle belongs to one drawn part: the trims to the tubes, the section angles to
  // the sections.
  bool MarksEditedRow(int row) const override {
    return row == kRowTrim1 || row == kRowTrim2 || (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4);
  }
  IKyModelObject* Model() const override { return m_dialog.PlacementModel(); }
  void BuildPreview(IKyPreviewView* view, bool display, int editedRow, IKyModelPreviewEntity* const* entities,
                    int count) override {
    m_dialog.BuildPreview(view, display, editedRow, entities, count);
  }

private:
  AssembledBendDialog& m_dialog;
};

} // namespace

bool AssembledBendDialog::SetPlacement(IKyModelObject* model, const KyGePoint3d& point, const KyGeVector3d& first,
                                       const KyGeVector3d& second) {
  if (!model)
    return false;
  const KyGeVector3d u0 = first.normal();
  const KyGeVector3d u1 = second.normal();
  // The cross product vanishes for equal and for opposite directions, so both are refused. The
  // checks come before any change, so a refusal keeps the earlier placement.
  const KyGeVector3d normal = u0.crossProduct(u1);
  if (u0.isZeroLength() || u1.isZeroLength() || normal.isZeroLength())
    return false;
  // Taken before the old reference is released: when the same object is set again, releasing first
  // could destroy it.
  model->AddRef();
  if (m_model)
    m_model->Release();
  m_model = model;
  m_point = point;
  m_first = u0;
  m_second = u1;
  // The cross product of two unit vectors is only as long as the sine of their angle, while
  // BuildPreview needs a unit normal to place the bend without scaling it.
  m_normal = normal.normal();
  return true;
}

int AssembledBendDialog::Run(HWND parent, IKyInput* input) {
  // Lives on the stack, so the window can use it only until RunPartDialog returns.
  BendContent content(*this);
  return RunPartDialog(content, parent, input);
}

// Draws in the bend's own plane first: the arc's centre at the origin, tube 1 at polar angle 0 and
// tube 2 at theta. The view gets these images as they are, the model gets moved copies. The
// section corners are read from the record, so the geometry must have been computed before.
void AssembledBendDialog::BuildPreview(IKyPreviewView* view, bool display, int editedRow,
                                       IKyModelPreviewEntity* const* entities, int count) {
  // Must come first: it writes the colours into the record, from which they are read below.
  AssignPreviewColors(editedRow);
  const AssembledBendRecord& r = m_record;
  const double D = r.m_dValues[kBendD];
  const double s = r.m_dValues[kBendWall];
  const double R = r.m_dValues[kBendRadius];
  const double theta = r.m_dValues[kBendAngle];
  const double a1 = r.m_dValues[kBendTrim1];
  const double a2 = r.m_dValues[kBendTrim2];
  const double tubeD = GetBendLimit(r, kBendTubeDiameter);
  const int n = r.m_sections.GetSize();
  const int flag = display ? 1 : 0;

  // The images: tube 1, tube 2, then the sections.
  std::vector<MObjPtr<IKyImage3d>> images(2 + static_cast<size_t>(n));
  std::vector<int> colors(images.size(), 0);
  if (gp3dSite) {
    KyrArray<KyGePoint3d, const KyGePoint3d&> outline;
    // Tube 1 runs in +Y along x = R, from D / 2 before the arc's start up to the cut line at a1.
    const KyGeVector3d along1 = U(kPi / 2);
    if (TubeOutline(KyGePoint3d(R, -D / 2, 0), along1, tubeD, a1, outline))
      images[0] = Draw(outline, along1, flag);
    // Tube 2 is drawn backwards, from D / 2 beyond the arc's end towards the cut line at theta -
    // a2. For theta = 90 degrees, R = 300 and D = 100 it starts at (-50, 300) and runs in +X.
    const KyGeVector3d along2 = U(theta - kPi / 2);
    const KyGePoint3d start2 = KyGePoint3d(0, 0, 0) + U(theta) * R - along2 * (D / 2);
    if (TubeOutline(start2, along2, tubeD, theta - a2, outline))
      images[1] = Draw(outline, along2, flag);
    colors[0] = GetBendTubeColor(r, 0);
    colors[1] = GetBendTubeColor(r, 1);
    for (int i = 0; i < n; ++i) {
      const BendSection& section = r.m_sections[i];
      outline.RemoveAll();
      outline.Add(section.m_points[kInnerStart]);
      outline.Add(section.m_points[kInnerEnd]);
      // The outer end comes before the outer start, against the enum's order, so that the outline
      // goes round the section and does not cross itself.
      outline.Add(section.m_points[kOuterEnd]);
      outline.Add(section.m_points[kOuterStart]);
      const KyGeVector3d axis = section.m_points[kInnerEnd] - section.m_points[kInnerStart];
      images[2 + static_cast<size_t>(i)] = Draw(outline, axis, flag);
      colors[2 + static_cast<size_t>(i)] = section.m_nValue;
    }
  }
  for (size_t i = 0; i < images.size(); ++i)
    if (images[i])
      images[i]->setColor(static_cast<DWORD>(colors[i]));

  if (view) {
    view->clear();
    for (const MObjPtr<IKyImage3d>& image : images)
      if (image)
        view->addImage(image);
    // The angles between the lines from the centre that bound them: α1, the sections, α2,
    // and the whole bend at half the radius.
    const KyGePoint3d origin(0, 0, 0);
    const KyGeVector3d z(0, 0, 1);
    auto angle = [&](double from, double to, double radius, int color) {
      KyrEntityGeometry dimension;
      dimension.setDimArc(KyGeCircArc3d(origin, z, U(0), radius, from, to), z);
      view->addGeometry(dimension, static_cast<const WCHAR*>(FormatAngleDimension(to - from)),
                        static_cast<DWORD>(color), kTextSize);
    };
    // Each arc starts where the one before ended: trims of 15 degrees and two sections of 30 give
    // 0 to 15, 15 to 45 and 45 to 75.
    double at = 0;
    angle(at, a1, R, colors[0]);
    at = a1;
    for (int i = 0; i < n; ++i) {
      const double phi = r.m_sections[i].m_dValues[kSectionAngle];
      angle(at, at + phi, R, colors[2 + static_cast<size_t>(i)]);
      at += phi;
    }
    // Measured back from theta, not on from the last section, so angles that do not add up to
    // theta show as a gap or an overlap.
    angle(theta - a2, theta, R, colors[1]);
    angle(0, theta, R / 2, 0);
    KyrEntityGeometry diameter;
    diameter.setDimLine(KyGePoint3d(R - D / 2, -D / 2, 0), KyGePoint3d(R + D / 2, -D / 2, 0), KyGeVector3d(1, 0, 0));
    view->addGeometry(diameter, static_cast<const WCHAR*>(FormatDiameterDimension(D)), 0, kTextSize);
    KyrEntityGeometry wall;
    // The wall is measured inwards from the outer side: R = 300, D = 100 and s = 4 give 346 to
    // 350.
    wall.setDimLine(KyGePoint3d(R + D / 2 - s, -D / 2, 0), KyGePoint3d(R + D / 2, -D / 2, 0), KyGeVector3d(1, 0, 0));
    KyrStringW wallText;
    wallText.Format(u"%g", s);
    view->addGeometry(wall, static_cast<const WCHAR*>(wallText), 0, kTextSize);
    if (n > 0) {
      KyrEntityGeometry radius;
      // Lies lower than the diameter and wall dimensions at -D / 2, so the lines stay apart.
      radius.setDimLine(KyGePoint3d(0, -0.75 * D, 0), KyGePoint3d(R, -0.75 * D, 0), KyGeVector3d(1, 0, 0));
      view->addGeometry(radius, static_cast<const WCHAR*>(FormatRadiusDimension(R)), 0, kTextSize);
    }
    view->fit(5, 5, 5);
  }

  if (!m_model || count <= 0)
    return;
  // Into the model: the bend's -Y (back along tube 1) along the first direction, its -Z along
  // the placement normal, the arc's start on the first segment's line through the point, then
  // along that line until the arc's end lies on the second segment's line.
  const KyGeVector3d yTo = -m_first;
  const KyGeVector3d zTo = -m_normal;
  const KyGeVector3d xTo = yTo.crossProduct(zTo);
  KyGeMatrix3d place;
  place.setToAlignCoordSys(KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 1),
                           m_point, xTo, yTo, zTo);
  const KyGePoint3d arcStart = place * KyGePoint3d(R, 0, 0);
  KyGeMatrix3d move = KyGeMatrix3d::translation(m_point - arcStart);
  place.preMultBy(move);
  // Taken after the move above, since the slide is measured from the arc's end with its start at
  // the route point.
  const KyGePoint3d arcEnd = place * (KyGePoint3d(0, 0, 0) + U(theta) * R);
  const KyGeVector3d firstCrossSecond = m_first.crossProduct(m_second);
  const double denominator = firstCrossSecond.dotProduct(m_normal);
  if (std::fabs(denominator) > 1e-12) {
    // Solves (arcEnd + m_first * t - m_point) x m_second = 0. For a right angle and R = 300 the
    // end is 300 too far against m_first, so t = 300.
    const double t = -(arcEnd - m_point).crossProduct(m_second).dotProduct(m_normal) / denominator;
    place.preMultBy(KyGeMatrix3d::translation(m_first * t));
  }
  for (int i = 0; i < count; ++i) {
    IKyModelPreviewEntity* entity = entities[i];
    if (!entity)
      continue;
    IKyImage3d* image =
        static_cast<size_t>(i) < images.size() ? images[static_cast<size_t>(i)].GetInterfacePtr() : nullptr;
    IKyImage3d* copy = nullptr;
    // Only the copy is transformed; the image itself stays in the bend's plane, as the view was
    // given it.
    MObjPtr<IKyImage3d> placed = image && SUCCEEDED(image->copy(&copy)) ? Held(copy) : MObjPtr<IKyImage3d>();
    if (placed) {
      placed->transformBy(place);
      entity->setImage(placed);
      entity->setVisible(true);
    } else {
      // Entities beyond the images are cleared too: after a change from four sections to two, the
      // last two would otherwise keep showing the old parts.
      entity->setImage(nullptr);
      entity->setVisible(false);
    }
  }
}
