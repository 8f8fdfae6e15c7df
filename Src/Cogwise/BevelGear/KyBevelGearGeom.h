// CKyBevelGearGeom: the geometric analysis of a one-stage bevel gear pair. From the
// teeth numbers, shaft angle, module, face width, basic rack and tooth form it works out
// the cone geometry, tooth heights and angles, the measuring sizes of both gears with
// their allowed deviations and, for circular teeth, the cutter setting, the equivalent
// spur gears, the tooth thinning and the contact ratios.
//
// Straight teeth (kyr_GearType_i 0) take one chain of 40 steps; circular teeth (any
// other kind) take the cone and correction steps, one of two module roads (chosen by
// which of kyr_m_n_i and kyr_m_te_i is given) and a chain of 77 steps of tooth sizes.
// A value worked out from a parameter without a value (an input left undefined, a
// tolerance table that is not there) has no value either (BevelGeomValue.h).
#pragma once

#include "Calculator/KyGearCalculator.h"

#include "Accuracy/AccuracyGrade.h"
#include "BevelGear/BevelGeomValue.h"
#include "BevelGear/KyBevelGearGeomIds.h"

#include <kyrWorkID.h>

class IKyBevelGearGeom : public virtual IKyGearCalculator {
public:
  IKyBevelGearGeom() { addInterface(IID_IKyBevelGearGeom, static_cast<IKyBevelGearGeom*>(this)); }
};

class CKyBevelGearGeom : public IKyBevelGearGeom, public CKyGearCalculator {
public:
  // The class factory: a new calculator with its defaults through out (one reference),
  // null when there is no memory; S_OK.
  static HRESULT CreateInstance(IUnknown** out);

  CKyBevelGearGeom();
  ~CKyBevelGearGeom() override = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_IKyBevelGearGeom; }

  int ShowInitialDataDialog(HWND parent) override;
  // The two geometries, from the step after the one that writes startId (0: all).
  // Both answer 0.
  virtual HRESULT ComputeStraightToothGeometry(int startId);
  virtual HRESULT ComputeCircularToothGeometry(int startId);

  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  // The framework's list plus the module-dependent values "(m_n)"/"(m_te)",
  // "kyr_W2_Test", the angles in degrees, minutes and seconds ("_DMS") and
  // "kyr_Tolerance_Test", why tooth thickness deviations are out of the tables' range.
  IKyReportListPtr getReportVariables() override;
  HRESULT calculate(int fromId) override;
  KyInputRules InputRules() const override;
  // The accuracy grade beside the tables' rules: its second grade, by which the thickness
  // deviations are looked up, within the grades the tables hold.
  HRESULT JudgeInput(int id) override;
  bool IsRunInput(int id) override;
  // Circular teeth on the outer-module road take kyr_m_te_i where straight teeth take kyr_m_e_i:
  // the report's outer module is the one the run used.
  int ReportedInput(int id) override;
  KyrStringW BuildWarnings() override;
  std::span<const int> HeldResults() const override;
  // The results a run of axial form II leaves without a value, the head-angle coefficients
  // having none (their table is not available): the coefficients, the tips and all else they
  // feed (FedByHeadAngleCoefficients).
  UINT NoValueReason(int id) override;
  // A measured section off the tooth (MeasuredSectionOffTooth).
  int WholeResultFault() override { return MeasuredSectionOffTooth(); }
  // The first of kyr_l_x1, kyr_R_x1, kyr_l_x2, kyr_R_x2 that puts the measured section off the
  // tooth: a distance from the outer end outside [0, b] or a cone distance outside
  // [R_e - b, R_e], beyond a hundred-thousandth of R_e; 0 when both sections lie on the tooth
  // or are not placed.
  int MeasuredSectionOffTooth() noexcept;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  bool getParamCaption(KyrStringW* caption, int id) override;
  HRESULT checkEdit(int, const KYRVariant&, const KYRVariant&) override { return S_OK; }
  bool isEditable(int id) override;

  // The first step of the straight-tooth chain for a calculation from startId (1-40),
  // or 0 when startId starts no step.
  static int StraightStartStep(int startId) noexcept;
  static constexpr int kStraightSteps = 40;
  static constexpr int kToothSteps = 77; // the third phase of circular teeth

  // Where the tooth thickness deviations of one gear come from: the smallest thinning E
  // and the tolerance T (mm, or no value) with the statuses of their lookups.
  struct ToothTolerance {
    GeomValue E = GeomValue::None();
    GeomValue T = GeomValue::None();
    int statusE = 0;
    int statusT = 0;
  };
  ToothTolerance LookUpTolerance(int gear);

private:
  double* Real(int id) noexcept;
  bool* Flag(int id) noexcept; // the flag input
  KyResultFlag* ResultFlag(int id) noexcept;
  LONG* Integer(int id) noexcept;

  // What a step reads: an input is recorded as read by the run and judged at its first read.
  GeomValue V(int id) {
    if (id >= BevelGeom::G_SUM_i && id <= BevelGeom::G_d_0_i)
      ReadInput(id);
    return GeomValue(*Real(id));
  }
  // An input a step names at its top, read (recorded and judged) only where the step uses it, so
  // that a run reads the inputs its steps use and no more.
  class LazyInput {
  public:
    LazyInput(CKyBevelGearGeom* calc, int id) noexcept : m_calc(calc), m_id(id) {}
    operator GeomValue() const { return m_calc->V(m_id); } // NOLINT: implicit, as a value
    bool IsDefined() const { return GeomValue(*this).IsDefined(); }
    double Value() const { return GeomValue(*this).Value(); }

  private:
    CKyBevelGearGeom* m_calc;
    int m_id;
  };
  void Set(int id, GeomValue value) noexcept { *Real(id) = value.Stored(); }
  bool FlagOf(int id) noexcept { return Flag(id) ? *Flag(id) : static_cast<bool>(*ResultFlag(id)); }
  bool RightShaftAngle() noexcept;
  bool Defined(int id) noexcept { return *Real(id) != KYRCLC_UNDEFINED; }
  // Which module road circular teeth take: a read of the mean module, judged where the run reads it.
  bool MeanModuleGiven() {
    ReadInput(BevelGeom::G_m_n_i);
    return Defined(BevelGeom::G_m_n_i);
  }
  bool TwoSideFinishing() {
    ReadInput(BevelGeom::G_FinishingMethod_i);
    return m_finishingMethod == 1;
  }
  // The axial tooth form and the reduction, as the steps read them.
  LONG CogForm() {
    ReadInput(BevelGeom::G_CogForm_i);
    return m_cogForm;
  }
  bool Reducing() {
    ReadInput(BevelGeom::G_Reducing_i);
    return m_reducing;
  }
  bool MeasuredSectionAtOuterEnd() noexcept;

  void StraightStep(int step);
  void StraightSizeStep(int step);        // steps 1-23
  void StraightMeasurementStep(int step); // steps 24-40
  void ConeStep(int step);                // circular teeth, phase 1: steps 1-7
  void OuterModuleStep(int step);         // phase 2 when kyr_m_n_i has no value: steps 1-14
  void MeanModuleStep(int step);          // phase 2 when kyr_m_n_i is given: steps 1-12
  void ToothStep(int step);               // phase 3: steps 1-77
  void ToothSizeStep(int step);           // phase 3, steps 1-19
  void MeasurementStep(int step);         // phase 3, steps 20-45
  void TipAndContactStep(int step);       // phase 3, steps 46-77
  // Before step 3 of phase 3: E_INVALIDARG naming kyr_d_0_i when the root-angle sum of
  // form II would not be positive.
  HRESULT CheckCutterDiameter();
  // Before tooth step 29, 30 or 35: S_OK, or the cutter head refused when it leaves the spiral
  // angle that step works out without a value.
  HRESULT CheckSpiralAngles(int step);
  void Deviations();
  // Whether the real id has no value only for want of the head-angle coefficients: the tooth
  // steps after their look-up, worked again with the coefficients given a value, give it one.
  // The steps themselves say what the coefficients feed, so no list of it is kept beside them;
  // the run's values are put back.
  bool FedByHeadAngleCoefficients(int id);
  // The distance of the measured section from the outer end that the blunted tip diameter of
  // gear (0 pinion, 1 gear) gives by its formula.
  GeomValue BluntedTipDistance(int gear);
  // Whether that blunted tip is the tip diameter itself, within the tolerance of the section
  // (as typed from the tip diameter shown): it blunts nothing.
  bool TipIsUnblunted(int gear);
  // The distance the blunted tip places the measured section at: 0 for a tip that blunts
  // nothing, else its formula's.
  GeomValue BluntedSectionDistance(int gear);
  // After the step that places the measured sections, when the run placed them from the
  // inputs: a blunted tip diameter of straight teeth above its tip diameter, and an input that
  // puts a section off the tooth (MeasuredSectionOffTooth), refused by name; S_OK otherwise.
  // A section placed by the least distance of circular teeth alone is left to the final test.
  HRESULT CheckMeasuredSection();
  // The face a measured-section result must lie on, as refusals show it: the bounds applied,
  // widened by the tolerance, and the face they come from.
  KyrStringW SectionBounds(int id);
  // A distance of the measured section from the outer end, and a cone distance of it, placed
  // from the inputs: one beyond an end of the face by no more than the tolerance is that end,
  // as a blunted tip within the tolerance of its tip diameter is that diameter.
  GeomValue SnappedDistance(GeomValue l);
  GeomValue SnappedConeDistance(GeomValue Rx);
  KyrStringW WholeResultRule(int id) override;

  // Reals by id: the results 1-212 in slots 1-212, the inputs 300-336 after them.
  static constexpr int kRealSlots = 213 + 37;

  double m_real[kRealSlots];
  KyResultFlag m_x0W2Test;
  KyResultFlag m_xN0W2Test;
  KyResultFlag m_w2Ok;
  KyResultFlag m_kaOk;
  KyResultFlag m_betaCorNeed;
  KyResultFlag m_klCorNeed;
  bool m_reducing = true;
  LONG m_cogForm = 1;
  LONG m_gearType = 0;
  LONG m_finishingMethod = 0;
  AccuracyGrade m_accuracy = {9, 9, 9, u'B', u'b'};
  double m_version = KYRCLC_UNDEFINED;
  KyrStringW m_name;
  KyrStringW m_comment;
  kyrWorkID m_parentId;
};
