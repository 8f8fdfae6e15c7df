// The export members of the specification: each hands its work to the installed export service.
// Without one the specification has no export: CanExport answers false, Export 0 with the thread's
// last error of a kind without an export, the others their answer for a failed step.

#include "Specification/SpcExportService.h"

namespace {
// Every export member below reads this one pointer at the moment of the call, so a single service
// works for all specifications in the process and gets the calling one as its first argument. It
// is null until a service is installed, which is why each member tests it before use.
ISpcExportService* gExport = nullptr;
} // namespace

// Replaces the previous service without deleting it, and null takes the service out again. The
// pointer is only stored, so the object must live as long as it is installed. There is no lock
// here: install before other threads can export.
void InstallSpcExportService(ISpcExportService* service) { gExport = service; }

bool CSpecification::CanExport(int kind) { return gExport && gExport->CanExport(*this, kind); }

int CSpecification::Export(int kind) {
  if (!gExport) {
    // Only this member sets the last error when there is no service. A 0 from the other members
    // leaves the thread's earlier error in place, so it tells nothing about them.
    SetLastError(SPC_ERROR_EXPORT_KIND);
    return 0;
  }
  return gExport->Export(*this, kind);
}

// Without a service the names array stays as the caller passed it; it is not emptied.
int CSpecification::ExportTitleBlock(KyrArray<KyrStringW>& names, bool includeVersion) {
  return gExport ? gExport->ExportTitleBlock(*this, names, includeVersion) : 0;
}

int CSpecification::ExportToDrawingTable() { return gExport ? gExport->ExportToDrawingTable(*this) : 0; }
int CSpecification::ExportToExcel() { return gExport ? gExport->ExportToExcel(*this) : 0; }
int CSpecification::ExportToPdmOrDbf(int toDbf) { return gExport ? gExport->ExportToPdmOrDbf(*this, toDbf) : 0; }
int CSpecification::ExportToProjectTree() { return gExport ? gExport->ExportToProjectTree(*this) : 0; }

bool CSpecification::ExportRecordToPdm(IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                                       KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record,
                                       const WCHAR* prefix) {
  return gExport && gExport->ExportRecordToPdm(*this, gateway, designations, names, partitionName, record, prefix);
}

// With no result to return, a missing service is silent here: no records are written and the
// caller is not told.
void CSpecification::WriteDbfPartitionRecords(ISpecificationExport* exporter, int documentType, int partitionId,
                                              const KyrIntArray& ids, const KyrStringW* prefix,
                                              const std::set<int>& common, const std::set<int>& performances) {
  if (gExport)
    gExport->WriteDbfPartitionRecords(*this, exporter, documentType, partitionId, ids, prefix, common, performances);
}

bool CSpecification::PrepareRecordLines(ISpecificationExport* exporter, IRecord* record, SpcRecordLines& lines,
                                        const SpcExportSettings& settings) {
  return gExport && gExport->PrepareRecordLines(*this, exporter, record, lines, settings);
}

bool CSpecification::WrapRecordLines(ISpecificationExport* exporter, const SpcExportSettings& settings, IRecord* record,
                                     SpcRecordLines& lines) {
  return gExport && gExport->WrapRecordLines(*this, exporter, settings, record, lines);
}

// The failure answer is E_FAIL, a negative value, not 0 as in the other int members, so a plain
// test for non-zero would take it for success. The parts are then left untouched.
int CSpecification::SplitCellText(int mode, ISpecificationExport* exporter, int fieldId, const KyrStringW& text,
                                  KyrArray<KyrStringW>& parts) {
  return gExport ? gExport->SplitCellText(*this, mode, exporter, fieldId, text, parts) : E_FAIL;
}

void CSpecification::WriteGroupedRecord(ISpecificationExport* exporter, const SpcExportSettings& settings, int group,
                                        IRecord* record, const KyrStringW& item, const KyrStringW& heading,
                                        bool withHeading) {
  if (gExport)
    gExport->WriteGroupedRecord(*this, exporter, settings, group, record, item, heading, withHeading);
}
