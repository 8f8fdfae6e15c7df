// The record's Position and the leader's link entry after a leader was placed or picked for it.

#include "EditorTestSupport.h"

#include "Editor/SpcLeaderAttach.h"

namespace leader_attach_test {

using namespace editor_test;

class LeaderAttach : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    Fresh();
  }
  // A specification whose only link is the leader's, with one entry for record 100.
  void Fresh() {
    spc_ = SpecificationWithStyle(0);
    leader_ = KYRVariant(kyrGenerateWorkID());
    ObjectLink link;
    link.key = leader_;
    ObjectLinkItem first;
    first.nRecordId = 100;
    link.items.Add(first);
    spc_->SetObjectLink(link);
  }
  std::vector<int> Entries(const KYRVariant& key) {
    ObjectLink link;
    std::vector<int> ids;
    if (spc_->GetObjectLink(key, link))
      for (int i = 0; i < link.items.GetSize(); ++i)
        ids.push_back(link.items[i].nRecordId);
    return ids;
  }
  KYRVariant Position(int id) {
    KYRVariant value;
    spc_->GetRecord(id)->GetValue(SPC_FIELD_POSITION, value);
    return value;
  }
  MObjPtr<CSpecification> spc_;
  KYRVariant leader_;
};

TEST_F(LeaderAttach, TheRecordJoinsTheLeadersLinkWithItsPosition) {
  const struct {
    const char* name;
    bool createNew;
    std::optional<LONG> before;
    LONG after;
  } cases[] = {
      {"new leader, numbered record", true, 7, 0}, {"new leader, no Position", true, std::nullopt, 0},
      {"existing leader keeps 7", false, 7, 7},    {"existing leader keeps 0", false, 0, 0},
      {"existing leader, negative", false, -2, 0}, {"existing leader, no Position", false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const int id = c.before ? AddRecord(spc_, {{SPC_FIELD_POSITION, Int(*c.before)}}) : AddRecord(spc_, {});
    EXPECT_TRUE(AttachRecordToLeader(spc_, id, leader_, c.createNew));
    EXPECT_EQ(Position(id), Int(c.after));
    EXPECT_EQ(Entries(leader_), (std::vector<int>{100, id}));
    EXPECT_TRUE(LogLines().empty());
  }
}

// The entry the record gets is shown: the leader draws the record's number once it is numbered (it
// held the number and drew nothing). A record another entry shows already is a duplicate, not shown,
// as the stored links mark them.
TEST_F(LeaderAttach, TheNewEntryIsShownUnlessAnotherShowsTheRecord) {
  auto shown = [this](const KYRVariant& key) {
    ObjectLink link;
    std::vector<int> flags;
    if (spc_->GetObjectLink(key, link))
      for (int i = 0; i < link.items.GetSize(); ++i)
        flags.push_back(link.items[i].bShown);
    return flags;
  };
  const int id = AddRecord(spc_, {});
  EXPECT_TRUE(AttachRecordToLeader(spc_, id, leader_, true));
  EXPECT_EQ(shown(leader_), (std::vector<int>{0, 1}));
  // On a second leader the record is shown by the first already.
  const KYRVariant second(kyrGenerateWorkID());
  ObjectLink link;
  link.key = second;
  spc_->SetObjectLink(link);
  EXPECT_TRUE(AttachRecordToLeader(spc_, id, second, false));
  EXPECT_EQ(shown(second), (std::vector<int>{0}));
}

// Mend: a Position of 0 without a link entry would mark the record as on a leader that never shows
// it, with "Add leader" offered no more, and the cell cannot take the Position back.
TEST_F(LeaderAttach, ALeaderWithoutALinkChangesNothing) {
  const KYRVariant stranger(kyrGenerateWorkID());
  const int id = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(-1)}});
  LogLines();
  EXPECT_FALSE(AttachRecordToLeader(spc_, id, stranger, false));
  EXPECT_EQ(Position(id), Int(-1));
  EXPECT_TRUE(Entries(stranger).empty());
  EXPECT_EQ(Entries(leader_), (std::vector<int>{100}));
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{
                            u"Warning! The picked leader has no link in the specification; the record is left as it "
                            u"was."}));
  // A new leader without a link still gets its Position, as the reactor writes the link itself.
  EXPECT_TRUE(AttachRecordToLeader(spc_, id, stranger, true));
  EXPECT_EQ(Position(id), Int(0));
  EXPECT_FALSE(AttachRecordToLeader(spc_, 999, leader_, false));
  EXPECT_FALSE(AttachRecordToLeader(nullptr, id, leader_, true));
}

} // namespace leader_attach_test
