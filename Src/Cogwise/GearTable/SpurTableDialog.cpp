/*
 * Shows the parameters of one spur gear wheel and turns them into a three-column drawing table. On
 * opening, values are read from the gear analysis, formatted as text and put into the controls,
 * and the measuring methods that the analysis does not recommend are disabled. On OK the rows are
 * built from the texts then standing in the controls, not from the analysis, so what the dialog
 * shows is what the table gets. CGearTableFrame creates, lays out and rules the table, then passes
 * it to the caller's holder; a cancel leaves the holder untouched.
 */
#include "GearTable/SpurTableDialog.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

#include <kycalcundefined.h>

#include <cmath>

namespace {

constexpr const WCHAR* kKey = u"dlgSpurTable";
constexpr const WCHAR* kListKey = u"dlgSpurTableList";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_SPURTABLE";
constexpr double kToDegrees = 180 / 3.14159265358979323846;
constexpr const WCHAR* kAddMark = u"X";

// Rows 0-6 and the last ones, by caption string.
constexpr UINT IDS_ROW_TEETH = IDS_ROW_PITCH + 1;
// These ids are offsets from IDS_ROW_PITCH, so the caption strings must stay consecutive and in
// this order in the resources.
constexpr UINT IDS_ROW_HELIX = IDS_ROW_PITCH + 2;
constexpr UINT IDS_ROW_DIRECTION = IDS_ROW_PITCH + 3;
constexpr UINT IDS_ROW_RACK = IDS_ROW_PITCH + 4;
constexpr UINT IDS_ROW_DISPLACEMENT = IDS_ROW_PITCH + 5;
constexpr UINT IDS_ROW_ACCURACY = IDS_ROW_PITCH + 6;
constexpr UINT IDS_ROW_CHORD = IDS_ROW_PITCH + 7;
constexpr UINT IDS_ROW_CHORD_HEIGHT = IDS_ROW_PITCH + 8;
constexpr UINT IDS_ROW_MEAN_NORMAL = IDS_ROW_PITCH + 9;
constexpr UINT IDS_ROW_NORMAL = IDS_ROW_PITCH + 10;
constexpr UINT IDS_ROW_ROLLERS = IDS_ROW_PITCH + 11;
constexpr UINT IDS_ROW_ROLLER_DIAMETER = IDS_ROW_PITCH + 12;

} // namespace

// The marker is compared exactly, so a value must be tested before any arithmetic is done on it.
// NaN equals nothing, itself included, and is caught by the finite test.
bool IsUndefinedGearValue(double value) { return !std::isfinite(value) || value == KYRCLC_UNDEFINED; }

KyrStringW GearValueText(double value) {
  return IsUndefinedGearValue(value) ? LoadKyrString(IDS_VALUE_UNDEFINED) : FormatNumberG(value);
}

// A null calculator, a failed read and a type that is not numeric all give KYRCLC_UNDEFINED, so
// callers have one case to test. A boolean becomes 1 or 0, which lets the recommendation flags be
// read like any other number.
double GearCalculatorValue(IKyCalculator* calculator, int id) {
  KYRVariant value;
  if (!calculator || FAILED(calculator->getValue(&value, id)))
    return KYRCLC_UNDEFINED;
  switch (value.GetType()) {
  case KYRVT_DOUBLE: return value.GetDouble();
  case KYRVT_INT: return value.GetInt();
  case KYRVT_BOOL: return value.GetBool() ? 1 : 0;
  default: return KYRCLC_UNDEFINED;
  }
}

// The analysis is held with a reference of the dialog's own, given back in the destructor. The
// holder is only a stored pointer and must stay valid until OnOK has written to it.
CdlgSpurTable::CdlgSpurTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent)
    : CDialog(IDD_SPUR_TABLE, parent), m_analysis(analysis), m_bPinion(pinion), m_ppResult(holder) {
  if (m_analysis)
    m_analysis->AddRef();
}

CdlgSpurTable::~CdlgSpurTable() {
  if (m_analysis)
    m_analysis->Release();
}

void CdlgSpurTable::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STB_LIST, m_list);
}

// Parameters come in pinion and gear pairs; one that both wheels share is asked for by passing the
// same id twice, as with 232.
double CdlgSpurTable::Value(int pinionId, int gearId) const {
  return GearCalculatorValue(m_analysis, m_bPinion ? pinionId : gearId);
}

CString CdlgSpurTable::Text(UINT id) const {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return text;
}

// The base call comes first because its data exchange attaches m_list to the control; the columns
// cannot be inserted before that.
BOOL CdlgSpurTable::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, 0);
  m_list.InsertColumn(1, LoadKyrString(IDS_TABLE_PARAMETER_NAME), LVCFMT_LEFT, 440);
  m_list.InsertColumn(2, LoadKyrString(IDS_TABLE_VALUE), LVCFMT_LEFT, 80);
  m_list.InsertColumn(3, LoadKyrString(IDS_TABLE_ADD), LVCFMT_LEFT, 30);
  for (int column = 0; column <= 3; ++column)
    m_list.SetItemBorder(nullptr, column, 30);
  m_list.SetItemEditCtrl(nullptr, 3, XTL_EDIT_TOGGLE);
  SetupGearTreeList(m_list);
  m_list.SetNotifyWnd(this);
  InitGearDialog(*this, IDD_SPUR_TABLE, IDS_SPUR_TABLE_TITLE, kKey, GearLayout::Extended, &m_list, kListKey);
  CreateSingleButtonToolbar(m_toolBar, this, IDC_STB_HELP, kImageHelp, ID_GEAR_HELP, nullptr);

  SendDlgItemMessage(IDC_STB_DIRECTION, CB_RESETCONTENT);
  // The three direction strings must have consecutive ids. The loaded string is a temporary that
  // lives until the send returns, which is long enough because the combo box copies the text.
  for (UINT text = IDS_DIRECTION_RIGHT; text < IDS_DIRECTION_RIGHT + 3; ++text)
    SendDlgItemMessage(IDC_STB_DIRECTION, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(text))));

  SetDlgItemText(IDC_STB_MODULE, GearValueText(Value(232, 232)));
  const double helix = Value(166, 166);
  // The angle arrives in radians: 0.5236 is shown as about 30 degrees. An undefined value skips
  // the factor, since a scaled marker would no longer be recognised and would appear as a number.
  SetDlgItemText(IDC_STB_HELIX, GearValueText(IsUndefinedGearValue(helix) ? helix : helix * kToDegrees));
  // Read as a variant and shown as text, because Value would turn a string into the undefined
  // marker.
  KYRVariant accuracy;
  if (m_analysis)
    m_analysis->getValue(&accuracy, 308);
  SetDlgItemText(IDC_STB_ACCURACY, accuracy.ToString());
  SetDlgItemText(IDC_STB_RACK, LoadKyrString(IDS_RACK_SPUR));
  SetDlgItemText(IDC_STB_TEETH, GearValueText(Value(230, 231)));
  SetDlgItemText(IDC_STB_DISPLACEMENT, GearValueText(Value(176, 177)));
  SetDlgItemText(IDC_STB_PITCH_DIAMETER, GearValueText(Value(69, 70)));

  struct Field {
    UINT control;
    int pinion;
    int gear;
  };
  // Fills the fields of one method, or writes the undefined text into them and disables them
  // together with the radios and labels in the second list.
  auto fill = [&](bool recommended, std::initializer_list<Field> fields, std::initializer_list<UINT> alsoDisabled) {
    for (const Field& f : fields) {
      if (recommended) {
        SetDlgItemText(static_cast<int>(f.control), GearValueText(Value(f.pinion, f.gear)));
        continue;
      }
      SetDlgItemText(static_cast<int>(f.control), LoadKyrString(IDS_VALUE_UNDEFINED));
      if (CWnd* control = GetDlgItem(static_cast<int>(f.control)))
        control->EnableWindow(FALSE);
    }
    if (!recommended)
      for (const UINT id : alsoDisabled)
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
          control->EnableWindow(FALSE);
  };
  // A flag that cannot be read comes back as the undefined marker, so being different from 0 is
  // not enough to count as recommended.
  const bool chord = Value(336, 337) != 0 && !IsUndefinedGearValue(Value(336, 337));
  const bool normal = Value(352, 353) != 0 && !IsUndefinedGearValue(Value(352, 353));
  const bool rollers = Value(363, 364) != 0 && !IsUndefinedGearValue(Value(363, 364));
  fill(chord,
       {{IDC_STB_CHORD, 320, 321},
        {IDC_STB_CHORD_MIN, 372, 374},
        {IDC_STB_CHORD_MAX, 373, 375},
        {IDC_STB_CHORD_HEIGHT, 322, 333}},
       {IDC_STB_CHORD_RADIO, IDC_STB_CHORD_HEIGHT_LABEL});
  fill(normal,
       {{IDC_STB_NORMAL, 348, 349},
        {IDC_STB_NORMAL_MIN, 376, 378},
        {IDC_STB_NORMAL_MAX, 377, 379},
        {IDC_STB_MEAN_NORMAL, 380, 381},
        {IDC_STB_MEAN_NORMAL_MIN, 382, 384},
        {IDC_STB_MEAN_NORMAL_MAX, 383, 385}},
       {IDC_STB_NORMAL_RADIO, IDC_STB_MEAN_NORMAL_RADIO});
  fill(rollers,
       {{IDC_STB_ROLLERS, 367, 368},
        {IDC_STB_ROLLERS_MIN, 386, 388},
        {IDC_STB_ROLLERS_MAX, 387, 389},
        {IDC_STB_ROLLER_DIAMETER, 358, 371}},
       {IDC_STB_ROLLERS_RADIO, IDC_STB_ROLLER_LABEL});
  // The first recommended method; the rollers when none is, though their radio is disabled then.
  const UINT initial = chord ? IDC_STB_CHORD_RADIO : normal ? IDC_STB_MEAN_NORMAL_RADIO : IDC_STB_ROLLERS_RADIO;
  // Every radio is set explicitly, so exactly one is checked when the dialog opens.
  for (const UINT radio : {IDC_STB_CHORD_RADIO, IDC_STB_MEAN_NORMAL_RADIO, IDC_STB_NORMAL_RADIO, IDC_STB_ROLLERS_RADIO})
    CheckDlgButton(static_cast<int>(radio), radio == initial ? BST_CHECKED : BST_UNCHECKED);

  KyrStringW caption;
  if (m_analysis)
    m_analysis->getParamCaption(&caption, 314);
  // The list's single row is an optional parameter. It starts marked, so it goes into the table
  // unless the user clicks the mark away.
  CxTreeListItem* item = m_list.InsertItem();
  m_list.SetItemText(item, 1, caption);
  m_list.SetItemText(item, 2, GearValueText(Value(314, 315)));
  m_list.SetItemText(item, 3, kAddMark);
  return TRUE;
}

BOOL CdlgSpurTable::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && GearToolTipText(header, pResult))
    return TRUE;
  if (header && header->idFrom == IDC_STB_LIST && header->code == XTLN_CELLCLICK) {
    const auto* click = reinterpret_cast<NMXTREELIST*>(lParam);
    // Only a click on the mark column of an item toggles it; clicks elsewhere in the list change
    // nothing but are still reported as handled.
    if (click->pItem && click->nCol == 3) {
      const bool marked = m_list.GetItemText(click->pItem, 3) == CString(kAddMark);
      m_list.SetItemText(click->pItem, 3, marked ? u"" : kAddMark);
    }
    *pResult = 1;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CdlgSpurTable::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_GEAR_HELP) {
    ShowGearHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CdlgSpurTable::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(kHelpTopic, nullptr);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    // The base class handles the message first, and its result is kept to be returned after the
    // toolbar window is gone.
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    m_toolBar.DestroyWindow();
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CdlgSpurTable::OnOK() {
  CGearTableFrame frame;
  // Create has already told the user about a failure; returning here keeps the dialog open with
  // its entries.
  if (!frame.Create(GetSafeHwnd()))
    return;
  // The rollers are the fallback when none of the other three radios is checked.
  const int method = IsDlgButtonChecked(static_cast<int>(IDC_STB_CHORD_RADIO))         ? 1
                     : IsDlgButtonChecked(static_cast<int>(IDC_STB_MEAN_NORMAL_RADIO)) ? 2
                     : IsDlgButtonChecked(static_cast<int>(IDC_STB_NORMAL_RADIO))      ? 3
                                                                                       : 4;
  CxTreeListItem* optional = m_list.GetItemCount() > 0 ? m_list.GetItem(0) : nullptr;
  const bool withOptional = optional && m_list.GetItemText(optional, 3) == CString(kAddMark);
  // Seven common rows, one or two method rows and the pitch diameter: chord or rollers give 7 + 2
  // + 1 = 10, the normals 7 + 1 + 1 = 9. The marked parameter adds one more.
  const int rows = (method == 1 || method == 4 ? 10 : 9) + (withOptional ? 1 : 0);
  frame.Lay(rows);

  auto caption = [](UINT id) { return LoadKyrString(id); };
  frame.Row(0, caption(IDS_ROW_PITCH), u"m", Text(IDC_STB_MODULE));
  frame.Row(1, caption(IDS_ROW_TEETH), u"z", Text(IDC_STB_TEETH));
  // The doubled backslash leaves the characters \U+03B2, the code of the Greek beta, in the cell
  // text itself.
  frame.Row(2, caption(IDS_ROW_HELIX), u"\\U+03B2", Text(IDC_STB_HELIX));
  frame.Row(3, caption(IDS_ROW_DIRECTION), u"-", Text(IDC_STB_DIRECTION));
  frame.Row(4, caption(IDS_ROW_RACK), u"-", Text(IDC_STB_RACK));
  frame.Row(5, caption(IDS_ROW_DISPLACEMENT), u"x", Text(IDC_STB_DISPLACEMENT));
  frame.Row(6, caption(IDS_ROW_ACCURACY), u"-", Text(IDC_STB_ACCURACY));
  // Index of the last method row; the pitch diameter follows it, and a main line is drawn under
  // it.
  int lastControl = 7;
  switch (method) {
  case 1:
    // WithDeviations takes the upper deviation first, so the maximum control is passed before the
    // minimum.
    frame.Row(7, caption(IDS_ROW_CHORD), frame.Indexed(u"s", u"c"),
              frame.WithDeviations(Text(IDC_STB_CHORD), Text(IDC_STB_CHORD_MAX), Text(IDC_STB_CHORD_MIN)));
    frame.Row(8, caption(IDS_ROW_CHORD_HEIGHT), frame.Indexed(u"h", u"c"), Text(IDC_STB_CHORD_HEIGHT));
    lastControl = 8;
    break;
  case 2:
    frame.Row(
        7, caption(IDS_ROW_MEAN_NORMAL), frame.Indexed(u"W", u"m"),
        frame.WithDeviations(Text(IDC_STB_MEAN_NORMAL), Text(IDC_STB_MEAN_NORMAL_MAX), Text(IDC_STB_MEAN_NORMAL_MIN)));
    break;
  case 3:
    frame.Row(7, caption(IDS_ROW_NORMAL), u"W",
              frame.WithDeviations(Text(IDC_STB_NORMAL), Text(IDC_STB_NORMAL_MAX), Text(IDC_STB_NORMAL_MIN)));
    break;
  default:
    frame.Row(7, caption(IDS_ROW_ROLLERS), u"M",
              frame.WithDeviations(Text(IDC_STB_ROLLERS), Text(IDC_STB_ROLLERS_MAX), Text(IDC_STB_ROLLERS_MIN)));
    frame.Row(8, caption(IDS_ROW_ROLLER_DIAMETER), u"D", Text(IDC_STB_ROLLER_DIAMETER));
    lastControl = 8;
    break;
  }
  frame.Row(lastControl + 1, caption(IDS_ROW_PITCH_DIAMETER), u"d", Text(IDC_STB_PITCH_DIAMETER));
  if (withOptional)
    frame.Row(rows - 1, m_list.GetItemText(optional, 1), u"", m_list.GetItemText(optional, 2));
  // The main lines separate the common rows, the method rows and the closing rows. For the chord
  // with the optional row they lie above row 0 and under rows 6, 8 and 10.
  frame.MainLineOnTop();
  frame.MainLineUnder(6);
  frame.MainLineUnder(lastControl);
  frame.MainLineUnder(rows - 1);
  // This must follow the last row and line, because the frame gives up its table here. A table
  // already in the holder is released, and the new one carries a reference for the caller.
  frame.HandOver(m_ppResult);
  SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDOK);
}

void CdlgSpurTable::OnCancel() {
  // The placement is saved on cancel as well, while the window and its list still exist.
  SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  CDialog::OnCancel();
}
