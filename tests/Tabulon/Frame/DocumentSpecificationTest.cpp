// The document's specification in its named data: the two names, the getters and erase, and
// data that is there but cannot be read, which must neither become an empty specification nor be
// written over.

#include "Frame/KySpecification.h"
#include "Specification/SpcFields.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>
#include <KyrSpcExports.h>

#include <optional>

namespace {

// Each test starts with one fresh document. The specification functions are called with nullptr
// and then work on the active document, while document_ lets a test look at or plant the raw bytes
// behind them. Store(0) reads those bytes into a specification and Store(1) writes them.
class DocumentSpecificationTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    document_ = kytyp::NewDocument(u"Drawing");
  }
  // Stores a specification with one record named name under the 2D or 3D name.
  void StoreOne(bool is3D, const WCHAR* name) {
    // The getter loads what the name already holds, so the result has exactly one record only if
    // nothing was stored there before. A failed ASSERT leaves this helper only; the calling test
    // goes on.
    MObjPtr<CKySpecification> spc;
    spc.Attach(GetDocSpecification(nullptr, is3D));
    ASSERT_TRUE(spc);
    const int record = spc->AddRecord(-1);
    KYRVariant value(name);
    spc->SetRecordValue(record, SPC_FIELD_NAME, value);
    ASSERT_EQ(spc->Store(1), S_OK);
  }
  // An empty specification gives a readable marker, so a failed comparison shows that no record
  // was there.
  static std::u16string FirstName(CKySpecification* spc) {
    KYRPOSITION pos = spc->GetFirstRecordPosition();
    if (!pos)
      return u"(none)";
    int id = -1;
    spc->GetNextRecordId(pos, id);
    KYRVariant value;
    spc->GetRecordValue(id, SPC_FIELD_NAME, value);
    return std::u16string(static_cast<const WCHAR*>(value.ToString()));
  }
  // An empty optional means that nothing is stored under the name; it must hold a value before it
  // is dereferenced.
  std::optional<std::vector<BYTE>> Data(const char16_t* name) { return kytyp::NamedData(document_, name); }

  kyrWorkID document_;
};

TEST_F(DocumentSpecificationTest, ADocumentWithoutDataGivesANewSpecification) {
  MObjPtr<CKySpecification> spc;
  spc.Attach(GetDocSpecification(nullptr, false));
  ASSERT_TRUE(spc);
  EXPECT_EQ(spc->GetRecordCount(), 0);
  EXPECT_EQ(std::u16string(spc->GetStyleName()), u"Simple");
  // The specification made above exists only in memory: without Store(1) the document still has no
  // data to find.
  EXPECT_EQ(KYR_GetDocSpecificationWithoutCreate(nullptr), nullptr);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(DocumentSpecificationTest, TheThreeDimensionalDataIsKeptApart) {
  StoreOne(true, u"Model part");
  EXPECT_TRUE(Data(kSpcDataName3D));
  EXPECT_FALSE(Data(kSpcDataName));
  // This getter looks for the plain data alone, so a document holding just 3D data answers null.
  EXPECT_EQ(KYR_GetDocSpecificationWithoutCreate(nullptr), nullptr);
  MObjPtr<CKySpecification> spc3D;
  spc3D.Attach(GetDocSpecification(nullptr, true));
  ASSERT_TRUE(spc3D);
  EXPECT_EQ(FirstName(spc3D), u"Model part");
  MObjPtr<CKySpecification> plain;
  plain.Attach(GetDocSpecification(nullptr, false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetRecordCount(), 0);

  StoreOne(false, u"Drawing part");
  // Taken right before the erase, so the last comparison shows that erasing the plain data leaves
  // the 3D bytes as they were.
  const std::vector<BYTE> bytes3D = *Data(kSpcDataName3D);
  MObjPtr<CKySpecification> existing;
  existing.Attach(GetDocSpecificationWithoutCreate(nullptr));
  ASSERT_TRUE(existing);
  EXPECT_EQ(FirstName(existing), u"Drawing part");
  EXPECT_FALSE(existing->Is3D());

  EXPECT_EQ(KYR_EraseDocSpecification(nullptr), S_OK);
  EXPECT_FALSE(Data(kSpcDataName));
  EXPECT_EQ(*Data(kSpcDataName3D), bytes3D);
}

// Other modules bind the exports by name through the contract's types (in the sanitizer build a
// call through another type stops the test): what they answer is the document's specification.
TEST_F(DocumentSpecificationTest, TheExportsAnswerThroughTheContractsTypes) {
  // No cast here: an export whose signature drifts from the contract's type stops the build.
  const PFN_KYR_GetDocSpecification get = &KYR_GetDocSpecification;
  const PFN_KYR_GetDocSpecificationWithoutCreate existing = &KYR_GetDocSpecificationWithoutCreate;
  const PFN_KYR_EraseDocSpecification erase = &KYR_EraseDocSpecification;
  EXPECT_EQ(existing(nullptr), nullptr);
  StoreOne(false, u"Drawing part");
  MObjPtr<CKySpecification> held;
  held.Attach(static_cast<CKySpecification*>(existing(nullptr)));
  ASSERT_TRUE(held);
  EXPECT_EQ(FirstName(held), u"Drawing part");
  MObjPtr<CKySpecification> created;
  // Only plain data is stored so far, so asking for 3D gives a new, empty specification instead of
  // the stored part.
  created.Attach(static_cast<CKySpecification*>(get(nullptr, true)));
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->Is3D());
  EXPECT_EQ(created->GetRecordCount(), 0);
  EXPECT_EQ(erase(nullptr), S_OK);
  EXPECT_EQ(existing(nullptr), nullptr);
}

TEST_F(DocumentSpecificationTest, EmptyDataReadsAsNone) {
  kytyp::SetNamedData(document_, kSpcDataName, {});
  MObjPtr<CKySpecification> spc;
  spc.Attach(CreateKySpecification());
  spc->SetDocument(nullptr);
  EXPECT_EQ(spc->Store(0), E_FAIL); // not bound
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  spc->SetDocument(document);
  // Zero bytes count as no data, which is answered differently from the E_FAIL of a missing
  // document.
  EXPECT_EQ(spc->Store(0), SPC_S_NO_DATA);
  EXPECT_EQ(KYR_GetDocSpecificationWithoutCreate(nullptr), nullptr);
  EXPECT_TRUE(LogLines().empty());
  // A document that is gone.
  kytyp::CloseDocument(document_);
  // The specification stays bound to the closed document, so reading and writing both fail.
  EXPECT_EQ(spc->Store(0), E_FAIL);
  EXPECT_EQ(spc->Store(1), E_FAIL);
}

TEST_F(DocumentSpecificationTest, DataThatCannotBeReadIsNeitherEmptiedNorWrittenOver) {
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    HRESULT result;
  } cases[] = {
      // A chunk of a newer major version, with an empty body.
      {"newer", {0x0B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, static_cast<HRESULT>(0x8004BA1C)},
      // A chunk whose length runs past the data.
      {"damaged", {0x0B, 0x07, 0x00, 0x0D, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x01}, KYRSTM_E_CORRUPT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetNamedData(document_, kSpcDataName, c.bytes);
    EXPECT_EQ(KYR_GetDocSpecification(nullptr, false), nullptr);
    // LogLines hands out each line once. The count is therefore 1 here, 1 again after the second
    // getter, and 1 at the start of the next case.
    std::vector<std::u16string> logged = LogLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(u"cannot be read"), std::u16string::npos);
    EXPECT_EQ(KYR_GetDocSpecificationWithoutCreate(nullptr), nullptr);
    EXPECT_EQ(LogLines().size(), 1u);

    // A specification bound by hand keeps the failure and does not store over the data.
    MObjPtr<CKySpecification> spc;
    spc.Attach(CreateKySpecification());
    MComQIPtr<IKyDocument, &IID_IKyDocument> document;
    // The active document is the one SetUp made, so this binds to the bytes planted above.
    gpKyDocManager->getActiveDocument(document);
    spc->SetDocument(document);
    spc->Initialize();
    const HRESULT loaded = spc->Store(0);
    EXPECT_TRUE(FAILED(loaded));
    EXPECT_EQ(spc->GetLoadFailure(), loaded);
    // Writing now would replace the unread data with a specification that never loaded it. The
    // refusal returns the load's own code, and the bytes are compared to show that nothing was
    // written.
    EXPECT_EQ(spc->Store(1), loaded);
    EXPECT_EQ(*Data(kSpcDataName), c.bytes);
  }
}

TEST_F(DocumentSpecificationTest, EraseWithoutADocumentFails) {
  kytyp::CloseAllDocuments();
  EXPECT_EQ(KYR_EraseDocSpecification(nullptr), E_FAIL);
  // Checked before the getters run, so the log must hold the erase's line and no other.
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Error: cant get active doc while erase specification."});
  EXPECT_EQ(KYR_GetDocSpecification(nullptr, false), nullptr);
  EXPECT_EQ(KYR_GetDocSpecificationWithoutCreate(nullptr), nullptr);
}

// Both start from a document without data. Storing a writes one record, then storing b replaces
// the whole data with its zero records; nothing is merged, so c reads 0 and not 1.
TEST_F(DocumentSpecificationTest, TwoSpecificationsOfOneDocumentAreIndependentAndTheLastStoredWins) {
  MObjPtr<CKySpecification> a;
  a.Attach(GetDocSpecification(nullptr, false));
  MObjPtr<CKySpecification> b;
  b.Attach(GetDocSpecification(nullptr, false));
  a->AddRecord(-1);
  EXPECT_EQ(b->GetRecordCount(), 0);
  ASSERT_EQ(a->Store(1), S_OK);
  ASSERT_EQ(b->Store(1), S_OK);
  MObjPtr<CKySpecification> c;
  c.Attach(GetDocSpecification(nullptr, false));
  EXPECT_EQ(c->GetRecordCount(), 0);
}

} // namespace
