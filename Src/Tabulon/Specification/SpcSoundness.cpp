#include "Specification/SpcSoundness.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <unordered_set>

std::vector<int> SpcOthersOfItem(CSpecification& specification, int id, const KyrIntArray& equal) {
  return specification.RemovedAsDuplicatesOf(id, equal);
}

std::vector<int> SpcItemOf(CSpecification& specification, int id) {
  std::vector<int> item;
  if (!specification.GetRecord(id))
    return item;
  KyrIntArray equal;
  specification.GetRecordIds(equal, SPC_LIST_EQUAL, id);
  item.push_back(id);
  const std::vector<int> others = SpcOthersOfItem(specification, id, equal);
  item.insert(item.end(), others.begin(), others.end());
  return item;
}

std::map<int, int> SpcRecordsByPartition(CSpecification& specification) {
  std::map<int, int> records;
  for (KYRPOSITION pos = specification.GetFirstRecordPosition(); pos;) {
    CRecord* record = nullptr;
    specification.GetNextRecord(pos, record);
    const KYRVariant* partition = record ? record->FindValue(SPC_FIELD_PARTITION) : nullptr;
    if (partition && partition->GetType() == KYRVT_INT)
      ++records[partition->GetInt()];
  }
  return records;
}

bool SpcStoredAlike(CRecord* a, CRecord* b, int field) {
  const KYRVariant* x = a->FindValue(field);
  const KYRVariant* y = b->FindValue(field);
  auto empty = [](const KYRVariant* v) {
    return !v || v->IsEmpty() || (v->GetType() == KYRVT_STRING && v->ToString().GetLength() == 0);
  };
  const bool xEmpty = empty(x);
  const bool yEmpty = empty(y);
  if (xEmpty || yEmpty)
    return xEmpty == yEmpty;
  if (x->GetType() != y->GetType())
    return false;
  if (x->GetType() == KYRVT_STRING) {
    const KyrStringW tx = x->ToString();
    const KyrStringW ty = y->ToString();
    return tx.GetLength() == ty.GetLength() &&
           std::char_traits<WCHAR>::compare(tx, ty, static_cast<size_t>(tx.GetLength())) == 0;
  }
  return *x == *y;
}

namespace {

// A decimal number; written by hand, as a check may name thousands of faults a store.
std::u16string Number(long long value, size_t digits = 1) {
  char16_t buffer[24];
  char16_t* end = buffer + sizeof(buffer) / sizeof(buffer[0]);
  char16_t* at = end;
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  do {
    *--at = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0 || static_cast<size_t>(end - at) < digits);
  if (value < 0)
    *--at = u'-';
  return std::u16string(at, end);
}

std::u16string TextField(CRecord* record, int field) {
  const KYRVariant* value = record ? record->FindValue(field) : nullptr;
  if (!value || value->IsEmpty())
    return std::u16string();
  return std::u16string(static_cast<const WCHAR*>(value->ToString()));
}

LONG IntField(CRecord* record, int field, LONG otherwise) {
  const KYRVariant* value = record ? record->FindValue(field) : nullptr;
  return value && value->GetType() == KYRVT_INT ? value->GetInt() : otherwise;
}

// An item as the user sees it: its Name, else its Mark, else its record; with its Position.
std::u16string ItemText(CRecord* record) {
  std::u16string text = TextField(record, SPC_FIELD_NAME);
  if (text.empty())
    text = TextField(record, SPC_FIELD_MARK);
  text = text.empty() ? u"record " + Number(record ? record->GetId() : -1) : u"\"" + text + u"\"";
  const LONG position = IntField(record, SPC_FIELD_POSITION, 0);
  if (position > 0)
    text += u" (Position " + Number(position) + u")";
  return text;
}

std::u16string PerformanceText(LONG performance) {
  if (performance < 0)
    return u"the base performance";
  return u"performance " + Number(performance, 2);
}

std::u16string SectionText(CSpecification& specification, int partition) {
  const WCHAR* name = specification.GetPartitionName(partition);
  return name && *name ? u"\"" + std::u16string(name) + u"\"" : u"partition " + Number(partition);
}

// A record's performance as the item rule reads it: its number, or -1 for none (no value, not an
// integer, or negative), which counts in every performance.
LONG ItemPerformance(CRecord* record) {
  const LONG performance = IntField(record, SPC_FIELD_PERFORMANCE, -1);
  return performance < 0 ? -1 : performance;
}

// An entry for a drawing part whose source is stored without a record as yet: the leaders' update
// makes the record from the source and the entry then names it.
bool AwaitsItsRecord(CSpecification& specification, const ObjectLinkItem& item, int id) {
  if (id != -1 || item.sourceKey.IsEmpty())
    return false;
  const SourceLink* source = specification.SourceLinkAt(specification.IndexOfSourceLink(item.sourceKey));
  return source && source->nRecordId == -1;
}

// The item rules over the section of one partition (group B, under its heading).
void CheckItems(CSpecification& specification, int partition, const SpcCheckListers& listers,
                std::vector<SpcFault>& faults) {
  const int key = static_cast<int>(0xFFFF0000u | static_cast<unsigned int>(partition & 0xFFFF));
  KyrIntArray listed;
  if (listers.section)
    listers.section(key, listed);
  else
    specification.ListSectionInOrder(listed, key);
  // (Which record of an item the listing keeps on its row depends on the order; which records make
  // the item does not.) A row's item: the row's record and those the listing folds into it, which
  // only a few rows of a section of thousands have.
  KyrIntArray rows;
  rows.Copy(listed);
  std::vector<std::pair<int, int>> folded; // (row's place, record folded into it)
  specification.RemoveDuplicatesFolding(rows, folded);
  std::stable_sort(folded.begin(), folded.end(),
                   [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
  // One record a performance, and the records agreeing, in each item that holds more than its row.
  // A record of no performance counts in every performance: beside any other record of its item
  // it makes two counts of one performance.
  const std::u16string section = SectionText(specification, partition);
  std::vector<std::pair<LONG, int>> byPerformance; // an item's performances, each with its first record
  for (size_t g = 0; g < folded.size();) {
    const int row = rows[folded[g].first];
    size_t groupEnd = g;
    while (groupEnd < folded.size() && folded[groupEnd].first == folded[g].first)
      ++groupEnd;
    CRecord* first = dynamic_cast<CRecord*>(specification.GetRecord(row));
    if (!first) {
      g = groupEnd;
      continue;
    }
    byPerformance.assign(1, {ItemPerformance(first), row});
    for (; g < groupEnd; ++g) {
      const int id = folded[g].second;
      CRecord* record = dynamic_cast<CRecord*>(specification.GetRecord(id));
      if (!record)
        continue;
      for (const int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_POSITION, SPC_FIELD_PARTITION})
        if (!SpcStoredAlike(first, record, field)) {
          faults.push_back({SpcRule::kItemAgreement,
                            {row, id},
                            u"The records of item " + ItemText(first) + u" in " + section + u" disagree on " +
                                (field == SPC_FIELD_NAME       ? u"its Name"
                                 : field == SPC_FIELD_MARK     ? u"its Mark"
                                 : field == SPC_FIELD_POSITION ? u"its Position"
                                                               : u"its Partition") +
                                u"."});
          break;
        }
      const LONG number = ItemPerformance(record);
      // The record it clashes with: a record of its performance, or any when either counts in all.
      const auto at = std::find_if(byPerformance.begin(), byPerformance.end(), [number](const std::pair<LONG, int>& p) {
        return p.first == number || p.first == -1 || number == -1;
      });
      if (at == byPerformance.end()) {
        byPerformance.emplace_back(number, id);
        continue;
      }
      std::u16string what;
      if (at->first == number)
        what = u" holds two records of " + PerformanceText(number) + u".";
      else
        what = u" holds a record of the base performance, which counts in every performance, beside one of " +
               PerformanceText(std::max(at->first, number)) + u".";
      faults.push_back(
          {SpcRule::kItemPerformance, {at->second, id}, u"Item " + ItemText(first) + u" in " + section + what});
    }
  }

  // One item a Position: the rows by Position, in row order within one.
  std::vector<std::pair<LONG, int>> positioned; // (Position, place among the rows)
  for (int i = 0; i < rows.GetSize(); ++i) {
    const LONG position = IntField(dynamic_cast<CRecord*>(specification.GetRecord(rows[i])), SPC_FIELD_POSITION, 0);
    if (position > 0)
      positioned.emplace_back(position, i);
  }
  std::sort(positioned.begin(), positioned.end());
  for (size_t k = 1; k < positioned.size(); ++k)
    if (positioned[k].first == positioned[k - 1].first) {
      const int before = rows[positioned[k - 1].second];
      const int row = rows[positioned[k].second];
      faults.push_back({SpcRule::kItemPosition,
                        {before, row},
                        u"Items " + ItemText(dynamic_cast<CRecord*>(specification.GetRecord(before))) + u" and " +
                            ItemText(dynamic_cast<CRecord*>(specification.GetRecord(row))) +
                            u" stand under one Position in " + section + u"."});
    }
}

} // namespace

std::vector<SpcFault> CheckSpecification(CSpecification& specification, const SpcCheckScope& scope, bool groupB,
                                         const SpcCheckListers& listers) {
  std::vector<SpcFault> faults;
  std::set<int> partitions;
  for (int p = 0; p < specification.GetPartitionCount(); ++p)
    partitions.insert(specification.GetPartitionId(p));
  // Every record stands in a section the style shows, or among those no section names: a record
  // of a Partition the style lacks is among the latter, which the records of the top list.
  KyrIntArray all;
  if (scope.all || scope.top) {
    if (listers.section)
      listers.section(-1, all);
    else
      specification.ListSectionInOrder(all, -1);
  }
  for (int i = 0; i < all.GetSize(); ++i) {
    CRecord* record = dynamic_cast<CRecord*>(specification.GetRecord(all[i]));
    const KYRVariant* partition = record ? record->FindValue(SPC_FIELD_PARTITION) : nullptr;
    if (!partition || partition->IsEmpty())
      continue;
    if (partition->GetType() == KYRVT_INT && (partition->GetInt() == -1 || partitions.count(partition->GetInt())))
      continue;
    faults.push_back({SpcRule::kPartition,
                      {all[i]},
                      u"Record " + Number(all[i]) + u" (" + ItemText(record) + u") stands in partition " +
                          std::u16string(static_cast<const WCHAR*>(partition->ToString())) +
                          u", which the style does not have."});
  }
  // The sections under partition headings: one item a row, one record a performance, one item a
  // Position.
  if (groupB)
    for (const int partition : partitions)
      if (scope.all || std::find(scope.partitions.begin(), scope.partitions.end(), partition) != scope.partitions.end())
        CheckItems(specification, partition, listers, faults);
  // The drawing objects' links name live records.
  LONG_PTR at = specification.GetFirstObjectLinkPosition();
  for (int n = specification.GetObjectLinkCount(); at && n > 0; --n) {
    ObjectLink link;
    specification.GetNextObjectLink(at, link);
    for (int e = 0; e < link.items.GetSize(); ++e) {
      const int id = specification.GetObjectLinkRecordId(link, e);
      if (specification.GetRecord(id) || AwaitsItsRecord(specification, link.items[e], id))
        continue;
      faults.push_back({SpcRule::kLinkEntry,
                        {id},
                        u"Entry " + Number(e + 1) + u" of a drawing object's link names record " + Number(id) +
                            u", which the specification does not have."});
    }
  }
  return faults;
}

std::u16string SpcStoredFaultsText(const std::vector<SpcFault>& faults) {
  if (faults.empty())
    return std::u16string();
  constexpr size_t kNamedAtMost = 20;
  std::u16string text = u"The specification was stored with faults; a change that adds to them is not stored:";
  for (size_t i = 0; i < faults.size() && i < kNamedAtMost; ++i)
    text += u"\n" + faults[i].text;
  if (faults.size() > kNamedAtMost)
    text += u"\n... and " + Number(static_cast<long long>(faults.size() - kNamedAtMost)) + u" more.";
  return text;
}

const SpcFault* SpcFreshFault(const std::vector<SpcFault>& now, const std::vector<SpcFault>& before) {
  constexpr size_t kRules = static_cast<size_t>(SpcRule::kLinkEntry) + 1;
  std::array<size_t, kRules> nowCount{};
  std::array<size_t, kRules> beforeCount{};
  for (const SpcFault& fault : now)
    ++nowCount[static_cast<size_t>(fault.rule)];
  for (const SpcFault& fault : before)
    ++beforeCount[static_cast<size_t>(fault.rule)];
  std::unordered_set<std::u16string> beforeTexts;
  const SpcFault* fresh = nullptr;
  for (const SpcFault& fault : now) {
    const size_t rule = static_cast<size_t>(fault.rule);
    if (nowCount[rule] <= beforeCount[rule])
      continue;
    if (!fresh) {
      fresh = &fault;
      for (const SpcFault& old : before)
        beforeTexts.insert(old.text);
    } else if (fresh->rule == fault.rule && beforeTexts.count(fresh->text)) {
      fresh = &fault;
    }
  }
  return fresh;
}
