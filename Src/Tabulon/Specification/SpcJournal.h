// SpcChangeJournal: what changed in a specification since its editor last stored it, kept so that a
// store the specification's check refuses puts everything back as it was stored. The journal
// keeps each field of a record as it was before its first change, whether a record id was stored
// before it was added or deleted, and the drawing objects' and sources' links before their first
// change; Swap exchanges what it kept with the specification's present state, so that a second
// Swap brings the changes back. It costs what was changed, not what the specification holds.
#pragma once

#include "Specification/SpcRecord.h"

#include <SpcTypes.h>
#include <kyrspecification.h>

#include <functional>
#include <memory>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CSpecification;

class SpcChangeJournal final : public SpcRecordWatcher {
public:
  explicit SpcChangeJournal(CSpecification& specification);
  ~SpcChangeJournal();
  SpcChangeJournal(const SpcChangeJournal&) = delete;
  SpcChangeJournal& operator=(const SpcChangeJournal&) = delete;

  // The present state is the stored one: what was kept is let go. A journal opened while another
  // kept the specification's changes (a write judged inside an editor's action) passes to it the
  // records and links as they were before, so that the outer one can still put its action back.
  void Commit();
  // What was kept is let go and told to no other journal (a write that was put back).
  void Discard();
  // Exchanges what was kept with the specification's present state.
  void Swap();
  // Whether anything changed since the last Commit.
  bool Empty() const { return m_fields.empty() && m_members.empty() && !m_linksKept && m_sourcesKept.empty(); }

  // While one lives the journal keeps nothing: the writes of a store that passed the check are
  // what is stored (undoing a later store's changes leaves them).
  class Paused {
  public:
    explicit Paused(SpcChangeJournal* journal) : m_journal(journal) {
      if (m_journal)
        ++m_journal->m_paused;
    }
    ~Paused() {
      if (m_journal)
        --m_journal->m_paused;
    }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

  private:
    SpcChangeJournal* m_journal;
  };

  void BeforeRecordChange(CRecord& record, int fieldId) override;
  // The record id is about to be added (record null) or deleted (the record the store holds).
  void BeforeMembershipChange(int id, CRecord* record);
  void BeforeLinksChange();
  // A source link is about to be set under its key: only that link is kept (a few such are; past
  // them the links are kept whole), so that merging sources one by one does not copy every link.
  void BeforeSourceLinkSet(const KYRVariant& key);

private:
  CSpecification& m_specification;
  SpcChangeJournal* m_pOuter;
  bool m_swapping = false;
  int m_paused = 0;
  // Fields that changed, each with its value before the first change (empty: the record had none),
  // their records held.
  struct Field {
    CRecord* record;
    int fieldId;
    KYRVariant value;
    INT_PTR place; // among the record's fields, -1 when it had none
  };
  std::vector<Field> m_fields;
  struct FieldKey {
    size_t operator()(const std::pair<CRecord*, int>& key) const {
      return std::hash<CRecord*>()(key.first) * 31u ^ std::hash<int>()(key.second);
    }
  };
  std::unordered_set<std::pair<CRecord*, int>, FieldKey> m_fieldKept;
  std::unordered_set<CRecord*> m_held;
  // Ids added or deleted: the record stored under the id before the first such change (held), or
  // null when none was.
  std::unordered_map<int, CRecord*> m_members;
  bool m_linksKept = false;
  std::vector<SourceLink> m_sourceLinks;
  std::vector<ObjectLink> m_objectLinks;
  // Source links kept one by one, in the order they were set, each as it was before (had: the key
  // was there); all of them were set before the links were kept whole, if they were.
  struct KeptSource {
    KYRVariant key;
    bool had;
    SourceLink link;
  };
  std::vector<KeptSource> m_sourcesKept;
  bool m_sourcesUndone = false;
  void KeepSource(KeptSource kept);
  void SwapKeptSources();
  void SwapWholeLinks();
};

struct SpcFault;

// Runs `write` and judges the whole specification after it (CheckSpecification): a write that
// breaks a rule more often than the specification did before (SpcFreshFault) is put back whole,
// every field, record added or deleted and link it changed, and the fault it made is answered; a
// sound one is kept and answered with null. The check runs once when the write leaves nothing
// broken, three times when it does. A specification without a style yet is not judged, and a
// judged write inside another is judged with it.
std::unique_ptr<SpcFault> SpcWriteJudged(CSpecification& specification, const std::function<void()>& write);
