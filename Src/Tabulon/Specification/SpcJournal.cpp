#include "Specification/SpcJournal.h"

#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"

SpcChangeJournal::SpcChangeJournal(CSpecification& specification)
    : m_specification(specification), m_pOuter(specification.m_pJournal) {
  specification.m_pJournal = this;
  CRecord::AddWatcher(this);
}

SpcChangeJournal::~SpcChangeJournal() {
  Discard();
  CRecord::RemoveWatcher(this);
  if (m_specification.m_pJournal == this)
    m_specification.m_pJournal = m_pOuter;
}

void SpcChangeJournal::Commit() {
  // The outer journal sees every field change itself (each journal watches the records); the
  // records added or deleted and the links are told to the innermost only.
  if (m_pOuter) {
    for (auto& member : m_members)
      m_pOuter->BeforeMembershipChange(member.first, member.second);
    if (!m_pOuter->m_linksKept && !m_pOuter->m_swapping && m_pOuter->m_paused == 0) {
      // The one-by-one links came first, then the whole: so they go to the outer journal.
      for (KeptSource& kept : m_sourcesKept)
        m_pOuter->KeepSource(std::move(kept));
      if (m_linksKept) {
        m_pOuter->m_linksKept = true;
        m_pOuter->m_sourceLinks = std::move(m_sourceLinks);
        m_pOuter->m_objectLinks = std::move(m_objectLinks);
      }
    }
  }
  Discard();
}

void SpcChangeJournal::Discard() {
  for (CRecord* record : m_held)
    record->release();
  m_held.clear();
  m_fields.clear();
  m_fieldKept.clear();
  for (auto& member : m_members)
    if (member.second)
      member.second->release();
  m_members.clear();
  m_linksKept = false;
  m_sourceLinks.clear();
  m_objectLinks.clear();
  m_sourcesKept.clear();
  m_sourcesUndone = false;
}

void SpcChangeJournal::KeepSource(KeptSource kept) {
  if (m_linksKept)
    return;
  for (const KeptSource& known : m_sourcesKept)
    if (known.key == kept.key)
      return;
  m_sourcesKept.push_back(std::move(kept));
}

void SpcChangeJournal::BeforeSourceLinkSet(const KYRVariant& key) {
  if (m_swapping || m_paused > 0 || m_linksKept)
    return;
  constexpr size_t kKeptOneByOne = 64;
  for (const KeptSource& known : m_sourcesKept)
    if (known.key == key)
      return;
  if (m_sourcesKept.size() >= kKeptOneByOne) {
    BeforeLinksChange();
    return;
  }
  KeptSource kept{key, false, SourceLink()};
  kept.had = m_specification.GetSourceLink(key, kept.link) != 0;
  m_sourcesKept.push_back(std::move(kept));
}

void SpcChangeJournal::SwapKeptSources() {
  // Put back last first (a link that was added is the last of the list then), brought again first
  // first: the list's order is as it was either way.
  auto swapOne = [this](KeptSource& kept) {
    SourceLink present;
    const bool had = m_specification.GetSourceLink(kept.key, present) != 0;
    if (kept.had)
      m_specification.SetSourceLink(kept.link);
    else
      m_specification.RemoveSourceLink(kept.key);
    kept.had = had;
    kept.link = std::move(present);
  };
  if (!m_sourcesUndone)
    for (auto kept = m_sourcesKept.rbegin(); kept != m_sourcesKept.rend(); ++kept)
      swapOne(*kept);
  else
    for (KeptSource& kept : m_sourcesKept)
      swapOne(kept);
  m_sourcesUndone = !m_sourcesUndone;
}

void SpcChangeJournal::BeforeRecordChange(CRecord& record, int fieldId) {
  if (m_swapping || m_paused > 0)
    return;
  const std::pair<CRecord*, int> key(&record, fieldId);
  if (m_fieldKept.count(key))
    return;
  // Only the records of this specification (a copy being made elsewhere is no change of it).
  if (!m_held.count(&record)) {
    if (m_specification.FindRecord(record.GetId()) != &record)
      return;
    record.addRef();
    m_held.insert(&record);
  }
  m_fieldKept.insert(key);
  const KYRVariant* value = record.FindValue(fieldId);
  m_fields.push_back({&record, fieldId, value ? *value : KYRVariant(), record.FieldPlace(fieldId)});
}

void SpcChangeJournal::BeforeMembershipChange(int id, CRecord* record) {
  if (m_swapping || m_paused > 0 || m_members.count(id))
    return;
  if (record)
    record->addRef();
  m_members.emplace(id, record);
}

void SpcChangeJournal::BeforeLinksChange() {
  if (m_swapping || m_paused > 0 || m_linksKept)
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
  // Last changed first back, so that each field ends as it was (each is kept once anyway).
  for (auto field = m_fields.rbegin(); field != m_fields.rend(); ++field) {
    const KYRVariant* now = field->record->FindValue(field->fieldId);
    KYRVariant present = now ? *now : KYRVariant();
    const INT_PTR place = field->record->FieldPlace(field->fieldId);
    field->record->RestoreValue(field->fieldId, field->value, field->place);
    field->value = std::move(present);
    field->place = place;
  }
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
  // The links kept one by one were set before the links were kept whole: put back after them and
  // brought again before them.
  if (!m_sourcesUndone) {
    if (m_linksKept)
      SwapWholeLinks();
    SwapKeptSources();
  } else {
    SwapKeptSources();
    if (m_linksKept)
      SwapWholeLinks();
  }
  m_swapping = false;
}

void SpcChangeJournal::SwapWholeLinks() {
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

void CSpecification::NoteLinksChange() {
  if (m_pJournal)
    m_pJournal->BeforeLinksChange();
}

std::unique_ptr<SpcFault> SpcWriteJudged(CSpecification& specification, const std::function<void()>& write) {
  // A specification not given its style yet has no partitions and no document type to judge by; a
  // write inside a judged one is judged with it.
  if (!specification.HasStyle() || specification.m_nJudgedWrites > 0) {
    write();
    return nullptr;
  }
  const bool groupB = specification.GetDocumentType() == SPC_DOC_GROUP_B;
  SpcChangeJournal journal(specification);
  {
    struct Running {
      int& count;
      ~Running() { --count; }
    } running{++specification.m_nJudgedWrites};
    write();
  }
  const std::vector<SpcFault> now = CheckSpecification(specification, SpcCheckScope{}, groupB);
  if (!now.empty()) {
    journal.Swap();
    const std::vector<SpcFault> before = CheckSpecification(specification, SpcCheckScope{}, groupB);
    if (const SpcFault* fresh = SpcFreshFault(now, before)) {
      auto fault = std::make_unique<SpcFault>(*fresh);
      journal.Discard();
      return fault;
    }
    journal.Swap();
  }
  journal.Commit();
  return nullptr;
}
