/*
 * Holds what the design and the validation analysis of a spur pair have in common: access to the
 * two steels, the table from parameter ids to members, and the numbered life and stress steps. A
 * step leaves its result in members that later steps read, so the steps must run in ascending
 * order. In the two-element arrays index 0 is the pinion and 1 the gear. The steps take steel data
 * mostly through small getters, which pass the parameter id to Read before they return the field,
 * and ask for the sizes of the pair through the Mesh functions.
 */
#include "SpurGear/SpurGearCommon.h"

#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "Materials/GearMaterialManager.h"
#include "SpurGear/KySpurGearIds.h"

#include <algorithm>
#include <cmath>

using namespace SpurGearIds;

namespace {

// Locate gets these values by subtracting the first id of a steel from the id asked for, so their
// order must match the order of the ids. P_Quality1_i + 3, for example, is kSurfaceUnit of the
// pinion. kComment is assigned separately, as the comment ids are matched on their own.
enum MaterialField {
  kName,
  kHeatTreatment,
  kSurfaceHardness,
  kSurfaceUnit,
  kCoreHardness,
  kCoreUnit,
  kBendingLimit,
  kGrinding,
  kStrengthening,
  kSafety,
  kPeakBending,
  kHalfProduct,
  kYieldStress,
  kComment,
};

// The gear (0 pinion, 1 gear) and field of a material id; false for another id.
bool Locate(int id, int& gear, int& field) {
  if (id >= P_Quality1_i && id <= P_SIG_T1_i) {
    gear = 0, field = id - P_Quality1_i;
  } else if (id >= P_Quality2_i && id <= P_SIG_T2_i) {
    gear = 1, field = id - P_Quality2_i;
  } else if (id == P_Comment1_i || id == P_Comment2_i) {
    // Gives 0 or 1, which relies on the two comment ids being neighbours.
    gear = id - P_Comment1_i, field = kComment;
  } else {
    // Here gear and field stay unset, so a caller must not use them after a false result.
    return false;
  }
  return true;
}

} // namespace

// Copies one field of a steel into the variant. For an id that belongs to no steel it returns
// S_FALSE, a success code, and leaves the variant untouched, so callers have to compare with S_OK
// rather than test for failure.
HRESULT GetSpurMaterialParam(const GearMaterial (&materials)[2], int id, KYRVariant* value) {
  int gear, field;
  if (!Locate(id, gear, field))
    return S_FALSE;
  const GearMaterial& m = materials[gear];
  switch (field) {
  case kName: value->SetString(m.name); break;
  case kHeatTreatment: value->SetInt(m.heatTreatment); break;
  case kSurfaceHardness: value->SetDouble(m.surfaceHardness); break;
  case kSurfaceUnit: value->SetInt(m.surfaceUnit); break;
  case kCoreHardness: value->SetDouble(m.coreHardness); break;
  case kCoreUnit: value->SetInt(m.coreUnit); break;
  case kBendingLimit: value->SetDouble(m.bendingEnduranceLimit); break;
  case kGrinding: value->SetDouble(m.grindingFactor); break;
  case kStrengthening: value->SetDouble(m.strengtheningFactor); break;
  case kSafety: value->SetDouble(m.bendingSafetyFactor); break;
  case kPeakBending: value->SetDouble(m.peakBendingLimit); break;
  case kHalfProduct: value->SetInt(m.halfProduct); break;
  case kYieldStress: value->SetDouble(m.yieldStress); break;
  // kComment is the one field without a case of its own.
  default: value->SetString(m.comment); break;
  }
  return S_OK;
}

// The counterpart of GetSpurMaterialParam, with the same field types. S_FALSE means the id is no
// steel field and neither material was changed.
HRESULT SetSpurMaterialParam(GearMaterial (&materials)[2], int id, const KYRVariant& value) {
  int gear, field;
  if (!Locate(id, gear, field))
    return S_FALSE;
  GearMaterial& m = materials[gear];
  switch (field) {
  case kName: m.name = value.ToString(); break;
  case kHeatTreatment: m.heatTreatment = value.GetInt(); break;
  case kSurfaceHardness: m.surfaceHardness = value.GetDouble(); break;
  case kSurfaceUnit: m.surfaceUnit = value.GetInt(); break;
  case kCoreHardness: m.coreHardness = value.GetDouble(); break;
  case kCoreUnit: m.coreUnit = value.GetInt(); break;
  case kBendingLimit: m.bendingEnduranceLimit = value.GetDouble(); break;
  case kGrinding: m.grindingFactor = value.GetDouble(); break;
  case kStrengthening: m.strengtheningFactor = value.GetDouble(); break;
  case kSafety: m.bendingSafetyFactor = value.GetDouble(); break;
  case kPeakBending: m.peakBendingLimit = value.GetDouble(); break;
  case kHalfProduct: m.halfProduct = value.GetInt(); break;
  case kYieldStress: m.yieldStress = value.GetDouble(); break;
  default: m.comment = value.ToString(); break;
  }
  return S_OK;
}

// Gives the display word for the fields stored as codes: treatment, the two hardness units and the
// half product. For the other steel fields and for foreign ids it returns false without touching
// the display value.
bool SpurMaterialWord(const GearMaterial (&materials)[2], int id, KYRVariant* display) {
  int gear, field;
  if (!Locate(id, gear, field))
    return false;
  const GearMaterial& m = materials[gear];
  switch (field) {
  case kHeatTreatment: display->SetString(EnumWord(m.heatTreatment, kHeatTreatmentWords)); return true;
  case kSurfaceUnit: display->SetString(EnumWord(m.surfaceUnit, kHardnessUnitWords)); return true;
  case kCoreUnit: display->SetString(EnumWord(m.coreUnit, kHardnessUnitWords)); return true;
  case kHalfProduct: display->SetString(EnumWord(m.halfProduct, kHalfProductWords)); return true;
  default: return false;
  }
}

// Fills in the steel a pair starts with. Each hardness belongs with its unit code, 58 with 0 and
// 400 with 1, so the two must be changed together. The grinding factor of 0.75 differs from 1,
// which the life and peak-load steps take as a ground root.
void SetDefaultSpurMaterial(GearMaterial& m) {
  m.name = u"12Х2Н4ВА";
  m.heatTreatment = 3;
  m.surfaceHardness = 58;
  m.surfaceUnit = 0;
  m.coreHardness = 400;
  m.coreUnit = 1;
  m.bendingEnduranceLimit = 820;
  m.grindingFactor = 0.75;
  m.strengtheningFactor = 1.0;
  m.bendingSafetyFactor = 1.55;
  m.peakBendingLimit = 2800;
  m.halfProduct = 0;
  m.yieldStress = 850;
  m.comment.Empty();
}

// Refreshes both steels from the material manager. If the manager cannot be created or opened, or
// has no rows, they keep the values they came with.
void LookUpSpurMaterials(GearMaterial (&materials)[2]) {
  MComQIPtr<IKyGearMaterialManager, &IID_IKyGearMaterialManager> manager;
  CreateHostObject(manager, CLSID_KyGearMaterialManager);
  if (!manager || FAILED(manager->open()) || manager->getCount() <= 0)
    return;
  for (GearMaterial& material : materials) {
    int row = 0;
    // A steel that is not found is replaced by row 0, which exists because an empty table has
    // already been ruled out.
    if (FAILED(manager->findMaterial(&row, &material, 0)))
      manager->getMaterial(&material, 0);
  }
}

// Returns the note only for a module below 3.5 with treatment code 6 on a gear whose rootIncluded
// flag is set; otherwise the string is empty. A module of 3 with such a pinion gives the note, a
// module of exactly 3.5 does not.
KyrStringW SpurHeatTreatmentNote(double module, const GearMaterial (&materials)[2], const bool (&rootIncluded)[2]) {
  KyrStringW note;
  const bool hardenedRoot =
      (rootIncluded[0] && materials[0].heatTreatment == 6) || (rootIncluded[1] && materials[1].heatTreatment == 6);
  if (module < 3.5 && hardenedRoot)
    note.Format(LoadKyrString(IDS_SPUR_HEAT_TREATMENT_NOTE), module);
  return note;
}

// ---------------------------------------------------------------------------------
// The values and steps both analyses share

namespace {
// The id of a field of gear i's steel, given the pinion's.
int SteelId(int i, int pinionId) { return pinionId + i * (P_Quality2_i - P_Quality1_i); }
} // namespace

// The converted hardness depends on the number and on its unit, so both ids are passed to Read.
// SteelId shifts the pinion's id by the distance between the two steels when i is 1.
double SpurPairStrength::SurfaceHb(int i) const {
  Read(SteelId(i, P_H_01_i));
  Read(SteelId(i, P_H_0U1_i));
  return HardnessToHb(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}
double SpurPairStrength::SurfaceHrc(int i) const {
  Read(SteelId(i, P_H_01_i));
  Read(SteelId(i, P_H_0U1_i));
  return HardnessToHrc(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}
double SpurPairStrength::SurfaceHv(int i) const {
  Read(SteelId(i, P_H_01_i));
  Read(SteelId(i, P_H_0U1_i));
  return HardnessToHv(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}
// Returns the number in its own unit, without conversion. The unit id is read as well because the
// caller hands the stored unit on together with this number.
double SpurPairStrength::SurfaceHardness(int i) const {
  Read(SteelId(i, P_H_01_i));
  Read(SteelId(i, P_H_0U1_i));
  return m_materials[i].surfaceHardness;
}
LONG SpurPairStrength::Treatment(int i) const {
  Read(SteelId(i, P_TT1_i));
  return m_materials[i].heatTreatment;
}
LONG SpurPairStrength::HalfProduct(int i) const {
  Read(SteelId(i, P_BM1_i));
  return m_materials[i].halfProduct;
}
double SpurPairStrength::BendingLimit(int i) const {
  Read(SteelId(i, P_SIG_Flimb1_i));
  return m_materials[i].bendingEnduranceLimit;
}
double SpurPairStrength::Grinding(int i) const {
  Read(SteelId(i, P_Y_g1_i));
  return m_materials[i].grindingFactor;
}
double SpurPairStrength::Strengthening(int i) const {
  Read(SteelId(i, P_Y_d1_i));
  return m_materials[i].strengtheningFactor;
}
double SpurPairStrength::BendingSafety(int i) const {
  Read(SteelId(i, P_S_F1_i));
  return m_materials[i].bendingSafetyFactor;
}
double SpurPairStrength::PeakBendingLimit(int i) const {
  Read(SteelId(i, P_SIG_FSt1_i));
  return m_materials[i].peakBendingLimit;
}
double SpurPairStrength::YieldStress(int i) const {
  Read(SteelId(i, P_SIG_T1_i));
  return m_materials[i].yieldStress;
}

// Gives the address of the member behind an id, so that one table serves reading as well as
// writing. Null means the id is no shared real value. A new shared value needs its case here, and
// pinion and gear ids must keep to elements 0 and 1.
double* SpurPairStrength::SharedReal(int id) {
  switch (id) {
  case P_u: return &u;
  case P_n1: return &n1;
  case P_n_R1: return &n_R1;
  case P_SIG_Hlim1: return &SIG_Hlim[0];
  case P_SIG_Hlim2: return &SIG_Hlim[1];
  case P_N_K1: return &N_K[0];
  case P_N_K2: return &N_K[1];
  case P_N_KR1: return &N_KR[0];
  case P_N_KR2: return &N_KR[1];
  case P_N_Hlim1: return &N_Hlim[0];
  case P_N_Hlim2: return &N_Hlim[1];
  case P_N_Flim: return &N_Flim;
  case P_MU_H: return &MU_H;
  case P_q_F1: return &q_F[0];
  case P_q_F2: return &q_F[1];
  case P_MU_F1: return &MU_F[0];
  case P_MU_F2: return &MU_F[1];
  case P_N_FE1: return &N_FE[0];
  case P_N_FE2: return &N_FE[1];
  case P_N_FER1: return &N_FER[0];
  case P_N_FER2: return &N_FER[1];
  case P_N_HE1: return &N_HE[0];
  case P_N_HE2: return &N_HE[1];
  case P_Z_N1: return &Z_N[0];
  case P_Z_N2: return &Z_N[1];
  case P_S_H1: return &S_H[0];
  case P_S_H2: return &S_H[1];
  case P_Y_N1: return &Y_N[0];
  case P_Y_N2: return &Y_N[1];
  case P_Y_NR1: return &Y_NR[0];
  case P_Y_NR2: return &Y_NR[1];
  case P_a: return &a;
  case P_T1: return &T1;
  case P_T_R1: return &T_R1;
  case P_x_SUM: return &x_SUM;
  case P_z_SUM: return &z_SUM;
  case P_BETA_b: return &BETA_b;
  case P_a_t: return &a_t;
  case P_d_w1: return &d_w[0];
  case P_d_w2: return &d_w[1];
  case P_b_w: return &b_w;
  case P_PSI_bd: return &PSI_bd;
  case P_EPS_BETA: return &EPS_BETA;
  case P_d1: return &d[0];
  case P_d2: return &d[1];
  case P_a_tw: return &a_tw;
  case P_DELTAy: return &DELTAy;
  case P_d_a1: return &d_a[0];
  case P_d_a2: return &d_a[1];
  case P_d_b1: return &d_b[0];
  case P_d_b2: return &d_b[1];
  case P_a_ta1: return &a_ta[0];
  case P_a_ta2: return &a_ta[1];
  case P_EPS_a: return &EPS_a;
  case P_EPS_y: return &EPS_y;
  case P_v: return &v;
  case P_F_t: return &F_t;
  case P_F_r: return &F_r;
  case P_F_a: return &F_a;
  case P_z_v1: return &z_v[0];
  case P_z_v2: return &z_v[1];
  case P_Z_E: return &Z_E;
  case P_Z_H: return &Z_H;
  case P_Z_EPS: return &Z_EPS;
  case P_K_A: return &K_A;
  case P_DEL_H: return &DEL_H;
  case P_g_0: return &g_0;
  case P_w_Hvmax: return &w_Hvmax;
  case P_w_Hv_f: return &w_Hv_f;
  case P_w_Hv: return &w_Hv;
  case P_K_Hv: return &K_Hv;
  case P_c: return &c;
  case P_c_y: return &c_y;
  case P_f_pb1: return &f_pb[0];
  case P_f_pb2: return &f_pb[1];
  case P_f_pbe: return &f_pbe;
  case P_y_a: return &y_a;
  case P_a_a: return &a_a;
  case P_K_HBETA: return &K_HBETA;
  case P_K_Ha_f: return &K_Ha_f;
  case P_K_Ha: return &K_Ha;
  case P_K_H: return &K_H;
  case P_SIG_H: return &SIG_H;
  case P_Z_R: return &Z_R;
  case P_Z_v1: return &Z_v[0];
  case P_Z_v2: return &Z_v[1];
  case P_Z_X1: return &Z_X[0];
  case P_Z_X2: return &Z_X[1];
  case P_SIG_HP1: return &SIG_HP[0];
  case P_SIG_HP2: return &SIG_HP[1];
  // The allowable stress of the pair as a whole, kept apart from the SIG_HP array of the single
  // gears.
  case P_SIG_HP: return &SIG_HP_pair;
  case P_D_H: return &D_H;
  case P_DEL_F: return &DEL_F;
  case P_w_Fvmax: return &w_Fvmax;
  case P_w_Fv_f: return &w_Fv_f;
  case P_w_Fv: return &w_Fv;
  case P_K_Fv: return &K_Fv;
  case P_K_FBETA: return &K_FBETA;
  case P_K_Fa: return &K_Fa;
  case P_K_F: return &K_F;
  case P_Y_FS1: return &Y_FS[0];
  case P_Y_FS2: return &Y_FS[1];
  case P_Y_BETA: return &Y_BETA;
  case P_Y_EPS: return &Y_EPS;
  case P_SIG_F1: return &SIG_F[0];
  case P_SIG_F2: return &SIG_F[1];
  case P_Y_z1: return &Y_z[0];
  case P_Y_z2: return &Y_z[1];
  case P_Y_A1: return &Y_A[0];
  case P_Y_A2: return &Y_A[1];
  case P_Y_DEL1: return &Y_DEL[0];
  case P_Y_DEL2: return &Y_DEL[1];
  case P_Y_R1: return &Y_R[0];
  case P_Y_R2: return &Y_R[1];
  case P_Y_X1: return &Y_X[0];
  case P_Y_X2: return &Y_X[1];
  case P_SIG_FP1: return &SIG_FP[0];
  case P_SIG_FP2: return &SIG_FP[1];
  case P_D_F1: return &D_F[0];
  case P_D_F2: return &D_F[1];
  case P_SIG_Hmax: return &SIG_Hmax;
  case P_SIG_HPmax1: return &SIG_HPmax[0];
  case P_SIG_HPmax2: return &SIG_HPmax[1];
  case P_D_Hmax1: return &D_Hmax[0];
  case P_D_Hmax2: return &D_Hmax[1];
  case P_SIG_Fmax1: return &SIG_Fmax[0];
  case P_SIG_Fmax2: return &SIG_Fmax[1];
  case P_Y_gSt1: return &Y_gSt[0];
  case P_Y_gSt2: return &Y_gSt[1];
  case P_Y_dSt1: return &Y_dSt[0];
  case P_Y_dSt2: return &Y_dSt[1];
  case P_S_FSt1: return &S_FSt[0];
  case P_S_FSt2: return &S_FSt[1];
  case P_SIG_FPmax1: return &SIG_FPmax[0];
  case P_SIG_FPmax2: return &SIG_FPmax[1];
  case P_D_Fmax1: return &D_Fmax[0];
  case P_D_Fmax2: return &D_Fmax[1];
  // The recommendations that the last peak-load step works out.
  case P_a_w_a: return &a_w_a;
  case P_b_w_a: return &b_w_a;
  case P_R_max_a: return &R_max_a;
  case P_m_a: return &m_a;
  case P_b_w_a2: return &b_w_a2;
  // From here on the ids are inputs. Raw gives the stored number itself, which a pointer to double
  // needs.
  case P_n2_i: return &n2_i.Raw();
  case P_n_R2_i: return &n_R2_i.Raw();
  case P_T2_i: return &T2_i.Raw();
  case P_T_R2_i: return &T_R2_i.Raw();
  case P_L_h_i: return &L_h_i.Raw();
  case P_L_hR_i: return &L_hR_i.Raw();
  case P_c1_i: return &c_i[0].Raw();
  case P_c2_i: return &c_i[1].Raw();
  case P_BETA_i: return &BETA_i.Raw();
  case P_T_max_T_nom_i: return &T_max_T_nom_i.Raw();
  default: return nullptr;
  }
}

// The same lookup for the yes/no inputs; null for any other id.
bool* SpurPairStrength::SharedFlag(int id) {
  switch (id) {
  case P_Reversing_i: return &Reversing_i.Raw();
  case P_Modified_i: return &Modified_i.Raw();
  case P_Sweep1_i: return &Sweep_i[0].Raw();
  case P_Sweep2_i: return &Sweep_i[1].Raw();
  case P_Polished1_i: return &Polished_i[0].Raw();
  case P_Polished2_i: return &Polished_i[1].Raw();
  case P_Clean1_i: return &Clean_i[0].Raw();
  case P_Clean2_i: return &Clean_i[1].Raw();
  default: return nullptr;
  }
}

// The same lookup for the inputs chosen from a list, which are held as LONG.
LONG* SpurPairStrength::SharedInteger(int id) {
  switch (id) {
  case P_GearType_i: return &GearType_i.Raw();
  case P_LoadingRegime_i: return &LoadingRegime_i.Raw();
  case P_Scheme_i: return &Scheme_i.Raw();
  default: return nullptr;
  }
}

// Runs one of the steps 0 to 14, from the endurance limits to the life factors; another number
// does nothing. The validation calls it with its own step less 4. The pinion speeds come in as
// arguments, while the gear speeds are read from the inputs.
void SpurPairStrength::LifeStep(int k, double n1Pinion, double nR1Pinion) {
  switch (k) {
  case 0:
    // SurfaceHardness has already passed the unit's id to Read, so the unit can be taken directly
    // from the material here.
    for (int i = 0; i < 2; ++i)
      SIG_Hlim[i] = ContactEnduranceLimitBase(Treatment(i), SurfaceHardness(i), m_materials[i].surfaceUnit);
    break;
  case 1:
    // Load cycles are 60 times meshings per turn, speed per minute and hours. One meshing at 1000
    // per minute over 10000 hours gives 6e8.
    N_K[0] = 60 * c_i[0] * n1Pinion * L_h_i;
    N_K[1] = 60 * c_i[1] * n2_i * L_h_i;
    break;
  case 2:
    if (Reversing_i) {
      N_KR[0] = 60 * c_i[0] * nR1Pinion * L_hR_i;
      N_KR[1] = 60 * c_i[1] * n_R2_i * L_hR_i;
    } else {
      // Cleared explicitly, so that cycles from an earlier run with reversing do not remain.
      N_KR[0] = N_KR[1] = 0;
    }
    break;
  case 3:
    // The base number of cycles rises with the Brinell hardness until the cap takes over at about
    // 563 HB. A hardness of 200 HB gives about 1e7, while 600 HB would give 1.4e8 and is held at
    // 1.2e8.
    for (int i = 0; i < 2; ++i)
      N_Hlim[i] = std::min(30 * std::pow(SurfaceHb(i), 2.4), 1.2e8);
    break;
  case 4: N_Flim = 4000000; break;
  case 5: MU_H = ContactLoadFactorMuH(LoadingRegime_i); break;
  case 6:
    // A grinding factor other than 1 is what marks the root as ground.
    for (int i = 0; i < 2; ++i)
      q_F[i] = BendingCurveExponent(Treatment(i), Grinding(i) != 1);
    break;
  case 7:
    for (int i = 0; i < 2; ++i)
      MU_F[i] = BendingLoadFactorMuF(LoadingRegime_i, q_F[i]);
    break;
  case 8:
    // Converts the actual cycles into equivalent ones for bending. The factor differs between the
    // gears because it depends on the exponent q_F of each, unlike MU_H for contact, which the
    // pair shares.
    for (int i = 0; i < 2; ++i)
      N_FE[i] = N_K[i] * MU_F[i];
    break;
  case 9:
    for (int i = 0; i < 2; ++i)
      N_FER[i] = Reversing_i ? N_KR[i] * MU_F[i] : 0;
    break;
  case 10:
    for (int i = 0; i < 2; ++i)
      N_HE[i] = MU_H * N_K[i];
    break;
  case 11:
    for (int i = 0; i < 2; ++i)
      Z_N[i] = ContactDurabilityFactor(N_Hlim[i], N_HE[i], IsHomogeneousStructure(Treatment(i), -1));
    break;
  case 12:
    for (int i = 0; i < 2; ++i)
      S_H[i] = IsHomogeneousStructure(Treatment(i), -1) ? 1.1 : 1.2;
    break;
  case 13:
    for (int i = 0; i < 2; ++i)
      Y_N[i] = BendingDurabilityFactor(q_F[i], N_Flim, N_FE[i]);
    break;
  case 14:
    // Without reversing N_FER is 0, so the durability formula is bypassed and the factor set to 0.
    for (int i = 0; i < 2; ++i)
      Y_NR[i] = Reversing_i ? BendingDurabilityFactor(q_F[i], N_Flim, N_FER[i]) : 0;
    break;
  default: break;
  }
}

// Distributes the steps 0 to 55 over three methods: contact up to 26, bending up to 45, peak load
// beyond. The validation passes its own step less 44, so its step 70 is step 26 here.
void SpurPairStrength::StressStep(int k) {
  if (k <= 26)
    ContactStressStep(k);
  else if (k <= 45)
    BendingStressStep(k);
  else
    PeakLoadStep(k);
}

// Steps 0-26: contact stress. Each step reads the options and the mesh it uses where it uses them.
void SpurPairStrength::ContactStressStep(int k) {
  switch (k) {
  case 0: Z_E = 190; break;
  // With both angles at 20 degrees and no helix this gives about 2.49.
  case 1: Z_H = std::sqrt(2 * std::cos(BETA_b) / std::tan(a_tw)) / std::cos(a_t); break;
  case 2:
    // The two formulas meet at EPS_BETA = 1, so the factor does not jump there. Straight teeth
    // have EPS_BETA = 0, and with EPS_a = 1.6 the result is the root of 0.8, about 0.894.
    Z_EPS = EPS_BETA < 1 ? std::sqrt((4 - EPS_a) * (1 - EPS_BETA) / 3 + EPS_BETA / EPS_a) : std::sqrt(1 / EPS_a);
    break;
  case 3: K_A = 1; break;
  case 4: {
    // Helical teeth take their factor whatever the tip modification.
    const bool helical = Helical();
    DEL_H = ToothErrorFactor(helical, !helical && Modified_i, SurfaceHv(0), SurfaceHv(1));
    break;
  }
  case 5: g_0 = AccuracyFactorG0(MeshModule(), MeshAccuracy()); break;
  case 6: w_Hvmax = MaxSpecificDynamicForce(MeshModule(), MeshAccuracy()); break;
  case 7: w_Hv_f = DEL_H * g_0 * v * std::sqrt(MeshCentreDistance() / u); break;
  // The computed dynamic force counts only up to the limit for the module and accuracy.
  case 8: w_Hv = std::min(w_Hvmax, w_Hv_f); break;
  // The added part is the dynamic force per unit of width compared with the load F_t * K_A spread
  // over b_w.
  case 9: K_Hv = 1 + w_Hv * b_w / (F_t * K_A); break;
  case 10: {
    const double x[2] = {MeshShift(0), MeshShift(1)};
    // With 20 and 40 equivalent teeth and no shift the sum is 0.05139 + 0.007125 + 0.00465 =
    // 0.063165, which gives about 15.8.
    c = 1 / (0.05139 + 0.1425 / z_v[0] + 0.186 / z_v[1] - (0.01 + 0.1027 / z_v[0] - 0.00734 * x[0]) * x[0] +
             (0.00455 + 0.3762 / z_v[1] - 0.00054 * x[1]) * x[1]);
    break;
  }
  case 11: c_y = c * (0.75 * EPS_a + 0.25); break;
  case 12:
    for (int i = 0; i < 2; ++i)
      f_pb[i] = PitchDeviationLimit(d[i], MeshModule(), MeshAccuracy()) * std::cos(a);
    break;
  // The deviations of the two gears combine as a root of squares: 12 and 16 give 20.
  case 13: f_pbe = std::sqrt(f_pb[0] * f_pb[0] + f_pb[1] * f_pb[1]); break;
  case 14: y_a = 0; break;
  // Both gears must be above 350 HV for 0.6; one softer gear is enough for 0.4.
  case 15: a_a = SurfaceHv(0) > 350 && SurfaceHv(1) > 350 ? 0.6 : 0.4; break;
  case 16: K_HBETA = LoadConcentrationFactor(Scheme_i, PSI_bd, SurfaceHv(0), SurfaceHv(1)); break;
  case 17: K_Ha_f = ToothLoadDistributionFactor(MeshAccuracy(), v, Helical()); break;
  case 18:
    // The cap is applied after the floor of 1 and therefore wins. Straight teeth with EPS_a = 1.6
    // are capped at 1.25, but with EPS_a = 0.7 the cap is about 0.91 and the factor drops below 1.
    K_Ha = std::max(K_Ha_f, 1.0);
    K_Ha = std::min(K_Ha, EPS_y / (Z_EPS * Z_EPS * EPS_a));
    break;
  case 19: K_H = K_A * K_Hv * K_HBETA * K_Ha; break;
  // Everything multiplied here comes from earlier steps, and u stands in the divisor, so the ratio
  // must not be zero.
  case 20: SIG_H = Z_E * Z_H * Z_EPS * std::sqrt(F_t * K_H * (u + 1) / (b_w * d[0] * u)); break;
  case 21: {
    const double acc = MeshAccuracy();
    // Grades up to 7 give 1, grade 8 gives 0.95 and coarser ones 0.9.
    Z_R = acc <= 7 ? 1 : (acc <= 8 ? 0.95 : 0.9);
    break;
  }
  case 22:
    for (int i = 0; i < 2; ++i) {
      // The choice is made for each gear by its own hardness. The floor of 1 on the next line
      // holds until the speed passes about 5.1 m/s for the softer gears and about 4.8 m/s for the
      // harder ones.
      Z_v[i] = SurfaceHv(i) <= 350 ? 0.85 * std::pow(v, 0.1) : 0.925 * std::pow(v, 0.05);
      Z_v[i] = std::max(Z_v[i], 1.0);
    }
    break;
  case 23:
    // At a diameter of 700 the root is exactly 1, so the factor falls from there without a jump;
    // at 1700 it is about 0.95.
    for (int i = 0; i < 2; ++i)
      Z_X[i] = d[i] < 700 ? 1 : std::sqrt(1.07 - 0.0001 * d[i]);
    break;
  case 24:
    for (int i = 0; i < 2; ++i)
      SIG_HP[i] = SIG_Hlim[i] * Z_N[i] * Z_R * Z_v[i] * Z_X[i] / S_H[i];
    break;
  case 25: SIG_HP_pair = AllowableContactStress(Helical(), SIG_HP[0], SIG_HP[1]); break;
  // A percentage of the allowable stress, so more than 100 means an overloaded pair.
  case 26: D_H = 100 * SIG_H / SIG_HP_pair; break;
  default: break;
  }
}

// Steps 27-45: bending stress, each reading what it uses where it uses it.
void SpurPairStrength::BendingStressStep(int k) {
  switch (k) {
  // Helical teeth take 0.06 whether or not the tip is modified; the modification matters only for
  // straight teeth.
  case 27: DEL_F = Helical() ? 0.06 : (Modified_i ? 0.11 : 0.16); break;
  case 28: w_Fvmax = MaxSpecificDynamicForce(MeshModule(), MeshAccuracy()); break;
  // Uses the g_0 that the contact steps left behind, so those must have run before.
  case 29: w_Fv_f = g_0 * DEL_F * v * std::sqrt(MeshCentreDistance() / u); break;
  case 30: w_Fv = std::min(w_Fvmax, w_Fv_f); break;
  case 31: K_Fv = 1 + w_Fv * b_w / (F_t * K_A); break;
  case 32: {
    const double m = MeshModule();
    // For straight teeth the height is divided by EPS_a. With a width of 40, a module of 4 and
    // EPS_a = 1.6, h is 5 and q is 8, so the exponent is 64/73, about 0.88, and a K_HBETA of 1.2
    // becomes about 1.17.
    const double h = Helical() ? 2 * m : 2 * m / EPS_a;
    const double q = b_w / h;
    K_FBETA = std::pow(K_HBETA, q * q / (q * q + q + 1));
    break;
  }
  case 33:
    // K_Ha can be below 1 after its cap, so the floor is applied again before the limit EPS_y.
    K_Fa = std::max(K_Ha, 1.0);
    K_Fa = std::min(K_Fa, EPS_y);
    break;
  case 34: K_F = K_A * K_Fv * K_FBETA * K_Fa; break;
  case 35:
    for (int i = 0; i < 2; ++i)
      for (int i = 0; i < 2; ++i) {
        const double x = MeshShift(i);
        Y_FS[i] = 3.47 + (13.2 - 29.7 * x) / z_v[i] + 0.092 * x * x;
      }
    break;
  // The formula needs the helix angle in degrees. An angle of 15 degrees with EPS_BETA = 1.2 gives
  // 1 - 0.15 = 0.85, and 0.7 is the least it can become.
  case 36: Y_BETA = std::max(1 - MeshHelix() * 180 / kSpurPi * EPS_BETA / 120, 0.7); break;
  // With EPS_a = 1.6, straight teeth get 1, helical teeth with EPS_BETA below 1 get 0.7 and the
  // others 0.625.
  case 37: Y_EPS = !Helical() ? 1 : (EPS_BETA < 1 ? 0.2 + 0.8 / EPS_a : 1 / EPS_a); break;
  case 38:
    // Each gear is judged on its own width here, not on the common width b_w of the contact steps.
    for (int i = 0; i < 2; ++i)
      SIG_F[i] = F_t * K_F * Y_FS[i] * Y_BETA * Y_EPS / (MeshModule() * MeshWidth(i));
    break;
  case 39:
    for (int i = 0; i < 2; ++i)
      Y_z[i] = HalfProductFactor(HalfProduct(i));
    break;
  case 40:
    // Weighs the reverse load against the main one, so it needs the torques and both life factors.
    // Without reversing T_R1 and Y_NR are 0.
    for (int i = 0; i < 2; ++i)
      Y_A[i] = ReverseLoadFactor(Reversing_i, Treatment(i), SurfaceHrc(i), T1, Y_N[i], T_R1, Y_NR[i]);
    break;
  case 41:
    for (int i = 0; i < 2; ++i) {
      const double m = MeshModule();
      const double x = MeshShift(i);
      const double z = MeshTeeth(i);
      // Only one of the factor's formulas reads the yield stress: one without a meaning is
      // refused where it would be read.
      const double sigmaT = StressGradientReadsYieldStress(Treatment(i), Sweep_i[i], m, x, z, SurfaceHrc(i))
                                ? NeedAboveZero(YieldStress(i), SteelId(i, P_SIG_T1_i))
                                : m_materials[i].yieldStress;
      // If the chosen formula does not use the yield stress, sigmaT is just the stored number,
      // passed without a call of YieldStress or NeedAboveZero, so a steel lacking this value can
      // still be calculated.
      Y_DEL[i] = StressGradientFactor(Treatment(i), Sweep_i[i], m, x, z, SurfaceHrc(i), sigmaT);
    }
    break;
  case 42:
    for (int i = 0; i < 2; ++i)
      Y_R[i] = RootRoughnessFactor(Treatment(i), Polished_i[i], Sweep_i[i]);
    break;
  case 43:
    // The factor is 1 at a diameter of 400, slightly above it for smaller gears (1.025 at 200) and
    // below it for larger ones.
    for (int i = 0; i < 2; ++i)
      Y_X[i] = 1.05 - 0.000125 * d[i];
    break;
  case 44:
    for (int i = 0; i < 2; ++i) {
      SIG_FP[i] = BendingLimit(i) / BendingSafety(i) * Y_N[i] * Y_z[i] * Grinding(i) * Strengthening(i) * Y_A[i] *
                  Y_DEL[i] * Y_R[i] * Y_X[i];
    }
    break;
  case 45:
    for (int i = 0; i < 2; ++i)
      D_F[i] = 100 * SIG_F[i] / SIG_FP[i];
    break;
  default: break;
  }
}

// Steps 46-55: peak load, and what a pair over- or under-loaded should become.
void SpurPairStrength::PeakLoadStep(int k) {
  switch (k) {
  // Contact stress grows with the root of the torque, bending stress in step 49 in direct
  // proportion. A peak of 2.25 times the nominal torque raises them 1.5 and 2.25 times.
  case 46: SIG_Hmax = SIG_H * std::sqrt(T_max_T_nom_i); break;
  case 47:
    for (int i = 0; i < 2; ++i)
      SIG_HPmax[i] = MaxAllowableContactStress(Treatment(i), SurfaceHrc(i),
                                               // the yield stress counts only for treatments 0-2
                                               Treatment(i) >= 0 && Treatment(i) <= 2 ? YieldStress(i)
                                                                                      : m_materials[i].yieldStress);
    break;
  case 48:
    for (int i = 0; i < 2; ++i)
      D_Hmax[i] = 100 * SIG_Hmax / SIG_HPmax[i];
    break;
  case 49:
    for (int i = 0; i < 2; ++i)
      SIG_Fmax[i] = T_max_T_nom_i * SIG_F[i];
    break;
  case 50:
    for (int i = 0; i < 2; ++i)
      Y_gSt[i] = PeakGrindingFactor(Treatment(i), Grinding(i), Clean_i[i], MeshModule());
    break;
  case 51:
    for (int i = 0; i < 2; ++i)
      Y_dSt[i] = Grinding(i) != 1 && Strengthening(i) != 1 ? 0.95 : 1;
    break;
  case 52:
    // Y_z comes from the bending steps, so the safety factor follows the kind of half product.
    for (int i = 0; i < 2; ++i)
      S_FSt[i] = 1.75 * Y_z[i];
    break;
  case 53:
    // Y_X is taken over from the bending steps, while the grinding and strengthening factors are
    // the peak-load ones.
    for (int i = 0; i < 2; ++i)
      SIG_FPmax[i] = PeakBendingLimit(i) * Y_gSt[i] * Y_dSt[i] * Y_X[i] / S_FSt[i];
    break;
  case 54:
    for (int i = 0; i < 2; ++i)
      D_Fmax[i] = 100 * SIG_Fmax[i] / SIG_FPmax[i];
    break;
  case 55: {
    // Recommendations for a pair that is over- or under-loaded.
    const double rH = SIG_H / SIG_HP_pair;
    // Scales the distance by the stress ratio to the power 2/3 and the width by its square. A
    // ratio of 1.1 asks for about 6.6 percent more distance or 21 percent more width; a ratio
    // below 1 shrinks both.
    a_w_a = MeshCentreDistance() * std::pow(rH, 2.0 / 3);
    b_w_a = b_w * rH * rH;
    // The gear with the worse bending ratio decides. At a ratio of 1.2 a module of 4 becomes 4.8,
    // or a width of 40 becomes 48.
    R_max_a = std::max(SIG_F[0] / SIG_FP[0], SIG_F[1] / SIG_FP[1]);
    m_a = R_max_a * MeshModule();
    b_w_a2 = R_max_a * b_w;
    break;
  }
  default: break;
  }
}

// Tells whether a shared id is an input that the calculation depends on. The first range holds the
// general inputs, the second the fields of the two steels.
bool IsSpurRunInput(int id) {
  if (id >= P_GearType_i && id <= P_Sweep2_i)
    return true;
  if (id < P_Quality1_i || id > P_SIG_T2_i)
    return false;
  // The remainder maps the ids of both steels to the same field numbers, so P_Quality2_i gives 0,
  // just as P_Quality1_i does.
  const int field = (id - P_Quality1_i) % (P_Quality2_i - P_Quality1_i);
  // The name and the core hardness with its unit are left out because no step here calculates with
  // them.
  return field != kName && field != kCoreHardness && field != kCoreUnit;
}
