// The check of what an export covers: for each export kind and document type, which records the
// rule puts where, which it leaves out on purpose (not named) and which it names, against ledgers
// written by hand; and the box text that names them.

#include "../Records/SpecificationTestSupport.h"

#include "Export/SpcExportCoverage.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"

#include <functional>
#include <string>

namespace export_coverage_test {

KYRVariant Txt(const char16_t* text) { return KYRVariant(text); }
KYRVariant Int(LONG value) { return KYRVariant(value); }

using Fields = std::vector<std::pair<int, KYRVariant>>;

// A record: its partition and fields; and where the ledger has it written (places).
struct Row {
  int partition;
  Fields fields;
  std::vector<int> written;
};

// One case: the export kind, the document type, the style's performances and wiring sets, the
// export switches, the places the export opened, the records, and what the check names: the
// index of the record in rows, the reason and the number it gives.
struct Expected {
  size_t row;
  SpcLeftOutReason reason;
  int number;
};
struct Case {
  const char* name;
  int kind;
  int type;
  std::vector<int> performances;
  std::vector<int> sets;
  bool unclassified;
  bool documentRecord;
  std::vector<int> opened;
  std::vector<Row> rows;
  std::vector<Expected> named;
};

constexpr int kParts = 3;
constexpr int kNoPartition = 99;
constexpr int kFinal = kExportPlaceFinal;
using R = SpcLeftOutReason;

Fields Named(const char16_t* name, std::initializer_list<std::pair<int, KYRVariant>> more = {}) {
  Fields fields{{SPC_FIELD_NAME, Txt(name)}};
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}
std::pair<int, KYRVariant> Perf(int number) { return {SPC_FIELD_PERFORMANCE, Int(number)}; }
std::pair<int, KYRVariant> Count(int count) { return {SPC_FIELD_COUNT, Int(count)}; }
std::pair<int, KYRVariant> Pos(int number) { return {SPC_FIELD_POSITION, Int(number)}; }
std::pair<int, KYRVariant> Set(int number) { return {SPC_FIELD_ADDITIONAL_PARTITION, Int(number)}; }

class ExportCoverage : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    gTabulonModule = ::GetModuleHandleW(nullptr);
  }
  void Make(const Case& c) {
    spc = SpecificationWithStyle(c.type);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    while (style->GetPerformanceCount() > 0)
      style->RemovePerformance(0);
    for (const int number : c.performances) {
      StylePerformance entry{number, 0};
      style->InsertPerformance(style->GetPerformanceCount(), &entry);
    }
    for (const int number : c.sets) {
      StyleHeaderItem item;
      item.nKey = number;
      item.strText = u"Set";
      ASSERT_TRUE(style->SetHeaderItem(&item));
    }
    SpcExportSettings settings;
    settings.bExportUnclassified = c.unclassified ? 1 : 0;
    settings.bExportAssemblyDrawingRecord = c.documentRecord ? 1 : 0;
    style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    ids.clear();
    for (const Row& row : c.rows) {
      const int id = spc->AddRecord(-1);
      KYRVariant partition = Int(row.partition);
      spc->SetRecordValue(id, SPC_FIELD_PARTITION, partition);
      for (const auto& [field, value] : row.fields) {
        KYRVariant copy = value;
        spc->SetRecordValue(id, field, copy);
      }
      ids.push_back(id);
    }
  }
  std::vector<int> ids;
  MObjPtr<CSpecification> spc;
};

TEST_F(ExportCoverage, EachKindAndDocumentType) {
  const int table = SPC_EXPORT_DRAWING_TABLE;
  const int excel = SPC_EXPORT_EXCEL;
  const int dbf = SPC_EXPORT_DBF;
  const int pdm = SPC_EXPORT_PDM;
  const int tree = SPC_EXPORT_PROJECT_TREE;
  const int simple = SPC_DOC_SIMPLE;
  const int a = SPC_DOC_GROUP_A;
  const int b = SPC_DOC_GROUP_B;
  const int wiring = SPC_DOC_WIRING;
  const std::vector<Case> cases = {
      // Simple documents: anywhere; a record not written is named.
      {"table, simple",
       table,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Plate"), {0}}, {kParts, Named(u"Pin"), {}}},
       {{1, R::NotWritten, -1}}},
      // The records of no partition (the store keeps -1 for a partition the style lacks): left out on purpose with
      // ExportUnclassified off; with it on the
      // workbook carries them, the dBASE file, the PDM product and the tree name them.
      {"workbook, no partition, switch off",
       excel,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kNoPartition, Named(u"Loose"), {}}},
       {}},
      {"workbook, no partition, switch on",
       excel,
       simple,
       {},
       {},
       true,
       true,
       {},
       {{kNoPartition, Named(u"Loose"), {}}, {kNoPartition, Named(u"Kept"), {0}}},
       {{0, R::NotWritten, -1}}},
      {"dBASE, no partition, switch on",
       dbf,
       simple,
       {},
       {},
       true,
       true,
       {},
       {{kNoPartition, Named(u"Loose"), {}}},
       {{0, R::NoPartition, -1}}},
      {"dBASE, no partition, switch off",
       dbf,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kNoPartition, Named(u"Loose"), {}}},
       {}},
      // The document record with ExportAssemblyDrawingRecord off: left out of the table on purpose.
      {"table, document record off",
       table,
       simple,
       {},
       {},
       false,
       false,
       {},
       {{0, Named(u"Drawing", {{SPC_FIELD_FLAGS, Int(0x20)}}), {}}},
       {}},
      {"table, document record on",
       table,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{0, Named(u"Drawing", {{SPC_FIELD_FLAGS, Int(0x20)}}), {}}},
       {{0, R::NotWritten, -1}}},
      // A simple document's record of a performance is one of no partition to every export.
      {"dBASE, simple, performance",
       dbf,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Bolt", {Perf(2)}), {}}},
       {{0, R::SimplePerformance, 2}}},
      // Performance 1 is one of those; 0 is a simple document's own.
      {"dBASE, simple, performances 1 and 0",
       dbf,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Bolt", {Perf(1)}), {}}, {kParts, Named(u"Nut", {Perf(0)}), {0}}},
       {{0, R::SimplePerformance, 1}}},
      {"workbook, simple, performance, switch on",
       excel,
       simple,
       {},
       {},
       true,
       true,
       {},
       {{kParts, Named(u"Bolt", {Perf(2)}), {0}}},
       {}},
      // Group type A in the workbook: the group of its performance; one the style lacks is named.
      {"workbook, group A",
       excel,
       a,
       {0, 1},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Plate"), {-1}},
        {kParts, Named(u"Bolt", {Perf(1)}), {0}},
        {kParts, Named(u"Nut", {Perf(40000)}), {}},
        {kParts, Named(u"Pin", {Perf(1)}), {1}}},
       {{1, R::NotWritten, 1}, {2, R::PerformanceNotInStyle, 40000}}},
      {"table, group A, performance the style lacks, switch on",
       table,
       a,
       {0},
       {},
       true,
       true,
       {},
       {{kParts, Named(u"Nut", {Perf(70000)}), {-1}}},
       {}},
      // Group type B: anywhere, by item group (records of one Position, Name and Mark).
      {"table, group B",
       table,
       b,
       {0, 1},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Bolt", {Pos(1), Perf(0)}), {0}},
        {kParts, Named(u"Bolt", {Pos(1), Perf(1)}), {}},
        {kParts, Named(u"Nut", {Perf(70000)}), {}}},
       {{2, R::PerformanceNotInStyle, 70000}}},
      // Group type B with ExportUnclassified on: the records of no partition of one item are one
      // line too.
      {"workbook, group B, no partition",
       excel,
       b,
       {0},
       {},
       true,
       true,
       {},
       {{kNoPartition, Named(u"Loose", {Pos(7), Perf(2)}), {0}}, {kNoPartition, Named(u"Loose", {Pos(7)}), {}}},
       {}},
      // Wiring documents: each record in its set; the table names a set the style lacks.
      {"table, wiring",
       table,
       wiring,
       {},
       {1, 2},
       false,
       true,
       {},
       {{kParts, Named(u"Relay"), {0}},
        {kParts, Named(u"Cable", {Set(2)}), {2}},
        {kParts, Named(u"Fuse", {Set(1)}), {0}},
        {kParts, Named(u"Lamp", {Set(5)}), {}}},
       {{2, R::NotWritten, 1}, {3, R::SetNotInStyle, 5}}},
      {"dBASE, wiring",
       dbf,
       wiring,
       {},
       {1},
       false,
       true,
       {},
       {{kParts, Named(u"Relay"), {0}},
        {kParts, Named(u"Cable", {Set(2)}), {}},
        {kParts, Named(u"Lamp", {Set(3)}), {3}}},
       {{1, R::NotWritten, 2}}},
      // A group document's dBASE file: every record in the final document, a counted record of a
      // performance in its document, a common record in every performance's document.
      {"dBASE, group A",
       dbf,
       a,
       {0, 1},
       {},
       false,
       true,
       {0, 1, kFinal},
       {{kParts, Named(u"Plate"), {0, kFinal}},
        {kParts, Named(u"Bolt", {Perf(1), Count(3)}), {kFinal}},
        {kParts, Named(u"Socket", {Perf(1)}), {1}},
        {kParts, Named(u"Pin", {Perf(0), Count(1)}), {0, kFinal}}},
       {{0, R::NotWritten, 1}, {1, R::NotWritten, 1}, {2, R::NotWritten, kFinal}}},
      {"dBASE, group A, performance without a document",
       dbf,
       a,
       {0},
       {},
       false,
       true,
       {kFinal},
       {{kParts, Named(u"Socket", {Perf(1)}), {kFinal}}},
       {}},
      {"dBASE, group B, by item group",
       dbf,
       b,
       {0, 1},
       {},
       false,
       true,
       {0, 1, kFinal},
       {{kParts, Named(u"Bolt", {Pos(1), Perf(0), Count(1)}), {0, kFinal}},
        {kParts, Named(u"Bolt", {Pos(1), Perf(1), Count(2)}), {1}}},
       {}},
      // The PDM product: no final document; a record whose performance has no document is named.
      {"PDM, group A",
       pdm,
       a,
       {0},
       {},
       false,
       true,
       {0},
       {{kParts, Named(u"Plate"), {0}}, {kParts, Named(u"Socket", {Perf(2)}), {}}},
       {{1, R::NoDocumentOfItsOwn, 2}}},
      {"PDM, simple, no Name or Mark",
       pdm,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kParts, {{SPC_FIELD_COUNT, Int(4)}}, {}}},
       {{0, R::NoNameOrMark, -1}}},
      {"PDM, wiring", pdm, wiring, {}, {}, false, true, {}, {{kParts, Named(u"Cable", {Set(3)}), {3}}}, {}},
      // The project tree holds the common records.
      {"tree, group A",
       tree,
       a,
       {0},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Plate"), {0}}, {kParts, Named(u"Bolt", {Perf(0)}), {}}},
       {{1, R::TreeHoldsCommonOnly, 0}}},
      {"tree, group B", tree, b, {0}, {}, false, true, {}, {{kParts, Named(u"Bolt", {Perf(0)}), {0}}}, {}},
      // An excluded record is no live record.
      {"dBASE, excluded",
       dbf,
       simple,
       {},
       {},
       false,
       true,
       {},
       {{kParts, Named(u"Gone", {{SPC_FIELD_FLAGS, Int(SPC_RECORD_EXCLUDED)}}), {}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c);
    SpcExportLedger ledger;
    for (const int place : c.opened)
      ledger.Open(place);
    for (size_t i = 0; i < c.rows.size(); ++i)
      for (const int place : c.rows[i].written)
        ledger.Wrote(ids[i], place);
    const std::vector<SpcLeftOut> found = CheckExportCoverage(*spc, c.kind, ledger);
    std::vector<std::tuple<int, R, int>> got;
    for (const SpcLeftOut& item : found)
      got.emplace_back(item.id, item.reason, item.reason == R::NotWritten ? item.place : item.number);
    std::vector<std::tuple<int, R, int>> want;
    for (const Expected& e : c.named)
      want.emplace_back(ids[e.row], e.reason, e.number);
    EXPECT_EQ(got, want);
  }
}

// Group type B: a record with no Name, no Mark and a Position of 0 or below is an item of its own,
// as the editor's row and the exports' counts have it, though the list of equal records holds its
// twins: each must be written for itself, one written does not stand for the other.
TEST_F(ExportCoverage, AnUnnamedUnnumberedRecordIsAnItemOfItsOwn) {
  struct Shape {
    const char* name;
    Fields fields;
  };
  const std::vector<Shape> shapes = {
      {"no Position", {Count(2)}},
      {"Position 0", {Pos(0), Count(2)}},
      {"Position -1", {Pos(-1), Count(2)}},
  };
  struct Kind {
    int kind;
    std::vector<int> opened;
    int place; // where the first is written, the second missing
  };
  const std::vector<Kind> kinds = {
      {SPC_EXPORT_DRAWING_TABLE, {}, -1}, {SPC_EXPORT_EXCEL, {}, -1}, {SPC_EXPORT_DBF, {kFinal}, kFinal}};
  for (const Shape& shape : shapes)
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(shape.name) + ", kind " + std::to_string(kind.kind));
      Case c{"", kind.kind, SPC_DOC_GROUP_B, {0}, {}, false, true, kind.opened, {}, {}};
      c.rows.push_back({kParts, shape.fields, {}});
      c.rows.push_back({kParts, shape.fields, {}});
      Make(c);
      SpcExportLedger ledger;
      for (const int place : kind.opened)
        ledger.Open(place);
      ledger.Wrote(ids[0], kind.place == -1 ? 0 : kind.place);
      const std::vector<SpcLeftOut> found = CheckExportCoverage(*spc, c.kind, ledger);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].id, ids[1]);
      EXPECT_EQ(found[0].reason, R::NotWritten);
      EXPECT_EQ(found[0].place, kind.place);
      // Both written: nothing named.
      ledger.Wrote(ids[1], kind.place == -1 ? 0 : kind.place);
      EXPECT_TRUE(CheckExportCoverage(*spc, c.kind, ledger).empty());
    }
}

// The box names each record by Name (or Mark), partition and number, with its reason; past 20 it
// says how many more: of 25 left out, 20 lines name one each and one counts the other 5.
TEST_F(ExportCoverage, TheBoxNamesTheRecordsAndWhy) {
  Case c{"", SPC_EXPORT_EXCEL, SPC_DOC_GROUP_A, {0}, {}, false, true, {}, {}, {}};
  c.rows.push_back({kParts, Named(u"Nut", {Perf(40000)}), {}});
  c.rows.push_back({kParts, {{SPC_FIELD_MARK, Txt(u"M-1")}}, {}});
  for (int i = 0; i < 23; ++i)
    c.rows.push_back({kParts, Named(u"Pin", {Perf(70000)}), {}});
  Make(c);
  const std::vector<SpcLeftOut> found = CheckExportCoverage(*spc, c.kind, SpcExportLedger());
  ASSERT_EQ(found.size(), 25u);
  const std::u16string text(static_cast<const WCHAR*>(LeftOutText(*spc, found)));
  const std::u16string head = u"Specification exported, but these records were left out of it:\n"
                              u"\"Nut\" (Parts, record 1): performance 40000 is none of the style's; this export has "
                              u"groups for the style's performances only\n"
                              u"\"M-1\" (Parts, record 2): not written by the export\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  std::vector<std::u16string> lines;
  for (size_t from = 0, at; from <= text.size(); from = at + 1) {
    at = text.find(u'\n', from);
    if (at == std::u16string::npos)
      at = text.size();
    lines.push_back(text.substr(from, at - from));
  }
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[20].substr(0, 26), u"\"Pin\" (Parts, record 20): ");
  EXPECT_EQ(lines[21], u"and 5 more");
}

// What the check calls unsound is named by every export, whatever it wrote: the second record of
// an item stored with two records of one performance (files the tree before could save, which
// exported three different counts and answered success), and a record whose Partition the style
// lacks (its partition deleted in the settings), which left every export in silence.
TEST_F(ExportCoverage, WhatTheCheckCallsUnsoundIsNamedByEveryExport) {
  struct Kind {
    int kind;
    std::vector<int> opened;
    std::vector<int> places; // where each record is written
  };
  const std::vector<Kind> kinds = {{SPC_EXPORT_DRAWING_TABLE, {}, {0}},
                                   {SPC_EXPORT_EXCEL, {}, {0}},
                                   {SPC_EXPORT_DBF, {0, kFinal}, {0, kFinal}},
                                   {SPC_EXPORT_PDM, {0}, {0}},
                                   {SPC_EXPORT_PROJECT_TREE, {}, {0}}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE("kind " + std::to_string(kind.kind));
    Case c{"", kind.kind, SPC_DOC_GROUP_B, {0, 1}, {}, false, true, kind.opened, {}, {}};
    c.rows.push_back({kParts, Named(u"Disk", {Pos(1), Perf(0), Count(3)}), kind.places});
    c.rows.push_back({kParts, Named(u"Disk", {Pos(1), Perf(0), Count(7)}), kind.places});
    c.rows.push_back({kParts, Named(u"Oil", {Pos(2), Count(1)}), {}});
    Make(c);
    // Oil's partition goes from the style, the record keeps it.
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    ASSERT_GE(style->FindPartitionIndex(kParts), 0);
    KYRVariant materials = Int(6);
    spc->SetRecordValue(ids[2], SPC_FIELD_PARTITION, materials);
    style->RemovePartitionAt(style->FindPartitionIndex(6));
    SpcExportLedger ledger;
    for (const int place : kind.opened)
      ledger.Open(place);
    for (size_t i = 0; i < 2; ++i)
      for (const int place : kind.places)
        ledger.Wrote(ids[i], place);
    const std::vector<SpcLeftOut> found = CheckExportCoverage(*spc, kind.kind, ledger);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, ids[1]);
    EXPECT_EQ(found[0].reason, R::UnsoundItem);
    const std::u16string text(static_cast<const WCHAR*>(LeftOutText(*spc, found)));
    EXPECT_NE(text.find(u"\"Disk\" (Parts, record 2): its item was stored unsound, so the file cannot hold it as "
                        u"the editor shows it (Item \"Disk\" (Position 1) in \"Parts\" holds two records of "
                        u"performance 00.)"),
              std::u16string::npos);
    EXPECT_EQ(found[1].id, ids[2]);
    EXPECT_EQ(found[1].reason, R::NoPartition);
  }
}

// Two items under one Position of a section are named by every export, as the editor names them when
// it opens, whatever was written: a workbook would read as one Position with two names. The Names
// are apart, or apart only by case, a trailing space, a tab or a no-break space, which the listing
// takes as other texts.
TEST_F(ExportCoverage, TwoItemsUnderOnePositionAreNamedByEveryExport) {
  struct Kind {
    int kind;
    std::vector<int> opened;
    std::vector<int> first, second; // where each item is written: its performance's places
  };
  const std::vector<Kind> kinds = {{SPC_EXPORT_DRAWING_TABLE, {}, {0}, {1}},
                                   {SPC_EXPORT_EXCEL, {}, {0}, {1}},
                                   {SPC_EXPORT_DBF, {0, 1, kFinal}, {0, kFinal}, {1, kFinal}},
                                   {SPC_EXPORT_PDM, {0, 1}, {0}, {1}},
                                   {SPC_EXPORT_PROJECT_TREE, {}, {0}, {0}}};
  const struct {
    const char16_t* first;
    const char16_t* second;
    const char16_t* shown; // the second as the check's words quote it
  } names[] = {{u"Valve", u"Spindle", u"Spindle"},
               {u"Valve", u"valve", u"valve"},
               {u"Valve", u"Valve ", u"Valve "},
               {u"Valve", u"Valve\t", u"Valve\t"},
               {u"Valve", u"Valve\u00A0", u"Valve\u00A0"}};
  for (const Kind& kind : kinds)
    for (const auto& n : names) {
      SCOPED_TRACE("kind " + std::to_string(kind.kind) + ", " + Utf8(n.second));
      Case c{"", kind.kind, SPC_DOC_GROUP_B, {0, 1}, {}, false, true, kind.opened, {}, {}};
      c.rows.push_back({kParts, Named(n.first, {Pos(3), Perf(0)}), kind.first});
      c.rows.push_back({kParts, Named(n.second, {Pos(3), Perf(1)}), kind.second});
      Make(c);
      SpcExportLedger ledger;
      for (const int place : kind.opened)
        ledger.Open(place);
      for (size_t i = 0; i < 2; ++i)
        for (const int place : c.rows[i].written)
          ledger.Wrote(ids[i], place);
      const std::vector<SpcLeftOut> found = CheckExportCoverage(*spc, kind.kind, ledger);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].id, ids[1]);
      EXPECT_EQ(found[0].reason, R::UnsoundItem);
      const std::u16string text(static_cast<const WCHAR*>(LeftOutText(*spc, found)));
      EXPECT_NE(text.find(u"(Parts, record 2): its item was stored unsound, so the file cannot hold it as the editor "
                          u"shows it (Items \"Valve\" (Position 3) and \"" +
                          std::u16string(n.shown) + u"\" (Position 3) stand under one Position in \"Parts\".)"),
                std::u16string::npos)
          << Utf8(text);
      // Under Positions of their own the same items are whole.
      KYRVariant four = Int(4);
      spc->SetRecordValue(ids[1], SPC_FIELD_POSITION, four);
      EXPECT_TRUE(CheckExportCoverage(*spc, kind.kind, ledger).empty());
    }
}

} // namespace export_coverage_test
