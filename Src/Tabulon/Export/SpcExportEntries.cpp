// The export members of the specification, each handing its work to the export walks, and the
// choice of the export for a kind.

#include "Export/SpcExportEntries.h"

#include <KyManagers.h>
#include <KyrPtr.h>

namespace {

// The service of the host's project tree that the project-tree export writes through.
// {5BD56B97-0AE9-45B1-8A01-44F6B22D4F04}
constexpr CLSID CLSID_ProjectTreeService = {
    0x5BD56B97, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};

int ExportToDbf(CSpecification& spc) { return SpcExport::ExportToPdmOrDbf(spc, 1); }

// The routine that exports a kind; null while the kind has no exporter.
using ExportRoutine = int (*)(CSpecification&);
ExportRoutine ExportRoutineOf(int kind) {
  switch (kind) {
  case SPC_EXPORT_DRAWING_TABLE: return &SpcExport::ExportToDrawingTable;
  case SPC_EXPORT_EXCEL: return &SpcExport::ExportToExcel;
  case SPC_EXPORT_PDM: return &SpcExport::ExportToPdm;
  case SPC_EXPORT_DBF: return &ExportToDbf;
  case SPC_EXPORT_PROJECT_TREE: return &SpcExport::ExportToProjectTree;
  default: return nullptr;
  }
}

} // namespace

bool SpcExport::CanExport(CSpecification& /*spc*/, int kind) {
  switch (kind) {
  case SPC_EXPORT_DRAWING_TABLE:
  case SPC_EXPORT_EXCEL:
  case SPC_EXPORT_DBF: return ExportRoutineOf(kind) != nullptr;
  case SPC_EXPORT_PROJECT_TREE: {
    if (!ExportRoutineOf(kind) || !gpKyObjManager)
      return false;
    MComQIPtr<IKyObject, &IID_IKyObject> service;
    return SUCCEEDED(gpKyObjManager->createObject(service, CLSID_ProjectTreeService, 0)) && service;
  }
  default:
    // The PDM product among them: its export is not offered.
    return false;
  }
}

int SpcExport::Export(CSpecification& spc, int kind) {
  // A kind that has a routine runs it whatever CanExport answers (the PDM product's export runs
  // although it is not offered).
  const ExportRoutine routine = ExportRoutineOf(kind);
  if (!routine) {
    SetLastError(SPC_ERROR_EXPORT_KIND);
    return 0;
  }
  return routine(spc);
}

bool CSpecification::CanExport(int kind) { return SpcExport::CanExport(*this, kind); }
int CSpecification::Export(int kind) { return SpcExport::Export(*this, kind); }
int CSpecification::ExportTitleBlock(KyrArray<KyrStringW>& names, bool includeVersion) {
  return SpcExport::ExportTitleBlock(*this, names, includeVersion);
}
int CSpecification::ExportToDrawingTable() { return SpcExport::ExportToDrawingTable(*this); }
int CSpecification::ExportToExcel() { return SpcExport::ExportToExcel(*this); }
int CSpecification::ExportToPdmOrDbf(int toDbf) { return SpcExport::ExportToPdmOrDbf(*this, toDbf); }
int CSpecification::ExportToProjectTree() { return SpcExport::ExportToProjectTree(*this); }
bool CSpecification::ExportRecordToPdm(IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                                       KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record,
                                       const WCHAR* prefix) {
  return SpcExport::ExportRecordToPdm(*this, gateway, designations, names, partitionName, record, prefix);
}
void CSpecification::WriteDbfPartitionRecords(ISpecificationExport* exporter, int documentType, int partitionId,
                                              const KyrIntArray& ids, const KyrStringW* prefix,
                                              const std::set<int>& common, const std::set<int>& performances) {
  SpcExport::WriteDbfPartitionRecords(*this, exporter, documentType, partitionId, ids, prefix, common, performances);
}
bool CSpecification::PrepareRecordLines(ISpecificationExport* exporter, IRecord* record, SpcRecordLines& lines,
                                        const SpcExportSettings& settings) {
  return SpcExport::PrepareRecordLines(*this, exporter, record, lines, settings);
}
bool CSpecification::WrapRecordLines(ISpecificationExport* exporter, const SpcExportSettings& settings, IRecord* record,
                                     SpcRecordLines& lines) {
  return SpcExport::WrapRecordLines(*this, exporter, settings, record, lines);
}
int CSpecification::SplitCellText(int mode, ISpecificationExport* exporter, int fieldId, const KyrStringW& text,
                                  KyrArray<KyrStringW>& parts) {
  return SpcExport::SplitCellText(*this, mode, exporter, fieldId, text, parts);
}
void CSpecification::WriteGroupedRecord(ISpecificationExport* exporter, const SpcExportSettings& settings, int group,
                                        IRecord* record, const KyrStringW& item, const KyrStringW& heading,
                                        bool withHeading) {
  SpcExport::WriteGroupedRecord(*this, exporter, settings, group, record, item, heading, withHeading);
}
