#include "GearObject/BevelGearDialog.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearTable/BevelTableDialog.h"
#include "GearTable/GearTableFrame.h"
#include "GearTable/SpurTableDialog.h"
#include "Resources/resource.h"

#include <KyManagers.h>
#include <kycalcundefined.h>

#include <cmath>
#include <utility>

namespace {

constexpr const WCHAR* kKey = u"dlgBevelGear";
constexpr const WCHAR* kListKey = u"dlgBevelGearList";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_BEVELGEAR";
constexpr double kPi = 3.14159265358979323846;
constexpr double kToDegrees = 180 / kPi;
constexpr int kHost3d = 8192;
constexpr int kFixedArguments = 12;
constexpr int kFormArgument = 0;
constexpr int kHeadAngleArgument = 9;
constexpr int kCutterArgument = 10;
constexpr int kChoiceArgument = 11;

// Arguments 1 to 8 and their edits, with the labels the number checks name.
struct ArgumentEdit {
  UINT edit;
  const WCHAR* label;
};
constexpr ArgumentEdit kEdits[8] = {
    {IDC_BGR_SUM, u"Angle between axes"},
    {IDC_BGR_HELIX, u"Average angle of teeth inclination"},
    {IDC_BGR_PITCH, u"Pitch"},
    {IDC_BGR_TEETH, u"Number of teeth"},
    {IDC_BGR_WIDTH, u"Ring width"},
    {IDC_BGR_DISPLACEMENT, u"Coefficient of displacement"},
    {IDC_BGR_ADJACENT_TEETH, u"Teeth of adjacent gear"},
    {IDC_BGR_ADJACENT_DISPLACEMENT, u"Displacement of adjacent gear"},
};
constexpr ArgumentEdit kHeadAngle = {IDC_BGR_HEAD_ANGLE, u"Coefficient of tooth head angle"};
constexpr ArgumentEdit kCutter = {IDC_BGR_CUTTER, u"Nominal diameter of tooth-cutting head"};

// The form codes of the arguments and of the analyses, by combo entry.
constexpr int kFormCodes[3] = {1, 2, 4};
int FormOfCode(double code) { return code == 4 ? 2 : code == 2 ? 1 : 0; }

// The geometric analysis's inputs that "Table..." sets.
enum GeometryInput {
  kSum = 300,
  kBeta = 301,
  kZ1 = 302,
  kZ2 = 303,
  kModuleE = 304,
  kWidth = 305,
  kX1 = 312,
  kX2 = 313,
  kCogForm = 319,
  kGearType = 320,
  kModuleN = 333,
  kCutterDiameter = 336,
  kParent = 1010,
};
constexpr int kGeometryGearType = 320; // the tooth type, by id, of a geometric analysis

double ValueByName(IKyCalculator* analysis, const WCHAR* name) {
  KYRVariant value;
  if (FAILED(analysis->getValueByName(&value, name)))
    return KYRCLC_UNDEFINED;
  switch (value.GetType()) {
  case KYRVT_DOUBLE: return value.GetDouble();
  case KYRVT_INT: return value.GetInt();
  case KYRVT_BOOL: return value.GetBool() ? 1 : 0;
  default: return KYRCLC_UNDEFINED;
  }
}

KyrStringW DegreesText(double radians) {
  return GearValueText(IsUndefinedGearValue(radians) ? radians : radians * kToDegrees);
}

} // namespace

int ShowBevelGearDialog(int argc, EntityParam* args, const kyrWorkID& object) {
  GearResourceScope resources;
  HWND parent = GearDialogParent(nullptr);
  INT_PTR result = -1;
  {
    CdlgBevelGear dialog(argc, args, object, parent ? CWnd::FromHandle(parent) : nullptr);
    result = dialog.DoModal();
  }
  return static_cast<int>(result);
}

CdlgBevelGear::CdlgBevelGear(int argc, EntityParam* args, const kyrWorkID& object, CWnd* parent)
    : CKyrDialog(IDD_BEVEL_GEAR, parent), m_arguments(argc, args, kFixedArguments), m_object(object),
      m_menu(IDC_BGR_PITCH) {}

CdlgBevelGear::~CdlgBevelGear() {}

void CdlgBevelGear::DoDataExchange(CDataExchange* pDX) {
  CKyrDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BGR_LIST, m_list);
}

CString CdlgBevelGear::Text(UINT edit) const {
  CString text;
  GetDlgItemText(static_cast<int>(edit), text);
  return text;
}

void CdlgBevelGear::SetWritable(UINT edit, bool on) {
  SendDlgItemMessage(static_cast<int>(edit), EM_SETREADONLY, on ? FALSE : TRUE);
}

int CdlgBevelGear::Form() const {
  const auto form = static_cast<int>(SendDlgItemMessage(IDC_BGR_FORM, CB_GETCURSEL));
  return form >= 0 && form <= 2 ? form : 0;
}

void CdlgBevelGear::SetForm(int form) { SendDlgItemMessage(IDC_BGR_FORM, CB_SETCURSEL, static_cast<WPARAM>(form)); }

BOOL CdlgBevelGear::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  SetWindowText(LoadKyrString(IDS_BEVEL_GEAR_TITLE));
  if (!m_arguments.Sound()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_link.Open(IID_IKyBevelGearCalc);
  m_link.AddClass(IID_IKyBevelGearGeom);
  SetupGearArgumentList(m_list, this);

  SendDlgItemMessage(IDC_BGR_FORM, CB_RESETCONTENT);
  for (const WCHAR* form : {u"I", u"II", u"III"})
    SendDlgItemMessage(IDC_BGR_FORM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(form));
  const EntityParam& code = m_arguments[kFormArgument];
  SetForm(code.m_nType == KYRPARAM_NUMBER ? FormOfCode(code.m_dValue)
          : code.m_nType == KYRPARAM_TEXT ? FormOfCode(ParseReal(code.m_strText))
                                          : 0);
  for (int i = 0; i < 8; ++i)
    m_arguments.Show(*this, i + 1, kEdits[i].edit);
  m_arguments.Show(*this, kHeadAngleArgument, kHeadAngle.edit);
  m_arguments.Show(*this, kCutterArgument, kCutter.edit);
  m_keptHeadAngle = CString(m_arguments.Shown(kHeadAngleArgument));
  m_keptCutter = CString(m_arguments.Shown(kCutterArgument));
  const EntityParam& choice = m_arguments[kChoiceArgument];
  const bool pinion = choice.m_nType == KYRPARAM_NUMBER && choice.m_dValue == 1;
  CheckRadioButton(static_cast<int>(IDC_BGR_PINION), static_cast<int>(IDC_BGR_GEAR),
                   static_cast<int>(pinion ? IDC_BGR_PINION : IDC_BGR_GEAR));
  m_arguments.FillList(m_list);
  // The list's columns exist now, so their widths can be restored.
  InitGearDialog(*this, IDD_BEVEL_GEAR, IDS_BEVEL_GEAR_TITLE, kKey, GearLayout::Extended, &m_list, kListKey);

  m_link.Fill(*this, IDC_BGR_ANALYSIS);
  OnToothForm();
  OnSpiralAngle();
  SelectAnalysis(GearLinkedAnalysis(m_object));

  CreateSingleButtonToolbar(m_bar, this, IDC_BGR_BAR, kImageHelp, ID_GEAR_HELP, nullptr);
  CreateSingleButtonToolbar(m_pickBar, this, IDC_BGR_PICK_BAR, kImagePickAnalysis, ID_PICK_ANALYSIS, nullptr);
  m_menu.Create();
  if (gpKyContext && gpKyContext->getHostType() == kHost3d)
    GetDlgItem(static_cast<int>(IDC_BGR_TABLE))->EnableWindow(FALSE);
  return TRUE;
}

// ---- The analysis ----

void CdlgBevelGear::SelectAnalysis(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id) || !m_link.Select(*this, IDC_BGR_ANALYSIS, id))
    SelectNoAnalysis(*this, IDC_BGR_ANALYSIS);
  OnSelchangeAnalysis();
}

void CdlgBevelGear::OnSelchangeAnalysis() {
  if (kyrIsNullWorkID(m_link.Selected(*this, IDC_BGR_ANALYSIS))) {
    for (const ArgumentEdit& e : kEdits)
      SetWritable(e.edit, true);
    SetWritable(kHeadAngle.edit, true);
    SetWritable(kCutter.edit, true);
    CheckDlgButton(static_cast<int>(IDC_BGR_PINION), BST_UNCHECKED);
    CheckDlgButton(static_cast<int>(IDC_BGR_GEAR), BST_UNCHECKED);
    GetDlgItem(static_cast<int>(IDC_BGR_PINION))->EnableWindow(FALSE);
    GetDlgItem(static_cast<int>(IDC_BGR_GEAR))->EnableWindow(FALSE);
    OnToothForm();
    OnSpiralAngle();
    return;
  }
  GetDlgItem(static_cast<int>(IDC_BGR_PINION))->EnableWindow(TRUE);
  GetDlgItem(static_cast<int>(IDC_BGR_GEAR))->EnableWindow(TRUE);
  if (!IsDlgButtonChecked(static_cast<int>(IDC_BGR_PINION)) && !IsDlgButtonChecked(static_cast<int>(IDC_BGR_GEAR)))
    CheckRadioButton(static_cast<int>(IDC_BGR_PINION), static_cast<int>(IDC_BGR_GEAR),
                     static_cast<int>(IDC_BGR_PINION));
  TakeFromAnalysis(IsDlgButtonChecked(static_cast<int>(IDC_BGR_PINION)) != 0);
}

void CdlgBevelGear::TakeFromAnalysis(bool pinion) {
  const kyrWorkID id = m_link.Selected(*this, IDC_BGR_ANALYSIS);
  if (kyrIsNullWorkID(id))
    return;
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  const bool geometric = analysis->getClassId() == IID_IKyBevelGearGeom;
  const double type = ValueByName(analysis, u"kyr_GearType_i");
  const bool circular = type != 0 && !IsUndefinedGearValue(type);
  auto show = [this](UINT edit, const WCHAR* text) {
    SetDlgItemText(static_cast<int>(edit), text);
    SetWritable(edit, false);
  };
  auto value = [&analysis](const WCHAR* name) { return ValueByName(analysis, name); };
  const WCHAR* mine = pinion ? u"1" : u"2";
  const WCHAR* other = pinion ? u"2" : u"1";
  auto named = [](const WCHAR* stem, const WCHAR* wheel, const WCHAR* tail) {
    KyrStringW name(stem);
    name += wheel;
    name += tail;
    return name;
  };

  show(IDC_BGR_PITCH, GearValueText(value(circular ? u"kyr_m_n" : geometric ? u"kyr_m_e_i" : u"kyr_m_e")));
  show(IDC_BGR_HELIX, circular ? DegreesText(value(geometric ? u"kyr_BETA_n" : u"kyr_BETA_n_i")) : KyrStringW(u"0"));
  show(IDC_BGR_SUM, DegreesText(value(u"kyr_SUM_i")));
  const WCHAR* teethTail = geometric ? u"_i" : u"";
  show(IDC_BGR_TEETH, GearValueText(value(named(u"kyr_z", mine, teethTail))));
  show(IDC_BGR_WIDTH, GearValueText(value(geometric ? u"kyr_b_i" : u"kyr_b")));
  show(IDC_BGR_DISPLACEMENT, GearValueText(value(named(u"kyr_x", mine, u""))));
  show(IDC_BGR_ADJACENT_TEETH, GearValueText(value(named(u"kyr_z", other, teethTail))));
  show(IDC_BGR_ADJACENT_DISPLACEMENT, GearValueText(value(named(u"kyr_x", other, u""))));

  int form = 0;
  if (geometric) {
    show(kHeadAngle.edit, circular ? GearValueText(value(named(u"kyr_K_a", mine, u""))) : KyrStringW(u"1"));
    show(kCutter.edit, GearValueText(value(u"kyr_d_0_i")));
    // What the analysis shows is what form II keeps.
    m_keptHeadAngle = Text(kHeadAngle.edit);
    m_keptCutter = Text(kCutter.edit);
    form = FormOfCode(value(u"kyr_CogForm_i"));
    GetDlgItem(static_cast<int>(IDC_BGR_FORM))->EnableWindow(FALSE);
  } else {
    SetWritable(kHeadAngle.edit, true);
    SetWritable(kCutter.edit, true);
    GetDlgItem(static_cast<int>(IDC_BGR_FORM))->EnableWindow(circular);
  }
  SetForm(form);
  OnToothForm();
}

void CdlgBevelGear::OnToothForm() {
  if (Form() == 1) {
    const kyrWorkID id = m_link.Selected(*this, IDC_BGR_ANALYSIS);
    MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis;
    if (!kyrIsNullWorkID(id))
      analysis = m_link.Analysis(id);
    if (!analysis || analysis->getClassId() == IID_IKyBevelGearCalc) {
      SetWritable(kHeadAngle.edit, true);
      SetWritable(kCutter.edit, true);
    }
    SetDlgItemText(static_cast<int>(kHeadAngle.edit), m_keptHeadAngle);
    SetDlgItemText(static_cast<int>(kCutter.edit), m_keptCutter);
    return;
  }
  const CString none(LoadKyrString(IDS_VALUE_UNDEFINED));
  for (auto [edit, kept] : {std::pair{kHeadAngle.edit, &m_keptHeadAngle}, std::pair{kCutter.edit, &m_keptCutter}}) {
    SetWritable(edit, false);
    const CString text = Text(edit);
    if (text != none)
      *kept = text;
    SetDlgItemText(static_cast<int>(edit), none);
  }
}

void CdlgBevelGear::OnSpiralAngle() {
  if (ParseReal(Text(IDC_BGR_HELIX)) == 0) {
    SetForm(0);
    GetDlgItem(static_cast<int>(IDC_BGR_FORM))->EnableWindow(FALSE);
    OnToothForm();
  } else if (kyrIsNullWorkID(m_link.Selected(*this, IDC_BGR_ANALYSIS))) {
    GetDlgItem(static_cast<int>(IDC_BGR_FORM))->EnableWindow(TRUE);
  }
}

void CdlgBevelGear::OnPickAnalysis() {
  kyrWorkID chosen = m_link.Selected(*this, IDC_BGR_ANALYSIS);
  if (m_link.Pick(*this, IDC_BGR_ANALYSIS, chosen))
    SelectAnalysis(chosen);
}

// ---- The table ----

MComQIPtr<IKyCalculator, &IID_IKyCalculator> CdlgBevelGear::CreateGeometry(const kyrWorkID& strength) {
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> none;
  if (::MessageBoxW(GetSafeHwnd(), LoadKyrString(IDS_TABLE_NEEDS_GEOMETRY), GearMessageCaption(),
                    MB_ICONQUESTION | MB_YESNO) != IDYES)
    return none;

  // Every value the analysis takes is checked before anything is made.
  auto refuse = [this](UINT edit, UINT message, const WCHAR* label) {
    KyrStringW text;
    text.Format(LoadKyrString(message), label);
    if (message == IDS_ERR_PARAM_NO_VALUE) { // a refusal of incorrect data says so first
      KyrStringW full = LoadKyrString(IDS_ERR_INCORRECT_DATA);
      full += u" ";
      full += text;
      text = full;
    }
    GearMessageBox(GetSafeHwnd(), text, true);
    if (CWnd* control = GetDlgItem(static_cast<int>(edit)))
      control->SetFocus();
  };
  const CString undefined(LoadKyrString(IDS_VALUE_UNDEFINED));
  const int form = Form();
  double values[8] = {};
  for (int i = 0; i < 8; ++i) {
    const CString text = Text(kEdits[i].edit);
    if (text == undefined) {
      refuse(kEdits[i].edit, IDS_ERR_PARAM_NO_VALUE, kEdits[i].label);
      return none;
    }
    if (!IsRealText(text)) {
      refuse(kEdits[i].edit, IDS_FIELD_NOT_A_NUMBER, kEdits[i].label);
      return none;
    }
    values[i] = ParseReal(text);
  }
  for (const int teeth : {3, 6}) {
    const double z = values[teeth];
    if (!(z >= 1) || z != std::floor(z) || z > 100000) {
      refuse(kEdits[teeth].edit, IDS_TEETH_NOT_WHOLE, kEdits[teeth].label);
      return none;
    }
  }
  double cutter = 0;
  if (form == 1) {
    const CString text = Text(kCutter.edit);
    if (text == undefined) {
      refuse(kCutter.edit, IDS_ERR_PARAM_NO_VALUE, kCutter.label);
      return none;
    }
    if (!IsRealText(text)) {
      refuse(kCutter.edit, IDS_FIELD_NOT_A_NUMBER, kCutter.label);
      return none;
    }
    cutter = ParseReal(text);
  }
  const double sum = values[0];
  const double helix = values[1];
  const double pitch = values[2];
  int teeth = static_cast<int>(values[3]);
  const double width = values[4];
  double displacement = values[5];
  int adjacentTeeth = static_cast<int>(values[6]);
  double adjacentDisplacement = values[7];
  // The analysis's wheel 1 is the one with fewer teeth.
  const bool swapped = teeth > adjacentTeeth;
  if (swapped) {
    std::swap(teeth, adjacentTeeth);
    std::swap(displacement, adjacentDisplacement);
  }

  IKyObject* object = nullptr;
  if (gpKyObjManager)
    gpKyObjManager->createObject(&object, IID_IKyBevelGearGeom, 0);
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> geometry(object);
  if (object)
    object->Release();
  if (!geometry)
    return none;
  const bool circular = helix != 0;
  geometry->setValue(KYRVariant(static_cast<LONG>(circular ? 3 : 0)), kGearType);
  geometry->setValue(KYRVariant(static_cast<LONG>(kFormCodes[form])), kCogForm);
  geometry->setValue(KYRVariant(sum / kToDegrees), kSum);
  geometry->setValue(KYRVariant(helix / kToDegrees), kBeta);
  geometry->setValue(KYRVariant(width), kWidth);
  if (form == 1)
    geometry->setValue(KYRVariant(cutter), kCutterDiameter);
  geometry->setValue(KYRVariant(pitch), circular ? kModuleN : kModuleE);
  geometry->setValue(KYRVariant(static_cast<LONG>(teeth)), kZ1);
  geometry->setValue(KYRVariant(static_cast<LONG>(adjacentTeeth)), kZ2);
  geometry->setValue(KYRVariant(displacement), kX1);
  geometry->setValue(KYRVariant(adjacentDisplacement), kX2);
  geometry->setValue(KYRVariant(strength), kParent);

  BeginPick();
  ShowWindow(SW_HIDE);
  kyrWorkID added;
  const int run = geometry->runAnalysis(GetSafeHwnd());
  const HRESULT hr = run == 0 ? m_link.Add(geometry, added) : E_ABORT;
  ShowWindow(SW_SHOW);
  EndPick();
  // A cancelled or failed run, or one the registry refuses, leaves nothing behind.
  if (FAILED(hr))
    return none;

  m_link.Fill(*this, IDC_BGR_ANALYSIS);
  SelectAnalysis(added);
  if (swapped) {
    CheckRadioButton(static_cast<int>(IDC_BGR_PINION), static_cast<int>(IDC_BGR_GEAR), static_cast<int>(IDC_BGR_GEAR));
    TakeFromAnalysis(false);
  }
  return m_link.Analysis(added);
}

void CdlgBevelGear::OnTable() {
  const kyrWorkID id = m_link.Selected(*this, IDC_BGR_ANALYSIS);
  if (kyrIsNullWorkID(id))
    return;
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  if (analysis->getClassId() == IID_IKyBevelGearCalc)
    analysis = CreateGeometry(id);
  if (!analysis || analysis->getClassId() != IID_IKyBevelGearGeom)
    return;
  MComQIPtr<IKyGearCalculator, &IID_IKyGearCalculator> geometry(static_cast<IKyCalculator*>(analysis));
  if (!geometry)
    return;
  const double type = GearCalculatorValue(analysis, kGeometryGearType);
  const bool circular = type != 0 && !IsUndefinedGearValue(type);
  const bool pinion = IsDlgButtonChecked(static_cast<int>(IDC_BGR_PINION)) != 0;
  IKyTable* table = nullptr;
  INT_PTR result = IDCANCEL;
  if (circular) {
    CdlgBevelCTable dialog(&table, geometry, pinion, this);
    result = dialog.DoModal();
  } else {
    CdlgBevelSTable dialog(&table, geometry, pinion, this);
    result = dialog.DoModal();
  }
  if (result == IDOK)
    PlaceGearTable(*this, table);
  if (table)
    table->Release();
}

// ---- Messages ----

BOOL CdlgBevelGear::PreTranslateMessage(MSG* pMsg) {
  if (m_menu.PreTranslate(*this, pMsg))
    return TRUE;
  return CKyrDialog::PreTranslateMessage(pMsg);
}

BOOL CdlgBevelGear::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (m_menu.Command(*this, id))
    return TRUE;
  switch (id) {
  case ID_GEAR_HELP: ShowGearHelp(kHelpTopic, GetSafeHwnd()); return TRUE;
  case ID_PICK_ANALYSIS: OnPickAnalysis(); return TRUE;
  case IDC_BGR_TABLE:
    if (code == BN_CLICKED) {
      OnTable();
      return TRUE;
    }
    break;
  case IDC_BGR_PINION:
  case IDC_BGR_GEAR:
    if (code == BN_CLICKED) {
      TakeFromAnalysis(id == IDC_BGR_PINION);
      return TRUE;
    }
    break;
  case IDC_BGR_ANALYSIS:
    if (code == CBN_SELCHANGE) {
      OnSelchangeAnalysis();
      return TRUE;
    }
    break;
  case IDC_BGR_FORM:
    if (code == CBN_SELCHANGE) {
      OnToothForm();
      return TRUE;
    }
    break;
  case IDC_BGR_HELIX:
    if (code == EN_KILLFOCUS) {
      OnSpiralAngle();
      return TRUE;
    }
    break;
  default: break;
  }
  return CKyrDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelGear::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT tips[][2] = {{ID_PICK_ANALYSIS, IDS_TIP_ANALYSIS_WIZARD}, {ID_GEAR_HELP, IDS_TIP_HELP}};
    for (const auto& tip : tips)
      if (header->idFrom == tip[0]) {
        header->idFrom = tip[1];
        const BOOL shown = GearToolTipText(header, pResult);
        header->idFrom = tip[0];
        if (shown)
          return TRUE;
      }
  }
  return CKyrDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgBevelGear::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  }
  if (message == WM_DESTROY) {
    m_bar.DestroyWindow();
    m_pickBar.DestroyWindow();
    m_menu.Destroy();
  }
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// ---- Closing ----

bool CdlgBevelGear::CheckNumbers() {
  for (int i = 0; i < 8; ++i)
    if (!m_arguments.CheckEdit(*this, i + 1, kEdits[i].edit, kEdits[i].label))
      return false;
  // Arguments 9 and 10 are written for form II only.
  if (Form() == 1 && (!m_arguments.CheckEdit(*this, kHeadAngleArgument, kHeadAngle.edit, kHeadAngle.label) ||
                      !m_arguments.CheckEdit(*this, kCutterArgument, kCutter.edit, kCutter.label)))
    return false;
  return m_arguments.CheckList(*this, m_list);
}

void CdlgBevelGear::OnOK() {
  if (!m_arguments.Sound()) {
    EndDialog(IDCANCEL);
    return;
  }
  if (!CheckNumbers())
    return;
  const int form = Form();
  if (m_arguments.Writable(kFormArgument)) {
    KyrStringW code;
    code.Format(u"%d", kFormCodes[form]);
    StringToParserValue(code, m_arguments[kFormArgument]);
  }
  for (int i = 0; i < 8; ++i)
    m_arguments.WriteEdit(*this, i + 1, kEdits[i].edit);
  if (form == 1) {
    m_arguments.WriteEdit(*this, kHeadAngleArgument, kHeadAngle.edit);
    m_arguments.WriteEdit(*this, kCutterArgument, kCutter.edit);
  }
  m_arguments.WriteChoice(*this, kChoiceArgument, IDC_BGR_PINION, IDC_BGR_GEAR);
  m_arguments.WriteList(m_list);
  UpdateGearPart(m_object, m_link.Selected(*this, IDC_BGR_ANALYSIS),
                 IsDlgButtonChecked(static_cast<int>(IDC_BGR_PINION)) != 0);
  SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDOK);
}

void CdlgBevelGear::OnCancel() {
  if (m_arguments.Sound())
    SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDCANCEL);
}
