// The import of pipelines from a PDMS XML file: the command "ImportPDMStubes" and the import
// tool. The tool is a stand-in until the import is built: the file is chosen in the file
// dialog, and the import and the building of the routes only write a debug line
// ("CKyPDMSTool stand-in: ...").
#pragma once

#include <windows.h>

#include <KyrString.h>

class KYRVariant;

class CKyPDMSTool {
public:
  CKyPDMSTool() = default;
  ~CKyPDMSTool() = default;
  CKyPDMSTool(const CKyPDMSTool&) = delete;
  CKyPDMSTool& operator=(const CKyPDMSTool&) = delete;

  // Reads the chosen file; negative on failure.
  int Import();
  // Builds the routes of the file and stores each in a new route entity.
  void BuildBranchRoute();

  KyrStringW m_strFile;
};

// Lets the user choose the XML file (the file dialog over parent); true when one was chosen.
bool ChooseXmlFile(CKyPDMSTool* tool, HWND parent);

// "ImportPDMStubes": choose a file, import it and build its routes; no message of its own.
void ImportPdmsTubes(KYRVariant* pArg);
