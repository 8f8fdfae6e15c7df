// The choice of the export for a kind, and the export service through which the specification's
// export members reach the export walks.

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

namespace {

// The export service the frame hands to the specification: each operation is the export's own.
class SpcExportServiceImpl final : public ISpcExportService {
public:
  bool CanExport(CSpecification& spc, int kind) override { return SpcExport::CanExport(spc, kind); }
  int Export(CSpecification& spc, int kind) override { return SpcExport::Export(spc, kind); }
  int ExportTitleBlock(CSpecification& spc, KyrArray<KyrStringW>& names, bool includeVersion) override {
    return SpcExport::ExportTitleBlock(spc, names, includeVersion);
  }
  int ExportToDrawingTable(CSpecification& spc) override { return SpcExport::ExportToDrawingTable(spc); }
  int ExportToExcel(CSpecification& spc) override { return SpcExport::ExportToExcel(spc); }
  int ExportToPdmOrDbf(CSpecification& spc, int toDbf) override { return SpcExport::ExportToPdmOrDbf(spc, toDbf); }
  int ExportToProjectTree(CSpecification& spc) override { return SpcExport::ExportToProjectTree(spc); }
  bool ExportRecordToPdm(CSpecification& spc, IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                         KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record,
                         const WCHAR* prefix) override {
    return SpcExport::ExportRecordToPdm(spc, gateway, designations, names, partitionName, record, prefix);
  }
  void WriteDbfPartitionRecords(CSpecification& spc, ISpecificationExport* exporter, int documentType, int partitionId,
                                const KyrIntArray& ids, const KyrStringW* prefix, const std::set<int>& common,
                                const std::set<int>& performances) override {
    SpcExport::WriteDbfPartitionRecords(spc, exporter, documentType, partitionId, ids, prefix, common, performances);
  }
  bool PrepareRecordLines(CSpecification& spc, ISpecificationExport* exporter, IRecord* record, SpcRecordLines& lines,
                          const SpcExportSettings& settings) override {
    return SpcExport::PrepareRecordLines(spc, exporter, record, lines, settings);
  }
  bool WrapRecordLines(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                       IRecord* record, SpcRecordLines& lines) override {
    return SpcExport::WrapRecordLines(spc, exporter, settings, record, lines);
  }
  int SplitCellText(CSpecification& spc, int mode, ISpecificationExport* exporter, int fieldId, const KyrStringW& text,
                    KyrArray<KyrStringW>& parts) override {
    return SpcExport::SplitCellText(spc, mode, exporter, fieldId, text, parts);
  }
  void WriteGroupedRecord(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                          int group, IRecord* record, const KyrStringW& item, const KyrStringW& heading,
                          bool withHeading) override {
    SpcExport::WriteGroupedRecord(spc, exporter, settings, group, record, item, heading, withHeading);
  }
};

} // namespace

ISpcExportService& SpcExport::Service() {
  static SpcExportServiceImpl service;
  return service;
}
