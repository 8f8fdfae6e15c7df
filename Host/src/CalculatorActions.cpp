#include "CalculatorActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KyManagers.h>
#include <KyReportList.h>
#include <KyTypHost.h>
#include <KyrPtr.h>

#include <kycalculator.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kyhost {

namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos)
    return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::pair<std::string, std::string> SplitWord(const std::string& args) {
  const std::string text = Trim(args);
  const size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos)
    return {text, {}};
  return {text.substr(0, blank), Trim(text.substr(blank))};
}

std::vector<std::string> Words(const std::string& args) {
  std::vector<std::string> words;
  std::string rest = args;
  for (;;) {
    auto [word, tail] = SplitWord(rest);
    if (word.empty())
      return words;
    words.push_back(word);
    rest = tail;
  }
}

// A value as the script writes it: "text" (with \" \\ \n), true, false, a number,
// TYPE:TEXT with TYPE int, double, bool or string (the value's text form; a bool bool:1 or
// bool:0), or a bare word taken as a text.
KYRVariant ParseValue(const std::string& text) {
  KYRVariant value;
  static const struct {
    const char* prefix;
    int type;
  } kTypes[] = {{"int:", KYRVT_INT}, {"double:", KYRVT_DOUBLE}, {"bool:", KYRVT_BOOL}, {"string:", KYRVT_STRING}};
  for (const auto& typed : kTypes) {
    const std::string prefix = typed.prefix;
    if (text.rfind(prefix, 0) != 0)
      continue;
    const std::string rest = text.substr(prefix.size());
    if (typed.type == KYRVT_STRING && rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
      return ParseValue(rest);
    if (typed.type == KYRVT_BOOL) {
      const std::optional<bool> flag = script::FlagText(rest);
      if (!flag)
        throw ScriptError(script::NoFlagReason(text));
      value.SetBool(*flag);
      return value;
    }
    if (!value.FromString(typed.type, kywin::Utf8ToUtf16(rest).c_str()))
      throw ScriptError("'" + text + "' is no " + prefix.substr(0, prefix.size() - 1) + " value");
    return value;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    value.SetString(kywin::Utf8ToUtf16(script::QuotedText(text)).c_str());
  } else if (text == "true" || text == "false") {
    value.SetBool(text == "true");
  } else {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size())
      value.SetDouble(number);
    else
      value.SetString(kywin::Utf8ToUtf16(text).c_str());
  }
  return value;
}

// A real as kyhost prints numbers (ScriptReader.h).
std::string Number(double value) { return script::NumberText(value); }

std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

// The host's report list: the pairs in the order they came.
class HostReportList final : public IKyObject, public IKyReportList {
public:
  static HRESULT Create(IUnknown** out) {
    if (!out)
      return E_POINTER;
    HostReportList* list = new HostReportList;
    *out = list ? static_cast<IKyObject*>(list) : nullptr;
    return S_OK;
  }
  HostReportList() { addInterface(IID_IKyReportList, static_cast<IKyReportList*>(this)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyReportList) {
      *out = static_cast<IKyReportList*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyReportList; }

  HRESULT add(const WCHAR* name, const WCHAR* text) override {
    if (!name || !*name)
      return E_INVALIDARG;
    pairs.emplace_back(name, text ? text : u"");
    return S_OK;
  }

  HRESULT showReport(HWND, int, int) override {
    const std::u16string* report = Text(u"kyr_Comment");
    if (!report)
      return E_FAIL;
    // One host message a line, so that kyhost prints each as a "report:" line.
    const std::u16string filled = Fill(*report);
    for (size_t start = 0; start < filled.size();) {
      size_t end = filled.find(u'\n', start);
      if (end == std::u16string::npos)
        end = filled.size();
      kytyp::AddHostMessage(kytyp::HostMessage{"report", 0, filled.substr(start, end - start)});
      start = end + 1;
    }
    return S_OK;
  }

  // The text added under the name (the first, when added twice); null when there is none.
  const std::u16string* Text(const std::u16string& name) const {
    for (const auto& [key, text] : pairs)
      if (key == name)
        return &text;
    return nullptr;
  }
  // The template with each [name] of the list replaced by its text; other brackets stay as
  // they are, carriage returns go.
  std::u16string Fill(const std::u16string& text) const {
    std::u16string filled;
    for (size_t i = 0; i < text.size();) {
      const size_t close = text[i] == u'[' ? text.find(u']', i) : std::u16string::npos;
      if (close != std::u16string::npos) {
        if (const std::u16string* shown = Text(text.substr(i + 1, close - i - 1))) {
          filled += *shown;
          i = close + 1;
          continue;
        }
      }
      if (text[i] != u'\r')
        filled += text[i];
      ++i;
    }
    return filled;
  }

  std::vector<std::pair<std::u16string, std::u16string>> pairs;
};

using CalculatorPtr = MComQIPtr<IKyGearCalculator, &IID_IKyGearCalculator>;

CalculatorPtr& Calculator() {
  static CalculatorPtr calculator;
  return calculator;
}

IKyGearCalculator* Need() {
  IKyGearCalculator* calc = Calculator();
  if (!calc)
    throw ScriptError("no calculator: make one with calc new CLASS");
  return calc;
}

// The class of a calculator named by its class id (a braced GUID) or its short name.
GUID CalculatorClass(const std::string& text) {
  for (const CalculatorName& name : CalculatorNames())
    if (text == name.name)
      return *name.classId;
  GUID classId{};
  if (text.empty() || text[0] != '{' || CLSIDFromString(kywin::Utf8ToUtf16(text).c_str(), &classId) != S_OK) {
    std::string names;
    for (const CalculatorName& name : CalculatorNames())
      names += std::string(names.empty() ? "" : ", ") + name.name;
    throw ScriptError("'" + text + "' is no calculator: a class (a braced GUID) or one of " + names);
  }
  return classId;
}

void New(const std::string& args) {
  const GUID classId = CalculatorClass(Trim(args));
  if (!gpKyObjManager)
    throw ScriptError("the host has no object manager");
  RegisterReportList();
  ReleaseCalculator();
  MComQIPtr<IKyObject, &IID_IKyObject> object;
  const HRESULT hr = gpKyObjManager->createObject(object, classId, 0);
  Calculator() = static_cast<IKyObject*>(object);
  if (!Calculator()) {
    // The calculators' classes are registered by the gear plug-in as it loads.
    std::string owner;
    if (hr == REGDB_E_CLASSNOTREG)
      for (const CalculatorName& name : CalculatorNames())
        if (classId == *name.classId)
          owner = ": no such class is registered; the calculators are the gear plug-in's, load Cogwise first";
    throw ScriptError("no calculator of class " + Trim(args) + " (" + Hex(FAILED(hr) ? hr : E_NOINTERFACE) + ")" +
                      owner);
  }
}

// A parameter as calc params lists it: its id, and whether it is an input, a result or one of
// the rows every calculator has. A result is `result` when the calculator computes it and
// takes no value for it, `override` when its results dialog lets the user overwrite it (then
// `calc set` takes it and `calc calculate ID` recomputes what follows it).
enum class ParamKind { Input, Result, Override, Other };
struct ParamRow {
  int id = 0;
  ParamKind kind = ParamKind::Other;
};
// The calculator's rows by script name, in table order; the report list pairs each row's name
// with its display text in the order of the table. With only, just the rows it picks (by id
// and name): a kind asks the host's settings, so a command about one row classes that one.
using RowPick = std::function<bool(int id, const std::u16string& name)>;
std::vector<std::pair<std::u16string, ParamRow>> ParamRows(IKyGearCalculator* calc, const RowPick& only = {});

void Set(const std::string& args) {
  const auto [name, value] = SplitWord(args);
  if (name.empty() || value.empty())
    throw ScriptError("calc set needs a name and a value");
  IKyGearCalculator* calc = Need();
  const std::u16string wide = kywin::Utf8ToUtf16(name);
  KYRVariant current;
  if (calc->getValueByName(&current, wide.c_str()) == E_INVALIDARG)
    throw ScriptError("the calculator has no parameter '" + name + "'");
  KYRVariant parsed;
  try {
    parsed = ParseValue(value);
  } catch (const WordError& e) {
    throw ScriptError(std::string("calc set: ") + e.what());
  }
  // A flag takes true or false: the calculator would take any number other than 0, or a
  // text, as Yes.
  if (current.GetType() == KYRVT_BOOL && parsed.GetType() != KYRVT_BOOL)
    throw ScriptError("calc set: '" + name + "' is a flag and takes true or false, not " + value);
  // A number written out that a double cannot hold is refused, not taken as infinity; inf and
  // nan name those values when a test means them.
  if (parsed.GetType() == KYRVT_DOUBLE && std::isinf(parsed.GetDouble()) &&
      value.find_first_of("0123456789") != std::string::npos)
    throw ScriptError("calc set: '" + value + "' is out of range of a double (about 1.8e308 either way); a value " +
                      "is a number in that range, inf or nan, true or false, \"text\" or TYPE:TEXT");
  // Nor is one too small for a double taken as 0: strtod reads it as 0 with ERANGE.
  if (parsed.GetType() == KYRVT_DOUBLE && parsed.GetDouble() == 0) {
    errno = 0;
    std::strtod(value.c_str(), nullptr);
    if (errno == ERANGE)
      throw ScriptError("calc set: '" + value + "' is too small for a double (a number other than 0 is at least " +
                        "about 4.9e-324 either way) and would be taken as 0; write 0 for 0");
  }
  // A result is the calculator's to compute: only those its results dialog lets the user
  // overwrite are taken, as there.
  for (const auto& [rowName, row] : ParamRows(calc, [&](int, const std::u16string& n) { return n == wide; }))
    if (row.kind == ParamKind::Result)
      throw ScriptError("calc set: '" + name + "' (id " + std::to_string(row.id) +
                        ") is a result the calculator computes; inputs and the results its results dialog lets "
                        "the user overwrite can be set (calc params lists the one as `result`, the other as "
                        "`override`)");
  const HRESULT hr = calc->setValueByName(parsed, wide.c_str());
  if (hr != S_OK) {
    // The calculator's own text names the parameter and what it could not take.
    // A value not taken (1, a success code, which has no error text of its own) leaves its
    // reason where a refused run does: the text of incorrect data.
    KyrStringW text;
    std::string why;
    if (calc->getErrorText(&text, FAILED(hr) ? hr : E_INVALIDARG))
      why = ": " + kywin::Utf16ToUtf8(std::u16string(text));
    // An enumerated input takes a number, not the word the report shows for it; the list of
    // those numbers is in the reference, since the calculators do not tell it.
    throw ScriptError("the calculator refused '" + name + "' = " + value + " (" + Hex(hr) + ")" + why +
                      " (the values of each enumerated input: docs/kyhost.md, \"Values of the calculators' inputs\")");
  }
}

void Calculate(std::ostream& out, const std::string& args) {
  const std::string from = args.empty() ? std::string("0") : args;
  char* end = nullptr;
  errno = 0;
  const long id = std::strtol(from.c_str(), &end, 10);
  if (from.empty() || end != from.c_str() + from.size() || errno == ERANGE || id < INT_MIN || id > INT_MAX)
    throw ScriptError("'" + from + "' is no parameter id");
  IKyGearCalculator* calc = Need();
  // A step computes a result: from any other id no step runs, and the calculator answers ok all
  // the same. The run is made as asked (what the calculator does then is its own), and the user
  // is told.
  bool result = id == 0;
  if (!result)
    for (const auto& [rowName, row] : ParamRows(calc, [&](int rowId, const std::u16string&) { return rowId == id; }))
      result = result || row.kind == ParamKind::Result || row.kind == ParamKind::Override;
  const HRESULT hr = calc->calculate(static_cast<int>(id));
  out << "calculate " << id << ": " << (hr == S_OK ? std::string("ok") : Hex(hr));
  KyrStringW text;
  if (FAILED(hr) && calc->getErrorText(&text, hr))
    out << ' ' << kywin::Utf16ToUtf8(std::u16string(text));
  out << '\n';
  // What a refused run leaves readable (what it computed before the failure, or, from a
  // result's id, what lay before its start) is no result of this calculation.
  if (FAILED(hr))
    out << "note: the calculation was refused: the values it leaves are not a result\n";
  if (!result)
    out << "note: " << id << " is no result of the calculator, so no step computes it: FROM is 0 (everything) or "
        << "the id of a result (calc params lists them)\n";
}

// The report list of the calculator as the host's own object.
HostReportList* ReportPairs(IKyGearCalculator* calc, MComQIPtr<IKyReportList, &IID_IKyReportList>& list) {
  list = calc->getReportVariables();
  auto* pairs = list ? dynamic_cast<HostReportList*>(static_cast<IKyReportList*>(list)) : nullptr;
  if (!pairs)
    throw ScriptError("the calculator gave no report list");
  return pairs;
}

// The bits of a real, so that KYRCLC_UNDEFINED and -0 compare as themselves.
bool SameReal(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() != KYRVT_DOUBLE || b.GetType() != KYRVT_DOUBLE)
    return false;
  const double x = a.GetDouble(), y = b.GetDouble();
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// The id of the real parameter of that script name; none for another kind of value. The
// interface reads by name or by id but never maps one to the other: the id is the one whose
// value is the name's, and among several of the same value the one whose change the name sees
// (every change is undone at once; setting a real by id only stores it).
std::optional<int> RealId(IKyGearCalculator* calc, const std::u16string& name) {
  KYRVariant byName;
  if (calc->getValueByName(&byName, name.c_str()) != S_OK || byName.GetType() != KYRVT_DOUBLE)
    return std::nullopt;
  KyrArray<int> ids;
  calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
  std::vector<int> same;
  for (int i = 0; i < ids.GetSize(); ++i) {
    KYRVariant value;
    if (calc->getValue(&value, ids[i]) == S_OK && SameReal(value, byName))
      same.push_back(ids[i]);
  }
  if (same.size() == 1)
    return same[0];
  const KYRVariant mark(1234567.8125);
  for (const int id : same) {
    KYRVariant seen;
    const bool set = calc->setValue(mark, id) == S_OK;
    calc->getValueByName(&seen, name.c_str());
    if (set)
      calc->setValue(byName, id);
    if (set && SameReal(seen, mark))
      return id;
  }
  return std::nullopt;
}

// Whether the real of that id is an angle. The calculators hold angles in radians and show them
// in degrees (or, for some tooth angles, minutes): a radian of it shows as 57.29... or 3437.7...
// The value is put back at once.
bool IsAngle(IKyGearCalculator* calc, int id) {
  KYRVariant value;
  if (calc->getValue(&value, id) != S_OK || value.GetType() != KYRVT_DOUBLE)
    return false;
  if (calc->setValue(KYRVariant(1.0), id) != S_OK)
    return false;
  KYRVariant shown;
  const bool known = calc->getValueText(&shown, id);
  calc->setValue(value, id);
  if (!known || shown.GetType() != KYRVT_DOUBLE)
    return false;
  constexpr double kPi = 3.14159265358979323846;
  const double factor = shown.GetDouble();
  return std::fabs(factor - 180 / kPi) < 1e-9 || std::fabs(factor - 10800 / kPi) < 1e-7;
}

// A parameter's value as kyhost prints it: a real as kyhost prints numbers, an angle with its
// unit, the calculators' mark of a real without a value as "undefined"; other kinds in their
// text form.
std::string ValueText(IKyGearCalculator* calc, const KYRVariant& value, std::optional<int> realId) {
  if (value.GetType() != KYRVT_DOUBLE)
    return kywin::Utf16ToUtf8(std::u16string(value.ToString()));
  if (value.GetDouble() == KYRCLC_UNDEFINED)
    return "undefined";
  if (realId && IsAngle(calc, *realId))
    return Number(value.GetDouble()) + " rad";
  return Number(value.GetDouble());
}

// The unit a caption names after its last comma ("Pitch diameter, mm"); empty when it names none.
std::string CaptionUnit(const std::u16string& caption) {
  const size_t comma = caption.rfind(u", ");
  if (comma == std::u16string::npos)
    return {};
  const std::u16string unit = caption.substr(comma + 2);
  if (unit.empty() || unit.size() > 12)
    return {};
  for (const char16_t c : unit)
    if (c == u' ' || c == u',')
      return {};
  return kywin::Utf16ToUtf8(unit);
}

// Values by name; display texts come from the report list, which pairs every name with
// its display text.
void Print(std::ostream& out, const std::string& args, bool display) {
  const std::vector<std::string> names = Words(args);
  if (names.empty())
    throw ScriptError(std::string("calc ") + (display ? "show" : "print") + " needs parameter names");
  IKyGearCalculator* calc = Need();
  MComQIPtr<IKyReportList, &IID_IKyReportList> list;
  const HostReportList* report = display ? ReportPairs(calc, list) : nullptr;
  for (const std::string& name : names) {
    const std::u16string wide = kywin::Utf8ToUtf16(name);
    KYRVariant value;
    if (calc->getValueByName(&value, wide.c_str()) == E_INVALIDARG)
      throw ScriptError("the calculator has no parameter '" + name + "'");
    if (report) {
      const std::u16string* shown = report->Text(wide);
      out << name << " = " << kywin::Utf16ToUtf8(shown ? *shown : u"") << '\n';
      continue;
    }
    out << name << " = " << ValueText(calc, value, RealId(calc, wide)) << '\n';
  }
}

void Report(std::ostream& out) {
  IKyGearCalculator* calc = Need();
  MComQIPtr<IKyReportList, &IID_IKyReportList> list;
  const HostReportList& report = *ReportPairs(calc, list);
  KYRVariant comment;
  calc->getValue(&comment, KYRCLC_ID_COMMENT);
  const std::u16string filled = report.Fill(std::u16string(comment.ToString()));
  out << kywin::Utf16ToUtf8(filled);
  if (filled.empty() || filled.back() != u'\n')
    out << '\n';
}

// Every parameter in table order: script name, id, whether it is an input, unit and caption.
// The names come from the report list, which pairs every row's name with its display text in
// the order of the table (the group of all ids); each pair is checked by its value.
std::vector<std::pair<std::u16string, ParamRow>> ParamRows(IKyGearCalculator* calc, const RowPick& only) {
  MComQIPtr<IKyReportList, &IID_IKyReportList> list;
  const HostReportList& report = *ReportPairs(calc, list);
  KyrArray<int> ids;
  calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
  KyrArray<int> inputIds;
  calc->getGroupParams(inputIds, KYRCLC_GROUP_INPUTS);
  // What a full calculation resets is computed, whatever its name: bevel-geometry's inner
  // pitch kyr_m_i is a result.
  KyrArray<int> computedIds;
  calc->getGroupParams(computedIds, KYRCLC_GROUP_COMPUTED);
  const auto holds = [](const KyrArray<int>& group, int id) {
    for (int i = 0; i < group.GetSize(); ++i)
      if (group[i] == id)
        return true;
    return false;
  };
  const auto isInput = [&](int id, const std::u16string& name) {
    if (holds(inputIds, id))
      return true;
    return !holds(computedIds, id) && name.size() > 2 && name.compare(name.size() - 2, 2, u"_i") == 0;
  };
  if (report.pairs.size() < static_cast<size_t>(ids.GetSize()))
    throw ScriptError("the calculator's report list has fewer names than it has parameters");
  std::vector<std::pair<std::u16string, ParamRow>> rows;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int id = ids[i];
    const std::u16string& name = report.pairs[static_cast<size_t>(i)].first;
    if (only && !only(id, name))
      continue;
    // The framework's rows (ids from the version's on) are `other` in every calculator, also
    // where a calculator lists them in its input group.
    rows.emplace_back(name, ParamRow{id, id >= KYRCLC_ID_VERSION ? ParamKind::Other
                                         : isInput(id, name)     ? ParamKind::Input
                                         : calc->isEditable(id)  ? ParamKind::Override
                                                                 : ParamKind::Result});
  }
  return rows;
}

void Params(std::ostream& out) {
  IKyGearCalculator* calc = Need();
  const std::vector<std::pair<std::u16string, ParamRow>> rows = ParamRows(calc);
  out << "calc params: " << rows.size() << '\n';
  for (const auto& [wide, row] : rows) {
    const int id = row.id;
    KYRVariant byId, byName;
    calc->getValue(&byId, id);
    if (calc->getValueByName(&byName, wide.c_str()) != S_OK || byId.GetType() != byName.GetType() ||
        std::u16string(byId.ToString()) != std::u16string(byName.ToString()))
      throw ScriptError("the calculator's report list does not follow its parameter table at id " + std::to_string(id));
    const std::string name = kywin::Utf16ToUtf8(wide);
    KyrStringW caption;
    calc->getParamCaption(&caption, id);
    std::string unit = IsAngle(calc, id) ? "rad" : CaptionUnit(std::u16string(caption));
    const std::string kind = row.kind == ParamKind::Input      ? "input"
                             : row.kind == ParamKind::Other    ? "other"
                             : row.kind == ParamKind::Override ? "override"
                                                               : "result";
    out << "  " << name << ' ' << id << ' ' << kind << ' ' << (unit.empty() ? "-" : unit) << ' '
        << kywin::Utf16ToUtf8(kytyp::ArgText(caption)) << '\n';
  }
}
} // namespace

void RegisterReportList() {
  if (!gpKyObjManager)
    return;
  for (const kytyp::ClassInfo& c : kytyp::Classes())
    if (c.classId == CLSID_KyReportList)
      return;
  gpKyObjManager->registerClass(CLSID_KyReportList, HostReportList::Create, nullptr, -1, nullptr, 0);
}

void ReleaseCalculator() { Calculator().Release(); }

namespace {

// The calculator's own loops over the main window: the initial data, the calculation and the
// results, as the user plays them with queued `ui` actions.
void RunLoop(std::ostream& out, bool analysis) {
  IKyGearCalculator* calc = Need();
  HWND main = kytyp::HostMainWindow();
  const int result = analysis ? calc->runAnalysis(main) : calc->showResults(main);
  out << "calc " << (analysis ? "run" : "results") << ": " << Hex(static_cast<HRESULT>(result)) << '\n';
}

std::string IdText(const kyrWorkID& id) { return kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)); }

// A braced id; false for another text.
bool ParseId(const std::string& text, kyrWorkID& id) {
  GUID guid{};
  if (text.empty() || text[0] != '{' || CLSIDFromString(kywin::Utf8ToUtf16(text).c_str(), &guid) != S_OK)
    return false;
  id = kyrWorkID(guid);
  return true;
}

// calc add [{ID}] [at X,Y,Z]: the session's calculator goes into the drawing (under the id given,
// for a script that names it later; the host's ids differ per run).
void Add(std::ostream& out, const std::string& args) {
  IKyGearCalculator* calc = Need();
  KyGePoint3d at(0, 0, 0);
  kyrWorkID id;
  auto [word, rest] = SplitWord(args);
  if (ParseId(word, id))
    std::tie(word, rest) = SplitWord(rest);
  if (!word.empty()) {
    double x = 0, y = 0, z = 0;
    char tail = 0;
    if (word != "at" || std::sscanf(rest.c_str(), "%lf,%lf,%lf%c", &x, &y, &z, &tail) != 3)
      throw ScriptError("calc add takes at X,Y,Z");
    at = KyGePoint3d(x, y, z);
  }
  const HRESULT hr = kytyp::AddAnalysis(calc, at, id);
  if (hr == E_INVALIDARG)
    throw ScriptError("the drawing has an object " + IdText(id) + " already");
  if (FAILED(hr))
    throw ScriptError("the calculator did not go into the drawing (" + Hex(hr) + "): is a document open?");
  out << "calc add: " << IdText(id) << '\n';
}

// calc open ID|#N: an analysis of the drawing (by its id, or the N-th, from 1) becomes the
// session's calculator.
void Open(const std::string& args) {
  const std::string text = Trim(args);
  kyrWorkID id;
  if (!text.empty() && text[0] == '#') {
    const std::vector<kytyp::AnalysisInfo> all = kytyp::Analyses();
    char* end = nullptr;
    const long n = std::strtol(text.c_str() + 1, &end, 10);
    if (end != text.c_str() + text.size() || n < 1 || static_cast<size_t>(n) > all.size())
      throw ScriptError("the drawing has no analysis " + text);
    id = all[static_cast<size_t>(n - 1)].id;
  } else if (!ParseId(text, id)) {
    throw ScriptError("'" + text + "' is no analysis (a braced id or #N)");
  }
  IKyObject* object = kytyp::GetAnalysis(id);
  if (!object)
    throw ScriptError("the drawing has no analysis " + Trim(args));
  RegisterReportList();
  ReleaseCalculator();
  Calculator() = object;
  object->Release();
  if (!Calculator())
    throw ScriptError("analysis " + Trim(args) + " holds no gear calculator");
}

// calc list: id, class and name of each analysis of the drawing.
void List(std::ostream& out) {
  for (const kytyp::AnalysisInfo& info : kytyp::Analyses()) {
    out << IdText(info.id) << ' ' << kywin::Utf16ToUtf8(kytyp::ArgGuid(info.classId));
    MComQIPtr<IKyCalculator, &IID_IKyCalculator> calc;
    if (info.live) {
      IKyObject* object = kytyp::GetAnalysis(info.id);
      calc = object;
      if (object)
        object->Release();
    }
    KYRVariant name;
    if (calc && calc->getValue(&name, KYRCLC_ID_NAME) == S_OK)
      out << " \"" << kywin::Utf16ToUtf8(std::u16string(name.ToString())) << '"';
    else if (!info.live)
      out << " (kept as stored)";
    out << '\n';
  }
}

} // namespace

namespace {

// A calc action that takes nothing after its word.
void Bare(const std::string& verb, const std::string& rest) {
  if (!Trim(rest).empty())
    throw ScriptError("calc " + verb + " takes nothing");
}

struct CalcEntry {
  ActionHelp help;
  void (*run)(std::ostream& out, const std::string& rest);
};

// The calc actions: what dispatches them is what --help lists.
const std::vector<CalcEntry>& CalcEntries() {
  static const std::vector<CalcEntry> entries = {
      {{"new", "calc new CLASS|NAME",
        "make a calculator through the host's object manager: by class id (a braced GUID) or by short name (see "
        "Calculators)"},
       [](std::ostream&, const std::string& rest) { New(rest); }},
      {{"set", "calc set NAME VALUE",
        "set a parameter by script name: a number, true or false, \"text\", or TYPE:TEXT with TYPE int, double, bool "
        "or string; a number out of range, a flag given other than true or false, a result the results dialog does "
        "not let the user overwrite and a value the calculator refuses end the script with the reason"},
       [](std::ostream&, const std::string& rest) { Set(rest); }},
      {{"calculate", "calc calculate [FROM]",
        "calculate everything (0, by default) or the steps after the one that computes parameter id FROM (a result's "
        "id: another is noted); print the result and a failure's text, and after a failure a note that the values "
        "it leaves are not a result"},
       [](std::ostream& out, const std::string& rest) { Calculate(out, rest); }},
      {{"run", "calc run", "run the calculator's analysis with its dialogs (the queued ui actions play them)"},
       [](std::ostream& out, const std::string& rest) {
         Bare("run", rest);
         RunLoop(out, true);
       }},
      {{"results", "calc results", "show the calculator's results dialog (the queued ui actions play it)"},
       [](std::ostream& out, const std::string& rest) {
         Bare("results", rest);
         RunLoop(out, false);
       }},
      {{"print", "calc print NAME...",
        "print parameters' values by script name (a real as kyhost prints numbers, an angle with its unit, "
        "undefined before it is worked out)"},
       [](std::ostream& out, const std::string& rest) { Print(out, rest, false); }},
      {{"show", "calc show NAME...", "print parameters' display texts by script name, as the calculator shows them"},
       [](std::ostream& out, const std::string& rest) { Print(out, rest, true); }},
      {{"params", "calc params",
        "list every parameter in table order: script name, id, kind (input; result, computed only; override, a "
        "result the user may overwrite; other), unit (- for none) and caption"},
       [](std::ostream& out, const std::string& rest) {
         Bare("params", rest);
         Params(out);
       }},
      {{"report", "calc report", "print the report: its template (kyr_Comment) with every [name] filled in"},
       [](std::ostream& out, const std::string& rest) {
         Bare("report", rest);
         Report(out);
       }},
      {{"add", "calc add [{ID}] [at X,Y,Z]",
        "put the calculator into the active document as an analysis (at the origin, under a new id unless given); "
        "print its id"},
       [](std::ostream& out, const std::string& rest) { Add(out, rest); }},
      {{"open", "calc open ID|#N",
        "make an analysis of the active document (by id, or the N-th from 1) the calculator"},
       [](std::ostream&, const std::string& rest) { Open(rest); }},
      {{"list", "calc list", "print id, class and name of each analysis of the active document"},
       [](std::ostream& out, const std::string& rest) {
         Bare("list", rest);
         List(out);
       }},
      {{"release", "calc release", "give the calculator back"},
       [](std::ostream&, const std::string& rest) {
         Bare("release", rest);
         ReleaseCalculator();
       }},
  };
  return entries;
}

} // namespace

const std::vector<CalculatorName>& CalculatorNames() {
  // Named as the calculators name themselves: the spur gear design analysis, the spur gear
  // validation (test gear) analysis and the bevel gear strength and geometric analyses.
  static const std::vector<CalculatorName> names = {
      {"spur-design", &IID_IKySpurGearCalc, "one-stage spur gear transmission design analysis"},
      {"test-gear", &IID_IKySpurGearTest, "validation test analysis by strength of a spur gear transmission"},
      {"bevel-strength", &IID_IKyBevelGearCalc, "one-stage bevel gear transmission strength analysis"},
      {"bevel-geometry", &IID_IKyBevelGearGeom, "one-stage bevel gear transmission geometric analysis"},
  };
  return names;
}

std::vector<ActionHelp> CalculatorActions() {
  std::vector<ActionHelp> help;
  for (const CalcEntry& entry : CalcEntries())
    help.push_back(entry.help);
  return help;
}

void CalculatorAction(std::ostream& out, const std::string& args) {
  const auto [verb, rest] = SplitWord(args);
  for (const CalcEntry& entry : CalcEntries())
    if (verb == entry.help.name)
      return entry.run(out, rest);
  throw ScriptError("unknown calc action '" + verb + "'");
}

} // namespace kyhost
