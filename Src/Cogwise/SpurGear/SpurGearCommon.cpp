#include "SpurGearCommon.h"

#include "CogwiseModule.h"
#include "GearMaterialManager.h"

namespace {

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
  if (id >= 189 && id <= 201) {
    gear = 0, field = id - 189;
  } else if (id >= 202 && id <= 214) {
    gear = 1, field = id - 202;
  } else if (id == 305 || id == 306) {
    gear = id - 305, field = kComment;
  } else {
    return false;
  }
  return true;
}

} // namespace

bool IsSpurMaterialParam(int id) {
  int gear, field;
  return Locate(id, gear, field);
}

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
  default: value->SetString(m.comment); break;
  }
  return S_OK;
}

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

void LookUpSpurMaterials(GearMaterial (&materials)[2]) {
  MComQIPtr<IKyGearMaterialManager, &IID_IKyGearMaterialManager> manager;
  CreateHostObject(manager, CLSID_KyGearMaterialManager);
  if (!manager || FAILED(manager->open()) || manager->getCount() <= 0)
    return;
  for (GearMaterial& material : materials) {
    int row = 0;
    if (FAILED(manager->findMaterial(&row, &material, 0)))
      manager->getMaterial(&material, 0);
  }
}

KyrStringW SpurReportTemplate(UINT first, UINT second) {
  const KyrStringW text = LoadKyrString(first) + LoadKyrString(second);
  KyrStringW out;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\n')
      out += u'\r';
    out += text[i];
  }
  return out;
}

KyrStringW SpurHeatTreatmentNote(double module, const GearMaterial (&materials)[2], const bool (&rootIncluded)[2]) {
  KyrStringW note;
  const bool hardenedRoot = (rootIncluded[0] && materials[0].heatTreatment == 6) ||
                            (rootIncluded[1] && materials[1].heatTreatment == 6);
  if (module < 3.5 && hardenedRoot)
    note.Format(LoadKyrString(IDS_SPUR_HEAT_TREATMENT_NOTE), module);
  return note;
}

bool SpurUnusableReal(double value, KYRVariant* display) {
  if (!std::isfinite(value)) {
    display->SetString(LoadKyrString(IDS_ERROR));
    return true;
  }
  if (value == KYRCLC_UNDEFINED) {
    SetDashText(display);
    return true;
  }
  return false;
}
