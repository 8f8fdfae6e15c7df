// The specification's calls for styles, over the source the frame installs, and the host-mode
// defaults, which need no more than the style's interface and the host.

#include "Specification/SpcStyleSource.h"

#include "Specification/SpcHost.h"
#include "Specification/SpcStyleBlocks.h"

namespace {
const SpcStyleSource* gStyleSource = nullptr;
} // namespace

void InstallSpcStyleSource(const SpcStyleSource* source) { gStyleSource = source; }

// Both styles' routines live in this library: the calls never look a library up by name or load
// one, whatever module they are given.
ISpecificationStyle* CallCreateSpcStyle(HINSTANCE /*module*/) {
  return gStyleSource && gStyleSource->create ? gStyleSource->create() : nullptr;
}

ISpecificationStyle* CallLoadStyle(const WCHAR* name, HINSTANCE /*module*/) {
  return gStyleSource && gStyleSource->load ? gStyleSource->load(name) : nullptr;
}

bool ApplyHostModeDefaults(ISpecificationStyle* style) {
  if (!style)
    return false;
  try {
    if (IsDraftingStandardOnly()) {
      SpcExportSettings settings;
      style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
      settings.bSortZones = 1;
      settings.bShowZoneSheet = 0;
      style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    }
    if (SpcHostType() == KY_HOST_3D_MODELLING) {
      if (style->GetDocumentType() == SPC_DOC_WIRING)
        style->SetDocumentType(SPC_DOC_SIMPLE);
      SpcExportSettings settings;
      style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
      settings.bAutofillZone = 0;
      settings.bSortZones = 0;
      settings.bShowZoneSheet = 0;
      settings.bFractionsTakeTwoRows = 0;
      settings.nZoneTarget = 2;
      style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
      SpcTableExportSettings table;
      style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
      table.bSelectPositionByRectangle = 0;
      style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    }
  } catch (...) {
    return false;
  }
  return true;
}
