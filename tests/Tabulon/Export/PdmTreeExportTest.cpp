// The exports to the PDM product and to the document tree, against the host's stand-ins: the
// calls they make (as the host recorded them) and what the PDM documents and the tree hold after.

#include "../Records/SpecificationTestSupport.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"

#include <KyPdmHost.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pdm_tree_export_test {

KYRVariant Txt(const char16_t* text) { return KYRVariant(text); }
KYRVariant Int(LONG value) { return KYRVariant(value); }

class PdmTreeExport : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    const kyrWorkID document = kytyp::NewDocument(u"Pump");
    kytyp::SetDocumentPath(document, u"C:\\work\\pump\\pump.kyd");
    spc = SpecificationWithStyle();
    Property(u"DrawingName", u"Pump");
    Property(u"Designation", u"D-1");
  }
  void TearDown() override {
    spc = MObjPtr<CSpecification>();
    RecordTest::TearDown();
  }
  void Property(const char16_t* key, const char16_t* value) {
    SpcProperty property;
    property.strKey = key;
    property.strValue = value;
    spc->SetProperty(property);
  }
  int Add(int partition, std::initializer_list<std::pair<int, KYRVariant>> fields) {
    const int id = spc->AddRecord(-1);
    KYRVariant p = Int(partition);
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, p);
    for (const auto& [field, value] : fields) {
      KYRVariant copy = value;
      spc->SetRecordValue(id, field, copy);
    }
    return id;
  }
  // The export of the kind; the host's calls of the interface prefix (one a line, without the
  // prefix) and the message boxes it showed.
  int Export(int kind, const std::string& prefix, std::string* calls, std::vector<std::string>* boxes = nullptr) {
    kytyp::ClearHostCalls();
    const int result = spc->Export(kind);
    for (const kytyp::HostCall& call : kytyp::HostCalls()) {
      const std::string line = kytyp::FormatHostCall(call);
      if (calls && call.call.compare(0, prefix.size(), prefix) == 0)
        *calls += line.substr(prefix.size()) + "\n";
      if (boxes && call.call == "IKyContext::showMessageBox")
        boxes->push_back(line.substr(std::string("IKyContext::showMessageBox").size()));
    }
    return result;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
      out += line + "\n";
    return out;
  }
  long Fbvid(int id) {
    KYRVariant value;
    return spc->GetRecord(id)->GetValue(SPC_FIELD_FBVID, value) ? value.GetInt() : -1;
  }
  MObjPtr<CSpecification> spc;
};

// ---- PDM ----

TEST_F(PdmTreeExport, PdmSimpleDocumentItemsAndTheirValues) {
  const int doc = Add(0, {{SPC_FIELD_NAME, Txt(u"Сборочный чертёж")}});
  const int plate = Add(3, {{SPC_FIELD_POSITION, Int(1)},
                            {SPC_FIELD_MARK, Txt(u"M-#1")},
                            {SPC_FIELD_NAME, Txt(u"Plate\\nthick")},
                            {SPC_FIELD_COUNT, Int(2)},
                            {SPC_FIELD_FILE, Txt(u"..\\parts\\plate.kyd")}});
  const int nothing = Add(3, {{SPC_FIELD_COUNT, Int(4)}});
  std::string calls;
  std::vector<std::string> boxes;
  // The record without Name and Mark is no item: the box names it and why, and says no success.
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", &calls, &boxes), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"(\"Specification exported, but these records were left out of it:\\n"
                                            "Parts, record 3: it has no Name and no Mark\", 0x30)"});
  EXPECT_EQ(GetLastError(), SPC_ERROR_EXPORT_INCOMPLETE);
  // The document first; the documentation record's name carries the drawing name; '#' and the
  // line-break marks are dropped; the relative file is made absolute against the drawing's folder.
  // The walk saves the current item after each record too, so the skipped record saves Plate once
  // more.
  EXPECT_EQ(
      Joined(kytyp::PdmLines()),
      "document 100 key 5000 \"D-1\" \"Pump\"\n"
      "  item 1 \"\" \"Pump. Сборочный чертёж\" saved 2 Partition=\"Documentation\" Format=\"\" Zone=\"\" "
      "Count=\"0\" Note=\"\" Mass=\"0\" Standard=\"\" Code=\"\" Material=\"\"\n"
      "  item 2 \"M-1\" \"Platethick\" saved 3 Partition=\"Parts\" Format=\"\" Zone=\"\" Count=\"2\" Note=\"\" "
      "Mass=\"0\" Position=\"1\" Standard=\"\" Code=\"\" Material=\"\" file=\"C:\\\\work\\\\parts\\\\plate.kyd\"\n");
  EXPECT_EQ(calls.substr(0, calls.find("AddItem")), "OpenDocument(\"D-1\", \"Pump\", -1)\nGetDocumentId()\n"
                                                    "GetDocumentKey()\nGetDocumentText()\n");
  EXPECT_EQ(Fbvid(doc), 1);
  EXPECT_EQ(Fbvid(plate), 2);
  EXPECT_EQ(Fbvid(nothing), -1) << "no Name and no Mark: never sent";
  EXPECT_EQ(spc->GetPdmDocumentFirst(), 100);
  EXPECT_EQ(spc->GetPdmDocumentSecond(), 5000);
}

// Items the specification no longer has go; the others stay, updated, under the same ids.
TEST_F(PdmTreeExport, PdmStaleItemsAreDeleted) {
  kytyp::AddPdmItem(u"D-1", u"Pump", u"M-1", u"Plate");
  kytyp::AddPdmItem(u"D-1", u"Pump", u"M-2", u"Gone");
  kytyp::AddPdmItem(u"D-1", u"Pump", u"M-3", u"Gone too");
  kytyp::AddPdmItem(u"D-2", u"Other", u"M-2", u"Gone");
  Add(3, {{SPC_FIELD_MARK, Txt(u"M-1")}, {SPC_FIELD_NAME, Txt(u"Plate")}});
  std::string calls;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", &calls), 1);
  const std::vector<std::string> lines = kytyp::PdmLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, 30), "  item 1 \"M-1\" \"Plate\" saved 2");
  EXPECT_EQ(lines[2], "document 101 key 5001 \"D-2\" \"Other\"") << "another document is left alone";
  size_t deletes = 0;
  for (size_t at = calls.find("DeleteItem()"); at != std::string::npos; at = calls.find("DeleteItem()", at + 1))
    ++deletes;
  EXPECT_EQ(deletes, 2u);
}

// An item that cannot be added: the message, no FBVID, the others still exported, its old item
// kept, and the export reports failure.
TEST_F(PdmTreeExport, PdmItemThatCannotBeAdded) {
  kytyp::AddPdmItem(u"D-1", u"Pump", u"M-2", u"Bolt");
  const int plate = Add(3, {{SPC_FIELD_MARK, Txt(u"M-1")}, {SPC_FIELD_NAME, Txt(u"Plate")}});
  const int bolt = Add(3, {{SPC_FIELD_MARK, Txt(u"M-2")}, {SPC_FIELD_NAME, Txt(u"Bolt")}});
  const int nut = Add(3, {{SPC_FIELD_MARK, Txt(u"M-3")}, {SPC_FIELD_NAME, Txt(u"Nut")}});
  kytyp::FailPdmCall("AddItem", 2);
  std::vector<std::string> boxes;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", nullptr, &boxes), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"(\"Create record in document failed.\", 0x30)",
                                             "(\"Error exporting specification\", 0x30)"}));
  EXPECT_EQ(Fbvid(plate), 2);
  EXPECT_EQ(Fbvid(bolt), -1);
  EXPECT_EQ(Fbvid(nut), 3);
  const std::vector<std::string> lines = kytyp::PdmLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  item 1 \"M-2\" \"Bolt\" saved 0") << "the old item stays as it was";
}

TEST_F(PdmTreeExport, PdmWithoutGatewayOrDocument) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}});
  struct Case {
    const char* name;
    bool classKnown;
    int failOpen;
  };
  for (const Case& c : {Case{"class unknown", false, 0}, Case{"document not openable", true, 1}}) {
    SCOPED_TRACE(c.name);
    kytyp::SetPdmClassKnown(kytyp::PdmClass::Gateway, c.classKnown);
    kytyp::FailPdmCall("OpenDocument", c.failOpen);
    std::vector<std::string> boxes;
    EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", nullptr, &boxes), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"(\"Error exporting specification\", 0x30)"});
    EXPECT_TRUE(kytyp::PdmLines().empty());
  }
}

void SetStylePerformances(CSpecification* spc, std::initializer_list<int> numbers) {
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (const int number : numbers) {
    StylePerformance entry{number, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &entry);
  }
}

// One document per performance with records to send, suffixed "-01", "-12"; a performance whose
// document cannot be opened is skipped and the others go on; the export then reports failure.
// The performances are the style's and those records have: there were documents for every
// number from 0 up to the highest (a record of 40000 made 40,001), here 2 to 11, which neither
// the style nor any record has.
TEST_F(PdmTreeExport, PdmGroupDocuments) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1, 12});
  Add(3, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(1)},
          {SPC_FIELD_PERFORMANCE, Int(1)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(3)},
          {SPC_FIELD_PERFORMANCE, Int(12)}});
  std::string calls;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::OpenDocument", &calls), 1);
  // Every performance has the common Plate to send; a Bolt goes only into its own performance's
  // document.
  EXPECT_EQ(calls, "(\"D-1\", \"Pump\", -1)\n(\"D-1-01\", \"Pump-01\", -1)\n(\"D-1-12\", \"Pump-12\", -1)\n");
  const std::string all = Joined(kytyp::PdmLines());
  EXPECT_NE(all.find("\"D-1-01\" \"Pump-01\"\n  item 2 \"\" \"Bolt\" saved 1 Partition=\"Parts\" Format=\"\" "
                     "Zone=\"\" Count=\"1\""),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\"D-1-12\" \"Pump-12\"\n  item 4 \"\" \"Bolt\" saved 1 Partition=\"Parts\" Format=\"\" "
                     "Zone=\"\" Count=\"3\""),
            std::string::npos)
      << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3 + 5);

  // The second run: the document of performance 1 cannot be opened; it is left as it was and the
  // others are exported again.
  kytyp::FailPdmCall("OpenDocument", 2);
  std::vector<std::string> boxes;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", nullptr, &boxes), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"(\"Error exporting specification\", 0x30)"});
  const std::vector<std::string> again = kytyp::PdmLines();
  ASSERT_EQ(again.size(), 3u + 5u);
  EXPECT_EQ(again[3].substr(0, 31), "  item 2 \"\" \"Bolt\" saved 1 Part");
  EXPECT_EQ(again[4].substr(0, 32), "  item 3 \"\" \"Plate\" saved 1 Part");
  EXPECT_EQ(again[6].substr(0, 31), "  item 4 \"\" \"Bolt\" saved 2 Part");
}

// A record of performance 40000 goes to a document of its own performance, which a section key
// (16 bits of the number) cannot name: the export opened a document for every number from 0 to
// 40000 and sent the record to none of them.
TEST_F(PdmTreeExport, PdmAPerformanceBeyondSixteenBitsHasItsOwnDocument) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0});
  Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}});
  Add(3, {{SPC_FIELD_POSITION, Int(2)},
          {SPC_FIELD_NAME, Txt(u"Nut")},
          {SPC_FIELD_COUNT, Int(4)},
          {SPC_FIELD_PERFORMANCE, Int(40000)}});
  std::string calls;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::OpenDocument", &calls), 1);
  EXPECT_EQ(calls, "(\"D-1\", \"Pump\", -1)\n(\"D-1-40000\", \"Pump-40000\", -1)\n");
  const std::string all = Joined(kytyp::PdmLines());
  EXPECT_NE(all.find("\"D-1-40000\" \"Pump-40000\"\n  item 2 \"\" \"Nut\""), std::string::npos) << all;
  EXPECT_EQ(all.find("\"Nut\""), all.rfind("\"Nut\"")) << "sent once\n" << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 + 3) << all;
}

// Group type A: "Bolt" of no performance (3) and its record of performance 1 (2) both go into the
// document of performance 1, where the product holds one item per designation and name: the one
// sent last took the item with its count, and the other count was not in the file though the
// export answered 1. Now the record whose count was replaced is named.
TEST_F(PdmTreeExport, PdmADocumentKeepsEveryCountOfAnItemOrNamesTheRecord) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1});
  const int common = Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Bolt")}, {SPC_FIELD_COUNT, Int(3)}});
  const int own = Add(3, {{SPC_FIELD_POSITION, Int(1)},
                          {SPC_FIELD_NAME, Txt(u"Bolt")},
                          {SPC_FIELD_COUNT, Int(2)},
                          {SPC_FIELD_PERFORMANCE, Int(1)}});
  std::vector<std::string> boxes;
  EXPECT_EQ(Export(SPC_EXPORT_PDM, "IFbvPdmGateway::", nullptr, &boxes), 0);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(SPC_ERROR_EXPORT_INCOMPLETE));
  const std::string all = Joined(kytyp::PdmLines());
  // The document of performance 1 holds one Bolt, with the count sent last.
  const size_t document = all.find("\"D-1-01\" \"Pump-01\"");
  ASSERT_NE(document, std::string::npos) << all;
  EXPECT_EQ(all.find("\"Bolt\"", document), all.rfind("\"Bolt\"")) << all;
  const bool ownLast = all.find("Count=\"2\"", document) != std::string::npos;
  const int replaced = ownLast ? common : own;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("(Parts, record " + std::to_string(replaced) +
                          "): the document of performance 1 holds one item for it and another record, with the "
                          "other's count"),
            std::string::npos)
      << boxes[0] << "\n"
      << all;
}

// ---- Document tree ----

TEST_F(PdmTreeExport, TreeNodesOfTheSpecification) {
  kytyp::AddDocTreeAttribute(u"Mark");
  kytyp::AddDocTreeAttribute(u"Position");
  kytyp::AddDocTreeAttribute(u"Count");
  Add(0, {{SPC_FIELD_NAME, Txt(u"Сборочный чертёж")}, {SPC_FIELD_FLAGS, Int(0x20)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_MARK, Txt(u"D-1")},
          {SPC_FIELD_NAME, Txt(u"Plate#")},
          {SPC_FIELD_COUNT, Int(2)},
          {SPC_FIELD_FILE, Txt(u"..\\parts\\plate.kyd")}});
  Add(3, {{SPC_FIELD_COUNT, Int(4)}});
  std::vector<std::string> boxes;
  // The record without Name and Mark has no position node: named, and no success.
  EXPECT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, &boxes), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"(\"Specification exported, but these records were left out of it:\\n"
                                            "Parts, record 3: it has no Name and no Mark\", 0x30)"});
  EXPECT_EQ(Joined(kytyp::DocTreeLines()),
            "attributes \"Mark\" \"Position\" \"Count\"\n"
            "_SPECIFICATION_ \"Pump\" order 0 {D0C7EE00-0000-4000-8000-000000000001}\n"
            "    Path = string:\"C:\\\\work\\\\pump\\\\pump.kyd\" flag 0\n"
            "    Designation = string:\"D-1\" flag 0\n"
            "  _SECTION_ \"Documentation\" order 0 {D0C7EE00-0000-4000-8000-000000000002}\n"
            "    _POSITION_ \"Сборочный чертёж\" order 0 {D0C7EE00-0000-4000-8000-000000000003}\n"
            "      _DOCUMENT_ \"pump.kyd\" order 0 kind 162 {D0C7EE00-0000-4000-8000-000000000004}\n"
            "          Path = string:\"C:\\\\work\\\\pump\\\\pump.kyd\" flag 0\n"
            "  _SECTION_ \"Parts\" order 3 {D0C7EE00-0000-4000-8000-000000000005}\n"
            "    _POSITION_ \"Plate\" order 2 {D0C7EE00-0000-4000-8000-000000000006}\n"
            "        Position = int:1 flag 1\n"
            "        Mark = string:\"D-1\" flag 1\n"
            "        Count = int:2 flag 1\n"
            "      _DOCUMENT_ \"plate.kyd\" order 0 kind 162 {D0C7EE00-0000-4000-8000-000000000007}\n"
            "          Path = string:\"C:\\\\work\\\\parts\\\\plate.kyd\" flag 0\n");
}

// A partition id at the lowest int, as a style may store it: its section key packs it as the
// grid's keys do, and the export goes on.
TEST_F(PdmTreeExport, TreeWithAPartitionIdAtTheLowestInt) {
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  ASSERT_EQ(style->AddPartition(style->GetPartitionCount(), -2147483647 - 1, u"Lowest", 1), -2147483647 - 1);
  Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Plate")}});
  EXPECT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, nullptr), 1);
  EXPECT_NE(Joined(kytyp::DocTreeLines()).find("_SECTION_ \"Parts\""), std::string::npos);
}

// Group type A: the tree holds the records common to every performance, those without a
// performance of their own by the one rule every export takes: a negative number other than -1
// (-25536, which a section key cannot tell from 40000) is none. The record of 40000 is a
// performance's, not in the tree.
TEST_F(PdmTreeExport, TreeOfAGroupDocumentHoldsTheRecordsWithoutAPerformance) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0});
  Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Plate")}});
  Add(3, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Txt(u"Pin")}, {SPC_FIELD_PERFORMANCE, Int(-25536)}});
  Add(3, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Txt(u"Nut")}, {SPC_FIELD_PERFORMANCE, Int(40000)}});
  Add(3, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Txt(u"Bolt")}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  // The records of a performance are left out of the tree, which names them and does not say it
  // exported the specification.
  std::vector<std::string> boxes;
  ASSERT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, &boxes), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "(\"Specification exported, but these records were left out of it:\\n"
                       "\\\"Nut\\\" (Parts, record 3): performance 40000: the project tree holds the records common to "
                       "every performance only\\n"
                       "\\\"Bolt\\\" (Parts, record 4): performance 0: the project tree holds the records common to "
                       "every performance only\", 0x30)"});
  std::vector<std::string> positions;
  for (const std::string& line : kytyp::DocTreeLines())
    if (line.find("_POSITION_ ") != std::string::npos)
      positions.push_back(line.substr(line.find('"'), line.find('"', line.find('"') + 1) - line.find('"') + 1));
  EXPECT_EQ(positions, (std::vector<std::string>{"\"Plate\"", "\"Pin\""}));
}

// A second export over the same designation asks once; Yes replaces the children, No keeps them.
// A position whose Mark names another specification of the tree refers to it.
TEST_F(PdmTreeExport, TreeOverwriteAndReferences) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}});
  ASSERT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr), 1);
  const std::string first = Joined(kytyp::DocTreeLines());

  spc = SpecificationWithStyle();
  Property(u"DrawingName", u"Gear box");
  Property(u"Designation", u"G-1");
  Add(2, {{SPC_FIELD_MARK, Txt(u"D-1")}, {SPC_FIELD_NAME, Txt(u"Pump")}});
  ASSERT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr), 1);
  const std::string both = Joined(kytyp::DocTreeLines());
  EXPECT_NE(both.find("ObjReference = string:\"{D0C7EE00-0000-4000-8000-000000000001}\" flag 0"), std::string::npos)
      << both;

  spc = SpecificationWithStyle();
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  Add(3, {{SPC_FIELD_NAME, Txt(u"Shaft")}});
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  std::vector<std::string> boxes;
  EXPECT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, &boxes), 0);
  EXPECT_EQ(boxes,
            std::vector<std::string>{"(\"Спецификация уже существует в дереве документов.\\nПерезаписать?\", 0x24)"});
  EXPECT_EQ(Joined(kytyp::DocTreeLines()), both);

  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  boxes.clear();
  EXPECT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, &boxes), 1);
  EXPECT_EQ(boxes.size(), 2u) << "asked once, then the success";
  const std::string replaced = Joined(kytyp::DocTreeLines());
  EXPECT_EQ(replaced.find("\"Plate\""), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("_POSITION_ \"Shaft\""), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("_POSITION_ \"Pump\""), std::string::npos) << "the other specification stays";
}

TEST_F(PdmTreeExport, TreeRefusals) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}});
  struct Case {
    const char* name;
    bool known;
    bool locked;
    const char16_t* designation;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {"no tree", false, false, u"D-1", {}},
      {"locked tree", true, true, u"D-1", {}},
      {"empty designation", true, false, u"", {"(\"Designation of the document is not filled!\", 0x0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::SetPdmClassKnown(kytyp::PdmClass::DocTree, c.known);
    kytyp::SetDocTreeLocked(c.locked);
    Property(u"Designation", c.designation);
    EXPECT_EQ(spc->CanExport(SPC_EXPORT_PROJECT_TREE), c.known);
    std::vector<std::string> boxes;
    EXPECT_EQ(Export(SPC_EXPORT_PROJECT_TREE, "", nullptr, &boxes), 0);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(kytyp::DocTreeLines().size(), c.locked ? 2u : 1u) << "no node";
  }
}

} // namespace pdm_tree_export_test
