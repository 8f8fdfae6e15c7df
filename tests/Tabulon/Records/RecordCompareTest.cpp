// The record comparators of sorting (positions, designations, standard items) and the record-level
// text helpers (property entries, count with mass).

#include "Specification/SpcCompare.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcTextUtils.h"

#include "RecordTestSupport.h"
#include "../StrictWeakOrder.h"

#include <KYRVariant.h>
#include <KyrPtr.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <optional>

namespace {

// Reduces a comparator result to -1, 0 or 1, so a table row states only the direction.
// ComparePositions may answer with a plain difference: for 4 this gives 1 - 0 = 1, for -4 it gives
// 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// A member left unset leaves its field out of the record altogether, which is how the tests get
// records with a missing Position or Mark. Partition 0 is therefore a real value here, distinct
// from no partition.
struct RecordSpec {
  std::optional<KYRVariant> position;
  const char16_t* mark = nullptr;
  const char16_t* name = nullptr;
  std::optional<LONG> partition;
};

// Attach takes over the reference that CreateSpcRecord hands out, so the returned pointer owns the
// record and the caller has nothing to release.
MObjPtr<IRecord> Make(const RecordSpec& spec) {
  MObjPtr<IRecord> record;
  record.Attach(CreateSpcRecord());
  if (spec.position)
    record->SetValue(SPC_FIELD_POSITION, *spec.position);
  if (spec.mark)
    record->SetValue(SPC_FIELD_MARK, KYRVariant(spec.mark));
  if (spec.name)
    record->SetValue(SPC_FIELD_NAME, KYRVariant(spec.name));
  if (spec.partition)
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(*spec.partition));
  return record;
}

// The LONG makes this an integer variant, the one kind of value ComparePositions accepts as a
// Position; the text "3" and the double 3.0 in the table below count as having none.
KYRVariant Pos(LONG p) { return KYRVariant(p); }

using RecordCompare = RecordTest;

TEST_F(RecordCompare, ComparePositions) {
  // The two doubles compare equal because neither is a Position, not because of their values. In
  // the extreme rows a plain 32-bit subtraction would turn the order round: INT_MIN - INT_MAX
  // wraps to 1, and INT_MAX - (-1) wraps to INT_MIN.
  struct Case {
    std::optional<KYRVariant> a, b;
    int sign;
  } cases[] = {
      {Pos(2), Pos(5), -1},
      {Pos(5), Pos(2), 1},
      {Pos(4), Pos(4), 0},
      {std::nullopt, Pos(3), -1}, // records without a position come first
      {Pos(3), std::nullopt, 1},
      {std::nullopt, std::nullopt, 0},
      {KYRVariant(u"3"), Pos(3), -1}, // a text is no integer Position
      {KYRVariant(3.0), KYRVariant(1.0), 0},
      {Pos(INT_MIN), Pos(INT_MAX), -1}, // the difference does not fit 32 bits
      {Pos(INT_MAX), Pos(-1), 1},
  };
  for (const Case& c : cases) {
    MObjPtr<IRecord> a = Make({c.a, nullptr, nullptr, std::nullopt});
    MObjPtr<IRecord> b = Make({c.b, nullptr, nullptr, std::nullopt});
    EXPECT_EQ(Sign(ComparePositions(a, b)), c.sign);
  }
  MObjPtr<IRecord> a = Make({Pos(7), nullptr, nullptr, std::nullopt});
  MObjPtr<IRecord> b = Make({Pos(3), nullptr, nullptr, std::nullopt});
  EXPECT_EQ(ComparePositions(a, b), 4) << "the difference of the Positions";
  // A null record takes the same place as a record without a Position: before one that has it, and
  // equal to another null.
  EXPECT_EQ(ComparePositions(nullptr, a), -1);
  EXPECT_EQ(ComparePositions(a, nullptr), 1);
  EXPECT_EQ(ComparePositions(nullptr, nullptr), 0);
}

TEST_F(RecordCompare, CompareMarks) {
  // Position decides only between two variants of one base, and for documents (partition 0) only
  // when both carry a suffix such as SB. In the first row 9 against 2 gives 1 although "-01"
  // precedes "-02" as text. Otherwise the Mark text decides, then the Name; Position is no last
  // resort, as the "all equal" row with Positions 1 and 2 shows.
  struct Case {
    RecordSpec a, b;
    int sign;
    const char* why;
  } cases[] = {
      {{Pos(9), u"X.001-01", u"A", 3}, {Pos(2), u"X.001-02", u"A", 3}, 1, "variants go by Position"},
      {{Pos(2), u"X.001-02", u"A", 3}, {Pos(9), u"X.001-01", u"A", 3}, -1, "variants go by Position"},
      {{Pos(4), u"X.001-02", u"A", 3}, {Pos(4), u"X.001-01", u"A", 3}, 1, "equal Positions: by Mark"},
      {{Pos(9), u"X.001", u"A", 3}, {Pos(2), u"X.001-01", u"A", 3}, -1, "a base and a variant: by text"},
      {{Pos(9), u"X.001-01 SB", u"A", 0}, {Pos(2), u"X.001-02 SB", u"A", 0}, 1, "documents with a suffix"},
      {{Pos(9), u"X.001 SB", u"A", 0}, {Pos(2), u"X.001-01 SB", u"A", 0}, -1, "a base document: by text"},
      {{Pos(9), u"X.001-01", u"A", 0}, {Pos(2), u"X.001-02", u"A", 0}, -1, "documents without a suffix: by text"},
      {{Pos(9), u"X.001-01 SB", u"A", 3},
       {Pos(2), u"X.001-02 SB", u"A", 3},
       -1,
       "suffixes are variants only for documents"},
      {{Pos(1), u"Y.1", u"B", 3}, {Pos(2), u"Y.1", u"A", 3}, 1, "equal Marks: by Name"},
      {{Pos(1), u"Y.1", u"A", 3}, {Pos(2), u"Y.1", u"A", 3}, 0, "all equal"},
      {{std::nullopt, nullptr, nullptr, 3}, {Pos(1), u"A", nullptr, 3}, -1, "a missing Mark is empty"},
  };
  for (const Case& c : cases) {
    MObjPtr<IRecord> a = Make(c.a);
    MObjPtr<IRecord> b = Make(c.b);
    EXPECT_EQ(Sign(CompareMarks(a, b)), c.sign) << c.why;
  }
}

TEST_F(RecordCompare, CompareMarksTakesNoAccountOfTheArgumentOrder) {
  // A variant against its base is ordered the same way whichever comes first.
  MObjPtr<IRecord> variant = Make({Pos(1), u"X.001-01", u"A", 3});
  // The Positions are set against the text order on purpose: 1 against 9 would put the variant
  // first, so the expected signs hold only if Position is ignored between a base and its variant.
  MObjPtr<IRecord> base = Make({Pos(9), u"X.001", u"A", 3});
  EXPECT_GT(CompareMarks(variant, base), 0);
  EXPECT_LT(CompareMarks(base, variant), 0);
}

// Mixing two keys, Position for some pairs and text for others, can easily produce a cycle a < b <
// c < a. Standard sorting has undefined behaviour with such a comparator, so the property is
// checked over a whole set of records rather than a few pairs.
TEST_F(RecordCompare, RecordComparatorsAreStrictWeakOrders) {
  // Bases whose texts interleave with their variants' («X.00105» lies between «X.001-01» and
  // «X.001-09» in word sort), documents with and without suffixes, and missing Positions.
  const char16_t* bases[] = {u"X.001", u"X.00105", u"X.002", u"АБВГ.123456.001"};
  // "-01SB" lacks the space before the suffix, unlike "-01 SB". Four bases, seven tails and two
  // partitions make 56 records.
  const char16_t* tails[] = {u"", u"-01", u"-09", u" SB", u"-01 SB", u"-02 SB", u"-01SB"};
  const std::optional<KYRVariant> positions[] = {std::nullopt, Pos(1), Pos(5), Pos(9)};
  std::vector<MObjPtr<IRecord>> records;
  std::vector<std::u16string> marks;
  unsigned pick = 0;
  for (const char16_t* base : bases)
    for (const char16_t* tail : tails)
      for (LONG partition : {0, 3}) {
        marks.push_back(std::u16string(base) + tail);
        // The increment comes after the Position is picked and before the Name is, so both depend
        // on the loop order. The first record gets no Position and Name A; the third gets Position
        // 5 and, as pick is then 3, Name B. Partition 0 meets even picks, thus a missing Position
        // or 5, and partition 3 meets 1 or 9.
        const std::optional<KYRVariant>& position = positions[pick++ % 4];
        records.push_back(Make({position, marks.back().c_str(), pick % 3 ? u"A" : u"B", partition}));
      }
  // Labels a record in failure messages, for example "X.001-01 p3 #9", with "-" for a missing
  // Position. GetValue's result has to be tested for that, since a missing field leaves the output
  // as it was.
  const auto describe = [&](const MObjPtr<IRecord>& r) {
    KYRVariant mark, partition, position;
    r->GetValue(SPC_FIELD_MARK, mark);
    r->GetValue(SPC_FIELD_PARTITION, partition);
    const bool hasPosition = r->GetValue(SPC_FIELD_POSITION, position);
    const KyrStringW text = mark.ToString();
    return Utf8(static_cast<const WCHAR*>(text)) + " p" + std::to_string(partition.GetInt()) + " #" +
           (hasPosition ? std::to_string(position.GetInt()) : std::string("-"));
  };
  using Compare = std::function<int(const MObjPtr<IRecord>&, const MObjPtr<IRecord>&)>;
  // The lambdas give the three functions one signature over smart pointers, so a single loop can
  // run them on the same records.
  const std::pair<const char*, Compare> comparators[] = {
      {"ComparePositions", [](const MObjPtr<IRecord>& a, const MObjPtr<IRecord>& b) { return ComparePositions(a, b); }},
      {"CompareMarks", [](const MObjPtr<IRecord>& a, const MObjPtr<IRecord>& b) { return CompareMarks(a, b); }},
      {"CompareStandardItems",
       [](const MObjPtr<IRecord>& a, const MObjPtr<IRecord>& b) { return CompareStandardItems(a, b); }},
  };
  for (const auto& [name, compare] : comparators) {
    SCOPED_TRACE(name);
    ExpectStrictWeakOrder<MObjPtr<IRecord>>(records, compare, describe);
  }
}

TEST_F(RecordCompare, CompareStandardItems) {
  // Listed in the expected order, so the index is the rank. The thread size outranks the length:
  // M12 with length 80 stands before M16 with length 50.
  const char16_t* ordered[] = {
      u"Bolt M12x1,25x60 GOST 7798-70",
      u"Bolt M12x1,25x80 GOST 7798-70",
      u"Bolt M16x1,5x50 GOST 7798-70",
      u"Washer 12",
  };
  for (size_t i = 0; i < std::size(ordered); ++i)
    for (size_t j = 0; j < std::size(ordered); ++j) {
      MObjPtr<IRecord> a = Make({std::nullopt, nullptr, ordered[i], std::nullopt});
      MObjPtr<IRecord> b = Make({std::nullopt, nullptr, ordered[j], std::nullopt});
      // Both directions and each item against itself are covered, 16 pairs in all. The result must
      // be exactly -1, 0 or 1, so Sign is not applied here.
      EXPECT_EQ(CompareStandardItems(a, b), i < j ? -1 : i > j ? 1 : 0) << i << " " << j;
      EXPECT_EQ(CompareStandardItems(a, b), CompareStandardItemNames(ordered[i], ordered[j]));
    }
}

TEST_F(RecordCompare, MakeSpcProperty) {
  SpcProperty property;
  MakeSpcProperty(property, u"TechControl", u"Ivanov");
  EXPECT_EQ(S(property.strKey), u"TechControl");
  EXPECT_EQ(S(property.strCaption), u"T_control");
  EXPECT_EQ(S(property.strDisplayCaption), u"T.contr.");
  EXPECT_EQ(S(property.strValue), u"Ivanov");
  // The same object is filled a second time: a key without captions must clear those left by
  // TechControl, and a null value becomes an empty text.
  MakeSpcProperty(property, u"Custom", nullptr);
  EXPECT_EQ(S(property.strKey), u"Custom");
  EXPECT_EQ(S(property.strCaption), u"");
  EXPECT_EQ(S(property.strDisplayCaption), u"");
  EXPECT_EQ(S(property.strValue), u"");
}

TEST_F(RecordCompare, FormatCountWithMass) {
  // A count that is missing, zero or negative gives an empty text whatever the mass. The mass is
  // added only when show is true and the mass is not within the tolerance of zero. Values are
  // converted first: 2.6 is rounded to 3, the integer 1 counts as true, and the text "0,5" is read
  // with its decimal comma but written as 0.5.
  struct Case {
    KYRVariant count, mass, show;
    const char16_t* text;
  } cases[] = {
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(1.5), KYRVariant(true), u"2(1.5)"},
      {KYRVariant(static_cast<LONG>(0)), KYRVariant(1.5), KYRVariant(true), u""},
      {KYRVariant(static_cast<LONG>(-3)), KYRVariant(1.5), KYRVariant(true), u""},
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(0.0), KYRVariant(true), u"2"},
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(0.000005), KYRVariant(true), u"2"}, // within 1e-5 of 0
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(), KYRVariant(true), u"2"},
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(1.5), KYRVariant(false), u"2"},
      {KYRVariant(static_cast<LONG>(2)), KYRVariant(1.5), KYRVariant(), u"2"},
      {KYRVariant(static_cast<LONG>(120)), KYRVariant(), KYRVariant(), u"120"},
      {KYRVariant(static_cast<LONG>(2147483647)), KYRVariant(1.5), KYRVariant(false), u"2147483647"},
      {KYRVariant(2.6), KYRVariant(0.25), KYRVariant(static_cast<LONG>(1)), u"3(0.25)"},
      {KYRVariant(u"4"), KYRVariant(u"0,5"), KYRVariant(true), u"4(0.5)"},
      {KYRVariant(), KYRVariant(1.0), KYRVariant(true), u""},
  };
  for (const Case& c : cases) {
    // The buffer starts with other text so that a result appended to it, or left unwritten for an
    // empty count, would show.
    KyrStringW out(u"old");
    EXPECT_EQ(S(FormatCountWithMass(out, c.count, c.mass, c.show)), c.text);
  }
}

} // namespace
