// A specification's first style (Initialize, GetStyle), ResetStyle, SetStyleByName and the
// drafting-standard mode.

#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"

#include "SpecificationTestSupport.h"

#include <KYRVariant.h>

#include <vector>

namespace {

// The host flag bit the tests pass to SetHostFlags. They set it both alone and beside other bits,
// because the two cases leave a new style with different settings.
constexpr DWORD kDraftingStandard = 0x400000;

using SpecificationInit = RecordTest;

// Returns the stored keys up to and including the end mark -65538. GetNamedData's result is taken
// as a byte count, so stored / 4 is the number of slots to look at, and a result below 4 gives an
// empty list. The 60-slot buffer is larger than the 50 slots the tests expect, so a longer record
// would show in length.
std::vector<int> OpenedPartitions(ISpecificationStyle* style, int* length = nullptr) {
  int slots[60];
  // The filler makes a slot that was not written stand out from a real key or the end mark.
  std::fill(std::begin(slots), std::end(slots), 0x7777);
  const int stored = style->GetNamedData(u"Tabulon.OpenedPartitions", slots, sizeof(slots));
  if (length)
    *length = stored;
  std::vector<int> keys;
  for (int i = 0; i < stored / 4; ++i) {
    keys.push_back(slots[i]);
    if (slots[i] == -65538)
      break;
  }
  return keys;
}

// The type and the field count are read before GetStyle, because those two calls leave the
// specification without a style while GetStyle creates one.
TEST_F(SpecificationInit, NewSpecificationHasNoStyleUntilAsked) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->GetDocumentType(), -1);
  EXPECT_EQ(spc->GetFieldCount(), 0);
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc->GetStyle());
  ASSERT_TRUE(style) << "GetStyle initializes first";
  EXPECT_EQ(S(style->GetName()), u"Simple");
  EXPECT_EQ(spc->GetDocumentType(), 0);
  EXPECT_EQ(spc->GetFieldCount(), 8);
  EXPECT_EQ(style->addRef(), 3) << "the test's reference, the specification's, this one";
  // Gives back the reference taken just to read the count; otherwise the style would outlive both
  // of its holders.
  style->release();
  EXPECT_EQ(OpenedPartitions(style), std::vector<int>{}) << "outside the drafting-standard mode";
}

TEST_F(SpecificationInit, InitializeRunsOnce) {
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->Initialize();
  MObjPtr<ISpecificationStyle> first = StyleOf(spc);
  // Type 4 differs from the default type 0, so a second Initialize that ran again would show in
  // the document type.
  spc->SetStyle(MakeStyle(4));
  spc->Initialize();
  EXPECT_EQ(spc->GetDocumentType(), 4) << "a second Initialize changes nothing";
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  EXPECT_EQ(style->GetDocumentType(), 4);
}

// SetStyle does not count as initialization: the first GetStyle still runs it and puts the type 0
// default in place of the type 4 style.
TEST_F(SpecificationInit, AStyleSetBeforeInitializeIsReplaced) {
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->SetStyle(MakeStyle(4));
  EXPECT_EQ(spc->GetDocumentType(), 4);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  EXPECT_EQ(style->GetDocumentType(), 0) << "GetStyle of an uninitialized specification takes the default";
}

TEST_F(SpecificationInit, DefaultStyleParameterWithoutAStoredStyle) {
  kytyp::SetHostParam(5042, KYRVariant(u"Company"));
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->Initialize();
  EXPECT_EQ(S(spc->GetStyleName()), u"Simple") << "no stored style of that name: a new Simple style";
  EXPECT_EQ(spc->SetStyleByName(u"Company"), 0);
  EXPECT_EQ(S(spc->GetStyleName()), u"Simple") << "a name without a style changes nothing";
}

TEST_F(SpecificationInit, ThreeDimensionalSpecification) {
  kytyp::SetHostType(8192);
  kytyp::SetHostFlags(kDraftingStandard);
  MObjPtr<CSpecification> spc = NewSpecification();
  // Set before the style is first asked for, since that is when the style is made and the
  // host-mode defaults are applied or left out.
  spc->Set3D(1);
  EXPECT_TRUE(spc->Is3D());
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->GetDocumentType(), 0);
  EXPECT_EQ(style->GetExportBlockCount(), 0) << "a 3D specification's style gets no host-mode defaults";
  EXPECT_EQ(style->GetNamedDataCount(), 0);
  // 0x100 is not zero, but its low byte is, so the specification is no longer 3D.
  spc->Set3D(0x100);
  EXPECT_FALSE(spc->Is3D()) << "the low byte is kept";
}

// The first style takes the drafting-standard settings only from a flag word that is exactly the
// mode's bit; with other bits beside it only the style's own sort on open (which tests the bit).
TEST_F(SpecificationInit, DraftingStandardModeIsTheWholeFlagWord) {
  kytyp::SetHostFlags(kDraftingStandard);
  {
    MObjPtr<CSpecification> spc = NewSpecification();
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    SpcTableExportSettings table;
    ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)), 152);
    EXPECT_EQ(table.bUpdateExportedSheets, 1);
    EXPECT_EQ(table.nExcelForm, 1) << "the rest keeps the defaults";
    SpcExportSettings settings;
    ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings)), 88);
    EXPECT_EQ(settings.bSortZones, 1) << "the host-mode defaults ran";
    int length = 0;
    // A key is the partition id minus 65536: ids 0 to 7 give -65536 to -65529, and the end mark
    // follows. The stored length stays 200 bytes, 50 slots of 4, though nine are in use here.
    EXPECT_EQ(OpenedPartitions(style, &length),
              (std::vector<int>{-65536, -65535, -65534, -65533, -65532, -65531, -65530, -65529, -65538}));
    EXPECT_EQ(length, 200);
  }
  // The first two words contain the mode's bit among others and still turn on the sort on open;
  // the third lacks the bit and does not.
  for (DWORD flags : {kDraftingStandard | 0x2u, kDraftingStandard | 0x40000000u, 0x200000u}) {
    SCOPED_TRACE(flags);
    kytyp::SetHostFlags(flags);
    MObjPtr<CSpecification> spc = NewSpecification();
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    EXPECT_EQ(style->GetExportBlockCount(), 0);
    EXPECT_EQ(style->GetNamedDataCount(), 0);
    EXPECT_EQ(style->GetAutoSortOnOpen(), (flags & kDraftingStandard) ? 1 : 0);
  }
}

TEST_F(SpecificationInit, OpenedPartitionsHoldAtMost49) {
  // One of the 50 slots is kept for the end mark, which leaves 49 for keys. With 41 extra
  // partitions, 8 + 41 = 49 just fit; with 42, the fiftieth is dropped.
  struct Case {
    int extra; // user partitions beyond the eight standard ones
    size_t keys;
  } cases[] = {{41, 49}, {42, 49}, {52, 49}, {200, 49}, {40, 48}, {0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    MObjPtr<ISpecificationStyle> style = MakeStyle(0);
    for (int i = 0; i < c.extra; ++i)
      style->AddPartition(style->GetPartitionCount(), -1, u"extra", 1);
    StoreOpenedPartitions(style);
    int length = 0;
    const std::vector<int> keys = OpenedPartitions(style, &length);
    EXPECT_EQ(length, 200) << "50 slots, never more";
    ASSERT_EQ(keys.size(), c.keys + 1);
    EXPECT_EQ(keys.back(), -65538) << "the end mark always fits";
    for (size_t i = 0; i < c.keys; ++i)
      EXPECT_EQ(keys[i], style->GetPartitionId(static_cast<int>(i)) - 65536) << i;
  }
  // A null style is accepted; the test passes if the call returns.
  StoreOpenedPartitions(nullptr);
}

} // namespace
