// The 3D platform's object lists (KySpcObjectInfo.h) and the progress indicator.
#include "HostState.h"

#include <algorithm>

namespace kytyp::host {
namespace {

// The lists are searched from the front, so the first list of an id answers. The pointer leads
// into the host state itself: what a caller writes through it stays, and null means that no list
// stands under exactly this id.
ObjectInfoList* FindList(const kyrWorkID& owner) {
  for (auto& [id, list] : GetState().objectInfo)
    if (id == owner)
      return &list;
  return nullptr;
}

// The source reads the list it was made for each time, so that a session's later edits and the
// plug-in's writes meet in one place; a list that went away answers as an empty one.
class ObjectInfoSource final : public ISpcObjectInfoSource, public ISpcObjectInfoPartition, public IKyNativeHandle {
public:
  explicit ObjectInfoSource(const kyrWorkID& owner) : m_owner(owner) {}

  // IUnknown gets the ISpcObjectInfoSource face whichever face was asked, so two queries for it
  // compare equal. Each interface is a base of its own, hence the cast before the pointer goes
  // into the untyped out.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_ISpcObjectInfoSource)
      *out = static_cast<ISpcObjectInfoSource*>(this);
    else if (iid == IID_ISpcObjectInfoPartition)
      *out = static_cast<ISpcObjectInfoPartition*>(this);
    else if (iid == IID_IKyNativeHandle)
      *out = static_cast<IKyNativeHandle*>(this);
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

  HRESULT beginUpdate() override {
    Record("ISpcObjectInfoSource::beginUpdate", {CallArg::WorkId(m_owner)});
    if (ObjectInfoList* list = FindList(m_owner))
      ++list->updatesBegun;
    return S_OK;
  }
  HRESULT endUpdate() override {
    Record("ISpcObjectInfoSource::endUpdate", {CallArg::WorkId(m_owner)});
    if (ObjectInfoList* list = FindList(m_owner))
      ++list->updatesEnded;
    return S_OK;
  }
  HRESULT getCount(int* count) override {
    if (!count)
      return E_POINTER;
    const ObjectInfoList* list = FindList(m_owner);
    *count = list ? static_cast<int>(list->items.size()) : 0;
    return S_OK;
  }
  // An attribute set to empty text answers S_OK with empty text; an attribute that was not set
  // fails, as does an item out of range, and text then keeps what it held.
  HRESULT getValue(int item, int attribute, KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    const ObjectInfoAttributes* attributes = Attributes(item);
    if (!attributes)
      return E_FAIL;
    const auto it = attributes->find(attribute);
    if (it == attributes->end())
      return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }
  HRESULT setValue(int item, int attribute, const WCHAR* text, int reserved) override {
    // Not recorded: the list keeps what was written, which is what a session looks at.
    (void)reserved;
    ObjectInfoAttributes* attributes = Attributes(item);
    if (!attributes)
      return E_INVALIDARG;
    (*attributes)[attribute] = text ? text : u"";
    return S_OK;
  }
  HRESULT getOwnerId(kyrWorkID* out) override {
    if (!out)
      return E_POINTER;
    const ObjectInfoList* list = FindList(m_owner);
    *out = list ? list->ownerId : kyrWorkID();
    return S_OK;
  }
  int getPerformanceCount() override {
    const ObjectInfoList* list = FindList(m_owner);
    return list ? list->performances : -1;
  }
  HRESULT getFilePath(KyrStringW* out, const kyrWorkID& object) override {
    if (!out)
      return E_POINTER;
    // Emptied before the search, so that a failure does not leave the caller with the path of an
    // earlier object.
    out->Empty();
    if (const ObjectInfoList* list = FindList(m_owner))
      for (const auto& [id, path] : list->filePaths)
        if (id == object) {
          *out = path.c_str();
          return S_OK;
        }
    return E_FAIL;
  }
  HRESULT removeRow(int row) override {
    Record("ISpcObjectInfoSource::removeRow", {ArgInt(row)});
    ObjectInfoList* list = FindList(m_owner);
    if (!list || row < 0 || row >= static_cast<int>(list->items.size()))
      return E_INVALIDARG;
    list->items.erase(list->items.begin() + row);
    return S_OK;
  }
  HRESULT getPartition(int item, int* kind, KyrStringW* text) override {
    if (!kind || !text)
      return E_POINTER;
    // Unlike Attributes(), this knows no title block: item -100 fails the range test here. Both
    // results are left alone on failure.
    ObjectInfoList* list = FindList(m_owner);
    if (!list || item < 0 || item >= static_cast<int>(list->items.size()))
      return E_INVALIDARG;
    *kind = list->items[item].partitionKind;
    *text = list->items[item].partitionText.c_str();
    return S_OK;
  }

  HRESULT findObjects(const WCHAR* key, kyrWorkIDArray& ids) override {
    Record("IKyNativeHandle::findObjects", {CallArg::WorkId(m_owner), ArgText(key)});
    ids.RemoveAll();
    // A null key is looked up as empty text. Entries of equal name are all read, one after the
    // other, as the loop does not stop at the first.
    const std::u16string wanted = key ? key : u"";
    if (const ObjectInfoList* list = FindList(m_owner))
      for (const auto& [name, objects] : list->keyObjects)
        if (name == wanted)
          for (const kyrWorkID& id : objects)
            ids.Add(id);
    return S_OK;
  }

private:
  virtual ~ObjectInfoSource() = default;
  ObjectInfoAttributes* Attributes(int item) {
    ObjectInfoList* list = FindList(m_owner);
    if (!list)
      return nullptr;
    // Tested before the range check, which would refuse -100 as negative. With three items, -100
    // gives the title block, 0 to 2 give the items, and -1 or 3 give null.
    if (item == -100)
      return &list->titleBlock;
    if (item < 0 || item >= static_cast<int>(list->items.size()))
      return nullptr;
    return &list->items[item].attributes;
  }

  kyrWorkID m_owner;
  ULONG m_refs = 1;
};

class Progress final : public Counted<IKyProgress, &IID_IUnknown> {
public:
  HRESULT setRange(int low, int high) override {
    Record("IKyProgress::setRange", {ArgInt(low), ArgInt(high)});
    return S_OK;
  }
  HRESULT step() override {
    Record("IKyProgress::step", {});
    return S_OK;
  }
  HRESULT close() override {
    Record("IKyProgress::close", {});
    return S_OK;
  }
};

} // namespace

// A list's own key is tried first, the owner it reports second. In the second case the source is
// made with the key, because FindList compares keys and would find nothing under the reported id.
// A null owner is not compared with reported ones, so it cannot match a list that reports none.
IUnknown* NewObjectInfoSource(const kyrWorkID& owner) {
  if (FindList(owner))
    return static_cast<ISpcObjectInfoSource*>(new ObjectInfoSource(owner));
  // The platform knows a list by the owner it reports as well (the null id's list of the active
  // model names its assembly).
  for (const auto& [key, list] : GetState().objectInfo)
    if (!kyrIsNullWorkID(owner) && list.ownerId == owner)
      return static_cast<ISpcObjectInfoSource*>(new ObjectInfoSource(key));
  return nullptr;
}

IKyProgress* NewProgress() { return new Progress(); }

} // namespace kytyp::host

namespace kytyp {

// Makes the list at its first use, so asking for an unknown owner is enough for
// NewObjectInfoSource to succeed for it afterwards. The reference leads into the host state, where
// the sources read.
ObjectInfoList& EditObjectInfo(const kyrWorkID& owner) {
  if (ObjectInfoList* list = host::FindList(owner))
    return *list;
  host::GetState().objectInfo.emplace_back(owner, ObjectInfoList());
  return host::GetState().objectInfo.back().second;
}

// Gives a copy and makes nothing: edits to the result do not reach the sources, and an unknown
// owner stays unknown.
std::optional<ObjectInfoList> FindObjectInfo(const kyrWorkID& owner) {
  if (const ObjectInfoList* list = host::FindList(owner))
    return *list;
  return std::nullopt;
}

} // namespace kytyp
