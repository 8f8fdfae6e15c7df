// The export driver: turns a specification into the call stream of an exporter (records, order,
// headings, blank lines, sheets, grouping of equal items, notes, text splitting), and the entries of
// the drawing-table and workbook exports that run it.
#pragma once

#include "Export/SpecificationExport.h"

class CSpecification;
class SpcExportLedger;

// Runs the export of the specification into the exporter: true when it ran to the end and End
// succeeded. False without a message when the title block was cancelled or Begin answered -2;
// with the "Error exporting specification" message when Begin or End answered -1.
// The ledger, when given, receives every record written and the place of its group (a
// performance's number, -1 for the common records, a wiring set's number, group type B's page).
bool RunSpecificationExport(CSpecification* specification, ISpecificationExport* exporter,
                            SpcExportLedger* ledger = nullptr);

// The maker of the exporters that the workbook entry runs; null (the default) while the workbook
// exporter is not built in (the drawing-table entry always makes its own). A maker answers a new
// exporter with one reference, or null when it cannot make one.
using SpcExporterMaker = ISpecificationExport* (*)(CSpecification* specification);
void SetExcelExporterMaker(SpcExporterMaker maker);
