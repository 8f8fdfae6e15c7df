// The check of what an export covers (SpcExportCoverage.h).

#include "Export/SpcExportCoverage.h"

#include "Export/SpcPerformanceSets.h"
#include "TabulonModule.h"
#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcStyleBlocks.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <afx.h>

#include <algorithm>
#include <memory>

// The helpers are named apart: the sources of this folder are compiled together.
namespace {

constexpr int kCoverageDocumentation = 0;
constexpr DWORD kCoverageBoxFlags = 48;
constexpr size_t kCoverageNamedAtMost = 20;

bool CoverageGroupType(int type) { return type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B; }

int CoverageInt(IRecord* record, int field, int none) {
  KYRVariant value;
  if (!record || !record->GetValue(field, value) || value.GetType() != KYRVT_INT)
    return none;
  return value.GetInt();
}

KyrStringW CoverageText(IRecord* record, int field) {
  KYRVariant value;
  if (!record || !record->GetValue(field, value) || value.IsEmpty())
    return KyrStringW();
  return value.ToString();
}

bool CoverageNameOrMark(IRecord* record) {
  auto visible = [](KyrStringW text) {
    for (const WCHAR* c = text; *c; ++c)
      if (*c != u'#')
        return true;
    return false;
  };
  return visible(CoverageText(record, SPC_FIELD_NAME)) || visible(CoverageText(record, SPC_FIELD_MARK));
}

std::u16string CoverageResource(UINT id) {
  const TabulonResourceScope resources;
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return std::u16string(static_cast<const WCHAR*>(text));
}

// The text with its "%i" replaced by the number.
std::u16string CoverageWithNumber(UINT id, int number) {
  std::u16string text = CoverageResource(id);
  const size_t at = text.find(u"%i");
  if (at != std::u16string::npos) {
    const std::string digits = std::to_string(number);
    text.replace(at, 2, std::u16string(digits.begin(), digits.end()));
  }
  return text;
}

} // namespace

bool SpcExportLedger::WroteIn(int id, int place) const {
  const auto at = m_written.find(id);
  return at != m_written.end() && at->second.count(place) != 0;
}

int ExportSet(IRecord* record) { return CoverageInt(record, SPC_FIELD_ADDITIONAL_PARTITION, 0); }

std::vector<int> WiringSets(CSpecification& spc) {
  std::vector<int> sets{0};
  auto add = [&sets](int number) {
    if (std::find(sets.begin(), sets.end(), number) == sets.end())
      sets.push_back(number);
  };
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc.GetStyle());
  if (style) {
    StyleHeaderItem item;
    for (int i = 0, n = style->GetHeaderCount(); i < n; ++i)
      if (style->GetHeaderItem(i, &item))
        add(item.nKey);
  }
  std::set<int> others;
  for (KYRPOSITION pos = spc.GetFirstRecordPosition(); pos;) {
    CRecord* record = nullptr;
    spc.GetNextRecord(pos, record);
    if (record)
      others.insert(ExportSet(record));
  }
  for (const int number : others)
    add(number);
  return sets;
}

struct SpcExportRule::Data {
  CSpecification& spc;
  int kind;
  int type;
  SpcExportSettings settings;
  std::vector<int> live;
  std::unique_ptr<SpcEqualRecords> equal;
  // Group documents of the dBASE file and the PDM product: the performance sets of their walks.
  SpcPerformanceSets sets;
  // The wiring sets of the style: the main part and its additional partitions.
  std::set<int> styleSets{0};
  // What the check calls unsound in what the exports write: records of a Partition the style lacks,
  // and the second record of each unsound item (two counts of one performance, records stored
  // apart, a second item under one Position) with the check's words for it. A link entry is no
  // record's and no export writes it.
  std::set<int> strayPartition;
  std::vector<std::pair<int, std::u16string>> unsoundItems;
  Data(CSpecification& s, int k) : spc(s), kind(k), type(s.GetDocumentType()) {}
};

SpcExportRule::SpcExportRule(CSpecification& spc, int kind) : m_data(new Data(spc, kind)) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc.GetStyle());
  if (style)
    style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &m_data->settings, sizeof(m_data->settings));
  CSpecification::SectionReading reading(spc);
  KyrIntArray listed;
  reading.ListAll(listed);
  for (int i = 0; i < listed.GetSize(); ++i)
    m_data->live.push_back(listed[i]);
  m_data->equal = std::make_unique<SpcEqualRecords>(&spc, listed);
  if (CoverageGroupType(m_data->type) && (kind == SPC_EXPORT_DBF || kind == SPC_EXPORT_PDM))
    m_data->sets = CollectPerformanceSets(&spc, *m_data->equal);
  if (style) {
    StyleHeaderItem item;
    for (int i = 0, n = style->GetHeaderCount(); i < n; ++i)
      if (style->GetHeaderItem(i, &item))
        m_data->styleSets.insert(item.nKey);
  }
  for (const SpcFault& fault : CheckSpecification(spc, SpcCheckScope{}, m_data->type == SPC_DOC_GROUP_B)) {
    if (fault.rule == SpcRule::kPartition && !fault.records.empty())
      m_data->strayPartition.insert(fault.records[0]);
    else if ((fault.rule == SpcRule::kItemPerformance || fault.rule == SpcRule::kItemAgreement ||
              fault.rule == SpcRule::kItemPosition) &&
             fault.records.size() > 1)
      m_data->unsoundItems.emplace_back(fault.records[1], fault.text);
  }
}

const std::vector<std::pair<int, std::u16string>>& SpcExportRule::UnsoundItems() const { return m_data->unsoundItems; }

SpcExportRule::~SpcExportRule() { delete m_data; }

const std::vector<int>& SpcExportRule::Live() const { return m_data->live; }

SpcExportDestination SpcExportRule::Destination(int id, const SpcExportLedger& ledger) const {
  CSpecification& spc = m_data->spc;
  const int kind = m_data->kind;
  const int type = m_data->type;
  IRecord* record = spc.GetRecord(id);
  SpcExportDestination to;
  auto leftOut = [&to](SpcLeftOutReason reason, int number) {
    to.kind = SpcExportDestination::LeftOut;
    to.reason = reason;
    to.number = number;
    return to;
  };
  const bool drawing = kind == SPC_EXPORT_DRAWING_TABLE || kind == SPC_EXPORT_EXCEL;
  // Group type B's workbook and table write one line for the records of an item (the others are
  // removed as its duplicates), those of no partition too; but a record's Count is in the file only
  // where a cell took it, so a counted record is covered by itself alone.
  const bool counted = RecordCount(record) >= 0;
  to.byItemGroup = drawing && type == SPC_DOC_GROUP_B && !counted;
  const bool unclassifiedOn = m_data->settings.bExportUnclassified != 0;
  const int partition = CoverageInt(record, SPC_FIELD_PARTITION, -1);
  const int rawPerformance = CoverageInt(record, SPC_FIELD_PERFORMANCE, -1);
  const int performance = ExportPerformance(record);
  const int set = ExportSet(record);

  // The records of no partition of the style.
  if (spc.FindPartitionIndex(partition) < 0) {
    if (!unclassifiedOn) {
      // Those of no partition go on purpose; one of a Partition the style lacks (its partition
      // deleted in the settings, say) is named.
      if (m_data->strayPartition.count(id))
        return leftOut(SpcLeftOutReason::NoPartition, partition);
      to.kind = SpcExportDestination::OnPurpose;
      return to;
    }
    if (!drawing)
      return leftOut(SpcLeftOutReason::NoPartition, partition);
    return to;
  }
  if (drawing && partition == kCoverageDocumentation && !m_data->settings.bExportAssemblyDrawingRecord &&
      (id < 0 || (CoverageInt(record, SPC_FIELD_FLAGS, 0) & SPC_RECORD_FIXED_ORDER))) {
    to.kind = SpcExportDestination::OnPurpose;
    return to;
  }
  // The PDM product and the project tree take a record by its Name or Mark: one without them is
  // not written, which the walks decide.
  if ((kind == SPC_EXPORT_PDM || kind == SPC_EXPORT_PROJECT_TREE) && !CoverageNameOrMark(record))
    to.reason = SpcLeftOutReason::NoNameOrMark;

  // Records the section lists give to those of no partition: a simple document's of a
  // performance, and in group type A (the workbook and the table) those of a performance the
  // style lacks.
  if (type == SPC_DOC_SIMPLE && rawPerformance >= 1) {
    if (drawing && unclassifiedOn)
      return to;
    return leftOut(SpcLeftOutReason::SimplePerformance, rawPerformance);
  }
  if (drawing && type == SPC_DOC_GROUP_A && performance >= 0 && spc.FindPerformance(performance) < 0) {
    if (unclassifiedOn)
      return to;
    return leftOut(SpcLeftOutReason::PerformanceNotInStyle, performance);
  }

  if (type == SPC_DOC_WIRING) {
    // The workbook and the table have a group for the main part and each of the style's sets.
    if (drawing && !m_data->styleSets.count(set))
      return leftOut(SpcLeftOutReason::SetNotInStyle, set);
    to.places = {set};
    to.number = set;
    return to;
  }
  if (kind == SPC_EXPORT_PROJECT_TREE) {
    if (type == SPC_DOC_GROUP_A && performance >= 0)
      return leftOut(SpcLeftOutReason::TreeHoldsCommonOnly, performance);
    return to;
  }
  if (drawing) {
    if (type == SPC_DOC_GROUP_A) {
      to.places = {performance};
    } else if (type == SPC_DOC_GROUP_B) {
      to.byItemGroup = !counted;
      if (performance >= 0 && spc.FindPerformance(performance) < 0) {
        to.reason = SpcLeftOutReason::PerformanceNotInStyle;
        to.number = performance;
      } else if (counted) {
        to.reason = SpcLeftOutReason::CountNotInFile;
        to.number = performance;
      }
    }
    return to;
  }
  if (!CoverageGroupType(type))
    return to;

  // A group document's dBASE file and PDM documents.
  to.byItemGroup = true;
  if (kind == SPC_EXPORT_DBF)
    to.places.push_back(kExportPlaceFinal);
  if (performance >= 0) {
    if (ledger.Opened(performance))
      to.places.push_back(performance);
    else if (kind == SPC_EXPORT_PDM)
      return leftOut(SpcLeftOutReason::NoDocumentOfItsOwn, performance);
  } else {
    for (const auto& entry : m_data->sets.performances)
      if (ledger.Opened(entry.first))
        to.places.push_back(entry.first);
  }
  return to;
}

std::vector<SpcLeftOut> CheckExportCoverage(CSpecification& spc, int kind, const SpcExportLedger& ledger) {
  const SpcExportRule rule(spc, kind);
  std::vector<SpcLeftOut> out;
  // The records listed as equal to a record, among which its item is found where the rule takes it.
  CSpecification::SectionReading reading(spc);
  KyrIntArray listed;
  reading.ListAll(listed);
  const SpcEqualRecords equal(&spc, listed);
  KyrIntArray listedEqual;
  const bool groupB = spc.GetDocumentType() == SPC_DOC_GROUP_B;
  const std::set<int>& refused = ledger.RefusedRecords();
  const std::set<int>& unplaced = ledger.UnplacedRecords();
  for (const int id : rule.Live()) {
    // A record a cell of which the file refused, or one on a sheet never placed, is named for that,
    // below.
    if (refused.count(id) || unplaced.count(id))
      continue;
    const SpcExportDestination to = rule.Destination(id, ledger);
    if (to.kind == SpcExportDestination::OnPurpose)
      continue;
    if (to.kind == SpcExportDestination::LeftOut) {
      out.push_back({id, to.number, to.number, to.reason});
      continue;
    }
    // Group type B: the record's item as the editor's row shows it (SpcSoundness.h), so a record
    // the listing keeps on a row of its own is covered only by itself, though equal records are
    // listed with it. Group type A's files group the records listed as equal.
    std::vector<int> members{id};
    if (to.byItemGroup) {
      equal.Equal(id, listedEqual);
      if (groupB) {
        const std::vector<int> others = SpcOthersOfItem(spc, id, listedEqual);
        members.insert(members.end(), others.begin(), others.end());
      } else {
        for (int i = 0; i < listedEqual.GetSize(); ++i)
          if (listedEqual[i] != id)
            members.push_back(listedEqual[i]);
      }
    }
    auto covered = [&](int place, bool anywhere) {
      for (const int member : members)
        if (anywhere ? ledger.WroteAnywhere(member) : ledger.WroteIn(member, place))
          return true;
      return false;
    };
    if (to.places.empty()) {
      if (!covered(0, true)) {
        // A counted record whose item was not written at all is not written, not only its count.
        SpcLeftOutReason reason = to.reason;
        if (reason == SpcLeftOutReason::CountNotInFile) {
          equal.Equal(id, listedEqual);
          bool itemWritten = false;
          for (const int other : SpcOthersOfItem(spc, id, listedEqual))
            itemWritten = itemWritten || ledger.WroteAnywhere(other);
          if (!itemWritten)
            reason = SpcLeftOutReason::NotWritten;
        }
        out.push_back({id, reason == SpcLeftOutReason::NotWritten ? -1 : to.number, to.number, reason});
      }
      continue;
    }
    for (const int place : to.places)
      if (!covered(place, false)) {
        out.push_back({id, place, to.number, to.reason});
        break;
      }
  }
  auto named = [&out](int id) {
    return std::any_of(out.begin(), out.end(), [id](const SpcLeftOut& item) { return item.id == id; });
  };
  // A record whose count another record's replaced in a document the rule puts it in is not in it
  // as it should be.
  const std::set<int> live(rule.Live().begin(), rule.Live().end());
  for (const auto& [id, place] : ledger.ReplacedRecords()) {
    if (!live.count(id) || named(id))
      continue;
    const SpcExportDestination to = rule.Destination(id, ledger);
    if (to.kind == SpcExportDestination::Carried &&
        (to.places.empty() || std::find(to.places.begin(), to.places.end(), place) != to.places.end()))
      out.push_back({id, place, place, SpcLeftOutReason::CountReplaced});
  }
  // A record on a sheet the user did not let the export place is not in the drawing.
  for (const int id : unplaced)
    if (live.count(id) && !named(id))
      out.push_back({id, -1, -1, SpcLeftOutReason::NotPlaced});
  // A record a cell of which the file refused is not in it as it should be.
  for (const int id : refused)
    if (live.count(id) && !named(id))
      out.push_back({id, -1, -1, SpcLeftOutReason::CellRefused});
  // An item the check calls unsound has no one count a file can hold: its second record is named,
  // whatever the export wrote of it.
  for (const auto& [id, text] : rule.UnsoundItems())
    if (!named(id))
      out.push_back({id, -1, -1, SpcLeftOutReason::UnsoundItem, text});
  // Named by number, as the user finds them.
  std::stable_sort(out.begin(), out.end(), [](const SpcLeftOut& x, const SpcLeftOut& y) { return x.id < y.id; });
  return out;
}

KyrStringW LeftOutText(CSpecification& spc, const std::vector<SpcLeftOut>& leftOut) {
  std::u16string text = CoverageResource(IDS_EXPORT_LEFT_OUT);
  for (size_t i = 0; i < leftOut.size() && i < kCoverageNamedAtMost; ++i) {
    const SpcLeftOut& item = leftOut[i];
    IRecord* record = spc.GetRecord(item.id);
    std::u16string name(static_cast<const WCHAR*>(CoverageText(record, SPC_FIELD_NAME)));
    if (name.empty())
      name = static_cast<const WCHAR*>(CoverageText(record, SPC_FIELD_MARK));
    // "Name" (partition, record N): the record as the editor shows it.
    std::u16string where;
    const int partition = CoverageInt(record, SPC_FIELD_PARTITION, -1);
    if (spc.FindPartitionIndex(partition) >= 0)
      where = std::u16string(spc.GetPartitionName(partition)) + u", ";
    where += CoverageWithNumber(IDS_EXPORT_RECORD_NUMBER, item.id);
    text += u"\n" + (name.empty() ? where : u"\"" + name + u"\" (" + where + u")") + u": ";
    switch (item.reason) {
    case SpcLeftOutReason::NoPartition: text += CoverageResource(IDS_LEFT_OUT_NO_PARTITION); break;
    case SpcLeftOutReason::SimplePerformance:
      text += CoverageWithNumber(IDS_LEFT_OUT_SIMPLE_PERFORMANCE, item.number);
      break;
    case SpcLeftOutReason::PerformanceNotInStyle:
      text += CoverageWithNumber(IDS_LEFT_OUT_PERFORMANCE_NOT_IN_STYLE, item.number);
      break;
    case SpcLeftOutReason::SetNotInStyle: text += CoverageWithNumber(IDS_LEFT_OUT_SET_NOT_IN_STYLE, item.number); break;
    case SpcLeftOutReason::NoNameOrMark: text += CoverageResource(IDS_LEFT_OUT_NO_NAME_OR_MARK); break;
    case SpcLeftOutReason::TreeHoldsCommonOnly:
      text += CoverageWithNumber(IDS_LEFT_OUT_TREE_COMMON_ONLY, item.number);
      break;
    case SpcLeftOutReason::NoDocumentOfItsOwn: text += CoverageWithNumber(IDS_LEFT_OUT_NO_DOCUMENT, item.number); break;
    case SpcLeftOutReason::UnsoundItem:
      text += CoverageResource(IDS_LEFT_OUT_UNSOUND_ITEM);
      if (!item.detail.empty())
        text += u" (" + item.detail + u")";
      break;
    case SpcLeftOutReason::CellRefused: text += CoverageResource(IDS_LEFT_OUT_CELL_REFUSED); break;
    case SpcLeftOutReason::NotPlaced: text += CoverageResource(IDS_LEFT_OUT_NOT_PLACED); break;
    case SpcLeftOutReason::CountReplaced: text += CoverageWithNumber(IDS_LEFT_OUT_COUNT_REPLACED, item.number); break;
    case SpcLeftOutReason::CountNotInFile:
      text += item.number < 0 ? CoverageResource(IDS_LEFT_OUT_BASE_COUNT_NO_CELL)
                              : CoverageWithNumber(IDS_LEFT_OUT_COUNT_NO_CELL, item.number);
      break;
    case SpcLeftOutReason::NotWritten:
      text += item.place == kExportPlaceFinal ? CoverageResource(IDS_LEFT_OUT_NOT_IN_FINAL)
              : item.place == -1              ? CoverageResource(IDS_LEFT_OUT_NOT_WRITTEN_AT_ALL)
                                              : CoverageWithNumber(IDS_LEFT_OUT_NOT_WRITTEN, item.place);
      break;
    }
  }
  if (leftOut.size() > kCoverageNamedAtMost)
    text += u"\n" + CoverageWithNumber(IDS_LEFT_OUT_MORE, static_cast<int>(leftOut.size() - kCoverageNamedAtMost));
  return KyrStringW(text.c_str());
}

int FinishExport(CSpecification& spc, int kind, const SpcExportLedger& ledger, bool successBox) {
  const std::vector<SpcLeftOut> leftOut = CheckExportCoverage(spc, kind, ledger);
  const std::vector<std::u16string>& lacking = ledger.Lacking();
  if (leftOut.empty() && lacking.empty()) {
    if (successBox && gpKyContext) {
      const std::u16string text = CoverageResource(IDS_EXPORT_SUCCESS);
      gpKyContext->showMessageBox(KyrStringW(text.c_str()), kCoverageBoxFlags);
    }
    return 1;
  }
  std::u16string text;
  if (!leftOut.empty())
    text = static_cast<const WCHAR*>(LeftOutText(spc, leftOut));
  if (!lacking.empty()) {
    text += (text.empty() ? u"" : u"\n") + CoverageResource(IDS_EXPORT_FILE_LACKS);
    for (size_t i = 0; i < lacking.size() && i < kCoverageNamedAtMost; ++i)
      text += u"\n" + lacking[i];
    if (lacking.size() > kCoverageNamedAtMost)
      text += u"\n" + CoverageWithNumber(IDS_LEFT_OUT_MORE, static_cast<int>(lacking.size() - kCoverageNamedAtMost));
  }
  if (gpKyContext)
    gpKyContext->showMessageBox(KyrStringW(text.c_str()), kCoverageBoxFlags);
  SetLastError(SPC_ERROR_EXPORT_INCOMPLETE);
  return 0;
}
