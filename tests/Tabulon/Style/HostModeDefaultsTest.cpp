// The host-mode defaults of styles: the drafting-standard mode (the host's flag word equal to its
// bit for the export defaults, the bit alone for sorting on open) and the 3D modelling host.

#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"
#include "Style/SpecificationStyle.h"

#include "StyleTestSupport.h"

#include <KyrPtr.h>

namespace {

// Exercises the defaults a style takes from its host: a test sets the host flag word or host type,
// creates a style, calls ApplyHostModeDefaults and reads the export blocks back. The host state
// has to be in place before NewStyle, because sorting on open is already decided when the style is
// built. The last test needs no host; it pins the default values and the byte layout of the two
// settings structures that the other tests read.
constexpr DWORD kDraftingStandard = 0x400000;

MObjPtr<ISpecificationStyle> NewStyle(int type) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  return style;
}

using HostModeDefaults = StyleTest;

TEST_F(HostModeDefaults, NullStyle) { EXPECT_FALSE(ApplyHostModeDefaults(nullptr)); }

TEST_F(HostModeDefaults, PlainHostChangesNothing) {
  // Type 4 is the one the modelling host turns into 0, so keeping 4 here shows that a plain host
  // leaves even that type alone.
  MObjPtr<ISpecificationStyle> style = NewStyle(4);
  EXPECT_TRUE(ApplyHostModeDefaults(style));
  EXPECT_EQ(style->GetDocumentType(), 4);
  EXPECT_EQ(style->GetExportBlockCount(), 0);
}

// The two tests of the mode: a new style sorts on open whenever the word has the bit; the export
// defaults come only with a word that is exactly the bit.
TEST_F(HostModeDefaults, DraftingStandardModeByBitOrByTheWholeWord) {
  const struct {
    DWORD flags;
    int autoSort;  // the bit
    bool defaults; // the word equal to the bit
  } cases[] = {{kDraftingStandard, 1, true},
               {kDraftingStandard | 0x1u, 1, false},
               {kDraftingStandard | 0x80000010u, 1, false},
               {0x800000, 0, false},
               {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Set ahead of NewStyle, since the sort value is checked before ApplyHostModeDefaults has run.
    kytyp::SetHostFlags(c.flags);
    MObjPtr<ISpecificationStyle> style = NewStyle(0);
    EXPECT_EQ(style->GetAutoSortOnOpen(), c.autoSort) << "a new style sorts on open";
    EXPECT_TRUE(ApplyHostModeDefaults(style));
    if (!c.defaults) {
      EXPECT_EQ(style->GetExportBlockCount(), 0);
      continue;
    }
    SpcExportSettings settings;
    // 7 is neither possible answer, so a 1 or 0 read later must have been written by
    // GetExportBlock.
    settings.bSortZones = 7;
    settings.bShowZoneSheet = 7;
    ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings)), 88);
    EXPECT_EQ(settings.bSortZones, 1);
    EXPECT_EQ(settings.bShowZoneSheet, 0);
    const SpcExportSettings defaults;
    EXPECT_EQ(settings.nEmptyLinesBetweenPartitions, defaults.nEmptyLinesBetweenPartitions);
    EXPECT_EQ(settings.bAutofillZone, 1);
    EXPECT_EQ(settings.bExportAssemblyDrawingRecord, 1);
    // A null buffer with size -1 asks for the stored length; 0 here means this mode adds no table
    // block.
    EXPECT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, nullptr, -1), 0);
  }
}

TEST_F(HostModeDefaults, DraftingStandardModeKeepsAStoredBlockOverTheDefaults) {
  kytyp::SetHostFlags(kDraftingStandard);
  MObjPtr<ISpecificationStyle> style = NewStyle(0);
  SpcExportSettings stored;
  stored.nMassDigits = 2;
  stored.bShowZoneSheet = 1;
  // 60 bytes hold 15 four-byte fields. The later read still answers 88, so the short block is
  // widened to the full structure: the stored nMassDigits of 2 survives, while bShowZoneSheet, set
  // to 1 above, reads 0.
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &stored, 60); // a short block: up to offset 56
  EXPECT_TRUE(ApplyHostModeDefaults(style));
  SpcExportSettings settings;
  ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings)), 88);
  EXPECT_EQ(settings.nMassDigits, 2);
  EXPECT_EQ(settings.bSortZones, 1);
  EXPECT_EQ(settings.bShowZoneSheet, 0);
}

TEST_F(HostModeDefaults, ModellingHost) {
  kytyp::SetHostType(8192);
  MObjPtr<ISpecificationStyle> wiring = NewStyle(4);
  EXPECT_TRUE(ApplyHostModeDefaults(wiring));
  EXPECT_EQ(wiring->GetDocumentType(), 0) << "no wiring documents";
  // Type 4 put field 27 at index 8; it is still there after the type became 0, so the field list
  // is not rebuilt.
  EXPECT_EQ(wiring->FindFieldIndex(27), 8) << "only the type changes";
  EXPECT_EQ(S(wiring->GetName()), u"Wiring");

  SpcExportSettings settings;
  ASSERT_EQ(wiring->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings)), 88);
  EXPECT_EQ(settings.bAutofillZone, 0);
  EXPECT_EQ(settings.bSortZones, 0);
  EXPECT_EQ(settings.bShowZoneSheet, 0);
  EXPECT_EQ(settings.bFractionsTakeTwoRows, 0);
  EXPECT_EQ(settings.nZoneTarget, 2);
  EXPECT_EQ(settings.nFormatTarget, 1);
  SpcTableExportSettings table;
  table.bSelectPositionByRectangle = 5;
  // 152 bytes are 16 leading bytes, 8 integers, 100 bytes of font name and a last integer.
  ASSERT_EQ(wiring->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)), 152);
  EXPECT_EQ(table.bSelectPositionByRectangle, 0);
  EXPECT_EQ(table.nExcelForm, 1);
  EXPECT_EQ(table.nCutDesignationTabs, 3);

  MObjPtr<ISpecificationStyle> group = NewStyle(2);
  EXPECT_TRUE(ApplyHostModeDefaults(group));
  EXPECT_EQ(group->GetDocumentType(), 2);
}

TEST_F(HostModeDefaults, BothModesTogether) {
  kytyp::SetHostType(8192);
  kytyp::SetHostFlags(kDraftingStandard);
  MObjPtr<ISpecificationStyle> style = NewStyle(0);
  EXPECT_TRUE(ApplyHostModeDefaults(style));
  SpcExportSettings settings;
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_EQ(settings.bSortZones, 0) << "the modelling host's settings come last";
}

TEST_F(HostModeDefaults, BlockDefaults) {
  const SpcExportSettings settings;
  const int expected[22] = {3, 0, 0, 1, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  int words[22];
  // Copying the raw bytes checks layout as well as values: 22 integers make 88 bytes, and a field
  // inserted or moved would shift the words after it.
  std::memcpy(words, &settings, sizeof(words));
  for (int i = 0; i < 22; ++i)
    EXPECT_EQ(words[i], expected[i]) << "offset " << i * 4;

  const SpcTableExportSettings table;
  BYTE bytes[152];
  std::memcpy(bytes, &table, sizeof(bytes));
  auto word = [&bytes](int offset) {
    int value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
  };
  for (int offset = 0; offset < 16; ++offset)
    EXPECT_EQ(bytes[offset], 0) << "no templates";
  const int tableExpected[] = {0, 0, 0, 1, 0, 1, 3, 1};
  // For i = 6 the offset is 16 + 24 = 40, where 3 is expected.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(word(16 + 4 * i), tableExpected[i]) << "offset " << 16 + 4 * i;
  for (int offset = 48; offset < 148; ++offset)
    EXPECT_EQ(bytes[offset], 0) << "an empty font name";
  EXPECT_EQ(word(148), 0);
}

} // namespace
