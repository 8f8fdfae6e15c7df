// The assembled (mitred) welded bend dialog: the bend type, the number of sections and
// their sizes and angles, with the section geometry, the validation, the recalculation of
// the free angles and the search of the smallest radius that makes every section long
// enough. Everything here works on the record alone, so the builder can recompute a bend
// without showing anything.
#pragma once

#include "RouteTypes/RouteTypes.h"

#include <windows.h>

struct IKyInput;
struct IKyModelObject;
struct IKyModelPreviewEntity;
struct IKyPreviewView;

// The record's fields under the dialog's names. The record keeps the four limits and the
// two preview colours in slots of its own (m_ullValues); these read and write them.
enum BendValue { kBendD = 0, kBendWall = 1, kBendRadius = 2, kBendAngle = 3, kBendTrim1 = 4, kBendTrim2 = 5 };
enum BendLimit { kBendMinRadius = 0, kBendMaxRadius = 1, kBendTubeDiameter = 2, kBendTubeWall = 3 };
double GetBendLimit(const AssembledBendRecord& record, BendLimit which);
void SetBendLimit(AssembledBendRecord& record, BendLimit which, double value);
// 0 tube 1, 1 tube 2 (COLORREF).
int GetBendTubeColor(const AssembledBendRecord& record, int tube);
void SetBendTubeColor(AssembledBendRecord& record, int tube, int color);

// A section's values and flags (BendSection keeps them in m_dValues, m_wValue, m_nValue).
enum SectionValue { kSectionAngle = 0, kSectionLength = 1, kSectionStartCut = 2, kSectionEndCut = 3 };
enum SectionPoint { kInnerStart = 0, kInnerEnd = 1, kOuterStart = 2, kOuterEnd = 3 };
bool IsSectionLengthValid(const BendSection& section);
bool IsSectionJointValid(const BendSection& section);

// Bits of the record's fixedMask (m_nTrailing): sections 1 to 4, the trims, the radius.
constexpr int kFixedSection1 = 0x1;
constexpr int kFixedTrim1 = 0x10;
constexpr int kFixedTrim2 = 0x20;
constexpr int kFixedRadius = 0x40;

// Grid row ids.
enum BendRow {
  kRowName = 1,
  kRowType = 2,
  kRowCount = 3,
  kRowDiameter = 4,
  kRowWall = 5,
  kRowRadius = 6,
  kRowBendAngle = 7,
  kRowTrim1 = 8,
  kRowTrim2 = 9,
  kRowLength1 = 10,       // to 13
  kRowSectionAngle1 = 14, // to 17
};

// One entry of the table of standard bends.
struct StandardBend {
  double m_dAngle = 0; // radians
  int m_nSections = 0; // 1 to 4
  CxImage m_picture;
  // Two entries are equal when their angles are (1e-4).
  bool operator==(const StandardBend& other) const;
};

// Reads a standard bend's element name "std<angle><sep><count>" (three letters, the angle in
// whole degrees, one separator, the count): false for a name shorter than six characters or
// not beginning with "std", and for an angle not above 0 or above 180 or a count outside 1
// to 4.
bool ParseStandardBendName(const WCHAR* name, int& degrees, int& count);

// Parses an edit text: "." and "," both separate the decimals, blanks around are allowed.
// False for an empty text, a text that is no number, and a value that is not finite.
bool ParseEditNumber(const WCHAR* text, double& value);

// Dimension texts of the previews: an angle in degrees with three decimals, trailing zeros
// and the separator dropped, and the degree sign; the diameter "⌀ = D" with the dimension
// font's diameter sign (0xE712); "R = R".
KyrStringW FormatAngleDimension(double radians);
KyrStringW FormatDiameterDimension(double diameter);
KyrStringW FormatRadiusDimension(double radius);

class AssembledBendDialog {
public:
  // An empty record and the standard table read from the host database (empty when its
  // element is missing).
  AssembledBendDialog();
  ~AssembledBendDialog();
  AssembledBendDialog(const AssembledBendDialog&) = delete;
  AssembledBendDialog& operator=(const AssembledBendDialog&) = delete;

  // Where the bend is shown in the model while the dialog is open: the host's model object
  // (a reference is kept), the route point and the unit directions from it along the first
  // and second segment. False without an object or with parallel directions.
  bool SetPlacement(IKyModelObject* model, const KyGePoint3d& point, const KyGeVector3d& first,
                    const KyGeVector3d& second);
  IKyModelObject* PlacementModel() const { return m_model; }
  // Shows the dialog over parent: modal without input, else modeless while the host input
  // runs. 1 OK (only a valid bend), 2 Cancel.
  int Run(HWND parent, IKyInput* input);
  // The preview: the tubes and sections as images in the view (null: none) with their angle,
  // diameter, wall and radius dimensions; with a placement the same images placed in the
  // model on the entities (tube 1, tube 2, sections 1 to 4). The part whose angle row is
  // edited (0: none) is drawn in colour 0.
  void BuildPreview(IKyPreviewView* view, bool display, int editedRow, IKyModelPreviewEntity* const* entities,
                    int count);

  // Copies the record in; with recalculate the sections are made anew from its type and count.
  void SetRecord(const AssembledBendRecord& record, bool recalculate);
  void GetRecord(AssembledBendRecord& record) const;
  const AssembledBendRecord& Record() const { return m_record; }

  // The first standard entry with that angle (1e-4) and, unless count is -1, that count; -1.
  int FindSection(double angle, int count) const;
  // The standard entry's angle and count; false outside the table.
  bool GetSectionPart(int index, double& angle, int& count) const;
  // Reads the standard table again from the host database.
  void LoadStandardTable();
  int StandardCount() const { return m_standard.GetSize(); }
  int ChosenStandard() const { return m_nStandard; }

  // Makes the sections anew from type and count, recomputes, names the bend and updates the
  // state (validation with the automatic radius).
  void ResetSections();
  // The section geometry in the bend's plane; false (nothing changed) for a count outside 1
  // to 4 or a negative section angle, false when two lines do not meet.
  bool ComputeSections();
  // Sets the validity flags (and the sections' own) from the record as it is.
  void Validate();
  // Validates; with the radius automatic and the sections or the radius invalid, searches
  // the smallest radius between the limits that makes the sections long enough.
  void UpdateState();
  // The number of halvings the last radius search made (0 when none ran).
  int LastSearchSteps() const { return m_nSearchSteps; }
  // After an edit of the angle on that row: fills the free angles by the first layout that
  // fits, else lets one free section take the rest.
  void RecalculateParameters(int editedRow);

  // An edit typed on the row: false when the row takes no text or the text is ignored
  // (no number, below -1e-4 or above 1e6).
  bool ApplyEdit(int row, const WCHAR* text);
  // The type (1 to 3) or count (0 to 4) chosen in a popup; false when it is not offered or
  // not a change.
  bool ChangeType(int type);
  bool ChangeCount(int count);
  // The choices the popups offer now.
  void GetTypeChoices(KyrIntArray& types) const;
  void GetCountChoices(KyrIntArray& counts) const;
  // A click on the row's automatic switch; false for a row without one.
  bool ToggleFixed(int row);

  // Sets the preview colours of the record: tube 1 red, section i the i-th of yellow, green,
  // cyan, blue and magenta, tube 2 the colour after the last section; the part whose angle
  // row is being edited (0: none) gets colour 0.
  void AssignPreviewColors(int editedRow);
  // The colour swatch of a row's label cell (rows 8, 9 and the section rows), -1 for none.
  int RowSwatch(int row) const;

  // The grid: the rows in order, each row's label and value text, read-only and error state.
  void GetRows(KyrIntArray& rows) const;
  KyrStringW RowLabel(int row) const;
  KyrStringW RowValue(int row) const;
  bool IsRowReadOnly(int row) const;
  bool IsRowInError(int row) const;
  bool HasAutoSwitch(int row) const;

  bool AnglesValid() const { return m_bAngles; }
  bool LengthsValid() const { return m_bLengths; }
  bool JointsValid() const { return m_bJoints; }
  bool TubeMatchValid() const { return m_bTubeMatch; }
  bool RadiusValid() const { return m_bRadius; }
  // OK is enabled by this.
  bool AllValid() const { return m_bAll; }

private:
  void MakeName();
  double& Angle(int index); // 0 α1, 1 α2, 2 + i section i's φ

  AssembledBendRecord m_record;
  IKyModelObject* m_model = nullptr;
  KyGePoint3d m_point;
  KyGeVector3d m_first;
  KyGeVector3d m_second;
  KyGeVector3d m_normal;
  KyrArray<StandardBend, const StandardBend&> m_standard;
  int m_nStandard = -1;
  bool m_bAngles = true;
  bool m_bLengths = true;
  bool m_bJoints = true;
  bool m_bTubeMatch = true;
  bool m_bRadius = true;
  bool m_bAll = true;
  int m_nSearchSteps = 0;
};
