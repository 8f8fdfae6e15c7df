#include "MSDB/ExcelSheetWriter.h"

#include "DuctoraModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrDebug.h>

#include <adodb.h>
#include <odbcinst.h>

#include <string>

namespace {

// The source lines that the writer's trace lines name: fixed, so that a support log reads
// the same from build to build.
constexpr int kOpenReturnLine = 46;
constexpr int kOpenErrorLine = 48;
constexpr int kCloseErrorLine = 63;
constexpr int kCreateTableErrorLine = 93;
constexpr int kInsertRowErrorLine = 135;

// The plug-in's one connection, and the writer whose Open made it.
_ConnectionPtr gConnection;
const ExcelSheetWriter* gConnectionOwner = nullptr;

void Trace(const char* text, int line) { KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "MSDB", line); }

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

// The four lines of a COM error; its code is the operation's result.
HRESULT TraceComError(const _com_error& e, int line) {
  char text[600];
  std::snprintf(text, sizeof text, "Error code = %08lx", static_cast<unsigned long>(static_cast<uint32_t>(e.Error())));
  Trace(text, line);
  std::snprintf(text, sizeof text, "Code  meaning = %s", e.ErrorMessage());
  Trace(text, line);
  std::snprintf(text, sizeof text, "Source = %s", Narrow(e.Source()).c_str());
  Trace(text, line);
  std::snprintf(text, sizeof text, "Description = %s", Narrow(e.Description()).c_str());
  Trace(text, line);
  return e.Error();
}

void AppendDoubled(std::u16string& out, const WCHAR* text, WCHAR mark) {
  for (const WCHAR* p = text; p && *p; ++p) {
    out += *p;
    if (*p == mark)
      out += mark;
  }
}

void AppendName(std::u16string& out, const WCHAR* name) {
  out += u'[';
  AppendDoubled(out, name, u']');
  out += u']';
}

// The name as a sheet can carry it.
KyrStringW SheetName(const WCHAR* name) {
  std::u16string fitted(name);
  if (fitted.size() > 31)
    fitted.resize(31);
  for (char16_t& c : fitted)
    if (std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos)
      c = u'_';
  if (!fitted.empty() && fitted.front() == u'\'')
    fitted.front() = u'_';
  if (!fitted.empty() && fitted.back() == u'\'')
    fitted.back() = u'_';
  return KyrStringW(fitted.c_str(), static_cast<int>(fitted.size()));
}

} // namespace

std::u16string ExcelConnectionString(const WCHAR* driver, const WCHAR* path) {
  // The path goes in once quoted and once bare: a ';' would end it early and a '"' the
  // quoted one, so such a path cannot be written at all.
  const std::u16string_view where(path ? path : u"");
  if (where.empty() || where.find_first_of(u";\"") != std::u16string_view::npos)
    return {};
  std::u16string text = u"DRIVER={";
  AppendDoubled(text, driver, u'}');
  text += u"};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"";
  text += where;
  text += u"\";DBQ=";
  text += where;
  return text;
}

std::u16string ExcelCreateTableStatement(const KyrStringW& name, const KyrArray<KyrStringW>& columns) {
  std::u16string text = u"CREATE TABLE ";
  AppendName(text, name);
  text += u'(';
  for (int i = 0; i < columns.GetSize(); ++i) {
    AppendName(text, columns[i]);
    text += u" TEXT";
    if (i + 1 < columns.GetSize())
      text += u',';
  }
  text += u')';
  return text;
}

std::u16string ExcelInsertStatement(const KyrStringW& name, const KyrArray<KyrStringW>& columns,
                                    const KyrArray<KyrStringW>& values) {
  std::u16string text = u"INSERT INTO ";
  AppendName(text, name);
  text += u'(';
  for (int i = 0; i < columns.GetSize(); ++i) {
    AppendName(text, columns[i]);
    if (i + 1 < columns.GetSize())
      text += u',';
  }
  text += u") VALUES(";
  for (int i = 0; i < columns.GetSize(); ++i) {
    text += u'\'';
    if (i < values.GetSize() && !values[i].IsEmpty())
      AppendDoubled(text, values[i], u'\'');
    else
      text += u' ';
    text += u'\'';
    if (i + 1 < columns.GetSize())
      text += u',';
  }
  text += u')';
  return text;
}

int FindExcelOdbcDriver(KyrStringW& name) {
  constexpr WORD kBuffer = 4002;
  WCHAR buffer[kBuffer] = {};
  WORD used = 0;
  if (!SQLGetInstalledDriversW(buffer, kBuffer, &used))
    return 0;
  // The walk ends at the empty name or at the buffer's end, whichever comes first: a list
  // cut by the installer has no ending.
  const int end = used < kBuffer ? used : kBuffer;
  int at = 0;
  while (at < end && buffer[at] != u'\0') {
    int stop = at;
    while (stop < end && buffer[stop] != u'\0')
      ++stop;
    if (stop == end)
      return 0; // a name cut at the end is no name
    const std::u16string_view driver(buffer + at, static_cast<size_t>(stop - at));
    if (driver.find(u"Excel") != std::u16string_view::npos) {
      name = KyrStringW(buffer + at, stop - at);
      return 1;
    }
    at = stop + 1;
  }
  return 0;
}

ExcelSheetWriter::~ExcelSheetWriter() { Close(); }

bool ExcelSheetWriter::HasConnection() const { return gConnection && gConnectionOwner == this; }

HRESULT ExcelSheetWriter::Open(const WCHAR* path) {
  if (gConnection)
    return E_UNEXPECTED; // another writer's workbook is open
  if (m_comStarted)
    return E_UNEXPECTED; // this writer was opened before and not closed
  if (SUCCEEDED(CoInitialize(nullptr)))
    m_comStarted = true;
  try {
    const HRESULT created = gConnection.CreateInstance(u"ADODB.Connection", nullptr, CLSCTX_ALL);
    if (FAILED(created) || !gConnection)
      return E_FAIL;
    gConnectionOwner = this;
    KyrStringW driver;
    if (!FindExcelOdbcDriver(driver)) {
      KyrStringW text;
      text.LoadString(ModuleInstance, IDS_BMD_NO_EXCEL_DRIVER);
      if (gpKyNotificator)
        gpKyNotificator->addMessage(text, 4, 0, nullptr, 0);
      return E_FAIL;
    }
    // The driver found, not the old "Microsoft Excel Driver (*.xls)": a 64-bit host has
    // only the 64-bit driver, under its own name, and the old name would fail to connect.
    const std::u16string connection = ExcelConnectionString(driver, path);
    if (connection.empty()) {
      Trace("ERRRET : ", kOpenReturnLine);
      return E_INVALIDARG;
    }
    const HRESULT hr = gConnection->Open(connection.c_str(), u"Admin", u"", adOptionUnspecified);
    if (FAILED(hr)) {
      Trace("ERRRET : ", kOpenReturnLine);
      return hr;
    }
    m_opened = 1;
    return hr;
  } catch (const _com_error& e) {
    return TraceComError(e, kOpenErrorLine);
  }
}

HRESULT ExcelSheetWriter::CreateTable(const WCHAR* name, const KyrArray<KyrStringW>& header) {
  if (!HasConnection())
    return E_POINTER;
  if (!name)
    return E_INVALIDARG;
  m_columnCount = header.GetSize();
  if (!*name || m_columnCount == 0)
    return E_INVALIDARG;
  m_tableName = SheetName(name);
  m_columns.RemoveAll();
  for (int i = 0; i < header.GetSize(); ++i)
    m_columns.Add(header[i]);
  try {
    gConnection->Execute(ExcelCreateTableStatement(m_tableName, m_columns).c_str(), nullptr, adOptionUnspecified);
    return S_OK;
  } catch (const _com_error& e) {
    return TraceComError(e, kCreateTableErrorLine);
  }
}

HRESULT ExcelSheetWriter::InsertRow(const KyrArray<KyrStringW>& values) {
  if (!HasConnection())
    return E_POINTER;
  if (values.GetSize() > m_columnCount)
    return E_INVALIDARG;
  try {
    gConnection->Execute(ExcelInsertStatement(m_tableName, m_columns, values).c_str(), nullptr, adOptionUnspecified);
    return S_OK;
  } catch (const _com_error& e) {
    return TraceComError(e, kInsertRowErrorLine);
  }
}

HRESULT ExcelSheetWriter::Close() {
  HRESULT result = S_OK;
  if (HasConnection()) {
    try {
      if (m_opened)
        result = gConnection->Close();
    } catch (const _com_error& e) {
      result = TraceComError(e, kCloseErrorLine);
    }
    m_opened = 0;
    gConnection.Release();
    gConnectionOwner = nullptr;
  }
  if (m_comStarted) {
    m_comStarted = false;
    CoUninitialize();
  }
  return result;
}
