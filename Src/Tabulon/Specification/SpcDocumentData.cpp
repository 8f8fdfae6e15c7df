// What the specification keeps for its document: the owner's id and the named blobs with the
// editor's settings; and the operations that the document-bound specification overrides.

#include "Specification/Specification.h"

#include <algorithm>
#include <cstring>

// ---- Overridden by the document binding ----

HRESULT CSpecification::Store(int /*save*/) { return E_NOTIMPL; }

HRESULT CSpecification::Edit(KYRVariant /*argument*/) { return E_NOTIMPL; }

// ---- Owner ----

KYRVariant* CSpecification::GetOwnerId(KYRVariant* out) {
  if (out)
    *out = m_ownerId;
  return out;
}

// ---- Named blobs ----

void CSpecification::RemoveAllNamedData() {
  KYRPOSITION pos = m_namedData.GetStartPosition();
  while (pos) {
    const KyrStringW* name;
    SpcNamedBlob* blob;
    m_namedData.GetNextAssoc(pos, name, blob);
    if (blob)
      KyrMemDelete(blob->pBytes, __FILE__, __LINE__);
  }
  m_namedData.RemoveAll();
}

int CSpecification::SetNamedData(const WCHAR* name, const void* bytes, int length) {
  if (length < 0 || (length > 0 && !bytes))
    return 0;
  BYTE* copy = nullptr;
  if (length > 0) {
    copy = static_cast<BYTE*>(KyrMemNew(static_cast<size_t>(length), __FILE__, __LINE__));
    E_CHECK_OUT_OF_MEMORY(copy);
    std::memcpy(copy, bytes, static_cast<size_t>(length));
  }
  SpcNamedBlob* slot;
  try {
    slot = &m_namedData[KyrStringW(name ? name : u"")];
  } catch (...) {
    KyrMemDelete(copy, __FILE__, __LINE__);
    throw;
  }
  KyrMemDelete(slot->pBytes, __FILE__, __LINE__);
  slot->pBytes = copy;
  slot->nSize = length;
  return 1;
}

int CSpecification::GetNamedData(const WCHAR* name, void* buffer, int size) {
  const SpcNamedBlob* blob = m_namedData.Lookup(KyrStringW(name ? name : u""));
  if (!blob)
    return 0;
  // A buffer smaller than the blob takes what fits.
  const int count = std::min(size, blob->nSize);
  if (buffer && count > 0)
    std::memcpy(buffer, blob->pBytes, static_cast<size_t>(count));
  return blob->nSize;
}

void CSpecification::GetNextNamedData(KYRPOSITION& position, WCHAR* name) {
  const KyrStringW* key;
  SpcNamedBlob* blob;
  m_namedData.GetNextAssoc(position, key, blob);
  if (!name)
    return;
  name[0] = 0;
  if (!key)
    return;
  constexpr int kNameChars = 256;
  const int length = std::min(key->GetLength(), kNameChars - 1);
  std::memcpy(name, static_cast<const WCHAR*>(*key), static_cast<size_t>(length) * sizeof(WCHAR));
  name[length] = 0;
}
