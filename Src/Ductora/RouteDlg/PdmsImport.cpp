#include "RouteDlg/PdmsImport.h"

#include "DuctoraModule.h"

#include <KyManagers.h>
#include <commdlg.h>

#include <string>

namespace {

void StandInLine(const char* operation, const KyrStringW& file) {
  std::string line = std::string("CKyPDMSTool stand-in: ") + operation + " ";
  for (const WCHAR* p = file; p && *p; ++p)
    line += static_cast<char>(*p);
  line += "\n";
  OutputDebugStringA(line.c_str());
}

} // namespace

int CKyPDMSTool::Import() {
  StandInLine("Import", m_strFile);
  return 0;
}

void CKyPDMSTool::BuildBranchRoute() { StandInLine("BuildBranchRoute", m_strFile); }

bool ChooseXmlFile(CKyPDMSTool* tool, HWND parent) {
  if (!tool)
    return false;
  WCHAR file[MAX_PATH] = {0};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = parent;
  ofn.lpstrFilter = u"XML (*.xml)\0*.xml\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"xml";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn))
    return false;
  tool->m_strFile = file;
  return true;
}

void ImportPdmsTubes(KYRVariant*) {
  CKyPDMSTool tool;
  const HWND parent = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
  if (ChooseXmlFile(&tool, parent) && tool.Import() >= 0)
    tool.BuildBranchRoute();
}
