// The database browser's choosing dialog and new folder entries: choices answered in order,
// an entry made in a folder opened by handle, linked to a node, stored and read back, opened
// through its link, removed by id, and the refusals the host may answer.
#include <KyDbTypes.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named: the test sources are compiled a few to a unit.
namespace db_browser_entries {

constexpr ULONGLONG kTube = 0x5001;      // an element in the catalogue folder "Parts"
constexpr ULONGLONG kOther = 0x5002;     // another one
constexpr ULONGLONG kBrowserOnly = 0x77; // a browser node that is no folder element
constexpr ULONGLONG kFirstNew = 0xE0001; // the first id a new entry takes

std::u16string U16(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

template <class T> MObjPtr<T> Owned(T* p) {
  MObjPtr<T> held;
  held.Attach(p);
  return held;
}

std::u16string NameOf(IKyDbNode* node) {
  KyrStringW name;
  return node && SUCCEEDED(node->getName(&name)) ? U16(name) : u"<none>";
}

ULONGLONG IdOf(IKyDbNode* node) {
  DbId id;
  return node && SUCCEEDED(node->getId(&id)) ? id.AsBits() : 0;
}

std::u16string TextOf(IKyDbNode* node) {
  IDBElement* element = nullptr;
  if (!node || FAILED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) || !element)
    return u"<no element>";
  KyrStringW text;
  element->getText(&text);
  element->Release();
  return U16(text);
}

// The ids of the folder's elements, in order.
std::vector<ULONGLONG> ElementsOf(const std::u16string& path) {
  std::vector<ULONGLONG> ids;
  for (const kytyp::DbElementImage& element : kytyp::DbElements())
    if (element.folder == path)
      ids.push_back(element.id);
  return ids;
}

std::vector<std::string> CallsOf(const std::string& name) {
  std::vector<std::string> calls;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == name)
      calls.push_back(kytyp::FormatHostCall(call));
  return calls;
}

class DbBrowserEntries : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Catalogue", 0));
    ASSERT_TRUE(kytyp::AddDbFolder(u"Route", u"Route tubes", 1));
    ASSERT_TRUE(kytyp::AddDbElement(Element(kTube, u"Parts", u"GOST 8732-78", u"Seamless hot-rolled")));
    ASSERT_TRUE(kytyp::AddDbElement(Element(kOther, u"Parts", u"GOST 3262-75", u"")));
    ASSERT_TRUE(kytyp::AddDbElement(Element(0x6001, u"Route", u"held", u"already here")));
    kytyp::AddBrowserNode(u"Loose node", kytyp::DbIdFromBits(kBrowserOnly));
    kytyp::ClearHostCalls();
  }
  void TearDown() override { kytyp::ResetHost(); }

  static kytyp::DbElementImage Element(ULONGLONG id, const std::u16string& folder, const std::u16string& name,
                                       const std::u16string& text) {
    kytyp::DbElementImage e;
    e.id = id;
    e.folder = folder;
    e.name = name;
    e.text = text;
    e.stamp = id + 1;
    return e;
  }

  // The "Route" folder as a page finds it: by the handle it answered once.
  static MObjPtr<IKyDbFolder> RouteFolder() {
    MObjPtr<IKyDbFolder> byPath = Owned(gpKyBrowser->openPath(u"Route", 0, 0));
    if (!byPath)
      return {};
    MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeByHandle(byPath->getHandle()));
    IKyDbFolder* folder = nullptr;
    if (!node || FAILED(node->QueryInterface(IID_IKyDbFolder, reinterpret_cast<void**>(&folder))))
      return {};
    return Owned(folder);
  }

  static MObjPtr<IKyDbNode> Open(ULONGLONG id, DWORD flags) {
    return Owned(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(id), flags));
  }

  // A stored entry of "Route" linked to the node; its id, or 0 when a step failed.
  static ULONGLONG AddLinked(ULONGLONG target) {
    MObjPtr<IKyDbFolder> folder = RouteFolder();
    MObjPtr<IKyDbNode> node = Open(target, 0);
    MObjPtr<IKyDbNode> entry = folder ? Owned(folder->createNode()) : MObjPtr<IKyDbNode>();
    if (!entry || !node || gpKyBrowser->linkNodes(entry, node) != S_OK || entry->update() != S_OK)
      return 0;
    return IdOf(entry);
  }
};

// The choosing dialog answers the queued choices one call at a time: every chosen id that is
// a node (an element, a browser node), in order; ids of nothing are left out.
TEST_F(DbBrowserEntries, ChoicesAreAnsweredInOrderAndUnknownIdsLeftOut) {
  struct Case {
    const char* name;
    std::vector<ULONGLONG> queued; // empty: cancelled
    HRESULT result;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {"two elements and a browser node",
       {kOther, kTube, kBrowserOnly},
       S_OK,
       {u"GOST 3262-75", u"GOST 8732-78", u"Loose node"}},
      {"an unknown id among them", {0x9999, kTube}, S_OK, {u"GOST 8732-78"}},
      {"only unknown ids", {0x9999}, S_FALSE, {}},
      {"cancelled", {}, S_FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DbId> ids;
    for (ULONGLONG id : c.queued)
      ids.push_back(kytyp::DbIdFromBits(id));
    kytyp::PushBrowseAnswers(ids);
    BrowserRequest request;
    KyrArray<IKyDbNode*> chosen;
    EXPECT_EQ(gpKyBrowser->openNodeByName(&request, &chosen), c.result);
    std::vector<std::u16string> names;
    for (int i = 0; i < chosen.GetSize(); ++i) {
      names.push_back(NameOf(chosen[i]));
      chosen[i]->Release();
    }
    EXPECT_EQ(names, c.names);
  }
  // Nothing queued: the user chose nothing.
  BrowserRequest request;
  KyrArray<IKyDbNode*> chosen;
  EXPECT_EQ(gpKyBrowser->openNodeByName(&request, &chosen), S_FALSE);
  EXPECT_EQ(chosen.GetSize(), 0);
  EXPECT_EQ(gpKyBrowser->openNodeByName(nullptr, &chosen), E_POINTER);
}

// An entry belongs to its folder only once linked and stored; it then reads as the linked
// node's name and text under its own new id, at the end of the folder.
TEST_F(DbBrowserEntries, ALinkedEntryIsStoredAtTheEndOfItsFolder) {
  MObjPtr<IKyDbFolder> folder = RouteFolder();
  ASSERT_TRUE(folder);
  MObjPtr<IKyDbNode> entry = Owned(folder->createNode());
  ASSERT_TRUE(entry);
  EXPECT_EQ(IdOf(entry), kFirstNew);
  EXPECT_EQ(entry->update(), E_FAIL) << "an entry linked to nothing is not stored";
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001}));

  MObjPtr<IKyDbNode> tube = Open(kTube, 0);
  ASSERT_EQ(gpKyBrowser->linkNodes(entry, tube), S_OK);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001})) << "linked, not yet stored";
  ASSERT_EQ(entry->update(), S_OK);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001, kFirstNew}));
  EXPECT_EQ(entry->update(), S_OK) << "stored again: nothing more to do";
  EXPECT_EQ(ElementsOf(u"Route").size(), 2u);

  EXPECT_EQ(NameOf(entry), u"GOST 8732-78");
  EXPECT_EQ(TextOf(entry), u"Seamless hot-rolled");
  EXPECT_EQ(kytyp::DbElementLink(kFirstNew), std::optional<ULONGLONG>(kTube));
  EXPECT_EQ(kytyp::DbElementLink(kTube), std::nullopt);
  EXPECT_EQ(gpKyBrowser->linkNodes(entry, Open(kOther, 0)), E_INVALIDARG) << "a stored entry keeps its link";

  // Opened by its own id the entry is a folder element; with 4096 it opens the linked node.
  MObjPtr<IKyDbNode> own = Open(kFirstNew, 0);
  EXPECT_EQ(IdOf(own), kFirstNew);
  EXPECT_EQ(NameOf(own), u"GOST 8732-78");
  EXPECT_EQ(TextOf(own), u"Seamless hot-rolled");
  EXPECT_EQ(IdOf(Open(kFirstNew, kKyOpenLinked)), kTube);
  EXPECT_EQ(IdOf(Open(kTube, kKyOpenLinked)), kTube) << "no link: the node itself";

  EXPECT_EQ(CallsOf("IKyBrowser::linkNodes"), (std::vector<std::string>{"IKyBrowser::linkNodes(0xE0001, 0x5001)",
                                                                        "IKyBrowser::linkNodes(0xE0001, 0x5002)"}));
}

// New ids pass over every id in use and are not given twice, stored or not; a link to a link
// leads on to its node; a browser node without text gives an empty comment.
TEST_F(DbBrowserEntries, NewIdsAreFreshAndLinksLeadThrough) {
  ASSERT_TRUE(kytyp::AddDbElement(Element(kFirstNew, u"Parts", u"taken", u"")));
  kytyp::AddBrowserNode(u"taken too", kytyp::DbIdFromBits(kFirstNew + 1));
  MObjPtr<IKyDbFolder> folder = RouteFolder();
  ASSERT_TRUE(folder);
  MObjPtr<IKyDbNode> unused = Owned(folder->createNode());
  EXPECT_EQ(IdOf(unused), kFirstNew + 2);

  const ULONGLONG first = AddLinked(kBrowserOnly);
  EXPECT_EQ(first, kFirstNew + 3);
  EXPECT_EQ(NameOf(Open(first, 0)), u"Loose node");
  EXPECT_EQ(TextOf(Open(first, 0)), u"");
  const ULONGLONG second = AddLinked(first);
  EXPECT_EQ(second, kFirstNew + 4);
  EXPECT_EQ(IdOf(Open(second, kKyOpenLinked)), kBrowserOnly);
}

// What linkNodes refuses, and an injected refusal: the entry stays unlinked and unstored.
TEST_F(DbBrowserEntries, RefusedLinksLeaveTheEntryOutOfTheFolder) {
  MObjPtr<IKyDbFolder> folder = RouteFolder();
  ASSERT_TRUE(folder);
  MObjPtr<IKyDbNode> tube = Open(kTube, 0);
  MObjPtr<IKyDbNode> entry = Owned(folder->createNode());
  ASSERT_TRUE(entry);
  EXPECT_EQ(gpKyBrowser->linkNodes(nullptr, tube), E_POINTER);
  EXPECT_EQ(gpKyBrowser->linkNodes(entry, nullptr), E_POINTER);
  EXPECT_EQ(gpKyBrowser->linkNodes(Open(kOther, 0), tube), E_INVALIDARG) << "an element is no new entry";
  EXPECT_EQ(gpKyBrowser->linkNodes(folder, tube), E_INVALIDARG) << "a folder is no new entry";

  kytyp::FailCall("IKyBrowser::linkNodes", 1, E_FAIL);
  EXPECT_EQ(gpKyBrowser->linkNodes(entry, tube), E_FAIL);
  EXPECT_EQ(entry->update(), E_FAIL);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001}));
  // The refusal was for one call: the next link takes.
  EXPECT_EQ(gpKyBrowser->linkNodes(entry, tube), S_OK);
  EXPECT_EQ(entry->update(), S_OK);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001, kFirstNew}));
}

// A folder gone before the entry is stored takes nothing; a gone folder makes no entries.
TEST_F(DbBrowserEntries, AnEntryOfAGoneFolderIsNotStored) {
  MObjPtr<IKyDbFolder> folder = RouteFolder();
  ASSERT_TRUE(folder);
  MObjPtr<IKyDbNode> entry = Owned(folder->createNode());
  ASSERT_TRUE(entry);
  ASSERT_EQ(gpKyBrowser->linkNodes(entry, Open(kTube, 0)), S_OK);
  std::vector<kytyp::DbFolderImage> folders = kytyp::DbFolders();
  std::vector<kytyp::DbElementImage> elements = kytyp::DbElements();
  folders.erase(folders.begin() + 1);
  elements.pop_back();
  ASSERT_TRUE(kytyp::SetDbFolders(folders, elements));
  EXPECT_EQ(entry->update(), E_FAIL);
  EXPECT_EQ(kytyp::DbElements().size(), 2u);
  EXPECT_FALSE(Owned(folder->createNode()));
}

// Removal by id takes the element and its link; what is no folder element, and an injected
// refusal, leave the database as it was.
TEST_F(DbBrowserEntries, RemovalTakesTheElementAndItsLinkOrNothing) {
  const ULONGLONG added = AddLinked(kTube);
  ASSERT_EQ(added, kFirstNew);

  kytyp::FailCall("IKyBrowser::removeNode", 1, E_FAIL);
  EXPECT_EQ(gpKyBrowser->removeNode(Open(added, 0)), E_FAIL);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001, added}));
  EXPECT_EQ(kytyp::DbElementLink(added), std::optional<ULONGLONG>(kTube));

  EXPECT_EQ(gpKyBrowser->removeNode(nullptr), E_POINTER);
  EXPECT_EQ(gpKyBrowser->removeNode(Open(kBrowserOnly, 0)), E_FAIL) << "no folder element";
  MObjPtr<IKyDbFolder> folder = RouteFolder();
  EXPECT_EQ(gpKyBrowser->removeNode(folder), E_FAIL) << "a folder is no element";
  EXPECT_EQ(kytyp::DbElements().size(), 4u);

  MObjPtr<IKyDbNode> entry = Open(added, 0);
  EXPECT_EQ(gpKyBrowser->removeNode(entry), S_OK);
  EXPECT_EQ(ElementsOf(u"Route"), (std::vector<ULONGLONG>{0x6001}));
  EXPECT_EQ(kytyp::DbElementLink(added), std::nullopt);
  EXPECT_FALSE(Open(added, kKyOpenLinked));
  EXPECT_TRUE(Open(kTube, 0)) << "the linked node stays";
  EXPECT_EQ(gpKyBrowser->removeNode(entry), E_FAIL) << "removed already";
  EXPECT_EQ(CallsOf("IKyBrowser::removeNode").back(), "IKyBrowser::removeNode(0xE0001)");
}

// The database read again keeps the links of the entries still in it.
TEST_F(DbBrowserEntries, LinksOutliveTheDatabaseReadAgain) {
  const ULONGLONG added = AddLinked(kTube);
  ASSERT_NE(added, 0u);
  ASSERT_TRUE(kytyp::SetDbFolders(kytyp::DbFolders(), kytyp::DbElements()));
  EXPECT_EQ(kytyp::DbElementLink(added), std::optional<ULONGLONG>(kTube));
  EXPECT_EQ(AddLinked(kOther), added + 1) << "ids are not given again";
}

} // namespace db_browser_entries
