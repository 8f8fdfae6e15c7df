// The pipe engine's export of bending-machine data: the path's table written to a new file
// in the temporary folder and handed to the shell.
#include "DuctoraModule.h"
#include "MSDB/ExcelSheetWriter.h"
#include "PipeTools/BendingData.h"
#include "PipeTools/ExportBendingDataDialog.h"
#include "PipeTools/PipeTools.h"
#include "resource.h"

#include <KyrDebug.h>

#include <commdlg.h>

#include <initializer_list>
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

KyrArray<KyrStringW> Cells(std::initializer_list<KyrStringW> cells) {
  KyrArray<KyrStringW> row;
  for (const KyrStringW& cell : cells)
    row.Add(cell);
  return row;
}

KyrStringW Number(int n) {
  KyrStringW text;
  text.Format(u"%d", n);
  return text;
}

KyrStringW Length(double value) {
  KyrStringW text;
  text.Format(u"%.3lf", value);
  return text;
}

// How writing a workbook ended.
enum class WorkbookEnd {
  Written,
  NotOpened,     // no workbook was begun: the file is as it was made
  DriverMissing, // not opened, and the writer's notice told the user why
  Failed,        // begun and stopped: the partial workbook is on disk
};

// The table into the workbook at path. A failing data row ends the data rows, and the
// separator and footer rows still follow; any other failure stops the writing.
WorkbookEnd WriteBendingWorkbook(const WCHAR* path, BendTableFormat format, BendCoordinates coordinates,
                                 const KyrArray<PathVertex>& points, const KyrArray<BendStep>& steps, int vertexCount,
                                 double total) {
  ExcelSheetWriter writer;
  if (FAILED(writer.Open(path))) {
    Trace("ERRBREAK : ", __LINE__);
    writer.Close();
    KyrStringW driver;
    return FindExcelOdbcDriver(driver) ? WorkbookEnd::NotOpened : WorkbookEnd::DriverMissing;
  }
  const KyrStringW point = BendText(IDS_BMD_POINT), radius = BendText(IDS_BMD_RADIUS);
  const KyrArray<KyrStringW> header = format == BEND_TABLE_STEPS
                                          ? Cells({point, BendText(IDS_BMD_LENGTH), BendText(IDS_BMD_ANGLE_ROF_BP),
                                                   BendText(IDS_BMD_ANGLE_RIN_BP), radius})
                                          : Cells({point, u"X", u"Y", u"Z", radius});
  const KyrArray<KyrStringW> blank;
  if (FAILED(writer.CreateTable(BendText(IDS_BMD_TITLE), header)) || FAILED(writer.InsertRow(blank))) {
    Trace("ERRBREAK : ", __LINE__);
    writer.Close();
    return WorkbookEnd::Failed;
  }
  if (format == BEND_TABLE_STEPS) {
    for (int k = 0; k < steps.GetSize(); ++k) {
      const double r = k + 1 < steps.GetSize() && k + 1 < points.GetSize() ? BendRadiusOf(points[k + 1]) : 0.0;
      if (FAILED(writer.InsertRow(Cells({Number(k + 1), Length(steps[k].length), Length(steps[k].planeRotation),
                                         Length(steps[k].bendRotation), Length(r)})))) {
        Trace("ERRBREAK : ", __LINE__);
        break;
      }
    }
  } else {
    for (int i = 0; i < points.GetSize(); ++i) {
      if (FAILED(writer.InsertRow(Cells({Number(i + 1), Length(points[i].x), Length(points[i].y), Length(points[i].z),
                                         Length(BendRadiusOf(points[i]))})))) {
        Trace("ERRBREAK : ", __LINE__);
        break;
      }
    }
  }
  KyrArray<KyrArray<KyrStringW>> footer;
  footer.Add(blank);
  const KyrStringW unitOfLength = BendText(IDS_BMD_UNIT_OF_LENGTH);
  if (format == BEND_TABLE_STEPS) {
    footer.Add(Cells({BendText(IDS_BMD_FORMAT), BendText(IDS_BMD_STEP_FORMAT_NAME)}));
    footer.Add(Cells({unitOfLength, u"mm"}));
    footer.Add(Cells({BendText(IDS_BMD_UNIT_OF_ANGLE), BendText(IDS_BMD_DEGREE)}));
  } else {
    const UINT name = coordinates == BEND_COORD_FROM_START ? IDS_BMD_LOCAL_FROM_START
                      : coordinates == BEND_COORD_FROM_END ? IDS_BMD_LOCAL_FROM_END
                                                           : IDS_BMD_WCS;
    footer.Add(Cells({BendText(IDS_BMD_FORMAT), BendText(name)}));
    footer.Add(Cells({unitOfLength, u"mm"}));
  }
  footer.Add(Cells({BendText(IDS_BMD_NUMBER_OF_POINTS), Number(vertexCount)}));
  footer.Add(Cells({BendText(IDS_BMD_NUMBER_OF_STRAIGHTS), Number(vertexCount - 1)}));
  footer.Add(Cells({BendText(IDS_BMD_END_TO_END_LENGTH), Length(total)}));
  for (int i = 0; i < footer.GetSize(); ++i)
    if (FAILED(writer.InsertRow(footer[i]))) {
      Trace("ERRBREAK : ", __LINE__);
      writer.Close();
      return WorkbookEnd::Failed;
    }
  if (FAILED(writer.Close())) {
    Trace("ERRBREAK : ", __LINE__);
    return WorkbookEnd::Failed;
  }
  return WorkbookEnd::Written;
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

  if (options.workbook) {
    // ".xlsx": the driver writes an Office Open XML workbook, which under ".xls" would carry
    // the name of a format it is not in. The file is made here, exclusively and empty, and the
    // driver writes the workbook into it: a file already under a name is never deleted or
    // written over, as it may be an earlier export the user still has open.
    KyrStringW path;
    HANDLE file = CreateExportFile(folder, u".xlsx", path);
    if (file == INVALID_HANDLE_VALUE)
      return E_FAIL;
    CloseHandle(file);
    switch (WriteBendingWorkbook(path, format, coordinates, points, steps, vertices.GetSize(), total)) {
    case WorkbookEnd::Written: ShellExecuteW(parent, u"open", path, nullptr, folder, SW_SHOWNORMAL); return S_OK;
    case WorkbookEnd::DriverMissing:
      // The writer's notice has told the user; the empty file goes again.
      DeleteFileW(path);
      return S_OK;
    case WorkbookEnd::NotOpened: DeleteFileW(path); return E_FAIL;
    case WorkbookEnd::Failed:
      // The partial workbook stays, unopened; the caller reports the failure (answering 0
      // would tell it the export was done).
      return E_FAIL;
    }
    return E_FAIL;
  }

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
