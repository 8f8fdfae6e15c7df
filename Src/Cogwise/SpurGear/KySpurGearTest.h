// CKySpurGearTest: the validation analysis of a one-stage cylindrical gear pair whose
// geometry is fixed (teeth, module, centre distance, helix angle, face widths,
// displacements). It checks contact and bending strength, also under peak load, and
// computes the measurement data of the test gears: constant chord, common normal
// (span) and measurement over rollers, with their limit deviations.
//
// Every parameter is a typed member; the pinion's and the gear's values of one
// quantity are the two elements of an array ([0] pinion, [1] gear).
#pragma once

#include "AccuracyGrade.h"
#include "GearMaterial.h"
#include "KyGearCalculator.h"

class IKySpurGearTest : public virtual IKyGearCalculator {
public:
  IKySpurGearTest() { addInterface(IID_IKySpurGearTest, static_cast<IKySpurGearTest*>(this)); }
};

class CKySpurGearTest : public IKySpurGearTest, public CKyGearCalculator {
public:
  // The class factory: a new calculator with its defaults through out (null without
  // memory); always S_OK.
  static HRESULT CreateInstance(IUnknown** out);

  CKySpurGearTest();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_IKySpurGearTest; }

  int ShowInitialDataDialog(HWND parent) override;
  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  IKyReportListPtr getReportVariables() override;
  HRESULT calculate(int fromId) override;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  HRESULT checkEdit(int, const KYRVariant&, const KYRVariant&) override { return S_OK; }
  bool isEditable(int id) override;

  // The step at which calculate(fromId) starts: 1 for 0, 0 for an id that starts no
  // step (an input, a framework id, the accuracy record, the recommendations, the
  // span radii, the last step's values, an unknown id).
  static int FirstStep(int fromId);
  static constexpr int kLastStep = 127;

  // The measuring roller diameters (mm), ascending.
  static const double* RollerDiameters();

private:
  bool Helical() const { return GearType_i != 0; }
  double SurfaceHb(int i) const;
  double SurfaceHrc(int i) const;
  double SurfaceHv(int i) const;
  double* RealParam(int id);
  bool* FlagParam(int id);

  HRESULT RunSteps(int fromId);
  void Step(int step);
  void StrengthStep(int step);    // 1-99
  void MeasurementStep(int step); // 100-127
  void SpanSearch(int i);
  void RollerSearch(int i);
  void CommonNormalLimits(int i, bool lookedUp);
  void AverageNormalLimits(int i);
  void RollerLimits(int i);
  void ChordLimits(int i);

  // ---- Inputs ----
  double z_i[2] = {21, 42};   // 230, 231
  double b_i[2] = {55, 51};   // 233, 234
  double n2_i = 200;          // 168
  double n_R2_i = 200;        // 181
  double T2_i = 600;          // 173
  double T_R2_i = 600;        // 175
  double L_h_i = 10000;       // 169
  double L_hR_i = 10000;      // 182
  double c_i[2] = {1, 1};     // 178, 179
  double x_i[2] = {0.17, 0};  // 176, 177
  double BETA_i = 0.2617993877991494; // 166: 15°
  double m_i = 3;             // 232
  double a_w_i = 95;          // 229
  double T_max_T_nom_i = 1;   // 180
  AccuracyGrade Accuracy_i{}; // 235
  bool AutoAcc_i = true;      // 307
  LONG LoadingRegime_i = 1;   // 172
  LONG GearType_i = 0;        // 165
  LONG Scheme_i = 8;          // 174
  bool Reversing_i = false;   // 171
  bool Modified_i = true;     // 170
  double h_g_i = 0.45;        // 390 "kyr_h*_g_i"
  bool Sweep_i[2] = {false, false};    // 187, 188
  bool Polished_i[2] = {false, false}; // 183, 184
  bool Clean_i[2] = {false, false};    // 185, 186
  GearMaterial m_materials[2];         // 189-214, 305, 306

  // ---- Results ----
  static constexpr double U = KYRCLC_UNDEFINED;
  double u = U, n1 = U, n_R1 = U, SIG_Hlim[2] = {U, U}, N_K[2] = {U, U}, N_KR[2] = {U, U};
  double N_Hlim[2] = {U, U}, N_Flim = U, MU_H = U, q_F[2] = {U, U}, MU_F[2] = {U, U}, N_FE[2] = {U, U};
  double N_FER[2] = {U, U}, N_HE[2] = {U, U}, Z_N[2] = {U, U}, S_H[2] = {U, U}, Y_N[2] = {U, U};
  double Y_NR[2] = {U, U}, a = U, T1 = U, T_R1 = U, x_SUM = U, z_SUM = U, BETA_b = U, a_t = U;
  double d_w[2] = {U, U}, b_w = U, PSI_bd = U, EPS_BETA = U, d[2] = {U, U}, a_tw = U, DELTAy = U;
  double d_a[2] = {U, U}, d_b[2] = {U, U}, a_ta[2] = {U, U}, EPS_a = U, EPS_y = U, v = U, Acc = U;
  AccuracyGrade FullAcc{}; // 308
  double F_t = U, F_r = U, F_a = U, z_v[2] = {U, U}, Z_E = U, Z_H = U, Z_EPS = U, K_A = U, DEL_H = U;
  double g_0 = U, w_Hvmax = U, w_Hv_f = U, w_Hv = U, K_Hv = U, c = U, c_y = U, f_pb[2] = {U, U};
  double f_pbe = U, y_a = U, a_a = U, K_HBETA = U, K_Ha_f = U, K_Ha = U, K_H = U, SIG_H = U, Z_R = U;
  double Z_v[2] = {U, U}, Z_X[2] = {U, U}, SIG_HP[2] = {U, U}, SIG_HP_pair = U, D_H = U, DEL_F = U;
  double w_Fvmax = U, w_Fv_f = U, w_Fv = U, K_Fv = U, K_FBETA = U, K_Fa = U, K_F = U, Y_FS[2] = {U, U};
  double Y_BETA = U, Y_EPS = U, SIG_F[2] = {U, U}, Y_z[2] = {U, U}, Y_A[2] = {U, U}, Y_DEL[2] = {U, U};
  double Y_R[2] = {U, U}, Y_X[2] = {U, U}, SIG_FP[2] = {U, U}, D_F[2] = {U, U}, SIG_Hmax = U;
  double SIG_HPmax[2] = {U, U}, D_Hmax[2] = {U, U}, SIG_Fmax[2] = {U, U}, Y_gSt[2] = {U, U};
  double Y_dSt[2] = {U, U}, S_FSt[2] = {U, U}, SIG_FPmax[2] = {U, U}, D_Fmax[2] = {U, U};
  double a_w_a = U, b_w_a = U, R_max_a = U, m_a = U, b_w_a2 = U;
  // Measurement data.
  double h_a_star = U; // 309 "kyr_h*_a"
  double p_a = U, p_x = U, p_z[2] = {U, U}, s_n[2] = {U, U}, RO_a[2] = {U, U}, RO_p[2] = {U, U};
  double s_c[2] = {U, U}, s_c_min[2] = {U, U}, s_c_max[2] = {U, U}, h_a[2] = {U, U}, RO_s[2] = {U, U};
  bool s_c_Valid[2] = {false, false}; // 336, 337
  double COSa_x[2] = {U, U}, z_W_f[2] = {U, U}, W_f[2] = {U, U}, RO_w[2] = {U, U}, z_W[2] = {U, U};
  double W[2] = {U, U}, W_min[2] = {U, U}, W_max[2] = {U, U}, W_m[2] = {U, U}, W_m_min[2] = {U, U};
  double W_m_max[2] = {U, U};
  bool W_Valid[2] = {false, false}; // 352, 353
  double D_f[2] = {U, U}, D_s[2] = {U, U}, a_D_f[2] = {U, U}, D[2] = {U, U}, a_D[2] = {U, U};
  double RO_M[2] = {U, U};
  bool M_Valid[2] = {false, false}; // 363, 364
  double d_D[2] = {U, U}, M[2] = {U, U}, M_min[2] = {U, U}, M_max[2] = {U, U};

  // ---- Framework rows ----
  double m_version = U;  // 1000
  KyrStringW m_name;     // 1001
  KyrStringW m_comment;  // 1006
  kyrWorkID m_parentId;  // 1010

  // The common normal deviations of the pinion and the gear once a run has looked
  // them up (steps 116 and 118), for the average-length limits that follow.
  double m_normal[2][4] = {};
  bool m_normalLooked[2] = {false, false};
};
