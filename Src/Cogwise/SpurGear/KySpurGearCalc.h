// CKySpurGearCalc: the design analysis of a one-stage cylindrical gear pair (straight,
// helical or herring-bone teeth). From the load, the ratio, the life, the kinematic
// scheme and the two gears' steels it chooses the module, the centre distance, the
// numbers of teeth, the displacements, the helix angle and the face widths, and
// checks the pair for contact and bending strength, also under peak load.
//
// Every parameter is a typed member; the pinion's and the gear's values of one
// quantity are the two elements of an array ([0] pinion, [1] gear). Reals without a
// value hold KYRCLC_UNDEFINED until the first calculation.
#pragma once

#include "GearMaterial.h"
#include "KyGearCalculator.h"

class IKySpurGearCalc : public virtual IKyGearCalculator {
public:
  IKySpurGearCalc() { addInterface(IID_IKySpurGearCalc, static_cast<IKySpurGearCalc*>(this)); }
};

// Result codes of the design calculation and of its edit checks.
inline constexpr HRESULT KYRCLC_E_SPUR_NO_HELIX_ANGLE = static_cast<HRESULT>(0x8004BA18u);
inline constexpr HRESULT KYRCLC_E_SPUR_TEETH_SUM_STEP = static_cast<HRESULT>(0x8004BA19u);
inline constexpr HRESULT KYRCLC_E_SPUR_TEETH_SUM_KEPT = static_cast<HRESULT>(0x8004BA1Au);
inline constexpr HRESULT KYRCLC_E_SPUR_DISPLACEMENT_SUM_KEPT = static_cast<HRESULT>(0x8004BA1Bu);
inline constexpr HRESULT KYRCLC_E_SPUR_NO_PRESSURE_ANGLE = static_cast<HRESULT>(0x8004BA22u);

class CKySpurGearCalc : public IKySpurGearCalc, public CKyGearCalculator {
public:
  // The class factory: a new calculator with its defaults through out (null without
  // memory); always S_OK.
  static HRESULT CreateInstance(IUnknown** out);

  CKySpurGearCalc();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_IKySpurGearCalc; }

  int ShowInitialDataDialog(HWND parent) override;
  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  IKyReportListPtr getReportVariables() override;
  HRESULT calculate(int fromId) override;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  HRESULT checkEdit(int id, const KYRVariant& value, const KYRVariant& second) override;
  bool getErrorText(KyrStringW* text, HRESULT code) override;
  bool isEditable(int id) override;

  // The working pressure angle and the working centre distance of a pair with teeth
  // sum z, displacement sum x, helix angle beta and module m, on the current profile
  // angle (id 220).
  void ComputeWorkingCenterDistance(double z, double x, double beta, double m, double& alphaTw, double& a) const;

  // The step at which calculate(fromId) starts: 1 for 0, 0 for an id that starts no
  // step (an input, 160 to 164, a reserved id, an unknown id).
  static int FirstStep(int fromId);
  static constexpr int kLastStep = 125;

private:
  bool Helical() const { return GearType_i != 0; }
  double SurfaceHb(int i) const;
  double SurfaceHrc(int i) const;
  double SurfaceHv(int i) const;
  // The member of a real parameter; null for another id.
  double* RealParam(int id);

  HRESULT RunSteps(int fromId);
  HRESULT Step(int step, int fromId);
  HRESULT TeethSumAndMesh();         // step 37
  HRESULT ContinueMesh(int fromId);  // step 38
  // Bisection of the helix angle from start within [8°, 40°] until the centre
  // distance of teeth sum z and displacement sum x is a_w.
  HRESULT FindHelixAngle(double z, double x, double start, double& beta, double& alphaTw) const;

  // ---- Inputs ----
  double u_i = 2.0;            // 167
  double n2_i = 200;           // 168
  double n_R2_i = 200;         // 181
  double T2_i = 600;           // 173
  double T_R2_i = 600;         // 175
  double L_h_i = 10000;        // 169
  double L_hR_i = 10000;       // 182
  double c_i[2] = {1.0, 1.0};  // 178, 179
  double x_i[2] = {0, 0};      // 176, 177
  double BETA_i = 0.2617993877991494; // 166: 15°
  double T_max_T_nom_i = 1.0;  // 180
  LONG LoadingRegime_i = 1;    // 172
  LONG GearType_i = 0;         // 165
  LONG Scheme_i = 8;           // 174, zero-based
  bool Reversing_i = false;    // 171
  bool Modified_i = true;      // 170
  bool Sweep_i[2] = {false, false};    // 187, 188: root included
  bool Polished_i[2] = {false, false}; // 183, 184
  bool Clean_i[2] = {false, false};    // 185, 186: finishing grinding
  GearMaterial m_materials[2];         // 189-214, 305, 306

  // ---- Results ----
  static constexpr double U = KYRCLC_UNDEFINED;
  double n1_f = U, n_R1_f = U, SIG_Hlim[2] = {U, U}, N_K[2] = {U, U}, N_KR[2] = {U, U}, N_Hlim[2] = {U, U};
  double N_Flim = U, MU_H = U, q_F[2] = {U, U}, MU_F[2] = {U, U}, N_FE[2] = {U, U}, N_FER[2] = {U, U};
  double N_HE[2] = {U, U}, Z_N[2] = {U, U}, S_H[2] = {U, U}, SIG_HPi_f[2] = {U, U}, SIG_HP_f = U;
  double Y_N[2] = {U, U}, Y_NR[2] = {U, U}, SIG_FPi_f[2] = {U, U};
  double a = U, K_d = U, PSI_bd_f = U, K_HBETA_f = U, d_w1_f = U, K_m = U, T1_f = U, T_R1_f = U, b_w_f = U;
  double m_f = U, m = U, EPS_BETA_f = U, BETA_f = U, a_w_f = U, a_w = U, x_SUM_f = U, z_SUM = U, a_tw = U;
  double x[2] = {U, U}, x_SUM = U, BETA = U, BETA_b = U, z[2] = {U, U}, a_t = U, x_min[2] = {U, U};
  double u = U, n1 = U, n_R1 = U, T1 = U, T_R1 = U, d_w[2] = {U, U}, b_w = U, PSI_bd = U, EPS_BETA = U;
  double b[2] = {U, U}, d[2] = {U, U}, DELTAy = U, d_a[2] = {U, U}, d_b[2] = {U, U}, a_ta[2] = {U, U};
  double S_ta[2] = {U, U}, EPS_a = U, EPS_y = U, v = U, Accuracy = U, F_t = U, F_r = U, F_a = U;
  double z_v[2] = {U, U}, Z_E = U, Z_H = U, Z_EPS = U, K_A = U, DEL_H = U, g_0 = U;
  double w_Hvmax = U, w_Hv_f = U, w_Hv = U, K_Hv = U, c = U, c_y = U, f_pb[2] = {U, U}, f_pbe = U;
  double y_a = U, a_a = U, K_HBETA = U, K_Ha_f = U, K_Ha = U, K_H = U, SIG_H = U, Z_R = U;
  double Z_v[2] = {U, U}, Z_X[2] = {U, U}, SIG_HP[2] = {U, U}, SIG_HP_pair = U, D_H = U, DEL_F = U;
  double w_Fvmax = U, w_Fv_f = U, w_Fv = U, K_Fv = U, K_FBETA = U, K_Fa = U, K_F = U;
  double Y_FS[2] = {U, U}, Y_BETA = U, Y_EPS = U, SIG_F[2] = {U, U}, Y_z[2] = {U, U}, Y_A[2] = {U, U};
  double Y_DEL[2] = {U, U}, Y_R[2] = {U, U}, Y_X[2] = {U, U}, SIG_FP[2] = {U, U}, D_F[2] = {U, U};
  double SIG_Hmax = U, SIG_HPmax[2] = {U, U}, D_Hmax[2] = {U, U}, SIG_Fmax[2] = {U, U};
  double Y_gSt[2] = {U, U}, Y_dSt[2] = {U, U}, S_FSt[2] = {U, U}, SIG_FPmax[2] = {U, U}, D_Fmax[2] = {U, U};
  double a_w_a = U, b_w_a = U, R_max_a = U, m_a = U, b_w_a2 = U;

  // ---- Framework rows ----
  double m_version = U; // 1000
  KyrStringW m_name;    // 1001
  KyrStringW m_comment; // 1006

  // The helix angle that step 37 hands to step 38.
  double m_stepBeta = U;
};
