// SpcChangeJournal: what changed in a specification since its editor last stored it, kept so that a
// store the specification's check refuses puts everything back as it was stored. The journal
// keeps each record as it was before its first change (its values, or whether it existed) and the
// drawing objects' and sources' links before their first change; Swap exchanges what it kept with
// the specification's present state, so that a second Swap brings the changes back.
#pragma once

#include "Specification/SpcRecord.h"

#include <SpcTypes.h>
#include <kyrspecification.h>

#include <unordered_map>
#include <vector>

class CSpecification;

class SpcChangeJournal final : public SpcRecordWatcher {
public:
  explicit SpcChangeJournal(CSpecification& specification);
  ~SpcChangeJournal();
  SpcChangeJournal(const SpcChangeJournal&) = delete;
  SpcChangeJournal& operator=(const SpcChangeJournal&) = delete;

  // The present state is the stored one: what was kept is let go.
  void Commit();
  // Exchanges what was kept with the specification's present state.
  void Swap();
  // Whether anything changed since the last Commit.
  bool Empty() const { return m_records.empty() && m_members.empty() && !m_linksKept; }

  void BeforeRecordChange(CRecord& record) override;
  // The record id is about to be added (record null) or deleted (the record the store holds).
  void BeforeMembershipChange(int id, CRecord* record);
  void BeforeLinksChange();

private:
  CSpecification& m_specification;
  bool m_swapping = false;
  // Records that changed, held, with their values before the first change.
  std::unordered_map<CRecord*, CRecord::State> m_records;
  // Ids added or deleted: the record stored under the id before the first such change (held), or
  // null when none was.
  std::unordered_map<int, CRecord*> m_members;
  bool m_linksKept = false;
  std::vector<SourceLink> m_sourceLinks;
  std::vector<ObjectLink> m_objectLinks;
};
