// GearMaterial: the steel of one gear. Each strength calculator holds one per gear and
// shows its fields as material parameters; the material manager reads one per row of
// the gear-steel table.
#pragma once

#include <windows.h>

#include <KyrString.h>

#include "Resources/resource.h"

struct GearMaterial {
  // The empty record: texts empty, every number 0 except the grinding and
  // strengthening factors, which are 1 (no effect).
  GearMaterial() = default;

  KyrStringW name;                  // steel grade, for example "40Х"
  double surfaceHardness = 0;       // in surfaceUnit
  double coreHardness = 0;          // in coreUnit
  double bendingEnduranceLimit = 0; // MPa, at the base number of cycles
  double grindingFactor = 1;        // Y_g of the root fillet; 1 = no grinding
  double strengtheningFactor = 1;   // Y_d of the root fillet; 1 = none
  double bendingSafetyFactor = 0;   // S_F
  double peakBendingLimit = 0;      // base allowable bending stress under peak load, MPa
  double yieldStress = 0;           // MPa
  LONG halfProduct = 0;             // index into kHalfProductWords
  LONG heatTreatment = 0;           // index into kHeatTreatmentWords
  LONG surfaceUnit = 0;             // index into kHardnessUnitWords
  LONG coreUnit = 0;                // index into kHardnessUnitWords
  KyrStringW comment;               // free text

  // The text the dialogs show for the steel: the comment when properties is false and the
  // comment is not empty, else the properties filled into string 40038 (a word of an index
  // outside its list shows as "-"). S_OK.
  HRESULT FormatDescription(KyrStringW& text, bool properties) const;
};

// The comment fits five table columns of 49 characters.
inline constexpr int kMaterialCommentPiece = 49;
inline constexpr int kMaterialCommentMax = 5 * kMaterialCommentPiece;

// Display words of the record's enumerations, by index.
inline constexpr UINT kHalfProductWords[] = {IDS_HALF_PRODUCT_FORGING, IDS_HALF_PRODUCT_FORMING,
                                             IDS_HALF_PRODUCT_ROLLED, IDS_HALF_PRODUCT_CASTING};
inline constexpr UINT kHeatTreatmentWords[] = {IDS_HEAT_NORMALIZING, IDS_HEAT_MARTEMPERING, IDS_HEAT_VOLUME_HARDENING,
                                               IDS_HEAT_CARBURIZING, IDS_HEAT_NITRIDING,    IDS_HEAT_NITRO_CARBURIZING,
                                               IDS_HEAT_HF_HARDENING};
inline constexpr UINT kHardnessUnitWords[] = {IDS_HARDNESS_HRC, IDS_HARDNESS_HB, IDS_HARDNESS_HV};
