#include "BevelGear/BevelInitDialog.h"

#include "Dialogs/dlgToolBar.h"
#include "Resources/CogwiseBitmaps.h"
#include "Resources/resource.h"

#include <iterator>

using namespace BevelCalc;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// In the order they are stored.
const GearInitNumber kNumbers[] = {
    {IDC_BEVEL_INIT_BETA, u"Average angle of teeth inclination (deg)", P_BETA_n_i, kDegree},
    {IDC_BEVEL_INIT_RATIO, u"Ratio of gear transmission", P_u_i, 1},
    {IDC_BEVEL_INIT_N2, u"Rotation frequency of driven gear shaft (1/min)", P_n2_i, 1},
    {IDC_BEVEL_INIT_LIFE, u"Required resource (hour)", P_L_h_i, 1},
    {IDC_BEVEL_INIT_T2, u"Torque moment on driven gear shaft (Nm)", P_T2_i, 1},
    {IDC_BEVEL_INIT_C1, u"Number of gearings per one revolution of pinion/gear", P_c1_i, 1},
    {IDC_BEVEL_INIT_C2, u"Number of gearings per one revolution of pinion/gear", P_c2_i, 1},
    {IDC_BEVEL_INIT_TMAX, u"Divisibly of max moment of motor", P_T_max_T_nom_i, 1},
    {IDC_BEVEL_INIT_T_R2, u"Torque moment on driven gear shaft (Nm)", P_T_R2_i, 1},
    {IDC_BEVEL_INIT_N_R2, u"Rotation frequenct of driven gear shaft", P_n_R2_i, 1},
    {IDC_BEVEL_INIT_L_HR, u"Required resource (hour)", P_L_hR_i, 1},
    {IDC_BEVEL_INIT_SUM, u"Angle between axes (deg)", P_SUM_i, kDegree},
};

const GearInitCheck kChecks[] = {
    {IDC_BEVEL_INIT_POLISHED1, P_Polished1_i},  {IDC_BEVEL_INIT_POLISHED2, P_Polished2_i},
    {IDC_BEVEL_INIT_SWEEP1, P_Sweep1_i},        {IDC_BEVEL_INIT_SWEEP2, P_Sweep2_i},
    {IDC_BEVEL_INIT_MODIFIED, P_Modified_i},    {IDC_BEVEL_INIT_REVERSING, P_Reversing_i},
    {IDC_BEVEL_INIT_ALTITUDE, P_AltitudeCor_i}, {IDC_BEVEL_INIT_TANGENTIAL, P_TangentialCor_i},
    {IDC_BEVEL_INIT_REDUCING, P_Reducing_i},
};

constexpr UINT kGearTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_CIRCULAR};

} // namespace

const GearInitLayout kBevelInitLayout = {
    IDD_BEVEL_INIT,
    IDS_BEVEL_INIT_TITLE,
    u"dlgBevelGearInit",
    u"dlgBevelGearInitStatus",
    u"KYR_HELP_GEARS_BEVELCALC_INIT",
    IDC_BEVEL_INIT_GEAR_TYPE,
    kGearTypes,
    2,
    true,
    P_GearType_i,
    IDC_BEVEL_INIT_BETA,
    P_BETA_n_i,
    kNumbers,
    static_cast<int>(std::size(kNumbers)),
    IDC_BEVEL_INIT_LOADING,
    P_LoadingRegime_i,
    IDC_BEVEL_INIT_BEARINGS,
    P_BearingType_i,
    kChecks,
    static_cast<int>(std::size(kChecks)),
    {IDC_BEVEL_INIT_STEEL1, IDC_BEVEL_INIT_STEEL2},
    {IDC_BEVEL_INIT_STEEL1_BAR, IDC_BEVEL_INIT_STEEL2_BAR},
    {IDC_BEVEL_INIT_STEEL1_TEXT, IDC_BEVEL_INIT_STEEL2_TEXT},
    {IDC_BEVEL_INIT_CLEAN1, IDC_BEVEL_INIT_CLEAN2},
    {P_Clean1_i, P_Clean2_i},
    IDC_BEVEL_INIT_MORE,
    IDC_BEVEL_INIT_HELP,
    IDC_BEVEL_INIT_SCHEME,
    ID_SCHEME_BUTTON,
    kBevelSchemes,
    IDB_BEVEL_SCHEMES,
    75,
    P_Scheme_i,
    IDC_BEVEL_INIT_REVERSING,
    {IDC_BEVEL_INIT_N2, IDC_BEVEL_INIT_T2, IDC_BEVEL_INIT_LIFE},
    {IDC_BEVEL_INIT_N_R2, IDC_BEVEL_INIT_T_R2, IDC_BEVEL_INIT_L_HR},
    {IDC_BEVEL_INIT_POLISHED1, IDC_BEVEL_INIT_POLISHED2, IDC_BEVEL_INIT_SWEEP1, IDC_BEVEL_INIT_SWEEP2},
    {{P_Quality1_i, P_H_01_i, P_H_K1_i, P_SIG_Flimb1_i, P_Y_g1_i, P_Y_d1_i, P_S_F1_i, P_SIG_FSt1_i, P_SIG_T1_i, P_BM1_i,
      P_TT1_i, P_H_0U1_i, P_H_KU1_i, P_Comment1_i},
     {P_Quality2_i, P_H_02_i, P_H_K2_i, P_SIG_Flimb2_i, P_Y_g2_i, P_Y_d2_i, P_S_F2_i, P_SIG_FSt2_i, P_SIG_T2_i, P_BM2_i,
      P_TT2_i, P_H_0U2_i, P_H_KU2_i, P_Comment2_i}},
};

CdlgBevelInit::CdlgBevelInit(IKyBevelGearCalc* calculator, CWnd* parent)
    : CGearInitDialog(kBevelInitLayout, calculator, parent) {}
