// A PDM item picked in the gateway, and a material picked in the host's list, written into a
// record: attributes by field name, Name and Mark; values that do not read leave their fields.

#include "EditorTestSupport.h"

#include "Editor/SpcItemFill.h"

#include <KyrPtr.h>
#include <kyrparser.h>
#include <kyrparserHost.h>

namespace item_fill_test {

using namespace editor_test;

// Tests that need an item set the gateway and queue an answer first, then call Picked and hand the
// item to the fill. The records are read back by id through spc_.
class ItemFill : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    spc_ = SpecificationWithStyle(1);
  }
  // Attributes are matched to fields by name, so the tests ask the specification for the name
  // instead of spelling it out.
  std::u16string NameOf(int field) {
    KyrStringW name;
    spc_->GetFieldName(&name, field);
    return std::u16string(static_cast<const WCHAR*>(name));
  }
  KYRVariant Value(int id, int field) {
    KYRVariant value;
    spc_->GetRecord(id)->GetValue(field, value);
    return value;
  }
  // The gateway's pick of the next queued item; null when none was chosen.
  static IFbvItem* Picked() {
    // The caller owns the item returned and must call Release on it.
    IFbvItem* item = nullptr;
    const HRESULT hr = gpFbvGate->selectItem(&item, -1, 0);
    // Checked on each pick: S_OK comes with an item, S_FALSE with null.
    EXPECT_EQ(hr, item ? S_OK : S_FALSE);
    return item;
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(ItemFill, TheGatewayIsAbsentUnconnectedOrConnected) {
  EXPECT_EQ(gpFbvGate, nullptr); // as the host starts
  // 0 gives a gateway that is present but not connected, 1 a connected one, and -1 takes it away.
  kytyp::SetFbvGate(0);
  ASSERT_NE(gpFbvGate, nullptr);
  EXPECT_EQ(gpFbvGate->isConnected(), 0);
  kytyp::SetFbvGate(1);
  EXPECT_EQ(gpFbvGate->isConnected(), 1);
  kytyp::SetFbvGate(-1);
  EXPECT_EQ(gpFbvGate, nullptr);
  // Set once more so that ResetHost has a gateway to remove.
  kytyp::SetFbvGate(1);
  kytyp::ResetHost();
  EXPECT_EQ(gpFbvGate, nullptr);
}

TEST_F(ItemFill, TheGatewaysPickerAnswersTheQueuedItems) {
  kytyp::SetFbvGate(1);
  // Answers are taken in the order queued: first the item, then the empty answer, and the third
  // pick finds the queue empty.
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Bolt", u"B.01", {{u"Count", u"4"}, {u"Unknown", u"x"}}});
  kytyp::PushFbvItemAnswer(std::nullopt);
  IFbvItem* item = Picked();
  ASSERT_NE(item, nullptr);
  KyrStringW name, designation, value, field;
  item->getName(&name);
  item->getDesignation(&designation);
  EXPECT_EQ(S(name), u"Bolt");
  EXPECT_EQ(S(designation), u"B.01");
  ASSERT_EQ(item->getAttributeCount(), 2);
  EXPECT_EQ(item->getAttribute(1, &value, &field), S_OK);
  EXPECT_EQ(S(value), u"x");
  EXPECT_EQ(S(field), u"Unknown");
  // With two attributes the valid indexes are 0 and 1; the first one past the end and a negative
  // one are both refused.
  EXPECT_EQ(item->getAttribute(2, &value, &field), E_INVALIDARG);
  EXPECT_EQ(item->getAttribute(-1, &value, &field), E_INVALIDARG);
  item->Release();
  EXPECT_EQ(Picked(), nullptr); // none chosen
  EXPECT_EQ(Picked(), nullptr); // nothing queued: none chosen
  const std::vector<std::string> calls = Calls();
  // Picks that choose nothing are recorded too, so three calls to Picked give three entries.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IFbvGate::selectItem(-1, 0)"), 3)
      << ::testing::PrintToString(calls);
}

TEST_F(ItemFill, AttributesGoToTheirFieldsThenNameAndMark) {
  const int id = AddRecord(
      spc_, {{SPC_FIELD_POSITION, Int(7)}, {SPC_FIELD_PERFORMANCE, Int(2)}, {SPC_FIELD_COUNT, KYRVariant(1.0)}});
  // Long enough that a fixed-size buffer on the way to the record would show as a shortened name.
  const std::u16string longName(1000, u'Ж');
  kytyp::SetFbvGate(1);
  kytyp::PushFbvItemAnswer(
      kytyp::FbvItemAnswer{longName,
                           u"ГОСТ 7798-70",
                           {{NameOf(SPC_FIELD_COUNT), u"2,5"},
                            {NameOf(SPC_FIELD_POSITION), u"abc"},      // no number: Position stays 7
                            {NameOf(SPC_FIELD_PERFORMANCE), u"3 pcs"}, // not only a number: stays 2
                            {NameOf(SPC_FIELD_NOTE), u"zinc #5"},
                            {NameOf(SPC_FIELD_NAME), u"overwritten by the item's name"},
                            {u"No such field", u"ignored"},
                            {u"", u"ignored"}}});
  IFbvItem* item = Picked();
  ASSERT_NE(item, nullptr);
  // Drops the messages gathered so far, so that the log read below holds only what the fill
  // reports.
  kytyp::TakeHostMessages();
  // The fill succeeds although two of the attributes do not fit their fields.
  EXPECT_TRUE(FillRecordFromFbvItem(spc_, RecordOf(spc_, id), item));
  item->Release();
  // "2,5" is read with a comma as the decimal sign and replaces the 1.0 set above.
  EXPECT_EQ(Value(id, SPC_FIELD_COUNT), KYRVariant(2.5));
  EXPECT_EQ(Value(id, SPC_FIELD_POSITION), Int(7));
  EXPECT_EQ(Value(id, SPC_FIELD_PERFORMANCE), Int(2));
  EXPECT_EQ(Value(id, SPC_FIELD_NOTE), Text(u"zinc #5"));
  EXPECT_EQ(S(Value(id, SPC_FIELD_NAME).ToString()), longName); // nothing is cut
  EXPECT_EQ(Value(id, SPC_FIELD_MARK), Text(u"ГОСТ 7798-70"));
  const std::vector<std::u16string> log = LogLines();
  // One line for "abc" and one for "3 pcs". The unknown field name and the empty one are passed
  // over without a message, and the overwritten Name gives none either.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], u"Warning! PDM attribute value \"abc\" does not fit field \"" + NameOf(SPC_FIELD_POSITION) +
                        u"\"; the field is left as it was.");
  EXPECT_NE(log[1].find(u"\"3 pcs\""), std::u16string::npos);
  // A Position that reads as a number is taken.
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Nut", u"N.01", {{NameOf(SPC_FIELD_POSITION), u" 12 "}}});
  item = Picked();
  // Spaces around the number do no harm: " 12 " replaces the 7 that "abc" had left in place.
  EXPECT_TRUE(FillRecordFromFbvItem(spc_, RecordOf(spc_, id), item));
  item->Release();
  EXPECT_EQ(Value(id, SPC_FIELD_POSITION), Int(12));
  // Without an item there is nothing to write, and the result is false.
  EXPECT_FALSE(FillRecordFromFbvItem(spc_, RecordOf(spc_, id), nullptr));
  EXPECT_FALSE(FillRecordFromFbvItem(spc_, nullptr, nullptr));
}

TEST_F(ItemFill, TheMaterialListAnswersANameOrCancel) {
  // One name and one cancel are queued, so the third call below meets an empty queue.
  kyrparser::PushMaterialAnswer(std::u16string(u"Steel 45 ГОСТ 1050-88"));
  kyrparser::PushMaterialAnswer(std::nullopt);
  IKyMaterial* material = nullptr;
  // The result is 0 when a material was chosen and 1 when the list was cancelled.
  EXPECT_EQ(KyCreateMaterial(&material, nullptr), 0);
  ASSERT_NE(material, nullptr);
  KyrStringW name;
  EXPECT_EQ(material->getName(&name), S_OK);
  // The name was fetched before the release, and the fill below needs only the name.
  material->Release();
  const int id = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"old")}});
  EXPECT_TRUE(FillRecordFromMaterialName(spc_, RecordOf(spc_, id), name));
  EXPECT_EQ(Value(id, SPC_FIELD_NAME), Text(u"Steel 45 ГОСТ 1050-88"));
  EXPECT_EQ(KyCreateMaterial(&material, nullptr), 1); // cancelled
  // The pointer still held the released material before this call, so null here shows that a
  // cancelled call clears it.
  EXPECT_EQ(material, nullptr);
  EXPECT_EQ(KyCreateMaterial(&material, nullptr), 1); // nothing queued: cancelled
  EXPECT_EQ(KyCreateMaterial(nullptr, nullptr), E_POINTER);
  // A null name is refused with false.
  EXPECT_FALSE(FillRecordFromMaterialName(spc_, RecordOf(spc_, id), nullptr));
  kyrparser::Reset();
}

} // namespace item_fill_test
