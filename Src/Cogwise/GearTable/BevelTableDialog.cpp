/*
 * Shows the computed values of a bevel gear, lets the user choose one of five ways to measure the
 * tooth thickness, and builds the parameter table for the drawing. One dialog class does the work
 * for straight and circular teeth; the derived classes hand it a layout of fields, methods and
 * table rows. OnInitDialog fills the controls from the analysis and enables the methods the wheel
 * allows. OnOK composes the rows mainly from the controls' texts, so the table repeats what the
 * user saw and chose, and passes the table out through the holder given to the constructor.
 */
#include "GearTable/BevelTableDialog.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "GearTable/SpurTableDialog.h"
#include "Resources/resource.h"

#include <KyrTolerance.h>
#include <kycalcundefined.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {

constexpr auto k3 = BevelFieldFormat::ThreeDecimal;
constexpr auto kAngle = BevelFieldFormat::Angle;

// The analysis's distances to the measured section and the pinion's displacement.
constexpr int kSectionDistance[2] = {52, 53};
constexpr int kPinionDisplacement = 13;
// Up to this displacement of the pinion the gear is measured like the pinion.
constexpr double kDisplacementLimit = 0.4;

// The two numbers are the analysis's value ids for the pinion and the gear, in that order;
// OnInitDialog picks one by m_bPinion. The teeth are 302 for the pinion and 303 for the gear,
// while a value common to both wheels repeats its id.
const BevelTableField kStraightFields[] = {
    {IDC_BST_OUTER_MODULE, {304, 304}, k3},    {IDC_BST_TEETH, {302, 303}, BevelFieldFormat::Plain},
    {IDC_BST_DISPLACEMENT, {13, 14}, k3},      {IDC_BST_THICKNESS, {15, 16}, k3},
    {IDC_BST_PITCH_CONE, {9, 10}, kAngle},     {IDC_BST_ACCURACY, {321, 321}, BevelFieldFormat::Text},
    {IDC_BST_SHAFT_ANGLE, {300, 300}, kAngle}, {IDC_BST_MEAN_MODULE, {4, 4}, k3},
    {IDC_BST_OUTER_CONE, {2, 2}, k3},          {IDC_BST_MEAN_CONE, {3, 3}, k3},
    {IDC_BST_MEAN_DIAMETER, {5, 6}, k3},       {IDC_BST_ROOT_CONE, {30, 31}, kAngle},
    {IDC_BST_TOOTH_HEIGHT, {21, 21}, k3},
};

// Read the same way as the straight fields. The ids can differ between the two: the tooth height
// has one id, 21, for both straight wheels, but 103 and 104 here.
const BevelTableField kCircularFields[] = {
    {IDC_BCT_OUTER_MODULE, {82, 82}, k3},
    {IDC_BCT_NORMAL_MODULE, {74, 74}, k3},
    {IDC_BCT_TEETH, {302, 303}, BevelFieldFormat::Plain},
    {IDC_BCT_HELIX, {85, 85}, kAngle},
    {IDC_BCT_DISPLACEMENT, {13, 14}, k3},
    {IDC_BCT_THICKNESS, {15, 16}, k3},
    {IDC_BCT_PITCH_CONE, {9, 10}, kAngle},
    {IDC_BCT_CUTTER, {336, 336}, k3},
    {IDC_BCT_ACCURACY, {321, 321}, BevelFieldFormat::Text},
    {IDC_BCT_SHAFT_ANGLE, {300, 300}, kAngle},
    {IDC_BCT_OUTER_CONE, {2, 2}, k3},
    {IDC_BCT_MEAN_CONE, {3, 3}, k3},
    {IDC_BCT_MEAN_DIAMETER, {5, 6}, k3},
    {IDC_BCT_ROOT_CONE, {30, 31}, kAngle},
    {IDC_BCT_TOOTH_HEIGHT, {103, 104}, k3},
};

// The doubled backslash leaves the code point spelled out in the string, so the cell text carries
// the escape and not the Greek letter itself.
constexpr const WCHAR* kTau = u"\\U+03C4";
constexpr const WCHAR* kDelta = u"\\U+03B4";
constexpr const WCHAR* kSigma = u"\\U+03A3";
constexpr const WCHAR* kBeta = u"\\U+03B2";

// Rows above the measuring method, in table order: caption, symbol letter, index of the symbol and
// the control whose text is the value. A null index gives a plain letter.
const BevelTableRow kStraightBefore[] = {
    {IDS_BROW_OUTER_PITCH, u"m", u"e", IDC_BST_OUTER_MODULE},   {IDS_BROW_TEETH, u"z", nullptr, IDC_BST_TEETH},
    {IDS_BROW_TOOTH_TYPE, u"-", nullptr, IDC_BST_TOOTH_TYPE},   {IDS_BROW_RACK, u"-", nullptr, IDC_BST_RACK},
    {IDS_BROW_DISPLACEMENT, u"x", u"e", IDC_BST_DISPLACEMENT},  {IDS_BROW_THICKNESS, u"x", kTau, IDC_BST_THICKNESS},
    {IDS_BROW_PITCH_CONE, kDelta, nullptr, IDC_BST_PITCH_CONE}, {IDS_BROW_ACCURACY, u"-", nullptr, IDC_BST_ACCURACY},
};
// Rows between the measuring method and the part number, read like those above.
const BevelTableRow kStraightAfter[] = {
    {IDS_BROW_SHAFT_ANGLE, kSigma, nullptr, IDC_BST_SHAFT_ANGLE},
    {IDS_BROW_MEAN_PITCH, u"m", u"m", IDC_BST_MEAN_MODULE},
    {IDS_BROW_OUTER_CONE, u"R", u"e", IDC_BST_OUTER_CONE},
    {IDS_BROW_MEAN_CONE, u"R", u"m", IDC_BST_MEAN_CONE},
    {IDS_BROW_MEAN_DIAMETER, u"d", u"m", IDC_BST_MEAN_DIAMETER},
    {IDS_BROW_ROOT_CONE, kDelta, u"f", IDC_BST_ROOT_CONE},
    {IDS_BROW_TOOTH_HEIGHT, u"h", u"e", IDC_BST_TOOTH_HEIGHT},
};
// Circular teeth lead with the normal pitch; the outer pitch, first for straight teeth, moves to
// the rows after the method.
const BevelTableRow kCircularBefore[] = {
    {IDS_BROW_NORMAL_PITCH, u"m", u"n", IDC_BCT_NORMAL_MODULE},
    {IDS_BROW_TEETH, u"z", nullptr, IDC_BCT_TEETH},
    {IDS_BROW_TOOTH_TYPE, u"-", nullptr, IDC_BCT_TOOTH_TYPE},
    {IDS_BROW_AXIAL_FORM, u"-", nullptr, IDC_BCT_AXIAL_FORM},
    {IDS_BROW_HELIX, kBeta, u"n", IDC_BCT_HELIX},
    {IDS_BROW_DIRECTION, u"-", nullptr, IDC_BCT_DIRECTION},
    {IDS_BROW_RACK, u"-", nullptr, IDC_BCT_RACK},
    {IDS_BROW_DISPLACEMENT, u"x", u"n", IDC_BCT_DISPLACEMENT},
    {IDS_BROW_THICKNESS, u"x", kTau, IDC_BCT_THICKNESS},
    {IDS_BROW_PITCH_CONE, kDelta, nullptr, IDC_BCT_PITCH_CONE},
    {IDS_BROW_CUTTER, u"d", u"0", IDC_BCT_CUTTER},
    {IDS_BROW_ACCURACY, u"-", nullptr, IDC_BCT_ACCURACY},
};
const BevelTableRow kCircularAfter[] = {
    {IDS_BROW_SHAFT_ANGLE, kSigma, nullptr, IDC_BCT_SHAFT_ANGLE},
    {IDS_BROW_OUTER_PITCH, u"m", u"te", IDC_BCT_OUTER_MODULE},
    {IDS_BROW_OUTER_CONE, u"R", u"e", IDC_BCT_OUTER_CONE},
    {IDS_BROW_MEAN_CONE, u"R", nullptr, IDC_BCT_MEAN_CONE},
    {IDS_BROW_MEAN_DIAMETER, u"d", nullptr, IDC_BCT_MEAN_DIAMETER},
    {IDS_BROW_ROOT_CONE, kDelta, u"f", IDC_BCT_ROOT_CONE},
    {IDS_BROW_TOOTH_HEIGHT, u"h", u"e", IDC_BCT_TOOTH_HEIGHT},
};

// Methods 3 and 4 measure wheel 2 on a concentric circle: their values are the gear's on both
// sides, their outer-chord tolerances those of wheel 2.
const BevelTableLayout kStraightLayout = {
    IDD_BEVEL_STABLE,
    IDS_BEVEL_STABLE_TITLE,
    u"dlgBevelSTable",
    u"KYR_HELP_GEARS_BEVELSTABLE",
    IDC_BST_HELP,
    false,
    {
        {1708,
         1714,
         1426,
         1715,
         1425,
         1716,
         {38, 39},
         {40, 41},
         {62, 64},
         {63, 65},
         0,
         u"ce",
         u"ce",
         nullptr,
         IDS_BROW_CHORD,
         IDS_BROW_CHORD_HEIGHT},
        {1709,
         1428,
         1430,
         1431,
         1429,
         1717,
         {44, 45},
         {46, 47},
         {66, 68},
         {67, 69},
         0,
         u"e",
         u"ae",
         nullptr,
         IDS_BROW_PITCH_CHORD,
         IDS_BROW_PITCH_CHORD_HEIGHT},
        {1710,
         1432,
         1434,
         1435,
         1433,
         1718,
         {56, 57},
         {58, 59},
         {70, 72},
         {71, 73},
         0,
         u"x",
         u"ax",
         nullptr,
         IDS_BROW_SECTION_CHORD,
         IDS_BROW_SECTION_HEIGHT},
        {1711, 1440, 1442, 1443, 1441, 1719, {48, 48}, {49, 49}, {68, 68}, {69, 69}, 210, u"ye", u"aye", u"ye", 0, 0},
        {1712,
         1444,
         1446,
         1447,
         1445,
         1720,
         {60, 60},
         {61, 61},
         {146, 146},
         {147, 147},
         212,
         u"yx",
         u"ayx",
         u"yx",
         0,
         0},
    },
    kStraightFields,
    static_cast<int>(std::size(kStraightFields)),
    kStraightBefore,
    static_cast<int>(std::size(kStraightBefore)),
    kStraightAfter,
    static_cast<int>(std::size(kStraightAfter)),
    IDC_BST_PART_NUMBER,
    IDC_BST_TOOTH_TYPE,
    IDS_TOOTH_STRAIGHT,
    IDC_BST_RACK,
    IDS_RACK_BEVEL_STRAIGHT,
    false,
};

// Both flags are true here and false for straight teeth: methods 3 and 4 stay open to a gear, and
// OnOK formats the rows of method 2 too. Methods 3 and 4 carry a diameter id and no caption ids,
// so their captions are taken from the dialog's own controls.
const BevelTableLayout kCircularLayout = {
    IDD_BEVEL_CTABLE,
    IDS_BEVEL_CTABLE_TITLE,
    u"dlgBevelCTable",
    u"KYR_HELP_GEARS_BEVELCTABLE",
    IDC_BCT_HELP,
    true,
    {
        {1724,
         1726,
         1728,
         1729,
         1727,
         1725,
         {105, 106},
         {107, 108},
         {138, 140},
         {139, 141},
         0,
         u"c",
         u"c",
         nullptr,
         IDS_BROW_CHORD,
         IDS_BROW_CHORD_HEIGHT},
        {1730,
         1733,
         1734,
         1735,
         1732,
         1731,
         {113, 114},
         {115, 116},
         {142, 144},
         {143, 145},
         0,
         u"n",
         u"a",
         nullptr,
         IDS_BROW_NORMAL_CHORD,
         IDS_BROW_NORMAL_CHORD_HEIGHT},
        {1763,
         1765,
         1766,
         1767,
         1768,
         1764,
         {56, 57},
         {58, 59},
         {70, 72},
         {71, 73},
         0,
         u"x",
         u"ax",
         nullptr,
         IDS_BROW_SECTION_CHORD,
         IDS_BROW_SECTION_HEIGHT},
        {1736,
         1737,
         1738,
         1739,
         1740,
         1741,
         {117, 117},
         {118, 118},
         {144, 144},
         {145, 145},
         211,
         u"ny",
         u"ay",
         u"y",
         0,
         0},
        {1744,
         1745,
         1746,
         1747,
         1743,
         1742,
         {135, 135},
         {61, 61},
         {206, 206},
         {207, 207},
         212,
         u"nyx",
         u"ayx",
         u"yx",
         0,
         0},
    },
    kCircularFields,
    static_cast<int>(std::size(kCircularFields)),
    kCircularBefore,
    static_cast<int>(std::size(kCircularBefore)),
    kCircularAfter,
    static_cast<int>(std::size(kCircularAfter)),
    IDC_BCT_PART_NUMBER,
    IDC_BCT_TOOTH_TYPE,
    IDS_TOOTH_CIRCULAR,
    IDC_BCT_RACK,
    IDS_RACK_BEVEL_CIRCULAR,
    true,
};

// The caption with its "%g" replaced by the diameter's text.
CString WithDiameter(const CString& caption, const WCHAR* diameter) {
  std::u16string text(static_cast<const WCHAR*>(caption));
  const size_t at = text.find(u"%g");
  // A caption without the placeholder comes back unchanged.
  if (at != std::u16string::npos)
    text.replace(at, 2, diameter);
  return CString(text.c_str());
}

} // namespace

// Rounds to the nearest thousandth, halves upwards: 2.34567 becomes 2345.67, then 2346 after
// adding 0.5 and taking the floor, and so 2.346. An undefined value leaves before the rounding,
// which could alter its marker.
KyrStringW BevelThreeDecimalText(double value) {
  if (IsUndefinedGearValue(value))
    return GearValueText(value);
  const double rounded = std::floor(value / 0.001 + 0.5) * 0.001;
  return GearValueText(rounded == 0 ? 0.0 : rounded); // no "-0"
}

KyrStringW BevelAngleText(double radians) {
  // Tested first so that an undefined value is not written out as degrees, minutes and seconds.
  if (IsUndefinedGearValue(radians))
    return GearValueText(radians);
  KyrStringW text;
  FormatAngleDMS(text, radians, 0);
  return text;
}

// Takes its own reference to the analysis, given back in the destructor, so the caller may drop
// its reference while the dialog lives. The holder is only remembered here and is filled by OnOK.
CBevelTableDialog::CBevelTableDialog(const BevelTableLayout& layout, IKyTable** holder, IKyGearCalculator* analysis,
                                     bool pinion, CWnd* parent)
    : CDialog(layout.templateId, parent), m_layout(layout), m_analysis(analysis), m_bPinion(pinion ? 1 : 0),
      m_ppResult(holder) {
  if (m_analysis)
    m_analysis->AddRef();
}

CBevelTableDialog::~CBevelTableDialog() {
  if (m_analysis)
    m_analysis->Release();
  // Usually null by now, since WM_DESTROY has already deleted the toolbar; deleting null does
  // nothing.
  delete m_pToolBar;
}

CdlgBevelSTable::CdlgBevelSTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent)
    : CBevelTableDialog(kStraightLayout, holder, analysis, pinion, parent) {}

CdlgBevelCTable::CdlgBevelCTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent)
    : CBevelTableDialog(kCircularLayout, holder, analysis, pinion, parent) {}

double CBevelTableDialog::Value(int pinionId, int gearId) const {
  return GearCalculatorValue(m_analysis, m_bPinion ? pinionId : gearId);
}

CString CBevelTableDialog::Text(UINT id) const {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return text;
}

// Switches the six controls of a method together: radio, nominal size, both deviations, height and
// label. A control the template does not have is passed over.
void CBevelTableDialog::EnableMethod(int method, bool on) {
  const BevelTableMethod& m = m_layout.methods[method];
  for (const UINT id : {m.radio, m.nominal, m.upper, m.lower, m.height, m.label})
    if (CWnd* control = GetDlgItem(static_cast<int>(id)))
      control->EnableWindow(on);
}

// Method 0 is not asked for but is the fallback, so the result is a valid index into the methods
// even when no radio is checked.
int CBevelTableDialog::CheckedMethod() const {
  for (const int method : {1, 2, 3, 4})
    if (IsDlgButtonChecked(static_cast<int>(m_layout.methods[method].radio)))
      return method;
  return 0;
}

BOOL CBevelTableDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  InitGearDialog(*this, m_layout.templateId, m_layout.titleId, m_layout.key, GearLayout::Extended);
  m_pToolBar = new CToolBar;
  const int images[] = {kImageHelp};
  const UINT commands[] = {ID_GEAR_HELP};
  CreateDialogToolbar(*m_pToolBar, this, static_cast<int>(m_layout.helpBar), 1, images, commands, nullptr, nullptr);

  for (int i = 0; i < m_layout.fieldCount; ++i) {
    const BevelTableField& field = m_layout.fields[i];
    // The first id is the pinion's, the second the gear's.
    const int id = m_bPinion ? field.value[0] : field.value[1];
    KyrStringW text;
    switch (field.format) {
    case BevelFieldFormat::ThreeDecimal: text = BevelThreeDecimalText(GearCalculatorValue(m_analysis, id)); break;
    case BevelFieldFormat::Plain: text = GearValueText(GearCalculatorValue(m_analysis, id)); break;
    case BevelFieldFormat::Angle: text = BevelAngleText(GearCalculatorValue(m_analysis, id)); break;
    // Read as a variant and turned into text directly, so content that is not a number is kept.
    case BevelFieldFormat::Text: {
      KYRVariant value;
      if (m_analysis)
        m_analysis->getValue(&value, id);
      text = value.ToString();
      break;
    }
    }
    SetDlgItemText(static_cast<int>(field.control), text);
  }
  SetDlgItemText(static_cast<int>(m_layout.toothType), LoadKyrString(m_layout.toothTypeText));
  SetDlgItemText(static_cast<int>(m_layout.rack), LoadKyrString(m_layout.rackText));
  FillOwnFields();

  // Fills the values of the five methods before any is disabled, so even a disabled method shows
  // its numbers.
  for (int method = 0; method < 5; ++method) {
    const BevelTableMethod& m = m_layout.methods[method];
    const int side = m_bPinion ? 0 : 1;
    SetDlgItemText(static_cast<int>(m.nominal), BevelThreeDecimalText(GearCalculatorValue(m_analysis, m.chord[side])));
    SetDlgItemText(static_cast<int>(m.height),
                   BevelThreeDecimalText(GearCalculatorValue(m_analysis, m.heightValue[side])));
    SetDlgItemText(static_cast<int>(m.upper),
                   BevelThreeDecimalText(GearCalculatorValue(m_analysis, m.upperValue[side])));
    SetDlgItemText(static_cast<int>(m.lower),
                   BevelThreeDecimalText(GearCalculatorValue(m_analysis, m.lowerValue[side])));
    // Only methods 3 and 4 have a diameter id; 0 means that the method uses no circle.
    if (m.diameter) {
      const double diameter = GearCalculatorValue(m_analysis, m.diameter);
      // The rounded text is kept for the table's diameter row, while the captions below show the
      // value without this rounding.
      m_diameter[method] = CString(BevelThreeDecimalText(diameter));
      const KyrStringW shown = GearValueText(diameter);
      // The control's own caption is the pattern. After this the placeholder is gone, and OnOK can
      // use the finished text as a row caption.
      SetDlgItemText(static_cast<int>(m.radio), WithDiameter(Text(m.radio), shown));
      SetDlgItemText(static_cast<int>(m.label), WithDiameter(Text(m.label), shown));
    }
  }

  // The methods the wheel allows, and the first of them checked.
  auto nearZero = [](double v) { return IsNearlyEqual(v, 0.0, 0.001); };
  int initial = 0;
  // Methods 3 and 4 hold values of the gear only, so the pinion cannot use them. The section chord
  // of method 2 also needs a distance to its section.
  if (m_bPinion) {
    EnableMethod(3, false);
    EnableMethod(4, false);
    if (nearZero(GearCalculatorValue(m_analysis, kSectionDistance[0])))
      EnableMethod(2, false);
  } else {
    // Written as a negated "not above", so that NaN, for which the comparison fails, also takes
    // this branch. A pinion displacement of 0.4 keeps methods 0 to 2 and starts with 0; 0.45
    // disables them and starts with 3.
    if (!(GearCalculatorValue(m_analysis, kPinionDisplacement) <= kDisplacementLimit)) {
      for (const int method : {0, 1, 2})
        EnableMethod(method, false);
      initial = 3;
    }
    // Methods 2 and 4 both measure in the section at this distance, so they fall away together.
    if (nearZero(GearCalculatorValue(m_analysis, kSectionDistance[1]))) {
      EnableMethod(2, false);
      EnableMethod(4, false);
    }
  }
  // Comes after the choice by wheel and holds for both wheels: straight teeth leave methods 3 and
  // 4 disabled.
  if (!m_layout.circular) {
    EnableMethod(3, false);
    EnableMethod(4, false);
  }
  // Sets the radios one by one, because their ids do not form a run of their own: in the circular
  // layout they lie among the ids of the edits, which a range call would also cover.
  for (int method = 0; method < 5; ++method)
    CheckDlgButton(static_cast<int>(m_layout.methods[method].radio), method == initial ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CdlgBevelCTable::FillOwnFields() {
  const UINT forms[] = {IDC_BCT_AXIAL_FORM, IDC_BCT_DIRECTION};
  // Emptied first, so entries already in the template do not shift the positions used below.
  for (const UINT combo : forms)
    SendDlgItemMessage(static_cast<int>(combo), CB_RESETCONTENT);
  for (const WCHAR* form : {u"I", u"II", u"III"})
    SendDlgItemMessage(IDC_BCT_AXIAL_FORM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(form));
  const double form = Value(319, 319);
  // Forms 1 and 2 select the first two entries; any other value, an undefined one included,
  // selects "III".
  SendDlgItemMessage(IDC_BCT_AXIAL_FORM, CB_SETCURSEL, form == 1 ? 0 : form == 2 ? 1 : 2);
  // The form follows from the analysis and is only shown; the direction below is left to the user.
  if (CWnd* list = GetDlgItem(IDC_BCT_AXIAL_FORM))
    list->EnableWindow(FALSE);
  // Needs three consecutive string ids from IDS_DIRECTION_RIGHT on; a string inserted between them
  // would turn up in the combo.
  for (UINT text = IDS_DIRECTION_RIGHT; text < IDS_DIRECTION_RIGHT + 3; ++text)
    SendDlgItemMessage(IDC_BCT_DIRECTION, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(text))));
  SendDlgItemMessage(IDC_BCT_DIRECTION, CB_SETCURSEL, 0);
}

BOOL CBevelTableDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && header->idFrom == ID_GEAR_HELP) {
    // GearToolTipText gets the string id through the header, so it is swapped in for the call and
    // the command id restored afterwards.
    header->idFrom = IDS_TIP_HELP;
    const BOOL shown = GearToolTipText(header, pResult);
    header->idFrom = ID_GEAR_HELP;
    if (shown)
      return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CBevelTableDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_GEAR_HELP) {
    ShowGearHelp(m_layout.helpTopic, nullptr);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CBevelTableDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(m_layout.helpTopic, nullptr);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    // The base class handles the message first and its result is kept. Clearing the pointer
    // afterwards keeps the destructor from deleting the toolbar again.
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (m_pToolBar) {
      m_pToolBar->DestroyWindow();
      delete m_pToolBar;
      m_pToolBar = nullptr;
    }
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CBevelTableDialog::OnOK() {
  CGearTableFrame frame;
  // Without a frame the dialog stays open and the holder is not touched.
  if (!frame.Create(GetSafeHwnd()))
    return;
  const int method = CheckedMethod();
  const BevelTableMethod& m = m_layout.methods[method];
  // Methods 3 and 4 add the circle's diameter and the distance to the measured section.
  const int methodRows = m.diameter ? 4 : 2;
  const int first = m_layout.beforeCount;
  // The 2 rows at the end hold the part number. A straight gear with method 0 needs 8 + 2 + 7 + 2
  // = 19 rows, a circular one with method 4 needs 12 + 4 + 7 + 2 = 25.
  const int rows = first + methodRows + m_layout.afterCount + 2;
  frame.Lay(rows);
  IKyTable* table = frame.Table();

  auto symbol = [&frame](const WCHAR* letter, const WCHAR* index) {
    return index ? frame.Indexed(letter, index) : KyrStringW(letter);
  };
  // The value is the control's current text, so a direction chosen in the combo reaches the table
  // like the computed values.
  auto write = [&](int row, const BevelTableRow& line) {
    frame.Row(row, LoadKyrString(line.caption), symbol(line.letter, line.index), Text(line.value));
  };
  for (int i = 0; i < m_layout.beforeCount; ++i)
    write(i, m_layout.before[i]);

  // Methods without a caption id use the text of their radio and label, where OnInitDialog has
  // already put the diameter.
  const CString chordCaption = m.chordCaption ? CString(LoadKyrString(m.chordCaption)) : Text(m.radio);
  const CString heightCaption = m.heightCaption ? CString(LoadKyrString(m.heightCaption)) : Text(m.label);
  frame.Row(first, chordCaption, frame.Indexed(u"s", m.chordIndex),
            frame.WithDeviations(Text(m.nominal), Text(m.upper), Text(m.lower)));
  frame.Row(first + 1, heightCaption, frame.Indexed(u"h", m.heightIndex), Text(m.height));
  if (m.diameter) {
    // Filled by OnInitDialog for exactly the methods that have a diameter id, the same condition
    // as here.
    frame.Row(first + 2, LoadKyrString(IDS_BROW_CIRCLE_DIAMETER), frame.Indexed(u"d", m.diameterIndex),
              m_diameter[method]);
    // Method 3 measures in the outer section.
    const KyrStringW distance =
        method == 4 ? BevelThreeDecimalText(GearCalculatorValue(m_analysis, kSectionDistance[1])) : KyrStringW(u"0");
    frame.Row(first + 3, LoadKyrString(IDS_BROW_SECTION_DISTANCE), frame.Indexed(u"l", u"x"), distance);
  }
  // First row below the method's block: with 8 rows before and 2 for the method, the following
  // rows start at 10.
  const int after = first + methodRows;
  for (int i = 0; i < m_layout.afterCount; ++i)
    write(after + i, m_layout.after[i]);

  // The part number of the mating wheel's drawing: two rows, caption and number each merged. The
  // number goes in after its block is merged, so that the block shows it whichever cell of the
  // block the host keeps the text of.
  const int last = rows - 2;
  table->setCellText(last, 0, LoadKyrString(IDS_BROW_PART_NUMBER));
  // The block is given as left column, top row, right column, bottom row. In a table of 19 rows
  // last is 17: the caption takes column 0 and the number columns 1 and 2, both over rows 17 and
  // 18.
  const int captionBlock[4] = {0, last, 0, last + 1};
  table->mergeCells(captionBlock, last, 0);
  table->setCellFormat(last, 1, 1);
  const int numberBlock[4] = {1, last, 2, last + 1};
  table->mergeCells(numberBlock, last, 2);
  table->setCellText(last, 1, Text(m_layout.partNumber));

  for (int row = 0; row < first; ++row)
    table->setCellFormat(row, 0, 0);
  // For straight teeth the rows of method 2 are left out and keep the format they already have.
  // The rows after the method are not touched in either case.
  if (method != 2 || m_layout.formatsMethod2)
    for (int row = first; row < after; ++row)
      table->setCellFormat(row, 0, 0);

  // The lines frame the table and set the method's block apart: with first at 8 and after at 10
  // they run under row 7 and over row 10.
  frame.MainLineOnTop();
  frame.MainLineUnder(first - 1);
  frame.MainLineOver(after);
  frame.MainLineUnder(rows - 1);
  // Comes after the last change to the table, because from here on it belongs to the holder's
  // owner, who places and releases it.
  frame.HandOver(m_ppResult);
  // Saved while the window still exists.
  SaveGearDialogPlacement(*this, m_layout.key);
  EndDialog(IDOK);
}

void CBevelTableDialog::OnCancel() {
  // The placement is kept on cancelling too, but the holder stays as the caller set it, which
  // tells the caller that there is no table.
  SaveGearDialogPlacement(*this, m_layout.key);
  CDialog::OnCancel();
}
