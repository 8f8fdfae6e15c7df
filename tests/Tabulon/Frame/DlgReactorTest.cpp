// The editor reactor's requests into the drawing: a record's objects shown one after the other
// (model objects of its part-list row first), the write-back, standard parts picked into the
// selection's link; and the part-list row-key table.

#include "FrameTestSupport.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcEditorBridge.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"

#include <KyPartObject.h>
#include <KySpcObjectInfo.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <string>
#include <vector>

namespace dlg_reactor_test {

const kyrWorkID kReactorOwner(GUID{0xA6000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}});

kyrWorkID Object(uint32_t n) { return kyrWorkID(GUID{0xC0000000 + n, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}}); }

// The object's number as Object made it, from a recorded id text.
std::string ObjectNumber(const std::u16string& idText) {
  // {C000000N-...}: the digits after "{C0".
  std::string out;
  for (size_t i = 3; i < 9 && i < idText.size(); ++i)
    out += static_cast<char>(idText[i]);
  return std::to_string(std::stoul(out, nullptr, 16));
}

class DlgReactorTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    PartListRowKeys::Clear();
    kytyp::NewDocument(u"Drawing");
    m_spec.Attach(CreateKySpecification());
    m_spec->Initialize();
    m_spec->SetOwnerId(KYRVariant(kReactorOwner));
    m_record = m_spec->AddRecord(-1);
    m_other = m_spec->AddRecord(-1);
    m_reactor = CreateSpcDlgReactor();
  }
  void TearDown() override {
    m_reactor->release();
    m_spec.Release();
    PartListRowKeys::Clear();
    FrameTest::TearDown();
  }
  // A drawing object linked to the record (one item naming it).
  void Link(uint32_t n, int recordId) {
    ObjectLink link;
    link.key = KYRVariant(Object(n));
    ObjectLinkItem item;
    item.nRecordId = recordId;
    link.items.Add(item);
    m_spec->SetObjectLink(link);
  }
  CRecord* Record(int id) { return static_cast<CRecord*>(m_spec->GetRecord(id)); }
  // The objects the view zoomed to, by number, and the factors.
  static std::vector<std::string> Zooms() {
    std::vector<std::string> shown;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyView::zoomToObject")
        shown.push_back(ObjectNumber(call.args[0]) + "@" + std::string(call.args[1].begin(), call.args[1].end()));
    return shown;
  }
  std::vector<std::string> FindTimes(int times) {
    std::vector<std::string> shown;
    for (int i = 0; i < times; ++i) {
      EXPECT_EQ(m_reactor->FindInDrawing(m_spec, Record(m_record)), 0);
      const std::vector<std::string> zooms = Zooms();
      shown.push_back(zooms.empty() ? "none" : zooms.size() == 1 ? zooms[0] : "many");
    }
    return shown;
  }

  MObjPtr<CKySpecification> m_spec;
  int m_record = -1;
  int m_other = -1;
  CSpcDlgReactor* m_reactor = nullptr;
};

TEST_F(DlgReactorTest, FindShowsTheRecordsDrawingObjectsInTurnAndStartsAgain) {
  Link(1, m_record);
  Link(2, m_other); // another record's object is never shown
  Link(3, m_record);
  Link(4, m_record);
  kytyp::ClearHostCalls();
  // The links are walked last made first: 4, 3, 1; then 4 again. The view zooms with 0.4.
  EXPECT_EQ(FindTimes(4), (std::vector<std::string>{"4@0.4", "3@0.4", "1@0.4", "4@0.4"}));
}

TEST_F(DlgReactorTest, FindShowsTheModelObjectsOfThePartListRowFirst) {
  m_spec->Set3D(1);
  Link(1, m_record);
  Link(2, m_record);
  PartListRowKeys::Set(m_record, u"row-7");
  kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(kReactorOwner);
  list.ownerId = kReactorOwner;
  list.keyObjects.emplace_back(u"row-7", std::vector<kyrWorkID>{Object(11), kyrWorkID(), Object(12)});
  list.keyObjects.emplace_back(u"row-8", std::vector<kyrWorkID>{Object(13)});
  kytyp::ClearHostCalls();
  // Model objects 11 and 12 (the empty id skipped), the drawing objects 2 and 1, then the model
  // objects from the first again.
  EXPECT_EQ(FindTimes(6), (std::vector<std::string>{"11@0.4", "12@0.4", "2@0.4", "1@0.4", "11@0.4", "12@0.4"}));
}

TEST_F(DlgReactorTest, FindWithoutAModelObjectOrKeyShowsTheDrawingObjects) {
  const struct {
    const char* what;
    bool is3D;
    const char16_t* key;
  } cases[] = {
      {"not a 3D specification", false, u"row-7"},
      {"no key for the record", true, nullptr},
      {"an empty key", true, u""},
      {"a key the model does not know", true, u"row-9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PartListRowKeys::Clear();
    kytyp::EditObjectInfo(kReactorOwner).keyObjects = {{u"row-7", {Object(11)}}};
    m_spec->Set3D(c.is3D ? 1 : 0);
    if (c.key)
      PartListRowKeys::Set(m_record, c.key);
    Link(1, m_record);
    CSpcDlgReactor* fresh = CreateSpcDlgReactor();
    kytyp::ClearHostCalls();
    EXPECT_EQ(fresh->FindInDrawing(m_spec, Record(m_record)), 0);
    EXPECT_EQ(Zooms(), (std::vector<std::string>{"1@0.4"}));
    fresh->release();
  }
}

TEST_F(DlgReactorTest, FindAnswersByWhatItWasGiven) {
  kytyp::ClearHostCalls();
  EXPECT_EQ(m_reactor->FindInDrawing(m_spec, nullptr), -1);
  EXPECT_EQ(m_reactor->FindInDrawing(nullptr, Record(m_record)), -2);
  // Nothing linked: 0, and nothing shown.
  EXPECT_EQ(m_reactor->FindInDrawing(m_spec, Record(m_record)), 0);
  EXPECT_TRUE(Zooms().empty());
}

TEST_F(DlgReactorTest, RowKeysAreKeptUntilTheEditorRunEnds) {
  EXPECT_FALSE(PartListRowKeys::Contains(5));
  PartListRowKeys::Set(5, u"row-a");
  PartListRowKeys::Set(6, u"row-b");
  PartListRowKeys::Set(5, u"row-c"); // the later update wins
  EXPECT_TRUE(PartListRowKeys::Contains(5));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(PartListRowKeys::Lookup(5))), u"row-c");
  EXPECT_TRUE(PartListRowKeys::Lookup(7).IsEmpty());
  // No editor to run, nor a library an earlier test of the process loaded: the keys stay (an
  // editor run empties them, see the binder test).
  kywin::SetModuleAbsent(u"Tabulon", true);
  SpcSelection selection;
  EXPECT_EQ(OpenSpecificationEditor(m_spec, &selection, m_reactor, nullptr), -1);
  kywin::SetModuleAbsent(u"Tabulon", false);
  EXPECT_TRUE(PartListRowKeys::Contains(5));
  PartListRowKeys::Clear();
  EXPECT_FALSE(PartListRowKeys::Contains(5));
  EXPECT_FALSE(PartListRowKeys::Contains(6));
}

TEST_F(DlgReactorTest, RefreshWritesBackStoresAndRegenerates) {
  kytyp::ClearHostCalls();
  EXPECT_EQ(m_reactor->Refresh(m_spec), -1);
  bool regenerated = false;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    regenerated = regenerated || call.call == "IKyObjManager::regenerateAll";
  EXPECT_TRUE(regenerated);
  EXPECT_EQ(m_reactor->Refresh(nullptr), -1);
}

TEST_F(DlgReactorTest, PickingNoStandardPartsAnswersMinusTwoAndChangesNothing) {
  const int records = m_spec->GetRecordCount();
  SpcSelection selection;
  selection.owner = KYRVariant(Object(1));
  Link(1, m_record);
  kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Enter, u""));
  EXPECT_EQ(m_reactor->PickStandardParts(m_spec, &selection), -2);
  EXPECT_EQ(m_spec->GetRecordCount(), records);
  EXPECT_EQ(m_spec->GetSourceLinkCount(), 0);
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select standard parts to add to specification"}));
  EXPECT_EQ(m_reactor->PickStandardParts(nullptr, &selection), -1);
}

} // namespace dlg_reactor_test
