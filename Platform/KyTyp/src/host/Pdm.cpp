// The host's PDM gateway, its file object and the document tree (KyPdm.h): an in-memory store for
// the session, every call recorded; controlled through KyPdmHost.h.
#include "HostState.h"

#include <kywin/utf8.h>
#include <KyPdm.h>
#include <KyPdmHost.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kytyp::host {
namespace {

// Answers PDM calls from one static PdmState, shared by the objects that CreatePdmObject makes. A
// Gateway holds just the id of its open document and the index of its current item, a Node just
// its index; both look the data up anew on each call, because the vectors behind them may move.
// Item calls work on the current item, so OpenDocument comes first, then AddItem or FirstItem. The
// functions in namespace kytyp prepare contents and failures, and PdmLines and DocTreeLines turn
// the store into text.
std::u16string Own(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Text formatted as in the call record, then turned into UTF-8 for the line dumps.
std::string Quoted(const std::u16string& text) { return kywin::Utf16ToUtf8(ArgText(text.c_str())); }

// ---- The store ----

struct PdmItem {
  int id = 0;
  std::u16string mark;
  std::u16string name;
  std::vector<std::pair<std::string, std::u16string>> values; // in the order they were set
  std::optional<std::u16string> file;
  int saves = 0;
  // Replaces the value of a known key in place, so a key keeps the position of its first setting
  // and appears once in PdmLines.
  void Set(const std::string& key, const std::u16string& value) {
    for (auto& entry : values)
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    values.emplace_back(key, value);
  }
};

struct PdmDocument {
  int id = 0;
  int key = 0;
  std::u16string designation;
  std::u16string name;
  std::vector<PdmItem> items;
};

struct TreeAttribute {
  std::u16string name;
  KYRVariant value;
  int flag = 0;
};

// A removed node is marked gone and stays in the vector: ids are indexes, and erasing an entry
// would shift the ids of those after it. Parent -1 means not attached; such a node is left out of
// DocTreeLines until SetParent puts it under a node that is reached from the root.
struct TreeNode {
  int id = 0;
  std::u16string kindText;
  std::optional<int> kind;
  std::u16string name;
  int parent = -1;
  double order = 0;
  std::vector<TreeAttribute> attributes;
  bool isNew = true;
  bool gone = false;
};

struct PdmState {
  // Indexed by the value of PdmClass: 0 is the gateway, 1 the file object, 2 the document tree.
  // CreatePdmObject relies on the same order.
  bool known[3] = {true, true, true};
  int failOpen = 0; // countdown: the call at which it reaches 1 fails
  int failAdd = 0;
  std::vector<PdmDocument> documents;
  int nextItemId = 1;
  bool treeLocked = false;
  std::vector<std::u16string> treeAttributes;
  std::vector<TreeNode> nodes; // node 0 is the root; a node's id is its index
};

PdmState& Pdm() {
  static PdmState state;
  return state;
}

// Makes the root on first use. Whatever adds a node has to call this first, or the new node would
// take index 0, which the dump and GetRoot treat as the root. The reference holds only until a
// node is added.
TreeNode& Root() {
  PdmState& state = Pdm();
  if (state.nodes.empty()) {
    TreeNode root;
    root.kindText = u"_ROOT_";
    root.name = u"Documents";
    root.isNew = false;
    state.nodes.push_back(root);
  }
  return state.nodes.front();
}

// True on the one call that brings the countdown to 0: set to 2, the first call leaves 1 and
// passes, the second leaves 0 and fails. At 0 it is off and stays so, so later calls pass.
bool Counted(int& countdown) {
  if (countdown <= 0)
    return false;
  return --countdown == 0;
}

// Finds the document by designation and name together, or makes it. Ids and keys follow from the
// number of documents before it: the third gets id 102 and key 5002. The reference holds only
// until another document is added.
PdmDocument& DocumentOf(const std::u16string& designation, const std::u16string& name) {
  PdmState& state = Pdm();
  for (PdmDocument& document : state.documents)
    if (document.designation == designation && document.name == name)
      return document;
  PdmDocument document;
  document.id = 100 + static_cast<int>(state.documents.size());
  document.key = 5000 + static_cast<int>(state.documents.size());
  document.designation = designation;
  document.name = name;
  state.documents.push_back(document);
  return state.documents.back();
}

// Writes the id into the last four bytes, highest byte first, so that it reads in order at the end
// of the printed GUID: id 258 (0x102) gives Data4[6] = 1 and Data4[7] = 2.
GUID NodeGuid(int id) {
  GUID guid = {0xD0C7EE00, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    guid.Data4[7 - i] = static_cast<BYTE>(static_cast<unsigned>(id) >> (8 * i));
  return guid;
}

// ---- The objects ----

template <class I, const IID* piid> class HostComponent : public IKyObject, public I {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == *piid) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return *piid; }
};

class FileObject final : public HostComponent<IKyFileObject, &IID_IKyFileObject> {
public:
  int SetPath(const WCHAR* path) override {
    Record("IKyFileObject::SetPath", {ArgText(path)});
    // A null or empty path is refused with -1, and the path set before is kept.
    if (!path || !*path)
      return -1;
    m_path = path;
    return 0;
  }
  std::u16string m_path;
};

class Gateway final : public HostComponent<IFbvPdmGateway, &IID_IFbvPdmGateway> {
public:
  int OpenDocument(const WCHAR* designation, const WCHAR* name, int flags) override {
    Record("IFbvPdmGateway::OpenDocument", {ArgText(designation), ArgText(name), ArgInt(flags)});
    // The old document and item are let go before the failure switch is asked, so after a failed
    // open the item calls find nothing to work on instead of changing the previous document.
    m_document = -1;
    m_item = -1;
    if (Counted(Pdm().failOpen))
      return -1;
    // Opening a document the store does not know creates it, so a new designation is no error.
    // Null texts count as empty ones.
    const PdmDocument& document = DocumentOf(Own(designation), Own(name));
    m_document = document.id;
    return document.id;
  }
  int GetDocumentId() override {
    Record("IFbvPdmGateway::GetDocumentId", {});
    return Document() ? Document()->id : -1;
  }
  void GetDocumentText(KyrStringW* text) override {
    Record("IFbvPdmGateway::GetDocumentText", {});
    if (text)
      *text = Document() ? KyrStringW((Document()->designation + u" " + Document()->name).c_str()) : KyrStringW();
  }
  int GetDocumentKey() override {
    Record("IFbvPdmGateway::GetDocumentKey", {});
    return Document() ? Document()->key : -1;
  }
  int AddItem(const WCHAR* mark, const WCHAR* name) override {
    Record("IFbvPdmGateway::AddItem", {ArgText(mark), ArgText(name)});
    m_item = -1;
    PdmDocument* document = Document();
    // The countdown is asked first, so an AddItem without an open document still uses up one count
    // of the failure switch.
    if (Counted(Pdm().failAdd) || !document)
      return -1;
    // An item with the same mark and name is reused: it becomes the current one and its id is
    // returned, with its values, file and save count kept.
    for (size_t i = 0; i < document->items.size(); ++i)
      if (document->items[i].mark == Own(mark) && document->items[i].name == Own(name)) {
        m_item = static_cast<int>(i);
        return document->items[i].id;
      }
    PdmItem item;
    item.id = Pdm().nextItemId++;
    item.mark = Own(mark);
    item.name = Own(name);
    document->items.push_back(item);
    m_item = static_cast<int>(document->items.size()) - 1;
    return item.id;
  }
  void SetItemPartition(const WCHAR* text) override { SetText("SetItemPartition", "Partition", text); }
  void SetItemFormat(const WCHAR* text) override { SetText("SetItemFormat", "Format", text); }
  void SetItemZone(const WCHAR* text) override { SetText("SetItemZone", "Zone", text); }
  // The count is stored as text. The unit goes only into the call record, as do the kind arguments
  // of SetItemNote and SetItemPosition.
  void SetItemCount(double count, int unit) override {
    Record("IFbvPdmGateway::SetItemCount", {ArgDouble(count), ArgInt(unit)});
    if (PdmItem* item = Item())
      item->Set("Count", ArgDouble(count));
  }
  void SetItemNote(const WCHAR* text, int kind) override {
    Record("IFbvPdmGateway::SetItemNote", {ArgText(text), ArgInt(kind)});
    if (PdmItem* item = Item())
      item->Set("Note", Own(text));
  }
  void SetItemMass(double mass) override {
    Record("IFbvPdmGateway::SetItemMass", {ArgDouble(mass)});
    if (PdmItem* item = Item())
      item->Set("Mass", ArgDouble(mass));
  }
  void SetItemPosition(const WCHAR* text, int kind) override {
    Record("IFbvPdmGateway::SetItemPosition", {ArgText(text), ArgInt(kind)});
    if (PdmItem* item = Item())
      item->Set("Position", Own(text));
  }
  void SetItemStandard(const WCHAR* text) override { SetText("SetItemStandard", "Standard", text); }
  void SetItemCode(const WCHAR* text) override { SetText("SetItemCode", "Code", text); }
  void SetItemMaterial(const WCHAR* text) override { SetText("SetItemMaterial", "Material", text); }
  void SetItemAttribute(const WCHAR* name, const WCHAR* value) override {
    Record("IFbvPdmGateway::SetItemAttribute", {ArgText(name), ArgText(value)});
    // The "@" keeps free attributes apart from the fixed keys: an attribute named Mass is stored
    // as "@Mass" and does not overwrite what SetItemMass stored.
    if (PdmItem* item = Item())
      item->Set("@" + kywin::Utf16ToUtf8(Own(name)), Own(value));
  }
  void SaveItem() override {
    Record("IFbvPdmGateway::SaveItem", {});
    if (PdmItem* item = Item())
      ++item->saves;
  }
  void GetItemFile(IKyFileObject** file) override {
    Record("IFbvPdmGateway::GetItemFile", {});
    if (!file)
      return;
    *file = nullptr;
    PdmItem* item = Item();
    if (!item || !item->file)
      return;
    // The caller gets a new object with a copy of the path. Calling SetPath on it leaves the item
    // alone until the object is passed to SetItemFile.
    FileObject* object = new FileObject;
    object->m_path = *item->file;
    *file = object;
  }
  void SetItemFile(IKyFileObject* file) override {
    Record("IFbvPdmGateway::SetItemFile", {ArgPointer(file)});
    PdmItem* item = Item();
    // Only a FileObject of this host carries a path that can be read here. For null or another
    // implementation the cast gives null, and the item keeps its file.
    FileObject* object = dynamic_cast<FileObject*>(file);
    if (item && object)
      item->file = object->m_path;
  }
  int GetItemId() override {
    Record("IFbvPdmGateway::GetItemId", {});
    return Item() ? Item()->id : -1;
  }
  KyrStringW* GetItemDesignation(KyrStringW* out) override {
    Record("IFbvPdmGateway::GetItemDesignation", {});
    if (out)
      *out = Item() ? KyrStringW(Item()->mark.c_str()) : KyrStringW();
    return out;
  }
  KyrStringW* GetItemName(KyrStringW* out) override {
    Record("IFbvPdmGateway::GetItemName", {});
    if (out)
      *out = Item() ? KyrStringW(Item()->name.c_str()) : KyrStringW();
    return out;
  }
  int FirstItem() override {
    Record("IFbvPdmGateway::FirstItem", {});
    // Starts the walk at index 0. In an empty document, or with none open, Item() finds nothing
    // and the index goes back to -1, which makes NextItem answer -1 as well.
    m_item = 0;
    m_deleted = false;
    return Item() ? Item()->id : (m_item = -1);
  }
  int NextItem() override {
    Record("IFbvPdmGateway::NextItem", {});
    if (m_item < 0)
      return -1;
    // After DeleteItem the index already stands on the following item, so it must not move again.
    // With items A, B, C and B deleted at index 1, C slides to index 1 and is returned here;
    // advancing would skip it. Past the last item the index becomes -1 and the walk is over.
    if (!m_deleted)
      ++m_item;
    m_deleted = false;
    return Item() ? Item()->id : (m_item = -1);
  }
  void DeleteItem() override {
    Record("IFbvPdmGateway::DeleteItem", {});
    PdmDocument* document = Document();
    if (!document || !Item())
      return;
    // The index is left as it is and m_deleted tells NextItem why. Until then the item calls act
    // on the item that moved into the place, if there is one.
    document->items.erase(document->items.begin() + m_item);
    m_deleted = true;
  }

private:
  // Looked up by id on each call, since a pointer kept from OpenDocument would dangle once another
  // document is added to the vector or the store is reset.
  PdmDocument* Document() {
    for (PdmDocument& document : Pdm().documents)
      if (document.id == m_document)
        return &document;
    return nullptr;
  }
  // The current item, or null when no document is open, none is chosen or the index lies past the
  // end, as after deleting the last item. The pointer holds only until items are added or erased.
  PdmItem* Item() {
    PdmDocument* document = Document();
    if (!document || m_item < 0 || static_cast<size_t>(m_item) >= document->items.size())
      return nullptr;
    return &document->items[static_cast<size_t>(m_item)];
  }
  void SetText(const char* call, const std::string& key, const WCHAR* text) {
    Record(("IFbvPdmGateway::" + std::string(call)).c_str(), {ArgText(text)});
    if (PdmItem* item = Item())
      item->Set(key, Own(text));
  }

  int m_document = -1;
  int m_item = -1;
  bool m_deleted = false;
};

class TreeAttributeDefinition final : public HostComponent<IKyDocTreeAttribute, &IID_IKyDocTreeAttribute> {
public:
  explicit TreeAttributeDefinition(std::u16string name) : m_name(std::move(name)) {}
  KyrStringW* GetName(KyrStringW* out) override {
    if (out)
      *out = KyrStringW(m_name.c_str());
    return out;
  }

private:
  std::u16string m_name;
};

class Node final : public HostComponent<IKyDocTreeNode, &IID_IKyDocTreeNode> {
public:
  explicit Node(int id) : m_id(id) {}
  void SetParent(IKyDocTreeNode* parent) override {
    Node* node = dynamic_cast<Node*>(parent);
    // Null and nodes of another implementation are recorded as "null" and leave the parent
    // unchanged.
    Record("IKyDocTreeNode::SetParent", {ArgInt(m_id), node ? ArgInt(node->m_id) : u"null"});
    if (node && Alive())
      Data().parent = node->m_id;
  }
  void SetName(const WCHAR* name) override {
    Record("IKyDocTreeNode::SetName", {ArgInt(m_id), ArgText(name)});
    if (Alive())
      Data().name = Own(name);
  }
  void SetOrder(double order) override {
    Record("IKyDocTreeNode::SetOrder", {ArgInt(m_id), ArgDouble(order)});
    if (Alive())
      Data().order = order;
  }
  void SetKind(int kind) override {
    Record("IKyDocTreeNode::SetKind", {ArgInt(m_id), ArgInt(kind)});
    if (Alive())
      Data().kind = kind;
  }
  void SetAttribute(const WCHAR* name, const KYRVariant& value, int flag) override {
    Record("IKyDocTreeNode::SetAttribute", {ArgInt(m_id), ArgText(name), ArgVariant(value), ArgInt(flag)});
    if (!Alive())
      return;
    // Setting a name again replaces value and flag in place, so a node has one attribute per name.
    // The name is not checked against the definitions that FindAttribute knows.
    for (TreeAttribute& attribute : Data().attributes)
      if (attribute.name == Own(name)) {
        attribute.value = value;
        attribute.flag = flag;
        return;
      }
    Data().attributes.push_back(TreeAttribute{Own(name), value, flag});
  }
  GUID GetId() override {
    Record("IKyDocTreeNode::GetId", {ArgInt(m_id)});
    // Computed from the index alone, so a removed node still answers its id.
    return NodeGuid(m_id);
  }
  bool IsNew() override {
    Record("IKyDocTreeNode::IsNew", {ArgInt(m_id)});
    return Alive() && Data().isNew;
  }
  void ClearChildren(int deep, int attributes) override {
    Record("IKyDocTreeNode::ClearChildren", {ArgInt(m_id), ArgInt(deep), ArgInt(attributes)});
    // Removes the whole subtree whatever deep and attributes say; the two are only recorded. The
    // node itself stays.
    RemoveChildrenOf(m_id);
  }
  void Update(int deep, int attributes) override {
    Record("IKyDocTreeNode::Update", {ArgInt(m_id), ArgInt(deep), ArgInt(attributes)});
  }
  void Save() override { Record("IKyDocTreeNode::Save", {ArgInt(m_id)}); }

  int m_id;

private:
  // To be checked before Data(), which indexes without a test. The size test covers a Node still
  // held after ResetPdm emptied the vector; gone covers one removed by ClearChildren.
  bool Alive() const {
    const auto& nodes = Pdm().nodes;
    return static_cast<size_t>(m_id) < nodes.size() && !nodes[static_cast<size_t>(m_id)].gone;
  }
  TreeNode& Data() { return Pdm().nodes[static_cast<size_t>(m_id)]; }
  static void RemoveChildrenOf(int id) {
    auto& nodes = Pdm().nodes;
    // A node is marked before its own children are visited, so the recursion ends even when
    // parents form a ring. Nothing is added or erased, so the loop over the vector stays valid.
    for (TreeNode& node : nodes)
      if (!node.gone && node.parent == id && node.id != id) {
        node.gone = true;
        RemoveChildrenOf(node.id);
      }
  }
};

class DocTree final : public HostComponent<IKyDocTree, &IID_IKyDocTree> {
public:
  int IsLocked() override {
    Record("IKyDocTree::IsLocked", {});
    return Pdm().treeLocked ? 1 : 0;
  }
  void GetRoot(IKyDocTreeNode** root) override {
    Record("IKyDocTree::GetRoot", {});
    if (root)
      *root = new Node(Root().id);
  }
  void CreateNode(IKyDocTreeNode** node, const WCHAR* kind) override {
    Record("IKyDocTree::CreateNode", {ArgText(kind)});
    if (!node)
      return;
    // Makes sure that the root holds index 0 before the new node takes the next one.
    Root();
    TreeNode made;
    made.id = static_cast<int>(Pdm().nodes.size());
    made.kindText = Own(kind);
    Pdm().nodes.push_back(made);
    *node = new Node(made.id);
  }
  void FindAttribute(IKyDocTreeAttribute** definition, const WCHAR* name, int flags) override {
    Record("IKyDocTree::FindAttribute", {ArgText(name), ArgInt(flags)});
    if (!definition)
      return;
    *definition = nullptr;
    const auto& known = Pdm().treeAttributes;
    if (std::find(known.begin(), known.end(), Own(name)) != known.end())
      *definition = new TreeAttributeDefinition(Own(name));
  }
  void FindByDesignation(IKyDocTreeNode** node, const WCHAR* designation) override {
    Record("IKyDocTree::FindByDesignation", {ArgText(designation)});
    if (!node)
      return;
    *node = nullptr;
    // Goes through the nodes in order of creation, so the earliest match wins. Nodes not yet
    // attached to a parent are found too; removed ones are not.
    for (const TreeNode& candidate : Pdm().nodes) {
      if (candidate.gone)
        continue;
      // The type is tested before the text is read, so a "Designation" set with a value of another
      // type does not match, even if it would print the same.
      for (const TreeAttribute& attribute : candidate.attributes)
        if (attribute.name == u"Designation" && attribute.value.GetType() == KYRVT_STRING &&
            std::u16string(static_cast<const WCHAR*>(attribute.value.ToString())) == Own(designation)) {
          *node = new Node(candidate.id);
          return;
        }
    }
  }
  void Commit() override {
    Record("IKyDocTree::Commit", {});
    // From here on IsNew answers false for the nodes made so far, and the dump drops their "new"
    // mark.
    for (TreeNode& node : Pdm().nodes)
      node.isNew = false;
  }
};

// Appends the children of one node, each followed by its attributes and then its own subtree. A
// node line is indented by 2 * depth and its attributes by 4 more: at depth 1, 2 and 6 spaces. The
// id test keeps a node that is its own parent from recursing into itself.
void TreeLines(std::vector<std::string>& lines, int parent, int depth) {
  std::vector<const TreeNode*> children;
  for (const TreeNode& node : Pdm().nodes)
    if (!node.gone && node.parent == parent && node.id != parent)
      children.push_back(&node);
  // Sorted by order; the stable sort leaves nodes of equal order as they were created, so the dump
  // comes out the same each time.
  std::stable_sort(children.begin(), children.end(),
                   [](const TreeNode* a, const TreeNode* b) { return a->order < b->order; });
  for (const TreeNode* node : children) {
    std::string line = std::string(static_cast<size_t>(2 * depth), ' ') + kywin::Utf16ToUtf8(node->kindText) + " " +
                       Quoted(node->name) + " order " + kywin::Utf16ToUtf8(ArgDouble(node->order));
    if (node->kind)
      line += " kind " + std::to_string(*node->kind);
    line += " " + kywin::Utf16ToUtf8(ArgGuid(NodeGuid(node->id)));
    if (node->isNew)
      line += " new";
    lines.push_back(line);
    for (const TreeAttribute& attribute : node->attributes)
      lines.push_back(std::string(static_cast<size_t>(2 * depth + 4), ' ') + kywin::Utf16ToUtf8(attribute.name) +
                      " = " + kywin::Utf16ToUtf8(ArgVariant(attribute.value)) + " flag " +
                      std::to_string(attribute.flag));
    TreeLines(lines, node->id, depth + 1);
  }
}

} // namespace

// A class switched off by SetPdmClassKnown is answered like an unknown one, with
// REGDB_E_CLASSNOTREG and a null out. IsPdmClass does not look at the switches and still claims
// the class. out must not be null.
HRESULT CreatePdmObject(const CLSID& classId, IKyObject** out) {
  *out = nullptr;
  const PdmState& state = Pdm();
  if (classId == CLSID_FbvPdmGateway && state.known[0])
    *out = new Gateway;
  else if (classId == CLSID_KyFileObject && state.known[1])
    *out = new FileObject;
  else if (classId == CLSID_KyDocTree && state.known[2])
    *out = new DocTree;
  else
    return REGDB_E_CLASSNOTREG;
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsPdmClass(const CLSID& classId) {
  return classId == CLSID_FbvPdmGateway || classId == CLSID_KyFileObject || classId == CLSID_KyDocTree;
}

// A fresh state also starts the numbering again: documents at id 100 and key 5000, items at 1, and
// the root is made anew on the next use.
void ResetPdm() { Pdm() = PdmState(); }

} // namespace kytyp::host

namespace kytyp {

using namespace host;

void SetPdmClassKnown(PdmClass which, bool known) { Pdm().known[static_cast<int>(which)] = known; }

// The n-th call from now on fails, once; 0 or less turns the switch off. Other names than these
// two change nothing and give false.
bool FailPdmCall(const std::string& call, int n) {
  if (call == "OpenDocument")
    Pdm().failOpen = std::max(n, 0);
  else if (call == "AddItem")
    Pdm().failAdd = std::max(n, 0);
  else
    return false;
  return true;
}

// Adds without looking for an equal item, unlike AddItem of the gateway, so two items with the
// same mark and name can be set up. It makes the document if needed and records no call.
void AddPdmItem(const std::u16string& document, const std::u16string& documentName, const std::u16string& mark,
                const std::u16string& name) {
  PdmDocument& into = DocumentOf(document, documentName);
  PdmItem item;
  item.id = Pdm().nextItemId++;
  item.mark = mark;
  item.name = name;
  into.items.push_back(item);
}

std::vector<std::string> PdmLines() {
  std::vector<std::string> lines;
  for (const PdmDocument& document : Pdm().documents) {
    lines.push_back("document " + std::to_string(document.id) + " key " + std::to_string(document.key) + " " +
                    Quoted(document.designation) + " " + Quoted(document.name));
    for (const PdmItem& item : document.items) {
      std::string line = "  item " + std::to_string(item.id) + " " + Quoted(item.mark) + " " + Quoted(item.name) +
                         " saved " + std::to_string(item.saves);
      for (const auto& [key, value] : item.values)
        line += " " + key + "=" + Quoted(value);
      if (item.file)
        line += " file=" + Quoted(*item.file);
      lines.push_back(line);
    }
  }
  return lines;
}

// Only changes what IsLocked reports and adds a line to the dump; the node calls do not ask for
// it.
void SetDocTreeLocked(bool locked) { Pdm().treeLocked = locked; }

void AddDocTreeAttribute(const std::u16string& name) {
  auto& known = Pdm().treeAttributes;
  if (std::find(known.begin(), known.end(), name) == known.end())
    known.push_back(name);
}

std::vector<std::string> DocTreeLines() {
  std::vector<std::string> lines;
  Root();
  std::string attributes = "attributes";
  for (const std::u16string& name : Pdm().treeAttributes)
    attributes += " " + Quoted(name);
  lines.push_back(attributes);
  if (Pdm().treeLocked)
    lines.push_back("locked");
  // Starts below the root, so the root itself has no line and its children stand at depth 0.
  TreeLines(lines, 0, 0);
  return lines;
}

} // namespace kytyp
