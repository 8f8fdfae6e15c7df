// The plug-in's frame: what KYRInit and KYRUnInit register by host, when the two commands are
// offered, the native-specification mode tests, the settings command's steps after OK, and the
// resource module around the commands.

#include "Frame/KySpecification.h"
#include "Frame/SpcEditorBridge.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcFields.h"
#include "Style/SpcStyleExports.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>

namespace {

struct InitCase {
  const char* what;
  int kind;
  int type;
  DWORD flags;
  std::vector<std::string> init;
};

TEST_F(FrameTest, InitAndUnInitRegisterByHost) {
  const InitCase cases[] = {
      {"drafting host",
       1,
       4096,
       0x400000,
       {"IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)",
        "IKyObjManager::registerClass({CF4A0C7D-316F-4387-9CE7-EF6D6CBFB578}, ptr, null, -1, null, 0x0)",
        "IKyObjManager::registerClass({00000001-0012-AAAA-AAAA-050B00000000}, ptr, \"Specification leader\", 240, "
        "\"SpcLeader\", 0x0)",
        "IKyObjManager::registerClass({54126939-D289-4148-91A6-9A04DA071315}, ptr, \"Specification entity\", -1, "
        "\"SpcEntity\", 0x0)",
        "IKyContext::addCommand(\"Specification\", 0x4)", "IKyContext::getHostType()", "IKy3dSite::isAvailable()",
        "IKyContext::addCommand(\"Position\", 0x4)", "IKyContext::addCommand(\"PosAlign\", 0x4)",
        "IKyContext::getHostKind()", "IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)"}},
      {"native without the settings bit",
       1,
       0x8000,
       0,
       {"IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)",
        "IKyObjManager::registerClass({CF4A0C7D-316F-4387-9CE7-EF6D6CBFB578}, ptr, null, -1, null, 0x0)",
        "IKyObjManager::registerClass({00000001-0012-AAAA-AAAA-050B00000000}, ptr, \"Specification leader\", 240, "
        "\"SpcLeader\", 0x0)",
        "IKyObjManager::registerClass({54126939-D289-4148-91A6-9A04DA071315}, ptr, \"Specification entity\", -1, "
        "\"SpcEntity\", 0x0)",
        "IKyContext::addCommand(\"Specification\", 0x4)", "IKyContext::getHostType()", "IKyContext::getHostFlags()",
        "IKyContext::addCommand(\"Position\", 0x4)", "IKyContext::addCommand(\"PosAlign\", 0x4)",
        "IKyContext::getHostKind()", "IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)"}},
      {"native with the settings bit, host kind 2",
       2,
       0x2000,
       0x400001,
       {"IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)",
        "IKyObjManager::registerClass({CF4A0C7D-316F-4387-9CE7-EF6D6CBFB578}, ptr, null, -1, null, 0x0)",
        "IKyObjManager::registerClass({00000001-0012-AAAA-AAAA-050B00000000}, ptr, \"Specification leader\", 240, "
        "\"SpcLeader\", 0x0)",
        "IKyObjManager::registerClass({54126939-D289-4148-91A6-9A04DA071315}, ptr, \"Specification entity\", -1, "
        "\"SpcEntity\", 0x0)",
        "IKyContext::addCommand(\"Specification\", 0x4)", "IKyContext::getHostType()", "IKyContext::getHostFlags()",
        "IKyContext::addCommand(\"specsettings\", 0x4)", "IKyContext::addCommand(\"Position\", 0x4)",
        "IKyContext::addCommand(\"PosAlign\", 0x4)", "IKyContext::getHostKind()"}},
  };
  const std::string add = "IKyContext::addEventsSink(ptr, 0x0, module:TabulonFrameTests)";
  const std::string remove = "IKyContext::removeEventsSink(ptr, 0x0)";
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostKind(c.kind);
    kytyp::SetHostType(c.type);
    kytyp::SetHostFlags(c.flags);
    kytyp::ClearHostCalls();
    // Host kind 1 answers the host's result of adding the host event sink (S_OK the first time);
    // other hosts get their kind back and no host event sink.
    const LONGLONG first = c.kind == 1 ? S_OK : c.kind;
    EXPECT_EQ(KYRInit(), first);
    EXPECT_EQ(Calls(), c.init);
    // Every init on host kind 1 adds the host event sink again (the parameter sink only once); the
    // host, holding it already, answers S_FALSE.
    KYRInit();
    const std::vector<std::string> again = Calls();
    EXPECT_EQ(std::count(again.begin(), again.end(), add), c.kind == 1 ? 1 : 0);
    if (c.kind == 1) {
      EXPECT_EQ(KYRInit(), S_FALSE);
      Calls();
    }
    // Uninit removes the parameter sink, then asks the kind; on host kind 1 it removes the host event
    // sink and answers the host's result: S_OK once, S_FALSE when it is no longer registered.
    std::vector<std::string> removed{remove, "IKyContext::getHostKind()"};
    if (c.kind == 1)
      removed.push_back(remove);
    EXPECT_EQ(KYRUnInit(), c.kind == 1 ? S_OK : c.kind);
    EXPECT_EQ(Calls(), removed);
    EXPECT_EQ(KYRUnInit(), c.kind == 1 ? S_FALSE : c.kind);
    EXPECT_EQ(Calls(), removed);
  }
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(g_strBottomRight)), u"Bottom/Right");
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(g_strDescending)), u"Descending");
}

// KYRUnInit removes the parameter sink and clears the flag that records it as registered. A flag
// left set after the removal (registered once per load, never cleared) would make the next
// KYRInit in the same load skip the registration: the parameter sink would stay unregistered
// and the style template picker of parameter 5042 would no longer open.
TEST_F(FrameTest, AnInitAfterAnUnInitRegistersTheParameterSinkAgain) {
  kytyp::SetHostKind(2); // no host event sink: the parameter sink is the only one
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    KYRInit();
    EXPECT_EQ(kytyp::EventSinks().size(), 1u);
    KYRUnInit();
    EXPECT_TRUE(kytyp::EventSinks().empty());
  }
}

TEST_F(FrameTest, TheSevenTextsInEachLanguage) {
  const struct {
    LANGID language;
    const char16_t* horizontal;
    const char16_t* ascending;
  } cases[] = {{1033, u"Horizontal", u"Ascending"},
               {1049, u"Горизонтально", u"По возрастанию"},
               {3082, u"Horizontal", u"Ascendente"}};
  for (const auto& c : cases) {
    kywin::SetUILanguage(c.language);
    KYRInit();
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(g_strHorizontal)), c.horizontal);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(g_strAscending)), c.ascending);
    KYRUnInit(); // each init is undone, so the next case (and test) starts unregistered
  }
}

TEST_F(FrameTest, CommandsAreOfferedOutsideTheNativeModeAndOnDrawings) {
  const struct {
    const char* what;
    int type;
    DWORD flags;
    int document; // 0 none, 1 drawing, 2 3D model
    bool enabled;
  } cases[] = {
      {"drafting host", 4096, 0x400000, 0, true},
      {"native without the bit", 0x8000, 0, 0, true},
      {"native with the bit, no document", 0x8000, 0x400000, 0, false},
      {"native with the bit, a drawing", 0x8000, 0x400000, 1, true},
      {"native with the bit, a 3D model", 0x8000, 0x400000, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::CloseAllDocuments();
    kytyp::SetHostType(c.type);
    kytyp::SetHostFlags(c.flags);
    if (c.document) {
      const kyrWorkID doc = kytyp::NewDocument(u"D");
      kytyp::SetDocumentModel(doc, c.document == 2, 4);
    }
    KyrSpecCmd spec(SpecificationCommand, u"Specification", 4);
    KyrSpecSettingsCmd settings(SpecSettingsCommand, u"specsettings", 4);
    EXPECT_EQ(spec.IsEnabled(), c.enabled);
    EXPECT_EQ(settings.IsEnabled(), c.enabled);
  }
}

TEST_F(FrameTest, NativeModeByHostTypeAndByTheDrawingsModel) {
  // Related documents: 0 none, else the model types of the related documents in order (-1: a
  // document that is no model, 99: a closed one).
  const struct {
    const char* what;
    int type;
    bool site;
    bool check;
    bool active;
    std::vector<int> related;
    bool native;
    bool documentHasNative;
  } cases[] = {
      {"0x2000 without documents", 0x2000, false, false, false, {}, true, false},
      {"0x8000", 0x8000, false, false, false, {}, true, false},
      {"0x100000", 0x100000, false, true, false, {}, true, false},
      {"0x4000 without a 3D model", 0x4000, false, true, true, {4}, false, false},
      {"0x4000, no active document", 0x4000, true, true, false, {}, false, false},
      {"0x4000, document not asked", 0x4000, true, false, true, {4}, false, false},
      {"0x4000 without bit 0x4000", 0x1000, true, true, true, {4}, false, false},
      {"platform assembly", 0x4000, true, true, true, {4}, true, true},
      {"first model of another type", 0x4000, true, true, true, {2, 4}, false, false},
      {"documents that are no model are skipped", 0x4000, true, true, true, {-1, 99, 4}, true, true},
      {"no related document", 0x4000, true, true, true, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::CloseAllDocuments();
    kytyp::SetHostType(c.type);
    kytyp::Set3dSiteAvailable(c.site);
    if (c.active) {
      std::vector<kyrWorkID> related;
      for (int type : c.related) {
        const kyrWorkID doc = kytyp::NewDocument(u"Model");
        if (type >= 0 && type != 99)
          kytyp::SetDocumentModel(doc, true, type);
        related.push_back(doc);
        if (type == 99)
          kytyp::CloseDocument(doc);
      }
      const kyrWorkID drawing = kytyp::NewDocument(u"Drawing");
      for (const kyrWorkID& id : related)
        kytyp::RelateDocument(drawing, id);
    }
    bool documentHasNative = true;
    EXPECT_EQ(IsNativeSpecificationMode(&documentHasNative, c.check), c.native);
    EXPECT_EQ(documentHasNative, c.documentHasNative);
    EXPECT_EQ(UsesNativeSpecification(c.check), c.native);
  }
}

TEST_F(FrameTest, ResourceTextsByIdAndAnUnknownId) {
  CString text;
  EXPECT_EQ(std::u16string(LoadResString(text, gTabulonModule, 57803).GetString()), u"Horizontal");
  EXPECT_TRUE(LoadResString(text, gTabulonModule, 9999).IsEmpty());
}

// ---- The settings command ----

class SettingsTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    kytyp::SetHostType(0x8000);
    document_ = kytyp::NewDocument(u"Drawing");
    spc_.Attach(GetDocSpecification(nullptr, false));
    ASSERT_TRUE(spc_);
  }
  void TearDown() override {
    spc_ = nullptr;
    FrameTest::TearDown();
  }
  int Writes() {
    int writes = 0;
    for (const std::string& call : Calls())
      writes += call.rfind("IKyDocument::writeNamedData(\"KYRSpecification\"", 0) == 0 ? 1 : 0;
    return writes;
  }
  MObjPtr<ISpecificationStyle> NewStyle(int type, int autoSort) {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(type);
    style->SetAutoSortOnOpen(autoSort);
    return style;
  }
  kyrWorkID document_;
  MObjPtr<CKySpecification> spc_;
};

TEST_F(SettingsTest, AWiringTypeLeavesExactlyOneMergeKey) {
  spc_->SetMergeToPageEnd(5, true);
  spc_->SetMergeToPageEndName(KyrStringW(u"Parts"), true);
  spc_->SetNewSheet(7, true);
  spc_->SetNewSheetName(KyrStringW(u"Others"), true);
  kytyp::ClearHostCalls();
  ApplyEditedStyle(spc_, NewStyle(SPC_DOC_WIRING, 0), SPC_DOC_SIMPLE, 0);
  EXPECT_EQ(spc_->GetDocumentType(), SPC_DOC_WIRING);
  EXPECT_TRUE(spc_->IsMergeToPageEnd(0x1FFFF));
  EXPECT_FALSE(spc_->IsMergeToPageEnd(5));
  EXPECT_FALSE(spc_->IsMergeToPageEndName(KyrStringW(u"Parts")));
  EXPECT_FALSE(spc_->IsNewSheet(7));
  EXPECT_FALSE(spc_->IsNewSheetName(KyrStringW(u"Others")));
  // Exactly one key: it goes when unmarked, and nothing else is left.
  spc_->SetMergeToPageEnd(0x1FFFF, false);
  EXPECT_FALSE(spc_->IsMergeToPageEnd(0x1FFFF));
  EXPECT_EQ(Writes(), 1);

  // The same type again keeps the sets.
  spc_->SetMergeToPageEnd(5, true);
  ApplyEditedStyle(spc_, NewStyle(SPC_DOC_WIRING, 0), SPC_DOC_WIRING, 0);
  EXPECT_TRUE(spc_->IsMergeToPageEnd(5));
  EXPECT_FALSE(spc_->IsMergeToPageEnd(0x1FFFF));
}

// The host's settings command names what the new document type's rules find, as the editor's
// settings do: group B reads two items under one Position as a fault group A did not.
TEST_F(SettingsTest, AnotherDocumentTypeNamesWhatItsRulesFind) {
  const struct {
    const char* name;
    int previous;
    int now;
    bool named;
  } cases[] = {{"group A to B", SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, true},
               {"group B kept", SPC_DOC_GROUP_B, SPC_DOC_GROUP_B, false},
               {"group B to A", SPC_DOC_GROUP_B, SPC_DOC_GROUP_A, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spc_->RemoveAllRecords();
    spc_->SetStyle(NewStyle(c.previous, 0));
    for (const char16_t* name : {u"Valve", u"Spindle"}) {
      const int record = spc_->AddRecord(-1);
      KYRVariant partition(static_cast<LONG>(3));
      KYRVariant position(static_cast<LONG>(3));
      KYRVariant text(name);
      spc_->SetRecordValue(record, SPC_FIELD_PARTITION, partition);
      spc_->SetRecordValue(record, SPC_FIELD_POSITION, position);
      spc_->SetRecordValue(record, SPC_FIELD_NAME, text);
    }
    kytyp::ClearHostCalls();
    ApplyEditedStyle(spc_, NewStyle(c.now, 0), c.previous, 0);
    const std::vector<std::string> calls = Calls();
    const std::string box = "IKyContext::showMessageBox(\"The specification was stored with faults; a change that "
                            "adds to them is not stored:\\nItems \\\"Valve\\\" (Position 3) and "
                            "\\\"Spindle\\\" (Position 3) stand under one Position in \\\"Parts\\\".\"";
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(box, 0) == 0; }),
        c.named ? 1 : 0)
        << ::testing::PrintToString(calls);
  }
}

TEST_F(SettingsTest, SwitchingAutoSortOnSortsAndNumbers) {
  const struct {
    int previous;
    int now;
    bool numbered;
  } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}, {2, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous * 10 + c.now);
    spc_->RemoveAllRecords();
    const int record = spc_->AddRecord(-1);
    KYRVariant partition(static_cast<LONG>(3)); // Parts: a numbered partition
    KYRVariant count(static_cast<LONG>(1));
    KYRVariant name(u"Bolt");
    spc_->SetRecordValue(record, SPC_FIELD_PARTITION, partition);
    spc_->SetRecordValue(record, SPC_FIELD_COUNT, count);
    spc_->SetRecordValue(record, SPC_FIELD_NAME, name);
    ApplyEditedStyle(spc_, NewStyle(SPC_DOC_SIMPLE, c.now), SPC_DOC_SIMPLE, c.previous);
    KYRVariant position;
    const bool has = spc_->GetRecordValue(record, SPC_FIELD_POSITION, position) && position.GetInt() > 0;
    EXPECT_EQ(has, c.numbered);
  }
}

TEST_F(SettingsTest, TheResourceModuleIsRestoredOnEveryExit) {
  const HINSTANCE mine = reinterpret_cast<HINSTANCE>(::GetModuleHandleW(u"KyTyp"));
  // Outside the native mode the command binds the editor from the plug-in beside this program,
  // which stays loaded; the test lets it go again, so later tests find the process as it was.
  const bool pluginLoaded = ::GetModuleHandleW(u"Tabulon.dll") != nullptr;
  const struct {
    const char* what;
    int type;
    bool document;
  } cases[] = {{"not native", 4096, true}, {"no document", 0x8000, false}, {"dialog cancelled", 0x8000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostType(c.type);
    if (!c.document)
      kytyp::CloseAllDocuments();
    AfxSetResourceHandle(mine);
    SpecSettingsCommand(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), mine);
    AfxSetResourceHandle(mine);
    SpecificationCommand(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), mine);
  }
  if (!pluginLoaded)
    if (const HMODULE plugin = ::GetModuleHandleW(u"Tabulon.dll"))
      ::FreeLibrary(plugin);
  EXPECT_EQ(::GetModuleHandleW(u"Tabulon.dll") != nullptr, pluginLoaded);
}

TEST_F(SettingsTest, WithoutTheEditorTheCommandsStoreNothing) {
  gTabulonModule = nullptr; // nothing beside it to bind
  // Nor a library loaded earlier in the process.
  kywin::SetModuleAbsent(u"Tabulon", true);
  kywin::ClearMessageBoxLog();
  kytyp::ClearHostCalls();
  SpecificationCommand(nullptr);
  EXPECT_EQ(Writes(), 0);
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Tabulon.dll can't be loaded.");
  SpcSelection selection;
  EXPECT_EQ(OpenSpecificationEditor(spc_, &selection, nullptr, nullptr), -1);
  EXPECT_EQ(spc_->Edit(KYRVariant(), 0), E_FAIL);
  EXPECT_EQ(Writes(), 0);
  kywin::SetModuleAbsent(u"Tabulon", false);
}

} // namespace

namespace {

TEST_F(FrameTest, TheDataSourceSheetIsMadeActive) {
  const KYRVariant none;
  const KYRVariant zero(static_cast<LONG>(0));
  const KYRVariant one(static_cast<LONG>(1));
  const KYRVariant text(u"1");
  // Per sheet: the property's value (none: the sheet lacks it); the first sheet is the active one.
  const struct {
    const char* what;
    std::vector<const KYRVariant*> sheets;
    bool answer;
    int active; // index of the active sheet afterwards
  } cases[] = {
      {"the active sheet is the source", {&one, &zero}, true, 0},
      {"a later sheet is", {&none, &zero, &one, &one}, true, 2},
      {"missing or 0 never", {&none, &zero}, false, 0},
      {"a text is no mark", {&text}, false, 0},
      {"no sheets", {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::CloseAllDocuments();
    const kyrWorkID doc = kytyp::NewDocument(u"Sheets");
    for (size_t i = 0; i < c.sheets.size(); ++i) {
      std::vector<std::pair<std::u16string, KYRVariant>> properties;
      if (!c.sheets[i]->IsEmpty())
        properties.emplace_back(u"Specification data source sheet", *c.sheets[i]);
      kytyp::AddSheet(doc, u"Sheet " + std::u16string(1, char16_t(u'1' + i)), properties);
    }
    EXPECT_EQ(ActivateDataSourceSheet(), c.answer);
    const std::vector<kytyp::SheetInfo> sheets = kytyp::Sheets(doc);
    for (size_t i = 0; i < sheets.size(); ++i)
      EXPECT_EQ(sheets[i].active, static_cast<int>(i) == c.active) << i;
  }
  kytyp::CloseAllDocuments();
  EXPECT_FALSE(ActivateDataSourceSheet());
}

} // namespace
