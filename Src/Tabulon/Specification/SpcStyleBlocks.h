// The two export-parameter blocks that a style keeps for the export drivers: kind 4 (the export
// settings, 88 bytes) and kind 0 (the drawing-table and Excel export, 152 bytes).
//
// Both are plain little-endian records of the sizes given. A reader builds the defaults first and
// lets the style copy the stored bytes over them, so a shorter stored block keeps the defaults of
// its tail.
//
// They lie beside the specification, which reads them too (the zone settings of the numbering,
// the drafting-standard mode of Initialize), below the style that keeps them.
#pragma once

#include <windows.h>

#include <bit>
#include <cstddef>
#include <cstring>

// The blocks are copied to and from the style byte for byte: their in-memory form is the stored
// little-endian form.
static_assert(std::endian::native == std::endian::little, "export blocks are stored as they lie in memory");

// Kinds of the export blocks.
constexpr int SPC_EXPORT_BLOCK_TABLE = 0;
constexpr int SPC_EXPORT_BLOCK_SETTINGS = 4;

// Export block kind 4.
struct SpcExportSettings {
  int nEmptyLinesBetweenPartitions; // 0
  int bGroupByGost;                 // 4
  int bOutputThroughLine;           // 8
  int bShowPartitionNames;          // 12
  int bExportUnclassified;          // 16
  int nSkipLinesAtNumberingBreak;   // 20: 0 off, 1 one line, -1 as many lines as the break
  int bSkipLineAfterGroup;          // 24
  int nZoneTarget;                  // 28: 0 not exported, 1 field "Note", 2 field "Zone"
  int nFormatTarget;                // 32: 0 not exported, 1 field "Note", 2 field "Format"
  int nMassDigits;                  // 36: -1 no rounding, 0-6 digits after the point
  int bSkipFirstAndLastLines;       // 40
  int bWrapToNextLine;              // 44
  int bSkipLineAfterPartitionName;  // 48
  int bOutputAtSameLevel;           // 52
  int bAutofillZone;                // 56
  int bSortZones;                   // 60
  int bShowZoneSheet;               // 64
  int bGroupComponentReferences;    // 68
  int bComponentReferencesToNote;   // 72
  int bExportAssemblyDrawingRecord; // 76
  int bFractionsTakeTwoRows;        // 80
  int bMergePresetCells;            // 84

  SpcExportSettings() noexcept
      : nEmptyLinesBetweenPartitions(3), bGroupByGost(0), bOutputThroughLine(0), bShowPartitionNames(1),
        bExportUnclassified(0), nSkipLinesAtNumberingBreak(1), bSkipLineAfterGroup(1), nZoneTarget(1), nFormatTarget(1),
        nMassDigits(-1), bSkipFirstAndLastLines(1), bWrapToNextLine(1), bSkipLineAfterPartitionName(1),
        bOutputAtSameLevel(0), bAutofillZone(1), bSortZones(0), bShowZoneSheet(0), bGroupComponentReferences(0),
        bComponentReferencesToNote(0), bExportAssemblyDrawingRecord(1), bFractionsTakeTwoRows(0), bMergePresetCells(0) {
  }
};
static_assert(sizeof(SpcExportSettings) == 88, "export block 4 is 22 ints");
static_assert(offsetof(SpcExportSettings, nZoneTarget) == 28);
static_assert(offsetof(SpcExportSettings, nMassDigits) == 36);
static_assert(offsetof(SpcExportSettings, bSkipFirstAndLastLines) == 40);
static_assert(offsetof(SpcExportSettings, bAutofillZone) == 56);
static_assert(offsetof(SpcExportSettings, bSortZones) == 60);
static_assert(offsetof(SpcExportSettings, bShowZoneSheet) == 64);
static_assert(offsetof(SpcExportSettings, bGroupComponentReferences) == 68);
static_assert(offsetof(SpcExportSettings, bFractionsTakeTwoRows) == 80);

// Export block kind 0.
struct SpcTableExportSettings {
  // The host's 8-byte database node ids, which the host hands around as doubles; their bits are
  // what identifies a node, so compare and pass them through TemplateIdBits / SetTemplateId.
  double idFirstSheetTemplate;    // 0: the first sheet's table template, 0 none
  double idNextSheetTemplate;     // 8: the following sheets' template, 0 the first sheet's
  int bUpdateExportedSheets;      // 16
  int bSelectPositionByRectangle; // 20
  int bExportOnEditorClose;       // 24
  int nExcelForm;                 // 28: 0 none, 1 simple, 2 form 5, 3 group type B, 4 plaz
  int bMaterialOnlyForWD;         // 32
  int bCutDesignations;           // 36
  int nCutDesignationTabs;        // 40
  int nFirstSheetNumber;          // 44
  WCHAR szFontName[50];           // 48: zero-terminated
  int bSeparateSheets;            // 148

  SpcTableExportSettings() noexcept
      : idFirstSheetTemplate(0), idNextSheetTemplate(0), bUpdateExportedSheets(0), bSelectPositionByRectangle(0),
        bExportOnEditorClose(0), nExcelForm(1), bMaterialOnlyForWD(0), bCutDesignations(1), nCutDesignationTabs(3),
        nFirstSheetNumber(1), szFontName{}, bSeparateSheets(0) {}

  // The second copy operation: only the two templates and the eight integers (the first 48 bytes);
  // the font name and the separate-sheets switch stay.
  void CopyHeadFrom(const SpcTableExportSettings& source) noexcept {
    std::memcpy(static_cast<void*>(this), &source, kHeadSize);
  }
  static constexpr size_t kHeadSize = 48;
};
static_assert(sizeof(SpcTableExportSettings) == 152, "export block 0 is 152 bytes");
static_assert(offsetof(SpcTableExportSettings, bUpdateExportedSheets) == 16);
static_assert(offsetof(SpcTableExportSettings, bSelectPositionByRectangle) == 20);
static_assert(offsetof(SpcTableExportSettings, nExcelForm) == 28);
static_assert(offsetof(SpcTableExportSettings, nFirstSheetNumber) == 44);
static_assert(offsetof(SpcTableExportSettings, szFontName) == 48);
static_assert(offsetof(SpcTableExportSettings, bSeparateSheets) == 148);
static_assert(offsetof(SpcTableExportSettings, idNextSheetTemplate) == 8);
static_assert(offsetof(SpcTableExportSettings, szFontName) == SpcTableExportSettings::kHeadSize);

// The bits of a template id held as a double, and the double that holds given bits.
inline ULONGLONG TemplateIdBits(double id) noexcept { return std::bit_cast<ULONGLONG>(id); }
inline void SetTemplateId(double& id, ULONGLONG bits) noexcept { id = std::bit_cast<double>(bits); }
