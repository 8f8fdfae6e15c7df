// The workbook exporter: a specification written into a spreadsheet application's workbook made
// from one of four form templates of the host (simple, form 5, group type B, plaz).
#pragma once

#include "Export/SpecificationExport.h"
#include "Specification/SpcStyleBlocks.h"

#include <SpcTypes.h>
#include <afxdisp.h>

#include <string>
#include <vector>

// A form's cells, rows and columns. Cell names are A1 addresses; columns are the first
// spreadsheet column of each form column (1 = A), 0 past the form's columns.
struct ExcelFormLayout {
  WCHAR cellNames[29][6];
  WCHAR designationCell[6];
  int firstSheetLines;
  int otherSheetLines;
  int firstDataRow;
  int columns[30];
  int capacities[30];
};

// The built-in layout of a form 1 to 4, null for any other.
const ExcelFormLayout* GetExcelFormLayout(int form);
// The form column of a field id in the form, -1 when the form has none.
int GetExcelFormColumn(int form, int fieldId);
// The host folder path id of a form's template, 0 for no form.
int GetExcelFormFolder(int form);

class CSpecification;

// A character run of a rendered stacked text: 1-based start, length, raised or lowered.
struct StackedRun {
  int start;
  int length;
  bool superscript;
};
// The stacked notation (base|upper|lower|tail, groups chained through the tail) rendered for a
// cell: a single index appended and remembered as a run, a pair appended as plain text.
std::u16string RenderStackedText(const std::u16string& text, std::vector<StackedRun>* runs);
// The notation rewritten: pairs as plain text, single indices kept in the notation.
std::u16string PrepareStackedText(const std::u16string& text);

class ExcelSpecificationExport final : public CExcelSpecificationExport {
public:
  ExcelSpecificationExport();
  ~ExcelSpecificationExport() override;

  int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR* version) override;
  int End() override;
  int SetTableSettings(const SpcTableExportSettings* settings, const WCHAR* styleName) override;
  void SetExportSettings(const SpcExportSettings* settings, int performanceGroup) override;
  void SetMaxPerformance(int maxPerformance) override;
  void SetDesignation(const WCHAR* designation) override;
  int WriteCell(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text, int format) override;
  int NextLine() override;
  int BeginPartition(const WCHAR* title, const WCHAR* keyName, const WCHAR* displayName) override;
  const WCHAR* PrepareText(const WCHAR* text) override;
  int GetLineInfo(int* currentLine, int* lastLine) override;
  int GetFittingLength(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text) override;
  int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) override;
  bool MergeCells(int fieldA, const WCHAR* keyA, const WCHAR* displayA, int fieldB, const WCHAR* keyB,
                  const WCHAR* displayB) override;
  bool NewSheet() override;
  bool GetWrapFields(KyrHashsetEx<int>* fieldIds, KyrHashsetEx<KyrStringW>* names) override;

  // What a test looks at.
  const ExcelFormLayout& Layout() const { return m_layout; }
  int CurrentLine() const { return m_line; }
  int SheetNumber() const { return m_sheet; }

private:
  int LinesOfSheet() const;
  int RowOfLine(int line) const { return m_layout.firstDataRow + 2 * line - 2; }
  void CheckSheet();
  void MeasureCapacities();
  void WritePerformanceHeader();
  void WriteTitleBlock(bool firstSheet);
  void WriteNamedCell(int index, const VARIANT& value);
  void WriteNamedText(int index, const KyrStringW& text);
  void WriteNamedNumber(int index, long long number);
  std::u16string Address(int row, int column);
  int ColumnOfField(int fieldId) const;
  void Release();

  COleDispatchDriver m_app;
  COleDispatchDriver m_cells;
  std::vector<SpcProperty> m_titleBlock;
  ExcelFormLayout m_layout;
  int m_line = 0;
  int m_sheet = 1;
  SpcTableExportSettings m_settings;
  int m_group = -1;
  int m_maxPerformance = -1;
  bool m_titleWritten = false;
  bool m_sheetEmpty = true;
  KyrStringW m_designation;
  int m_form = 0;
  bool m_comStarted = false;
  std::u16string m_prepared;
};

// The maker the workbook entry runs: a new exporter with one reference.
ISpecificationExport* MakeExcelSpecificationExport(CSpecification* specification);
