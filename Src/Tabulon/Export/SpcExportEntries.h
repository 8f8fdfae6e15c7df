// The exports of a specification, which its export members hand their work to through the export
// service: the choice of the exporter for a kind and each export's walk over the specification's
// public members.
#pragma once

#include "Export/SpecificationExport.h"
#include "Specification/SpcExportService.h"
#include "Specification/Specification.h"

#include <KyrString.h>
#include <kyrtempl.h>

#include <set>

struct IFbvPdmGateway;
struct SpcExportSettings;

namespace SpcExport {

// The service the frame installs for the specification's export members (SpcExportService.h):
// each operation is the one of the same name below. It lives as long as the module.
ISpcExportService& Service();

// Whether the kind is offered: the drawing table, the workbook and the dBASE file always, the
// project tree when the host has its service; never the PDM product.
bool CanExport(CSpecification& spc, int kind);
// Runs the export of the kind whatever CanExport answers; 0 with the thread's last error for a kind
// without an export.
int Export(CSpecification& spc, int kind);

// The title-block fields the export shows, after the document-header dialog: the checked names
// into names, the others into the excluded names, every entry stored as a property. 1, or 0 when
// the user cancelled; 1 at once when the table template carries the title block, or the drawing's
// standard is not 1 or there is no linked-file manager.
int ExportTitleBlock(CSpecification& spc, KyrArray<KyrStringW>& names, bool includeVersion);
// Kinds 0 and 1: the export driver over the drawing-table exporter (kept for the specification's
// lifetime) or over a workbook exporter made for the run. 0 with the thread's last error when the
// exporter cannot be made.
int ExportToDrawingTable(CSpecification& spc);
int ExportToExcel(CSpecification& spc);
// Kinds 2 and 3: into a document of the PDM product (0), or into a dBASE file (1); 1 when no step
// failed.
int ExportToPdmOrDbf(CSpecification& spc, int toDbf);
int ExportToPdm(CSpecification& spc);
// Kind 5: the specification as nodes of the host's document tree; 1 when it was written, 0
// (without a message) when the tree is missing or locked or the user declined.
int ExportToProjectTree(CSpecification& spc);
// Sends one record as an item of the PDM document open in the gateway and appends the item's
// designation and name to the lists the stale-item pass keeps; a record without Name and Mark is
// skipped (true). False when the item could not be added (its mark and name are kept all the same,
// so that an item an earlier export made stays).
bool ExportRecordToPdm(CSpecification& spc, IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                       KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record, const WCHAR* prefix);

// The walk of the dBASE export over the exporter, after the title block gave names: the sections
// of a simple or group document, End and the closing message; 1 when no step failed. It reads the
// records once and changes none of them.
int ExportDbfWalk(CSpecification& spc, ISpecificationExport* exporter, const KyrArray<KyrStringW>& names);
// Writes the records of one partition of a group document that lie in the common set or the
// performance's set; a record of the performance only is written without its Count and is
// followed by the performances of its item group.
void WriteDbfPartitionRecords(CSpecification& spc, ISpecificationExport* exporter, int documentType, int partitionId,
                              const KyrIntArray& ids, const KyrStringW* prefix, const std::set<int>& common,
                              const std::set<int>& performances);

// The lines a record takes (copies, the first line first), the Note built from Format, Zone and
// component references and the texts split by WrapRecordLines; true when more than one.
bool PrepareRecordLines(CSpecification& spc, ISpecificationExport* exporter, IRecord* record, SpcRecordLines& lines,
                        const SpcExportSettings& settings);
// Splits the texts of lines[0] over further lines that carry the record's Partition only.
bool WrapRecordLines(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                     IRecord* record, SpcRecordLines& lines);
// Splits a text of the field for the exporter (SplitCellTextFor): 0 with two parts, 1 whole,
// E_INVALIDARG, E_FAIL.
int SplitCellText(CSpecification& spc, int mode, ISpecificationExport* exporter, int fieldId, const KyrStringW& text,
                  KyrArray<KyrStringW>& parts);
// Writes one member of a group of equal items under the group's heading; the heading repeats at
// the top of every sheet the group goes on to. countsTaken: as for WriteRecordCells.
void WriteGroupedRecord(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                        int group, IRecord* record, const KyrStringW& item, const KyrStringW& heading, bool withHeading,
                        std::set<int>* countsTaken = nullptr);

} // namespace SpcExport
