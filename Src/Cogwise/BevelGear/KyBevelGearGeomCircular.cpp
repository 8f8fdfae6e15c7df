// Circular-tooth bevel geometry, in three phases: the cones and the correction
// coefficients; the modules, cone distances and cutter setting by one of two roads (the
// outer transverse module kyr_m_te_i when kyr_m_n_i has no value, else the mean normal
// module kyr_m_n_i); then the tooth sizes by axial tooth form, the measuring sizes, the
// equivalent spur gears, the tooth thinning and the contact ratios.
#include "BevelGear/KyBevelGearGeom.h"

#include "Accuracy/GearTolerances.h"
#include "GearMath/GearMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace BevelGeom;

namespace {

constexpr double kPi = 3.14159265358979323846;
// One minute of arc in radians: a half turn has 180 * 60 = 10800 minutes.
constexpr double kMinute = kPi / 10800;

// OuterRoad and MeanRoad are alternatives: one calculation goes through Cones, then one of the two
// roads, then Teeth. None marks an id after which nothing has to be worked out.
enum class Phase { None, Cones, OuterRoad, MeanRoad, Teeth };
// These counts must match the last case of ConeStep, OuterModuleStep and MeanModuleStep.
// CircularEntry names steps by number, so inserting a step also means renumbering the entries
// behind it.
constexpr int kConeSteps = 7;
constexpr int kOuterRoadSteps = 14;
constexpr int kMeanRoadSteps = 12;

// What a calculation from an id runs: a phase and its first step, and for two ids of
// the mean-module road a value first worked out again from the user's edit.
struct Entry {
  Phase phase;
  // The first step to run, which is the one after the step that writes the id, so that a value
  // edited by the user is not overwritten by its own formula.
  int step;
  int prelude = 0; // 2: l_e from R_e and R; 82: R_e and l_e from m_te
};

// The tooth step (1-77) that writes each id of the third phase.
int ToothStepOf(int id) {
  // Both gears' ids share a step because one step writes the pair. An edit of one gear's value
  // therefore keeps the other gear's value too, as the chain resumes behind that step.
  switch (id) {
  case G_h_f1:
  case G_h_f2: return 1;
  case G_s_n1:
  case G_s_n2: return 2;
  case G_TETA_fSUM: return 3;
  case G_TETA_f1:
  case G_TETA_f2: return 4;
  case G_K_a1:
  case G_K_a2:
  case G_K_ai_Ok: return 5;
  case G_TETA_a1:
  case G_TETA_a2: return 6;
  case G_DELTAh_ae1:
  case G_DELTAh_ae2: return 7;
  case G_DELTAh_fe1:
  case G_DELTAh_fe2: return 8;
  case G_DELh_a1:
  case G_DELh_a2: return 9;
  case G_h_a1:
  case G_h_a2: return 10;
  case G_h_ae1:
  case G_h_ae2: return 11;
  case G_h_fe1:
  case G_h_fe2: return 12;
  case G_h_e1:
  case G_h_e2: return 13;
  case G_DEL_a1:
  case G_DEL_a2: return 14;
  case G_DEL_f1:
  case G_DEL_f2: return 15;
  case G_d1:
  case G_d2: return 16;
  case G_d_e1:
  case G_d_e2: return 17;
  case G_d_ae1:
  case G_d_ae2: return 18;
  case G_B1:
  case G_B2: return 19;
  case G_s7_c1:
  case G_s7_c2: return 20;
  case G_h7_c1:
  case G_h7_c2: return 21;
  case G_PSI_n1:
  case G_PSI_n2: return 22;
  case G_K_PSIn1:
  case G_K_PSIn2: return 23;
  case G_s7_n1:
  case G_s7_n2: return 24;
  case G_h7_a1:
  case G_h7_a2: return 25;
  case G_d_y2: return 26;
  case G_s7_ny2: return 27;
  case G_h7_ay2: return 28;
  case G_BETA_ne: return 29;
  case G_BETA_ni: return 30;
  case G_lp_x1:
  case G_lp_x2: return 31;
  case G_lpp_x1:
  case G_lpp_x2: return 32;
  case G_l_x1:
  case G_l_x2: return 33;
  case G_R_x1:
  case G_R_x2: return 34;
  case G_BETA_nx1:
  case G_BETA_nx2: return 35;
  case G_s_tx1:
  case G_s_tx2: return 36;
  case G_PSI_nx1:
  case G_PSI_nx2: return 37;
  case G_K_PSInx1:
  case G_K_PSInx2: return 38;
  case G_s7_x1:
  case G_s7_x2: return 39;
  case G_K_hx1:
  case G_K_hx2: return 40;
  case G_h7_ax1:
  case G_h7_ax2: return 41;
  case G_d_yx2: return 42;
  case G_s7_nyx2: return 43;
  case G_h7_ayx2: return 44;
  case G_s7_ce1_max:
  case G_s7_ce1_min:
  case G_s7_ce2_max:
  case G_s7_ce2_min:
  case G_s7_x1_max:
  case G_s7_x1_min:
  case G_s7_x2_max:
  case G_s7_x2_min:
  case G_s7_ny2_max:
  case G_s7_ny2_min:
  case G_s7_nyx2_max:
  case G_s7_nyx2_min: return 45;
  case G_s_te1: return 64;
  case G_h_fi1:
  case G_h_fi2: return 65;
  case G_s_ti1: return 66;
  case G_s_te2: return 67;
  case G_s_ti2: return 68;
  default: break;
  }
  // This range and the ones below rely on consecutive id numbers in the order of the steps. For a
  // pair the integer division by 2 gives both gears one step: offsets 0 and 1 give step 49,
  // offsets 2 and 3 give step 50. Renumbering the ids would silently send an edit to the wrong
  // step.
  if (id >= G_s7_c1_max && id <= G_s7_n2_min) // 138-145
    return 45;
  if (id >= G_a_te && id <= G_a_t) // 150-152
    return 46 + (id - G_a_te);
  if (id >= G_z_vt1 && id <= G_BETA_nai2) // 153-182, in pairs
    return 49 + (id - G_z_vt1) / 2;
  if (id >= G_s_nae1 && id <= G_GAM_a2) // 187-194, in pairs
    return 69 + (id - G_s_nae1) / 2;
  if (id >= G_EPS_a && id <= G_EPS_BETA) // 195-199
    return 73 + (id - G_EPS_a);
  return 0;
}

// Maps an edited id to the place where the calculation resumes. The same id can lead to different
// steps on the two roads, since they work out the same quantities in a different order: kyr_R_e
// follows from the module on the outer road, but from kyr_R and kyr_l_e on the mean road. Id 0
// asks for the full run.
Entry CircularEntry(int id, bool meanGiven) {
  const Phase road = meanGiven ? Phase::MeanRoad : Phase::OuterRoad;
  switch (id) {
  case 0: return {Phase::Cones, 1};
  case G_z_c: return {Phase::Cones, 2};
  case G_DEL1:
  case G_DEL2: return {Phase::Cones, 3};
  case G_u: return {Phase::Cones, 4};
  case G_u_vb: return {Phase::Cones, 5};
  case G_z_vb1: return {Phase::Cones, 6};
  case G_x1:
  case G_x2:
  case G_x_n1:
  case G_x_n2: return {Phase::Cones, 7};
  case G_x_TAU1_f:
  case G_x_TAU2_f: return {road, 1};
  default: break;
  }
  if (!meanGiven) {
    switch (id) {
    case G_m_te:
    case G_DELh_f:
    case G_K_l_f: return {road, 2};
    case G_W2_f: return {road, 3};
    case G_W2: return {road, 4};
    case G_xp_TAU1: return {road, 5};
    case G_BETA_n_CorNeed:
    case G_x_TAU1:
    case G_x_TAU2: return {road, 6};
    case G_BETAp_n: return {road, 8};
    case G_BETA_n:
    case G_K_l_CorNeed: return {road, 9};
    case G_Kp_l: return {road, 10};
    case G_K_l:
    case G_W2_Ok: return {road, 11};
    case G_m_n: return {road, 12};
    case G_R_e: return {road, 13};
    case G_R: return {road, 14};
    case G_l_e:
    case G_x_TAU1_0_W2Test:
    case G_x_TAU1_N0_W2Test: return {Phase::Teeth, 1};
    default: break;
    }
  } else {
    switch (id) {
    case G_BETA_n: return {road, 2};
    case G_W2_f: return {road, 3};
    case G_W2: return {road, 4};
    case G_x_TAU1_0_W2Test: return {road, 5};
    case G_x_TAU1_N0_W2Test: return {road, 6};
    case G_m_n: return {road, 7};
    case G_DELh_f: return {road, 8};
    case G_x_TAU1:
    case G_x_TAU2: return {road, 9};
    case G_R: return {road, 10};
    case G_l_e: return {road, 11};
    // Step 11 would work kyr_R_e out from kyr_l_e and lose the edit, so the prelude turns the
    // relation round and step 12 then derives kyr_m_te from the edited distance.
    case G_R_e: return {road, 12, G_R_e};
    case G_m_te: return {Phase::Teeth, 1, G_m_te};
    // The mean road writes none of these, so an edit of one leaves that road alone and reworks the
    // teeth from their first step.
    case G_K_l_f:
    case G_xp_TAU1:
    case G_BETAp_n:
    case G_Kp_l:
    case G_W2_Ok:
    case G_K_l:
    case G_BETA_n_CorNeed:
    case G_K_l_CorNeed: return {Phase::Teeth, 1};
    default: break;
    }
  }
  const int step = ToothStepOf(id);
  // The last tooth step has no successor, so an edit of its result leads to Phase::None and
  // nothing is recalculated.
  if (step > 0 && step < CKyBevelGearGeom::kToothSteps)
    return {Phase::Teeth, step + 1};
  return {Phase::None, 0};
}

GeomValue Clamp(GeomValue angle, double low, double high) {
  return GeomValue::Apply([low, high](double x) { return x < low ? low : (x > high ? high : x); }, angle);
}

GeomValue Inv(GeomValue angle) {
  return GeomValue::Apply([](double x) { return Involute(x); }, angle);
}

// A defined value whose magnitude is at most limit.
bool Within(GeomValue value, double limit) { return value.IsDefined() && std::fabs(value.Value()) <= limit; }

} // namespace

// Runs the steps from the one behind startId to the end of the teeth, or the full chain for 0.
// Each step reads what earlier steps stored, so the phases and the steps within them must keep
// their order. A refused input ends the run with its error code; the results stored up to then are
// not taken back here.
HRESULT CKyBevelGearGeom::ComputeCircularToothGeometry(int startId) {
  m_version = 4.0;
  const bool meanGiven = MeanModuleGiven();
  Entry entry = CircularEntry(startId, meanGiven);
  if (entry.phase == Phase::None)
    return S_OK;
  // A chain from a later step reads the cones and corrections of the first phase (from
  // the inputs alone, so they have a value after a full run): without one (a new
  // object, a result cleared) the run stops naming it. The later phases may leave a
  // value without one by design (no helix angle found, a table lacking the case).
  for (int i = 0; !(entry.phase == Phase::Cones && entry.step == 1) && i < m_nParams; ++i) {
    const int id = m_pParams[i].id;
    if (id == 0)
      continue;
    const Entry after = CircularEntry(id, meanGiven);
    // The step in after is the one behind the writer, so "at most entry.step" selects the results
    // written before this run begins. A start at cone step 3, for example, needs kyr_z_c (2) and
    // both cone angles (3), but not kyr_u (4), which the run itself writes.
    if (after.phase == Phase::Cones && after.step >= 2 && (entry.phase != Phase::Cones || after.step <= entry.step))
      NeedValue(id);
  }
  // Both preludes keep the mean cone distance kyr_R fixed and let kyr_l_e take up the change. An
  // edited kyr_m_te first gives kyr_R_e, the inverse of the last step of the mean road, and
  // kyr_l_e must be set after it.
  if (entry.prelude == G_R_e) {
    Set(G_l_e, V(G_R_e) - V(G_R));
  } else if (entry.prelude == G_m_te) {
    Set(G_R_e, 0.5 * V(G_m_te) * V(G_z_c));
    Set(G_l_e, V(G_R_e) - V(G_R));
  }
  if (entry.phase == Phase::Cones) {
    for (int step = entry.step; step <= kConeSteps; ++step)
      ConeStep(step);
    // Falling through with the first step of the road makes every later phase run in full once an
    // earlier one has run.
    entry = {meanGiven ? Phase::MeanRoad : Phase::OuterRoad, 1};
  }
  if (entry.phase == Phase::OuterRoad) {
    for (int step = entry.step; step <= kOuterRoadSteps; ++step)
      OuterModuleStep(step);
    entry = {Phase::Teeth, 1};
  } else if (entry.phase == Phase::MeanRoad) {
    for (int step = entry.step; step <= kMeanRoadSteps; ++step)
      MeanModuleStep(step);
    entry = {Phase::Teeth, 1};
  }
  // Remembers whether step 32, which places the measured section, belongs to this run. After an
  // edit of a section distance the chain starts at 33 or later, and the section is then not
  // checked.
  const int firstToothStep = entry.step;
  for (int step = entry.step; step <= kToothSteps; ++step) {
    // The check has to stand directly before step 3, which forms the root angle sum from the same
    // expression. By then both roads have settled kyr_R and kyr_BETA_n.
    if (step == 3) {
      const HRESULT cutter = CheckCutterDiameter();
      if (FAILED(cutter))
        return cutter;
    }
    // Called for every step but acting only at 29, 30 and 35, the steps that take an arcsine. It
    // must precede ToothStep, so that the bad cutter diameter is reported instead of an angle
    // without a value.
    const HRESULT spiral = CheckSpiralAngles(step);
    if (FAILED(spiral))
      return spiral;
    ToothStep(step);
    // The section placed from the inputs (not a distance the user edited) must lie on the tooth.
    if (step == 34 && firstToothStep <= 32) {
      const HRESULT section = CheckMeasuredSection();
      if (FAILED(section))
        return section;
    }
  }
  return S_OK;
}

// Form II tilts the root cones by a sum that is (1 - 2 R sin B / d0) times a positive
// factor: a cutter not wider than 2 R sin B would put the root cones at or above the
// pitch cones, a gear no one can cut. Only the steps know R and B, so the input is
// refused here, before the sum, naming the bound.
HRESULT CKyBevelGearGeom::CheckCutterDiameter() {
  const GeomValue B = V(G_BETA_n);
  const GeomValue R = V(G_R);
  const LazyInput d0{this, G_d_0_i};
  // A zero spiral angle is let through because step 3 then uses a formula without the cutter
  // diameter. Values that are not defined are let through as well, since no bound can be formed
  // from them.
  if (CogForm() != 2 || !B.IsDefined() || B.Value() == 0 || !R.IsDefined() || !d0.IsDefined())
    return S_OK;
  // With R = 100 mm and B = 35 degrees the bound is 2 * 100 * 0.5736 = 114.7 mm. A cutter of 100
  // mm gives 1 - 1.147 < 0 and is refused; one of exactly the bound gives 0 and is refused too.
  const double least = 2 * R.Value() * std::sin(B.Value());
  if (1 - least / d0.Value() > 0)
    return S_OK;
  KyrStringW bound;
  bound.Format(u"%s mm = 2 kyr_R sin kyr_BETA_n (axial tooth form II; else the root cones lie at or above the "
               u"pitch cones)",
               static_cast<const WCHAR*>(ExactText(least)));
  return Refuse(IDS_ERR_PARAM_ABOVE, G_d_0_i, ExactText(d0.Value()), bound);
}

// The spiral angle at a cone distance Rk follows from the mean one as
// asin((R / Rk) sin Bn + R (Rk / R - R / Rk) / d0): a cutter head that does not suit the cone
// distances (30 mm for the default pair) puts that sine beyond 1, and the angle, with every
// size measured along it, has no value. Only the steps know R and Rk, so the input is refused
// here, before the angle, naming it and the sine.
HRESULT CKyBevelGearGeom::CheckSpiralAngles(int step) {
  struct At {
    int id;       // the spiral angle the step works out
    GeomValue Rk; // at this cone distance
    const char16_t* where;
  };
  const GeomValue R = V(G_R);
  const GeomValue Re = V(G_R_e);
  std::vector<At> at;
  // The cone distances must be the ones the step itself is about to use: the outer end, the inner
  // end, or the two measured sections set by step 34.
  if (step == 29)
    at.push_back({G_BETA_ne, Re, u"R_e"});
  else if (step == 30)
    at.push_back({G_BETA_ni, Re - V(G_b_i), u"R_e - b"});
  else if (step == 35)
    at = {{G_BETA_nx1, V(G_R_x1), u"kyr_R_x1"}, {G_BETA_nx2, V(G_R_x2), u"kyr_R_x2"}};
  const LazyInput Bn{this, G_BETA_n_i};
  const LazyInput d0{this, G_d_0_i};
  for (const At& a : at) {
    if (!R.IsDefined() || !a.Rk.IsDefined() || !Bn.IsDefined() || !d0.IsDefined())
      continue;
    const double r = R.Value(), rk = a.Rk.Value();
    // The same formula as in steps 29, 30 and 35, with the input spiral angle and not the fitted
    // one; a change there has to be made here too. With R = 100, Rk = 70, Bn = 35 degrees and d0 =
    // 30 it gives 0.819 - 2.429 = -1.61, which is refused, while d0 = 200 gives 0.819 - 0.364 =
    // 0.455, an angle of about 27 degrees.
    const double sine = r / rk * std::sin(Bn.Value()) + r * (rk / r - r / rk) / d0.Value();
    if (!std::isfinite(sine) || std::fabs(sine) <= 1)
      continue; // a sine that is not finite comes from elsewhere; the final test names it
    KyrStringW why;
    why.Format(u"sin %s = (R / Rk) sin kyr_BETA_n_i + R (Rk / R - R / Rk) / kyr_d_0_i with Rk = %s would be %s, %s",
               static_cast<const WCHAR*>(KyrStringW(FindParam(a.id)->name)), a.where,
               static_cast<const WCHAR*>(ExactText(sine)), sine > 1 ? u"beyond 1" : u"below -1");
    return Refuse(IDS_ERR_PARAM_SPIRAL, G_d_0_i, ExactText(d0.Value()), why);
  }
  return S_OK;
}

bool CKyBevelGearGeom::FedByHeadAngleCoefficients(int id) {
  const double* value = Real(id);
  if (!value || *value != KYRCLC_UNDEFINED)
    return false;
  constexpr int kLookUpStep = 5;
  // The trial run overwrites results throughout the third phase, so the whole array of real values
  // is copied first and put back before returning.
  double saved[kRealSlots];
  std::copy(std::begin(m_real), std::end(m_real), saved);
  const PausedReads paused(*this); // the steps worked again are no part of the run
  for (const int coefficient : {G_K_a1, G_K_a2})
    if (!Defined(coefficient))
      Set(coefficient, 1); // any value: only which results get one counts
  // Starting at the look-up step itself would replace the values just set with those of the table
  // and spoil the trial.
  for (int step = kLookUpStep + 1; step <= kToothSteps; ++step)
    ToothStep(step);
  // Must be read before the copy is put back, as value points at the live result.
  const bool fed = *value != KYRCLC_UNDEFINED;
  std::copy(std::begin(saved), std::end(saved), m_real);
  return fed;
}

// ---------------------------------------------------------------------------------
// Phase 1: cones and corrections

void CKyBevelGearGeom::ConeStep(int step) {
  const LazyInput S{this, G_SUM_i};
  const LazyInput z1{this, G_z1_i};
  const LazyInput z2{this, G_z2_i};
  const LazyInput Bn{this, G_BETA_n_i};
  const auto right = [this] {
    V(G_SUM_i);
    return RightShaftAngle();
  };

  switch (step) {
  // The tooth count of the crown gear that shares the pair's cone distance, which is why kyr_R_e
  // is later half of it times the module. At a right shaft angle it is the plain hypotenuse: 15
  // and 20 teeth give 25.
  case 1: Set(G_z_c, Sqrt(z1 * z1 + z2 * z2 + 2 * z1 * z2 * Cos(S)) / Sin(S)); break;
  case 2: {
    // The gear's cone angle comes from the unlimited pinion angle; each is then kept
    // within 5 to 85 degrees.
    const GeomValue del1 = Atan(Sin(S) / (Cos(S) + z2 / z1));
    const GeomValue del2 = S - del1;
    Set(G_DEL1, Clamp(del1, 0.0872664626, 1.4835298642));
    Set(G_DEL2, Clamp(del2, 0.0872664626, 1.4835298642));
    break;
  }
  case 3: Set(G_u, z2 / z1); break;
  // At a right shaft angle cos DEL1 / cos DEL2 equals u, so the general root would give u itself.
  // The shortcut also keeps the ratio free of the limits put on the cone angles in step 2.
  case 4: Set(G_u_vb, right() ? V(G_u) : Sqrt(V(G_u) * Cos(V(G_DEL1)) / Cos(V(G_DEL2)))); break;
  case 5: {
    const GeomValue uvb = V(G_u_vb);
    // For a right angle cos DEL1 is uvb / sqrt(uvb^2 + 1), so the general expression reduces to
    // z1.
    Set(G_z_vb1, right() ? z1 : z1 * uvb / (Sqrt(uvb * uvb + 1) * Cos(V(G_DEL1))));
    break;
  }
  case 6: {
    const GeomValue u = V(G_u);
    // Without an input the shift grows with the ratio and is zero for u = 1. For u = 2, z1 = 20
    // and 35 degrees it is 2 * 0.75 * sqrt(0.5497 / 20) = 0.249. The gear takes the opposite value
    // unless it has its own input, so kyr_x1 must be stored first.
    Set(G_x1, Defined(G_x1_i) ? V(G_x1_i) : 2 * (1 - 1 / (u * u)) * Sqrt(Cube(Cos(Bn)) / z1));
    Set(G_x2, Defined(G_x2_i) ? V(G_x2_i) : -V(G_x1));
    break;
  }
  case 7: {
    // The coefficient is chosen (reading the reduction) only where none is given.
    const GeomValue chosen = Defined(G_x_TAU1_i)
                                 ? V(G_x_TAU1_i)
                                 : GeomValue::Apply(
                                       [this](double uvb, double beta) {
                                         return BevelThicknessChangeCoefficient(m_gearType, uvb, beta, Reducing());
                                       },
                                       V(G_u_vb), Bn);
    Set(G_x_TAU1, chosen);
    // Keeps the first choice apart, because the road steps may replace kyr_x_TAU1 to suit the
    // cutter and still measure that change from the first value.
    Set(G_x_TAU1_f, V(G_x_TAU1));
    Set(G_x_TAU2, Defined(G_x_TAU2_i) ? V(G_x_TAU2_i) : -V(G_x_TAU1));
    Set(G_x_TAU2_f, V(G_x_TAU2));
    break;
  }
  default: break;
  }
}

// ---------------------------------------------------------------------------------
// Phase 2, outer transverse module given. A stand-alone analysis with two-side
// finishing ("correcting") fits the cutter point width: first by the thickness
// coefficient (at most 0.05), then by the spiral angle (at most 3 degrees), then by the
// coefficient K_l (at most 0.2).

void CKyBevelGearGeom::OuterModuleStep(int step) {
  // All corrections here solve one relation for different unknowns: W2 = G(x) * (mte - K_l b / zc)
  // * cos BETA_n. Step 2 gives the wanted width, step 3 the standard one, and steps 4, 7 and 9 ask
  // which x, angle or K_l would make the standard width exact. Two flags carry what is still to be
  // corrected from step to step, so a start at a later step uses them as an earlier run left them.
  const LazyInput mte{this, G_m_te_i};
  const LazyInput b{this, G_b_i};
  const GeomValue zc = V(G_z_c);
  const LazyInput Bn{this, G_BETA_n_i};
  const LazyInput a{this, G_a_i};
  // H is the part of the tooth space, in normal modules, lost to the sloping flanks over the full
  // root depth. With a head height of 1, a clearance of 0.2 and 20 degrees it is 2.4 * 0.364 =
  // 0.874, so G(0) = 1.571 - 0.874 = 0.697.
  const auto H = [&] { return 2 * (V(G_h_star_a_i) + V(G_c_star_i)) * Tan(a); };
  const auto G = [&H](GeomValue x) { return kPi / 2 - H() + x; };
  const bool standAlone = m_parentId == kyrWorkID();
  const auto correcting = [&] { return standAlone && TwoSideFinishing(); };

  switch (step) {
  case 1:
    Set(G_m_te, mte);
    Set(G_DELh_f, 0);
    Set(G_K_l_f, 1);
    break;
  case 2:
    // With K_l = 1 the bracket is the transverse module at mid-width: mte = 5, b = 30 and zc = 50
    // give 5 - 0.6 = 4.4. At 35 degrees and G = 0.697 the wanted width is then 2.51 mm.
    if (TwoSideFinishing())
      Set(G_W2_f, G(V(G_x_TAU1_f)) * (mte - V(G_K_l_f) * b / zc) * Cos(Bn));
    break;
  case 3:
    if (TwoSideFinishing())
      Set(G_W2, GeomValue::Apply([](double w) { return NearestCutterPointWidth(w); }, V(G_W2_f)));
    break;
  case 4:
    if (correcting())
      Set(G_xp_TAU1, V(G_W2) / ((mte - V(G_K_l_f) * b / zc) * Cos(Bn)) - kPi / 2 + H());
    break;
  case 5: {
    // Both corrections count as open until a step finds the fit. They are set even when nothing is
    // corrected, which is why the later steps test correcting() before looking at them.
    m_betaCorNeed = true;
    m_klCorNeed = true;
    if (!correcting())
      break;
    const GeomValue wanted = V(G_xp_TAU1);
    const GeomValue first = V(G_x_TAU1_f);
    GeomValue x = GeomValue::None();
    if (Within(wanted - first, 0.05)) {
      m_betaCorNeed = false;
      m_klCorNeed = false;
      x = wanted;
    } else if (wanted.IsDefined() && first.IsDefined()) {
      // Takes only the permitted part of the change and leaves both flags set, so the remainder
      // goes to the spiral angle or K_l. With a first value of 0 and a wanted 0.08, x becomes
      // 0.05.
      x = wanted.Value() > first.Value() ? first + 0.05 : first - 0.05;
    }
    Set(G_x_TAU1, Round2(x));
    Set(G_x_TAU2, Round2(-x));
    break;
  }
  case 6:
    Set(G_BETA_n, Bn);
    // Below 25 degrees the spiral angle is left as given. Only this flag is cleared, so an open
    // rest of the fit passes straight to K_l in step 9.
    if (Bn.IsDefined() && Bn.Value() < 0.4363323130) // 25 degrees
      m_betaCorNeed = false;
    break;
  case 7:
    if (correcting() && m_betaCorNeed)
      Set(G_BETAp_n, Acos(V(G_W2) / (G(V(G_x_TAU1)) * (mte - V(G_K_l_f) * b / zc))));
    break;
  case 8:
    if (correcting() && m_betaCorNeed) {
      const GeomValue wanted = V(G_BETAp_n);
      if (Within(wanted - Bn, 0.0523598776)) { // 3 degrees
        Set(G_BETA_n, wanted);
        // The angle alone closes the gap, so K_l need not move. In the branch below, an input of
        // 35 degrees with 40 wanted is moved only to 38 and the flag stays set for step 9.
        m_klCorNeed = false;
      } else if (wanted.IsDefined() && Bn.IsDefined()) {
        Set(G_BETA_n, wanted.Value() > Bn.Value() ? Bn + 0.0523598776 : Bn - 0.0523598776);
      } else {
        // No angle fits the chosen width; without this the input angle set in step 6 would stand
        // as if it were the result.
        Set(G_BETA_n, GeomValue::None());
      }
    }
    break;
  case 9:
    // Uses the thickness coefficient and the angle as already corrected, so K_l has only the
    // remaining misfit to absorb.
    if (correcting() && m_klCorNeed)
      Set(G_Kp_l, (mte - V(G_W2) / (G(V(G_x_TAU1)) * Cos(V(G_BETA_n)))) * zc / b);
    break;
  case 10:
    Set(G_K_l, V(G_K_l_f));
    m_w2Ok = true;
    if (correcting() && m_klCorNeed) {
      // K_l_f is 1 after step 1, so a wanted K_l from 0.8 to 1.2 is taken. Outside that range K_l
      // keeps its first value and m_w2Ok records that the cutter width could not be matched.
      if (Within(V(G_Kp_l) - V(G_K_l_f), 0.2))
        Set(G_K_l, V(G_Kp_l));
      else
        m_w2Ok = false;
    }
    break;
  // K_l counts only in a stand-alone analysis; otherwise 1 is used, which gives the module at
  // mid-width.
  case 11: Set(G_m_n, Round3((mte - (standAlone ? V(G_K_l) : GeomValue(1)) * b / zc) * Cos(V(G_BETA_n)))); break;
  case 12: Set(G_R_e, 0.5 * zc * mte); break;
  // Derived from the rounded module and the fitted angle, so kyr_l_e in step 14 can differ
  // slightly from half the face width. With mn = 3.604, zc = 50 and 35 degrees R is 109.99;
  // against Re = 125 that leaves 15.01 for b = 30.
  case 13: Set(G_R, V(G_m_n) * zc / (2 * Cos(V(G_BETA_n)))); break;
  case 14: Set(G_l_e, V(G_R_e) - V(G_R)); break;
  default: break;
  }
}

// ---------------------------------------------------------------------------------
// Phase 2, mean normal module given. With two-side finishing the cutter point width is
// the standard one nearest the tooth space; when it differs too much from the wanted
// width, the module (no thinning) or the thinning coefficient follows the cutter.

void CKyBevelGearGeom::MeanModuleStep(int step) {
  const LazyInput mn{this, G_m_n_i};
  const LazyInput b{this, G_b_i};
  const GeomValue zc = V(G_z_c);
  const LazyInput Bn{this, G_BETA_n_i};
  const LazyInput a{this, G_a_i};
  const auto H = [&] { return 2 * (V(G_h_star_a_i) + V(G_c_star_i)) * Tan(a); };
  const GeomValue xf = V(G_x_TAU1_f);
  const auto twoSide = [this] { return TwoSideFinishing(); };
  // A thinning coefficient without a value makes both flags false, so neither cutter test passes
  // and the module stays as given.
  const bool noThinning = xf.IsDefined() && xf.Value() == 0;
  const bool thinning = xf.IsDefined() && xf.Value() != 0;
  // With thinning, a module below 2 mm is not fitted to the cutter: steps 5, 6 and 8 all leave
  // such a pair with its input module and first coefficient.
  const auto bigModule = [&] { return mn.IsDefined() && mn.Value() >= 2; };
  const auto between = [](GeomValue v, GeomValue low, GeomValue high) {
    return v.IsDefined() && low.IsDefined() && high.IsDefined() && low.Value() <= v.Value() &&
           v.Value() <= high.Value();
  };

  switch (step) {
  case 1: Set(G_BETA_n, Bn); break;
  case 2:
    if (twoSide())
      Set(G_W2_f, (kPi / 2 - H() + xf) * mn);
    break;
  case 3:
    if (twoSide())
      Set(G_W2, GeomValue::Apply([](double w) { return NearestCutterPointWidth(w); }, V(G_W2_f)));
    break;
  // The permitted band is lopsided and scales with the module: for mn = 4 the wanted width may be
  // 0.08 below to 0.24 above the standard one. Step 7 evens out what remains.
  case 4: m_x0W2Test = twoSide() && noThinning && between(V(G_W2_f) - V(G_W2), -0.02 * mn, 0.06 * mn); break;
  case 5:
    m_xN0W2Test = twoSide() && thinning && bigModule() && between(V(G_W2_f) - V(G_W2), -0.05 * mn, 0.05 * mn);
    break;
  case 6:
    // The test failed, so the module is worked back from the cutter. With mn = 4 and a factor of
    // 0.697 the wanted width is 2.79; a standard 2.5 misses it by 0.29, more than 0.24, and the
    // module becomes 2.5 / 0.697 = 3.59.
    if (twoSide() && ((noThinning && !m_x0W2Test) || (thinning && bigModule() && !m_xN0W2Test)))
      Set(G_m_n, V(G_W2) / (kPi / 2 - H() + xf));
    else
      Set(G_m_n, mn);
    break;
  case 7:
    Set(G_DELh_f, 0);
    // A slightly narrow cutter reaches the tooth space by cutting deeper: each flank gains depth *
    // tan a, hence half the difference over tan a. A difference of 0.1 at 20 degrees adds 0.137 to
    // both root heights in the first tooth step; a cutter wider than wanted makes the value
    // negative.
    if (noThinning && m_x0W2Test)
      Set(G_DELh_f, 0.5 * (V(G_W2_f) - V(G_W2)) / Tan(a));
    break;
  case 8:
    if (thinning && bigModule() && m_xN0W2Test) {
      // Step 2 solved for the coefficient with the standard width put in, so the module can stay
      // as given. The first coefficient kyr_x_TAU1_f is left alone.
      Set(G_x_TAU1, V(G_W2) / mn - kPi / 2 + H());
      Set(G_x_TAU2, -V(G_x_TAU1));
    }
    break;
  // This road goes from the middle outwards: the mean distance, half the face width, the outer
  // distance and last the outer module. mn = 4, zc = 50, 35 degrees and b = 30 give R = 122.08,
  // l_e = 15, R_e = 137.08 and m_te = 5.483.
  case 9: Set(G_R, 0.5 * V(G_m_n) * zc / Cos(Bn)); break;
  case 10: Set(G_l_e, 0.5 * b); break;
  case 11: Set(G_R_e, V(G_l_e) + V(G_R)); break;
  case 12: Set(G_m_te, 2 * V(G_R_e) / zc); break;
  default: break;
  }
}

// ---------------------------------------------------------------------------------
// Phase 3: tooth sizes, measurement and contact ratios

void CKyBevelGearGeom::ToothStep(int step) {
  if (step <= 19)
    ToothSizeStep(step);
  else if (step <= 45)
    MeasurementStep(step);
  else
    TipAndContactStep(step);
}

// Steps 1-19: heights, angles and diameters of the teeth.
void CKyBevelGearGeom::ToothSizeStep(int step) {
  const LazyInput z1{this, G_z1_i};
  const LazyInput z2{this, G_z2_i};
  const LazyInput b{this, G_b_i};
  const LazyInput a{this, G_a_i};
  const LazyInput ha{this, G_h_star_a_i};
  const LazyInput c{this, G_c_star_i};
  const LazyInput Bn{this, G_BETA_n_i};
  const LazyInput d0{this, G_d_0_i};
  const GeomValue mn = V(G_m_n);
  const GeomValue B = V(G_BETA_n);
  const GeomValue R = V(G_R);
  const GeomValue Re = V(G_R_e);
  const GeomValue le = V(G_l_e);
  const auto formI = [this] { return CogForm() == 1; };
  const auto formII = [this] { return CogForm() == 2; };
  const auto formIII = [this] { return CogForm() != 1 && CogForm() != 2; }; // 4, and any other value

  switch (step) {
  case 1:
    Set(G_h_f1, (ha + c - V(G_x1)) * mn + V(G_DELh_f));
    Set(G_h_f2, (ha + c - V(G_x2)) * mn + V(G_DELh_f));
    break;
  case 2:
    // With opposite shifts and opposite thickness coefficients the two thicknesses add up to pi *
    // mn, one full normal pitch; inputs that are not opposite change that sum.
    Set(G_s_n1, (kPi / 2 + 2 * V(G_x1) * Tan(a) + V(G_x_TAU1)) * mn);
    Set(G_s_n2, (kPi / 2 + 2 * V(G_x2) * Tan(a) + V(G_x_TAU2)) * mn);
    break;
  case 3: {
    // Worked out in minutes, stored in radians.
    GeomValue minutes = 0;
    if (formII()) {
      const GeomValue zcTan = V(G_z_c) * Tan(a);
      if (!B.IsDefined())
        minutes = GeomValue::None();
      else if (B.Value() == 0)
        minutes = Min(10800 / zcTan, 900);
      else
        minutes = (1 - 2 * R * Sin(B) / d0) * 10800 * Tan(B) / zcTan / Sin(Bn);
    }
    Set(G_TETA_fSUM, minutes * kMinute);
    break;
  }
  case 4:
    if (formI()) {
      Set(G_TETA_f1, Atan(V(G_h_f1) / R));
      Set(G_TETA_f2, Atan(V(G_h_f2) / R));
    } else if (formII()) {
      // Half the sum goes to each gear when there is no shift. A pinion shift of 0.3 at 20 degrees
      // lowers its share to 0.5 - 0.069 = 0.431, and the gear takes the exact remainder.
      Set(G_TETA_f1, (0.5 - 2 * V(G_x1) * Tan(a) / kPi) * V(G_TETA_fSUM));
      Set(G_TETA_f2, V(G_TETA_fSUM) - V(G_TETA_f1));
    } else {
      Set(G_TETA_f1, 0);
      Set(G_TETA_f2, 0);
    }
    break;
  case 5:
    if (formII()) {
      const GeomValue uvb = V(G_u_vb);
      const GeomValue zvb1 = V(G_z_vb1);
      double ka1 = KYRCLC_UNDEFINED;
      double ka2 = KYRCLC_UNDEFINED;
      // The flag is true only after a successful look-up. It stays false when one of the arguments
      // has no value, and also for the other forms, whose coefficients are a fixed 1.
      m_kaOk = false;
      if (uvb.IsDefined() && B.IsDefined() && zvb1.IsDefined())
        m_kaOk = BevelHeadAngleCoefficients(ka1, ka2, uvb.Value(), B.Value(), zvb1.Value());
      Set(G_K_a1, ka1);
      Set(G_K_a2, ka2);
    } else {
      Set(G_K_a1, 1);
      Set(G_K_a2, 1);
      m_kaOk = false;
    }
    break;
  case 6:
    if (formI()) {
      // Each tip angle takes the mate's root angle, so the tip of one gear runs parallel to the
      // root of the other and the clearance is the same along the tooth. Form II scales it by the
      // coefficients from step 5.
      Set(G_TETA_a1, V(G_TETA_f2));
      Set(G_TETA_a2, V(G_TETA_f1));
    } else if (formII()) {
      Set(G_TETA_a1, V(G_K_a1) * V(G_TETA_f2));
      Set(G_TETA_a2, V(G_K_a2) * V(G_TETA_f1));
    } else {
      Set(G_TETA_a1, 0);
      Set(G_TETA_a2, 0);
    }
    break;
  case 7:
    // kyr_l_e is the distance from the mean to the outer section, so this is the height gained
    // towards the outer end. Form III has parallel cones and gains none.
    Set(G_DELTAh_ae1, formIII() ? GeomValue(0) : le * Tan(V(G_TETA_a1)));
    Set(G_DELTAh_ae2, formIII() ? GeomValue(0) : le * Tan(V(G_TETA_a2)));
    break;
  case 8:
    Set(G_DELTAh_fe1, formIII() ? GeomValue(0) : le * Tan(V(G_TETA_f1)));
    Set(G_DELTAh_fe2, formIII() ? GeomValue(0) : le * Tan(V(G_TETA_f2)));
    break;
  case 9:
    // Where a coefficient below 1 makes the tip angle smaller than the mate's root angle, the tip
    // line would come too close to the mate's root at the inner end. The mean head height is cut
    // by that difference over the length b - l_e; a coefficient of 1 gives 0.
    Set(G_DELh_a1, formII() ? (b - le) * (Tan(V(G_TETA_f2)) - Tan(V(G_TETA_a1))) : GeomValue(0));
    Set(G_DELh_a2, formII() ? (b - le) * (Tan(V(G_TETA_f1)) - Tan(V(G_TETA_a2))) : GeomValue(0));
    break;
  case 10:
    Set(G_h_a1, (ha + V(G_x1)) * mn - V(G_DELh_a1));
    Set(G_h_a2, (ha + V(G_x2)) * mn - V(G_DELh_a2));
    break;
  case 11:
    Set(G_h_ae1, formIII() ? V(G_h_a1) : V(G_h_a1) + V(G_DELTAh_ae1));
    Set(G_h_ae2, formIII() ? V(G_h_a2) : V(G_h_a2) + V(G_DELTAh_ae2));
    break;
  case 12:
    Set(G_h_fe1, formIII() ? V(G_h_f1) : V(G_h_f1) + V(G_DELTAh_fe1));
    Set(G_h_fe2, formIII() ? V(G_h_f2) : V(G_h_f2) + V(G_DELTAh_fe2));
    break;
  case 13:
    Set(G_h_e1, V(G_h_fe1) + V(G_h_ae1));
    Set(G_h_e2, V(G_h_fe2) + V(G_h_ae2));
    break;
  case 14:
    Set(G_DEL_a1, formIII() ? V(G_DEL1) : V(G_DEL1) + V(G_TETA_a1));
    Set(G_DEL_a2, formIII() ? V(G_DEL2) : V(G_DEL2) + V(G_TETA_a2));
    break;
  case 15:
    Set(G_DEL_f1, formIII() ? V(G_DEL1) : V(G_DEL1) - V(G_TETA_f1));
    Set(G_DEL_f2, formIII() ? V(G_DEL2) : V(G_DEL2) - V(G_TETA_f2));
    break;
  case 16:
    Set(G_d1, z1 * mn / Cos(B));
    Set(G_d2, z2 * mn / Cos(B));
    break;
  case 17:
    Set(G_d_e1, z1 * V(G_m_te));
    Set(G_d_e2, z2 * V(G_m_te));
    break;
  case 18:
    Set(G_d_ae1, V(G_d_e1) + 2 * V(G_h_ae1) * Cos(V(G_DEL1)));
    Set(G_d_ae2, V(G_d_e2) + 2 * V(G_h_ae2) * Cos(V(G_DEL2)));
    break;
  case 19:
    // The distance along the axis from the cone apex to the outer tip edge: the tip lies at right
    // angles to the pitch cone, which moves it back towards the apex.
    Set(G_B1, Re * Cos(V(G_DEL1)) - V(G_h_ae1) * Sin(V(G_DEL1)));
    Set(G_B2, Re * Cos(V(G_DEL2)) - V(G_h_ae2) * Sin(V(G_DEL2)));
    break;
  default: break;
  }
}

// Steps 20-45: chordal sizes at the mean and at the measured section, then the deviations.
void CKyBevelGearGeom::MeasurementStep(int step) {
  const LazyInput z1{this, G_z1_i};
  const LazyInput z2{this, G_z2_i};
  const LazyInput b{this, G_b_i};
  const LazyInput a{this, G_a_i};
  const LazyInput Bn{this, G_BETA_n_i};
  const LazyInput d0{this, G_d_0_i};
  const GeomValue mn = V(G_m_n);
  const GeomValue B = V(G_BETA_n);
  const GeomValue R = V(G_R);
  const GeomValue Re = V(G_R_e);
  const auto twoSide = [this] { return TwoSideFinishing(); };

  switch (step) {
  case 20:
    // The constant chord, which does not depend on the tooth count. A thickness of 6.283 at 20
    // degrees gives 5.548, and with a head height of 4 the next step puts it 4 - 1.010 = 2.990
    // below the tip.
    Set(G_s7_c1, Square(Cos(a)) * V(G_s_n1));
    Set(G_s7_c2, Square(Cos(a)) * V(G_s_n2));
    break;
  case 21:
    // The height to the constant chord lies below the tip, as for straight teeth.
    Set(G_h7_c1, Round3(V(G_h_a1) - 0.25 * V(G_s_n1) * Sin(2 * a)));
    Set(G_h7_c2, Round3(V(G_h_a2) - 0.25 * V(G_s_n2) * Sin(2 * a)));
    break;
  case 22:
    // Half the angle the tooth spans on the equivalent gear, in radians: the thickness over a
    // diameter of mn * z / (cos DEL * cos^3 B).
    Set(G_PSI_n1, V(G_s_n1) * Cos(V(G_DEL1)) * Cube(Cos(B)) / (mn * z1));
    Set(G_PSI_n2, V(G_s_n2) * Cos(V(G_DEL2)) * Cube(Cos(B)) / (mn * z2));
    break;
  case 23:
    // The first two terms of the series for sin(x) / x, which turn the arc thickness into its
    // chord; the next terms are negligible for the small half angle of a tooth.
    Set(G_K_PSIn1, 1 - Square(V(G_PSI_n1)) / 6);
    Set(G_K_PSIn2, 1 - Square(V(G_PSI_n2)) / 6);
    break;
  case 24:
    Set(G_s7_n1, Round3(V(G_K_PSIn1) * V(G_s_n1)));
    Set(G_s7_n2, Round3(V(G_K_PSIn2) * V(G_s_n2)));
    break;
  case 25:
    Set(G_h7_a1, V(G_h_a1) + 0.25 * V(G_s_n1) * V(G_PSI_n1));
    Set(G_h7_a2, V(G_h_a2) + 0.25 * V(G_s_n2) * V(G_PSI_n2));
    break;
  // This step and the next two describe a second measuring place on the gear, half a module below
  // the pitch cone: the diameter falls by mn * cos DEL2, the thickness grows by mn * tan a and the
  // height by 0.5 * mn. Steps 42 to 44 do the same at the measured section.
  case 26: Set(G_d_y2, V(G_d2) - mn * Cos(V(G_DEL2))); break;
  case 27: Set(G_s7_ny2, V(G_K_PSIn2) * V(G_s_n2) + mn * Tan(a)); break;
  case 28: Set(G_h7_ay2, V(G_h_a2) + 0.25 * V(G_s_n2) * V(G_PSI_n2) + 0.5 * mn); break;
  // At Re = R the second term vanishes and the angle is the input one. CheckSpiralAngles has
  // already refused a finite sine beyond 1.
  case 29: Set(G_BETA_ne, Asin(R / Re * Sin(Bn) + R * (Re / R - R / Re) / d0)); break;
  case 30: {
    const GeomValue Ri = Re - b;
    Set(G_BETA_ni, Asin(R / Ri * Sin(Bn) + R * (Ri / R - R / Ri) / d0));
    break;
  }
  case 31: {
    // The smallest distance of a measured section from the outer cone.
    const GeomValue k = 0.5 * Re * Sin(V(G_BETA_ne)) * Cos(V(G_BETA_ne)) / (R * Cos(Bn));
    Set(G_lp_x1, V(G_s_n1) * k);
    Set(G_lp_x2, V(G_s_n2) * k);
    break;
  }
  case 32:
    // Three ways to place the section, in order of priority: blunted tip diameters, cone
    // distances, distances from the outer end. The first two count only when both gears have a
    // value; one alone falls through to the next.
    if (Defined(G_dp_ae1_i) && Defined(G_dp_ae2_i)) {
      Set(G_lpp_x1, SnappedDistance(BluntedSectionDistance(0)));
      Set(G_lpp_x2, SnappedDistance(BluntedSectionDistance(1)));
    } else if (Defined(G_R_x1_i) && Defined(G_R_x2_i)) {
      Set(G_lpp_x1, SnappedDistance(Re - V(G_R_x1_i)));
      Set(G_lpp_x2, SnappedDistance(Re - V(G_R_x2_i)));
    } else {
      Set(G_lpp_x1, SnappedDistance(V(G_l_x1_i)));
      Set(G_lpp_x2, SnappedDistance(V(G_l_x2_i)));
    }
    break;
  case 33:
    // The section may not come nearer to the outer end than the smallest distance from step 31, so
    // the larger of the two is used.
    Set(G_l_x1, Max(V(G_lp_x1), V(G_lpp_x1)));
    Set(G_l_x2, Max(V(G_lp_x2), V(G_lpp_x2)));
    break;
  case 34:
    if (Defined(G_R_x1_i) && Defined(G_R_x2_i)) {
      Set(G_R_x1, SnappedConeDistance(V(G_R_x1_i)));
      Set(G_R_x2, SnappedConeDistance(V(G_R_x2_i)));
    } else {
      Set(G_R_x1, Re - V(G_l_x1));
      Set(G_R_x2, Re - V(G_l_x2));
    }
    break;
  case 35: {
    const auto spiral = [&](GeomValue Rx) { return Asin(R / Rx * Sin(Bn) + R * (Rx / R - R / Rx) / d0); };
    Set(G_BETA_nx1, spiral(V(G_R_x1)));
    Set(G_BETA_nx2, spiral(V(G_R_x2)));
    break;
  }
  case 36:
    // With two-side finishing one cutter of width W2 forms the gear's tooth space. The pinion
    // thickness is that space at the section, with the gear's root height reduced by l_x * tan
    // TETA_f2, and the gear tooth is what remains of the pitch. Otherwise the mean thickness is
    // simply scaled with the cone distance.
    if (twoSide()) {
      const GeomValue W2 = V(G_W2);
      const GeomValue hfe2 = V(G_h_fe2);
      const GeomValue tanF2 = Tan(V(G_TETA_f2));
      Set(G_s_tx1, (W2 + 2 * Tan(a) * (hfe2 - V(G_l_x1) * tanF2)) / Cos(V(G_BETA_nx1)));
      Set(G_s_tx2,
          kPi * mn * V(G_R_x2) / (R * Cos(Bn)) - (W2 + 2 * Tan(a) * (hfe2 - V(G_l_x2) * tanF2)) / Cos(V(G_BETA_nx2)));
    } else {
      Set(G_s_tx1, V(G_R_x1) * V(G_s_n1) / (R * Cos(Bn)));
      Set(G_s_tx2, V(G_R_x2) * V(G_s_n2) / (R * Cos(Bn)));
    }
    break;
  case 37:
    // Re / (R_x * d_e) is one over the pitch diameter at the section, since diameters shrink in
    // proportion to the cone distance. This is the half angle of step 22 taken there.
    Set(G_PSI_nx1, Cube(Cos(V(G_BETA_nx1))) * Cos(V(G_DEL1)) * Re * V(G_s_tx1) / (V(G_R_x1) * V(G_d_e1)));
    Set(G_PSI_nx2, Cube(Cos(V(G_BETA_nx2))) * Cos(V(G_DEL2)) * Re * V(G_s_tx2) / (V(G_R_x2) * V(G_d_e2)));
    break;
  case 38:
    Set(G_K_PSInx1, 1 - Square(V(G_PSI_nx1)) / 6);
    Set(G_K_PSInx2, 1 - Square(V(G_PSI_nx2)) / 6);
    break;
  case 39:
    Set(G_s7_x1, Round3(Cos(V(G_BETA_nx1)) * V(G_K_PSInx1) * V(G_s_tx1)));
    Set(G_s7_x2, Round3(Cos(V(G_BETA_nx2)) * V(G_K_PSInx2) * V(G_s_tx2)));
    break;
  case 40:
    // The cosine belongs here because steps 41 and 44 multiply by the transverse thickness, while
    // the quarter in step 25 applies to a normal one.
    Set(G_K_hx1, 0.25 * Cos(V(G_BETA_nx1)));
    Set(G_K_hx2, 0.25 * Cos(V(G_BETA_nx2)));
    break;
  case 41:
    // The head height at the section is the outer one less the drop of the tip cone over l_x; the
    // middle term adds the rise of the arc above the chord.
    Set(G_h7_ax1, V(G_h_ae1) + V(G_K_hx1) * V(G_s_tx1) * V(G_PSI_nx1) - V(G_l_x1) * Tan(V(G_TETA_a1)));
    Set(G_h7_ax2, V(G_h_ae2) + V(G_K_hx2) * V(G_s_tx2) * V(G_PSI_nx2) - V(G_l_x2) * Tan(V(G_TETA_a2)));
    break;
  case 42: Set(G_d_yx2, V(G_R_x2) * V(G_d2) / R - mn * Cos(V(G_DEL2))); break;
  case 43: Set(G_s7_nyx2, Cos(V(G_BETA_nx2)) * V(G_K_PSInx2) * V(G_s_tx2) + mn * Tan(a)); break;
  case 44:
    Set(G_h7_ayx2, V(G_h_ae2) + V(G_K_hx2) * V(G_s_tx2) * V(G_PSI_nx2) - V(G_l_x2) * Tan(V(G_TETA_a2)) + 0.5 * mn);
    break;
  case 45: Deviations(); break;
  default: break;
  }
}

// Steps 46-77: the thickness on the tip surface and the contact ratios.
void CKyBevelGearGeom::TipAndContactStep(int step) {
  const LazyInput z1{this, G_z1_i};
  const LazyInput z2{this, G_z2_i};
  const LazyInput b{this, G_b_i};
  const LazyInput a{this, G_a_i};
  const GeomValue mn = V(G_m_n);
  const GeomValue B = V(G_BETA_n);
  const GeomValue R = V(G_R);
  const GeomValue Re = V(G_R_e);
  const auto twoSide = [this] { return TwoSideFinishing(); };

  switch (step) {
  // The transverse profile angle grows with the spiral angle, so the outer end, the inner end and
  // the middle each need their own: 20 degrees at a spiral of 35 gives 23.96 degrees.
  case 46: Set(G_a_te, Atan(Tan(a) / Cos(V(G_BETA_ne)))); break;
  case 47: Set(G_a_ti, Atan(Tan(a) / Cos(V(G_BETA_ni)))); break;
  case 48: Set(G_a_t, Atan(Tan(a) / Cos(B))); break;
  case 49:
    // The tooth count of the spur gear that replaces the bevel gear at its back cone: 15 teeth at
    // 36.87 degrees count as 18.75, and the mate's 20 at 53.13 as 33.33. These are not rounded,
    // and the contact ratios below use the fractions.
    Set(G_z_vt1, z1 / Cos(V(G_DEL1)));
    Set(G_z_vt2, z2 / Cos(V(G_DEL2)));
    break;
  case 50:
    Set(G_d_vt1, mn * V(G_z_vt1) / Cos(B));
    Set(G_d_vt2, mn * V(G_z_vt2) / Cos(B));
    break;
  case 51:
    Set(G_d_avt1, V(G_d_vt1) + 2 * V(G_h_a1));
    Set(G_d_avt2, V(G_d_vt2) + 2 * V(G_h_a2));
    break;
  case 52:
    // The profile angle at the tip circle, from the base diameter d_vt * cos a_t over the tip
    // diameter.
    Set(G_a_ta1, Acos(V(G_d_vt1) * Cos(V(G_a_t)) / V(G_d_avt1)));
    Set(G_a_ta2, Acos(V(G_d_vt2) * Cos(V(G_a_t)) / V(G_d_avt2)));
    break;
  case 53:
    Set(G_BETA_na1, Atan(Tan(B) * V(G_d_avt1) / V(G_d_vt1)));
    Set(G_BETA_na2, Atan(Tan(B) * V(G_d_avt2) / V(G_d_vt2)));
    break;
  case 54:
    // The tip thickness in modules: the angular thickness on the pitch circle plus the difference
    // of the involutes, times the tip diameter, turned to the normal direction by the tip's own
    // spiral angle.
    Set(G_s_star_na1, Cos(V(G_BETA_na1)) * (V(G_d_avt1) / mn) *
                          (V(G_s_n1) / (V(G_d_vt1) * Cos(B)) + Inv(V(G_a_t)) - Inv(V(G_a_ta1))));
    Set(G_s_star_na2, Cos(V(G_BETA_na2)) * (V(G_d_avt2) / mn) *
                          (V(G_s_n2) / (V(G_d_vt2) * Cos(B)) + Inv(V(G_a_t)) - Inv(V(G_a_ta2))));
    break;
  case 55:
    Set(G_d_vte1, V(G_d_vt1) * Re / R);
    Set(G_d_vte2, V(G_d_vt2) * Re / R);
    break;
  case 56:
    Set(G_d_vti1, V(G_d_vt1) * (Re - b) / R);
    Set(G_d_vti2, V(G_d_vt2) * (Re - b) / R);
    break;
  case 57:
    Set(G_h_ai1, V(G_h_ae1) - b * Tan(V(G_TETA_a1)));
    Set(G_h_ai2, V(G_h_ae2) - b * Tan(V(G_TETA_a2)));
    break;
  case 58:
    Set(G_d_avte1, V(G_d_vte1) + 2 * V(G_h_ae1));
    Set(G_d_avte2, V(G_d_vte2) + 2 * V(G_h_ae2));
    break;
  case 59:
    Set(G_d_avti1, V(G_d_vti1) + 2 * V(G_h_ai1));
    Set(G_d_avti2, V(G_d_vti2) + 2 * V(G_h_ai2));
    break;
  case 60:
    Set(G_a_tae1, Acos(V(G_d_vte1) * Cos(V(G_a_te)) / V(G_d_avte1)));
    Set(G_a_tae2, Acos(V(G_d_vte2) * Cos(V(G_a_te)) / V(G_d_avte2)));
    break;
  case 61:
    Set(G_a_tai1, Acos(V(G_d_vti1) * Cos(V(G_a_ti)) / V(G_d_avti1)));
    Set(G_a_tai2, Acos(V(G_d_vti2) * Cos(V(G_a_ti)) / V(G_d_avti2)));
    break;
  case 62:
    Set(G_BETA_nae1, Atan(Tan(V(G_BETA_ne)) * V(G_d_avte1) / V(G_d_vte1)));
    Set(G_BETA_nae2, Atan(Tan(V(G_BETA_ne)) * V(G_d_avte2) / V(G_d_vte2)));
    break;
  case 63:
    Set(G_BETA_nai1, Atan(Tan(V(G_BETA_ni)) * V(G_d_avti1) / V(G_d_vti1)));
    Set(G_BETA_nai2, Atan(Tan(V(G_BETA_ni)) * V(G_d_avti2) / V(G_d_vti2)));
    break;
  case 64:
    // The same two cases as in step 36, taken at the outer end where no height is lost. Step 66
    // repeats them for the inner end with the root height from step 65, which must therefore run
    // first.
    Set(G_s_te1, twoSide() ? (V(G_W2) + 2 * V(G_h_fe2) * Tan(a)) / Cos(V(G_BETA_ne)) : V(G_s_n1) * Re / (R * Cos(B)));
    break;
  case 65:
    Set(G_h_fi1, V(G_h_fe1) - b * Tan(V(G_TETA_f1)));
    Set(G_h_fi2, V(G_h_fe2) - b * Tan(V(G_TETA_f2)));
    break;
  case 66:
    Set(G_s_ti1,
        twoSide() ? (V(G_W2) + 2 * V(G_h_fi2) * Tan(a)) / Cos(V(G_BETA_ni)) : V(G_s_n1) * (Re - b) / (R * Cos(B)));
    break;
  // The gear's thickness is what the pinion leaves of the transverse pitch at this end, so it
  // depends on step 64, as the inner one below depends on step 66.
  case 67: Set(G_s_te2, kPi * mn * Re / (R * Cos(B)) - V(G_s_te1)); break;
  case 68: Set(G_s_ti2, kPi * mn * (Re - b) / (R * Cos(B)) - V(G_s_ti1)); break;
  case 69:
  case 70: {
    // The normal thickness on the tip surface at the outer (69) or inner (70) end; an
    // equivalent gear of more than 150 teeth is taken as a rack.
    const bool outer = step == 69;
    const GeomValue beta = V(outer ? G_BETA_ne : G_BETA_ni);
    const GeomValue at = V(outer ? G_a_te : G_a_ti);
    for (int gear = 0; gear < 2; ++gear) {
      const GeomValue zvt = V(gear == 0 ? G_z_vt1 : G_z_vt2);
      const GeomValue st = V(outer ? (gear == 0 ? G_s_te1 : G_s_te2) : (gear == 0 ? G_s_ti1 : G_s_ti2));
      const GeomValue h = V(outer ? (gear == 0 ? G_h_ae1 : G_h_ae2) : (gear == 0 ? G_h_ai1 : G_h_ai2));
      const GeomValue betaTip =
          V(outer ? (gear == 0 ? G_BETA_nae1 : G_BETA_nae2) : (gear == 0 ? G_BETA_nai1 : G_BETA_nai2));
      const GeomValue dTip = V(outer ? (gear == 0 ? G_d_avte1 : G_d_avte2) : (gear == 0 ? G_d_avti1 : G_d_avti2));
      const GeomValue dv = V(outer ? (gear == 0 ? G_d_vte1 : G_d_vte2) : (gear == 0 ? G_d_vti1 : G_d_vti2));
      const GeomValue atTip = V(outer ? (gear == 0 ? G_a_tae1 : G_a_tae2) : (gear == 0 ? G_a_tai1 : G_a_tai2));
      GeomValue s = GeomValue::None();
      // For a rack the flanks are straight and the thickness falls by 2 h tan a; more than 150
      // teeth come close to that, exactly 150 still use the involute. Without an equivalent tooth
      // count the result has no value.
      if (zvt.IsDefined())
        s = zvt.Value() > 150 ? st * Cos(beta) - 2 * h * Tan(a)
                              : Cos(betaTip) * dTip * (st / dv + Inv(at) - Inv(atTip));
      Set(outer ? (gear == 0 ? G_s_nae1 : G_s_nae2) : (gear == 0 ? G_s_nai1 : G_s_nai2), s);
    }
    break;
  }
  case 71:
    Set(G_K_GAM1, V(G_s_nae1) / V(G_s_nai1));
    Set(G_K_GAM2, V(G_s_nae2) / V(G_s_nai2));
    break;
  case 72:
    // The taper of the tip over the tooth length b / cos B. It is positive when the tip is wider
    // at the inner end than at the outer one.
    Set(G_GAM_a1, Cos(B) * (V(G_s_nai1) - V(G_s_nae1)) / b);
    Set(G_GAM_a2, Cos(B) * (V(G_s_nai2) - V(G_s_nae2)) / b);
    break;
  case 73:
  case 74: {
    const GeomValue zvt = V(step == 73 ? G_z_vt1 : G_z_vt2);
    const GeomValue h = V(step == 73 ? G_h_a1 : G_h_a2);
    const GeomValue at = V(G_a_t);
    // Lengths are in transverse modules, so 0.5 * zvt is the pitch radius and h * cos B / mn the
    // head height. The root is the distance along the line of action from the base circle to the
    // tip, and pi * cos a_t is the base pitch. For straight teeth of 20 degrees and a head height
    // of one module, 18.75 and 33.33 equivalent teeth give 1.856 and 2.769.
    Set(step == 73 ? G_EPS_a : G_EPS_b,
        Sqrt(Square(0.5 * zvt + h * Cos(B) / mn) - Square(0.5 * zvt * Cos(at))) / (kPi * Cos(at)));
    break;
  }
  // The part counted twice by the two tip terms: the stretch between the base circles along the
  // line of action. In the same example it is 3.017, so the transverse contact ratio in the next
  // step is 1.856 + 2.769 - 3.017 = 1.608.
  case 75: Set(G_EPS_c, 0.5 * (V(G_z_vt1) + V(G_z_vt2)) * Tan(V(G_a_t)) / kPi); break;
  case 76: Set(G_EPS_ALF, V(G_EPS_a) + V(G_EPS_b) - V(G_EPS_c)); break;
  // The overlap from the spiral, zero for straight teeth: b = 30, 35 degrees and mn = 4 give 17.21
  // / 12.57 = 1.37.
  case 77: Set(G_EPS_BETA, b * Sin(B) / (kPi * mn)); break;
  default: break;
  }
}
