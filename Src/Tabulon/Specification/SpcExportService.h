// The work behind the specification's export members, which the export folder above does. The
// export implements this interface and the frame installs it when the module attaches and takes it
// back when it detaches. While none is installed the members export nothing (SpcExportMembers.cpp
// says what each then answers).
#pragma once

#include "Specification/Specification.h"

#include <set>

class ISpcExportService {
public:
  virtual bool CanExport(CSpecification& spc, int kind) = 0;
  virtual int Export(CSpecification& spc, int kind) = 0;
  virtual int ExportTitleBlock(CSpecification& spc, KyrArray<KyrStringW>& names, bool includeVersion) = 0;
  virtual int ExportToDrawingTable(CSpecification& spc) = 0;
  virtual int ExportToExcel(CSpecification& spc) = 0;
  virtual int ExportToPdmOrDbf(CSpecification& spc, int toDbf) = 0;
  virtual int ExportToProjectTree(CSpecification& spc) = 0;
  virtual bool ExportRecordToPdm(CSpecification& spc, IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                                 KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record,
                                 const WCHAR* prefix) = 0;
  virtual void WriteDbfPartitionRecords(CSpecification& spc, ISpecificationExport* exporter, int documentType,
                                        int partitionId, const KyrIntArray& ids, const KyrStringW* prefix,
                                        const std::set<int>& common, const std::set<int>& performances) = 0;
  virtual bool PrepareRecordLines(CSpecification& spc, ISpecificationExport* exporter, IRecord* record,
                                  SpcRecordLines& lines, const SpcExportSettings& settings) = 0;
  virtual bool WrapRecordLines(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                               IRecord* record, SpcRecordLines& lines) = 0;
  virtual int SplitCellText(CSpecification& spc, int mode, ISpecificationExport* exporter, int fieldId,
                            const KyrStringW& text, KyrArray<KyrStringW>& parts) = 0;
  virtual void WriteGroupedRecord(CSpecification& spc, ISpecificationExport* exporter,
                                  const SpcExportSettings& settings, int group, IRecord* record, const KyrStringW& item,
                                  const KyrStringW& heading, bool withHeading) = 0;

protected:
  ~ISpcExportService() = default;
};

// Installs the service the export members hand their work to (null takes it back). The service is
// not owned: it must stay valid while installed.
void InstallSpcExportService(ISpcExportService* service);
