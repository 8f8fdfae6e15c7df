// The pipe engine's export of bending-machine data: the path's table written to a new file
// in the temporary folder and handed to the shell.
#include "DuctoraModule.h"
#include "PipeTools/BendingData.h"
#include "PipeTools/ExportBendingDataDialog.h"
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>

#include <commdlg.h>

#include <vector>

namespace {

void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

constexpr int kPlaceholderTries = 16;

// The temporary folder in its long form; false when there is none.
bool TemporaryFolder(KyrStringW& folder) {
  WCHAR path[513] = {};
  const DWORD length = GetTempPathW(512, path);
  if (length == 0 || length > 512)
    return false;
  WCHAR longPath[513] = {};
  const DWORD longLength = GetLongPathNameW(path, longPath, 512);
  if (longLength == 0 || longLength > 512)
    return false;
  folder = longPath;
  return true;
}

// The text as UTF-16 little-endian bytes, two per character, without a byte-order mark.
std::vector<BYTE> LittleEndianBytes(const KyrStringW& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
  const WCHAR* p = text;
  for (int i = 0; i < text.GetLength(); ++i) {
    const auto c = static_cast<unsigned>(p[i]);
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

} // namespace

HANDLE CreateExportFile(const WCHAR* folder, const WCHAR* extension, KyrStringW& path) {
  std::vector<KyrStringW> placeholders;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kPlaceholderTries && file == INVALID_HANDLE_VALUE; ++attempt) {
    WCHAR name[MAX_PATH + 1] = {};
    if (GetTempFileNameW(folder, u"BMD", 0, name) == 0)
      break;
    placeholders.emplace_back(name);
    KyrStringW candidate(name);
    const int dot = candidate.ReverseFind(u'.');
    if (dot < 0)
      break;
    candidate = candidate.Left(dot);
    candidate += extension;
    file = CreateFileW(candidate, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
      path = candidate;
    else if (GetLastError() != ERROR_FILE_EXISTS)
      break;
  }
  for (const KyrStringW& placeholder : placeholders)
    DeleteFileW(placeholder);
  return file;
}

HRESULT CManipulationTools::WriteBendingData(HWND parent, const BendExportOptions& options) {
  if (!options.textFile && !options.workbook)
    return S_OK;
  const BendTableFormat format = options.stepFormat ? BEND_TABLE_STEPS : BEND_TABLE_POINTS;
  BendCoordinates coordinates = BEND_COORD_WORLD;
  if (format == BEND_TABLE_POINTS && options.fromStart)
    coordinates = BEND_COORD_FROM_START;
  else if (format == BEND_TABLE_POINTS && options.fromEnd)
    coordinates = BEND_COORD_FROM_END;

  // A copy: the engine's path is only read.
  KyrArray<PathVertex> vertices;
  for (int i = 0; i < m_vertices.GetSize(); ++i)
    vertices.Add(m_vertices[i]);
  KyrArray<BendStep> steps;
  double total = 0.0;
  ComputeBendSteps(vertices, steps, total);
  KyrArray<PathVertex> points;
  BendTablePoints(vertices, coordinates, m_startPoint, m_startDir, m_endPoint, m_endDir, points);

  KyrStringW folder;
  if (!TemporaryFolder(folder))
    return E_FAIL;

  if (!options.textFile)
    return E_NOTIMPL; // the workbook destination is not built yet

  KyrStringW path;
  HANDLE file = CreateExportFile(folder, u".txt", path);
  if (file == INVALID_HANDLE_VALUE) {
    Trace("Writing ExportMachineData file FAILED !", __LINE__);
    return E_FAIL;
  }
  const std::vector<BYTE> bytes =
      LittleEndianBytes(BuildBendingText(format, coordinates, points, steps, vertices.GetSize(), total));
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size())
    return E_FAIL;
  ShellExecuteW(parent, u"open", path, nullptr, folder, SW_SHOWNORMAL);
  return S_OK;
}

HRESULT CManipulationTools::ExportBendingData(HWND parent) {
  BendExportOptions options;
  {
    ModuleResourceScope resources;
    CExportBendindDataDialog dialog(parent ? CWnd::FromHandle(parent) : nullptr);
    if (dialog.DoModal() != IDOK)
      return 1;
    options = dialog.Options();
  }
  return WriteBendingData(parent, options);
}
