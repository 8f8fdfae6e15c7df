// Folders of the host database and the elements they hold. A folder object names its
// folder by its handle and looks its path up on every call, so a folder removed or changed
// after it was opened answers what is there now, and one renamed meanwhile is still found;
// an element list holds the ids the folder had when it was asked.
#include "HostState.h"
#include "PartServices.h"

#include <KyDbTypes.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>

#include <algorithm>
#include <unordered_map>

namespace kytyp::host {
namespace {

constexpr DWORD kMaxPictureSide = 4096;
// New folder entries take ids from here upwards, past every id in use: a session makes the
// same ids each time it runs.
constexpr ULONGLONG kFirstEntryId = 0xE0001;
// A chain of links longer than this is not followed (no chain is made that long).
constexpr int kMaxLinkSteps = 16;

ULONGLONG FolderId(const std::u16string& path);

// Every look-up by id or by folder goes through a hash index: a catalogue of thousands of
// elements in hundreds of folders is read, and checked again, one folder at a time.
struct FolderStore {
  std::vector<DbFolderImage> folders;                                     // each after its parent
  std::vector<DbElementImage> elements;                                   // in the order they were added
  std::unordered_map<ULONGLONG, size_t> index;                            // element id -> position in elements
  std::unordered_map<std::u16string, size_t> folderIndex;                 // path -> position in folders
  std::unordered_map<ULONGLONG, std::u16string> folderPaths;              // folder id -> path
  std::unordered_map<std::u16string, std::vector<ULONGLONG>> folderItems; // path -> its element ids in order
  std::unordered_map<ULONGLONG, std::vector<DbItemImage>> children;       // element id -> its items in order
  std::unordered_map<ULONGLONG, std::vector<ParamImage>> params;          // element id -> its template set
  std::unordered_map<ULONGLONG, ULONGLONG> links;                         // linked entry id -> the node's id
  ULONGLONG nextEntryId = kFirstEntryId;                                  // the next id a new entry may take

  void AddFolder(DbFolderImage folder) {
    folderIndex[folder.path] = folders.size();
    folderPaths[FolderId(folder.path)] = folder.path;
    folders.push_back(std::move(folder));
  }
  void AddElement(const DbElementImage& element) {
    index[element.id] = elements.size();
    folderItems[element.folder].push_back(element.id);
    elements.push_back(element);
  }
  void Reindex() {
    index.clear();
    folderItems.clear();
    for (size_t i = 0; i < elements.size(); ++i) {
      index[elements[i].id] = i;
      folderItems[elements[i].folder].push_back(elements[i].id);
    }
  }
};

FolderStore& Store() {
  static auto* store = new FolderStore();
  return *store;
}

// The handles of folders: one number per path for the session, moved with a renamed folder.
// It outlives a database read from a file (SetDbFolders), so that a folder keeps its handle
// when the database is read again; ResetDbFolders starts it anew.
struct HandleBook {
  int next = 1;
  std::unordered_map<std::u16string, int> byPath;
  std::unordered_map<int, std::u16string> byHandle;

  int HandleOf(const std::u16string& path) {
    const auto it = byPath.find(path);
    if (it != byPath.end())
      return it->second;
    const int handle = next++;
    byPath[path] = handle;
    byHandle[handle] = path;
    return handle;
  }
  const std::u16string* PathOf(int handle) const {
    const auto it = byHandle.find(handle);
    return it == byHandle.end() ? nullptr : &it->second;
  }
  // Every path at or below from moves below to; what was booked at the new paths before (a
  // folder that has gone) loses its handle.
  void Move(const std::u16string& from, const std::u16string& to) {
    const auto under = [](const std::u16string& path, const std::u16string& top) {
      return path == top ||
             (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == u'/');
    };
    std::vector<std::pair<std::u16string, int>> moved;
    for (auto it = byPath.begin(); it != byPath.end();) {
      if (under(it->first, to) && !under(it->first, from)) {
        byHandle.erase(it->second);
        it = byPath.erase(it);
      } else if (under(it->first, from)) {
        moved.emplace_back(to + it->first.substr(from.size()), it->second);
        it = byPath.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [path, handle] : moved) {
      byPath[path] = handle;
      byHandle[handle] = path;
    }
  }
};

HandleBook& Handles() {
  static auto* book = new HandleBook();
  return *book;
}

std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

const DbFolderImage* FindFolder(const std::u16string& path) {
  const auto it = Store().folderIndex.find(path);
  return it == Store().folderIndex.end() ? nullptr : &Store().folders[it->second];
}

std::vector<const DbFolderImage*> ChildrenOf(const std::u16string& path) {
  std::vector<const DbFolderImage*> children;
  for (const DbFolderImage& folder : Store().folders)
    if (ParentOf(folder.path) == path)
      children.push_back(&folder);
  return children;
}

// A folder's id: FNV-1a over its path, so that it stays the same when the database is
// saved and read again.
ULONGLONG FolderId(const std::u16string& path) {
  ULONGLONG hash = 0xCBF29CE484222325ull;
  for (char16_t c : path) {
    hash = (hash ^ static_cast<ULONGLONG>(c & 0xFF)) * 0x100000001B3ull;
    hash = (hash ^ static_cast<ULONGLONG>(c >> 8)) * 0x100000001B3ull;
  }
  return hash;
}

bool ValidPath(std::u16string_view path) {
  if (path.empty() || path.front() == u'/' || path.back() == u'/')
    return false;
  return path.find(u"//") == std::u16string_view::npos;
}

class ElementList final : public Counted<IKyDbElementList, &IID_IKyDbElementList> {
public:
  explicit ElementList(std::vector<ULONGLONG> ids) : m_ids(std::move(ids)) {}
  int getCount() override { return static_cast<int>(m_ids.size()); }
  IDBElement* getAt(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= m_ids.size())
      return nullptr;
    IKyDbNode* node = OpenDbTableNode(DbIdFromBits(m_ids[static_cast<size_t>(index)]));
    if (!node)
      return nullptr;
    IDBElement* element = nullptr;
    node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element));
    node->Release();
    return element;
  }

private:
  std::vector<ULONGLONG> m_ids;
};

class Item final : public Counted<IKyDbItem, &IID_IKyDbItem> {
public:
  explicit Item(DbItemImage image) : m_image(std::move(image)) {}
  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = m_image.name.c_str();
    return S_OK;
  }
  HRESULT getPicture(CxImage* picture) override {
    if (!picture)
      return E_POINTER;
    picture->Create(m_image.pictureWidth, m_image.pictureHeight);
    return S_OK;
  }

private:
  DbItemImage m_image;
};

class ItemList final : public Counted<IKyDbItemList, &IID_IKyDbItemList> {
public:
  explicit ItemList(std::vector<DbItemImage> items) : m_items(std::move(items)) {}
  int getCount() override { return static_cast<int>(m_items.size()); }
  IKyDbItem* getItem(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
      return nullptr;
    return new Item(m_items[static_cast<size_t>(index)]);
  }

private:
  std::vector<DbItemImage> m_items;
};

bool ValidPicture(DWORD width, DWORD height) {
  return (width == 0) == (height == 0) && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

bool ValidName(const WCHAR* name) {
  if (!name || !*name)
    return false;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'/')
      return false;
  return true;
}

bool Under(const std::u16string& path, const std::u16string& top) {
  return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == u'/');
}

// Renames the folder at path (its sub-folders and elements move with it). E_FAIL when it is
// gone or a sibling already has the name.
HRESULT RenameFolder(const std::u16string& path, const std::u16string& name) {
  if (!FindFolder(path))
    return E_FAIL;
  const std::u16string parent = ParentOf(path);
  const std::u16string target = parent.empty() ? name : parent + u"/" + name;
  if (target == path)
    return S_OK;
  if (FindFolder(target))
    return E_FAIL;
  FolderStore& store = Store();
  const auto moved = [&](const std::u16string& p) { return target + p.substr(path.size()); };
  for (DbFolderImage& folder : store.folders)
    if (Under(folder.path, path))
      folder.path = moved(folder.path);
  for (DbElementImage& element : store.elements)
    if (Under(element.folder, path))
      element.folder = moved(element.folder);
  store.folderIndex.clear();
  store.folderPaths.clear();
  for (size_t i = 0; i < store.folders.size(); ++i) {
    store.folderIndex[store.folders[i].path] = i;
    store.folderPaths[FolderId(store.folders[i].path)] = store.folders[i].path;
  }
  store.Reindex();
  Handles().Move(path, target);
  return S_OK;
}

bool IdInUse(ULONGLONG id) {
  if (FindDbElement(id) || Store().folderPaths.count(id))
    return true;
  const DbId dbId = DbIdFromBits(id);
  for (const auto& [name, nodeId] : GetState().browserNodes)
    if (nodeId == dbId)
      return true;
  IKyDbNode* node = OpenDbTableNode(dbId);
  if (!node)
    node = OpenDbObject(dbId);
  if (node)
    node->Release();
  return node != nullptr;
}

// A new entry of a folder (IKyDbFolder::createNode): linked to a node, it is stored in the
// folder by update, as an element with the node's name and text and a link to it.
class FolderEntry final : public IKyDbNode, public IDBElement {
public:
  FolderEntry(int folderHandle, ULONGLONG id) : m_folderHandle(folderHandle), m_id(id) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IKyDbNode)
      *out = static_cast<IKyDbNode*>(this);
    else if (iid == IID_IDBElement)
      *out = static_cast<IDBElement*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    const DbElementImage* element = Stored();
    *name = element ? element->name.c_str() : m_name.c_str();
    return S_OK;
  }
  HRESULT getId(DbId* id) override {
    if (!id)
      return E_POINTER;
    *id = DbIdFromBits(m_id);
    return S_OK;
  }
  HRESULT getText(KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    const DbElementImage* element = Stored();
    *text = element ? element->text.c_str() : m_text.c_str();
    return S_OK;
  }
  HRESULT getImage(CxImage* image) override {
    if (!image)
      return E_POINTER;
    image->Destroy();
    return S_OK;
  }
  HRESULT getStamp(ULONGLONG* stamp) override {
    if (!stamp)
      return E_POINTER;
    const DbElementImage* element = Stored();
    *stamp = element ? element->stamp : 0;
    return element ? S_OK : E_FAIL;
  }
  // The entry itself holds no table and no items: they are the linked node's.
  IDBTable* getTable(int, int, int) override { return nullptr; }
  IKyDbTable* getSizeTable() override { return nullptr; }
  IKyDbItemList* getChildren() override { return Stored() ? OpenDbItems(m_id) : nullptr; }

  // Stores the linked entry at the end of its folder. E_FAIL when it is not linked, its folder
  // is gone or its id was taken meanwhile; S_OK again once stored.
  HRESULT update() override {
    Record("IKyDbNode::update", {});
    if (const HRESULT failure = TakeCallFailure("IKyDbNode::update"); FAILED(failure))
      return failure;
    if (m_stored)
      return Stored() ? S_OK : E_FAIL;
    const std::u16string* path = Handles().PathOf(m_folderHandle);
    if (!m_linked || !path || !FindFolder(*path) || IdInUse(m_id))
      return E_FAIL;
    DbElementImage element;
    element.id = m_id;
    element.folder = *path;
    element.name = m_name;
    element.text = m_text;
    element.stamp = m_id;
    Store().AddElement(element);
    Store().links[m_id] = m_target;
    m_stored = true;
    return S_OK;
  }

  // Links the entry to a node before it is stored; false once it is.
  bool Link(ULONGLONG target, std::u16string name, std::u16string text) {
    if (m_stored)
      return false;
    m_target = target;
    m_name = std::move(name);
    m_text = std::move(text);
    m_linked = true;
    return true;
  }

private:
  ~FolderEntry() = default;
  const DbElementImage* Stored() const { return m_stored ? FindDbElement(m_id) : nullptr; }
  int m_folderHandle;
  ULONGLONG m_id;
  ULONGLONG m_target = 0;
  std::u16string m_name;
  std::u16string m_text;
  bool m_linked = false;
  bool m_stored = false;
  ULONG m_refs = 1;
};

class Folder final : public IKyDbFolder {
public:
  explicit Folder(const std::u16string& path) : m_handle(Handles().HandleOf(path)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IKyDbNode && iid != IID_IKyDbFolder)
      return E_NOINTERFACE;
    *out = static_cast<IKyDbFolder*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = NameOf(Path()).c_str();
    return S_OK;
  }
  HRESULT getId(DbId* id) override {
    if (!id)
      return E_POINTER;
    *id = DbIdFromBits(FolderId(Path()));
    return S_OK;
  }
  int getChildCount() override { return static_cast<int>(ChildrenOf(Path()).size()); }
  IKyDbFolder* getChild(int index) override {
    const std::vector<const DbFolderImage*> children = ChildrenOf(Path());
    if (index < 0 || static_cast<size_t>(index) >= children.size())
      return nullptr;
    return new Folder(children[static_cast<size_t>(index)]->path);
  }
  IKyDbFolder* findChild(const WCHAR* name) override {
    if (!name)
      return nullptr;
    const std::u16string path = Path() + u"/" + ToU16(name);
    return FindFolder(path) ? new Folder(path) : nullptr;
  }
  // A test may make the n-th call fail (FailCall "IKyDbNode::getChildAt"): an unreadable child.
  IKyDbNode* getChildAt(int index) override {
    if (FAILED(TakeCallFailure("IKyDbNode::getChildAt")))
      return nullptr;
    return getChild(index);
  }
  IKyDbNode* getChildByName(const WCHAR* name) override { return findChild(name); }
  IKyDbElementList* getElements(const BrowserFolderQuery& /*query*/) override {
    const std::u16string path = Path();
    if (!FindFolder(path))
      return nullptr;
    const auto it = Store().folderItems.find(path);
    return new ElementList(it == Store().folderItems.end() ? std::vector<ULONGLONG>() : it->second);
  }
  HRESULT getCaption(KyrStringW* caption) override {
    if (!caption)
      return E_POINTER;
    const DbFolderImage* folder = FindFolder(Path());
    *caption = folder ? folder->caption.c_str() : u"";
    return folder ? S_OK : E_FAIL;
  }
  int getValue() override {
    const DbFolderImage* folder = FindFolder(Path());
    return folder ? folder->value : 0;
  }
  int getHandle() override { return m_handle; }
  IKyDbNode* createNode() override {
    Record("IKyDbFolder::createNode", {ArgText(NameOf(Path()).c_str())});
    if (!FindFolder(Path()))
      return nullptr;
    ULONGLONG& next = Store().nextEntryId;
    while (IdInUse(next))
      ++next;
    return new FolderEntry(m_handle, next++);
  }
  HRESULT setName(const WCHAR* name) override {
    Record("IKyDbNode::setName", {ArgText(name)});
    if (const HRESULT failure = TakeCallFailure("IKyDbNode::setName"); FAILED(failure))
      return failure;
    if (!ValidName(name))
      return E_INVALIDARG;
    m_pendingName = ToU16(name);
    m_renamed = true;
    return S_OK;
  }
  HRESULT update() override {
    Record("IKyDbNode::update", {});
    if (const HRESULT failure = TakeCallFailure("IKyDbNode::update"); FAILED(failure))
      return failure;
    const std::u16string path = Path();
    if (!FindFolder(path))
      return E_FAIL;
    if (!m_renamed)
      return S_OK;
    const HRESULT hr = RenameFolder(path, m_pendingName);
    if (SUCCEEDED(hr))
      m_renamed = false;
    return hr;
  }

private:
  ~Folder() = default;
  std::u16string Path() const {
    const std::u16string* path = Handles().PathOf(m_handle);
    return path ? *path : std::u16string();
  }
  int m_handle;
  std::u16string m_pendingName;
  bool m_renamed = false;
  ULONG m_refs = 1;
};

} // namespace

const DbElementImage* FindDbElement(ULONGLONG id) {
  const auto it = Store().index.find(id);
  return it == Store().index.end() ? nullptr : &Store().elements[it->second];
}

IKyDbFolder* OpenDbFolder(const WCHAR* path) {
  if (!path)
    return nullptr;
  const std::u16string text = ToU16(path);
  return FindFolder(text) ? new Folder(text) : nullptr;
}

IKyDbFolder* OpenDbFolderById(const DbId& id) {
  const auto it = Store().folderPaths.find(id.AsBits());
  return it == Store().folderPaths.end() ? nullptr : new Folder(it->second);
}

IKyDbFolder* OpenDbFolderByHandle(int handle) {
  const std::u16string* path = Handles().PathOf(handle);
  return path && FindFolder(*path) ? new Folder(*path) : nullptr;
}

HRESULT LinkDbEntry(IKyDbNode* entry, const DbId& node, std::u16string name, std::u16string text) {
  FolderEntry* own = dynamic_cast<FolderEntry*>(entry);
  if (!own || !own->Link(node.AsBits(), std::move(name), std::move(text)))
    return E_INVALIDARG;
  return S_OK;
}

DbId FollowDbLinks(const DbId& id) {
  ULONGLONG bits = id.AsBits();
  for (int step = 0; step < kMaxLinkSteps; ++step) {
    const auto it = Store().links.find(bits);
    if (it == Store().links.end())
      break;
    bits = it->second;
  }
  return DbIdFromBits(bits);
}

void ResetDbFolders() {
  Store() = FolderStore();
  Handles() = HandleBook();
}

IKyDbItemList* OpenDbItems(ULONGLONG id) {
  if (!FindDbElement(id))
    return nullptr;
  const auto it = Store().children.find(id);
  return new ItemList(it == Store().children.end() ? std::vector<DbItemImage>() : it->second);
}

const std::vector<ParamImage>* FindDbElementParams(ULONGLONG id) {
  const auto it = Store().params.find(id);
  return it == Store().params.end() ? nullptr : &it->second;
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

bool AddDbFolder(std::u16string_view path, std::u16string_view caption, int value) {
  if (!ValidPath(path))
    return false;
  const std::u16string text(path);
  const std::u16string parent = ParentOf(text);
  if (FindFolder(text) || (!parent.empty() && !FindFolder(parent)))
    return false;
  Store().AddFolder(DbFolderImage{text, std::u16string(caption), value});
  return true;
}

bool AddDbElement(const DbElementImage& element) {
  if (!FindFolder(element.folder) || FindDbElement(element.id))
    return false;
  if (!ValidPicture(element.pictureWidth, element.pictureHeight))
    return false;
  Store().AddElement(element);
  return true;
}

bool SetDbElementStamp(ULONGLONG id, ULONGLONG stamp) {
  const auto it = Store().index.find(id);
  if (it == Store().index.end())
    return false;
  Store().elements[it->second].stamp = stamp;
  return true;
}

bool RemoveDbElement(ULONGLONG id) {
  auto& elements = Store().elements;
  const auto it = std::find_if(elements.begin(), elements.end(), [id](const DbElementImage& e) { return e.id == id; });
  if (it == elements.end())
    return false;
  elements.erase(it);
  Store().children.erase(id);
  Store().params.erase(id);
  Store().links.erase(id);
  Store().Reindex();
  return true;
}

bool AddDbItem(const DbItemImage& item) {
  if (!FindDbElement(item.element) || !ValidPicture(item.pictureWidth, item.pictureHeight))
    return false;
  Store().children[item.element].push_back(item);
  return true;
}

std::vector<DbItemImage> DbItems() {
  std::vector<DbItemImage> items;
  for (const DbElementImage& element : DbElements()) {
    const auto it = Store().children.find(element.id);
    if (it != Store().children.end())
      items.insert(items.end(), it->second.begin(), it->second.end());
  }
  return items;
}

bool SetDbItems(const std::vector<DbItemImage>& items) {
  auto kept = std::move(Store().children);
  Store().children.clear();
  for (const DbItemImage& item : items)
    if (!AddDbItem(item)) {
      Store().children = std::move(kept);
      return false;
    }
  return true;
}

bool SetDbElementParams(ULONGLONG id, const std::vector<ParamImage>& params) {
  if (!FindDbElement(id))
    return false;
  Store().params[id] = params;
  return true;
}

std::optional<std::vector<ParamImage>> DbElementParams(ULONGLONG id) {
  const std::vector<ParamImage>* params = FindDbElementParams(id);
  return params ? std::optional<std::vector<ParamImage>>(*params) : std::nullopt;
}

std::vector<DbFolderImage> DbFolders() { return Store().folders; }

std::optional<ULONGLONG> DbElementLink(ULONGLONG id) {
  const auto it = Store().links.find(id);
  return it == Store().links.end() ? std::nullopt : std::optional<ULONGLONG>(it->second);
}

std::vector<DbElementImage> DbElements() {
  std::vector<DbElementImage> ordered;
  for (const DbFolderImage& folder : Store().folders) {
    const auto it = Store().folderItems.find(folder.path);
    if (it != Store().folderItems.end())
      for (ULONGLONG id : it->second)
        ordered.push_back(*FindDbElement(id));
  }
  return ordered;
}

bool SetDbFolders(const std::vector<DbFolderImage>& folders, const std::vector<DbElementImage>& elements) {
  FolderStore kept = Store();
  Store() = FolderStore(); // the handles stay: the same paths keep theirs
  bool ok = true;
  for (const DbFolderImage& folder : folders)
    ok = ok && AddDbFolder(folder.path, folder.caption, folder.value);
  for (const DbElementImage& element : elements)
    ok = ok && AddDbElement(element);
  if (!ok) {
    Store() = std::move(kept);
    return false;
  }
  // The links of the session's entries stay with the entries still there, and new entries
  // keep taking ids the session has not used.
  Store().nextEntryId = kept.nextEntryId;
  for (const auto& [entry, node] : kept.links)
    if (FindDbElement(entry))
      Store().links[entry] = node;
  return true;
}

} // namespace kytyp
