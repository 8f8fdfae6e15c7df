// The standard field and partition tables, their captions in English and Russian, and the key
// names of field ids.

#include "Specification/SpcFields.h"

#include "RecordTestSupport.h"

#include <KYRVariant.h>

namespace {

struct FieldRow {
  int id;
  const char16_t* key;
  UINT caption;
  const char16_t* english;
  const char16_t* russian;
  int type, flags, shownSpec, shownLeader, widthSpec, widthLeader;
};

const FieldRow kFields[] = {
    {0, u"Partition", 57730, u"Partition", u"Раздел спецификации", 1, 2, 0, 1, 85, 85},
    {1, u"Format", 57736, u"Format", u"Формат", 9, 0, 1, 0, 30, 30},
    {2, u"Zone", 57737, u"Zone", u"Зона", 9, 1, 1, 1, 30, 30},
    {3, u"Position", 57732, u"Position", u"Позиция", 1, 0, 1, 0, 30, 30},
    {4, u"Mark", 57733, u"Mark", u"Обозначение", 9, 0, 1, 1, 160, 160},
    {5, u"Name", 57734, u"Name", u"Наименование", 9, 4, 1, 1, 240, 240},
    {6, u"Count", 57738, u"Count", u"Количество", 3, 0, 1, 1, 50, 50},
    {7, u"Note", 57739, u"Note", u"Примечание", 9, 0, 1, 1, 60, 60},
    {11, u"Performance", 57735, u"Performance", u"Исполнение", 1, 2, 0, 1, 100, 100},
    {8, u"Mass", 57740, u"Mass", u"Масса", 3, 0, 1, 1, 90, 90},
    {9, u"Purchase", 57741, u"Purchase", u"Покупные", 8, 0, 0, 1, 25, 25},
    {10, u"Material", 57742, u"Material", u"Материал", 9, 0, 0, 1, 150, 150},
    {12, u"File", 57743, u"File", u"Файл", 11, 1, 0, 1, 150, 150},
    {25, u"ShowCount", 5, u"Show count", u"Отображать количество", 8, 0, 0, 1, 25, 25},
    {27, u"AdditionalPartition", 25, u"Additional partition", u"Дополнительный раздел", 1, 2, 0, 1, 100, 100},
    {28, u"CompRef", 59, u"Component references", u"Ссылки компонентов", 9, 2, 0, 1, 60, 60},
};

struct PartitionRow {
  int id;
  UINT caption;
  const char16_t* english;
  const char16_t* russian;
  int flags;
};

const PartitionRow kPartitions[] = {
    {0, 57767, u"Documentation", u"Документация", 0},
    {1, 57768, u"Complexes", u"Комплексы", 1},
    {2, 57769, u"Assembly", u"Сборочные единицы", 1},
    {3, 57770, u"Parts", u"Детали", 1},
    {4, 57771, u"Standard parts", u"Стандартные изделия", 1},
    {5, 57772, u"Others", u"Прочие изделия", 1},
    {6, 57773, u"Materials", u"Материалы", 1},
    {7, 57774, u"Part sets", u"Комплекты", 0},
};

std::u16string Caption(UINT id) {
  KyrStringW text;
  return S(*LoadCaption(&text, id));
}

using FieldTables = RecordTest;

TEST_F(FieldTables, StandardFieldTableInItsOrder) {
  ASSERT_EQ(std::size(kFields), static_cast<size_t>(kStandardFieldCount));
  for (int i = 0; i < kStandardFieldCount; ++i) {
    const FieldRow& want = kFields[i];
    const StandardField& row = StandardFieldTable[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(row.id, want.id);
    EXPECT_EQ(S(row.keyName), want.key);
    EXPECT_EQ(row.captionId, want.caption);
    EXPECT_EQ(row.type, want.type);
    EXPECT_EQ(row.flags, want.flags);
    EXPECT_EQ(row.shownSpec, want.shownSpec);
    EXPECT_EQ(row.shownLeader, want.shownLeader);
    EXPECT_EQ(row.widthSpec, want.widthSpec);
    EXPECT_EQ(row.widthLeader, want.widthLeader);
    EXPECT_EQ(FindStandardField(want.id), &row);
    EXPECT_EQ(Caption(row.captionId), want.english);
  }
  EXPECT_EQ(FindStandardField(13), nullptr);
  EXPECT_EQ(FindStandardField(1001), nullptr);
}

TEST_F(FieldTables, EnglishCaptionsAreStoredWithALeadingDot) {
  for (const FieldRow& want : kFields) {
    CString stored;
    ASSERT_TRUE(stored.LoadString(want.caption));
    const bool dotted = want.caption >= 57730 && want.caption <= 57743;
    EXPECT_EQ(stored.GetLength() > 0 && stored[0] == u'.', dotted) << want.caption;
  }
}

TEST_F(FieldTables, RussianCaptions) {
  kywin::SetUILanguage(1049);
  for (const FieldRow& want : kFields)
    EXPECT_EQ(Caption(want.caption), want.russian) << want.id;
  for (const PartitionRow& want : kPartitions)
    EXPECT_EQ(Caption(want.caption), want.russian) << want.id;
}

TEST_F(FieldTables, SpanishFallsBackToTheEnglishCaptions) {
  kywin::SetUILanguage(3082);
  EXPECT_EQ(Caption(57730), u"Partition");
  EXPECT_EQ(Caption(57767), u"Documentation");
}

TEST_F(FieldTables, StandardPartitionTable) {
  ASSERT_EQ(std::size(kPartitions), static_cast<size_t>(kStandardPartitionCount));
  for (int i = 0; i < kStandardPartitionCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(StandardPartitionTable[i].id, kPartitions[i].id);
    EXPECT_EQ(StandardPartitionTable[i].captionId, kPartitions[i].caption);
    EXPECT_EQ(StandardPartitionTable[i].flags, kPartitions[i].flags);
    EXPECT_EQ(Caption(kPartitions[i].caption), kPartitions[i].english);
  }
}

TEST_F(FieldTables, KeyNames) {
  struct Case {
    int id;
    const char16_t* key;
  } cases[] = {
      {0, u"Partition"},  {11, u"Performance"}, {28, u"CompRef"}, {14, u"KYRGost"}, {15, u"KYRKod"}, {16, u"KYRParam"},
      {18, u"SortOrder"}, {999, u"FBVID"},      {13, u""},        {17, u""},        {19, u""},       {22, u""},
      {26, u""},          {1001, u""},          {-1, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(GetFieldKeyName(c.id)), c.key) << c.id;
}

TEST_F(FieldTables, StripCaptionDot) {
  KyrStringW out(u"old");
  EXPECT_EQ(S(*StripCaptionDot(&out, u".Zone")), u"Zone");
  EXPECT_EQ(S(*StripCaptionDot(&out, u"..Zone")), u".Zone") << "one dot only";
  EXPECT_EQ(S(*StripCaptionDot(&out, u"Zone.")), u"Zone.");
  EXPECT_EQ(S(*StripCaptionDot(&out, u".")), u"");
  EXPECT_EQ(S(*StripCaptionDot(&out, nullptr)), u"");
  EXPECT_EQ(StripCaptionDot(nullptr, u".x"), nullptr);
  EXPECT_EQ(Caption(4242), u"") << "a text the table lacks";
}

} // namespace
