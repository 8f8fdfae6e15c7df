// The leader entity: its parameters, properties, grips and the host calls it answers itself.

#include "Frame/TabulonCommands.h"

#include "LeaderTestSupport.h"

#include <KyPropertyInfo.h>

#include <gtest/gtest.h>

using namespace leadertest;

namespace {

// Tests the leader as an object of the host: values set through its methods are read back from the
// host's stored image, from named properties, from grips and from its layer. The fixture
// initialises the runtime before it creates the leader, because the choice properties are compared
// with texts loaded there, and shuts it down after each test. Positions appear as properties named
// by record id, and a text typed as a preview is kept in a shared pending list apart from the item
// until its leader goes.
class LeaderEntity : public ::testing::Test {
protected:
  void SetUp() override {
    KYRInit(); // the seven choice texts
    m_leader = m_host.NewLeader();
    ASSERT_TRUE(m_leader);
  }
  // Else the parameter sink's flag outlives the host's reset and the next init skips the sink.
  void TearDown() override { KYRUnInit(); }
  // Gives "type:text" for a value that was read, such as "9:Bold", and "hr" with the code for any
  // other result, so a failed read cannot pass for an empty value.
  std::string Get(const WCHAR* name) {
    KYRVariant value;
    const HRESULT hr = m_leader->GetProperty(name, value);
    return hr == S_OK ? ValueText(value) : "hr " + std::to_string(hr);
  }
  // Declared before the leader so that it is destroyed after it. Both outlive TearDown, so the
  // leader still exists when the runtime is shut down.
  LeaderHost m_host;
  MObjPtr<CKySpcLeader> m_leader;
};

TEST_F(LeaderEntity, ParametersLiveInTheHostsParameterSet) {
  m_leader->SetTextHeight(2.5);
  m_leader->SetHeadShape(3);
  m_leader->SetDelimiter(u", ");
  // Read from the host by work id rather than through the leader, which shows where the values
  // really are.
  const std::optional<kytyp::EntityImage> image = kytyp::ObjectImage(m_leader->getWorkId());
  ASSERT_TRUE(image);
  std::vector<std::pair<int, std::string>> params;
  for (const auto& [id, value] : image->entityParams)
    params.emplace_back(id, ValueText(value));
  // Only the three parameters that were set are stored, ordered by id and not by the order of the
  // calls: the head shape was set before the delimiter, yet 5055 comes after 5051.
  EXPECT_EQ(params, (std::vector<std::pair<int, std::string>>{{5044, "3:2.5"}, {5051, "9:, "}, {5055, "1:3"}}));
  // A head diameter of 0 reads as three text heights; any other value as stored.
  EXPECT_EQ(m_leader->GetHeadDiameter(), 7.5);
  m_leader->SetHeadDiameter(4.0);
  EXPECT_EQ(m_leader->GetHeadDiameter(), 4.0);
  // The text style: an empty text removes the parameter.
  m_leader->SetTextStyle(u"Standard");
  EXPECT_TRUE(m_leader->UsesTextStyle(u"STANDARD"));
  // The old name is matched without regard to case. The second rename finds "Bold" instead of
  // "standard", so it answers 1 and changes nothing.
  EXPECT_EQ(m_leader->RenameTextStyle(u"standard", u"Bold"), 0);
  EXPECT_EQ(m_leader->RenameTextStyle(u"standard", u"Other"), 1);
  EXPECT_EQ(Get(u"Text style"), "9:Bold");
  m_leader->SetTextStyle(u"");
  const std::optional<kytyp::EntityImage> after = kytyp::ObjectImage(m_leader->getWorkId());
  ASSERT_TRUE(after);
  for (const auto& [id, value] : after->entityParams)
    EXPECT_NE(id, 5065);
  KyrIntArray ids;
  EXPECT_EQ(m_leader->getParameterIds(ids, nullptr), S_OK);
  std::vector<int> list(ids.GetData(), ids.GetData() + ids.GetSize());
  // The list names the parameters the leader supports, not those with a value: 5065 is in it
  // although its value was removed just above.
  EXPECT_EQ(list, (std::vector<int>{5055, 5056, 5057, 5051, 5058, 5059, 5043, 5053, 5046, 5044, 5045, 5065, 5067}));
}

TEST_F(LeaderEntity, PropertiesByNameWithCaptionsAndChoices) {
  SpcLeaderItem item;
  item.m_nRecordId = 12;
  m_leader->AddItem(item);
  // The same item object is used again; the first position keeps its own id 12 and its empty text.
  item.m_nRecordId = 4;
  item.m_strText = u"7";
  m_leader->AddItem(item);
  KyrArray<KyrStringW, const WCHAR*> names;
  EXPECT_EQ(m_leader->getPropertyNames(names, nullptr), S_OK);
  std::vector<std::string> list;
  for (int i = 0; i < names.GetSize(); ++i)
    list.push_back(Narrow(names[i]));
  // Nine fixed names come first, then one per position in item order, so 12 stands before 4. The
  // spelling "Baloon" is part of the lookup key and has to stay.
  EXPECT_EQ(list,
            (std::vector<std::string>{"Origin point size", "Text style", "Text height", "Text oblique", "Text color",
                                      "Baloon orientation", "Items orientation", "Number orientation",
                                      "MinVisItemsCountForSplit", "KyPropLeaderPos12", "KyPropLeaderPos4"}));
  // A position's caption counts its place from 1, while its name carries the record id: record 4
  // is the second item, hence "Position 2".
  const struct {
    const WCHAR* name;
    const char* caption;
    int type;
    std::vector<std::string> choices;
  } infos[] = {
      {u"Text style", "Text style", 8, {}},
      {u"Text height", "Text height", 43, {}},
      {u"Baloon orientation", "Multi-balloon orientation", 22, {"Horizontal", "Vertical"}},
      {u"Items orientation", "Text position", 22, {"Auto", "Bottom/Right", "Top/Left"}},
      {u"Number orientation", "Sort order", 22, {"Auto", "Ascending", "Descending"}},
      {u"MinVisItemsCountForSplit", "Minimum number of positions for two-column leaders", 1, {}},
      {u"KyPropLeaderPos4", "Position 2", 3, {}},
  };
  for (const auto& c : infos) {
    SCOPED_TRACE(Narrow(c.name));
    kyrPropertyInfo info;
    ASSERT_EQ(m_leader->getPropertyInfo(c.name, &info), S_OK);
    EXPECT_EQ(Narrow(info.m_strCaption), c.caption);
    EXPECT_EQ(info.m_nType, c.type);
    std::vector<std::string> choices;
    for (int i = 0; i < info.m_choices.GetSize(); ++i)
      choices.push_back(Narrow(info.m_choices[i]));
    EXPECT_EQ(choices, c.choices);
  }
  kyrPropertyInfo info;
  EXPECT_EQ(m_leader->getPropertyInfo(u"KyPropLeaderPos4", &info), S_OK);
  EXPECT_EQ(info.m_nData, 4);
  kyrPropertyInfo none;
  // Three kinds of miss differ: a suffix that is no number fails, a number without a position
  // succeeds with an empty caption, and an unknown name is not implemented and sets the unknown
  // flag.
  EXPECT_EQ(m_leader->getPropertyInfo(u"KyPropLeaderPosX", &none), E_FAIL);
  EXPECT_EQ(m_leader->getPropertyInfo(u"KyPropLeaderPos99", &none), S_OK);
  EXPECT_TRUE(none.m_strCaption.IsEmpty());
  EXPECT_EQ(m_leader->getPropertyInfo(u"Colour", &none), E_NOTIMPL);
  EXPECT_EQ(none.m_dwFlags & kyrPropertyInfo::kUnknown, kyrPropertyInfo::kUnknown);

  // Choices by text; a text outside the list is refused.
  EXPECT_EQ(m_leader->SetProperty(u"Baloon orientation", KYRVariant(g_strVertical)), S_OK);
  EXPECT_EQ(Get(u"Baloon orientation"), "9:Vertical");
  EXPECT_EQ(m_leader->SetProperty(u"Items orientation", KYRVariant(g_strTopLeft)), S_OK);
  // The choice is stored as its index in the list Auto, Bottom/Right, Top/Left, although the
  // property takes and returns the text.
  EXPECT_EQ(m_leader->GetTextPosition(), 2);
  EXPECT_EQ(m_leader->SetProperty(u"Number orientation", KYRVariant(g_strDescending)), S_OK);
  EXPECT_EQ(m_leader->GetNumberOrder(), 2);
  for (const WCHAR* name : {u"Baloon orientation", u"Items orientation", u"Number orientation"})
    EXPECT_EQ(m_leader->SetProperty(name, KYRVariant(u"Sideways")), E_INVALIDARG);
  EXPECT_EQ(m_leader->GetNumberOrder(), 2);
  // A value of the wrong type is answered like an unknown name, not like a choice outside the
  // list.
  EXPECT_EQ(m_leader->SetProperty(u"Text style", KYRVariant(LONG{3})), E_NOTIMPL);
  EXPECT_EQ(m_leader->SetProperty(u"Colour", KYRVariant(LONG{3})), E_NOTIMPL);
  EXPECT_EQ(Get(u"Colour"), "hr " + std::to_string(E_NOTIMPL));
  // Position texts: "x" for an empty one; unknown or unreadable numbers are not known.
  EXPECT_EQ(Get(u"KyPropLeaderPos12"), "9:x");
  EXPECT_EQ(Get(u"KyPropLeaderPos4"), "9:7");
  for (const WCHAR* name : {u"KyPropLeaderPos5", u"KyPropLeaderPos4x", u"KyPropLeaderPos99999999999"})
    EXPECT_EQ(Get(name), "hr " + std::to_string(E_NOTIMPL));
}

TEST_F(LeaderEntity, ALivePreviewAnswersOneAndBelongsToItsLeader) {
  SpcLeaderItem item;
  item.m_nRecordId = 4;
  item.m_strText = u"7";
  m_leader->AddItem(item);
  EXPECT_EQ(m_leader->SetProperty(u"KyPropLeaderPos4", KYRVariant(u"8\x0E")), 1);
  EXPECT_EQ(Get(u"KyPropLeaderPos4"), "9:7");
  const SpcLeaderPendingItems& pending = LeaderPendingItems();
  EXPECT_EQ(pending.leader, m_leader.GetInterfacePtr());
  // Checked with ASSERT because the next line indexes the first entry.
  ASSERT_EQ(pending.items.size(), 1u);
  EXPECT_EQ(Narrow(pending.items[0].m_strText), "8\x0E");
  // The list goes with its leader.
  kytyp::CloseAllDocuments();
  // The test's own pointer would keep the leader alive after its document is closed, so it is
  // emptied before the list is read.
  m_leader = MObjPtr<CKySpcLeader>();
  EXPECT_EQ(LeaderPendingItems().leader, nullptr);
  EXPECT_TRUE(LeaderPendingItems().items.empty());
}

TEST_F(LeaderEntity, GripsNamesAndExtents) {
  m_leader->SetOriginPoint(KyGePoint3d(1, 1, 0));
  m_leader->SetBalloonPoint(KyGePoint3d(5, 6, 0));
  KyrArray<KyGePoint3d, const KyGePoint3d&> grips;
  m_leader->getGripPoints(grips, false);
  EXPECT_EQ(grips.GetSize(), 2);
  m_leader->SetOriginShape(2);
  // Emptied so that the count below comes from the second call alone.
  grips.RemoveAll();
  m_leader->getGripPoints(grips, false);
  ASSERT_EQ(grips.GetSize(), 1);
  EXPECT_EQ(PointText(grips[0]), "1,1,0");
  // With origin shape 2 the balloon follows the origin grip.
  KyrIntArray indices;
  indices.Add(0);
  m_leader->moveGripPointsAt(indices, KyGeVector3d(2, 3, 0));
  KyGePoint3d balloon;
  m_leader->GetBalloonPoint(balloon);
  // The balloon sits on the moved origin, (1, 1) + (2, 3) = (3, 4); moved from its own point it
  // would be at (7, 9).
  EXPECT_EQ(PointText(balloon), "3,4,0");
  // No grip has index 5, so the move must leave the balloon where it is.
  indices.SetAt(0, 5);
  m_leader->moveGripPointsAt(indices, KyGeVector3d(2, 3, 0));
  m_leader->GetBalloonPoint(balloon);
  EXPECT_EQ(PointText(balloon), "3,4,0");

  KyrStringW name;
  EXPECT_EQ(m_leader->GetPositionPropertyName(999, name), S_OK);
  EXPECT_EQ(Narrow(name), "KyPropLeaderPos999");
  // 999 is the largest record id that gets a property name.
  EXPECT_EQ(m_leader->GetPositionPropertyName(1000, name), E_INVALIDARG);

  double width = 1, height = 1;
  EXPECT_EQ(m_leader->GetExtents(width, height), 0);
  m_leader->SetExtents(0, 2);
  // One side other than 0 is enough for the answer 1; before any extents were set it was 0.
  EXPECT_EQ(m_leader->GetExtents(width, height), 1);
  EXPECT_EQ(height, 2);
}

TEST_F(LeaderEntity, TheLayerFollowsTheVisiblePositions) {
  kytyp::SetHostParam(5047, KYRVariant(u"Leaders"));
  SpcLeaderItem hidden;
  hidden.m_nVisible = 0;
  m_leader->AddItem(hidden);
  m_leader->UpdateLayer();
  KyrStringW layer;
  m_leader->getCompanion()->getLayer(&layer);
  EXPECT_EQ(Narrow(layer), "NoPlot");
  kyrWorkID source;
  m_leader->GetSourceId(source);
  EXPECT_EQ(source, m_leader->getWorkId());
  SpcLeaderItem shown;
  // The hidden position is still there: one visible position is enough to bring the leader from
  // "NoPlot" to the layer named by parameter 5047.
  m_leader->AddItem(shown);
  m_leader->UpdateLayer();
  m_leader->getCompanion()->getLayer(&layer);
  EXPECT_EQ(Narrow(layer), "Leaders");
}

} // namespace
