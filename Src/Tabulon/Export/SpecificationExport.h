// ISpecificationExport: the target of a specification export. The export turns a specification
// into lines of cells; an exporter (drawing table, workbook, DBF file) turns them into something
// concrete. A cell is named by the key name and the display name of the field it shows. Lines are
// numbered within sheets and only move forward.
//
// The operations are declared in the order of the interface's table, after the three of IMObject
// (destructor, addRef, release); the bodies given here are the defaults an exporter keeps.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyrMap.h>
#include <KyrString.h>
#include <kyrtempl.h>

#include <climits>
#include <string>
#include <vector>

struct SpcExportSettings;
struct SpcTableExportSettings;

class ISpecificationExport : public IMObject {
public:
  virtual void* Reserved1() { return nullptr; }
  virtual int Reserved2() { return -1; }
  virtual bool Reserved3() { return false; }
  virtual bool Reserved4() { return false; }
  virtual bool Reserved5() { return false; }
  // 0 ready, -1 failure, -2 the user cancelled a choice the exporter asked for.
  virtual int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR* version) = 0;
  // -1 failure; anything else success.
  virtual int End() = 0;
  virtual int SetTableSettings(const SpcTableExportSettings* /*settings*/, const WCHAR* /*styleName*/) { return -1; }
  virtual void SetWrapText(bool /*wrap*/) {}
  virtual void SetExportSettings(const SpcExportSettings* /*settings*/, int /*performanceGroup*/) {}
  virtual void SetMaxPerformance(int /*maxPerformance*/) {}
  virtual void SetRefresh(bool /*refresh*/) {}
  virtual void SetDesignation(const WCHAR* /*designation*/) {}
  // A text into the cell of the current line that belongs to the field; format -1 keeps the
  // target's own format.
  virtual int WriteCell(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text, int format) = 0;
  // Moves one line on; the new current line (1: a new sheet began).
  virtual int NextLine() = 0;
  virtual int BeginPartition(const WCHAR* title, const WCHAR* keyName, const WCHAR* displayName) = 0;
  virtual const WCHAR* PrepareText(const WCHAR* text) { return text; }
  // The current line and the last line of the sheet; a negative answer leaves both untouched.
  virtual int GetLineInfo(int* /*currentLine*/, int* /*lastLine*/) { return -1; }
  virtual int GetFittingLength(const WCHAR* /*keyName*/, const WCHAR* /*displayName*/, const WCHAR* /*text*/) {
    return 1000000;
  }
  virtual int TextFits(const WCHAR* /*keyName*/, const WCHAR* /*displayName*/, const WCHAR* /*text*/, bool* /*fits*/) {
    return E_NOTIMPL;
  }
  virtual int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) = 0;
  virtual bool MergeCells(int /*fieldA*/, const WCHAR* /*keyA*/, const WCHAR* /*displayA*/, int /*fieldB*/,
                          const WCHAR* /*keyB*/, const WCHAR* /*displayB*/) {
    return false;
  }
  virtual void BeginPerformance(int /*number*/, int /*count*/) {}
  virtual bool NewSheet() { return false; }
  virtual bool GetWrapFields(KyrHashsetEx<int>* /*fieldIds*/, KyrHashsetEx<KyrStringW>* /*names*/) { return false; }
};

// What a target refused of the cells it was given: an exporter whose cell write can fail (a
// workbook cell the application refuses) counts a record's cells, so the export names the record
// rather than count it as written, and names each other cell the file lacks (a partition's heading,
// a sheet's number, a title-block field), so the export fails rather than answer success.
//
// A drawing-table exporter says on which sheet it writes and from which sheet on the user stopped
// the placing of the sheets (an area or a place cancelled or not answered): the records written on
// those sheets are not in the drawing, and the export names them.
class SpcRefusedCells {
public:
  int RefusedCells() const { return m_refusedCells; }
  const std::vector<std::u16string>& MissingCells() const { return m_missing; }
  int CurrentSheet() const { return m_sheetNow; }
  int FirstUnplacedSheet() const { return m_firstUnplaced; } // INT_MAX when every sheet was placed

protected:
  ~SpcRefusedCells() = default;
  void NoteRefusedCell() { ++m_refusedCells; }
  void NoteMissingCell(std::u16string what) { m_missing.push_back(std::move(what)); }
  void NoteSheet(int index) { m_sheetNow = index; }
  void NoteUnplacedFrom(int index) { m_firstUnplaced = index < m_firstUnplaced ? index : m_firstUnplaced; }
  void ForgetRefusals() {
    m_refusedCells = 0;
    m_missing.clear();
    m_sheetNow = 0;
    m_firstUnplaced = INT_MAX;
  }

private:
  int m_refusedCells = 0;
  std::vector<std::u16string> m_missing;
  int m_sheetNow = 0;
  int m_firstUnplaced = INT_MAX;
};

// The DBF exporter's type: the record cells leave out the partition's second text for it. The
// exporter itself derives from this class.
class CExportSpcDbf : public ISpecificationExport {};

// The drawing-table exporter's type: the line operations leave its sheets to a table template when
// it has one. The exporter itself derives from this class.
class KYRTableSpcExport : public ISpecificationExport, public SpcRefusedCells {
public:
  virtual bool HasTableTemplate() = 0;
};

// The Excel exporter's type: the export does not cut designations for it. The exporter itself
// derives from this class.
class CExcelSpecificationExport : public ISpecificationExport, public SpcRefusedCells {};

// The exporter queries of the export: which of the typed exporters a given one is.
inline bool IsDbfExporter(ISpecificationExport* exporter) { return dynamic_cast<CExportSpcDbf*>(exporter) != nullptr; }
inline bool IsExcelExporter(ISpecificationExport* exporter) {
  return dynamic_cast<CExcelSpecificationExport*>(exporter) != nullptr;
}
// The cells the exporter refused so far (0 for one that cannot be refused a cell).
inline int RefusedCellsOf(ISpecificationExport* exporter) {
  const SpcRefusedCells* refused = dynamic_cast<const SpcRefusedCells*>(exporter);
  return refused ? refused->RefusedCells() : 0;
}
// The sheet the exporter writes on, and the first it did not place (INT_MAX: every one, or an
// exporter that places none).
inline int CurrentSheetOf(ISpecificationExport* exporter) {
  const SpcRefusedCells* refused = dynamic_cast<const SpcRefusedCells*>(exporter);
  return refused ? refused->CurrentSheet() : 0;
}
inline int FirstUnplacedSheetOf(ISpecificationExport* exporter) {
  const SpcRefusedCells* refused = dynamic_cast<const SpcRefusedCells*>(exporter);
  return refused ? refused->FirstUnplacedSheet() : INT_MAX;
}
// The cells other than a record's the exporter's file lacks, each named (none for one that cannot
// be refused a cell).
inline std::vector<std::u16string> MissingCellsOf(ISpecificationExport* exporter) {
  const SpcRefusedCells* refused = dynamic_cast<const SpcRefusedCells*>(exporter);
  return refused ? refused->MissingCells() : std::vector<std::u16string>();
}
// A drawing-table exporter that lays its sheets out by a table template.
inline bool HasTableTemplate(ISpecificationExport* exporter) {
  KYRTableSpcExport* table = dynamic_cast<KYRTableSpcExport*>(exporter);
  return table && table->HasTableTemplate();
}
