// What an export must hold of a specification, and the check at each export's end that it holds
// it: one rule of which live record goes where for every export kind, a ledger the export fills
// as it writes, and the report of the records left out and why.
#pragma once

#include <KyrString.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSpecification;

// The places an export writes into: the document or group of a performance (its number, -1 for
// the records common to every performance), a wiring document's set (its number), or the final
// document of a group document's dBASE file, which holds every performance.
constexpr int kExportPlaceFinal = INT_MIN;

// What one export run wrote: the places it opened and the records (by id) written into each.
class SpcExportLedger {
public:
  void Open(int place) { m_opened.insert(place); }
  void Wrote(int id, int place) { m_written[id].insert(place); }
  // A cell of the record the file refused: the record is not in the file as it should be, wherever
  // else it was written.
  void Refused(int id) { m_refused.insert(id); }
  // The record was written into the place, and a later record took its item there with another
  // count (a document holds one item per designation and name): its count is no longer in it.
  void Replaced(int id, int place) { m_replaced.emplace(id, place); }
  // A cell of no record the file did not take (a partition's heading, a sheet's number), named:
  // the export fails whatever it wrote of the records.
  void Lacks(std::u16string what) { m_lacking.push_back(std::move(what)); }
  // The record stands on a sheet the user stopped the placing of: it is not in the drawing.
  void Unplaced(int id) { m_unplaced.insert(id); }
  const std::set<int>& UnplacedRecords() const { return m_unplaced; }
  bool Opened(int place) const { return m_opened.count(place) != 0; }
  bool WroteIn(int id, int place) const;
  bool WroteAnywhere(int id) const { return m_written.count(id) != 0; }
  const std::set<int>& RefusedRecords() const { return m_refused; }
  const std::set<std::pair<int, int>>& ReplacedRecords() const { return m_replaced; }
  const std::vector<std::u16string>& Lacking() const { return m_lacking; }

private:
  std::set<int> m_opened;
  std::map<int, std::set<int>> m_written;
  std::set<int> m_refused;
  std::set<std::pair<int, int>> m_replaced;
  std::vector<std::u16string> m_lacking;
  std::set<int> m_unplaced;
};

// Why a record is not where the rule puts it.
enum class SpcLeftOutReason {
  NoPartition,           // its partition is none of the style's (the settings export them)
  SimplePerformance,     // a simple document's record of a performance: listed with those of no partition
  PerformanceNotInStyle, // the workbook and the table group by the style's performances only
  SetNotInStyle,         // the workbook and the table group by the style's wiring sets only
  NoNameOrMark,          // the PDM product and the project tree take records by Name or Mark
  TreeHoldsCommonOnly,   // the project tree holds the records common to every performance
  NoDocumentOfItsOwn,    // the PDM product opens no document for a performance without a counted record
  NotWritten,            // the rule puts it in, the export did not write it
  UnsoundItem,           // the check calls its item unsound (two counts of one performance, records
                         // stored apart, two items under one Position): the second record of such an
                         // item, the second item's row, whatever was written
  CellRefused,           // the file refused a cell of it (the ledger's refusals)
  CountNotInFile,        // group type B's workbook and table: no cell of the form took its Count
  CountReplaced,         // another record took its item in that document with another count
  NotPlaced,             // the drawing table: the user stopped the placing before its sheet's
};

struct SpcLeftOut {
  int id;
  int place;  // where it was missing (the record's performance or set; kExportPlaceFinal)
  int number; // the performance or set the reason names
  SpcLeftOutReason reason;
  std::u16string detail = {}; // UnsoundItem: the check's words for the item
};

// Where the rule puts one record in an export of the kind.
struct SpcExportDestination {
  enum Kind { Carried, OnPurpose, LeftOut } kind = Carried;
  // Carried: the places it must be written into (empty: anywhere), found through its item group
  // (another record of its item written there stands for it: in group type B the item the
  // editor's row shows, SpcItemOf; in group type A the records listed as equal to it).
  std::vector<int> places;
  bool byItemGroup = false;
  SpcLeftOutReason reason = SpcLeftOutReason::NotWritten; // LeftOut, or why a Carried one is missing
  int number = -1;
};

// The one rule of which records go where, over the live records of a specification:
//  - the records of no partition of the style (and a simple document's records of a performance,
//    and in group type A those of a performance the style lacks) are the workbook's and the
//    table's only when ExportUnclassified is on, and then anywhere; with it off they are left out
//    on purpose (those of no partition: -1 or none) or named (the others, and a record whose
//    Partition the style lacks, which the check calls unsound). The dBASE file, the PDM product and
//    the project tree walk the style's partitions only: with ExportUnclassified on, they name them;
//  - the document record (partition 0, flag 0x20, or a negative id) with ExportAssemblyDrawingRecord
//    off is left out of the workbook and the table on purpose;
//  - a wiring document's record goes into its set: every set in the dBASE file, the PDM product
//    and the project tree; the style's sets in the workbook and the table, which name the others;
//  - group type A in the workbook and the table: into the group of its performance (-1 the common
//    one); group type B: anywhere, by item group, but a record with a Count only where a cell took
//    its count (a form without its performance's column names it);
//  - a group document's dBASE file: every record into the final document, a record of a
//    performance into that performance's document when it has one, a common record into every
//    performance's document, each by item group; the PDM product the same without the final
//    document, naming a record whose performance has no document;
//  - the PDM product and the project tree name a record without Name and Mark; the tree holds the
//    common records only and names the others.
class SpcExportRule {
public:
  SpcExportRule(CSpecification& spc, int kind);
  ~SpcExportRule();
  SpcExportRule(const SpcExportRule&) = delete;
  SpcExportRule& operator=(const SpcExportRule&) = delete;
  SpcExportDestination Destination(int id, const SpcExportLedger& ledger) const;
  // The live records (not excluded), in the store's order.
  const std::vector<int>& Live() const;
  // The second record of each item the check calls unsound, with the check's words for it.
  const std::vector<std::pair<int, std::u16string>>& UnsoundItems() const;

private:
  struct Data;
  Data* m_data;
};

// The live records the ledger does not cover by the rule of the kind, by record number: those
// the rule names as left out by the export's design, those it carries that were not written
// where it puts them, those a cell of which the file refused, and the second record of each item
// the check calls unsound (group type B: two records counting in one performance, records of one
// item stored apart, or two items under one Position of a section), which no file holds as the
// editor shows it.
std::vector<SpcLeftOut> CheckExportCoverage(CSpecification& spc, int kind, const SpcExportLedger& ledger);

// The box text naming each record left out and why (at most 20 named, then how many more).
KyrStringW LeftOutText(CSpecification& spc, const std::vector<SpcLeftOut>& leftOut);

// The end of an export that ran through: checks the ledger; with nothing left out and nothing the
// file lacks shows the success box (successBox) and answers 1; otherwise shows the box naming the
// records left out and the cells the file lacks, sets the thread's last error to
// SPC_ERROR_EXPORT_INCOMPLETE and answers 0.
int FinishExport(CSpecification& spc, int kind, const SpcExportLedger& ledger, bool successBox);

// The wiring sets the exports walk, in order: the main part (0), the style's additional
// partitions in the style's order, then any other set a record has, ascending.
std::vector<int> WiringSets(CSpecification& spc);
// A record's wiring set: its additional partition when an integer, else 0.
int ExportSet(class IRecord* record);
