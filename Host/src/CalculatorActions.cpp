#include "CalculatorActions.h"

#include "Session.h"

#include <KyManagers.h>
#include <KyReportList.h>
#include <KyTypHost.h>
#include <KyrPtr.h>

#include <kycalculator.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kyhost {

namespace {

std::u16string Utf8ToUtf16(const std::string& text) {
  if (text.empty())
    return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  if (text.empty())
    return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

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
// TYPE:TEXT with TYPE int, double, bool or string (the value's text form), or a bare word
// taken as a text.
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
    if (!value.FromString(typed.type, Utf8ToUtf16(rest).c_str()))
      throw ScriptError("'" + text + "' is no " + prefix.substr(0, prefix.size() - 1) + " value");
    return value;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string unquoted;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\' && i + 2 < text.size()) {
        const char next = text[++i];
        unquoted += next == 'n' ? '\n' : next;
      } else {
        unquoted += text[i];
      }
    }
    value.SetString(Utf8ToUtf16(unquoted).c_str());
  } else if (text == "true" || text == "false") {
    value.SetBool(text == "true");
  } else {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size())
      value.SetDouble(number);
    else
      value.SetString(Utf8ToUtf16(text).c_str());
  }
  return value;
}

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

void New(const std::string& args) {
  GUID classId{};
  if (CLSIDFromString(Utf8ToUtf16(Trim(args)).c_str(), &classId) != S_OK)
    throw ScriptError("'" + Trim(args) + "' is no class (a braced GUID)");
  if (!gpKyObjManager)
    throw ScriptError("the host has no object manager");
  RegisterReportList();
  ReleaseCalculator();
  MComQIPtr<IKyObject, &IID_IKyObject> object;
  const HRESULT hr = gpKyObjManager->createObject(object, classId, 0);
  Calculator() = static_cast<IKyObject*>(object);
  if (!Calculator())
    throw ScriptError("no calculator of class " + Trim(args) + " (" + Hex(FAILED(hr) ? hr : E_NOINTERFACE) + ")");
}

void Set(const std::string& args) {
  const auto [name, value] = SplitWord(args);
  if (name.empty() || value.empty())
    throw ScriptError("calc set needs a name and a value");
  IKyGearCalculator* calc = Need();
  const std::u16string wide = Utf8ToUtf16(name);
  KYRVariant current;
  if (calc->getValueByName(&current, wide.c_str()) == E_INVALIDARG)
    throw ScriptError("the calculator has no parameter '" + name + "'");
  const HRESULT hr = calc->setValueByName(ParseValue(value), wide.c_str());
  if (hr != S_OK) {
    // The calculator's own text names the parameter and what it could not take.
    KyrStringW text;
    std::string why;
    if (FAILED(hr) && calc->getErrorText(&text, hr))
      why = ": " + Utf16ToUtf8(std::u16string(text));
    throw ScriptError("the calculator refused '" + name + "' = " + value + " (" + Hex(hr) + ")" + why);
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
  const HRESULT hr = calc->calculate(static_cast<int>(id));
  out << "calculate " << id << ": " << (hr == S_OK ? std::string("ok") : Hex(hr));
  KyrStringW text;
  if (FAILED(hr) && calc->getErrorText(&text, hr))
    out << ' ' << Utf16ToUtf8(std::u16string(text));
  out << '\n';
}

// The report list of the calculator as the host's own object.
HostReportList* ReportPairs(IKyGearCalculator* calc, MComQIPtr<IKyReportList, &IID_IKyReportList>& list) {
  list = calc->getReportVariables();
  auto* pairs = list ? dynamic_cast<HostReportList*>(static_cast<IKyReportList*>(list)) : nullptr;
  if (!pairs)
    throw ScriptError("the calculator gave no report list");
  return pairs;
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
    const std::u16string wide = Utf8ToUtf16(name);
    KYRVariant value;
    if (calc->getValueByName(&value, wide.c_str()) == E_INVALIDARG)
      throw ScriptError("the calculator has no parameter '" + name + "'");
    std::u16string text(value.ToString());
    if (report) {
      const std::u16string* shown = report->Text(wide);
      text = shown ? *shown : u"";
    }
    out << name << " = " << Utf16ToUtf8(text) << '\n';
  }
}

void Report(std::ostream& out) {
  IKyGearCalculator* calc = Need();
  MComQIPtr<IKyReportList, &IID_IKyReportList> list;
  const HostReportList& report = *ReportPairs(calc, list);
  KYRVariant comment;
  calc->getValue(&comment, KYRCLC_ID_COMMENT);
  const std::u16string filled = report.Fill(std::u16string(comment.ToString()));
  out << Utf16ToUtf8(filled);
  if (filled.empty() || filled.back() != u'\n')
    out << '\n';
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

std::string IdText(const kyrWorkID& id) { return Utf16ToUtf8(kytyp::ArgGuid(id.id)); }

// A braced id; false for another text.
bool ParseId(const std::string& text, kyrWorkID& id) {
  GUID guid{};
  if (text.empty() || text[0] != '{' || CLSIDFromString(Utf8ToUtf16(text).c_str(), &guid) != S_OK)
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
    out << IdText(info.id) << ' ' << Utf16ToUtf8(kytyp::ArgGuid(info.classId));
    MComQIPtr<IKyCalculator, &IID_IKyCalculator> calc;
    if (info.live) {
      IKyObject* object = kytyp::GetAnalysis(info.id);
      calc = object;
      if (object)
        object->Release();
    }
    KYRVariant name;
    if (calc && calc->getValue(&name, KYRCLC_ID_NAME) == S_OK)
      out << " \"" << Utf16ToUtf8(std::u16string(name.ToString())) << '"';
    else if (!info.live)
      out << " (kept as stored)";
    out << '\n';
  }
}

} // namespace

void CalculatorAction(std::ostream& out, const std::string& args) {
  const auto [verb, rest] = SplitWord(args);
  if (verb == "new")
    New(rest);
  else if (verb == "set")
    Set(rest);
  else if (verb == "calculate")
    Calculate(out, rest);
  else if (verb == "run" && Trim(rest).empty())
    RunLoop(out, true);
  else if (verb == "results" && Trim(rest).empty())
    RunLoop(out, false);
  else if (verb == "print")
    Print(out, rest, false);
  else if (verb == "show")
    Print(out, rest, true);
  else if (verb == "report")
    Report(out);
  else if (verb == "add")
    Add(out, rest);
  else if (verb == "open")
    Open(rest);
  else if (verb == "list" && Trim(rest).empty())
    List(out);
  else if (verb == "release")
    ReleaseCalculator();
  else
    throw ScriptError("unknown calc action '" + verb + "'");
}

} // namespace kyhost
