// The set storage host class: a list of texts kept as a settings value, so that it is
// written and read with the other settings.
#include "HostState.h"

#include <KySetStorage.h>

namespace kytyp::host {

namespace {

class SetStorage final : public IKyObject, public IKySetStorage {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKySetStorage) {
      *out = static_cast<IKySetStorage*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KySetStorage; }

  HRESULT open(const WCHAR* section, const WCHAR* key) override {
    Record("IKySetStorage::open", {ArgText(section), ArgText(key)});
    m_open = false;
    if (!section || !*section || !key || !*key)
      return E_INVALIDARG;
    const Setting* setting = FindSetting(section, key);
    // An integer or a text under the key is someone else's value: never overwritten.
    if (setting && !setting->isList)
      return E_FAIL;
    m_section = section;
    m_key = key;
    m_open = true;
    return S_OK;
  }
  HRESULT getEntries(KyrArray<KyrStringW>& entries, int first, int count) override {
    Record("IKySetStorage::getEntries", {ArgInt(first), ArgInt(count)});
    entries.RemoveAll();
    if (!m_open)
      return E_FAIL;
    const Setting* setting = FindSetting(m_section, m_key.c_str());
    if (!setting)
      return S_OK;
    const size_t size = setting->list.size();
    const size_t start = first < 0 ? 0 : static_cast<size_t>(first);
    for (size_t i = start; i < size && (count <= 0 || i - start < static_cast<size_t>(count)); ++i)
      entries.Add(KyrStringW(setting->list[i].c_str()));
    return S_OK;
  }
  HRESULT clear(DWORD flags) override {
    Record("IKySetStorage::clear", {ArgHex(flags)});
    Setting* setting = List();
    if (!setting)
      return E_FAIL;
    setting->list.clear();
    return S_OK;
  }
  HRESULT addEntry(const WCHAR* text, DWORD flags) override {
    Record("IKySetStorage::addEntry", {ArgText(text), ArgHex(flags)});
    Setting* setting = List();
    if (!setting)
      return E_FAIL;
    setting->list.push_back(ToU16(text));
    return S_OK;
  }

private:
  // The list under the opened key, made when missing; null before a successful open or
  // when the key came to hold another kind of value since.
  Setting* List() {
    if (!m_open)
      return nullptr;
    auto& section = GetState().settings[m_section];
    auto found = section.find(m_key);
    if (found == section.end()) {
      Setting list;
      list.isList = true;
      found = section.emplace(m_key, std::move(list)).first;
    }
    return found->second.isList ? &found->second : nullptr;
  }

  bool m_open = false;
  std::u16string m_section;
  std::u16string m_key;
};

} // namespace

HRESULT CreateSetStorage(IKyObject** out) {
  SetStorage* storage = new SetStorage;
  *out = storage; // null when the allocator had no memory
  return storage ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
