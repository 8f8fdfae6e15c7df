// Folders of the host database and their elements: opened by path and by id, children and
// elements in order, what an element answers (name, text, picture, stamp, its table), and
// what the host's setters refuse.
#include <KyDbTypes.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrPtr.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string U16(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

kytyp::DbElementImage Element(ULONGLONG id, const std::u16string& folder, const std::u16string& name) {
  kytyp::DbElementImage e;
  e.id = id;
  e.folder = folder;
  e.name = name;
  e.text = name + u"!";
  e.stamp = id * 3;
  return e;
}

class DbFolders : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Root", u"The root", 7));
    ASSERT_TRUE(kytyp::AddDbFolder(u"Root/b", u"B", 2));
    ASSERT_TRUE(kytyp::AddDbFolder(u"Root/a", u"A", 1));
    ASSERT_TRUE(kytyp::AddDbFolder(u"Root/a/x", u"X", 0));
    ASSERT_TRUE(kytyp::AddDbElement(Element(0x10, u"Root/a", u"second added first")));
    ASSERT_TRUE(kytyp::AddDbElement(Element(0x11, u"Root/b", u"in b")));
    ASSERT_TRUE(kytyp::AddDbElement(Element(0x12, u"Root/a", u"then this")));
  }
  void TearDown() override { kytyp::ResetHost(); }

  static IKyDbFolder* Open(const WCHAR* path) { return gpKyBrowser->openPath(path, 0, 0); }
};

TEST_F(DbFolders, ChildrenAndElementsComeInTheOrderTheyWereAdded) {
  IKyDbFolder* root = Open(u"Root");
  ASSERT_NE(root, nullptr);
  KyrStringW text;
  ASSERT_EQ(root->getCaption(&text), S_OK);
  EXPECT_EQ(U16(text), u"The root");
  EXPECT_EQ(root->getValue(), 7);
  ASSERT_EQ(root->getChildCount(), 2);
  IKyDbFolder* b = root->getChild(0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->getName(&text), S_OK);
  EXPECT_EQ(U16(text), u"b");
  EXPECT_EQ(root->getChild(2), nullptr);
  EXPECT_EQ(root->getChild(-1), nullptr);
  IKyDbFolder* a = root->findChild(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getChildCount(), 1);
  EXPECT_EQ(root->findChild(u"c"), nullptr);
  BrowserFolderQuery query;
  IKyDbElementList* list = a->getElements(query);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getCount(), 2);
  IDBElement* element = list->getAt(1);
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->getName(&text), S_OK);
  EXPECT_EQ(U16(text), u"then this");
  ASSERT_EQ(element->getText(&text), S_OK);
  EXPECT_EQ(U16(text), u"then this!");
  ULONGLONG stamp = 0;
  ASSERT_EQ(element->getStamp(&stamp), S_OK);
  EXPECT_EQ(stamp, 0x36u);
  DbId id;
  ASSERT_EQ(element->getId(&id), S_OK);
  EXPECT_EQ(id, kytyp::DbIdFromBits(0x12));
  CxImage image;
  image.Create(3, 3);
  ASSERT_EQ(element->getImage(&image), S_OK);
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(element->getTable(0, 0, 0), nullptr);
  EXPECT_EQ(list->getAt(2), nullptr);
  element->Release();
  list->Release();
  a->Release();
  b->Release();
  root->Release();
  EXPECT_EQ(Open(u"Root/c"), nullptr);
  EXPECT_EQ(Open(nullptr), nullptr);
}

TEST_F(DbFolders, ElementsAndFoldersOpenById) {
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x11), 0);
  ASSERT_NE(node, nullptr);
  IDBElement* element = nullptr;
  ASSERT_EQ(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element)), S_OK);
  ULONGLONG stamp = 0;
  EXPECT_EQ(element->getStamp(&stamp), S_OK);
  EXPECT_EQ(stamp, 0x33u);
  // A stamp changed or the element removed after the node was opened shows at once.
  ASSERT_TRUE(kytyp::SetDbElementStamp(0x11, 5));
  EXPECT_EQ(element->getStamp(&stamp), S_OK);
  EXPECT_EQ(stamp, 5u);
  ASSERT_TRUE(kytyp::RemoveDbElement(0x11));
  EXPECT_EQ(element->getStamp(&stamp), E_FAIL);
  element->Release();
  node->Release();
  EXPECT_EQ(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x11), 0), nullptr);

  IKyDbFolder* a = Open(u"Root/a");
  DbId folderId;
  ASSERT_EQ(a->getId(&folderId), S_OK);
  a->Release();
  IKyDbNode* byId = gpKyBrowser->openNodeById(nullptr, folderId, 0);
  ASSERT_NE(byId, nullptr);
  IKyDbFolder* folder = nullptr;
  ASSERT_EQ(byId->QueryInterface(IID_IKyDbFolder, reinterpret_cast<void**>(&folder)), S_OK);
  BrowserFolderQuery query;
  IKyDbElementList* list = folder->getElements(query);
  EXPECT_EQ(list->getCount(), 2);
  list->Release();
  folder->Release();
  byId->Release();
}

TEST_F(DbFolders, AnElementWithATableAnswersBoth) {
  kytyp::DbElementImage e = Element(0x20, u"Root/b", u"bends");
  e.pictureWidth = 4;
  e.pictureHeight = 2;
  ASSERT_TRUE(kytyp::AddDbElement(e));
  ASSERT_TRUE(kytyp::AddDbTable(0x20, 1));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x20, {kytyp::DbCell{false, 45.0, u""}}));
  IKyDbFolder* b = Open(u"Root/b");
  BrowserFolderQuery query;
  IKyDbElementList* list = b->getElements(query);
  ASSERT_EQ(list->getCount(), 2);
  IDBElement* element = list->getAt(1);
  KyrStringW name;
  element->getName(&name);
  EXPECT_EQ(U16(name), u"bends");
  CxImage image;
  element->getImage(&image);
  EXPECT_EQ(image.GetWidth(), 4u);
  EXPECT_EQ(image.GetHeight(), 2u);
  IDBTable* table = element->getTable(0, 0, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getNumber(0, 0), 45.0);
  table->Release();
  element->Release();
  list->Release();
  b->Release();
}

TEST_F(DbFolders, TheSettersRefuseWhatDoesNotFit) {
  EXPECT_FALSE(kytyp::AddDbFolder(u"Root/a", u"again", 0)); // exists
  EXPECT_FALSE(kytyp::AddDbFolder(u"Nope/a", u"", 0));      // no parent
  EXPECT_FALSE(kytyp::AddDbFolder(u"Root//a", u"", 0));     // empty name
  EXPECT_FALSE(kytyp::AddDbFolder(u"", u"", 0));
  EXPECT_FALSE(kytyp::AddDbFolder(u"Root/", u"", 0));
  EXPECT_FALSE(kytyp::AddDbElement(Element(0x10, u"Root/b", u"same id")));
  EXPECT_FALSE(kytyp::AddDbElement(Element(0x30, u"Root/none", u"no folder")));
  kytyp::DbElementImage half = Element(0x31, u"Root/b", u"half a picture");
  half.pictureWidth = 5;
  EXPECT_FALSE(kytyp::AddDbElement(half));
  EXPECT_FALSE(kytyp::SetDbElementStamp(0x99, 1));
  EXPECT_FALSE(kytyp::RemoveDbElement(0x99));
  // A replacement that does not fit leaves the database as it was.
  const auto folders = kytyp::DbFolders();
  EXPECT_FALSE(kytyp::SetDbFolders({{u"X/y", u"", 0}}, {}));
  EXPECT_EQ(kytyp::DbFolders(), folders);
  // Elements come out folder by folder.
  const auto elements = kytyp::DbElements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].id, 0x11u); // Root/b was added before Root/a
  EXPECT_EQ(elements[1].id, 0x10u);
  EXPECT_EQ(elements[2].id, 0x12u);
  ASSERT_TRUE(kytyp::SetDbFolders(kytyp::DbFolders(), elements));
  EXPECT_EQ(kytyp::DbElements(), elements);
}

} // namespace

namespace {

std::vector<std::pair<std::u16string, DWORD>> Children(ULONGLONG id) {
  std::vector<std::pair<std::u16string, DWORD>> out;
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(id), 0);
  if (!node)
    return out;
  IDBElement* element = nullptr;
  node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element));
  node->Release();
  if (!element)
    return out;
  IKyDbItemList* list = element->getChildren();
  element->Release();
  if (!list)
    return out;
  for (int i = 0; i < list->getCount(); ++i) {
    IKyDbItem* item = list->getItem(i);
    KyrStringW name;
    CxImage picture;
    EXPECT_EQ(item->getName(&name), S_OK);
    EXPECT_EQ(item->getPicture(&picture), S_OK);
    EXPECT_EQ(item->getName(nullptr), E_POINTER);
    out.emplace_back(U16(name), picture.GetWidth() * 1000 + picture.GetHeight());
    item->Release();
  }
  EXPECT_EQ(list->getItem(list->getCount()), nullptr);
  EXPECT_EQ(list->getItem(-1), nullptr);
  list->Release();
  return out;
}

// An element's children come in the order they were added, with their pictures; an element
// without children gives an empty list; removing the element removes them.
TEST_F(DbFolders, AnElementListsItsChildItems) {
  ASSERT_TRUE(kytyp::AddDbItem({0x10, u"std90x2", 16, 8}));
  ASSERT_TRUE(kytyp::AddDbItem({0x10, u"std45x1", 0, 0}));
  ASSERT_TRUE(kytyp::AddDbItem({0x11, u"other", 1, 1}));
  using Items = std::vector<std::pair<std::u16string, DWORD>>;
  EXPECT_EQ(Children(0x10), (Items{{u"std90x2", 16008}, {u"std45x1", 0}}));
  EXPECT_EQ(Children(0x12), Items{});
  // DbItems: element by element in the folders' order (0x11 in Root/b comes first).
  const std::vector<kytyp::DbItemImage> all = kytyp::DbItems();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, u"other");
  EXPECT_FALSE(kytyp::AddDbItem({0x99, u"no element", 0, 0}));
  EXPECT_FALSE(kytyp::AddDbItem({0x10, u"half a picture", 3, 0}));
  EXPECT_FALSE(kytyp::AddDbItem({0x10, u"too wide", 4097, 1}));
  EXPECT_FALSE(kytyp::SetDbItems({{0x10, u"fine", 0, 0}, {0x99, u"stray", 0, 0}}));
  EXPECT_EQ(kytyp::DbItems(), all) << "a refused replacement changes nothing";
  ASSERT_TRUE(kytyp::RemoveDbElement(0x10));
  EXPECT_EQ(kytyp::DbItems().size(), 1u);
  ASSERT_TRUE(kytyp::AddDbElement(Element(0x10, u"Root/a", u"back")));
  EXPECT_EQ(Children(0x10), Items{}) << "the old children went with the element";
}

// A table finds a column by its name (letter case counts), -1 when no column has it.
TEST_F(DbFolders, ATableFindsAColumnByName) {
  ASSERT_TRUE(kytyp::AddDbTable(0x12, 3));
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x12), 0);
  ASSERT_NE(node, nullptr);
  IDBElement* element = nullptr;
  node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element));
  node->Release();
  ASSERT_NE(element, nullptr);
  IDBTable* table = element->getTable(0, 0, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->findColumn(u"Dn"), -1) << "no names yet";
  ASSERT_TRUE(kytyp::SetDbTableColumns(0x12, {u"Dn", u"s", u"wpStart"}));
  const struct {
    const char16_t* name;
    int column;
  } cases[] = {{u"Dn", 0}, {u"s", 1}, {u"wpStart", 2}, {u"dn", -1}, {u"", -1}, {u"Ug", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(table->findColumn(c.name), c.column) << c.column;
  EXPECT_EQ(table->findColumn(nullptr), -1);
  table->Release();
  element->Release();
}

// Copies of a picture share its pixels until one is changed; every copy keeps its own pixels
// as they were when copied.
// Folders as nodes: handles that outlive a renaming and a database read again, renaming with
// what lies below, and what a rename refuses.
TEST_F(DbFolders, HandlesFollowARenamedFolder) {
  MObjPtr<IKyDbNode> root;
  root.Attach(Open(u"Root"));
  MObjPtr<IKyDbNode> a;
  a.Attach(root->getChildByName(u"a"));
  ASSERT_TRUE(a);
  const int handle = a->getHandle();
  EXPECT_NE(handle, 0);
  EXPECT_NE(handle, root->getHandle());
  MObjPtr<IKyDbNode> again;
  again.Attach(root->getChildAt(1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getHandle(), handle);
  EXPECT_EQ(root->getChildAt(2), nullptr);

  kytyp::ClearHostCalls();
  ASSERT_EQ(a->setName(u"7"), S_OK);
  EXPECT_EQ(kytyp::DbFolders()[2].path, u"Root/a"); // kept only by update
  ASSERT_EQ(a->update(), S_OK);
  std::vector<std::u16string> paths;
  for (const kytyp::DbFolderImage& folder : kytyp::DbFolders())
    paths.push_back(folder.path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"Root", u"Root/b", u"Root/7", u"Root/7/x"}));
  std::vector<std::u16string> folders;
  for (const kytyp::DbElementImage& element : kytyp::DbElements())
    folders.push_back(element.folder);
  EXPECT_EQ(folders, (std::vector<std::u16string>{u"Root/b", u"Root/7", u"Root/7"}));
  // Both node objects and the handle follow it.
  KyrStringW text;
  ASSERT_EQ(again->getName(&text), S_OK);
  EXPECT_EQ(U16(text), u"7");
  MObjPtr<IKyDbNode> byHandle;
  byHandle.Attach(gpKyBrowser->openNodeByHandle(handle));
  ASSERT_TRUE(byHandle);
  ASSERT_EQ(byHandle->getCaption(&text), S_OK);
  EXPECT_EQ(U16(text), u"A");
  EXPECT_EQ(byHandle->getChildCount(), 1);
  ASSERT_EQ(kytyp::HostCalls().size(), 3u);
  EXPECT_EQ(kytyp::FormatHostCall(kytyp::HostCalls()[0]), "IKyDbNode::setName(\"7\")");
  EXPECT_EQ(kytyp::FormatHostCall(kytyp::HostCalls()[2]),
            "IKyBrowser::openNodeByHandle(" + std::to_string(handle) + ")");

  // Read again from its image (as a database file is), the folder keeps its handle.
  const std::vector<kytyp::DbFolderImage> image = kytyp::DbFolders();
  ASSERT_TRUE(kytyp::SetDbFolders(image, kytyp::DbElements()));
  MObjPtr<IKyDbNode> reread;
  reread.Attach(gpKyBrowser->openNodeByHandle(handle));
  ASSERT_TRUE(reread);
  ASSERT_EQ(reread->getName(&text), S_OK);
  EXPECT_EQ(U16(text), u"7");
  // Gone from the database: the handle opens nothing.
  ASSERT_TRUE(kytyp::SetDbFolders({image[0], image[1]}, {}));
  EXPECT_EQ(gpKyBrowser->openNodeByHandle(handle), nullptr);
  EXPECT_EQ(gpKyBrowser->openNodeByHandle(0), nullptr);
  EXPECT_EQ(reread->update(), E_FAIL);
}

TEST_F(DbFolders, RenamingRefusesWhatDoesNotFit) {
  MObjPtr<IKyDbNode> a;
  a.Attach(Open(u"Root/a"));
  struct Case {
    const char16_t* name;
    HRESULT set, update;
  };
  const Case cases[] = {
      {u"b", S_OK, E_FAIL}, // a sibling has that name
      {u"a", S_OK, S_OK},   // its own name
      {u"", E_INVALIDARG, S_OK}, {u"p/q", E_INVALIDARG, S_OK}, {nullptr, E_INVALIDARG, S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a->setName(c.name), c.set);
    EXPECT_EQ(a->update(), c.update);
    EXPECT_EQ(kytyp::DbFolders()[2].path, u"Root/a");
  }
  // The host may fail the write, and the opening of a child.
  kytyp::FailCall("IKyDbNode::update", 1, E_FAIL);
  ASSERT_EQ(a->setName(u"z"), S_OK);
  EXPECT_EQ(a->update(), E_FAIL);
  EXPECT_EQ(kytyp::DbFolders()[2].path, u"Root/a");
  EXPECT_EQ(a->update(), S_OK);
  EXPECT_EQ(kytyp::DbFolders()[2].path, u"Root/z");
  MObjPtr<IKyDbNode> root;
  root.Attach(Open(u"Root"));
  kytyp::FailCall("IKyDbNode::getChildAt", 2, E_FAIL);
  MObjPtr<IKyDbNode> first, second, third;
  first.Attach(root->getChildAt(0));
  second.Attach(root->getChildAt(1));
  third.Attach(root->getChildAt(1));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(third);
  // A node that is no folder has none of this.
  MObjPtr<IKyDbNode> element;
  element.Attach(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x10), 0));
  ASSERT_TRUE(element);
  EXPECT_EQ(element->getChildCount(), 0);
  EXPECT_EQ(element->getHandle(), 0);
  EXPECT_EQ(element->setName(u"x"), E_NOTIMPL);
}

TEST(HostPicture, CopiesKeepTheirPixelsWhicheverIsChanged) {
  CxImage first;
  first.Create(2, 3);
  first.Pixels()[5] = 0xFF00FF;
  CxImage second = first;
  CxImage third;
  third = second;
  EXPECT_TRUE(second == first);
  second.Pixels()[0] = 7; // the copy changes: the others stay
  EXPECT_EQ(first.Pixels(), (std::vector<DWORD>{0, 0, 0, 0, 0, 0xFF00FF}));
  EXPECT_EQ(second.Pixels(), (std::vector<DWORD>{7, 0, 0, 0, 0, 0xFF00FF}));
  EXPECT_FALSE(second == first);
  first.Pixels()[5] = 1; // the original changes: the copy made from it stays
  EXPECT_EQ(third.Pixels(), (std::vector<DWORD>{0, 0, 0, 0, 0, 0xFF00FF}));
  // Equal pixels compare equal whether shared or not; the size counts too.
  CxImage fourth;
  fourth.Create(2, 3);
  fourth.Pixels()[5] = 0xFF00FF;
  EXPECT_TRUE(fourth == third);
  CxImage turned;
  turned.Create(3, 2);
  turned.Pixels()[5] = 0xFF00FF;
  EXPECT_FALSE(turned == third);
  // The empty image: no size, no pixels, equal to another empty one.
  third.Destroy();
  EXPECT_FALSE(third.IsValid());
  EXPECT_TRUE(std::as_const(third).Pixels().empty());
  EXPECT_TRUE(third == CxImage());
  EXPECT_EQ(fourth.GetWidth(), 2u);
  EXPECT_EQ(fourth.GetHeight(), 3u);
}

} // namespace
