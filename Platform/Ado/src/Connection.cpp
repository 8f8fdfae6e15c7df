// "ADODB.Connection" with its one driver, the Excel driver: the table is kept in memory and
// written as an Office Open XML workbook (libxlsxwriter) when the connection closes, into
// the file the connection created or found empty at Open.
#include <kywin/utf8.h>
#include <adodb.h>
#include <kyado/excel_driver.h>
#include <odbcinst.h>
#include <windows.h>

#include <xlsxwriter.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>

namespace kyado {
// Open asks this whether the driver named in the connection string is among the installed ones.
bool IsDriverInstalled(const std::u16string& name);
}

namespace {

constexpr const char16_t* kConnectionSource = u"ADODB.Connection";
constexpr const char16_t* kDriverSource = u"Excel driver";

// The text behind _com_error::ErrorMessage. A code outside the list is shown in hex, so 0x80004002
// gives "Unknown error 0x80004002", 24 characters and well inside the buffer.
std::string CodeText(HRESULT code) {
  // HRESULT is signed, and these codes have the top bit set, so the switch runs on the unsigned
  // value to match its labels.
  switch (static_cast<uint32_t>(code)) {
  case 0x80004005u: return "Unspecified error";
  case 0x80070057u: return "The parameter is incorrect.";
  case 0x8007000Eu: return "Not enough memory resources are available to complete this operation.";
  case 0x800A0E78u: return "Operation is not allowed when the object is closed.";
  case 0x800A0E79u: return "Operation is not allowed when the object is open.";
  case 0x80040E14u: return "The command contained one or more errors.";
  default: break;
  }
  char text[40];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(code));
  return text;
}

// Never returns, so callers need no return or else after it; whatever they hold by hand, such as a
// file handle, must be closed first.
[[noreturn]] void Raise(HRESULT code, const char16_t* source, const char16_t* description) {
  throw _com_error(code, source, description);
}

// Stands for the empty answer of a statement: it offers identity and lifetime only.
class RecordsetObject final : public _Recordset {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == _Recordset::Iid) {
      AddRef();
      *out = static_cast<_Recordset*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the members are gone once the object deletes
    // itself.
    const ULONG left = --refs_;
    if (left == 0)
      delete this;
    return left;
  }

private:
  // Private, so the object can only live on the heap and end through Release.
  ~RecordsetObject() = default;
  std::atomic<ULONG> refs_{1};
};

// The table of the open workbook.
struct Sheet {
  // Tells a workbook without a table from one whose CREATE TABLE has run; Insert refuses rows
  // until it is set.
  bool created = false;
  std::u16string name;
  std::vector<std::u16string> columns;
  // Data rows only. The column names are kept apart, so rows[0] lands in the sheet's second row.
  std::vector<std::vector<std::u16string>> rows;
};

// A connection is open exactly while file_ holds a handle. Open takes the handle, Execute changes
// only sheet_, and Close turns sheet_ into bytes and writes them through that handle.
class ConnectionObject final : public _Connection {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == _Connection::Iid) {
      AddRef();
      *out = static_cast<_Connection*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0)
      delete this;
    return left;
  }

  // The user id, password and options are ignored. Members are set only after the last check, so a
  // failed Open leaves the connection closed and able to try again.
  HRESULT Open(const WCHAR* connectionString, const WCHAR*, const WCHAR*, long) override {
    if (file_ != INVALID_HANDLE_VALUE)
      Raise(adErrObjectOpen, kConnectionSource, u"The connection is open already.");
    kyado::ConnectionSpec spec;
    if (!connectionString || !kyado::ParseConnectionString(connectionString, spec))
      Raise(E_FAIL, kDriverSource, u"The connection string is not one the Excel driver takes.");
    if (spec.driver.find(u"Excel") == std::u16string::npos || !kyado::IsDriverInstalled(spec.driver))
      Raise(E_FAIL, kDriverSource, u"Data source name not found and no default driver specified.");
    // A new workbook: a new file, or an empty one its caller made for it.
    HANDLE file = CreateFileW(spec.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Neither attempt truncates: CREATE_NEW fails on an existing file, and OPEN_EXISTING keeps its
    // content for the size test below.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      file = CreateFileW(spec.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      LARGE_INTEGER size{};
      // A size that cannot be read counts as not empty, so a file with unknown content is refused
      // rather than overwritten.
      if (file != INVALID_HANDLE_VALUE && (!GetFileSizeEx(file, &size) || size.QuadPart != 0)) {
        CloseHandle(file);
        Raise(E_FAIL, kDriverSource, u"The workbook exists already.");
      }
    }
    if (file == INVALID_HANDLE_VALUE)
      Raise(E_FAIL, kDriverSource, u"The workbook cannot be created.");
    // Held until Close. The sharing mode lets others read the file meanwhile but not open it for
    // writing.
    file_ = file;
    sheet_ = Sheet();
    return S_OK;
  }

  // Create and Insert make all their checks before touching sheet_, so a refused statement leaves
  // the table as it was.
  _RecordsetPtr Execute(const WCHAR* commandText, long* recordsAffected, long) override {
    if (file_ == INVALID_HANDLE_VALUE)
      Raise(adErrObjectClosed, kConnectionSource, u"The connection is closed.");
    kyado::Statement s;
    if (!commandText || !kyado::ParseStatement(commandText, s))
      Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"Syntax error in the statement.");
    if (s.kind == kyado::StatementKind::CreateTable)
      Create(s);
    else
      Insert(s);
    if (recordsAffected)
      *recordsAffected = s.kind == kyado::StatementKind::Insert ? 1 : 0;
    // The pointer takes over the reference the object is born with; adding another here would leak
    // it.
    return _RecordsetPtr(new RecordsetObject);
  }

  HRESULT Close() override {
    if (file_ == INVALID_HANDLE_VALUE)
      Raise(adErrObjectClosed, kConnectionSource, u"The connection is closed.");
    const HANDLE file = file_;
    // Cleared before the work that can fail, so after a failed write the connection counts as
    // closed and a second Close raises adErrObjectClosed.
    file_ = INVALID_HANDLE_VALUE;
    std::string bytes;
    const bool built = Build(bytes);
    sheet_ = Sheet();
    DWORD written = 0;
    // Nothing is written when the build failed, and a short write counts as a failure.
    const bool ok = built && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    if (!ok)
      Raise(E_FAIL, kDriverSource, u"The workbook cannot be written.");
    return S_OK;
  }

private:
  ~ConnectionObject() {
    // Released while open: the connection ends without writing its workbook.
    if (file_ != INVALID_HANDLE_VALUE)
      CloseHandle(file_);
  }

  void Create(const kyado::Statement& s) {
    if (sheet_.created)
      Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"The workbook has its table already.");
    if (!kyado::IsValidSheetName(s.table))
      Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"The table name is not a valid sheet name.");
    for (size_t i = 0; i < s.columns.size(); ++i) {
      if (s.columns[i].size() > kyado::kMaxCellText)
        Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"A column name is too long.");
      // Names are compared exactly, so "Name" and "name" may stand side by side.
      for (size_t j = 0; j < i; ++j)
        if (s.columns[j] == s.columns[i])
          Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"A column name is given twice.");
    }
    sheet_.created = true;
    sheet_.name = s.table;
    sheet_.columns = s.columns;
  }

  void Insert(const kyado::Statement& s) {
    if (!sheet_.created || s.table != sheet_.name)
      Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"No such table.");
    // The order counts too, as values are stored by position: a table made with [A],[B] refuses an
    // INSERT naming [B],[A].
    if (s.columns != sheet_.columns)
      Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"The columns are not those of the table.");
    // The 1 is the header row. With 1048574 rows stored one more is taken, which fills the sheet
    // to 1048576; the next is refused.
    if (sheet_.rows.size() + 1 >= kyado::kMaxRows)
      Raise(E_FAIL, kDriverSource, u"The sheet is full.");
    for (const std::u16string& value : s.values)
      if (value.size() > kyado::kMaxCellText)
        Raise(DB_E_ERRORSINCOMMAND, kDriverSource, u"A value is too long for a cell.");
    sheet_.rows.push_back(s.values);
  }

  // The workbook's bytes, written by libxlsxwriter into a folder of this process's own.
  bool Build(std::string& bytes) const {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kyado-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (ec || !mkdtemp(pattern.data()))
      return false;
    const std::filesystem::path folder = pattern;
    const std::string path = (folder / "workbook.xlsx").string();
    bool ok = false;
    if (lxw_workbook* book = workbook_new(path.c_str())) {
      ok = true;
      if (sheet_.created) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, kywin::Utf16ToUtf8(sheet_.name).c_str());
        ok = sheet != nullptr;
        for (size_t c = 0; ok && c < sheet_.columns.size(); ++c)
          ok = Cell(sheet, 0, c, sheet_.columns[c]);
        for (size_t r = 0; ok && r < sheet_.rows.size(); ++r)
          for (size_t c = 0; ok && c < sheet_.rows[r].size(); ++c)
            ok = Cell(sheet, r + 1, c, sheet_.rows[r][c]);
      }
      // The close stands left of && so that it runs even after a failed cell: it writes the file
      // and frees the book.
      ok = workbook_close(book) == LXW_NO_ERROR && ok;
    }
    if (ok) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      // A file that could not be opened has its fail bit set without end-of-file, and so fails
      // here.
      ok = in.good() || in.eof();
    }
    // Reached after a failed build as well, so the temporary folder does not stay behind; an error
    // in removing it is ignored.
    std::filesystem::remove_all(folder, ec);
    return ok && !bytes.empty();
  }

  static bool Cell(lxw_worksheet* sheet, size_t row, size_t column, const std::u16string& text) {
    // An empty value is an empty cell; every other value a text cell.
    if (text.empty())
      return true;
    // Written as a string whatever it looks like, so "007" keeps its zeros and "=A1" does not
    // become a formula.
    return worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                  kywin::Utf16ToUtf8(text).c_str(), nullptr) == LXW_NO_ERROR;
  }

  std::atomic<ULONG> refs_{1};
  HANDLE file_ = INVALID_HANDLE_VALUE;
  Sheet sheet_;
};

// Answers null when memory runs out instead of throwing; otherwise the caller owns the first
// reference.
IUnknown* CreateConnection() { return static_cast<_Connection*>(new (std::nothrow) ConnectionObject); }

// The class is offered as soon as the library is loaded.
const bool gRegistered = [] {
  // Runs during the library's static initialisation; gRegistered exists only to trigger it.
  kywin::RegisterComClass(u"ADODB.Connection", CLSID_Connection, CreateConnection);
  return true;
}();

} // namespace

_com_error::_com_error(HRESULT code, std::u16string source, std::u16string description)
    : code_(code), message_(CodeText(code)), source_(std::move(source)), description_(std::move(description)) {}

// Defined out of line so that the class's vtable and type information are emitted in this library,
// which lets a plug-in's catch match what is thrown here.
_com_error::~_com_error() = default;
