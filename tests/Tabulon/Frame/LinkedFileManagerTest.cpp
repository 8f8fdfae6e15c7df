// The linked-file manager on the host's documents: the main format of a document, the link of a
// file (its answers, what it opens and closes), the format-bound operations and the path check.

#include "Specification/LinkedFileManager.h"

#include "FrameTestSupport.h"

#include <KYRVariant.h>
#include <KyrDebug.h>
#include <KyEntity.h>
#include <KyGePoint3d.h>
#include <KyrPtr.h>
#include <VelmCtlTesting.h>
#include <kywin/testing.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The class id Assembly gives its two extra entities; CountLeaders answering 2 rests on it.
constexpr CLSID kLeader = {0x00000001, 0x0012, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The number lands in the 16-bit Data2, so ids stay distinct only below 65536. Formats take 1, 2,
// 3 and leaders 101 and 102, so the two groups do not collide.
kyrWorkID Id(unsigned n) {
  GUID guid{};
  guid.Data1 = 0x0000000F;
  guid.Data2 = static_cast<WORD>(n);
  return kyrWorkID(guid);
}

// "Author" is what makes the title block here: "Scale" is present either way and does not count as
// one, so the flag alone decides whether GetMainFormat can pick the format.
kytyp::FormatInfo Format(unsigned n, const char16_t* name, bool titleBlock) {
  kytyp::FormatInfo format;
  format.id = Id(n);
  format.name = name;
  format.fields = titleBlock ? std::vector<std::u16string>{u"Scale", u"Author"} : std::vector<std::u16string>{u"Scale"};
  return format;
}

// The smart pointer owns the reference, so a call such as getFormats(formats, Active(), 0, 1)
// keeps the document held until the whole expression ends.
MComQIPtr<IKyDocument, &IID_IKyDocument> Active() {
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  return document;
}

// A substring match: a bare "openDocument" finds the call with whatever arguments it had, while a
// longer text also pins the arguments. An empty log answers false.
bool Called(const std::vector<std::string>& calls, const std::string& what) {
  for (const std::string& call : calls)
    if (call.find(what) != std::string::npos)
      return true;
  return false;
}

// A plug-in entity a format can be viewed through; its own onEdit only counts, so that a call of
// the host's implementation is told apart from it.
constexpr CLSID kViewClass = {0x5E4F0038, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0x38, 0x01}};
class ViewedEntity final : public IKyEntity {
public:
  // Static because the object is created through CreateViewedEntity while ViewFile runs, so the
  // test has no pointer to ask. Each case sets it back to 0.
  static inline int ownEdits = 0;
  // Set by the constructor and compared by address only. It owns nothing, so it must not be
  // dereferenced after ViewFile has returned.
  static inline const IKyEntity* last = nullptr;
  ViewedEntity() { last = this; }
  // Both ids are the one the class is registered under, so the object agrees with the view class
  // written into the format.
  const GUID& getKindId() override { return kViewClass; }
  const IID& getClassId() override { return kViewClass; }
  HRESULT SaveData(IKyrStream*) override { return S_OK; }
  HRESULT LoadData(IKyrStream*, DWORD) override { return S_OK; }
  HRESULT onEdit(const KyGePoint3d&, long) override {
    ++ownEdits;
    return S_OK;
  }
};
HRESULT CreateViewedEntity(IUnknown** out) {
  *out = static_cast<IKyObject*>(new ViewedEntity);
  return S_OK;
}

class LinkedFiles : public FrameTest {
protected:
  // The base fixture comes up first, then the folder, then the drive that points at it. The tests
  // rely on all of it before they create a document.
  void SetUp() override {
    FrameTest::SetUp();
    // The process id keeps test processes running side by side out of each other's files, which
    // matters because TearDown deletes the whole folder.
    m_dir = fs::temp_directory_path() / ("tabulon-links-" + std::to_string(::getpid()));
    fs::create_directories(m_dir / "sub");
    // Drive C is the temporary folder, so C:\sub\asm.kyd and the file sub/asm.kyd below m_dir are
    // the same file.
    kywin::SetDrive(u'C', m_dir.u16string());
    // The plug-in itself answers the main format, as in the host.
    m_plugin = ::LoadLibraryW((fs::path(KY_BIN_DIR) / "Tabulon.so").u16string().c_str());
    // Opening a document gets its content from m_files, not from the bytes on disk. The path must
    // match the key exactly; one without an entry fails to open. The lambda holds this, so it must
    // be taken out before the fixture goes.
    kytyp::SetDocumentFileReader([this](const std::u16string& path, kytyp::DocumentImage& image, std::string&) {
      const auto it = m_files.find(path);
      if (it == m_files.end())
        return false;
      image = it->second;
      return true;
    });
  }
  // Undoes SetUp from the top: documents are closed while the plug-in is still loaded, the reader
  // that captures this is dropped next, and the base fixture goes last.
  void TearDown() override {
    kytyp::CloseAllDocuments();
    kytyp::SetDocumentFileReader(nullptr);
    // Null when the library could not be loaded; then there is nothing to free.
    if (m_plugin)
      ::FreeLibrary(m_plugin);
    fs::remove_all(m_dir);
    FrameTest::TearDown();
  }
  // A file on drive C that reads as the image.
  void File(const std::u16string& name, const kytyp::DocumentImage& image) {
    // Two spellings of one name: the copy gets forward slashes for the disk, while the map key
    // keeps its backslashes because the reader is asked with the drive path. "sub\asm.kyd" is
    // written to sub/asm.kyd and filed under C:\sub\asm.kyd.
    std::u16string posix = name;
    for (char16_t& c : posix)
      if (c == u'\\')
        c = u'/';
    // The text is a filler; the file exists to be found and to have a time. Its folder must exist
    // already, and SetUp makes only "sub": a stream into another folder would fail without a word.
    std::ofstream(m_dir / fs::path(posix)) << "document";
    m_files[u"C:\\" + name] = image;
  }
  // The active drawing, stored as C:\main.kyd.
  void MainDrawing() {
    // The new document becomes the active one, which the link tests then take as the base for
    // relative paths.
    const kyrWorkID id = kytyp::NewDocument(u"Specification drawing");
    kytyp::SetDocumentPath(id, u"C:\\main.kyd");
    // Only the file is written and no image is filed for it, since the document is already open
    // and does not have to be read.
    std::ofstream(m_dir / "main.kyd") << "document";
  }
  static kytyp::DocumentImage Assembly() {
    kytyp::DocumentImage image;
    image.title = u"Assembly";
    kytyp::FormatInfo format = Format(1, u"A3", true);
    // The line break inside the value is there to be dropped by GetProperty, and the empty
    // description makes GetPropertyCaption answer an empty string.
    format.properties.push_back({u"Designation", KYRVariant(u"АБВГ.123456.001\r\n СБ"), u""});
    format.properties.push_back({u"Weight", KYRVariant(2.5), u"Mass of the unit"});
    // Differs from the 0 that formats without a standard answer, so a 3 can only have come from
    // this format.
    format.standard = 3;
    image.formats.push_back(format);
    for (unsigned n : {1u, 2u}) {
      kytyp::EntityImage leader;
      leader.id = Id(100 + n);
      leader.classId = kLeader;
      image.entities.push_back(leader);
    }
    return image;
  }

  fs::path m_dir;
  HMODULE m_plugin = nullptr;
  // Keyed by the full drive path with backslashes, as File writes it and the reader looks it up.
  std::map<std::u16string, kytyp::DocumentImage> m_files;
};

// Each case builds a fresh document and names the start by index. In the last one the start is 1:
// neither 1 nor 0 has a title block, so the search goes on from the front and ends at 2.
TEST_F(LinkedFiles, TheMainFormatIsTheFirstWithATitleBlockFromTheStartBackwardsThenInOrder) {
  struct Case {
    std::vector<std::pair<const char16_t*, bool>> formats; // name, title block
    int start;                                             // index, -1 for none
    int expected;                                          // index, -1 for none
  };
  const Case cases[] = {
      {{{u"A3", false}, {u"A4", true}, {u"A4", false}}, 2, 1},  // found walking back
      {{{u"A3", true}, {u"A4", true}}, 1, 1},                   // the start itself
      {{{u"A3", false}, {u"A4", true}}, -1, 1},                 // no start: the first in order
      {{{u"A3", false}, {u"A4", false}, {u"A1", false}}, 2, 2}, // none: the start
      {{{u"A3", false}, {u"A4", false}}, -1, -1},
      {{{u"A3", false}, {u"A4", false}, {u"A1", true}}, 1, 2}, // behind the start, found in order
  };
  for (const Case& c : cases) {
    const kyrWorkID document = kytyp::NewDocument(u"Drawing");
    // Ids count from 1, so two sheets with the same name, such as the two A4 of the first case,
    // remain different formats.
    for (size_t i = 0; i < c.formats.size(); ++i)
      kytyp::AddFormat(document, Format(static_cast<unsigned>(i + 1), c.formats[i].first, c.formats[i].second));
    MComQIPtr<IKyDocument, &IID_IKyDocument> active = Active();
    KyrArray<IKyFormat*> formats;
    // A failed call must stop the test here, because the array is indexed with c.start right
    // after.
    ASSERT_EQ(gpKyFormatManager->getFormats(formats, active, 0, 1), S_OK);
    IKyFormat* found = nullptr;
    // The format handed back carries its own reference, released below in addition to the ones the
    // array holds.
    GetMainFormat(&found, active, c.start < 0 ? nullptr : formats[c.start]);
    if (c.expected < 0) {
      EXPECT_EQ(found, nullptr) << "start " << c.start;
    } else {
      ASSERT_NE(found, nullptr) << "start " << c.start;
      // Compares interface pointers, so a sheet with the right name at the wrong index still
      // fails.
      EXPECT_EQ(found, formats[c.expected]) << "start " << c.start;
      found->Release();
    }
    // The array holds plain pointers and releases nothing itself; every element has to be given
    // back before the documents are closed.
    for (int i = 0; i < formats.GetSize(); ++i)
      formats[i]->Release();
    kytyp::CloseAllDocuments();
  }
}

// The second case shows that a title block field counts behind another one too. A different case
// or a trailing space is enough to miss, so names are neither folded nor trimmed.
TEST_F(LinkedFiles, ATitleBlockIsOneOfFiveFieldNamesExactly) {
  const std::pair<std::vector<std::u16string>, bool> cases[] = {
      {{u"Author"}, true},  {{u"Scale", u"Approve"}, true}, {{u"NormControl"}, true},
      {{u"author"}, false}, {{u"Author "}, false},          {{}, false},
  };
  for (const auto& [fields, expected] : cases) {
    const kyrWorkID document = kytyp::NewDocument(u"Drawing");
    // The fields set by Format are replaced at once; the helper serves only for the id and the
    // name.
    kytyp::FormatInfo format = Format(1, u"A4", false);
    format.fields = fields;
    kytyp::AddFormat(document, format);
    KyrArray<IKyFormat*> formats;
    gpKyFormatManager->getFormats(formats, Active(), 0, 1);
    ASSERT_EQ(formats.GetSize(), 1);
    EXPECT_EQ(IsMainFormat(formats[0]), expected)
        << (fields.empty() ? "none" : std::string(fields[0].begin(), fields[0].end()));
    formats[0]->Release();
    kytyp::CloseAllDocuments();
  }
  EXPECT_FALSE(IsMainFormat(nullptr));
}

// The link is made to the third sheet, yet the answer starts with A3: the names run over the whole
// chain from its first sheet. A3, A4, A4 gives "A3,A4", with either value of the flag.
TEST_F(LinkedFiles, FormatNamesAreTheSheetsOfTheChainOnceEachInOrder) {
  const kyrWorkID document = kytyp::NewDocument(u"Drawing");
  kytyp::AddFormat(document, Format(1, u"A3", true));
  kytyp::AddFormat(document, Format(2, u"A4", false));
  kytyp::AddFormat(document, Format(3, u"A4", false));
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(new CLinkedFileManager);
  EXPECT_EQ(manager->GetFormatNames(false), KyrStringW()) << "no document";
  const kyrWorkID third = Id(3);
  // No path is given, so the active document is linked and the id picks the format in it.
  ASSERT_EQ(manager->Link(nullptr, nullptr, &third, false, false), LFM_LINKED);
  EXPECT_EQ(manager->GetFormatNames(false), KyrStringW(u"A3,A4"));
  EXPECT_EQ(manager->GetFormatNames(true), KyrStringW(u"A3,A4"));
  EXPECT_EQ(manager->GetStandard(), 0);
}

TEST_F(LinkedFiles, ALinkOpensTheFileOnceAndAnUnchangedFileNotAtAll) {
  MainDrawing();
  File(u"sub\\asm.kyd", Assembly());
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(new CLinkedFileManager);
  // Zero stands for no stored time, so the file has to be opened. Link then writes the time it
  // found, and that value drives the unchanged checks below.
  ULONGLONG time = 0;
  ASSERT_EQ(manager->Link(u"sub\\asm.kyd", &time, nullptr, true, false), LFM_LINKED);
  EXPECT_NE(time, 0u);
  ULONGLONG onDisk = 0;
  ASSERT_TRUE(ReadLinkedFileTime(u"C:\\sub\\asm.kyd", &onDisk));
  EXPECT_EQ(time, onDisk);
  EXPECT_EQ(KyrStringW(manager->GetPath()), KyrStringW(u"C:\\sub\\asm.kyd"));
  // The log escapes backslashes once and the C++ literal escapes them again, hence four for each
  // one in the path.
  EXPECT_TRUE(Called(Calls(), "IKyDocManager::openDocument(\"C:\\\\sub\\\\asm.kyd\", 0, 1)"));
  EXPECT_EQ(kytyp::Documents().size(), 2u);
  EXPECT_EQ(kytyp::DocumentPath(*kytyp::ActiveDocument()), u"C:\\main.kyd") << "opened without activating";

  // The same path and time again: linked, nothing reopened.
  EXPECT_EQ(manager->Link(u"sub\\asm.kyd", &time, nullptr, true, false), LFM_LINKED);
  // Holds only because Calls hands out what was logged since it was last asked; the first opening
  // was taken by the check above.
  EXPECT_FALSE(Called(Calls(), "openDocument"));

  // The properties come from the main format: line breaks dropped, captions, leaders, standard.
  KYRVariant value;
  ASSERT_TRUE(manager->GetProperty(u"Designation", value));
  EXPECT_EQ(value.ToString(), KyrStringW(u"АБВГ.123456.001 СБ"));
  EXPECT_FALSE(manager->GetProperty(u"Nothing", value));
  // The value still held the designation from the lookup before, so a failed lookup must clear it
  // and not leave the old answer standing.
  EXPECT_TRUE(value.IsEmpty());
  ASSERT_TRUE(manager->GetPropertyByCaption(u"Mass of the unit", value));
  EXPECT_EQ(value.GetDouble(), 2.5);
  // Captions are matched with their case: a small first letter is enough to miss.
  EXPECT_FALSE(manager->GetPropertyByCaption(u"mass of the unit", value));
  EXPECT_EQ(manager->GetPropertyCaption(u"Weight"), KyrStringW(u"Mass of the unit"));
  EXPECT_EQ(manager->GetPropertyCaption(u"Designation"), KyrStringW());
  KyrArray<KyrStringW> names;
  ASSERT_TRUE(manager->GetPropertyNames(names));
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[1], KyrStringW(u"Weight"));
  EXPECT_EQ(manager->CountLeaders(), 2);
  EXPECT_EQ(manager->GetStandard(), 3);

  // A new manager with the stored time: the file has not changed, nothing is opened.
  MObjPtr<CLinkedFileManager> second;
  second.Attach(new CLinkedFileManager);
  // The answer differs from the first manager's: that one still had its document, while this one
  // has only a matching time and so nothing to link to.
  EXPECT_EQ(second->Link(u"sub\\asm.kyd", &time, nullptr, true, false), LFM_UNCHANGED);
  EXPECT_FALSE(Called(Calls(), "openDocument"));
  // LFM_UNCHANGED leaves the manager without a document, so questions about the content get empty
  // answers. A caller must keep what it read earlier.
  EXPECT_EQ(second->CountLeaders(), 0);

  // The manager opened the document, so dropping the link closes it.
  manager->Unlink();
  EXPECT_EQ(kytyp::Documents().size(), 1u);
  EXPECT_EQ(KyrStringW(manager->GetPath()), KyrStringW());
}

TEST_F(LinkedFiles, UnlinkLeavesADocumentThatWasOpenBefore) {
  MainDrawing();
  File(u"asm.kyd", Assembly());
  IKyDocument* open = nullptr;
  ASSERT_EQ(gpKyDocManager->openDocument(u"C:\\asm.kyd", 0, 1, &open), S_OK);
  // Only the test's reference goes; the document stays open in the host, as the count of two below
  // shows.
  open->Release();
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(new CLinkedFileManager);
  ASSERT_EQ(manager->Link(u"asm.kyd", nullptr, nullptr, true, false), LFM_LINKED);
  EXPECT_EQ(kytyp::Documents().size(), 2u) << "the open document is taken, not a second copy";
  manager->Unlink();
  EXPECT_EQ(kytyp::Documents().size(), 2u);
  EXPECT_FALSE(Called(Calls(), "IKyDocument::close"));
}

// The cases fail at different stages: no file, a folder, a device name, a document without a main
// format and an empty path. Only the fourth gets as far as being opened, and that one must be
// closed again.
TEST_F(LinkedFiles, WhatCannotBeLinkedAnswersMinusTwoAndKeepsNothingOpen) {
  MainDrawing();
  kytyp::DocumentImage plain; // a drawing without formats: no main format
  File(u"plain.kyd", plain);
  // The path exists and has the right extension but is a folder, so checking for existence alone
  // would let it through.
  fs::create_directories(m_dir / "folder.kyd");
  struct Case {
    const char16_t* path;
    bool opened; // the file was a document the host opened
  };
  const Case cases[] = {
      {u"missing.kyd", false}, {u"folder.kyd", false}, {u"NUL", false}, {u"plain.kyd", true}, {u"", false}};
  for (const Case& c : cases) {
    MObjPtr<CLinkedFileManager> manager;
    manager.Attach(new CLinkedFileManager);
    // An arbitrary value that must survive: a failed link may not overwrite the caller's stored
    // time, or the next comparison would be made against a wrong one.
    ULONGLONG time = 7;
    EXPECT_EQ(manager->Link(c.path, &time, nullptr, true, false), LFM_FAILED) << std::string(c.path, c.path + 3);
    // Taken once and kept, because asking Calls a second time would no longer show the same
    // entries.
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Called(calls, "openDocument"), c.opened) << std::string(c.path, c.path + 3);
    EXPECT_EQ(Called(calls, "IKyDocument::close"), c.opened) << "a document opened for the link is closed again";
    EXPECT_EQ(kytyp::Documents().size(), 1u);
    EXPECT_EQ(time, 7u);
    EXPECT_EQ(KyrStringW(manager->GetPath()), KyrStringW());
  }
}

TEST_F(LinkedFiles, ANativeHostLinksNoFileAndTheActiveDocumentWithoutAFormat) {
  MainDrawing();
  File(u"asm.kyd", Assembly());
  // From here a link with a path answers LFM_UNCHANGED and opens nothing, although the same file
  // would link under the default host type.
  kytyp::SetHostType(32768);
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(new CLinkedFileManager);
  EXPECT_EQ(manager->Link(u"asm.kyd", nullptr, nullptr, true, false), LFM_UNCHANGED);
  EXPECT_FALSE(Called(Calls(), "openDocument"));
  KyrStringW path(u"asm.kyd");
  EXPECT_FALSE(manager->LinkFile(path));

  // Without a path the active document is kept even without a format; its named parameters
  // answer, "Assembly Designation" from the native side's current document.
  kytyp::SetNamedParam(*kytyp::ActiveDocument(), u"Designation", KYRVariant(u"АБВГ.000001.002"));
  kytyp::SetNativeCurrentDocument(*kytyp::ActiveDocument());
  // The last argument is true here and false in the other tests. The drawing has no format, and
  // the link still succeeds.
  ASSERT_EQ(manager->Link(nullptr, nullptr, nullptr, false, true), LFM_LINKED);
  KYRVariant value;
  ASSERT_TRUE(manager->GetProperty(u"Assembly Designation", value));
  EXPECT_EQ(value.ToString(), KyrStringW(u"АБВГ.000001.002"));
  KyrArray<KyrStringW> names;
  ASSERT_TRUE(manager->GetPropertyNames(names));
  EXPECT_EQ(names.GetSize(), 1);
  manager->Unlink();
  EXPECT_EQ(kytyp::Documents().size(), 1u) << "the active document is never closed";
}

TEST_F(LinkedFiles, FormatOperationsWithoutAFormatReportAndAnswerFalse) {
  MainDrawing();
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(new CLinkedFileManager);
  // The counter is global and other code may have raised it already, so the test measures the
  // increase: one for SetMass and one for ViewFile.
  const LONG errors = gKyCoreErrorCount;
  EXPECT_FALSE(manager->SetMass(5.0));
  EXPECT_FALSE(manager->ViewFile());
  EXPECT_EQ(gKyCoreErrorCount, errors + 2);

  // With the active document's main format: the mass is written; the stand-in shows no format.
  kytyp::AddFormat(*kytyp::ActiveDocument(), Format(1, u"A3", true));
  // The active document is linked without a path, so SetMass writes into the format just added.
  ASSERT_EQ(manager->Link(nullptr, nullptr, nullptr, true, false), LFM_LINKED);
  EXPECT_TRUE(manager->SetMass(5.0));
  const std::vector<kytyp::FormatInfo> formats = kytyp::Formats(*kytyp::ActiveDocument());
  // Format starts with no properties, so the single one found was created by SetMass.
  ASSERT_EQ(formats[0].properties.size(), 1u);
  EXPECT_EQ(formats[0].properties[0].name, u"Mass");
  EXPECT_EQ(formats[0].properties[0].value.GetDouble(), 5.0);
  // Emptied first so that the single box counted below belongs to this ViewFile.
  kywin::ClearMessageBoxLog();
  EXPECT_FALSE(manager->ViewFile());
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Can't view file");
}

TEST_F(LinkedFiles, AFormatIsViewedThroughTheHostsEditOfItsViewObject) {
  ASSERT_EQ(gpKyObjManager->registerClass(kViewClass, CreateViewedEntity, nullptr, -1, u"Viewed", 0), S_OK);
  // Differs from kViewClass in the last byte only and is not registered by this test, so the
  // object cannot be created.
  const CLSID unregistered = {0x5E4F0038, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0x38, 0x02}};
  struct Case {
    const char* what;
    CLSID viewClass;
    bool viewed;
  };
  const Case cases[] = {
      {"a registered view class", kViewClass, true},
      {"no view object", CLSID{}, false},
      {"a view class nobody registered", unregistered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Done inside the loop because each case ends by closing all documents, the drawing included.
    MainDrawing();
    kytyp::FormatInfo format = Format(1, u"A3", true);
    format.viewClass = c.viewClass;
    kytyp::AddFormat(*kytyp::ActiveDocument(), format);
    MObjPtr<CLinkedFileManager> manager;
    manager.Attach(new CLinkedFileManager);
    ASSERT_EQ(manager->Link(nullptr, nullptr, nullptr, true, false), LFM_LINKED);
    kywin::ClearMessageBoxLog();
    // Every log and counter is reset after Link, so what is read afterwards comes from ViewFile
    // alone, and last cannot point to the entity of an earlier case.
    velmctl::ResetEntityCalls();
    ViewedEntity::ownEdits = 0;
    ViewedEntity::last = nullptr;
    EXPECT_EQ(manager->ViewFile(), c.viewed);
    const std::vector<velmctl::EntityCall> calls = velmctl::EntityCalls();
    const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
    EXPECT_EQ(ViewedEntity::ownEdits, 0) << "the host's edit runs, not the entity's own";
    if (c.viewed) {
      // The host's edit request on a new object of the class, at the origin, with the flag
      // 0x80000000; no message.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].operation, "onEdit");
      ASSERT_NE(ViewedEntity::last, nullptr);
      EXPECT_EQ(calls[0].entity, ViewedEntity::last);
      EXPECT_EQ(calls[0].point[0], 0.0);
      EXPECT_EQ(calls[0].point[1], 0.0);
      EXPECT_EQ(calls[0].point[2], 0.0);
      // Where long has 64 bits, a flag with the top bit set can arrive sign-extended as
      // 0xFFFFFFFF80000000. The mask compares the low 32 bits and gives the same result on either
      // width.
      EXPECT_EQ(static_cast<unsigned long>(calls[0].flags) & 0xFFFFFFFFul, 0x80000000ul);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_TRUE(calls.empty());
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, u"Can't view file");
      EXPECT_EQ(boxes[0].type, 48u);
    }
    // The manager goes before the documents, so it does not keep a linked document that is closed
    // under it.
    manager.Release();
    kytyp::CloseAllDocuments();
  }
}

// Beyond the result, the test looks at how the host was asked: one leading backslash still counts
// as relative, two or a drive letter as absolute.
TEST_F(LinkedFiles, APathIsAbsoluteWithADriveOrTwoBackslashesAndStaysRelativeOtherwise) {
  MainDrawing();
  File(u"sub\\asm.kyd", Assembly());
  struct Case {
    const char16_t* path;
    int relative; // what the host is asked with
    bool found;
    // Null where the resulting path is not checked.
    const char16_t* resolved;
  };
  const Case cases[] = {
      {u"sub\\asm.kyd", 1, true, u"sub\\asm.kyd"},
      {u"C:\\sub\\asm.kyd", 0, true, u"C:\\sub\\asm.kyd"},
      {u"\\\\server\\share\\asm.kyd", 0, false, nullptr},
      {u"\\sub\\asm.kyd", 1, true, nullptr}, // from the root of the active document's drive
      {u"sub\\none.kyd", 1, false, nullptr},
  };
  for (const Case& c : cases) {
    KyrStringW path(c.path);
    // Neither 0 nor 1; the expected flag is read from the arguments of the host call, not from
    // this variable.
    int relative = -1;
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, c.path); // the user keeps the offered path
    EXPECT_EQ(ResolveLinkPath(path, &relative), c.found) << std::string(c.path, c.path + 6);
    bool asked = false;
    // Taking the calls also empties the log, so each case sees only its own.
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyDocManager::findDocument") {
        asked = true;
        EXPECT_EQ(call.args[1], c.relative ? u"1" : u"0");
        EXPECT_EQ(call.args[2], u"3") << "the active document has a path";
      }
    // Without this a case in which the host was not asked at all would pass, as the checks inside
    // the loop would not run.
    EXPECT_TRUE(asked);
    if (c.found && c.resolved) {
      EXPECT_EQ(path, KyrStringW(c.resolved));
    }
  }
}

// On this host a path from the root ("/home/...") is absolute, as a drive's is: the host is asked
// for it as it stands, not for a path below the active document's folder.
TEST_F(LinkedFiles, APathFromTheRootIsAskedForAsAbsolute) {
  MainDrawing();
  KyrStringW path(u"/nowhere/asm.kyd");
  int relative = -1;
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/nowhere/asm.kyd");
  // The result is left alone; the test is about the question put to the host, asked exactly once
  // and with the relative flag at 0.
  ResolveLinkPath(path, &relative);
  int asked = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IKyDocManager::findDocument") {
      ++asked;
      EXPECT_EQ(call.args[1], u"0");
    }
  EXPECT_EQ(asked, 1);
}

// The host's dialog offers the path it is given; the file the user chooses comes back, relative
// to the active drawing when the start was; a cancel or a missing file links nothing.
TEST_F(LinkedFiles, TheUserChoosesTheFileInTheHostsDialog) {
  File(u"sub\\asm.kyd", Assembly());
  File(u"other.kyd", Assembly());
  struct Case {
    bool drawingHasPath;
    const char16_t* start;
    // Set against the expected outcome in two cases, 0 in and 1 out and the reverse, so a flag
    // handed back untouched would be noticed.
    int relativeIn;
    std::optional<std::u16string> chosen; // none: cancelled
    bool linked;
    const char16_t* result; // the path afterwards when linked
    int relativeOut;
  };
  const Case cases[] = {
      {true, u"", 0, u"C:\\sub\\asm.kyd", true, u"C:\\sub\\asm.kyd", 0},
      {true, u"other.kyd", 0, u"C:\\sub\\asm.kyd", true, u"sub\\asm.kyd", 1}, // a relative start stays relative
      {true, u"C:\\other.kyd", 0, u"sub\\asm.kyd", true, u"C:\\sub\\asm.kyd", 0},
      {true, u"other.kyd", 1, std::nullopt, false, nullptr, 0},
      {true, u"", 0, u"C:\\sub\\missing.kyd", false, nullptr, 0},
      {false, u"", 1, u"C:\\other.kyd", true, u"C:\\other.kyd", 0}, // nothing to be relative to
  };
  for (const Case& c : cases) {
    // The document of the previous case goes first, so the new one, with or without a path, is
    // what a relative path is measured against.
    kytyp::CloseAllDocuments();
    const kyrWorkID id = kytyp::NewDocument(u"Specification drawing");
    if (c.drawingHasPath)
      kytyp::SetDocumentPath(id, u"C:\\main.kyd");
    const std::string label = std::string(c.start, c.start + std::char_traits<char16_t>::length(c.start));
    if (c.chosen)
      kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, *c.chosen);
    else
      kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
    KyrStringW path(c.start);
    int relative = c.relativeIn;
    EXPECT_EQ(ResolveLinkPath(path, &relative), c.linked) << label;
    // After a cancel or a missing file only the result counts; path and flag are not checked then.
    if (c.linked) {
      EXPECT_EQ(path, KyrStringW(c.result)) << label;
      EXPECT_EQ(relative, c.relativeOut) << label;
    }
    // Drops the calls of this case so they do not pile up into the next.
    kytyp::TakeHostCalls();
  }
}

} // namespace
