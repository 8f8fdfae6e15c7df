// The workbook exporter. The application is driven through late-bound automation calls; every
// failed call throws, and each operation catches what its own calls throw and goes on as far as
// it sensibly can (a skipped cell, the default capacities, false).
#include "Export/ExcelSpecificationExport.h"

#include "Export/SpcExportDriver.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "resource.h"

#include <KyManagers.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Member numbers of the application's automation objects.
enum : DISPID {
  kValue = 6,
  kCount = 118,
  kDelete = 117,
  kName = 110,
  kSize = 104,
  kUnderline = 106,
  kWeight = 120,
  kWidth = 122,
  kHorizontalAlignment = 136,
  kFont = 146,
  kItem = 170,
  kFontStyle = 177,
  kSuperscript = 178,
  kSubscript = 179,
  kAdd = 181,
  kNumberFormat = 193,
  kRange = 197,
  kIndentLevel = 201,
  kAutoFit = 237,
  kCells = 238,
  kColumns = 241,
  kColumnWidth = 242,
  kFormulaR1C1 = 264,
  kActivate = 304,
  kConvertFormula = 325,
  kDisplayAlerts = 343,
  kBorders = 435,
  kSheets = 485,
  kCopy = 551,
  kVisible = 558,
  kMerge = 564,
  kWorkbooks = 572,
  kCharacters = 603,
  kMergeArea = 1385,
};

// Arguments passed to the members above, except kComApartment, which is the CoInitializeEx flag
// that Begin uses.
constexpr int kCentre = -4108;
constexpr int kUnderlineSingle = 2;
constexpr int kEdgeTop = 8;
constexpr int kThick = 4;
constexpr int kR1C1 = -4150;
constexpr int kA1 = 1;
constexpr DWORD kComApartment = 2;

// clang-format off
const ExcelFormLayout kLayouts[4] = {
    // simple
    {{u"Z58", u"Z61", u"AY62", u"BG63", u"BD62", u"K61", u"K62", u"K64", u"K65", u"E63", u"K63", u"AS63", u"C2",
      u"C60", u"C59", u"C52", u"C51", u"C46", u"C45", u"C40", u"C39", u"C32", u"C31", u"C14", u"W61", u"W62", u"W63",
      u"W64", u"W65"},
     u"", 26, 28, 6,
     {5, 7, 9, 12, 33, 52, 55, 62},
     {2, 2, 3, 33, 30, 4, 10}},
    // form 5
    {{u"Z58", u"Z61", u"AY62", u"BG63", u"BD62", u"K61", u"K62", u"K64", u"K65", u"E63", u"K63", u"AS63", u"C2",
      u"C60", u"C59", u"C52", u"C51", u"C46", u"C45", u"C40", u"C39", u"C32", u"C31", u"C14", u"W61", u"W62", u"W63",
      u"W64", u"W65"},
     u"", 26, 28, 6,
     {5, 7, 9, 12, 33, 46, 49, 52, 55, 62},
     {2, 2, 3, 33, 20, 4, 4, 4, 13}},
    // group type B
    {{u"AY36", u"AY39", u"BX40", u"CF42", u"CC40", u"AJ39", u"AJ40", u"AJ42", u"AJ43", u"AD41", u"AJ41", u"BR41",
      u"BQ2", u"A2", u"A2", u"I2", u"I2", u"S2", u"S2", u"AA2", u"AA2", u"AI2", u"AI2", u"AY2", u"AV39", u"AV40",
      u"AV41", u"AV42", u"AV43"},
     u"AT3", 10, 17, 7,
     {1, 3, 5, 8, 29, 46, 49, 52, 55, 58, 61, 64, 67, 70, 73, 76, 87},
     {2, 2, 3, 33, 30, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 15}},
    // plaz: cell 2 is on row 422, and column 6 runs from column 25 back to column 17
    {{u"Q38", u"Q41", u"X422", u"Z42", u"Z42", u"L41", u"L42", u"L44", u"L45", u"L43", u"L43", u"U43", u"T2", u"A2",
      u"A2", u"E2", u"E2", u"F2", u"F2", u"G2", u"G2", u"K2", u"K2", u"Q2", u"Q41", u"Q42", u"Q43", u"Q44", u"Q45"},
     u"", 15, 19, 6,
     {1, 2, 3, 4, 8, 16, 25, 18, 19},
     {1, 1, 1, 4, 8, 2, 2, 1, 6}},
};
// clang-format on

constexpr int kMeasured[4] = {7, 9, 16, 8};
// Folder numbers for the host's getFolderPath, indexed by form - 1 in step with kLayouts; the path
// that comes back is the workbook Begin opens as the form.
constexpr int kFolders[4] = {33, 34, 35, 101};

// Title-block fields: name, cell on the first sheet, cell on the other sheets (-1 none).
struct TitleCell {
  const char16_t* name;
  // Both numbers index the layout's cellNames. For example "Original#" has 13 and 14, which in the
  // simple form are C60 on sheet 1 and C59 on the later ones.
  int first;
  int other;
};
// WriteTitleBlock matches field keys against these names exactly; a field whose key is not listed
// is skipped without a note.
const TitleCell kTitleCells[] = {
    {u"Author", 5, -1},
    {u"Control", 6, -1},
    {u"NormControl", 7, -1},
    {u"Approve", 8, -1},
    {u"Add.text", 9, -1},
    {u"Add.subject", 10, -1},
    {u"Enterprise", 11, -1},
    {u"First use", 12, -1},
    {u"Author(date)", 24, -1},
    {u"Control(date)", 25, -1},
    {u"Add.subject(date)", 26, -1},
    {u"NormControl(date)", 27, -1},
    {u"Approve(date)", 28, -1},
    {u"Reference#", 23, -1},
    {u"Original#", 13, 14},
    {u"Sign&date 1", 15, 16},
    {u"Instead#", 17, 18},
    {u"Duplicate#", 19, 20},
    {u"Sign&date 2", 21, 22},
};

// --- automation helpers ---------------------------------------------------------------------

// A variant that frees what it holds.
struct Variant : VARIANT {
  // The VARIANT must be initialised in each constructor, because the destructor runs VariantClear
  // on whatever type tag it finds.
  Variant() { VariantInit(this); }
  explicit Variant(const std::u16string& text) {
    VariantInit(this);
    vt = VT_BSTR;
    // The variant owns this BSTR and VariantClear frees it. The explicit length means the text
    // need not end at a null.
    bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  explicit Variant(int number) {
    VariantInit(this);
    vt = VT_I4;
    lVal = number;
  }
  explicit Variant(double number) {
    VariantInit(this);
    vt = VT_R8;
    dblVal = number;
  }
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an optional argument as left out;
  // an empty variant would count as a value that was passed.
  static Variant Missing() {
    Variant v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  // Takes over the raw contents and then empties the source, so that one of the two objects frees
  // the string or interface and not both.
  Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }
};

// Reads an object property. A null result throws like a failed call, so callers never go on with
// an empty driver; the returned driver releases the interface when it goes.
COleDispatchDriver Get(COleDispatchDriver& object, DISPID member) {
  LPDISPATCH out = nullptr;
  object.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_DISPATCH, &out, reinterpret_cast<const BYTE*>(VTS_NONE));
  if (!out)
    AfxThrowOleException(E_POINTER);
  return COleDispatchDriver(out);
}

// For members that take arguments. Both flags are passed because such a member may be exposed as a
// property or as a method, and late binding accepts either.
COleDispatchDriver GetWith(COleDispatchDriver& object, DISPID member, const VARIANT& a, const VARIANT& b) {
  static const BYTE params[] = VTS_VARIANT VTS_VARIANT;
  LPDISPATCH out = nullptr;
  object.InvokeHelper(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, VT_DISPATCH, &out, params, &a, &b);
  if (!out)
    AfxThrowOleException(E_POINTER);
  return COleDispatchDriver(out);
}

COleDispatchDriver GetWith(COleDispatchDriver& object, DISPID member, const VARIANT& a) {
  static const BYTE params[] = VTS_VARIANT;
  LPDISPATCH out = nullptr;
  object.InvokeHelper(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, VT_DISPATCH, &out, params, &a);
  if (!out)
    AfxThrowOleException(E_POINTER);
  return COleDispatchDriver(out);
}

void PutVariant(COleDispatchDriver& object, DISPID member, const VARIANT& value) {
  static const BYTE params[] = VTS_VARIANT;
  object.InvokeHelper(member, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, &value);
}
void PutText(COleDispatchDriver& object, DISPID member, const std::u16string& text) {
  const Variant v(text);
  PutVariant(object, member, v);
}
void PutInt(COleDispatchDriver& object, DISPID member, int value) {
  const Variant v(value);
  PutVariant(object, member, v);
}
// VTS_BOOL takes a BOOL and lets MFC turn it into the Automation boolean, whose true is -1 and not
// 1.
void PutBool(COleDispatchDriver& object, DISPID member, bool value) {
  static const BYTE params[] = VTS_BOOL;
  object.InvokeHelper(member, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, value ? TRUE : FALSE);
}
void Call(COleDispatchDriver& object, DISPID member) {
  object.InvokeHelper(member, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
}

// Row and column count from 1, as the application's cells do.
COleDispatchDriver Cell(COleDispatchDriver& cells, int row, int column) {
  const Variant r(row), c(column);
  return GetWith(cells, kItem, r, c);
}

// The range between two corner addresses; passing the same address twice gives that single cell.
COleDispatchDriver RangeOf(COleDispatchDriver& cells, const std::u16string& first, const std::u16string& last) {
  const Variant a(first), b(last);
  return GetWith(cells, kRange, a, b);
}

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::u16string Number(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// One part of the notation: up to the next "|" or the end; true when a "|" ended it (and it was
// stepped over). Past the end the part is empty and no "|" ends it.
bool ReadPart(const std::u16string& text, size_t& at, std::u16string& part) {
  part.clear();
  if (at >= text.size())
    return false;
  // With "a|b" the first call yields "a", leaves at on 2 and returns true; the second yields "b",
  // moves at to the end and returns false.
  const size_t bar = text.find(u'|', at);
  if (bar == std::u16string::npos) {
    part = text.substr(at);
    at = text.size();
    return false;
  }
  part = text.substr(at, bar - at);
  at = bar + 1;
  return true;
}

// Swallows an automation failure (the caller goes on).
template <class F> bool Try(F&& f) {
  // MFC throws its exceptions by pointer, and the Automation helpers fail that way. Exceptions of
  // other kinds, such as those of the standard library, pass through.
  try {
    f();
    return true;
  } catch (CException* e) {
    // A caught MFC exception has to be disposed of with its own Delete, which knows how it was
    // allocated.
    e->Delete();
    return false;
  }
}

} // namespace

const ExcelFormLayout* GetExcelFormLayout(int form) { return form >= 1 && form <= 4 ? &kLayouts[form - 1] : nullptr; }
int GetExcelFormFolder(int form) { return form >= 1 && form <= 4 ? kFolders[form - 1] : 0; }

// Turns a field into a zero-based index for the layout's columns and capacities, or -1 when the
// form has no such column. It is not a sheet column; ColumnOfField makes that step.
int GetExcelFormColumn(int form, int fieldId) {
  if (form < 1 || form > 4)
    return -1;
  // Relies on the ids from SPC_FIELD_FORMAT to SPC_FIELD_NAME being consecutive and in the order
  // of the form's first columns.
  if (fieldId >= SPC_FIELD_FORMAT && fieldId <= SPC_FIELD_NAME)
    return fieldId - SPC_FIELD_FORMAT;
  switch (fieldId) {
  // Forms 2 and 3 have no single count column. From index 5 on they hold one column per
  // performance, which WriteCell picks by the key.
  case SPC_FIELD_COUNT: return form == 1 || form == 4 ? 5 : -1;
  case SPC_FIELD_NOTE: return form == 2 ? 8 : form == 3 ? 15 : 6;
  case SPC_FIELD_MASS: return form == 4 ? 7 : -1;
  case SPC_FIELD_MATERIAL: return form == 4 ? 8 : -1;
  default: return -1;
  }
}

// Reads the notation as base|upper|lower|tail, where a bar after the tail starts the next group. A
// group with one part filled becomes plain text plus a run to raise or lower: "M10||6|x" gives
// "M106x" and a subscript run with start 4 and length 1. The runs may be null when just the text
// is wanted.
std::u16string RenderStackedText(const std::u16string& text, std::vector<StackedRun>* runs) {
  std::u16string out;
  size_t at = 0;
  std::u16string base, upper, lower, tail;
  bool bar = ReadPart(text, at, base);
  out += base;
  while (bar) {
    bar = ReadPart(text, at, upper);
    lower.clear();
    tail.clear();
    if (bar)
      bar = ReadPart(text, at, lower);
    if (bar)
      bar = ReadPart(text, at, tail);
    // With both parts filled they are set side by side and no run is recorded: "5|+1|-2|" becomes
    // "5 +1 -2 ".
    if (!upper.empty() && !lower.empty()) {
      out += u" " + upper + u" " + lower + u" ";
    } else if (!upper.empty() || !lower.empty()) {
      const std::u16string& part = upper.empty() ? lower : upper;
      // The start counts from 1, as the application's Characters member expects, hence the + 1 on
      // the length so far. It must be taken before the part is appended.
      if (runs)
        runs->push_back({static_cast<int>(out.size()) + 1, static_cast<int>(part.size()), !upper.empty()});
      out += part;
    }
    out += tail;
  }
  return out;
}

// Flattens the groups with both parts just as RenderStackedText does, but writes the others back
// in the notation so that WriteCell can still format them. Missing bars are filled in: "M10|2"
// becomes "M10|2||", which renders the same.
std::u16string PrepareStackedText(const std::u16string& text) {
  std::u16string out;
  size_t at = 0;
  std::u16string base, upper, lower, tail;
  bool bar = ReadPart(text, at, base);
  out += base;
  while (bar) {
    bar = ReadPart(text, at, upper);
    lower.clear();
    tail.clear();
    if (bar)
      bar = ReadPart(text, at, lower);
    if (bar)
      bar = ReadPart(text, at, tail);
    if (!upper.empty() && !lower.empty())
      out += u" " + upper + u" " + lower + u" ";
    else
      out += u"|" + upper + u"|" + lower + u"|";
    out += tail;
  }
  return out;
}

// With a zeroed layout each cell name is null and each column 0, which the writing methods take as
// nothing to write to.
ExcelSpecificationExport::ExcelSpecificationExport() { std::memset(&m_layout, 0, sizeof m_layout); }

ExcelSpecificationExport::~ExcelSpecificationExport() { Release(); }

// The interfaces must be let go before CoUninitialize, since releasing them afterwards would call
// into a closed apartment. The application is not told to quit, so a workbook already shown stays
// with the user.
void ExcelSpecificationExport::Release() {
  m_cells.ReleaseDispatch();
  m_app.ReleaseDispatch();
  if (m_comStarted)
    CoUninitialize();
  m_comStarted = false;
}

// The settings are copied. Begin reads the form number from them, and CheckSheet and End read the
// first sheet number, so they have to be set before Begin. Null keeps the settings already held.
int ExcelSpecificationExport::SetTableSettings(const SpcTableExportSettings* settings, const WCHAR*) {
  if (settings)
    m_settings = *settings;
  return 0;
}

void ExcelSpecificationExport::SetExportSettings(const SpcExportSettings* settings, int performanceGroup) {
  m_group = performanceGroup;
  const int firstLine = settings && settings->bSkipFirstAndLastLines ? 2 : 1;
  if (m_line != 0 && m_line == firstLine)
    WritePerformanceHeader();
}

// A negative number means no limit: WritePerformanceHeader then fills all ten headings.
void ExcelSpecificationExport::SetMaxPerformance(int maxPerformance) { m_maxPerformance = maxPerformance; }

void ExcelSpecificationExport::SetDesignation(const WCHAR* designation) {
  m_designation = designation ? designation : u"";
}

int ExcelSpecificationExport::LinesOfSheet() const {
  return m_sheet == 1 ? m_layout.firstSheetLines : m_layout.otherSheetLines;
}

// Lets the application convert the reference and then drops the dollar signs: row 6, column 33
// goes in as "R6C33", comes back as "$AG$6" and is returned as "AG6". A failure gives an empty
// string, which callers must test for.
std::u16string ExcelSpecificationExport::Address(int row, int column) {
  std::u16string out;
  Try([&] {
    static const BYTE params[] = VTS_VARIANT VTS_I4 VTS_VARIANT;
    const Variant formula(u"R" + Number(row) + u"C" + Number(column));
    const Variant to(kA1);
    CString converted;
    m_app.InvokeHelper(kConvertFormula, DISPATCH_METHOD, VT_BSTR, &converted, params, &formula, kR1C1, &to);
    for (const WCHAR* p = converted; *p; ++p)
      if (*p != u'$')
        out += *p;
  });
  return out;
}

// Returns the sheet column, counted from 1, so that 0 can stand for a field the form does not
// show.
int ExcelSpecificationExport::ColumnOfField(int fieldId) const {
  const int formColumn = GetExcelFormColumn(m_form, fieldId);
  return formColumn < 0 ? 0 : m_layout.columns[formColumn];
}

// An index outside 0 to 28 or an empty name is skipped quietly, as the form has no such cell. A
// refusal by the application throws instead, so callers wrap this in Try to report it.
void ExcelSpecificationExport::WriteNamedCell(int index, const VARIANT& value) {
  const std::u16string name = index >= 0 && index < 29 ? Text(m_layout.cellNames[index]) : std::u16string();
  if (name.empty())
    return;
  // Without the sheet the cell is not written: a failure like the application's own.
  if (!m_cells.m_lpDispatch)
    AfxThrowOleException(E_POINTER);
  COleDispatchDriver range = RangeOf(m_cells, name, name);
  PutVariant(range, kValue, value);
}

void ExcelSpecificationExport::WriteNamedText(int index, const KyrStringW& text) {
  const Variant v(Text(text));
  WriteNamedCell(index, v);
}

void ExcelSpecificationExport::WriteNamedNumber(int index, long long number) {
  // A sheet number counts on from the style's first number, which may be the highest int; the
  // cell takes what lies beyond as a real number.
  if (number >= INT_MIN && number <= INT_MAX) {
    const Variant v(static_cast<int>(number));
    WriteNamedCell(index, v);
  } else {
    const Variant v(static_cast<double>(number));
    WriteNamedCell(index, v);
  }
}

// Starts the application, opens the form as a new workbook and prepares sheet 1. The title block
// of that sheet waits for End. Returns -1 on failure, with the interfaces released.
int ExcelSpecificationExport::Begin(const WCHAR* drawingName, const WCHAR* designation, int, const WCHAR*) {
  Release();
  ForgetRefusals();
  std::memset(&m_layout, 0, sizeof m_layout);
  m_line = 0;
  m_form = 0;
  const HRESULT started = CoInitializeEx(nullptr, kComApartment);
  // S_FALSE, for a thread already initialised, counts as success and needs its own CoUninitialize.
  // A thread set up in another mode gives an error; nothing is to be undone then, and the export
  // still tries to go on.
  m_comStarted = SUCCEEDED(started);
  if (!m_app.CreateDispatch(u"Excel.Application")) {
    const TabulonResourceScope resources;
    CString text;
    LoadResString(text, gTabulonModule, static_cast<int>(IDS_EXCEL_NOT_CREATED));
    if (gpKyContext)
      gpKyContext->showMessageBox(text, 48);
    Release();
    return -1;
  }
  const int form = m_settings.nExcelForm;
  const KyrStringW path =
      GetExcelFormLayout(form) && gpKyContext ? gpKyContext->getFolderPath(GetExcelFormFolder(form)) : KyrStringW();
  // The path is empty for a form number outside 1 to 4, without a host context, or when the host
  // has no path for the folder.
  if (path.IsEmpty()) {
    Release();
    return -1;
  }
  const bool opened = Try([&] {
    COleDispatchDriver books = Get(m_app, kWorkbooks);
    const Variant file(Text(path));
    // Adding a workbook with a file name makes a new one from that file as a template, so the form
    // itself is not written to.
    COleDispatchDriver book = GetWith(books, kAdd, file);
    COleDispatchDriver sheets = Get(m_app, kSheets);
    const Variant first(1);
    COleDispatchDriver sheet = GetWith(sheets, kItem, first);
    Call(sheet, kActivate);
    m_cells = Get(sheet, kCells);
  });
  if (!opened) {
    Release();
    return -1;
  }
  m_form = form;
  // A copy, because MeasureCapacities overwrites the capacities and the shared table must keep its
  // defaults.
  m_layout = kLayouts[form - 1];
  m_line = 1;
  m_sheet = 1;
  m_sheetEmpty = true;
  m_titleWritten = false;
  // The workbook exists now and stays open for the user whatever follows; a failure here ends
  // the export as failed with nothing half-made on this side.
  const bool named = Try([&] {
    WriteNamedText(0, KyrStringW(designation ? designation : u""));
    WriteNamedText(1, KyrStringW(drawingName ? drawingName : u""));
  });
  if (!named) {
    m_line = 0;
    m_form = 0;
    Release();
    return -1;
  }
  MeasureCapacities();
  WritePerformanceHeader();
  return 0;
}

// Works out how many characters fit each column. The scratch cell HH1 gets the font of the form's
// first name cell and a text of zeros, its column is fitted to that text, and the resulting width
// gives a width per character by which the form's columns are divided. If any of this fails, the
// default capacities remain.
void ExcelSpecificationExport::MeasureCapacities() {
  const int nameColumn = m_layout.columns[4];
  double scratchWidth = 0;
  bool filled = false;
  double oldWidth = 0;
  const bool measured = Try([&] {
    COleDispatchDriver scratch = RangeOf(m_cells, u"HH1", u"HH1");
    // The width is kept first, so that the column can be put back whether or not the measuring
    // succeeds.
    scratch.GetProperty(kColumnWidth, VT_R8, &oldWidth);
    COleDispatchDriver first = Cell(m_cells, m_layout.firstDataRow, nameColumn);
    COleDispatchDriver firstFont = Get(first, kFont);
    CString name, style;
    double size = 0;
    firstFont.GetProperty(kName, VT_BSTR, &name);
    firstFont.GetProperty(kFontStyle, VT_BSTR, &style);
    firstFont.GetProperty(kSize, VT_R8, &size);
    COleDispatchDriver font = Get(scratch, kFont);
    PutText(font, kName, Text(name));
    PutText(font, kFontStyle, Text(style));
    // The size is passed as a real number because a font size may have a fraction.
    static const BYTE real[] = VTS_R8;
    font.InvokeHelper(kSize, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, real, size);
    // Set before the write, so that a failure from here on makes the clean-up below empty the
    // cell.
    filled = true;
    // The leading apostrophe makes the application keep the zeros as text; without it they would
    // be read as the number 0.
    PutText(scratch, kFormulaR1C1, u"'" + std::u16string(29, u'0'));
    PutInt(scratch, kIndentLevel, 0);
    COleDispatchDriver columns = Get(scratch, kColumns);
    Call(columns, kAutoFit);
    scratch.GetProperty(kWidth, VT_R8, &scratchWidth);
    PutText(scratch, kFormulaR1C1, u"");
    filled = false;
    scratch.SetProperty(kColumnWidth, VT_R8, oldWidth);
  });
  if (!measured) {
    // The scratch cell is put back as well as it can be.
    Try([&] {
      COleDispatchDriver scratch = RangeOf(m_cells, u"HH1", u"HH1");
      if (filled)
        PutText(scratch, kFormulaR1C1, u"");
      if (oldWidth > 0)
        scratch.SetProperty(kColumnWidth, VT_R8, oldWidth);
    });
    return;
  }
  // A scratch text of no width measures nothing: the defaults stay.
  if (!(scratchWidth > 0) || !std::isfinite(scratchWidth))
    return;
  const double perCharacter = scratchWidth / 30;
  // One failure ends the loop: the columns measured so far keep their new capacities and the rest
  // keep the defaults.
  Try([&] {
    for (int i = 0; i < kMeasured[m_form - 1]; ++i) {
      int a = m_layout.columns[i];
      // A column reaches up to the sheet column before the next entry, which is why each layout
      // has one more entry in columns than the number measured.
      int b = m_layout.columns[i + 1] - 1;
      if (a <= 0 || b <= 0)
        continue;
      if (a > b)
        std::swap(a, b);
      const std::u16string left = Address(m_layout.firstDataRow, a);
      const std::u16string right = Address(m_layout.firstDataRow, b);
      if (left.empty() || right.empty())
        continue;
      COleDispatchDriver range = RangeOf(m_cells, left, right);
      double width = 0;
      range.GetProperty(kWidth, VT_R8, &width);
      // Adding 0.4 rounds up from a fraction of about 0.6, and capacities above 10 get one more. A
      // width of 30 characters gives 30.4, then 30, then 31; one of 9.7 gives 10.1 and stays at
      // 10.
      int capacity = static_cast<int>(std::trunc(width / perCharacter + 0.4));
      if (capacity > 10)
        ++capacity;
      m_layout.capacities[i] = capacity;
    }
  });
}

// Moves to the next sheet once the line has passed the end of the current one. The methods that
// advance the line may leave it past the end, so those that use it call this first. Afterwards the
// line is 1 on a sheet with its number, title block and headings written.
void ExcelSpecificationExport::CheckSheet() {
  if (m_line == 0 || m_line <= LinesOfSheet())
    return;
  ++m_sheet;
  const bool had = Try([&] {
    COleDispatchDriver sheets = Get(m_app, kSheets);
    // The clean form left behind the previous sheet, or the template's second sheet when leaving
    // sheet 1, becomes the one to fill.
    const Variant number(m_sheet);
    COleDispatchDriver sheet = GetWith(sheets, kItem, number);
    Call(sheet, kActivate);
    m_cells = Get(sheet, kCells);
    // A clean copy of the form stays behind the sheet being filled.
    Try([&] {
      // The copy has to be taken here, before the number, title block and records below go onto
      // the sheet, or the next sheet would start with them. Its own Try means that a failed copy
      // does not cost the sheet just opened.
      static const BYTE params[] = VTS_VARIANT VTS_VARIANT;
      const Variant before = Variant::Missing();
      Variant after;
      after.vt = VT_DISPATCH;
      after.pdispVal = sheet.m_lpDispatch;
      // The variant releases the interface when it is destroyed, so it needs a reference of its
      // own beside the one the driver holds.
      sheet.m_lpDispatch->AddRef();
      sheet.InvokeHelper(kCopy, DISPATCH_METHOD, VT_EMPTY, nullptr, params, &before, &after);
    });
  });
  // Without the new sheet nothing more is written rather than overwriting the sheet before.
  if (!had)
    m_cells.ReleaseDispatch();
  m_line = 1;
  m_sheetEmpty = true;
  // Lets WritePerformanceHeader put the designation on the new sheet too.
  m_titleWritten = false;
  // With a first number of 5, sheet 3 is numbered 7. The sum is made in long long so that a first
  // number near the top of int cannot overflow.
  if (!Try([&] { WriteNamedNumber(3, static_cast<long long>(m_settings.nFirstSheetNumber) + m_sheet - 1); }))
    NoteMissingCell(u"the number of sheet " + Number(m_sheet));
  WriteTitleBlock(false);
  WritePerformanceHeader();
}

// Writes the collected fields into the cells meant for this kind of sheet. Each cell is tried by
// itself, so a refused one is noted and the others are still written. If a name was added twice,
// the later value stays.
void ExcelSpecificationExport::WriteTitleBlock(bool firstSheet) {
  for (const SpcProperty& field : m_titleBlock) {
    const std::u16string name = Text(field.strKey);
    for (const TitleCell& cell : kTitleCells)
      if (name == cell.name) {
        const int index = firstSheet ? cell.first : cell.other;
        if (index >= 0 && !Try([&] { WriteNamedText(index, field.strValue); }))
          NoteMissingCell(u"the title block's \"" + name + u"\" on sheet " + Number(firstSheet ? 1 : m_sheet));
      }
  }
}

// Fills the ten performance headings and the designation, which form 3 alone has.
// SetExportSettings can call it again for the same sheet: the headings are then overwritten, while
// the designation is added once.
void ExcelSpecificationExport::WritePerformanceHeader() {
  if (m_form != 3)
    return;
  if (!m_cells.m_lpDispatch) {
    NoteMissingCell(u"the performance headings and the designation of sheet " + Number(m_sheet));
    return;
  }
  if (m_group >= 0 && !Try([&] {
        for (int i = 0; i < 10; ++i) {
          // Group 1 covers the performances 10 to 19. With a maximum of 12, the headings 10, 11
          // and 12 are written and the other seven are emptied.
          const int n = i + 10 * m_group;
          std::u16string text;
          if (m_maxPerformance < 0 || m_maxPerformance >= n) {
            // Group 0 gets a leading zero, "01" to "09", and its first heading turns from "00"
            // into a dash.
            text = (m_group < 1 ? u"0" : u"") + Number(n);
            if (text == u"00")
              text = u"-";
          }
          COleDispatchDriver cell = Cell(m_cells, 5, m_layout.columns[5 + i]);
          // The text format must come before the value, or "01" would be stored as the number 1.
          PutText(cell, kNumberFormat, u"@");
          PutText(cell, kValue, text);
        }
      }))
    NoteMissingCell(u"the performance headings of sheet " + Number(m_sheet));
  if (!m_titleWritten && !m_designation.IsEmpty()) {
    // Set before the attempt, because the text is appended to what the cell holds and a second
    // pass would add it again.
    m_titleWritten = true;
    const bool designated = Try([&] {
      const std::u16string name = Text(m_layout.designationCell);
      COleDispatchDriver cell = RangeOf(m_cells, name, name);
      COleDispatchDriver area = Get(cell, kMergeArea);
      Variant value;
      // The value of a single cell comes back as a plain value, that of a merged area as a
      // two-dimensional array counted from 1; both forms are read below.
      area.InvokeHelper(kValue, DISPATCH_PROPERTYGET, VT_VARIANT, &value, reinterpret_cast<const BYTE*>(VTS_NONE));
      std::u16string text;
      if (value.vt == VT_BSTR) {
        text.assign(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
      } else if ((value.vt & VT_ARRAY) && value.parray && SafeArrayGetDim(value.parray) == 2) {
        LONG rows = 0, columns = 0;
        SafeArrayGetUBound(value.parray, 1, &rows);
        SafeArrayGetUBound(value.parray, 2, &columns);
        for (LONG r = 1; r <= rows; ++r)
          for (LONG c = 1; c <= columns; ++c) {
            LONG at[2] = {r, c};
            Variant item;
            if (SUCCEEDED(SafeArrayGetElement(value.parray, at, &item)) && item.vt == VT_BSTR)
              text.append(item.bstrVal ? item.bstrVal : u"", SysStringLen(item.bstrVal));
          }
      }
      // The form's own text stays in front: a cell holding "X" and the designation "AB.01" give "X
      // AB.01-".
      if (!text.empty())
        text += u" ";
      PutText(area, kValue, text + Text(m_designation) + u"-");
    });
    if (!designated)
      NoteMissingCell(u"the designation on sheet " + Number(m_sheet));
  }
}

// Puts one value on the current line, in the column that the key names. Returns -1 when no export
// runs or the value has no place in the form, and 0 otherwise, even when the application refused
// the cell; that case is counted by NoteRefusedCell.
int ExcelSpecificationExport::WriteCell(const WCHAR* keyName, const WCHAR*, const WCHAR* text, int format) {
  if (m_line == 0)
    return -1;
  CheckSheet();
  const std::u16string key = Text(keyName);
  const std::u16string value = Text(text);
  int field = -1;
  for (int id : {SPC_FIELD_FORMAT, SPC_FIELD_ZONE, SPC_FIELD_POSITION, SPC_FIELD_MARK, SPC_FIELD_NAME, SPC_FIELD_MASS,
                 SPC_FIELD_MATERIAL, SPC_FIELD_COUNT, SPC_FIELD_NOTE})
    if (key == Text(GetFieldKeyName(id))) {
      field = id;
      break;
    }
  // A position that starts with a zero is not written.
  if (field == SPC_FIELD_POSITION && !value.empty() && value[0] == u'0')
    return -1;
  int column = 0;
  if (field >= 0) {
    column = ColumnOfField(field);
  } else if (m_form == 2 || m_form == 3) {
    // Performance counts: "00" and the numbers 1 and 2 (form 5) or 1 to 9 (group type B).
    int n = -1;
    if (key == u"00") {
      n = 0;
    } else if (!key.empty() && key.size() <= 4 &&
               std::all_of(key.begin(), key.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      n = 0;
      for (char16_t c : key)
        n = n * 10 + (c - u'0');
      if (n < 1 || n > (m_form == 2 ? 2 : 9))
        n = -1;
    }
    if (n >= 0)
      column = m_layout.columns[5 + n];
  }
  if (column <= 0)
    return -1;
  // Marks, names and masses are kept as text, since the application would otherwise turn some of
  // them into numbers, dates or formulas.
  const bool asText = field == SPC_FIELD_MARK || field == SPC_FIELD_NAME || field == SPC_FIELD_MASS;
  // A cell the application refuses is not in the workbook: counted, so the export names its record.
  if (!m_cells.m_lpDispatch)
    NoteRefusedCell();
  else if (!Try([&] {
             COleDispatchDriver cell = Cell(m_cells, RowOfLine(m_line), column);
             // The form's fields may span several cells, so value and format go to the whole
             // merged area; for an unmerged cell this is the cell itself.
             COleDispatchDriver area = Get(cell, kMergeArea);
             if (asText)
               PutText(area, kNumberFormat, u"@");
             std::vector<StackedRun> runs;
             const std::u16string rendered = RenderStackedText(value, &runs);
             PutText(area, kValue, rendered);
             // The runs are applied after the value, because setting the value replaces the
             // formatting of single characters.
             for (const StackedRun& run : runs) {
               if (run.start < 1 || run.length < 1 || static_cast<size_t>(run.start - 1 + run.length) > rendered.size())
                 continue;
               const Variant start(run.start), length(run.length);
               COleDispatchDriver characters = GetWith(area, kCharacters, start, length);
               COleDispatchDriver font = Get(characters, kFont);
               PutBool(font, run.superscript ? kSuperscript : kSubscript, true);
             }
             // The lowest bit asks for centring. -1 has that bit set as well, so it is ruled out
             // first and leaves the form's alignment.
             if (format != -1 && (format & 1))
               PutInt(area, kHorizontalAlignment, kCentre);
           }))
    NoteRefusedCell();
  // Set for a refused cell too, so End does not delete a sheet that records were assigned to.
  m_sheetEmpty = false;
  return 0;
}

// Returns the line now current. Stepping past the last line opens the next sheet, so the result is
// then 1.
int ExcelSpecificationExport::NextLine() {
  if (m_line == 0)
    return -1;
  ++m_line;
  CheckSheet();
  return m_line;
}

int ExcelSpecificationExport::BeginPartition(const WCHAR* title, const WCHAR*, const WCHAR*) {
  const int column = ColumnOfField(SPC_FIELD_NAME);
  if (m_line == 0 || column <= 0)
    return -1;
  CheckSheet();
  // The heading uses up its line even if writing it fails. The line may now lie past the end of
  // the sheet; the next call settles that through CheckSheet.
  const int line = m_line++;
  // Without its heading the records under it would read as the section's before: the file lacks
  // the heading, which the export names. Its look (centred, underlined) is no text of it.
  const std::u16string lacking = u"the heading of partition \"" + Text(title) + u"\" on sheet " + Number(m_sheet);
  COleDispatchDriver area;
  if (!m_cells.m_lpDispatch || !Try([&] {
        COleDispatchDriver cell = Cell(m_cells, RowOfLine(line), column);
        area = Get(cell, kMergeArea);
      })) {
    NoteMissingCell(lacking);
    return -1;
  }
  if (!Try([&] {
        PutText(area, kNumberFormat, u"@");
        PutText(area, kValue, Text(title));
      })) {
    NoteMissingCell(lacking);
    return 0;
  }
  Try([&] {
    PutInt(area, kHorizontalAlignment, kCentre);
    COleDispatchDriver font = Get(area, kFont);
    PutInt(font, kUnderline, kUnderlineSingle);
  });
  return 0;
}

// The result points into a member, so it holds until the next call or the end of the exporter.
// Null is passed back as null.
const WCHAR* ExcelSpecificationExport::PrepareText(const WCHAR* text) {
  if (!text)
    return nullptr;
  m_prepared = PrepareStackedText(text);
  return m_prepared.c_str();
}

int ExcelSpecificationExport::GetLineInfo(int* currentLine, int* lastLine) {
  if (m_line == 0)
    return -1;
  // Asking for the position can itself open a new sheet, so that the line reported is one that can
  // be written to.
  CheckSheet();
  if (currentLine)
    *currentLine = m_line;
  if (lastLine)
    *lastLine = LinesOfSheet();
  return 0;
}

// Gives the capacity in characters of the name, mark or note column. Other fields, and fields
// without a column, get a number large enough to mean no limit.
int ExcelSpecificationExport::GetFittingLength(const WCHAR* keyName, const WCHAR*, const WCHAR*) {
  const std::u16string key = Text(keyName);
  for (int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_NOTE})
    if (key == Text(GetFieldKeyName(field))) {
      const int formColumn = GetExcelFormColumn(m_form, field);
      return formColumn < 0 ? 1000000 : m_layout.capacities[formColumn];
    }
  return 1000000;
}

// Fields are just collected here. Later sheets get them as they are opened and sheet 1 gets them
// in End, so a field added midway is missing from the later sheets already begun.
int ExcelSpecificationExport::AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) {
  SpcProperty field;
  field.strKey = name ? name : u"";
  field.strCaption = caption ? caption : u"";
  field.strValue = value ? value : u"";
  m_titleBlock.push_back(field);
  return 0;
}

bool ExcelSpecificationExport::MergeCells(int fieldA, const WCHAR*, const WCHAR*, int fieldB, const WCHAR*,
                                          const WCHAR*) {
  if (fieldA < 0 || fieldB < 0 || m_line == 0)
    return false;
  CheckSheet();
  int a = ColumnOfField(fieldA);
  int b = ColumnOfField(fieldB);
  if (a <= 0 || b <= 0 || !m_cells.m_lpDispatch)
    return false;
  if (a > b)
    std::swap(a, b);
  const int row = RowOfLine(m_line);
  return Try([&] {
    const std::u16string left = Address(row, a);
    // The range reaches one row below the line's own row, as the one in NewSheet does.
    const std::u16string right = Address(row + 1, b);
    if (left.empty() || right.empty())
      AfxThrowOleException(E_INVALIDARG);
    COleDispatchDriver range = RangeOf(m_cells, left, right);
    Call(range, kMerge);
  });
}

// Closes the current sheet by merging what is left of it, from the format column to the note
// column, under a thick top edge. The new sheet is not opened here.
bool ExcelSpecificationExport::NewSheet() {
  if (m_line == 0)
    return false;
  CheckSheet();
  int a = ColumnOfField(SPC_FIELD_FORMAT);
  int b = ColumnOfField(SPC_FIELD_NOTE);
  if (a <= 0 || b <= 0 || !m_cells.m_lpDispatch)
    return false;
  if (a > b)
    std::swap(a, b);
  const int last = LinesOfSheet();
  COleDispatchDriver range;
  const bool merged = Try([&] {
    const std::u16string top = Address(RowOfLine(m_line), a);
    const std::u16string bottom = Address(RowOfLine(last) + 1, b);
    if (top.empty() || bottom.empty())
      AfxThrowOleException(E_INVALIDARG);
    range = RangeOf(m_cells, top, bottom);
    Call(range, kMerge);
  });
  if (!merged)
    return false;
  // Standing on the last line makes the next NextLine pass the end and open the sheet. After a
  // failed merge the line stays where it was.
  m_line = last;
  Try([&] {
    COleDispatchDriver borders = Get(range, kBorders);
    const Variant edge(kEdgeTop);
    COleDispatchDriver border = GetWith(borders, kItem, edge);
    PutInt(border, kWeight, kThick);
  });
  return true;
}

// Gives the ids of the fields that have a column in the form; the set of names is just emptied.
// Either pointer may be null.
bool ExcelSpecificationExport::GetWrapFields(KyrHashsetEx<int>* fieldIds, KyrHashsetEx<KyrStringW>* names) {
  if (fieldIds)
    fieldIds->RemoveAll();
  if (names)
    names->RemoveAll();
  // Before Begin no form is in use yet, so the one in the settings answers.
  const int form = m_form ? m_form : m_settings.nExcelForm;
  for (int id = SPC_FIELD_FORMAT; id <= SPC_FIELD_MATERIAL; ++id)
    if (id != SPC_FIELD_PURCHASE && GetExcelFormColumn(form, id) >= 0 && fieldIds)
      fieldIds->AddKey(id);
  return true;
}

// Removes the spare sheets, fills in what depends on the final sheet count and shows the
// application. A step that fails does not stop the later ones, and the workbook is left open and
// unsaved.
int ExcelSpecificationExport::End() {
  if (m_line == 0)
    return -1;
  int remaining = m_sheet;
  Try([&] {
    BOOL alerts = TRUE;
    m_app.GetProperty(kDisplayAlerts, VT_BOOL, &alerts);
    // Deleting a sheet asks for confirmation while alerts are on. The user's setting is kept and
    // put back below, which the inner Try blocks make sure is reached.
    PutBool(m_app, kDisplayAlerts, false);
    Try([&] {
      COleDispatchDriver sheets = Get(m_app, kSheets);
      // The sheet behind the last one in use is the unused clean form. It goes first; the number
      // of the sheet before it does not change by that.
      const Variant spare(m_sheet + 1);
      COleDispatchDriver sheet = GetWith(sheets, kItem, spare);
      Call(sheet, kDelete);
    });
    // The first sheet carries the title block and always stays.
    if (m_sheetEmpty && m_sheet > 1)
      Try([&] {
        COleDispatchDriver sheets = Get(m_app, kSheets);
        const Variant filled(m_sheet);
        COleDispatchDriver sheet = GetWith(sheets, kItem, filled);
        Call(sheet, kDelete);
        // Reached after a successful delete, so the count of sheets written below matches what is
        // in the workbook.
        --remaining;
      });
    PutBool(m_app, kDisplayAlerts, alerts != FALSE);
  });
  const int firstNumber = m_settings.nFirstSheetNumber;
  const bool first = Try([&] {
    COleDispatchDriver sheets = Get(m_app, kSheets);
    const Variant one(1);
    COleDispatchDriver sheet = GetWith(sheets, kItem, one);
    Call(sheet, kActivate);
    m_cells = Get(sheet, kCells);
  });
  if (first) {
    // A single sheet numbered from 1 carries no sheet number; with more sheets, or a higher first
    // number, it does.
    if ((remaining > 1 || firstNumber > 1) && !Try([&] { WriteNamedNumber(2, firstNumber); }))
      NoteMissingCell(u"the number of sheet 1");
    // The number of the last sheet: a first number of 3 and four sheets give 6.
    if (!Try([&] { WriteNamedNumber(4, static_cast<long long>(firstNumber) + remaining - 1); }))
      NoteMissingCell(u"the count of sheets on sheet 1");
    WriteTitleBlock(true);
  } else {
    NoteMissingCell(u"the number of sheet 1, the count of sheets and the title block");
  }
  Try([&] { PutBool(m_app, kVisible, true); });
  return 0;
}

ISpecificationExport* MakeExcelSpecificationExport(CSpecification*) { return new ExcelSpecificationExport; }

namespace {
// The initialiser registers the maker while the module loads; the bool exists just to have
// something to initialise. The order between source files is not fixed at that point, so
// SetExcelExporterMaker must not depend on objects constructed in another one.
const bool gExcelMaker = [] {
  SetExcelExporterMaker(MakeExcelSpecificationExport);
  return true;
}();
} // namespace
