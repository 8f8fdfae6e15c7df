#include "Specification/SpcJournal.h"

#include "Specification/Specification.h"

SpcChangeJournal::SpcChangeJournal(CSpecification& specification) : m_specification(specification) {
  specification.m_pJournal = this;
  CRecord::AddWatcher(this);
}

SpcChangeJournal::~SpcChangeJournal() {
  Commit();
  CRecord::RemoveWatcher(this);
  if (m_specification.m_pJournal == this)
    m_specification.m_pJournal = nullptr;
}

void SpcChangeJournal::Commit() {
  for (auto& kept : m_records)
    kept.first->release();
  m_records.clear();
  for (auto& member : m_members)
    if (member.second)
      member.second->release();
  m_members.clear();
  m_linksKept = false;
  m_sourceLinks.clear();
  m_objectLinks.clear();
}

void SpcChangeJournal::BeforeRecordChange(CRecord& record) {
  if (m_swapping || m_records.count(&record))
    return;
  // Only the records of this specification (a copy being made elsewhere is no change of it).
  if (m_specification.FindRecord(record.GetId()) != &record)
    return;
  record.addRef();
  m_records.emplace(&record, record.SavedState());
}

void SpcChangeJournal::BeforeMembershipChange(int id, CRecord* record) {
  if (m_swapping || m_members.count(id))
    return;
  if (record)
    record->addRef();
  m_members.emplace(id, record);
}

void SpcChangeJournal::BeforeLinksChange() {
  if (m_swapping || m_linksKept)
    return;
  m_linksKept = true;
  LONG_PTR at = m_specification.GetFirstSourceLinkPosition();
  for (int n = m_specification.GetSourceLinkCount(); at && n > 0; --n) {
    SourceLink link;
    m_specification.GetNextSourceLink(at, link);
    m_sourceLinks.push_back(link);
  }
  at = m_specification.GetFirstObjectLinkPosition();
  for (int n = m_specification.GetObjectLinkCount(); at && n > 0; --n) {
    ObjectLink link;
    m_specification.GetNextObjectLink(at, link);
    m_objectLinks.push_back(link);
  }
}

void SpcChangeJournal::Swap() {
  m_swapping = true;
  for (auto& kept : m_records)
    kept.first->SwapState(kept.second);
  for (auto& member : m_members) {
    CRecord* present = m_specification.FindRecord(member.first);
    // The store's reference to the present record passes to the journal, the journal's to the
    // store.
    if (present)
      m_specification.m_records.RemoveKey(member.first);
    if (member.second)
      m_specification.m_records[member.first] = member.second;
    member.second = present;
  }
  if (!m_members.empty())
    ++m_specification.m_nStoreChanges;
  if (m_linksKept) {
    std::vector<SourceLink> sources;
    std::vector<ObjectLink> objects;
    LONG_PTR at = m_specification.GetFirstSourceLinkPosition();
    for (int n = m_specification.GetSourceLinkCount(); at && n > 0; --n) {
      SourceLink link;
      m_specification.GetNextSourceLink(at, link);
      sources.push_back(link);
    }
    at = m_specification.GetFirstObjectLinkPosition();
    for (int n = m_specification.GetObjectLinkCount(); at && n > 0; --n) {
      ObjectLink link;
      m_specification.GetNextObjectLink(at, link);
      objects.push_back(link);
    }
    // The links were read from the last to the first.
    m_specification.RemoveAllSourceLinks();
    for (auto link = m_sourceLinks.rbegin(); link != m_sourceLinks.rend(); ++link)
      m_specification.SetSourceLink(*link);
    m_specification.RemoveAllObjectLinks();
    for (auto link = m_objectLinks.rbegin(); link != m_objectLinks.rend(); ++link)
      m_specification.SetObjectLink(*link);
    m_sourceLinks.swap(sources);
    m_objectLinks.swap(objects);
  }
  m_swapping = false;
}

void CSpecification::NoteLinksChange() {
  if (m_pJournal)
    m_pJournal->BeforeLinksChange();
}
