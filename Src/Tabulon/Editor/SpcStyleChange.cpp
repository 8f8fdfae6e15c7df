#include "Editor/SpcStyleChange.h"

#include "TabulonModule.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpecificationStyle.h"
#include "resource.h"

#include <KyManagers.h>

namespace {

constexpr int kFirstAdditionalPartitionKey = 0x1FFFF; // additional partition 1 of any partition

void NewTypeHeadings(CSpecification* specification, int type) {
  specification->ClearNewSheet();
  specification->ClearMergeToPageEnd();
  if (type == SPC_DOC_WIRING)
    specification->SetNewSheet(kFirstAdditionalPartitionKey, true);
}

void SortAndNumber(CSpecification* specification) {
  specification->SortAll();
  specification->DoNumbering();
}

bool TemplatesChanged(const SpcStyleFacts& before, const SpcStyleFacts& after) {
  return before.firstTemplate != after.firstTemplate || before.nextTemplate != after.nextTemplate;
}

} // namespace

SpcStyleFacts StyleFactsOf(ISpecificationStyle* style) {
  SpcStyleFacts facts;
  if (!style)
    return facts;
  facts.documentType = style->GetDocumentType();
  facts.autoSort = style->GetAutoSortOnOpen() != 0;
  SpcTableExportSettings table;
  style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  facts.firstTemplate = TemplateIdBits(table.idFirstSheetTemplate);
  facts.nextTemplate = TemplateIdBits(table.idNextSheetTemplate);
  SpcExportSettings settings;
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  facts.autofillZone = settings.bAutofillZone;
  facts.sortZones = settings.bSortZones;
  facts.showZoneSheet = settings.bShowZoneSheet;
  return facts;
}

bool TakeTemplateStyle(CSpecification* specification, ISpecificationStyle* style, const SpcStyleFacts& before) {
  if (!specification || !style)
    return false;
  if (specification->Is3D() && style->GetDocumentType() != SPC_DOC_SIMPLE) {
    CString text;
    LoadResString(text, gTabulonModule, static_cast<int>(IDS_ONLY_SIMPLE_TEMPLATES));
    if (gpKyContext)
      gpKyContext->showMessage(text, 2);
    return false;
  }
  ApplyHostModeDefaults(style);
  specification->SetStyle(style);
  const SpcStyleFacts after = StyleFactsOf(style);
  if (TemplatesChanged(before, after))
    specification->SetExportSettingsChanged(1);
  if (after.autoSort)
    SortAndNumber(specification);
  if (after.documentType != before.documentType)
    NewTypeHeadings(specification, after.documentType);
  return true;
}

bool TakeEditedStyle(CSpecification* specification, ISpecificationStyle* style, const SpcStyleFacts& before) {
  if (!specification || !style)
    return false;
  ApplyHostModeDefaults(style);
  specification->SetStyle(style);
  const SpcStyleFacts after = StyleFactsOf(style);
  bool updated = false;
  if (after.autofillZone && (after.autofillZone != before.autofillZone || after.sortZones != before.sortZones ||
                             after.showZoneSheet != before.showZoneSheet)) {
    specification->UpdateFromDrawing(1);
    updated = true;
  }
  if (after.documentType != before.documentType)
    NewTypeHeadings(specification, after.documentType);
  if (after.autoSort && !before.autoSort)
    SortAndNumber(specification);
  if (TemplatesChanged(before, after))
    specification->SetExportSettingsChanged(1);
  return updated;
}
