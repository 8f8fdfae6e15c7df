// What the exports take from the specification: the cells of one record, the title-block fields,
// a page of performances, template texts marked with '$', the file of text substitutions, and
// stepping the exporter over lines.
#pragma once

#include "Export/SpecificationExport.h"

#include <KyrString.h>
#include <kyrtempl.h>

#include <cstddef>
#include <map>
#include <set>

class CSpecification;
class IRecord;
struct SpcExportSettings;

// Writes one record as cells, then steps the exporter one line on. block: the style's export
// settings or null; performancePage: the page of ten performance columns (group type B); prefix:
// put before the Name with ". ", or null; countsTaken, when given, gets the id of each record whose
// Count went into a cell the exporter took (the record's own Count cell, or in group type B the
// performance cell of each record of its item).
void WriteRecordCells(ISpecificationExport* exporter, CSpecification* specification, IRecord* record,
                      const SpcExportSettings* block, int performancePage, const KyrStringW* prefix,
                      std::set<int>* countsTaken = nullptr);
// Passes each named property (name, caption, value) to the exporter; 1, or 0 without an exporter.
int ExportProperties(CSpecification* specification, ISpecificationExport* exporter, const KyrArray<KyrStringW>& names);
// Keeps the ids whose group has a performance within first..last (or, unless performancesOnly,
// no valid performance); a group is the records equal to an id when group is set, else the id.
// Nothing unless 0 <= first <= last.
void CollectExportRecords(CSpecification* specification, KyrIntArray& ids, int first, int last, bool group,
                          bool performancesOnly);
// Splits a text at its first two '$'; false (outputs untouched) without '$' or an output.
bool ParseDollarTemplate(const KyrStringW& text, KyrStringW* before, KyrStringW* inside, KyrStringW* after);

// The substitution table: texts the exports replace, read once per load from the host's file.
using ExportSubstitutions = std::map<KyrStringW, KyrStringW>;
// The largest substitution file read; a larger one is left alone.
constexpr size_t kMaxSubstitutionFileSize = 1024 * 1024;
// The pairs of a substitution file's bytes (in the ANSI code page): lines at CR and LF, empty ones
// dropped, ';' lines skipped, '"' removed, then key and value in turn; an empty line ends a pair
// and a last key without a value is dropped.
void ParseExportSubstitutions(const BYTE* data, size_t size, ExportSubstitutions& table);
// Empties the table and fills it from the file the host names (folder id 126).
void LoadExportSubstitutions();
// The plug-in's table, loaded at the first call of a load of the plug-in and again at the first
// call after MarkExportSubstitutionsForReload (the specification editor opened: the user may have
// changed the file meanwhile).
const ExportSubstitutions& GetExportSubstitutions();
void MarkExportSubstitutionsForReload();

// Advances the exporter count lines as the export's line model says; the last line state.
int SkipExportLines(ISpecificationExport* exporter, bool paired, int count, bool always);
// When fewer than lines lines are left on the sheet (the last line not counted when paired), steps
// to the first line of the next sheet (the second when paired). The last line state; the current
// line when nothing moved; 0 for an exporter without a line model.
int EnsureFreeLines(ISpecificationExport* exporter, int lines, bool paired);
// Whether the exporter stands on line 1 (or 2 when paired) or before.
bool IsAtSheetStart(ISpecificationExport* exporter, bool paired);
// Steps to the first line of the next sheet (the second when paired); nothing for a drawing-table
// exporter that lays its sheets out by a table template, or for one without a line model.
void ApplyTableExporterOption(ISpecificationExport* exporter, bool paired);
