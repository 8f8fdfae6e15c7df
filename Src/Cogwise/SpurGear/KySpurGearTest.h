// CKySpurGearTest: the validation analysis of a one-stage cylindrical gear pair whose
// geometry is fixed (teeth, module, centre distance, helix angle, face widths,
// displacements). It checks contact and bending strength, also under peak load, and
// computes the measurement data of the test gears: constant chord, common normal
// (span) and measurement over rollers, with their limit deviations.
//
// Every parameter is a typed member, those the design analysis has too in
// SpurPairStrength; the pinion's and the gear's values of one quantity are the two
// elements of an array ([0] pinion, [1] gear).
#pragma once

#include "Accuracy/AccuracyGrade.h"
#include "Calculator/KyGearCalculator.h"
#include "SpurGear/SpurGearCommon.h"

class IKySpurGearTest : public virtual IKyGearCalculator {
public:
  IKySpurGearTest() { addInterface(IID_IKySpurGearTest, static_cast<IKySpurGearTest*>(this)); }
};

class CKySpurGearTest : public IKySpurGearTest, public CKyGearCalculator, private SpurPairStrength {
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
  HRESULT CheckInputs() override;
  KyInputRules InputRules() const override;
  KyrStringW BuildWarnings() override;
  std::span<const int> HeldResults() const override;
  // A gear whose measurement over rollers is not recommended (no roller touches its flanks
  // where it should) has no roller contact diameter, size over rollers or its deviations.
  UINT NoValueReason(int id) override;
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

protected:
  // The accuracy record: the grades the run looks up lie inside the tolerance tables.
  HRESULT JudgeInput(int id) override;
  bool IsRunInput(int id) override;
  void ReadSpurInput(int id) override { ReadInput(id); }

private:
  double* RealParam(int id);
  bool* FlagParam(int id); // the flag inputs
  KyResultFlag* ResultFlag(int id);

  // The mesh the shared strength steps work on: the geometry inputs, each read as a step uses it.
  double MeshModule() const override { return m_i; }
  double MeshAccuracy() const override { return Acc; }
  double MeshCentreDistance() const override { return a_w_i; }
  double MeshHelix() const override { return HelixAngle(); }
  double MeshShift(int i) const override { return x_i[i]; }
  double MeshTeeth(int i) const override { return z_i[i]; }
  double MeshWidth(int i) const override { return b_i[i]; }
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

  // ---- Inputs of its own ----
  SpurInput<double> z_i[2] = {{this, SpurGearIds::P_z1_i, 21}, {this, SpurGearIds::P_z2_i, 42}};
  SpurInput<double> b_i[2] = {{this, SpurGearIds::P_b1_i, 55}, {this, SpurGearIds::P_b2_i, 51}};
  SpurInput<double> x_i[2] = {{this, SpurGearIds::P_x1_i, 0.17}, {this, SpurGearIds::P_x2_i, 0}};
  SpurInput<double> m_i{this, SpurGearIds::P_m_i, 3};
  SpurInput<double> a_w_i{this, SpurGearIds::P_a_w_i, 95};
  AccuracyGrade Accuracy_i{}; // 235, read where step 39 takes it over (ReadInput)
  SpurInput<bool> AutoAcc_i{this, SpurGearIds::P_AutoAcc_i, true};
  SpurInput<double> h_g_i{this, SpurGearIds::P_h_star_g_i, 0.45}; // "kyr_h*_g_i"

  // ---- Results of its own ----
  double Acc = U;          // 83
  AccuracyGrade FullAcc{}; // 308
  // Measurement data.
  double h_a_star = U; // 309 "kyr_h*_a"
  double p_a = U, p_x = U, p_z[2] = {U, U}, s_n[2] = {U, U}, RO_a[2] = {U, U}, RO_p[2] = {U, U};
  double s_c[2] = {U, U}, s_c_min[2] = {U, U}, s_c_max[2] = {U, U}, h_a[2] = {U, U}, RO_s[2] = {U, U};
  KyResultFlag s_c_Valid[2]; // 336, 337
  double COSa_x[2] = {U, U}, z_W_f[2] = {U, U}, W_f[2] = {U, U}, RO_w[2] = {U, U}, z_W[2] = {U, U};
  double W[2] = {U, U}, W_min[2] = {U, U}, W_max[2] = {U, U}, W_m[2] = {U, U}, W_m_min[2] = {U, U};
  double W_m_max[2] = {U, U};
  KyResultFlag W_Valid[2]; // 352, 353
  double D_f[2] = {U, U}, D_s[2] = {U, U}, a_D_f[2] = {U, U}, D[2] = {U, U}, a_D[2] = {U, U};
  double RO_M[2] = {U, U};
  KyResultFlag M_Valid[2]; // 363, 364
  double d_D[2] = {U, U}, M[2] = {U, U}, M_min[2] = {U, U}, M_max[2] = {U, U};

  // ---- Framework rows ----
  double m_version = U; // 1000
  KyrStringW m_name;    // 1001
  KyrStringW m_comment; // 1006
  kyrWorkID m_parentId; // 1010

  // The common normal deviations of the pinion and the gear once a run has looked
  // them up (steps 116 and 118), for the average-length limits that follow.
  double m_normal[2][4] = {};
  bool m_normalLooked[2] = {false, false};
};
