// The stand-in host's state, its record of calls and the control of its set-up.
#include "HostState.h"

#include <kywin/testing.h>

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kytyp::host {

// The state is made on the first call, so code that runs during static initialisation can use it
// too. The reference stays good until the process ends.
State& GetState() {
  static State* state = new State;
  return *state;
}

void Record(const char* call, std::initializer_list<CallArg> args) { GetState().calls.Add(call, args); }

namespace {

// The names of the calls recorded in this process, each once: there are a few hundred, and
// an entry keeps its name's number. Never emptied (the names of a reset host come back).
class CallNames {
public:
  // A name text seen lately at the same address is numbered without hashing it: calls come from
  // a few places again and again. The address is taken only while it holds the same text.
  std::uint32_t Number(const char* name) {
    // The low three bits of the address are dropped before the slot is picked: 0x1008 gives 0x201,
    // that is 513, and 513 % 64 is slot 1. Two names that share a slot only push each other out
    // and are numbered by hash again.
    Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(name) >> 3) % kRecent];
    // The address alone proves nothing, since a buffer may be refilled or a module loaded where
    // another was, so the text is compared as well. The name must not be null here; Add passes ""
    // instead.
    if (recent.address == name && std::strcmp(names_[recent.number].c_str(), name) == 0)
      return recent.number;
    // The explicit string_view picks the hashing overload; passing the bare pointer would call
    // this function again without end.
    const std::uint32_t number = Number(std::string_view(name));
    recent = {name, number};
    return number;
  }
  std::uint32_t Number(std::string_view name) {
    const auto it = numbers_.find(name);
    if (it != numbers_.end())
      return it->second;
    // Numbers are positions in names_, given in order from 0, so Name can index with them
    // directly.
    const auto number = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    // The key must view the stored copy, not the argument, whose characters may be gone after the
    // call.
    numbers_.emplace(names_.back(), number);
    return number;
  }
  const std::string& Name(std::uint32_t number) const { return names_[number]; }

private:
  struct Recent {
    const char* address = nullptr;
    std::uint32_t number = 0;
  };
  static constexpr size_t kRecent = 64;
  std::deque<std::string> names_; // never moved: the map's keys are views of them
  std::unordered_map<std::string_view, std::uint32_t> numbers_;
  Recent recent_[kRecent];
};

CallNames& Names() {
  static CallNames* names = new CallNames;
  return *names;
}

} // namespace

void CallLog::AddText(std::u16string_view text) {
  // The offset is the buffer's size before the append, so this line has to come first. With 2
  // characters stored, adding "xyz" keeps length 3 and offset 2. An empty text still gets its own
  // Arg.
  args_.push_back(Arg{CallArg::Kind::Text, static_cast<std::uint32_t>(text.size()), texts_.size()});
  texts_.append(text);
}

void CallLog::Add(const char* call, std::initializer_list<CallArg> args) {
  // The entry is made before its arguments, while args_.size() is still the index of the first
  // one. argCount holds because every case of the switch below adds exactly one Arg.
  entries_.push_back(Entry{Names().Number(call ? call : ""), static_cast<std::uint32_t>(args_.size()),
                           static_cast<std::uint32_t>(args.size())});
  for (const CallArg& arg : args) {
    switch (arg.kind()) {
    case CallArg::Kind::Text: AddText(arg.text()); break;
    case CallArg::Kind::Double: {
      std::uint64_t bits = 0;
      const double number = arg.number();
      // The bits are copied rather than the value converted, so fractions, -0 and NaN survive
      // until At copies them back.
      std::memcpy(&bits, &number, sizeof bits);
      args_.push_back(Arg{arg.kind(), 0, bits});
      break;
    }
    case CallArg::Kind::Hex:
    case CallArg::Kind::Int: args_.push_back(Arg{arg.kind(), 0, arg.bits()}); break;
    case CallArg::Kind::WorkId:
      args_.push_back(Arg{arg.kind(), 0, ids_.size()});
      // The id itself is copied here, because the CallArg only points to the caller's.
      ids_.push_back(arg.id());
      break;
    }
  }
  // Trimming waits until the entry and its arguments are complete, as it reads the offsets of
  // both.
  Bound();
}

// These arguments are finished texts already, so each is stored as Text and At gives it back
// unchanged.
void CallLog::Add(const std::string& call, const std::vector<std::u16string>& args) {
  entries_.push_back(
      Entry{Names().Number(call), static_cast<std::uint32_t>(args_.size()), static_cast<std::uint32_t>(args.size())});
  for (const std::u16string& arg : args)
    AddText(arg);
  Bound();
}

void CallLog::Bound() {
  if (entries_.size() <= kHostCallCap)
    return;
  // The earliest half goes at once, so a session that never reads the record pays for the move
  // once per kHostCallCap / 2 calls. Arguments were added in order: the first kept text and id
  // are where the kept ones begin.
  const size_t drop = entries_.size() - kHostCallCap / 2;
  const std::uint32_t argBase = entries_[drop].firstArg;
  // The full sizes stand for "none found yet". If no kept argument is a text or an id, they
  // remain, and the whole buffer is erased below.
  std::uint64_t textBase = texts_.size();
  std::uint64_t idBase = ids_.size();
  for (size_t a = argBase; a < args_.size(); ++a) {
    if (args_[a].kind == CallArg::Kind::Text && textBase == texts_.size())
      textBase = args_[a].payload;
    if (args_[a].kind == CallArg::Kind::WorkId && idBase == ids_.size())
      idBase = args_[a].payload;
  }
  // Payloads are shifted while the old argument indexes still hold, before anything is erased.
  // With textBase 40, a text at offset 55 moves to 15. Raw numbers are values, not positions, and
  // must be left alone.
  for (size_t a = argBase; a < args_.size(); ++a) {
    if (args_[a].kind == CallArg::Kind::Text)
      args_[a].payload -= textBase;
    else if (args_[a].kind == CallArg::Kind::WorkId)
      args_[a].payload -= idBase;
  }
  args_.erase(args_.begin(), args_.begin() + argBase);
  texts_.erase(0, textBase);
  ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(idBase));
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  // firstArg never falls from one entry to the next, even for calls without arguments, so the
  // subtraction cannot go below zero.
  for (Entry& entry : entries_)
    entry.firstArg -= argBase;
  dropped_ += drop;
}

// Rebuilds one call from the compact arrays, turning raw numbers and ids into text only now. The
// index counts from the earliest call still kept, not from the first ever made, and is not checked
// against size().
HostCall CallLog::At(size_t i) const {
  const Entry& entry = entries_[i];
  HostCall call;
  call.call = Names().Name(entry.name);
  call.args.reserve(entry.argCount);
  for (std::uint32_t a = 0; a < entry.argCount; ++a) {
    const Arg& arg = args_[entry.firstArg + a];
    switch (arg.kind) {
    case CallArg::Kind::Text: call.args.push_back(texts_.substr(arg.payload, arg.length)); break;
    case CallArg::Kind::Double: {
      double number = 0.0;
      std::memcpy(&number, &arg.payload, sizeof number);
      call.args.push_back(ArgDouble(number));
      break;
    }
    case CallArg::Kind::Hex: call.args.push_back(ArgHex(arg.payload)); break;
    // Add kept the integer's bits as unsigned; the cast brings a negative value back with its
    // sign.
    case CallArg::Kind::Int: call.args.push_back(ArgInt(static_cast<long long>(arg.payload))); break;
    case CallArg::Kind::WorkId: call.args.push_back(ArgWorkId(ids_[arg.payload])); break;
    }
  }
  return call;
}

std::vector<HostCall> CallLog::All() const {
  std::vector<HostCall> calls;
  calls.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    calls.push_back(At(i));
  return calls;
}

// The arrays must be emptied together, since entries and arguments hold positions in the others.
// The numbered call names stay, as they belong to the process and not to this record.
void CallLog::clear() {
  dropped_ = 0;
  entries_.clear();
  args_.clear();
  texts_.clear();
  ids_.clear();
}

std::u16string ToU16(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

namespace {

// Widens each char by itself and decodes nothing, so it is right for ASCII text only.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The file stem of a path ("/x/Ductora.so" gives "Ductora").
std::u16string StemOf(const char* path) {
  std::string name = path ? path : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  // The name is cut at its first dot, not its last: "libX.so.1" gives "libX". A name that begins
  // with a dot is kept whole.
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0)
    name = name.substr(0, dot);
  return Ascii(name);
}

} // namespace

std::u16string ArgToken(ULONGLONG token) {
  if (token == 0)
    return u"0";
  Dl_info info{};
  // dladdr also answers for addresses inside a module, so the token must equal the load base to be
  // written as a module. Any other token is written in hex.
  if (dladdr(reinterpret_cast<const void*>(static_cast<uintptr_t>(token)), &info) && info.dli_fbase &&
      reinterpret_cast<uintptr_t>(info.dli_fbase) == token)
    return u"module:" + StemOf(info.dli_fname);
  return ArgHex(token);
}

std::u16string ArgWorkId(const kyrWorkID& id) {
  std::u16string text = ArgGuid(id.id);
  // A subId of -1 means there is none, and the GUID stands alone; a subId of 3 adds ":3".
  if (id.subId != -1)
    text += u":" + ArgInt(id.subId);
  return text;
}

// Compares the base of the module that holds the address with the handle, so a handle here has to
// be the load base. A null address, or one in no loaded module, gives false.
bool InModule(const void* address, HMODULE module) {
  Dl_info info{};
  return address && dladdr(address, &info) && info.dli_fbase == static_cast<void*>(module);
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

// ---- Recorded calls ----

std::vector<HostCall> HostCalls() { return GetState().calls.All(); }

std::vector<HostCall> TakeHostCalls() {
  // The record keeps its room: a caller that takes the calls after each run of many does not
  // make it grow again from nothing.
  std::vector<HostCall> calls = GetState().calls.All();
  GetState().calls.clear();
  return calls;
}

void ClearHostCalls() { GetState().calls.clear(); }

uint64_t HostCallsDropped() { return GetState().calls.dropped(); }

void RecordHostCall(std::string call, std::vector<std::u16string> args) { GetState().calls.Add(call, args); }

// Gives one line such as Foo(1, "a"). The arguments go in as they are; any quotes were put there
// when the call was recorded.
std::string FormatHostCall(const HostCall& call) {
  std::u16string text = Ascii(call.call) + u"(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i)
      text += u", ";
    text += call.args[i];
  }
  text += u")";
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminator is counted, and a failed measure gives an empty string.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A null pointer becomes null without quotes and an empty text becomes "", so a record tells the
// two apart.
std::u16string ArgText(const WCHAR* text) {
  if (!text)
    return u"null";
  std::u16string out = u"\"";
  for (const WCHAR* p = text; *p; ++p) {
    // Quotes and backslashes are escaped so that the end of the text stays clear, and a line feed
    // is written as \n to keep the call on one line.
    if (*p == u'"' || *p == u'\\')
      out += u'\\';
    if (*p == u'\n') {
      out += u"\\n";
      continue;
    }
    out += *p;
  }
  return out + u"\"";
}

std::u16string ArgInt(long long value) { return Ascii(std::to_string(value)); }

// "0x%llX" without printf: the preview records one for every entity it makes.
std::u16string ArgHex(unsigned long long value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  (void)error; // 16 hex digits always fit
  std::u16string text = u"0x";
  // to_chars writes lower-case digits, which are raised here: 255 comes as "ff" and leaves as
  // "0xFF".
  for (const char* c = buffer; c != end; ++c)
    text += static_cast<char16_t>(*c >= 'a' && *c <= 'f' ? *c - 'a' + 'A' : *c);
  return text;
}

// The shortest text that reads back as the same double ("20", "1500", "0.1", "1e-07", "-0"):
// what the host prints must be the value itself, never a rounding of it.
std::u16string ArgDouble(double value) {
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars adds no terminator, so the end of the text is taken from written.ptr.
  return Ascii(std::string(buffer, written.ptr));
}

std::u16string ArgGuid(const GUID& id) {
  // A GUID in braces takes 38 characters and its terminator one more, so 40 is enough.
  WCHAR text[40] = {};
  StringFromGUID2(id, text, 40);
  return std::u16string(text);
}

// Addresses differ from run to run, so only whether the pointer is null is recorded.
std::u16string ArgPointer(const void* pointer) { return pointer ? u"ptr" : u"null"; }

std::u16string ArgVariant(const KYRVariant& value) {
  static const struct {
    int type;
    const char16_t* name;
  } kNames[] = {{KYRVT_EMPTY, u"empty"},          {KYRVT_INT, u"int"},        {KYRVT_INT64, u"int64"},
                {KYRVT_DOUBLE, u"double"},        {KYRVT_INT_ARRAY, u"ints"}, {KYRVT_DOUBLE_ARRAY, u"doubles"},
                {KYRVT_STRING_ARRAY, u"strings"}, {KYRVT_BOOL, u"bool"},      {KYRVT_STRING, u"string"},
                {KYRVT_BYTE_ARRAY, u"bytes"},     {KYRVT_WORKID, u"id"}};
  // The type's number is the fallback name, so a type outside the table still leaves a readable
  // record.
  std::u16string name = ArgInt(value.GetType());
  for (const auto& entry : kNames)
    if (entry.type == value.GetType())
      name = entry.name;
  if (value.IsEmpty())
    return name;
  const KyrStringW text = value.ToString();
  // Only string types are quoted and escaped, as their text may hold anything; the others follow
  // the colon as they are.
  if (value.GetType() == KYRVT_STRING || value.GetType() == KYRVT_STRING_ARRAY)
    return name + u":" + ArgText(text);
  return name + u":" + ToU16(text);
}

// ---- Messages ----

std::vector<HostMessage> HostMessages() { return GetState().messages; }

void AddHostMessage(const HostMessage& message) { GetState().messages.push_back(message); }

std::vector<HostMessage> TakeHostMessages() {
  std::vector<HostMessage> messages;
  // The swap hands the messages over without copying them and leaves the state's list empty, so
  // each message is taken once.
  messages.swap(GetState().messages);
  return messages;
}

std::vector<std::u16string> TakePrompts() {
  std::vector<std::u16string> prompts;
  prompts.swap(GetState().prompts);
  return prompts;
}

// ---- Set-up ----

void SetHostKind(int kind) { GetState().setup.hostKind = kind; }
void SetHostType(int type) { GetState().setup.hostType = type; }
void SetHostFlags(DWORD flags) { GetState().setup.hostFlags = flags; }
void SetAppTitle(std::u16string_view title) { GetState().setup.appTitle = title; }
void SetScaledModels(bool scaled) { GetState().setup.scaledModels = scaled; }
void SetNativeVersion(DWORD version) { GetState().setup.nativeVersion = version; }
void SetCurrentStandard(int standard) { GetState().setup.currentStandard = standard; }
void Set3dSiteAvailable(bool available) { GetState().setup.site3dAvailable = available; }
void SetView3dAvailable(bool available) { GetState().setup.view3dAvailable = available; }
void SetPreviewRebindRefused(bool refused) { GetState().previewRebindRefused = refused; }
void SetSettingsSectionsRefused(bool refused) { GetState().settingsSectionsRefused = refused; }
std::vector<int> TakePreviewEraseBytes() {
  std::vector<int> bytes;
  bytes.swap(GetState().previewEraseBytes);
  return bytes;
}
void SetFlangeSerializerAvailable(bool available) { GetState().setup.flangeSerializerAvailable = available; }
void SetFolderPath(int id, std::u16string_view path) { GetState().setup.folders[id] = std::u16string(path); }

HWND HostMainWindow() {
  State& state = GetState();
  // The window may have been destroyed since the last call, so the kept handle is tested and a new
  // window is made when it is dead.
  if (state.mainWindow && IsWindow(state.mainWindow))
    return state.mainWindow;
  static const WCHAR kClass[] = u"KyHostMainWindow";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = kClass;
  RegisterClassW(&windowClass); // fails harmlessly when the class is there already
  // The style lacks WS_VISIBLE, so the window is made hidden. The title is read only at this
  // moment: a later SetAppTitle does not rename a window that exists.
  state.mainWindow =
      CreateWindowExW(0, kClass, state.setup.appTitle.c_str(), 0, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
  return state.mainWindow;
}

void AddBrowserNode(std::u16string_view name, const DbId& id) {
  GetState().browserNodes.emplace_back(std::u16string(name), id);
}

void PushBrowseAnswer(const std::optional<DbId>& node) {
  // A cancel is queued as an empty list, so it keeps its turn among the other answers.
  GetState().browseAnswers.push_back(node ? std::vector<DbId>{*node} : std::vector<DbId>());
}
void PushBrowseAnswers(const std::vector<DbId>& nodes) { GetState().browseAnswers.push_back(nodes); }
void PushFlangeAnswer(const std::optional<FlangeAnswer>& answer) { GetState().flangeAnswers.push_back(answer); }

void PushMeasureAnswer(const std::optional<double>& value) {
  // The value travels as text with every digit it has; 1 marks a measurement, 0 a cancel.
  char text[40] = "";
  if (value)
    std::snprintf(text, sizeof text, "%.17g", *value);
  std::u16string wide;
  for (const char* c = text; *c; ++c)
    wide += static_cast<char16_t>(*c);
  kywin::PushAnswer(kywin::AnswerKind::Measure, value ? 1 : 0, wide);
}

std::vector<MeasureCall> TakeMeasureCalls() {
  std::vector<MeasureCall> calls;
  calls.swap(GetState().measureCalls);
  return calls;
}

void SetServiceAbsent(Service service, bool absent) {
  const int index = static_cast<int>(service);
  if (index < 0 || index >= kServiceCount)
    return;
  GetState().absent[index] = absent;
  // The globals are set from the absent flags, so they must be published again after each change.
  PublishGlobals();
}

// ---- Registrations ----

std::vector<CommandInfo> Commands() { return GetState().commands; }

std::optional<CommandInfo> FindCommand(std::u16string_view name) {
  for (const CommandInfo& command : GetState().commands)
    if (command.name == name)
      return command;
  return std::nullopt;
}

HRESULT RunCommand(std::u16string_view name, KYRVariant& argument) {
  // This is a copy, so the name and handler stay usable even if the handler changes the list of
  // commands.
  const std::optional<CommandInfo> command = FindCommand(name);
  if (!command)
    return E_INVALIDARG;
  if (!command->handler)
    return E_NOTIMPL;
  std::vector<std::u16string>& running = GetState().runningCommands;
  // The name is on the list only while the handler runs. Commands run from inside a handler are
  // added behind it, so the innermost is last.
  running.push_back(command->name);
  command->handler(&argument);
  // The handler may have reset the host meanwhile.
  if (!running.empty())
    running.pop_back();
  // S_OK says that the handler was called, not that its work succeeded.
  return S_OK;
}

void SetRunningCommands(std::vector<std::u16string> names) { GetState().runningCommands = std::move(names); }
void SetObjectsInOperation(std::vector<kyrWorkID> ids) { GetState().inOperation = std::move(ids); }

std::vector<ClassInfo> Classes() { return GetState().classes; }
std::vector<SinkInfo> EventSinks() { return GetState().sinks; }
std::vector<CalculatorEntry> CalculatorEntries() { return GetState().calculators; }

// Drops what the module registered and returns how many entries went. It has to run while the
// module is still loaded, because InModule can place an address only in a loaded module.
int ForgetModule(HMODULE module) {
  State& state = GetState();
  int forgotten = 0;
  auto drop = [&](auto& list, auto inModule) {
    for (auto it = list.begin(); it != list.end();) {
      if (inModule(*it)) {
        // erase returns the entry after the removed one, so the iterator moves on only when
        // nothing was erased.
        it = list.erase(it);
        ++forgotten;
      } else {
        ++it;
      }
    }
  };
  // A command without a handler has a null address, which lies in no module, so it stays.
  drop(state.commands,
       [&](const CommandInfo& c) { return InModule(reinterpret_cast<const void*>(c.handler), module); });
  drop(state.classes, [&](const ClassInfo& c) { return InModule(reinterpret_cast<const void*>(c.factory), module); });
  // The sink object may lie on the heap, which tells nothing of its module, so its first word, the
  // pointer to its virtual table, is tested. The object must still be readable here.
  drop(state.sinks, [&](const SinkInfo& s) { return InModule(*reinterpret_cast<void* const*>(s.sink), module); });
  for (auto it = state.messageReactors.begin(); it != state.messageReactors.end();) {
    // The table address was saved with the entry, so the reactor itself is not touched and may be
    // gone already.
    if (InModule(it->second.table, module)) {
      it = state.messageReactors.erase(it);
      ++forgotten;
    } else {
      ++it;
    }
  }
  return forgotten;
}

} // namespace kytyp
