// The style model: construction, the defaults per document type, fields, partitions,
// performances, numbering, blocks, named blobs, header items and copies.

#include "Style/SpcStyleExports.h"
#include "Style/SpecificationStyle.h"

#include "StyleTestSupport.h"

#include <KyrPtr.h>

#include <cstring>
#include <vector>

namespace {

// Tests the style model through its interface alone: each test creates a style, usually fills it
// with InitForDocumentType, changes it and reads it back by id, index or position. Fields,
// partitions, performances, header items, export blocks and named blobs are separate collections,
// and the tests fix how each treats absent ids, indexes out of range, duplicates and null
// arguments. InitForDocumentType clears before it builds, so content a test wants to keep has to
// be added after that call. The last tests cover deep copying and the order of the virtual
// functions.
MObjPtr<ISpecificationStyle> NewStyle() {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  return style;
}

// Ids come back in list order, so comparing the result checks positions as well as membership.
std::vector<int> FieldIds(ISpecificationStyle* style) {
  std::vector<int> ids;
  for (int i = 0; i < style->GetFieldCount(); ++i)
    ids.push_back(style->GetFieldId(i));
  return ids;
}

// The walk has no count to go by: it ends at the first index GetHeaderItem refuses.
std::vector<int> HeaderKeys(ISpecificationStyle* style) {
  std::vector<int> keys;
  StyleHeaderItem item;
  for (int i = 0; style->GetHeaderItem(i, &item); ++i)
    keys.push_back(item.nKey);
  return keys;
}

// GetFieldName fills the string it is given and returns a pointer to a string, which is converted
// before the local goes out of scope.
std::u16string FieldName(ISpecificationStyle* style, int id) {
  KyrStringW name;
  return S(*style->GetFieldName(&name, id));
}

using SpecificationStyle = StyleTest;

TEST_F(SpecificationStyle, ConstructionHoldsOneHeaderItemAndNoContent) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  ASSERT_TRUE(style);
  EXPECT_EQ(S(style->GetName()), u"");
  EXPECT_EQ(style->GetDocumentType(), -1);
  EXPECT_EQ(style->GetFieldCount(), 0);
  EXPECT_EQ(style->GetPartitionCount(), 0);
  EXPECT_EQ(style->GetPerformanceCount(), 0);
  EXPECT_EQ(style->GetNumberingStart(), 1);
  EXPECT_EQ(style->GetAutoSortOnOpen(), 0);
  EXPECT_EQ(style->GetStyleFlag(), 0);
  ASSERT_EQ(style->GetHeaderCount(), 1);
  StyleHeaderItem item;
  ASSERT_TRUE(style->GetHeaderItem(0, &item));
  EXPECT_EQ(item.nKey, 1);
  EXPECT_EQ(S(item.strText), u"by XXXX.XXXXXX.XXXME");

  // 1049 is the Windows language id for Russian. The header text is chosen while the style is
  // constructed, so the language must change before the second NewStyle.
  kywin::SetUILanguage(1049);
  MObjPtr<ISpecificationStyle> russian = NewStyle();
  ASSERT_TRUE(russian->GetHeaderItem(0, &item));
  EXPECT_EQ(S(item.strText), u"по ХХХХ.ХХХХХХ.ХХХМЭ");
}

TEST_F(SpecificationStyle, CreateSpcStyleAnswersNullWithoutMemory) {
  kycore::MemFailFromRequest(1);
  ISpecificationStyle* style = CreateSpcStyle();
  // Allocation works again before the expectation runs, so only the creation of the style meets
  // the failure.
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(style, nullptr);
}

TEST_F(SpecificationStyle, DefaultsPerDocumentType) {
  // Ids 0 to 7 are common to the types tried here; types 1 and 2 append field 11 and type 4
  // appends field 27.
  const std::vector<int> base = {0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    int type;
    std::vector<int> fields;
    const char16_t* name;
  } cases[] = {
      {0, base, u"Simple"},
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 11}, u"Group type A"},
      {2, {0, 1, 2, 3, 4, 5, 6, 7, 11}, u"Group type B"},
      {4, {0, 1, 2, 3, 4, 5, 6, 7, 27}, u"Wiring"},
      {3, base, u""}, // a type without a name of its own keeps the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MObjPtr<ISpecificationStyle> style = NewStyle();
    EXPECT_EQ(style->InitForDocumentType(c.type), 1);
    EXPECT_EQ(style->GetDocumentType(), c.type);
    EXPECT_EQ(FieldIds(style), c.fields);
    EXPECT_EQ(S(style->GetName()), c.name);
    ASSERT_EQ(style->GetPartitionCount(), 8);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(style->GetPartitionId(i), i);
    ASSERT_EQ(style->GetPerformanceCount(), 3);
    for (int i = 0; i < 3; ++i) {
      // Starts with values no default performance has, so the number and the zero letter must both
      // come from the call.
      StylePerformance performance{-1, u'?'};
      ASSERT_EQ(style->GetPerformance(i, &performance), 1);
      EXPECT_EQ(performance.nNumber, i);
      EXPECT_EQ(performance.chLetter, 0);
    }
    EXPECT_EQ(style->GetHeaderCount(), 0) << "the constructed header item is cleared";
  }
}

TEST_F(SpecificationStyle, DefaultFieldsCarryTheirRowValues) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(1);
  struct Row {
    int id;
    const char16_t* name;
    // The second argument of the width getters picks the column: 1 for Spec, 0 for Leader.
    // GetFieldWidth answers the 0 or 1 listed as shown, and GetFieldWidth2 the width itself. Field
    // 0, for example, answers 0 and 1 from the first getter but 85 twice from the second.
    int type, flags, shownSpec, shownLeader, widthSpec, widthLeader;
  } rows[] = {
      {0, u"Partition", 1, 2, 0, 1, 85, 85},      {1, u"Format", 9, 0, 1, 0, 30, 30},
      {2, u"Zone", 9, 1, 1, 1, 30, 30},           {3, u"Position", 1, 0, 1, 0, 30, 30},
      {4, u"Mark", 9, 0, 1, 1, 160, 160},         {5, u"Name", 9, 4, 1, 1, 240, 240},
      {6, u"Count", 3, 0, 1, 1, 50, 50},          {7, u"Note", 9, 0, 1, 1, 60, 60},
      {11, u"Performance", 1, 2, 0, 1, 100, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(FieldName(style, r.id), r.name) << "stored without the caption's leading '.'";
    // -7 appears in no row, so an output the getter left unwritten would fail the comparison.
    int type = -7;
    int flags = -7;
    EXPECT_EQ(style->GetFieldType(r.id, &type), 1);
    EXPECT_EQ(style->GetFieldFlags(r.id, &flags), 1);
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(flags, r.flags);
    EXPECT_EQ(style->GetFieldWidth(r.id, 1), r.shownSpec);
    EXPECT_EQ(style->GetFieldWidth(r.id, 0), r.shownLeader);
    EXPECT_EQ(style->GetFieldWidth2(r.id, 1), r.widthSpec);
    EXPECT_EQ(style->GetFieldWidth2(r.id, 0), r.widthLeader);
  }
  EXPECT_EQ(S(style->GetPartitionName(2)), u"Assembly");
  EXPECT_EQ(style->GetPartitionFlags(0), 0);
  EXPECT_EQ(style->GetPartitionFlags(3), 1);
  EXPECT_EQ(style->GetPartitionFlags(7), 0);
}

TEST_F(SpecificationStyle, DefaultsInRussian) {
  kywin::SetUILanguage(1049);
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(4);
  EXPECT_EQ(S(style->GetName()), u"Электромонтажная");
  EXPECT_EQ(FieldName(style, 0), u"Раздел спецификации");
  EXPECT_EQ(FieldName(style, 27), u"Дополнительный раздел");
  EXPECT_EQ(S(style->GetPartitionName(4)), u"Стандартные изделия");
  // The search compares the names stored at initialization, which are Russian here, so the English
  // name of the same partition is not found.
  EXPECT_EQ(style->FindPartitionByName(u"Детали"), 3);
  EXPECT_EQ(style->FindPartitionByName(u"Parts"), -1);
}

TEST_F(SpecificationStyle, NoTypeBuildsNothing) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  // Type 0 is built first so that the call with -1 has content to clear; that call still answers
  // 1.
  style->InitForDocumentType(0);
  EXPECT_EQ(style->InitForDocumentType(-1), 1);
  EXPECT_EQ(style->GetDocumentType(), -1);
  EXPECT_EQ(style->GetFieldCount(), 0);
  EXPECT_EQ(style->GetPartitionCount(), 0);
  EXPECT_EQ(style->GetPerformanceCount(), 0);
  EXPECT_EQ(S(style->GetName()), u"Simple") << "clearing keeps the name";
}

TEST_F(SpecificationStyle, AddFieldIssuesUserIds) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(0);
  // An id of -1 asks for a new one: the largest id plus one, but at least 1001. With 7 as the
  // largest the answer is 1001; once 1005 has been given explicitly, the next is 1006.
  EXPECT_EQ(style->AddField(-1, -1, u"Weight", 3, 0), 1001) << "largest id 7: the first user field";
  EXPECT_EQ(style->AddField(99, 1005, u".Extra", 9, 0), 1005);
  EXPECT_EQ(style->AddField(0, -1, u"Next", 9, 0), 1006);
  EXPECT_EQ(style->AddField(0, 1005, u"Again", 9, 0), -1) << "a taken id is refused";
  EXPECT_EQ(style->AddField(0, 3, u"Again", 9, 0), -1);
  // Index -1 went to the front and 99 to the end; the later insert at 0 then pushed 1001 to second
  // place. The two refused calls left no trace in the list.
  EXPECT_EQ(FieldIds(style), (std::vector<int>{1006, 1001, 0, 1, 2, 3, 4, 5, 6, 7, 1005}))
      << "indexes are clamped to the list";
  EXPECT_EQ(FieldName(style, 1005), u"Extra");
  EXPECT_EQ(style->GetFieldWidth(1001, 1), 0);
  EXPECT_EQ(style->GetFieldWidth(1001, 0), 0);
  EXPECT_EQ(style->GetFieldWidth2(1001, 1), 100);
  EXPECT_EQ(style->GetFieldWidth2(1001, 0), 100);

  MObjPtr<ISpecificationStyle> top = NewStyle();
  // One more than INT_MAX would overflow, so the next request for a new id is refused and the
  // count stays 1.
  EXPECT_EQ(top->AddField(0, INT_MAX, u"Top", 1, 0), INT_MAX);
  EXPECT_EQ(top->AddField(0, -1, u"Past", 1, 0), -1) << "no id left above the largest";
  EXPECT_EQ(top->GetFieldCount(), 1);
}

TEST_F(SpecificationStyle, MoveField) {
  // The target comes first and is an insertion point counted before the field is taken out. Moving
  // from 1 to 5 therefore lands at 4, because removing the field shifts the later ones left.
  // Targets 3 and 4 for field 3 both leave the order as it is. The target may equal the count, 8,
  // to mean the end, but the source must be an existing index from 0 to 7.
  struct Case {
    int to, from, answer;
    std::vector<int> order;
  } cases[] = {
      {3, 3, 3, {0, 1, 2, 3, 4, 5, 6, 7}},  {4, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
      {2, 3, 2, {0, 1, 3, 2, 4, 5, 6, 7}},  {0, 3, 0, {3, 0, 1, 2, 4, 5, 6, 7}},
      {5, 1, 4, {0, 2, 3, 4, 1, 5, 6, 7}},  {8, 0, 7, {1, 2, 3, 4, 5, 6, 7, 0}},
      {9, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}}, {-1, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 8, -1, {0, 1, 2, 3, 4, 5, 6, 7}}, {0, -1, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "MoveField(" << c.to << ", " << c.from << ")");
    MObjPtr<ISpecificationStyle> style = NewStyle();
    style->InitForDocumentType(0);
    EXPECT_EQ(style->MoveField(c.to, c.from), c.answer);
    EXPECT_EQ(FieldIds(style), c.order);
  }
}

TEST_F(SpecificationStyle, FieldNamesAndCaptions) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(0);
  // The leading '.' is dropped both when a name is stored and when one is searched, so both
  // spellings below find field 2.
  EXPECT_EQ(style->SetFieldName(2, u".Zone"), 1);
  EXPECT_EQ(FieldName(style, 2), u"Zone");
  EXPECT_EQ(style->FindFieldByName(u".Zone"), 2);
  EXPECT_EQ(style->FindFieldByName(u"Zone"), 2);
  EXPECT_EQ(style->FindFieldByName(u"zone"), -1) << "names compare case-sensitively";
  EXPECT_EQ(style->FindFieldByName(nullptr), -1);
  EXPECT_EQ(style->SetFieldName(99, u"x"), 0);

  EXPECT_EQ(style->AddField(-1, 1003, u"My field", 9, 0), 1003);
  KyrStringW text;
  // The caption is built from the id for a user field, while GetFieldName would give the stored
  // name.
  EXPECT_EQ(S(*style->GetFieldCaption(&text, 1003)), u"UserField1003") << "whatever its name";
  EXPECT_EQ(S(*style->GetFieldCaption(&text, 5)), u"Name");
  EXPECT_EQ(S(*style->GetFieldCaption(&text, 18)), u"SortOrder");
  EXPECT_EQ(S(*style->GetFieldCaption(&text, 19)), u"");

  // Without a stored name: the extra keys, then the standard captions; nothing for others.
  EXPECT_EQ(FieldName(style, 14), u"KYRGost");
  EXPECT_EQ(FieldName(style, 999), u"FBVID");
  EXPECT_EQ(FieldName(style, 10), u"Material");
  EXPECT_EQ(FieldName(style, 18), u"");
  EXPECT_EQ(FieldName(style, 1004), u"");
  style->SetFieldName(3, u"");
  EXPECT_EQ(FieldName(style, 3), u"Position") << "an emptied name reads as the caption";

  // The same variable goes through both failing getters, so one check afterwards covers the two of
  // them.
  int value = -7;
  EXPECT_EQ(style->GetFieldType(99, &value), 0);
  EXPECT_EQ(style->GetFieldFlags(99, &value), 0);
  EXPECT_EQ(value, -7) << "absent ids leave the output alone";
  EXPECT_EQ(style->GetFieldWidth(99, 1), 0);
  EXPECT_EQ(style->GetFieldWidth2(99, 0), 0);
  EXPECT_EQ(style->SetFieldWidth2(99, 0, 5), 0);
  EXPECT_EQ(style->GetFieldId(-1), -1);
  EXPECT_EQ(style->GetFieldId(9), -1);
  EXPECT_EQ(style->FindFieldIndex(1003), 0) << "index -1 is clamped to the front";

  // Field 1003 sits at the front and is the one removed. Indexes -1 and 100 lie outside the list
  // and are ignored, which leaves 9 - 1 = 8 fields.
  style->RemoveFieldAt(0);
  style->RemoveFieldAt(-1);
  style->RemoveFieldAt(100);
  EXPECT_EQ(style->FindFieldIndex(1003), -1);
  EXPECT_EQ(style->GetFieldCount(), 8);
}

TEST_F(SpecificationStyle, Partitions) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(0);
  // Partitions have their own range for new ids: with 7 as the largest the first is 101, where
  // fields start at 1001.
  EXPECT_EQ(style->AddPartition(style->GetPartitionCount(), -1, u"Cables", 1), 101);
  EXPECT_EQ(style->AddPartition(0, -1, u".Kept", 0), 102);
  EXPECT_EQ(S(style->GetPartitionName(102)), u".Kept") << "partition names are stored as given";
  EXPECT_EQ(style->AddPartition(0, 3, u"Twice", 0), -1);
  EXPECT_EQ(style->GetPartitionId(0), 102);
  // The list is now 102, then 0 to 7, then 101, which makes ten entries with 101 at index 9. The
  // move below brings it to the front.
  EXPECT_EQ(style->FindPartitionIndex(101), 9);
  EXPECT_EQ(style->MovePartition(0, 9), 0);
  EXPECT_EQ(style->GetPartitionId(0), 101);

  EXPECT_EQ(S(style->GetPartitionName(55)), u"");
  EXPECT_EQ(style->SetPartitionName(55, u"x"), 0);
  EXPECT_EQ(style->SetPartitionName(101, u"Wires"), 1);
  EXPECT_EQ(style->FindPartitionByName(u"Wires"), 101);
  EXPECT_EQ(style->FindPartitionByName(nullptr), -1);
  EXPECT_EQ(style->SetPartitionFlags(101, 0), 1);
  EXPECT_EQ(style->GetPartitionFlags(101), 0);
  EXPECT_EQ(style->GetPartitionFlags(55), 0);
  // Starting from a filled string shows that GetPartitionText empties the output when the
  // partition has no text, rather than leaving the old content.
  KyrStringW text(u"old");
  EXPECT_EQ(S(*style->GetPartitionText(&text, 101)), u"");
  EXPECT_EQ(style->SetPartitionText(101, KyrStringW(u"m")), 1);
  EXPECT_EQ(S(*style->GetPartitionText(&text, 101)), u"m");
  EXPECT_EQ(S(*style->GetPartitionText(&text, 55)), u"");
  EXPECT_EQ(style->SetPartitionText(55, KyrStringW(u"m")), 0);

  // After the move index 0 holds 101, so 102 stays in the list and decides the next id.
  style->RemovePartitionAt(0);
  EXPECT_EQ(style->FindPartitionIndex(101), -1);
  EXPECT_EQ(style->AddPartition(0, -1, u"Again", 1), 103) << "the largest id left is 102";
}

TEST_F(SpecificationStyle, Performances) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  style->InitForDocumentType(1);
  const StylePerformance lettered{7, u'Б'};
  // The list starts as 0, 1, 2. This insert and the next make it 0, 7, 1, 2, 7, since duplicate
  // numbers are accepted.
  EXPECT_EQ(style->InsertPerformance(1, &lettered), 1);
  EXPECT_EQ(style->InsertPerformance(99, &lettered), 1) << "an index past the end appends";
  EXPECT_EQ(style->InsertPerformance(0, nullptr), 0);
  EXPECT_EQ(style->GetPerformanceCount(), 5);
  // Of the two entries numbered 7 the first is answered.
  EXPECT_EQ(style->FindPerformance(7), 1);
  EXPECT_EQ(style->FindPerformance(42), -1);
  StylePerformance out{-1, 0};
  EXPECT_EQ(style->GetPerformance(1, &out), 1);
  EXPECT_EQ(out.nNumber, 7);
  EXPECT_EQ(out.chLetter, u'Б');
  EXPECT_EQ(style->GetPerformance(5, &out), 0);
  EXPECT_EQ(style->GetPerformance(-1, &out), 0);
  const StylePerformance changed{9, 0};
  // Replacing the last entry gives 0, 7, 1, 2, 9. Removing index 1 below leaves 0, 1, 2, 9, so
  // index 4 no longer exists and 9 is found at 3.
  EXPECT_EQ(style->SetPerformance(4, &changed), 1);
  EXPECT_EQ(style->SetPerformance(5, &changed), 0);
  EXPECT_EQ(style->RemovePerformance(1), 1);
  EXPECT_EQ(style->RemovePerformance(4), 0);
  EXPECT_EQ(style->FindPerformance(9), 3);
}

TEST_F(SpecificationStyle, PartitionNumbering) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  PartitionNumbering out;
  out.nContinuousCount = out.nIncrease = out.nIncreaseAfter = 9;
  // A missing entry answers false but still writes the output, replacing the 9s with 1, 1, 1. That
  // differs from a newly constructed entry, whose last value is 3.
  EXPECT_FALSE(style->GetPartitionNumbering(3, &out));
  EXPECT_EQ(out.nContinuousCount, 1);
  EXPECT_EQ(out.nIncrease, 1);
  EXPECT_EQ(out.nIncreaseAfter, 1);

  PartitionNumbering entry; // 1, 1, 3
  EXPECT_EQ(entry.nIncreaseAfter, 3);
  entry.nContinuousCount = 5;
  EXPECT_EQ(style->SetPartitionNumbering(-1, &entry), 1) << "the unclassified entry";
  EXPECT_TRUE(style->GetPartitionNumbering(-1, &out));
  EXPECT_EQ(out.nContinuousCount, 5);
  EXPECT_EQ(out.nIncreaseAfter, 3);

  style->InitForDocumentType(0);
  // With a null output the call only tells whether the entry exists.
  EXPECT_TRUE(style->GetPartitionNumbering(-1, nullptr)) << "clearing keeps the numbering";
}

TEST_F(SpecificationStyle, ExportBlocks) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  BYTE stored[68];
  // The bytes run from 1 to 68, so neither a zero nor the 0xEE filler below can pass for stored
  // data.
  for (int i = 0; i < 68; ++i)
    stored[i] = static_cast<BYTE>(i + 1);
  EXPECT_EQ(style->SetExportBlock(4, stored, 68), 1);
  BYTE buffer[88];
  std::memset(buffer, 0xEE, sizeof(buffer));
  EXPECT_EQ(style->GetExportBlock(4, buffer, 88), 68);
  EXPECT_EQ(std::memcmp(buffer, stored, 68), 0);
  EXPECT_EQ(buffer[68], 0xEE) << "the tail is not written";
  // The answer is the number of bytes copied, the smaller of the block and the size given. A size
  // of -1 takes the whole block, so the buffer must be large enough; with a null buffer it only
  // asks for the length. A kind that was never stored answers 0.
  EXPECT_EQ(style->GetExportBlock(4, buffer, 10), 10);
  EXPECT_EQ(style->GetExportBlock(4, buffer, -1), 68);
  EXPECT_EQ(style->GetExportBlock(4, nullptr, 0), 0);
  EXPECT_EQ(style->GetExportBlock(4, nullptr, -1), 68);
  EXPECT_EQ(style->GetExportBlock(0, buffer, 88), 0);

  // An empty block is still an entry. Reading it gives 0, just as for an absent kind, so only the
  // count and the walk further down can tell the two apart.
  EXPECT_EQ(style->SetExportBlock(2, nullptr, 0), 1) << "an empty block";
  EXPECT_EQ(style->GetExportBlock(2, buffer, 88), 0);
  EXPECT_EQ(style->SetExportBlock(2, nullptr, 5), 0) << "no bytes to copy";
  EXPECT_EQ(style->SetExportBlock(2, stored, -1), 0);
  // Storing replaces the block as a whole: the length drops from 68 to 3, with nothing kept of the
  // old tail.
  EXPECT_EQ(style->SetExportBlock(4, stored, 3), 1) << "replaces the older block";
  EXPECT_EQ(style->GetExportBlock(4, buffer, -1), 3);

  EXPECT_EQ(style->GetExportBlockCount(), 2);
  std::vector<int> kinds;
  KYRPOSITION pos = style->GetFirstExportBlockPosition();
  while (pos) {
    int kind = -1;
    // The call moves the position on, and the loop ends when it becomes null.
    style->GetNextExportBlock(pos, &kind);
    kinds.push_back(kind);
  }
  // The kinds are sorted first so that the test does not depend on the order of the walk.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{2, 4}));
}

TEST_F(SpecificationStyle, NamedData) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  std::vector<BYTE> blob(200);
  for (size_t i = 0; i < blob.size(); ++i)
    blob[i] = static_cast<BYTE>(i);
  EXPECT_EQ(style->SetNamedData(u"Tabulon.OpenedPartitions", blob.data(), 200), 1);
  BYTE buffer[8] = {};
  // Unlike GetExportBlock, this answers the full stored length even when fewer bytes were copied,
  // so a caller can learn the size it needs from a small or null buffer.
  EXPECT_EQ(style->GetNamedData(u"Tabulon.OpenedPartitions", buffer, 4), 200) << "the stored length";
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(buffer[4], 0) << "at most the buffer's bytes";
  // Blob names compare case-sensitively, and an unknown name answers 0.
  EXPECT_EQ(style->GetNamedData(u"tabulon.openedpartitions", buffer, 4), 0);
  EXPECT_EQ(style->GetNamedData(u"Tabulon.OpenedPartitions", nullptr, 4), 200);

  const std::u16string longName(300, u'n');
  EXPECT_EQ(style->SetNamedData(longName.c_str(), blob.data(), 1), 1);
  EXPECT_EQ(style->GetNamedDataCount(), 2);
  std::vector<std::u16string> names;
  KYRPOSITION pos = style->GetFirstNamedDataPosition();
  while (pos) {
    // The four extra characters act as a guard: the '#' just past the limit must survive the call,
    // even for the name of 300 characters.
    WCHAR name[kStyleNamedDataNameChars + 4];
    std::fill(std::begin(name), std::end(name), u'#');
    style->GetNextNamedData(pos, name);
    EXPECT_EQ(name[kStyleNamedDataNameChars + 0], u'#') << "the buffer holds 256 characters";
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], u"Tabulon.OpenedPartitions");
  // The 256 characters include the terminator, so 255 of the 300 remain.
  EXPECT_EQ(names[1], longName.substr(0, 255)) << "cut and terminated";

  style->InitForDocumentType(0);
  EXPECT_EQ(style->GetNamedDataCount(), 0) << "clearing frees the blobs";
}

TEST_F(SpecificationStyle, HeaderItemsStayInKeyOrder) {
  MObjPtr<ISpecificationStyle> style = NewStyle();
  // Initialization removes the header item made by the constructor, which also has key 1, so the
  // list starts empty.
  style->InitForDocumentType(4);
  // The keys are given out of order, so the ascending result must come from the insertion and not
  // from the order of the calls.
  for (int key : {3, 1, 2}) {
    StyleHeaderItem item;
    item.nKey = key;
    item.strText.Format(u"text %i", key);
    EXPECT_TRUE(style->SetHeaderItem(&item));
  }
  EXPECT_EQ(HeaderKeys(style), (std::vector<int>{1, 2, 3}));
  StyleHeaderItem again;
  again.nKey = 2;
  again.strText = u"replaced";
  // An item whose key is already present replaces the old one in its place, so the number of items
  // stays 3.
  EXPECT_TRUE(style->SetHeaderItem(&again));
  EXPECT_EQ(HeaderKeys(style), (std::vector<int>{1, 2, 3}));
  StyleHeaderItem found;
  EXPECT_TRUE(style->FindHeaderItem(2, &found));
  EXPECT_EQ(S(found.strText), u"replaced");
  EXPECT_FALSE(style->FindHeaderItem(4, &found));
  EXPECT_FALSE(style->SetHeaderItem(nullptr));
  EXPECT_TRUE(style->RemoveHeaderItemAt(0));
  // Two items are left after the first removal, so the valid indexes are 0 and 1 and index 2 is
  // refused.
  EXPECT_FALSE(style->RemoveHeaderItemAt(2));
  EXPECT_EQ(HeaderKeys(style), (std::vector<int>{2, 3}));
}

TEST_F(SpecificationStyle, CopyFromCopiesAllButTheStyleFlag) {
  // The source gets a distinctive value in each kind of content, so that a part the copy leaves
  // out shows up in the checks below. The new field becomes 1001 and the new partition 101, the
  // ids used from here on.
  MObjPtr<ISpecificationStyle> source = NewStyle();
  source->InitForDocumentType(4);
  source->AddField(-1, -1, u"Cable", 9, 1);
  source->SetFieldWidth2(1001, 1, 77);
  source->AddPartition(0, -1, u"Power", 1);
  source->SetPartitionText(101, KyrStringW(u"m"));
  const BYTE block[] = {1, 2, 3};
  source->SetExportBlock(4, block, 3);
  source->SetNamedData(u"blob", block, 2);
  source->SetNumberingStart(5);
  source->SetAutoSortOnOpen(1);
  PartitionNumbering numbering;
  numbering.nIncrease = 4;
  source->SetPartitionNumbering(101, &numbering);
  StyleHeaderItem item;
  item.nKey = 7;
  source->SetHeaderItem(&item);
  source->SetStyleFlag(1);

  MObjPtr<ISpecificationStyle> copy = NewStyle();
  EXPECT_EQ(copy->CopyFrom(source), 1);
  EXPECT_EQ(copy->GetStyleFlag(), 0) << "the flag is not copied";
  EXPECT_EQ(S(copy->GetName()), u"Wiring");
  EXPECT_EQ(copy->GetDocumentType(), 4);
  EXPECT_EQ(FieldIds(copy), FieldIds(source));
  EXPECT_EQ(copy->GetFieldWidth2(1001, 1), 77);
  EXPECT_EQ(copy->GetPartitionId(0), 101);
  KyrStringW text;
  EXPECT_EQ(S(*copy->GetPartitionText(&text, 101)), u"m");
  EXPECT_EQ(copy->GetPerformanceCount(), 3);
  EXPECT_EQ(copy->GetExportBlock(4, nullptr, -1), 3);
  EXPECT_EQ(copy->GetNamedData(u"blob", nullptr, 0), 2);
  EXPECT_EQ(copy->GetNumberingStart(), 5);
  EXPECT_EQ(copy->GetAutoSortOnOpen(), 1);
  PartitionNumbering out;
  EXPECT_TRUE(copy->GetPartitionNumbering(101, &out));
  EXPECT_EQ(out.nIncrease, 4);
  // The new copy held the constructor's item with key 1. Finding only 7 shows that the target's
  // content is replaced and not merged with the source's.
  EXPECT_EQ(HeaderKeys(copy), (std::vector<int>{7}));

  // The copy shares nothing: changing or dropping the source leaves it as it is.
  source->SetFieldName(1001, u"Changed");
  // The source block shrinks to one byte and then the source is released. The copy must still give
  // three bytes, which would fail if it had kept a pointer to the source's data.
  source->SetExportBlock(4, block, 1);
  source.Release();
  EXPECT_EQ(FieldName(copy, 1001), u"Cable");
  BYTE bytes[3] = {};
  EXPECT_EQ(copy->GetExportBlock(4, bytes, 3), 3);
  EXPECT_EQ(bytes[2], 3);

  copy->SetStyleFlag(1);
  // Clearing the target before reading the source would lose everything here. The count of 10 is
  // the nine fields of type 4 plus the added 1001.
  EXPECT_EQ(copy->CopyFrom(copy), 1) << "a copy of itself changes nothing";
  EXPECT_EQ(copy->GetFieldCount(), 10);
  MObjPtr<ISpecificationStyle> empty = NewStyle();
  EXPECT_EQ(copy->CopyFrom(empty), 1);
  EXPECT_EQ(copy->GetStyleFlag(), 1) << "the target keeps its flag";
  EXPECT_EQ(copy->GetFieldCount(), 0);
  // The single item is the one a new style is constructed with, copied like any other.
  EXPECT_EQ(copy->GetHeaderCount(), 1);
  EXPECT_EQ(copy->CopyFrom(nullptr), 0);
}

TEST_F(SpecificationStyle, SlotsFollowTheInterfaceTable) {
  // In the Itanium ABI a virtual member pointer holds 1 + the byte offset of its slot.
  auto slot = [](auto member) {
    // The pointer takes two words, of which only the first is used. For slot 3 with pointers of
    // eight bytes it holds 25, and (25 - 1) / 8 gives 3.
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof(raw));
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
  };
  // Positions are counted from release, so the slots that come before it in the base interface do
  // not affect the numbers.
  const std::ptrdiff_t base = slot(&IMObject::release);
  // The expectations sample the table at the ends of its groups. AddField at 10 and SetFieldWidth2
  // at 25, for example, enclose 16 slots, so a virtual function added or removed between them
  // moves the second number and those after it. Code that calls through the table by position
  // depends on this order.
  EXPECT_EQ(slot(&ISpecificationStyle::InitForDocumentType), base + 1);
  EXPECT_EQ(slot(&ISpecificationStyle::Write), base + 4);
  EXPECT_EQ(slot(&ISpecificationStyle::GetDocumentType), base + 9);
  EXPECT_EQ(slot(&ISpecificationStyle::AddField), base + 10);
  EXPECT_EQ(slot(&ISpecificationStyle::SetFieldWidth2), base + 25);
  EXPECT_EQ(slot(&ISpecificationStyle::AddPartition), base + 26);
  EXPECT_EQ(slot(&ISpecificationStyle::SetPartitionText), base + 38);
  EXPECT_EQ(slot(&ISpecificationStyle::GetPerformanceCount), base + 39);
  EXPECT_EQ(slot(&ISpecificationStyle::SetPartitionNumbering), base + 50);
  EXPECT_EQ(slot(&ISpecificationStyle::SetExportBlock), base + 51);
  EXPECT_EQ(slot(&ISpecificationStyle::GetNextNamedData), base + 60);
  EXPECT_EQ(slot(&ISpecificationStyle::SetStyleFlag), base + 67);
}

} // namespace
