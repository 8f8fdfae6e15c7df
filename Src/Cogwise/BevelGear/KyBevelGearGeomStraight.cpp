// Straight-tooth bevel geometry: one chain of 40 steps, each writing one parameter or
// one pinion/gear pair; later steps read what earlier ones stored.
#include "BevelGear/KyBevelGearGeom.h"

#include "Accuracy/GearTolerances.h"
#include "GearMath/GearMath.h"

using namespace BevelGeom;

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

int CKyBevelGearGeom::StraightStartStep(int startId) noexcept {
  switch (startId) {
  case 0: return 1;
  case G_z_c: return 2;
  case G_R_e: return 3;
  case G_R: return 4;
  case G_m: return 5;
  case G_d1:
  case G_d2: return 6;
  case G_m_i: return 7;
  case G_u: return 8;
  case G_DEL1:
  case G_DEL2: return 9;
  case G_u_vb: return 10;
  case G_z_vb1: return 11;
  case G_x1:
  case G_x2: return 12; // x_n1 and x_n2 only mirror x1 and x2: they start no step
  case G_x_TAU1:
  case G_x_TAU2: return 13;
  case G_h_ae1:
  case G_h_ae2: return 14;
  case G_h_fe1:
  case G_h_fe2: return 15;
  case G_h_e: return 16;
  case G_s_e1:
  case G_s_e2: return 17;
  case G_TETA_f1:
  case G_TETA_f2: return 18;
  case G_TETA_a1:
  case G_TETA_a2: return 19;
  case G_DEL_a1:
  case G_DEL_a2: return 20;
  case G_DEL_f1:
  case G_DEL_f2: return 21;
  case G_d_e1:
  case G_d_e2: return 22;
  case G_d_ae1:
  case G_d_ae2: return 23;
  case G_B1:
  case G_B2: return 24;
  case G_s7_ce1:
  case G_s7_ce2: return 25;
  case G_h7_ce1:
  case G_h7_ce2: return 26;
  case G_PSI_e1:
  case G_PSI_e2: return 27;
  case G_s7_e1:
  case G_s7_e2: return 28;
  case G_h7_ae1:
  case G_h7_ae2: return 29;
  case G_d_ye2: return 30;
  case G_s7_ye2: return 31;
  case G_h7_aye2: return 32;
  case G_l_x1:
  case G_l_x2: return 33;
  case G_R_x1:
  case G_R_x2: return 34;
  case G_s_x1:
  case G_s_x2: return 35;
  case G_s7_x1:
  case G_s7_x2: return 36;
  case G_h7_ax1:
  case G_h7_ax2: return 37;
  case G_d_yx2: return 38;
  case G_s7_yx2: return 39;
  case G_h7_ayx2: return 40;
  default: return 0;
  }
}

HRESULT CKyBevelGearGeom::ComputeStraightToothGeometry(int startId) {
  m_version = 4.0;
  const int first = StraightStartStep(startId);
  // A chain from a later step reads what the steps before it computed (from the inputs
  // alone, so they always have a value after a full run): without one (a new object, a
  // result cleared) the run stops naming it.
  for (int i = 0; first > 1 && i < m_nParams; ++i) {
    const int id = m_pParams[i].id;
    const int after = id == 0 ? 0 : StraightStartStep(id);
    if (after >= 2 && after <= first)
      NeedValue(id);
  }
  for (int step = first; first > 0 && step <= kStraightSteps; ++step) {
    StraightStep(step);
    // The section placed from the inputs (not a distance the user edited) must lie on the tooth.
    if (step == 33 && first <= 32) {
      const HRESULT section = CheckMeasuredSection();
      if (FAILED(section))
        return section;
    }
  }
  return S_OK;
}

void CKyBevelGearGeom::StraightStep(int step) {
  if (step <= 23)
    StraightSizeStep(step);
  else
    StraightMeasurementStep(step);
}

// Steps 1-23: the cones, the correction and the tooth sizes at the outer end.
void CKyBevelGearGeom::StraightSizeStep(int step) {
  const LazyInput S{this, G_SUM_i};
  const LazyInput z1{this, G_z1_i};
  const LazyInput z2{this, G_z2_i};
  const LazyInput me{this, G_m_e_i};
  const LazyInput b{this, G_b_i};
  const LazyInput a{this, G_a_i};
  const LazyInput ha{this, G_h_star_a_i};
  const LazyInput c{this, G_c_star_i};
  const auto right = [this] {
    V(G_SUM_i);
    return RightShaftAngle();
  };

  switch (step) {
  case 1: Set(G_z_c, Sqrt(z1 * z1 + z2 * z2 + 2 * z1 * z2 * Cos(S)) / Sin(S)); break;
  case 2: Set(G_R_e, 0.5 * me * V(G_z_c)); break;
  case 3: Set(G_R, V(G_R_e) - 0.5 * b); break;
  case 4: Set(G_m, V(G_R) * me / V(G_R_e)); break;
  case 5:
    Set(G_d1, z1 * V(G_m));
    Set(G_d2, z2 * V(G_m));
    break;
  case 6: Set(G_m_i, (V(G_R_e) - b) * me / V(G_R_e)); break;
  case 7: Set(G_u, z2 / z1); break;
  case 8:
    Set(G_DEL1, Atan(Sin(S) / (Cos(S) + V(G_u))));
    Set(G_DEL2, S - V(G_DEL1));
    break;
  case 9: Set(G_u_vb, right() ? V(G_u) : Sqrt(V(G_u) * Cos(V(G_DEL1)) / Cos(V(G_DEL2)))); break;
  case 10: {
    const GeomValue uvb = V(G_u_vb);
    Set(G_z_vb1, right() ? z1 : z1 * uvb / (Sqrt(uvb * uvb + 1) * Cos(V(G_DEL1))));
    break;
  }
  case 11: {
    const GeomValue u = V(G_u);
    Set(G_x1, Defined(G_x1_i) ? V(G_x1_i) : 2 * (1 - 1 / (u * u)) * Sqrt(1 / z1));
    Set(G_x2, Defined(G_x2_i) ? V(G_x2_i) : -V(G_x1));
    break;
  }
  case 12:
    Set(G_x_TAU1, Defined(G_x_TAU1_i)
                      ? V(G_x_TAU1_i)
                      : GeomValue::Apply(
                            [this](double u) { return BevelThicknessChangeCoefficient(0, u, 0, Reducing()); }, V(G_u)));
    Set(G_x_TAU2, Defined(G_x_TAU2_i) ? V(G_x_TAU2_i) : -V(G_x_TAU1));
    break;
  case 13:
    Set(G_h_ae1, (ha + V(G_x1)) * me);
    Set(G_h_ae2, (ha + V(G_x2)) * me);
    break;
  case 14:
    Set(G_h_fe1, V(G_h_ae2) + c * me);
    Set(G_h_fe2, V(G_h_ae1) + c * me);
    break;
  case 15: Set(G_h_e, V(G_h_fe1) + V(G_h_ae1)); break;
  case 16:
    Set(G_s_e1, (kPi / 2 + 2 * V(G_x1) * Tan(a) + V(G_x_TAU1)) * me);
    Set(G_s_e2, kPi * me - V(G_s_e1));
    break;
  case 17:
    Set(G_TETA_f1, Atan2(V(G_h_fe1), V(G_R_e)));
    Set(G_TETA_f2, Atan2(V(G_h_fe2), V(G_R_e)));
    break;
  case 18:
    Set(G_TETA_a1, V(G_TETA_f2));
    Set(G_TETA_a2, V(G_TETA_f1));
    break;
  case 19:
    Set(G_DEL_a1, V(G_DEL1) + V(G_TETA_a1));
    Set(G_DEL_a2, V(G_DEL2) + V(G_TETA_a2));
    break;
  case 20:
    Set(G_DEL_f1, V(G_DEL1) - V(G_TETA_f1));
    Set(G_DEL_f2, V(G_DEL2) - V(G_TETA_f2));
    break;
  case 21:
    Set(G_d_e1, z1 * me);
    Set(G_d_e2, z2 * me);
    break;
  case 22:
    Set(G_d_ae1, V(G_d_e1) + 2 * V(G_h_ae1) * Cos(V(G_DEL1)));
    Set(G_d_ae2, V(G_d_e2) + 2 * V(G_h_ae2) * Cos(V(G_DEL2)));
    break;
  case 23:
    Set(G_B1, V(G_R_e) * Cos(V(G_DEL1)) - V(G_h_ae1) * Sin(V(G_DEL1)));
    Set(G_B2, V(G_R_e) * Cos(V(G_DEL2)) - V(G_h_ae2) * Sin(V(G_DEL2)));
    break;
  default: break;
  }
}

// Steps 24-40: the chordal sizes at the outer end and at the measured section, then the deviations.
void CKyBevelGearGeom::StraightMeasurementStep(int step) {
  const LazyInput me{this, G_m_e_i};
  const LazyInput a{this, G_a_i};

  switch (step) {
  case 24:
    Set(G_s7_ce1, Round3(Square(Cos(a)) * V(G_s_e1)));
    Set(G_s7_ce2, Round3(Square(Cos(a)) * V(G_s_e2)));
    break;
  case 25:
    Set(G_h7_ce1, Round3(V(G_h_ae1) - 0.25 * V(G_s_e1) * Sin(2 * a)));
    Set(G_h7_ce2, Round3(V(G_h_ae2) - 0.25 * V(G_s_e2) * Sin(2 * a)));
    break;
  case 26:
    Set(G_PSI_e1, V(G_s_e1) * Cos(V(G_DEL1)) / V(G_d_e1));
    Set(G_PSI_e2, V(G_s_e2) * Cos(V(G_DEL2)) / V(G_d_e2));
    break;
  case 27:
    Set(G_s7_e1, Round3(V(G_d_e1) * Sin(V(G_PSI_e1)) / Cos(V(G_DEL1))));
    Set(G_s7_e2, Round3(V(G_d_e2) * Sin(V(G_PSI_e2)) / Cos(V(G_DEL2))));
    break;
  case 28:
    Set(G_h7_ae1, Round3(V(G_h_ae1) + 0.25 * V(G_s_e1) * V(G_PSI_e1)));
    Set(G_h7_ae2, Round3(V(G_h_ae2) + 0.25 * V(G_s_e2) * V(G_PSI_e2)));
    break;
  case 29: Set(G_d_ye2, V(G_d_e2) - me * Cos(V(G_DEL2))); break;
  case 30: Set(G_s7_ye2, V(G_d_e2) * Sin(V(G_PSI_e2)) / Cos(V(G_DEL2)) + me * Tan(a)); break;
  case 31: Set(G_h7_aye2, V(G_h_ae2) + 0.25 * V(G_s_e2) * V(G_PSI_e2) + 0.5 * me); break;
  case 32:
    // The measured section: from the blunted tip diameters, else from the cone
    // distances, else as given. Each way needs the values of both gears.
    if (Defined(G_dp_ae1_i) && Defined(G_dp_ae2_i)) {
      Set(G_l_x1, SnappedDistance(BluntedSectionDistance(0)));
      Set(G_l_x2, SnappedDistance(BluntedSectionDistance(1)));
    } else if (Defined(G_R_x1_i) && Defined(G_R_x2_i)) {
      Set(G_l_x1, SnappedDistance(V(G_R_e) - V(G_R_x1_i)));
      Set(G_l_x2, SnappedDistance(V(G_R_e) - V(G_R_x2_i)));
    } else {
      Set(G_l_x1, SnappedDistance(V(G_l_x1_i)));
      Set(G_l_x2, SnappedDistance(V(G_l_x2_i)));
    }
    break;
  case 33:
    if (Defined(G_R_x1_i) && Defined(G_R_x2_i)) {
      Set(G_R_x1, SnappedConeDistance(V(G_R_x1_i)));
      Set(G_R_x2, SnappedConeDistance(V(G_R_x2_i)));
    } else {
      Set(G_R_x1, V(G_R_e) - V(G_l_x1));
      Set(G_R_x2, V(G_R_e) - V(G_l_x2));
    }
    break;
  case 34:
    Set(G_s_x1, V(G_s_e1) * V(G_R_x1) / V(G_R_e));
    Set(G_s_x2, V(G_s_e2) * V(G_R_x2) / V(G_R_e));
    break;
  case 35:
    Set(G_s7_x1, Round3(V(G_d_e1) / Cos(V(G_DEL1)) * V(G_R_x1) / V(G_R_e) * Sin(V(G_PSI_e1))));
    Set(G_s7_x2, Round3(V(G_d_e2) / Cos(V(G_DEL2)) * V(G_R_x2) / V(G_R_e) * Sin(V(G_PSI_e2))));
    break;
  case 36:
    Set(G_h7_ax1, Round3(V(G_h_ae1) + 0.25 * V(G_s_x1) * V(G_PSI_e1) - V(G_l_x1) * Tan(V(G_TETA_a1))));
    Set(G_h7_ax2, Round3(V(G_h_ae2) + 0.25 * V(G_s_x2) * V(G_PSI_e2) - V(G_l_x2) * Tan(V(G_TETA_a2))));
    break;
  case 37: Set(G_d_yx2, V(G_R_x2) * V(G_d_e2) / V(G_R_e) - me * Cos(V(G_DEL2))); break;
  case 38:
    Set(G_s7_yx2, Round3(V(G_d_e2) / Cos(V(G_DEL2)) * V(G_R_x2) / V(G_R_e) * Sin(V(G_PSI_e2)) + me * Tan(a)));
    break;
  case 39:
    Set(G_h7_ayx2, V(G_h_ae2) + 0.25 * V(G_s_x2) * V(G_PSI_e2) - V(G_l_x2) * Tan(V(G_TETA_a2)) + 0.5 * me);
    break;
  case 40: Deviations(); break;
  default: break;
  }
}

// The allowed deviations of the measuring sizes, from the tooth thinning and thickness
// tolerance of each gear. They are given at the mean cone distance and scaled to the
// section measured. A tolerance the tables do not hold leaves its deviations without a
// value; one looked up outside the tables' range is named in the report
// (kyr_Tolerance_Test).
void CKyBevelGearGeom::Deviations() {
  const ToothTolerance t1 = LookUpTolerance(0);
  const ToothTolerance t2 = LookUpTolerance(1);
  const GeomValue R = V(G_R);
  const GeomValue Rx1 = V(G_R_x1);
  const GeomValue Rx2 = V(G_R_x2);
  if (m_gearType == 0) {
    const GeomValue Re = V(G_R_e);
    Set(G_s7_e1_max, Dev3(Re * t1.E / R));
    Set(G_s7_ce1_max, V(G_s7_e1_max));
    Set(G_s7_x1_max, Dev3(Rx1 * t1.E / R));
    Set(G_s7_e1_min, Dev3((t1.E + t1.T) * Re / R));
    Set(G_s7_ce1_min, V(G_s7_e1_min));
    Set(G_s7_x1_min, Dev3((t1.E + t1.T) * Rx1 / R));
    Set(G_s7_e2_max, Dev3(Re * t2.E / R));
    Set(G_s7_ce2_max, V(G_s7_e2_max));
    Set(G_s7_x2_max, Dev3(Rx2 * t2.E / R));
    Set(G_s7_yx2_max, V(G_s7_x2_max));
    Set(G_s7_e2_min, Dev3((t2.E + t2.T) * Re / R));
    Set(G_s7_ce2_min, V(G_s7_e2_min));
    Set(G_s7_x2_min, Dev3((t2.E + t2.T) * Rx2 / R));
    Set(G_s7_yx2_min, V(G_s7_x2_min));
    return;
  }
  Set(G_s7_n1_max, Dev3(t1.E));
  Set(G_s7_c1_max, V(G_s7_n1_max));
  Set(G_s7_x1_max, Dev3(Rx1 * t1.E / R));
  Set(G_s7_n1_min, Dev3(t1.E + t1.T));
  Set(G_s7_c1_min, V(G_s7_n1_min));
  Set(G_s7_x1_min, Dev3((t1.E + t1.T) * Rx1 / R));
  Set(G_s7_n2_max, Dev3(t2.E));
  Set(G_s7_c2_max, V(G_s7_n2_max));
  Set(G_s7_ny2_max, V(G_s7_n2_max));
  Set(G_s7_x2_max, Dev3(Rx2 * t2.E / R));
  Set(G_s7_nyx2_max, V(G_s7_x2_max));
  Set(G_s7_n2_min, Dev3(t2.E + t2.T));
  Set(G_s7_c2_min, V(G_s7_n2_min));
  Set(G_s7_ny2_min, V(G_s7_n2_min));
  Set(G_s7_x2_min, Dev3((t2.E + t2.T) * Rx2 / R));
  Set(G_s7_nyx2_min, V(G_s7_x2_min));
}
