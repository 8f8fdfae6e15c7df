/*
 * Describes the spur design input dialog as tables for the shared CGearInitDialog and adds a popup
 * of ratios to one of its fields. The tables tie controls to parameter ids and reach the base
 * class through kSpurCalcLayout. OnInitDialog builds the popup once, a right click on the ratio
 * field opens it, and the chosen command comes back through OnCommand. Between those two,
 * m_popupEdit remembers which field the command is meant for.
 */
#include "SpurGear/SpurCalcDialog.h"

#include "Dialogs/DialogValues.h"
#include "Dialogs/dlgToolBar.h"
#include "Resources/CogwiseBitmaps.h"
#include "Resources/resource.h"
#include "SpurGear/KySpurGearIds.h"

#include <iterator>

using namespace SpurGearIds;

namespace {

// Radians in one degree. The calculation passes the helix angle straight to the sine and cosine,
// so it works in radians, while the other numbers below carry a factor of 1.
constexpr double kDegree = 3.14159265358979323846 / 180;

// In the order they are stored.
const GearInitNumber kNumbers[] = {
    {IDC_SPUR_CALC_BETA, u"Angle of teeth inclination", P_BETA_i, kDegree},
    {IDC_SPUR_CALC_RATIO, u"Ratio of gear transmission", P_u_i, 1},
    {IDC_SPUR_CALC_N2, u"Rotation frequency of driven gear shaft (1/min)", P_n2_i, 1},
    {IDC_SPUR_CALC_LIFE, u"Required resource (hour)", P_L_h_i, 1},
    {IDC_SPUR_CALC_T2, u"Torque moment on driven gear shaft (Nm)", P_T2_i, 1},
    {IDC_SPUR_CALC_X1, u"Coefficients of initial operating contour displacement by gear cutting", P_x1_i, 1},
    {IDC_SPUR_CALC_X2, u"Coefficients of initial operating contour displacement by gear cutting", P_x2_i, 1},
    {IDC_SPUR_CALC_C1, u"Number of teeth gearings per one revolution of gear", P_c1_i, 1},
    {IDC_SPUR_CALC_C2, u"Number of teeth gearings per one revolution of gear", P_c2_i, 1},
    {IDC_SPUR_CALC_TMAX, u"Divisibly of max moment of motor", P_T_max_T_nom_i, 1},
    {IDC_SPUR_CALC_T_R2, u"Torque moment on driven gear shaft (Nm)", P_T_R2_i, 1},
    {IDC_SPUR_CALC_N_R2, u"Rotation frequenct of driven gear shaft", P_n_R2_i, 1},
    {IDC_SPUR_CALC_L_HR, u"Required resource (hour)", P_L_hR_i, 1},
};

const GearInitCheck kChecks[] = {
    {IDC_SPUR_CALC_POLISHED1, P_Polished1_i}, {IDC_SPUR_CALC_POLISHED2, P_Polished2_i},
    {IDC_SPUR_CALC_SWEEP1, P_Sweep1_i},       {IDC_SPUR_CALC_SWEEP2, P_Sweep2_i},
    {IDC_SPUR_CALC_MODIFIED, P_Modified_i},   {IDC_SPUR_CALC_REVERSING, P_Reversing_i},
};

// kSpurCalcLayout gives the length of this list as a plain 3, so a type added here needs that
// number changed too.
constexpr UINT kGearTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE};

// A popup of one ratio series: "%g" items, a new column at every tenth.
template <size_t N> HMENU RatioSeries(const double (&values)[N], UINT first) {
  // If the menu cannot be created the loop is skipped and null is returned. The 21 values of the
  // first series fall into columns of 10, 10 and 1, and the 20 of the second into two full
  // columns.
  HMENU menu = ::CreatePopupMenu();
  for (size_t k = 0; menu && k < N; ++k)
    ::AppendMenuW(menu, MF_STRING | (k % 10 == 0 ? MF_MENUBARBREAK : 0), first + static_cast<UINT>(k),
                  FormatNumberG(values[k]));
  return menu;
}

bool IsRatioCommand(UINT command) {
  // Item k of a series has the command first + k, so each range ends just before first plus the
  // length of its array and grows with it.
  return (command >= ID_RATIO_SERIES1_FIRST && command < ID_RATIO_SERIES1_FIRST + std::size(kRatioSeries1)) ||
         (command >= ID_RATIO_SERIES2_FIRST && command < ID_RATIO_SERIES2_FIRST + std::size(kRatioSeries2));
}

} // namespace

// The initializers are positional and must keep the order of the fields of GearInitLayout. Paired
// entries list the pinion before the gear, and the speed, torque and life controls stand in the
// same order in the normal and the reversing group.
const GearInitLayout kSpurCalcLayout = {
    IDD_SPUR_CALC,
    IDS_SPUR_CALC_TITLE,
    u"dlgSpurGearCalc",
    u"dlgSpurGearCalcStatus",
    u"KYR_HELP_GEARS_SPURCALC_INIT",
    IDC_SPUR_CALC_GEAR_TYPE,
    kGearTypes,
    3,
    false,
    P_GearType_i,
    IDC_SPUR_CALC_BETA,
    P_BETA_i,
    kNumbers,
    static_cast<int>(std::size(kNumbers)),
    IDC_SPUR_CALC_LOADING,
    P_LoadingRegime_i,
    0,
    0,
    kChecks,
    static_cast<int>(std::size(kChecks)),
    {IDC_SPUR_CALC_STEEL1, IDC_SPUR_CALC_STEEL2},
    {IDC_SPUR_CALC_STEEL1_BAR, IDC_SPUR_CALC_STEEL2_BAR},
    {IDC_SPUR_CALC_STEEL1_TEXT, IDC_SPUR_CALC_STEEL2_TEXT},
    {IDC_SPUR_CALC_CLEAN1, IDC_SPUR_CALC_CLEAN2},
    {P_Clean1_i, P_Clean2_i},
    IDC_SPUR_CALC_MORE,
    IDC_SPUR_CALC_HELP,
    IDC_SPUR_CALC_SCHEME,
    ID_SPUR_SCHEME_BUTTON,
    kSpurSchemes,
    IDB_SPUR_SCHEMES,
    45,
    P_Scheme_i,
    IDC_SPUR_CALC_REVERSING,
    {IDC_SPUR_CALC_N2, IDC_SPUR_CALC_T2, IDC_SPUR_CALC_LIFE},
    {IDC_SPUR_CALC_N_R2, IDC_SPUR_CALC_T_R2, IDC_SPUR_CALC_L_HR},
    {IDC_SPUR_CALC_POLISHED1, IDC_SPUR_CALC_POLISHED2, IDC_SPUR_CALC_SWEEP1, IDC_SPUR_CALC_SWEEP2},
    {{P_Quality1_i, P_H_01_i, P_H_K1_i, P_SIG_Flimb1_i, P_Y_g1_i, P_Y_d1_i, P_S_F1_i, P_SIG_FSt1_i, P_SIG_T1_i, P_BM1_i,
      P_TT1_i, P_H_0U1_i, P_H_KU1_i, P_Comment1_i},
     {P_Quality2_i, P_H_02_i, P_H_K2_i, P_SIG_Flimb2_i, P_Y_g2_i, P_Y_d2_i, P_S_F2_i, P_SIG_FSt2_i, P_SIG_T2_i, P_BM2_i,
      P_TT2_i, P_H_0U2_i, P_H_KU2_i, P_Comment2_i}},
};

CdlgSpurCalc::CdlgSpurCalc(IKySpurGearCalc* calculator, CWnd* parent)
    : CGearInitDialog(kSpurCalcLayout, calculator, parent) {}

BOOL CdlgSpurCalc::OnInitDialog() {
  // The base class sets the dialog up first. If the edit menu cannot be created the dialog still
  // opens, just without the ratio popup.
  const BOOL result = CGearInitDialog::OnInitDialog();
  // Undo, separator, First series, Second series, separator, Cut, Copy, Paste, Delete,
  // separator, Select all.
  if (m_ratioMenu.CreateEditMenu()) {
    // The positions count from the menu as it stands after the insertion before, so these three
    // calls must stay in this order to give the layout described above.
    HMENU menu = m_ratioMenu.GetSafeHmenu();
    ::InsertMenuW(menu, 2, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(RatioSeries(kRatioSeries1, ID_RATIO_SERIES1_FIRST)),
                  LoadKyrString(IDS_SERIES1));
    ::InsertMenuW(menu, 3, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(RatioSeries(kRatioSeries2, ID_RATIO_SERIES2_FIRST)),
                  LoadKyrString(IDS_SERIES2));
    ::InsertMenuW(menu, 4, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  return result;
}

// Catches the right click before the edit control sees it and shows the ratio popup instead.
// Without a menu handle the click takes the normal route through the base class.
BOOL CdlgSpurCalc::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_RBUTTONDOWN && m_ratioMenu.GetSafeHmenu() &&
      pMsg->hwnd == ::GetDlgItem(GetSafeHwnd(), IDC_SPUR_CALC_RATIO)) {
    // Set before the popup opens, because the choice arrives later as a WM_COMMAND message and
    // OnCommand needs to know the field by then.
    m_popupEdit = IDC_SPUR_CALC_RATIO;
    CWnd* edit = GetDlgItem(IDC_SPUR_CALC_RATIO);
    // The click is not passed on to the edit, so the focus has to be moved there explicitly.
    edit->SetFocus();
    m_ratioMenu.UpdateEditMenu(edit);
    // TrackPopupMenu expects screen coordinates, which is what GetCursorPos delivers.
    POINT at{};
    ::GetCursorPos(&at);
    ::TrackPopupMenu(m_ratioMenu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, GetSafeHwnd(), nullptr);
    return TRUE;
  }
  return CGearInitDialog::PreTranslateMessage(pMsg);
}

BOOL CdlgSpurCalc::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  // Edit commands such as Cut or Paste are tried first, and only while a popup has set
  // m_popupEdit. Otherwise they go on to the base class.
  if (m_popupEdit && m_ratioMenu.ExecuteEditCommand(command, GetDlgItem(static_cast<int>(m_popupEdit)))) {
    m_popupEdit = 0;
    return TRUE;
  }
  // A ratio command that arrives with no field remembered is still consumed here, but changes
  // nothing.
  if (IsRatioCommand(command)) {
    if (CWnd* edit = m_popupEdit ? GetDlgItem(static_cast<int>(m_popupEdit)) : nullptr) {
      // The label of the menu item becomes the text of the field, so the number is not formatted a
      // second time. The command ID_RATIO_SERIES1_FIRST + 3, for example, enters 2.
      WCHAR text[32] = {};
      ::GetMenuStringW(m_ratioMenu.GetSafeHmenu(), command, text, 32, MF_BYCOMMAND);
      edit->SetWindowText(text);
    }
    m_popupEdit = 0;
    return TRUE;
  }
  return CGearInitDialog::OnCommand(wParam, lParam);
}

LRESULT CdlgSpurCalc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Destroying the menu also destroys the two series attached to it as submenus, so they need no
  // cleanup of their own.
  if (message == WM_DESTROY)
    m_ratioMenu.DestroyMenu();
  return CGearInitDialog::WindowProc(message, wParam, lParam);
}
