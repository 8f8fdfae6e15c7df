// The drawing-table exporter: writes a specification into table objects of the active drawing,
// one per sheet, laid out by the table templates of the style (marker cells that begin with "$"),
// with the title block and the sheet numbers, placed in the drawing and labelled so that a later
// export refreshes or removes them. One exporter belongs to one specification and is reused for
// every run (Begin ... End).
#pragma once

#include "Export/SpecificationExport.h"

#include <KyrWorkId.h>

class CSpecification;
struct IKyTable;

// A new drawing-table exporter for the specification (the maker of the kind-0 export), with one
// reference; null without a specification.
ISpecificationExport* NewTableSpcExport(CSpecification* specification);

// The exporter for an owner id and a settings-changed flag (what the maker passes), with one
// reference; for tests.
KYRTableSpcExport* NewTableSpcExportFor(const kyrWorkID& owner, bool settingsChanged);

// The operations beyond the exporter interface: the partition title in the Name column, the
// host table of a sheet (with a reference; null out of range) and the number of sheet tables of
// the run.
int BeginNamePartition(KYRTableSpcExport* exporter, const WCHAR* title);
IKyTable* GetSheetTable(KYRTableSpcExport* exporter, int index);
int GetSheetCount(KYRTableSpcExport* exporter);
