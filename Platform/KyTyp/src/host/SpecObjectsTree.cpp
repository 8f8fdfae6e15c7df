// The host's specification objects tree (KySpecObjectsTree.h): a container window with one tree
// view (id 1000) that shows the specification entities of the active document nested by parent,
// labelled "designation name", and under an entity the record nodes the editor announced. Every
// call is recorded; the user's selection calls the callback with the entity of the node (for a
// record node, the entity nested on that record; the empty id when there is none).
#include "HostState.h"

#include <KyManagers.h>
#include <KySpecObjectsTree.h>
#include <KyrEntityGeometry.h>
#include <KyrGeometry.h>
#include <SpcEntityObject.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace kytyp::host {
namespace {

// Shows the specification entities as a Win32 tree view inside a container window and passes the
// user's selection to a callback. Initialize creates both windows once and then has Fill rebuild
// the nodes, so it must run before nodes are added or selected. Insert puts each node into the
// tree view and into m_nodes, where the record node methods and SelectSpecification look it up by
// owner and record number. The window procedure finds its object through the window's user data
// and turns tree notifications into Selected, except while m_quiet is raised.
constexpr const WCHAR* kClassName = u"KySpecObjectsTree";
constexpr int kTreeId = 1000;

std::u16string Text(const KyrStringW& text) {
  const WCHAR* p = text;
  return p ? std::u16string(p) : std::u16string();
}

// The entity behind a work id, with a reference; null when it is none.
IKySpecificationObject* EntityOf(const kyrWorkID& id) {
  if (!gpKyObjManager || kyrIsNullWorkID(id))
    return nullptr;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, id) != S_OK || !object)
    return nullptr;
  void* entity = nullptr;
  // The query takes a reference of its own, so the one from getObject can go at once. The caller
  // releases the entity it gets.
  object->QueryInterface(IID_IKySpecificationObject, &entity);
  object->Release();
  return static_cast<IKySpecificationObject*>(entity);
}

class SpecObjectsTree final : public IKyObject, public IKySpecObjectsTree {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKySpecObjectsTree) {
      *out = static_cast<IKySpecObjectsTree*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KySpecObjectsTree; }

  HRESULT Initialize(HWND parent) override {
    Record("IKySpecObjectsTree::Initialize", {});
    // A later call keeps the windows, ignores its parent argument and only rebuilds the nodes,
    // which drops the record nodes added since.
    if (!m_window) {
      RegisterOnce();
      // The last argument comes back in WM_NCCREATE, where Proc stores it. The container starts
      // hidden and its tree visible, so showing the container shows both.
      m_window = ::CreateWindowExW(0, kClassName, u"", WS_CHILD, 0, 0, 100, 100, parent, nullptr, nullptr, this);
      if (!m_window)
        return E_FAIL;
      m_tree = ::CreateWindowExW(
          0, WC_TREEVIEWW, u"",
          WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 0,
          100, 100, m_window, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)), nullptr, nullptr);
    }
    Fill();
    return S_OK;
  }
  HRESULT SetCallback(IKySpecObjectsTreeCallback* callback) override {
    Record("IKySpecObjectsTree::SetCallback", {ArgPointer(callback)});
    // The pointer is kept without a reference, so the callback has to stay alive until it is
    // replaced.
    m_callback = callback;
    return S_OK;
  }
  HWND GetWindow() override { return m_window; }
  HRESULT MoveWindow(int x, int y, int width, int height) override {
    Record("IKySpecObjectsTree::MoveWindow", {ArgInt(x), ArgInt(y), ArgInt(width), ArgInt(height)});
    if (!m_window)
      return E_FAIL;
    ::MoveWindow(m_window, x, y, width, height, TRUE);
    return S_OK;
  }
  // A null or empty id clears the selection and gives S_OK. An id without a node clears it too,
  // but gives S_FALSE.
  HRESULT SelectSpecification(const kyrWorkID* owner) override {
    Record("IKySpecObjectsTree::SelectSpecification", {owner ? ArgWorkId(*owner) : u"null"});
    HTREEITEM item = nullptr;
    if (owner && !kyrIsNullWorkID(*owner))
      for (const Node& node : m_nodes)
        if (node.record < 0 && node.owner == *owner)
          item = node.item;
    // The tree view sends its selection notice before SendMessageW returns, so the flag around the
    // call is enough to keep it from the callback.
    m_quiet = true;
    ::SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    m_quiet = false;
    return item || !owner || kyrIsNullWorkID(*owner) ? S_OK : S_FALSE;
  }
  HRESULT AddRecordNode(const kyrWorkID& owner, int recordId) override {
    Record("IKySpecObjectsTree::AddRecordNode", {CallArg::WorkId(owner), ArgInt(recordId)});
    const Node* entity = FindNode(owner, -1);
    if (!entity || FindNode(owner, recordId))
      return S_FALSE;
    // Insert may move the elements of m_nodes, so entity must not be used after this call.
    Insert(entity->item, owner, recordId, u"record " + ArgInt(recordId));
    return S_OK;
  }
  HRESULT UpdateRecordNode(const kyrWorkID& owner, int recordId, int fieldId) override {
    Record("IKySpecObjectsTree::UpdateRecordNode", {CallArg::WorkId(owner), ArgInt(recordId), ArgInt(fieldId)});
    // The label holds only the record number, so a changed field alters nothing on show and only
    // the node's existence is answered.
    return FindNode(owner, recordId) ? S_OK : S_FALSE;
  }
  HRESULT RemoveRecordNode(const kyrWorkID& owner, int recordId) override {
    Record("IKySpecObjectsTree::RemoveRecordNode", {CallArg::WorkId(owner), ArgInt(recordId)});
    for (size_t i = 0; i < m_nodes.size(); ++i)
      if (m_nodes[i].record == recordId && m_nodes[i].owner == owner && m_nodes[i].item) {
        ::SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(m_nodes[i].item));
        // The entry stays with a null item, which FindNode skips, so the same record can be added
        // again. Erasing it would shift the positions that later nodes carry in lParam.
        m_nodes[i].item = nullptr;
        return S_OK;
      }
    return S_FALSE;
  }

private:
  struct Node {
    HTREEITEM item = nullptr;
    kyrWorkID owner; // the entity, or the entity that owns the record
    int record = -1; // -1: an entity's node
  };

  ~SpecObjectsTree() override {
    if (m_window && ::IsWindow(m_window))
      ::DestroyWindow(m_window);
  }

  // Registering the class a second time fails and changes nothing, so the result is ignored and
  // later trees use the first registration.
  static void RegisterOnce() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &SpecObjectsTree::Proc;
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE, hence the tests of self below.
    auto* self = reinterpret_cast<SpecObjectsTree*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == WM_SIZE && self->m_tree)
      ::MoveWindow(self->m_tree, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    if (self && message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == TVN_SELCHANGEDW && !self->m_quiet)
        self->Selected(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem);
      return 0;
    }
    if (self && message == WM_DESTROY) {
      // The parent may destroy the window first. With the handles cleared, MoveWindow fails
      // cleanly, the destructor has nothing to destroy and Initialize can create new windows.
      self->m_window = nullptr;
      self->m_tree = nullptr;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  void Selected(HTREEITEM item) {
    kyrWorkID chosen;
    for (const Node& node : m_nodes) {
      // Without the test for null, a cleared selection would match the entries of removed record
      // nodes, whose item is null as well.
      if (!item || node.item != item)
        continue;
      if (node.record < 0)
        chosen = node.owner;
      else
        chosen = NestedOn(node.owner, node.record);
    }
    Record("IKySpecObjectsTreeCallback::OnSpecificationSelected", {CallArg::WorkId(chosen)});
    if (m_callback)
      m_callback->OnSpecificationSelected(chosen);
  }

  // The entity nested on a record of owner; empty when none.
  kyrWorkID NestedOn(const kyrWorkID& owner, int recordId) {
    // The ids are those of the last Fill, but each entity is asked for its parent now, so a record
    // changed since is seen.
    for (int i = 0; i < m_entities.GetSize(); ++i) {
      const kyrWorkID id = m_entities[i];
      IKySpecificationObject* entity = EntityOf(id);
      if (!entity)
        continue;
      kyrWorkID parent;
      entity->GetParentId(&parent);
      const int record = entity->GetParentRecordId();
      entity->Release();
      if (parent == owner && record == recordId)
        return id;
    }
    return kyrWorkID();
  }

  // The pointer leads into m_nodes and holds only until the next Insert or Fill.
  const Node* FindNode(const kyrWorkID& owner, int record) const {
    for (const Node& node : m_nodes)
      if (node.item && node.record == record && node.owner == owner)
        return &node;
    return nullptr;
  }

  HTREEITEM Insert(HTREEITEM parent, const kyrWorkID& owner, int record, const std::u16string& label) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    std::u16string text = label;
    insert.item.pszText = text.data();
    insert.item.lParam = static_cast<LPARAM>(m_nodes.size());
    const auto item =
        reinterpret_cast<HTREEITEM>(::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    m_nodes.push_back({item, owner, record});
    // An item without children cannot be expanded, so this follows the insertion.
    if (parent)
      ::SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    return item;
  }

  // The entities of the active document, parents before their children.
  void Fill() {
    ::SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_nodes.clear();
    m_entities.RemoveAll();
    if (!gpKyObjManager)
      return;
    ObjectQuery query;
    query.m_nKind = 24;
    query.m_classIds.Add(IID_IKySpecificationObject);
    gpKyObjManager->queryObjects(query, m_entities);
    std::vector<bool> placed(static_cast<size_t>(m_entities.GetSize()), false);
    // Each pass places the entities whose parent already has a node. With a child listed before
    // its parent, the first pass places the parent, the second the child, and the third places
    // nothing and ends the loop. Parents that form a ring end it as well.
    for (bool progress = true; progress;) {
      progress = false;
      for (int i = 0; i < m_entities.GetSize(); ++i) {
        if (placed[static_cast<size_t>(i)])
          continue;
        IKySpecificationObject* entity = EntityOf(m_entities[i]);
        if (!entity) {
          // An entity that cannot be opened is settled here so that no later pass tries it again;
          // it does not count as progress.
          placed[static_cast<size_t>(i)] = true;
          continue;
        }
        kyrWorkID parent;
        entity->GetParentId(&parent);
        const Node* parentNode = kyrIsNullWorkID(parent) ? nullptr : FindNode(parent, -1);
        bool parentKnown = false;
        // An entity that names itself as parent does not count as known here, so it goes to the
        // top.
        for (int j = 0; j < m_entities.GetSize(); ++j)
          parentKnown = parentKnown || (j != i && m_entities[j] == parent);
        // A parent outside the document puts the entity at the top.
        if (parentNode || kyrIsNullWorkID(parent) || !parentKnown) {
          KyrStringW designation;
          KyrStringW name;
          entity->GetDesignation(designation);
          entity->GetName(name);
          Insert(parentNode ? parentNode->item : nullptr, m_entities[i], -1, Text(designation) + u" " + Text(name));
          placed[static_cast<size_t>(i)] = true;
          progress = true;
        }
        entity->Release();
      }
    }
  }

  HWND m_window = nullptr;
  HWND m_tree = nullptr;
  IKySpecObjectsTreeCallback* m_callback = nullptr;
  bool m_quiet = false;
  std::vector<Node> m_nodes;
  kyrWorkIDArray m_entities;
};

} // namespace

HRESULT CreateSpecObjectsTree(IKyObject** out) {
  *out = new SpecObjectsTree;
  return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
