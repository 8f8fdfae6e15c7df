/*
 * Hands a new or edited style to the specification and runs only the follow-up work its
 * differences call for. The caller gathers the old style's facts beforehand; each call sets the
 * style, reads its facts again and compares the two. A template can be refused, and those checks
 * come before anything is written. Edited settings are refused only when a pointer is null.
 */
#include "Editor/SpcStyleChange.h"

#include "TabulonModule.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpecificationStyle.h"
#include "resource.h"

#include <KyManagers.h>

namespace {

// High half 1, low half 0xFFFF (-1 as a short, no partition): the number × 65536 + 0xFFFF form the
// grid gives its set headings.
constexpr int kFirstAdditionalPartitionKey = 0x1FFFF; // additional partition 1 of any partition

// The clearing comes first: done after the mark is set, it would wipe it.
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

std::u16string StyleChangeText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return std::u16string(static_cast<const WCHAR*>(text));
}

} // namespace

// Reads the partitions of the style the specification still holds, so it must run before SetStyle;
// afterwards there would be no old style to compare with.
std::u16string PartitionsLeftBehind(CSpecification* specification, ISpecificationStyle* style) {
  std::u16string text;
  if (!specification || !style)
    return text;
  // Only the partitions the style has now: records of a Partition it lacks already stand in no
  // section whichever template comes, and the check names them as stored.
  for (const auto& [partition, records] : SpcRecordsByPartition(*specification)) {
    if (records <= 0 || specification->FindPartitionIndex(partition) < 0 || style->FindPartitionIndex(partition) >= 0)
      continue;
    std::u16string line = StyleChangeText(IDS_TEMPLATE_LACKS_PARTITION);
    const size_t name = line.find(u"%s");
    if (name != std::u16string::npos)
      line.replace(name, 2, specification->GetPartitionName(partition));
    // Searched for only once the name is in, because a name longer or shorter than the two
    // characters of its mark shifts this place. A text lacking either mark is used without that
    // value.
    const size_t count = line.find(u"%i");
    if (count != std::u16string::npos) {
      const std::string digits = std::to_string(records);
      line.replace(count, 2, std::u16string(digits.begin(), digits.end()));
    }
    text += (text.empty() ? u"" : u"\n") + line;
  }
  return text;
}

// A null style gives the defaults; their document type -1 then counts as a change against a style
// of a real type.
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
  const std::u16string leftBehind = PartitionsLeftBehind(specification, style);
  if (!leftBehind.empty()) {
    if (gpKyContext)
      gpKyContext->showMessageBox(CString((leftBehind + u"\n" + StyleChangeText(IDS_TEMPLATE_NOT_TAKEN)).c_str()),
                                  MB_ICONEXCLAMATION);
    return false;
  }
  // The defaults go in before the style is handed over and before its facts are read, so the
  // comparison sees the values with them applied. They change the style itself, hence their place
  // after both refusals.
  ApplyHostModeDefaults(style);
  specification->SetStyle(style);
  const SpcStyleFacts after = StyleFactsOf(style);
  if (TemplatesChanged(before, after))
    specification->SetExportSettingsChanged(1);
  // Sorts whenever the template asks for it, even if the old style did too, unlike the edited
  // settings below.
  if (after.autoSort)
    SortAndNumber(specification);
  if (after.documentType != before.documentType)
    NewTypeHeadings(specification, after.documentType);
  return true;
}

// False is also the usual answer when the style was taken but no update from the drawing was
// needed.
bool TakeEditedStyle(CSpecification* specification, ISpecificationStyle* style, const SpcStyleFacts& before) {
  if (!specification || !style)
    return false;
  ApplyHostModeDefaults(style);
  specification->SetStyle(style);
  const SpcStyleFacts after = StyleFactsOf(style);
  bool updated = false;
  // Zone filling must be on in the new style: switching it off updates nothing, while switching
  // sortZones from 0 to 1 with filling left on does.
  if (after.autofillZone && (after.autofillZone != before.autofillZone || after.sortZones != before.sortZones ||
                             after.showZoneSheet != before.showZoneSheet)) {
    // Runs ahead of the sorting below, so that sorting and numbering work on the updated records.
    specification->UpdateFromDrawing(1);
    updated = true;
  }
  if (after.documentType != before.documentType)
    NewTypeHeadings(specification, after.documentType);
  // Only a switch from off to on sorts here; a style that sorted on open before keeps the present
  // order.
  if (after.autoSort && !before.autoSort)
    SortAndNumber(specification);
  if (TemplatesChanged(before, after))
    specification->SetExportSettingsChanged(1);
  return updated;
}
