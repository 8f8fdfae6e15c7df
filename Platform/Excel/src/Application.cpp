// "Excel.Application": the automation objects over the model. Every object answers
// IDispatch::Invoke by member number; a member it does not have answers DISP_E_MEMBERNOTFOUND,
// and a failure inside a member is raised as an automation exception (DISP_E_EXCEPTION).
#include "Text.h"

#include <kywin/utf8.h>

#include <kyexcel/excel.h>
#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace kyexcel {
namespace {

// {00024500-0000-0000-C000-000000000046}
constexpr CLSID CLSID_Application = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Callers must pass these numbers to Invoke, since GetIDsOfNames resolves no name, so a changed
// value breaks them. One number can serve several kinds: kName is the sheet's name on a worksheet
// and the typeface on a font.
enum Member : DISPID {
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

// The name a copy of a sheet gets: the name without its " (n)", then " (n)" with the smallest n
// from 2 up that no sheet of the workbook has, cut to 31 characters at the end of the base.
std::u16string CopyCandidate(const std::u16string& base, int n) {
  // With a base of 30 characters and n = 2 the suffix takes 4, which makes 34; the base is then
  // cut to 27 so that the result is exactly 31 and the number survives whole.
  std::u16string candidate = base + u" (" + kywin::Utf8ToUtf16(std::to_string(n)) + u")";
  if (candidate.size() > 31)
    candidate = base.substr(0, 31 - (candidate.size() - base.size())) + candidate.substr(base.size());
  return candidate;
}

std::u16string CopyBase(const std::u16string& name) {
  std::u16string base = name;
  // The last " (" is cut off together with what follows when the name ends in ")", so a copy of
  // "Form (2)" is numbered from "Form" and not named "Form (2) (2)". The text between the brackets
  // is not checked to be a number.
  const size_t open = base.rfind(u" (");
  if (open != std::u16string::npos && !base.empty() && base.back() == u')')
    base.resize(open);
  return base;
}

// The sheet names of the workbook last copied in, so that naming a copy costs no walk over every
// sheet for every number tried: a form copied for each page of a long export gives a thousand
// sheets of one base. The names are taken again from the workbook when it is another one or its
// number of sheets is not the one last seen; a deletion forgets them (a freed number is free).
class CopyNames {
public:
  std::u16string Take(const std::shared_ptr<Workbook>& book, const std::u16string& name) {
    // The weak pointer does not keep the workbook alive. One that is gone locks to null, which
    // differs from the book passed in, so the names are read afresh.
    if (m_book.lock() != book || m_count != book->sheets.size()) {
      m_book = book;
      m_used.clear();
      m_next.clear();
      for (const auto& sheet : book->sheets)
        m_used.insert(sheet->name);
    }
    const std::u16string base = CopyBase(name);
    // With "Form" and "Form (2)" present, 2 is tried and found taken, 3 is free, "Form (3)" is
    // returned and next becomes 4. Long bases cut to the same text can still collide, which the
    // search in m_used settles.
    int& next = m_next.try_emplace(base, 2).first->second; // every number below is taken
    std::u16string candidate = CopyCandidate(base, next);
    while (m_used.count(candidate))
      candidate = CopyCandidate(base, ++next);
    ++next;
    m_used.insert(candidate);
    // The name is recorded before the sheet is inserted, so the caller must add exactly one sheet
    // afterwards. Otherwise the counts differ and the next call walks all the sheets again.
    m_count = book->sheets.size() + 1; // the copy goes in next
    return candidate;
  }
  // Dropping the workbook is enough: the next Take finds no match and rebuilds both the used names
  // and the counters.
  void Forget() { m_book.reset(); }

private:
  std::weak_ptr<Workbook> m_book;
  size_t m_count = 0;
  std::unordered_set<std::u16string> m_used;
  std::unordered_map<std::u16string, int> m_next;
};

// The state of one running application. Each automation object made for it holds it by shared_ptr,
// so it lives on while a caller still keeps, say, a range, even after the application object
// itself is released.
struct Application {
  CopyNames copyNames;
  std::vector<std::shared_ptr<Workbook>> workbooks;
  std::shared_ptr<Workbook> active;
  bool displayAlerts = true;
  bool visible = false;
};

// Process-wide test state. Calls are counted by member number alone, across kinds and
// applications, so reading a sheet's name and a font's name raise the same counter.
struct Controls {
  std::mutex mutex;
  bool creatable = true;
  std::map<int, std::vector<int>> failAt; // member -> call numbers that fail
  std::map<int, int> calls;
  std::shared_ptr<Application> last;
};

Controls& Shared() {
  static Controls controls;
  return controls;
}

// A failure inside a member, raised to the caller as an automation exception.
struct Raise {
  HRESULT code;
};

enum class Kind { Application, Workbooks, Workbook, Sheets, Worksheet, Range, Font, Borders, Border, Characters };

struct Area {
  int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
  // The bounds are inclusive, hence the + 1. A whole sheet has 1048576 * 16384 = 17179869184
  // cells, more than 32 bits hold, so the product is taken in long long.
  long long Size() const {
    return static_cast<long long>(lastRow - firstRow + 1) * static_cast<long long>(lastColumn - firstColumn + 1);
  }
};

// One class plays the part of every automation object: m_kind decides which members it answers,
// and the public fields say what it refers to. A new object must be given the fields its kind
// reads, such as m_book and m_sheet for a worksheet.
class Object final : public IDispatch {
public:
  Object(Kind kind, std::shared_ptr<Application> app) : m_kind(kind), m_app(std::move(app)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the decrement itself, because after the delete no member may be
    // read.
    const ULONG left = --m_refs;
    if (left == 0)
      delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count)
      *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  // No names are resolved, so a caller has to know the member numbers in advance.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT*) override;

  std::shared_ptr<Workbook> m_book;
  // A worksheet or range keeps its sheet alive after the sheet is deleted from the workbook.
  // SheetIndex is what tells that it is no longer there.
  std::shared_ptr<Sheet> m_sheet;
  Area m_area;
  // Set only on the range that kColumns returns; AutoFitColumns refuses a range without it.
  bool m_wholeColumns = false;
  int m_start = 1, m_length = 0; // characters
  int m_border = 0;
  bool m_ofCharacters = false; // a Font of characters

private:
  // Private, so that an object ends only through Release and can be neither deleted from outside
  // nor placed on the stack.
  ~Object() = default;
  // Members by kind; false when the kind has no such member.
  bool Call(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put, VARIANT& out);
  bool ApplicationMember(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put, VARIANT& out);
  bool WorkbooksMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out);
  bool SheetsMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out);
  bool WorksheetMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out);
  bool RangeMember(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put, VARIANT& out);
  // The steps of RangeMember.
  Object* SubRange(const Area& area);
  std::pair<int, int> RangeCorner(const VARIANT* v, bool last);
  template <class APPLY> void EachCell(APPLY&& apply);
  void RangeOfCorners(const std::vector<VARIANT*>& args, VARIANT& out);
  bool RangeValue(bool putting, VARIANT* put, VARIANT& out);
  bool PutFormulaR1C1(bool putting, VARIANT* put);
  void AutoFitColumns(VARIANT& out);
  void MergeCells();
  bool FontMember(DISPID member, WORD flags, VARIANT* put, VARIANT& out);

  // A new object starts with one reference, the creator's. SetObject passes it to the caller
  // without AddRef, so whoever receives the result must release it.
  std::atomic<ULONG> m_refs{1};
  Kind m_kind;
  std::shared_ptr<Application> m_app;
};

// --- arguments -----------------------------------------------------------------------------

const VARIANT& Deref(const VARIANT* v) { return (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) ? *v->pvarVal : *v; }

// Automation passes an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND. That, an
// empty variant and a null pointer (an index past the end, from Arg) all count as missing.
bool Missing(const VARIANT* v) {
  if (!v)
    return true;
  const VARIANT& d = Deref(v);
  return d.vt == VT_EMPTY || (d.vt == VT_ERROR && d.scode == DISP_E_PARAMNOTFOUND);
}

// Converts whatever VariantChangeType can turn into a 32-bit integer. A missing argument and one
// that cannot be converted raise different codes, which Invoke returns unchanged.
long Int(const VARIANT* v) {
  if (Missing(v))
    throw Raise{DISP_E_PARAMNOTFOUND};
  VARIANT out;
  VariantInit(&out);
  if (FAILED(VariantChangeType(&out, &Deref(v), 0, VT_I4)))
    throw Raise{DISP_E_TYPEMISMATCH};
  return out.lVal;
}

double Real(const VARIANT* v) {
  if (Missing(v))
    throw Raise{DISP_E_PARAMNOTFOUND};
  VARIANT out;
  VariantInit(&out);
  if (FAILED(VariantChangeType(&out, &Deref(v), 0, VT_R8)))
    throw Raise{DISP_E_TYPEMISMATCH};
  return out.dblVal;
}

bool Bool(const VARIANT* v) { return Int(v) != 0; }

// Unlike Int and Real this does no conversion: a number where text is expected is a type mismatch.
// The length comes from the BSTR, so characters after an embedded NUL are kept, and a null BSTR is
// an empty text.
std::u16string String(const VARIANT* v) {
  if (Missing(v))
    throw Raise{DISP_E_PARAMNOTFOUND};
  const VARIANT& d = Deref(v);
  if (d.vt != VT_BSTR)
    throw Raise{DISP_E_TYPEMISMATCH};
  return std::u16string(d.bstrVal ? d.bstrVal : u"", SysStringLen(d.bstrVal));
}

const VARIANT* Arg(const std::vector<VARIANT*>& args, size_t i) { return i < args.size() ? args[i] : nullptr; }

// The string is newly allocated and then belongs to the variant; Invoke hands it to the caller or
// clears it.
void SetText(VARIANT& out, const std::u16string& text) {
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
void SetBool(VARIANT& out, bool value) {
  out.vt = VT_BOOL;
  out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
void SetReal(VARIANT& out, double value) {
  out.vt = VT_R8;
  out.dblVal = value;
}
void SetLong(VARIANT& out, long value) {
  out.vt = VT_I4;
  out.lVal = static_cast<LONG>(value);
}
void SetObject(VARIANT& out, Object* object) {
  out.vt = VT_DISPATCH;
  out.pdispVal = object;
}

// An absent or empty cell leaves out untouched, so the caller must have initialised it; it then
// reads as VT_EMPTY.
void CellValue(const Cell* cell, VARIANT& out) {
  if (!cell || cell->kind == Cell::Empty)
    return;
  if (cell->kind == Cell::Number)
    SetReal(out, cell->number);
  else
    SetText(out, cell->text);
}

// A value put into a cell: text stays text in a cell formatted "@", text that reads as a number
// becomes a number in any other cell, as the application does with typed input.
void PutValue(Cell& cell, const VARIANT& value) {
  // The runs point at character positions of the old text, so a new value drops them. Raised or
  // lowered characters must therefore be set after the value.
  cell.runs.clear();
  switch (value.vt) {
  case VT_EMPTY:
  case VT_NULL: cell.kind = Cell::Empty, cell.text.clear(); return;
  case VT_I2:
  case VT_I4:
  case VT_R8: cell.kind = Cell::Number, cell.number = Real(&value), cell.text.clear(); return;
  case VT_BOOL: cell.kind = Cell::Text, cell.text = value.boolVal ? u"TRUE" : u"FALSE"; return;
  case VT_BSTR: {
    const std::u16string text(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
    if (text.empty()) {
      cell.kind = Cell::Empty, cell.text.clear();
      return;
    }
    // The number format decides how text is stored, so "@" has to be set before the value: "007"
    // stays text under it and becomes the number 7 without it.
    if (cell.numberFormat != u"@") {
      std::string narrow;
      bool plain = true;
      for (char16_t c : text) {
        // Letting through only digits, point, signs and e keeps out other spellings that strtod
        // accepts, such as "inf", "nan", hexadecimal and leading spaces.
        plain = plain && ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E');
        narrow += static_cast<char>(c);
      }
      char* end = nullptr;
      const double number = plain ? std::strtod(narrow.c_str(), &end) : 0;
      // strtod must have used up the whole text and given a finite number. "1e3" becomes 1000,
      // while "1-2" stops at the minus and "1e400" overflows to infinity, so both stay text.
      if (plain && end && *end == 0 && std::isfinite(number)) {
        cell.kind = Cell::Number, cell.number = number, cell.text.clear();
        return;
      }
    }
    cell.kind = Cell::Text, cell.text = text;
    return;
  }
  default: throw Raise{DISP_E_TYPEMISMATCH};
  }
}

// Finds the sheet by identity, not by name. Members also call it just for the exception it raises
// when the sheet is no longer in the workbook.
int SheetIndex(const Workbook& book, const Sheet* sheet) {
  for (size_t i = 0; i < book.sheets.size(); ++i)
    if (book.sheets[i].get() == sheet)
      return static_cast<int>(i);
  throw Raise{DISP_E_EXCEPTION}; // the sheet was deleted
}

// "R5C7" to "$G$5".
std::u16string ConvertR1C1(const std::u16string& text) {
  int row = 0, column = 0;
  size_t i = 0;
  // Reads one run of digits at i and moves past it. At most 8 digits are taken, which keeps the
  // value below 100000000; no digits, zero or a value over the limit raises.
  auto number = [&](int& into, int limit) {
    const size_t start = i;
    long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 8)
      value = value * 10 + (text[i++] - u'0');
    if (i == start || value < 1 || value > limit)
      throw Raise{DISP_E_EXCEPTION};
    into = static_cast<int>(value);
  };
  if (text.empty() || (text[0] != u'R' && text[0] != u'r'))
    throw Raise{DISP_E_EXCEPTION};
  ++i;
  number(row, kMaxRows);
  if (i >= text.size() || (text[i] != u'C' && text[i] != u'c'))
    throw Raise{DISP_E_EXCEPTION};
  ++i;
  number(column, kMaxColumns);
  // Text left over after the column is refused, so a longer formula that merely begins with such
  // an address is not converted.
  if (i != text.size())
    throw Raise{DISP_E_EXCEPTION};
  // CellName(5, 7) gives "G5". The loop finds the first digit at index 1, and the dollar signs go
  // before the letters and before the digits.
  const std::u16string name = CellName(row, column);
  size_t digit = 0;
  while (digit < name.size() && !(name[digit] >= u'0' && name[digit] <= u'9'))
    ++digit;
  return u"$" + name.substr(0, digit) + u"$" + name.substr(digit);
}

// --- members -------------------------------------------------------------------------------

HRESULT Object::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                       UINT*) {
  {
    Controls& c = Shared();
    std::lock_guard lock(c.mutex);
    // Counted before the arguments or the kind are looked at, so a call that ends in an error
    // raises the counter too. The lock covers just this block and is released before the member
    // runs.
    const int n = ++c.calls[member];
    auto it = c.failAt.find(member);
    if (it != c.failAt.end())
      for (int at : it->second)
        if (at == n) {
          if (info) {
            *info = EXCEPINFO{};
            info->wCode = 1004;
            info->bstrDescription = SysAllocString(u"Application-defined or object-defined error");
            info->scode = E_FAIL;
          }
          return DISP_E_EXCEPTION;
        }
  }
  std::vector<VARIANT*> args;
  VARIANT* put = nullptr;
  if (params) {
    if (params->cArgs && !params->rgvarg)
      return E_INVALIDARG;
    UINT named = 0;
    // On a property put, the new value arrives as the one named argument and sits first in rgvarg.
    // It is kept apart as put; other uses of named arguments are refused.
    if ((flags & DISPATCH_PROPERTYPUT) && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
        params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT && params->cArgs >= 1) {
      put = &params->rgvarg[0];
      named = 1;
    } else if (params->cNamedArgs) {
      return DISP_E_PARAMNOTFOUND;
    }
    // Automation passes arguments last to first, so reading backwards puts them in written order.
    // For Item(row, column) = value, rgvarg holds value, column, row; put takes the value and args
    // becomes row, column.
    for (UINT i = params->cArgs; i > named; --i)
      args.push_back(&params->rgvarg[i - 1]);
  }
  if ((flags & DISPATCH_PROPERTYPUT) && !put)
    return DISP_E_PARAMNOTFOUND;
  // Stays VT_EMPTY for members that have nothing to return, such as kActivate.
  VARIANT out;
  VariantInit(&out);
  try {
    if (!Call(member, flags, args, put, out))
      return DISP_E_MEMBERNOTFOUND;
  } catch (const Raise& raise) {
    // A member can have filled out before it raised; clearing it frees a string or releases an
    // object that the caller will not get.
    VariantClear(&out);
    // Errors in the arguments go back as they are. Other codes are reported as DISP_E_EXCEPTION,
    // with the code itself in info when the caller asked for it.
    if (raise.code == DISP_E_PARAMNOTFOUND || raise.code == DISP_E_TYPEMISMATCH)
      return raise.code;
    if (info) {
      *info = EXCEPINFO{};
      info->wCode = 1004;
      info->bstrDescription = SysAllocString(u"The member failed");
      info->scode = raise.code;
    }
    return DISP_E_EXCEPTION;
  }
  // Ownership of the string, object or array moves to the caller. When no result is wanted it must
  // be freed here.
  if (result)
    *result = out;
  else
    VariantClear(&out);
  return S_OK;
}

bool Object::Call(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put, VARIANT& out) {
  switch (m_kind) {
  case Kind::Application: return ApplicationMember(member, flags, args, put, out);
  case Kind::Workbooks: return WorkbooksMember(member, args, out);
  case Kind::Workbook:
    if (member != kSheets)
      return false;
    {
      Object* sheets = new Object(Kind::Sheets, m_app);
      sheets->m_book = m_book;
      SetObject(out, sheets);
    }
    return true;
  case Kind::Sheets: return SheetsMember(member, args, out);
  case Kind::Worksheet: return WorksheetMember(member, args, out);
  case Kind::Range: return RangeMember(member, flags, args, put, out);
  case Kind::Font: return FontMember(member, flags, put, out);
  case Kind::Borders:
    if (member != kItem)
      return false;
    {
      const long index = Int(Arg(args, 0));
      if (index != 8) // only the top edge is kept
        throw Raise{DISP_E_BADINDEX};
      Object* border = new Object(Kind::Border, m_app);
      border->m_sheet = m_sheet, border->m_area = m_area, border->m_border = static_cast<int>(index);
      SetObject(out, border);
    }
    return true;
  case Kind::Border:
    if (member != kWeight)
      return false;
    if (put) {
      const long weight = Int(put);
      if (weight != 1 && weight != 2 && weight != 4 && weight != -4138)
        throw Raise{E_INVALIDARG};
      // At most 1024 columns are written, so a border on a whole sheet or on whole rows is refused
      // instead of making thousands of cells.
      if (m_area.lastColumn - m_area.firstColumn >= 1024)
        throw Raise{E_INVALIDARG};
      // Only the cells of the first row get the weight, because the edge kept is the top one of
      // the range as a whole. At makes the cells that do not exist yet.
      for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c)
        m_sheet->At(m_area.firstRow, c).topBorder = static_cast<int>(weight);
    } else {
      const Cell* cell = m_sheet->Find(m_area.firstRow, m_area.firstColumn);
      // The model stores 0 for no border, but callers are told -4142. The answer comes from the
      // first cell alone.
      SetLong(out, cell && cell->topBorder ? cell->topBorder : -4142);
    }
    return true;
  case Kind::Characters:
    if (member != kFont)
      return false;
    {
      Object* font = new Object(Kind::Font, m_app);
      // m_ofCharacters turns the font into one for a part of the text: FontMember then takes
      // superscript and subscript only, for the characters from m_start on.
      font->m_sheet = m_sheet, font->m_area = m_area, font->m_ofCharacters = true;
      font->m_start = m_start, font->m_length = m_length;
      SetObject(out, font);
    }
    return true;
  }
  return false;
}

bool Object::ApplicationMember(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put,
                               VARIANT& out) {
  switch (member) {
  case kWorkbooks: SetObject(out, new Object(Kind::Workbooks, m_app)); return true;
  case kSheets: {
    // Before the first workbook is added there is no active one, so asking for the sheets raises.
    if (!m_app->active)
      throw Raise{DISP_E_EXCEPTION};
    Object* sheets = new Object(Kind::Sheets, m_app);
    sheets->m_book = m_app->active;
    SetObject(out, sheets);
    return true;
  }
  case kConvertFormula: {
    const std::u16string formula = String(Arg(args, 0));
    if (Int(Arg(args, 1)) != -4150 || Int(Arg(args, 2)) != 1)
      throw Raise{E_NOTIMPL}; // only R1C1 to A1 is offered
    SetText(out, ConvertR1C1(formula));
    return true;
  }
  case kDisplayAlerts:
    if (put && (flags & DISPATCH_PROPERTYPUT))
      m_app->displayAlerts = Bool(put);
    else
      SetBool(out, m_app->displayAlerts);
    return true;
  case kVisible:
    if (put && (flags & DISPATCH_PROPERTYPUT))
      m_app->visible = Bool(put);
    else
      SetBool(out, m_app->visible);
    return true;
  default: return false;
  }
}

bool Object::WorkbooksMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out) {
  if (member == kCount) {
    SetLong(out, static_cast<long>(m_app->workbooks.size()));
    return true;
  }
  if (member != kAdd)
    return false;
  auto book = std::make_shared<Workbook>();
  // With no argument the workbook gets a single empty sheet, "Sheet1"; with a path it is read from
  // that file as a template.
  if (Missing(Arg(args, 0))) {
    auto sheet = std::make_shared<Sheet>();
    sheet->name = u"Sheet1";
    book->sheets.push_back(sheet);
  } else {
    const std::u16string path = String(Arg(args, 0));
    std::string error;
    // A file that cannot be read raises before the workbook is added, so the list and the active
    // workbook stay as they were.
    if (!ReadWorkbookFile(kywin::Utf16ToUtf8(path), *book, &error))
      throw Raise{DISP_E_EXCEPTION};
    book->templatePath = path;
  }
  m_app->workbooks.push_back(book);
  m_app->active = book;
  Object* made = new Object(Kind::Workbook, m_app);
  made->m_book = book;
  SetObject(out, made);
  return true;
}

bool Object::SheetsMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out) {
  if (member == kCount) {
    SetLong(out, static_cast<long>(m_book->sheets.size()));
    return true;
  }
  if (member != kItem)
    return false;
  const VARIANT* which = Arg(args, 0);
  std::shared_ptr<Sheet> found;
  // A string selects by name, compared exactly; other types are taken as a 1-based position, so 1
  // is sheets[0]. Without an argument Int raises DISP_E_PARAMNOTFOUND.
  if (!Missing(which) && Deref(which).vt == VT_BSTR) {
    const std::u16string name = String(which);
    for (const auto& s : m_book->sheets)
      if (s->name == name)
        found = s;
  } else {
    const long index = Int(which);
    if (index >= 1 && static_cast<size_t>(index) <= m_book->sheets.size())
      found = m_book->sheets[static_cast<size_t>(index - 1)];
  }
  if (!found)
    throw Raise{DISP_E_BADINDEX};
  Object* sheet = new Object(Kind::Worksheet, m_app);
  sheet->m_book = m_book, sheet->m_sheet = found;
  SetObject(out, sheet);
  return true;
}

bool Object::WorksheetMember(DISPID member, const std::vector<VARIANT*>& args, VARIANT& out) {
  switch (member) {
  case kActivate:
    // SheetIndex raises for a deleted sheet, so activating one changes neither the active sheet
    // nor the active workbook.
    m_book->activeSheet = SheetIndex(*m_book, m_sheet.get());
    m_app->active = m_book;
    return true;
  case kCopy: {
    const VARIANT* before = Arg(args, 0);
    const VARIANT* after = Arg(args, 1);
    // When both places are given, the first argument (before) wins and the second is not looked
    // at.
    const bool useBefore = !Missing(before);
    const VARIANT* target = useBefore ? before : after;
    if (Missing(target) || Deref(target).vt != VT_DISPATCH || !Deref(target).pdispVal)
      throw Raise{DISP_E_EXCEPTION}; // a copy into a new workbook is not offered
    // Only this application's sheets are accepted as places.
    Object* place = static_cast<Object*>(Deref(target).pdispVal);
    if (place->m_kind != Kind::Worksheet || place->m_book != m_book)
      throw Raise{DISP_E_EXCEPTION};
    // Worked out before the insertion: for a place at index 1, before gives 1 and pushes that
    // sheet to 2, while after gives 2.
    const int at = SheetIndex(*m_book, place->m_sheet.get()) + (useBefore ? 0 : 1);
    // Copies the whole sheet by value: cells, merges and widths. Later changes to the original or
    // to the copy do not reach the other.
    auto copy = std::make_shared<Sheet>(*m_sheet);
    // Take expects the copy to be inserted right after it, which is what keeps its count of sheets
    // in step.
    copy->name = m_app->copyNames.Take(m_book, m_sheet->name);
    m_book->sheets.insert(m_book->sheets.begin() + at, copy);
    m_book->activeSheet = at;
    return true;
  }
  case kDelete: {
    const int at = SheetIndex(*m_book, m_sheet.get());
    if (m_book->sheets.size() <= 1)
      throw Raise{DISP_E_EXCEPTION}; // a workbook keeps one sheet at least
    m_book->sheets.erase(m_book->sheets.begin() + at);
    m_app->copyNames.Forget();
    // Keeps the index inside the list when the last sheet goes: with three sheets and activeSheet
    // 2, two are left and the index becomes 1.
    if (m_book->activeSheet >= static_cast<int>(m_book->sheets.size()))
      m_book->activeSheet = static_cast<int>(m_book->sheets.size()) - 1;
    SetBool(out, true);
    return true;
  }
  case kCells: {
    // Called for its exception alone, so that a deleted sheet gives out no new range of cells.
    SheetIndex(*m_book, m_sheet.get());
    Object* range = new Object(Kind::Range, m_app);
    range->m_book = m_book, range->m_sheet = m_sheet;
    // The range covers the whole sheet but makes no cells; they come into being when something is
    // put into them.
    range->m_area = {1, 1, kMaxRows, kMaxColumns};
    SetObject(out, range);
    return true;
  }
  case kName: SetText(out, m_sheet->name); return true;
  default: return false;
  }
}

// A range of this range's sheet.
Object* Object::SubRange(const Area& area) {
  Object* range = new Object(Kind::Range, m_app);
  range->m_book = m_book, range->m_sheet = m_sheet, range->m_area = area;
  return range;
}

// A corner given as an address (relative to this range) or as a range.
std::pair<int, int> Object::RangeCorner(const VARIANT* v, bool last) {
  const VARIANT& d = Deref(v);
  // A range given as a corner must belong to the same sheet. last picks its bottom right cell
  // instead of its top left one.
  if (!Missing(v) && d.vt == VT_DISPATCH && d.pdispVal) {
    const Object* other = static_cast<const Object*>(d.pdispVal);
    if (other->m_kind != Kind::Range || other->m_sheet != m_sheet)
      throw Raise{DISP_E_EXCEPTION};
    return std::pair<int, int>(last ? other->m_area.lastRow : other->m_area.firstRow,
                               last ? other->m_area.lastColumn : other->m_area.firstColumn);
  }
  int row = 0, column = 0;
  if (!ParseCellName(String(v), row, column))
    throw Raise{DISP_E_EXCEPTION};
  // Addresses count from the first cell of this range: "B2" on a range that starts at C5 is row 2
  // + 4 = 6 and column 2 + 2 = 4, which is D6. On the range of all cells the address stays as
  // written.
  row += m_area.firstRow - 1, column += m_area.firstColumn - 1;
  if (row > kMaxRows || column > kMaxColumns)
    throw Raise{DISP_E_EXCEPTION};
  return std::pair<int, int>(row, column);
}

// The cells a format or value put reaches; a whole sheet or column is refused.
template <class APPLY> void Object::EachCell(APPLY&& apply) {
  // Checked before the first cell is touched, so a refused put changes nothing. Since At makes
  // absent cells, one whole column would add 1048576 of them.
  if (m_area.Size() > 100000)
    throw Raise{DISP_E_EXCEPTION};
  for (int r = m_area.firstRow; r <= m_area.lastRow; ++r)
    for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c)
      apply(m_sheet->At(r, c));
}

void Object::RangeOfCorners(const std::vector<VARIANT*>& args, VARIANT& out) {
  const auto a = RangeCorner(Arg(args, 0), false);
  // A single argument serves as both corners, so one address gives one cell, and one range gives
  // that range from its first cell to its last.
  const auto b = Missing(Arg(args, 1)) ? RangeCorner(Arg(args, 0), true) : RangeCorner(Arg(args, 1), true);
  // The corners may come in either order: C5 and A2 give A2:C5.
  Area area{std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
            std::max(a.second, b.second)};
  SetObject(out, SubRange(area));
}

bool Object::RangeValue(bool putting, VARIANT* put, VARIANT& out) {
  const Merge* merge = m_sheet->MergeAt(m_area.firstRow, m_area.firstColumn);
  // True only when the range is exactly the merged area. A value put into it then goes to the
  // first cell, the one a merge shows, and the others stay empty; a range that merely overlaps a
  // merge is written cell by cell.
  const bool isMerge = merge && merge->firstRow == m_area.firstRow && merge->firstColumn == m_area.firstColumn &&
                       merge->lastRow == m_area.lastRow && merge->lastColumn == m_area.lastColumn;
  if (putting) {
    if (m_area.Size() == 1 || isMerge)
      PutValue(m_sheet->At(m_area.firstRow, m_area.firstColumn), Deref(put));
    else
      EachCell([&](Cell& cell) { PutValue(cell, Deref(put)); });
    return true;
  }
  if (m_area.Size() == 1) {
    // Find does not make the cell, so reading a blank one leaves the sheet as it was and returns
    // an empty variant.
    CellValue(m_sheet->Find(m_area.firstRow, m_area.firstColumn), out);
    return true;
  }
  if (m_area.Size() > 100000)
    throw Raise{DISP_E_EXCEPTION};
  // Both dimensions have the lower bound 1, rows first, so the first cell of the range is element
  // (1, 1) wherever the range lies on the sheet.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(m_area.lastRow - m_area.firstRow + 1), 1},
                              {static_cast<ULONG>(m_area.lastColumn - m_area.firstColumn + 1), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array)
    throw Raise{E_OUTOFMEMORY};
  for (int r = m_area.firstRow; r <= m_area.lastRow; ++r)
    for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c) {
      VARIANT item;
      VariantInit(&item);
      CellValue(m_sheet->Find(r, c), item);
      LONG at[2] = {r - m_area.firstRow + 1, c - m_area.firstColumn + 1};
      // SafeArrayPutElement stores a copy of the variant, string included, so item is cleared on
      // each pass.
      SafeArrayPutElement(array, at, &item);
      VariantClear(&item);
    }
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
  return true;
}

bool Object::PutFormulaR1C1(bool putting, VARIANT* put) {
  // The member can only be put; reading it answers as a member the range does not have.
  if (!putting)
    return false;
  const std::u16string text = String(put);
  Cell& cell = m_sheet->At(m_area.firstRow, m_area.firstColumn);
  // A leading apostrophe forces text and is not stored: "'007" is kept as the text 007 whatever
  // the number format. An apostrophe alone empties the cell.
  if (!text.empty() && text[0] == u'\'') {
    cell.runs.clear();
    cell.kind = text.size() > 1 ? Cell::Text : Cell::Empty;
    cell.text = text.substr(1);
  } else {
    VARIANT v;
    v.vt = VT_BSTR;
    // v only borrows the caller's string, so it must not be cleared. String(put) has already made
    // sure that the value is a BSTR.
    v.bstrVal = const_cast<BSTR>(put->vt == VT_BSTR ? put->bstrVal : Deref(put).bstrVal);
    PutValue(cell, v);
  }
  return true;
}

void Object::AutoFitColumns(VARIANT& out) {
  if (!m_wholeColumns)
    throw Raise{DISP_E_EXCEPTION}; // only whole columns are fitted
  for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c) {
    double widest = 0;
    // The cells are ordered by row first, so those of one column are not adjacent and the whole
    // sheet is walked for each column fitted.
    for (const auto& [at, cell] : m_sheet->cells)
      if (at.second == c && cell.kind != Cell::Empty) {
        std::u16string shown = cell.text;
        if (cell.kind == Cell::Number) {
          char buffer[32];
          // A number is measured as its plain digits, up to 15 of them, without its number format:
          // 1234.5 counts as 6 characters.
          std::snprintf(buffer, sizeof buffer, "%.15g", cell.number);
          shown = kywin::Utf8ToUtf16(buffer);
        }
        widest = std::max(widest, TextWidthPoints(shown, cell.font));
      }
    // Ten characters at size 11 take 10 * 11 * 0.6 = 66 points, and 66 / 5.25 gives a width of
    // about 12.57. A column without text or numbers keeps its width, and 255 is the upper limit.
    if (widest > 0)
      m_sheet->columnWidths[c] = std::min(255.0, widest / kPointsPerWidthUnit);
  }
  SetBool(out, true);
}

void Object::MergeCells() {
  if (m_area.Size() > 100000)
    throw Raise{DISP_E_EXCEPTION};
  // A single cell needs no merge, and entries already stored stay as they are, even one that holds
  // this cell.
  if (m_area.Size() == 1)
    return;
  auto& merges = m_sheet->merges;
  // Merges that share a cell with the new one are removed first, so stored merges made here never
  // overlap: merging B2:C3 after A1:B2 drops A1:B2 as a whole.
  merges.erase(std::remove_if(merges.begin(), merges.end(),
                              [&](const Merge& m) {
                                return !(m.lastRow < m_area.firstRow || m.firstRow > m_area.lastRow ||
                                         m.lastColumn < m_area.firstColumn || m.firstColumn > m_area.lastColumn);
                              }),
               merges.end());
  // Only the first cell keeps its value, as the application does.
  for (auto& [at, cell] : m_sheet->cells)
    if (at.first >= m_area.firstRow && at.first <= m_area.lastRow && at.second >= m_area.firstColumn &&
        at.second <= m_area.lastColumn && (at.first != m_area.firstRow || at.second != m_area.firstColumn)) {
      // Only value and runs are cleared; the cells stay in the map with their format, font and
      // borders.
      cell.kind = Cell::Empty;
      cell.text.clear();
      cell.runs.clear();
    }
  merges.push_back({m_area.firstRow, m_area.firstColumn, m_area.lastRow, m_area.lastColumn});
}

bool Object::RangeMember(DISPID member, WORD flags, const std::vector<VARIANT*>& args, VARIANT* put, VARIANT& out) {
  const bool putting = put && (flags & DISPATCH_PROPERTYPUT);
  switch (member) {
  case kRange: RangeOfCorners(args, out); return true;
  case kItem: {
    // The position counts from the first cell of the range and may lie outside it: Item(2, 3) of a
    // range that starts at C5 is row 6, column 5, or E6. Only the edges of the sheet limit it.
    const long row = m_area.firstRow - 1 + Int(Arg(args, 0));
    const long column = Missing(Arg(args, 1)) ? m_area.firstColumn : m_area.firstColumn - 1 + Int(Arg(args, 1));
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
      throw Raise{DISP_E_EXCEPTION};
    const Area area{static_cast<int>(row), static_cast<int>(column), static_cast<int>(row), static_cast<int>(column)};
    // Putting to an item writes the cell directly, without making a range object for it.
    if (putting) {
      PutValue(m_sheet->At(area.firstRow, area.firstColumn), Deref(put));
      return true;
    }
    SetObject(out, SubRange(area));
    return true;
  }
  case kMergeArea: {
    const Merge* merge = m_sheet->MergeAt(m_area.firstRow, m_area.firstColumn);
    // A single cell inside a merge answers with the whole merged area; a larger range, or a cell
    // that is not merged, answers with itself.
    if (merge && m_area.Size() == 1)
      SetObject(out, SubRange({merge->firstRow, merge->firstColumn, merge->lastRow, merge->lastColumn}));
    else
      SetObject(out, SubRange(m_area));
    return true;
  }
  case kValue: return RangeValue(putting, put, out);
  case kFormulaR1C1: return PutFormulaR1C1(putting, put);
  case kNumberFormat:
    if (putting) {
      // Made once before the loop, so the cells share one stored text and the lookup is not
      // repeated for each of them.
      const SharedText format(String(put));
      EachCell([&](Cell& cell) { cell.numberFormat = format; });
    } else {
      const Cell* cell = m_sheet->Find(m_area.firstRow, m_area.firstColumn);
      SetText(out, cell && !cell->numberFormat.empty() ? cell->numberFormat.str() : u"General");
    }
    return true;
  case kHorizontalAlignment:
    if (putting) {
      const long align = Int(put);
      if (align != 1 && align != -4108 && align != -4131 && align != -4152)
        throw Raise{E_INVALIDARG};
      // Callers use 1 for general alignment while the model keeps 0, so the value is translated
      // here and back again when read.
      EachCell([&](Cell& cell) { cell.horizontalAlignment = align == 1 ? 0 : static_cast<int>(align); });
    } else {
      const Cell* cell = m_sheet->Find(m_area.firstRow, m_area.firstColumn);
      SetLong(out, cell && cell->horizontalAlignment ? cell->horizontalAlignment : 1);
    }
    return true;
  case kIndentLevel:
    if (!putting)
      return false;
    {
      const long indent = Int(put);
      if (indent < 0 || indent > 15)
        throw Raise{E_INVALIDARG};
      EachCell([&](Cell& cell) { cell.indent = static_cast<int>(indent); });
    }
    return true;
  case kColumnWidth:
    if (putting) {
      const double width = Real(put);
      if (width < 0 || width > 255)
        throw Raise{E_INVALIDARG};
      for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c)
        m_sheet->columnWidths[c] = width;
    } else {
      SetReal(out, m_sheet->ColumnWidth(m_area.firstColumn));
    }
    return true;
  case kColumns: {
    // Rows are widened to the full height, whichever rows the range had. Puts that go cell by cell
    // are refused for such a range because of its size; column widths and AutoFit still work on
    // it.
    Object* columns = SubRange({1, m_area.firstColumn, kMaxRows, m_area.lastColumn});
    columns->m_wholeColumns = true;
    SetObject(out, columns);
    return true;
  }
  case kAutoFit: AutoFitColumns(out); return true;
  case kWidth: {
    if (m_area.lastColumn - m_area.firstColumn > kMaxColumns)
      throw Raise{DISP_E_EXCEPTION};
    double points = 0;
    // The sum in points over the columns: two columns of the default width 8.43 give 2 * 8.43 *
    // 5.25 = 88.515.
    for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c)
      points += m_sheet->ColumnWidth(c) * kPointsPerWidthUnit;
    SetReal(out, points);
    return true;
  }
  case kMerge: MergeCells(); return true;
  case kBorders: {
    Object* borders = new Object(Kind::Borders, m_app);
    borders->m_sheet = m_sheet, borders->m_area = m_area;
    SetObject(out, borders);
    return true;
  }
  case kCharacters: {
    Object* characters = new Object(Kind::Characters, m_app);
    characters->m_sheet = m_sheet, characters->m_area = m_area;
    // The position and length are stored unchecked; FontMember compares them with the text when
    // the characters are formatted.
    characters->m_start = static_cast<int>(Int(Arg(args, 0)));
    characters->m_length = static_cast<int>(Int(Arg(args, 1)));
    SetObject(out, characters);
    return true;
  }
  case kFont: {
    Object* font = new Object(Kind::Font, m_app);
    font->m_sheet = m_sheet, font->m_area = m_area;
    SetObject(out, font);
    return true;
  }
  default: return false;
  }
}

bool Object::FontMember(DISPID member, WORD flags, VARIANT* put, VARIANT& out) {
  const bool putting = put && (flags & DISPATCH_PROPERTYPUT);
  // At makes the cell when it is absent, so even reading a font leaves a cell with the sheet's
  // default font. The reference stays valid while each adds more cells, because inserting into a
  // std::map does not move its elements.
  Cell& first = m_sheet->At(m_area.firstRow, m_area.firstColumn);
  auto each = [&](auto&& apply) {
    if (m_area.Size() > 100000)
      throw Raise{DISP_E_EXCEPTION};
    for (int r = m_area.firstRow; r <= m_area.lastRow; ++r)
      for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c)
        apply(m_sheet->At(r, c).font);
  };
  if (m_ofCharacters) {
    // Characters keep only their raise or lowering; the run lies inside the text or is refused.
    if ((member != kSuperscript && member != kSubscript) || !putting)
      return member == kSuperscript || member == kSubscript;
    // The last character is start - 1 + length: in "m2", start 2 and length 1 give 2 and pass,
    // while length 2 gives 3 and is refused. The text must therefore be in the cell first.
    if (m_start < 1 || m_length < 1 || static_cast<size_t>(m_start - 1 + m_length) > first.text.size())
      throw Raise{E_INVALIDARG};
    if (Bool(put))
      first.runs.push_back({m_start, m_length, member == kSuperscript, member == kSubscript});
    return true;
  }
  switch (member) {
  case kName:
    if (putting) {
      const SharedText name(String(put));
      each([&](Font& f) { f.name = name; });
    } else {
      SetText(out, first.font.name);
    }
    return true;
  case kSize:
    if (putting) {
      const double size = Real(put);
      if (size < 1 || size > 409)
        throw Raise{E_INVALIDARG};
      each([&](Font& f) { f.size = size; });
    } else {
      SetReal(out, first.font.size);
    }
    return true;
  case kFontStyle:
    if (putting) {
      const std::u16string style = String(put);
      // The style is searched for the English words, case included: "Bold Italic" sets both, and a
      // text with neither word, such as "Regular", clears both.
      const bool bold = style.find(u"Bold") != std::u16string::npos;
      const bool italic = style.find(u"Italic") != std::u16string::npos;
      each([&](Font& f) { f.bold = bold, f.italic = italic; });
    } else {
      const Font& f = first.font;
      SetText(out, f.bold && f.italic ? u"Bold Italic" : f.bold ? u"Bold" : f.italic ? u"Italic" : u"Regular");
    }
    return true;
  case kUnderline:
    if (putting) {
      const long underline = Int(put);
      if (underline != 2 && underline != -4142)
        throw Raise{E_INVALIDARG};
      // Callers use -4142 for no underline and the model keeps 0; single underline is 2 in both.
      each([&](Font& f) { f.underline = underline == 2 ? 2 : 0; });
    } else {
      SetLong(out, first.font.underline ? 2 : -4142);
    }
    return true;
  case kSuperscript:
  case kSubscript:
    if (!putting)
      return false;
    {
      // A whole cell raised or lowered: one run over its text.
      const bool on = Bool(put);
      // An empty cell gets no run, as there are no characters to cover. The run has the length of
      // the present text, and a value put later removes it.
      if (on && !first.text.empty())
        first.runs.push_back({1, static_cast<int>(first.text.size()), member == kSuperscript, member == kSubscript});
    }
    return true;
  default: return false;
  }
}

IUnknown* CreateApplication() {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  if (!c.creatable)
    return nullptr;
  // The shared state follows the application made last. An earlier one lives on through its own
  // objects but is no longer what OpenWorkbook reports.
  c.last = std::make_shared<Application>();
  return static_cast<IDispatch*>(new Object(Kind::Application, c.last));
}

// Registers the class while static objects are initialised, before main or while the library
// loads, so that a program can create the application without calling anything here first.
const bool gRegistered = [] {
  kywin::RegisterComClass(u"Excel.Application", CLSID_Application, CreateApplication);
  return true;
}();

} // namespace

void RegisterApplication() {
  (void)gRegistered;
  kywin::RegisterComClass(u"Excel.Application", CLSID_Application, CreateApplication);
}

std::shared_ptr<Workbook> OpenWorkbook() {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  // The caller gets shared ownership, so the workbook stays valid after a reset or after a new
  // application is made.
  return c.last ? c.last->active : nullptr;
}

bool ApplicationVisible() {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  return c.last && c.last->visible;
}

bool ApplicationDisplayAlerts() {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  return c.last && c.last->displayAlerts;
}

void SetCreatable(bool creatable) {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  c.creatable = creatable;
}

void FailMember(int dispatchId, int nthCall) {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  // Stored as an absolute call number: after 3 calls of a member, nthCall 1 stores 4, and the next
  // call fails. Several failures of one member can wait side by side.
  c.failAt[dispatchId].push_back(c.calls[dispatchId] + nthCall);
}

void ResetApplication() {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  c.creatable = true;
  c.failAt.clear();
  c.calls.clear();
  // Only the shared reference is dropped. Objects a caller still holds keep their application and
  // go on working.
  c.last.reset();
}

int CallCount(int dispatchId) {
  Controls& c = Shared();
  std::lock_guard lock(c.mutex);
  // Looked up with find, so asking about a member that was never called adds no entry.
  const auto it = c.calls.find(dispatchId);
  return it == c.calls.end() ? 0 : it->second;
}

} // namespace kyexcel
