// The position leader's binding to the drawing object it points at, and the order of its
// positions by their records.

#include "KYRSpcLeader/KYRSpcLeader.h"

#include "Frame/SpcPositionOrder.h"
#include "Specification/Specification.h"

#include <KyManagers.h>
#include <KyrPtr.h>

#include <algorithm>

bool CKySpcLeader::AttachToObject(const kyrWorkID& id, const KyGeometryParam& geometry) {
  // The picked object itself when it is an object of the document.
  kyrWorkID target;
  if (gpKyObjManager && !kyrIsNullWorkID(id)) {
    MObjPtr<IKyObject> object;
    if (gpKyObjManager->getObject(object, id) == S_OK && object)
      target = id;
  }
  if (kyrIsNullWorkID(target))
    return false;
  writeEnabled(0);
  m_attachment.purge();
  m_idAttached = target;
  m_attachment = geometry;
  return true;
}

int CKySpcLeader::RefreshItemsFromObject() {
  if (kyrIsNullWorkID(m_idAttached) || !gpKyObjManager)
    return 1;
  // The host keeps no member lists: the attached object stands for itself.
  MObjPtr<IKyObject> object;
  if (gpKyObjManager->getObject(object, m_idAttached) != S_OK || !object)
    return 1;
  const bool linked = std::any_of(m_items.begin(), m_items.end(), [&](const SpcLeaderItem& item) {
    return item.m_linkedObject.GetType() == KYRVT_WORKID && item.m_linkedObject.GetWorkId() == m_idAttached;
  });
  if (!linked) {
    SpcLeaderItem item;
    item.m_linkedObject.SetWorkId(m_idAttached);
    AddItem(item);
  }
  return 1;
}

bool CKySpcLeader::GetFormatZone(KyrStringW& format, KyrStringW& zone, int& formatNumber) {
  format = KyrStringW();
  zone = KyrStringW();
  formatNumber = 0;
  return false;
}

int CKySpcLeader::LinkToSpecification(ISpcBase* /*specification*/, int /*mode*/) { return 0; }

bool CKySpcLeader::ApplyRecordData(ISpcBase* /*specification*/, int /*flag*/) { return false; }

void CKySpcLeader::SortItems(ISpcBase* comparatorSource) {
  if (!comparatorSource)
    return;
  CSpecification* specification = dynamic_cast<CSpecification*>(comparatorSource);
  writeEnabled(0);
  std::stable_sort(m_items.begin(), m_items.end(), [&](const SpcLeaderItem& a, const SpcLeaderItem& b) {
    return a.m_nRecordId != b.m_nRecordId && PositionComesBefore(specification, a.m_nRecordId, b.m_nRecordId);
  });
}

HRESULT CKySpcLeader::SetPositionProperty(const WCHAR* name, const KYRVariant& value) {
  (void)name;
  if (value.GetType() != KYRVT_STRING)
    return E_NOTIMPL;
  const KyrStringW text = value.ToString();
  const WCHAR* chars = text;
  SpcLeaderPendingItems& pending = LeaderPendingItems();
  if (std::char_traits<WCHAR>::find(chars, static_cast<size_t>(text.GetLength()), u'\x0E')) {
    int n = 0;
    const WCHAR* digits = name + 15;
    for (; *digits >= u'0' && *digits <= u'9'; ++digits)
      n = n * 10 + (*digits - u'0');
    pending.leader = this;
    pending.items = m_items;
    for (SpcLeaderItem& item : pending.items)
      if (item.m_nRecordId == n)
        item.m_strText = text;
    return 1;
  }
  pending.leader = nullptr;
  pending.items.clear();
  return E_NOTIMPL;
}
