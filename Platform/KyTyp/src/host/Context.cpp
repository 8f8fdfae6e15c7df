// The application service (IKyContext) and the objects it hands out: input monitors,
// the graphics object, previews and settings sections.
#include "HostState.h"

#include <kywin/utf8.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kytyp::host {

constexpr int kRunOutsToEnd = 100;

void InputRanOut() {
  kywin::CloseVisibleForRunOut();
  if (++GetState().runOutsInARow >= kRunOutsToEnd) {
    GetState().runOutsInARow = 0;
    throw InputExhausted("input ran out " + std::to_string(kRunOutsToEnd) +
                         " times in a row: the script gives no more answers");
  }
}

void NoteNotTaken(const std::u16string& what, const std::u16string& prompt) {
  GetState().messages.push_back(HostMessage{"note", 0, what + u" (prompt \"" + prompt + u"\")"});
}

void PrintPreviews() {
  for (const std::string& line : PreviewLines())
    GetState().messages.push_back(HostMessage{"print", 0, kywin::Utf8ToUtf16(line, kywin::BadText::Keep)});
}

namespace {

// ---- The input monitor ----

class EntityMonitor final : public Counted<IEntityMonitor, &IID_IEntityMonitor> {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT setSink(IUniEntMonitorSink* sink, const PickOptions* options) override {
    Record("IEntityMonitor::setSink",
           {ArgPointer(sink), options ? ArgHex(static_cast<DWORD>(options->m_nOptions)) : u"null"});
    m_sink = sink;
    return S_OK;
  }
  HRESULT setObjectIds(const kyrWorkIDArray& ids) override {
    std::u16string list = u"[";
    m_excluded.clear();
    for (int i = 0; i < ids.GetSize(); ++i) {
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
      m_excluded.push_back(ids[i]);
    }
    Record("IEntityMonitor::setObjectIds", {list + u"]"});
    return S_OK;
  }
  DWORD getInputState() override { return m_state; }
  int getOption() override { return m_option; }
  kyrWorkID getPickedObject() override { return m_picked; }
  HRESULT setKeywords(DWORD flags, const WCHAR* keywords) override {
    Record("IEntityMonitor::setKeywords", {ArgHex(flags), ArgText(keywords)});
    m_keywords = ToU16(keywords);
    return S_OK;
  }
  HRESULT getInput(const WCHAR* prompt, DWORD flags, PickResult* result, int reserved, void* reserved2) override {
    return Input("IEntityMonitor::getInput", prompt, flags, result, reserved, reserved2);
  }
  HRESULT Input(const char* call, const WCHAR* prompt, DWORD flags, PickResult* result, int reserved, void* reserved2) {
    Record(call, {ArgText(prompt), ArgHex(flags), ArgInt(reserved), ArgPointer(reserved2)});
    m_prompt = ToU16(prompt);
    GetState().prompts.push_back(m_prompt);
    m_ending = 0;
    m_option = -1;
    const HRESULT outcome = WaitForInput(result);
    m_keywords.clear();
    return outcome;
  }
  HRESULT breakInput() override {
    Record("IEntityMonitor::breakInput", {});
    m_ending = KYRINPUT_BROKEN;
    return S_OK;
  }
  HRESULT cancelPick() override {
    Record("IEntityMonitor::cancelPick", {});
    m_ending = KYRINPUT_CANCELLED;
    return S_OK;
  }

  HRESULT stopInput() {
    Record("IKyInput::stopInput", {});
    m_ending = KYRINPUT_BROKEN;
    return S_OK;
  }

private:
  // Takes the queued answers until one ends the input. While it waits the windows work: the
  // user's actions queued before the answer are played first, and may end the input.
  HRESULT WaitForInput(PickResult* result) {
    for (;;) {
      kywin::PumpUiFor(kywin::AnswerKind::Pick);
      if (m_ending)
        return m_ending;
      const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Pick);
      if (!queued) {
        // Nobody answers: the windows are closed and the input is cancelled.
        InputRanOut();
        return KYRINPUT_CANCELLED;
      }
      GetState().runOutsInARow = 0;
      const std::optional<PickAnswer> answer = ParsePickAnswer(queued->value, queued->text);
      if (!answer || answer->kind == PickAnswer::Cancel)
        return KYRINPUT_CANCELLED;
      if (answer->kind == PickAnswer::Enter)
        return KYRINPUT_ENTER;
      if (answer->kind == PickAnswer::Print) {
        PrintPreviews();
        continue;
      }
      if (answer->kind == PickAnswer::Select) {
        NoteNotTaken(u"answer not taken: select " + PickAnswerText(*answer), m_prompt);
        continue;
      }
      if (answer->kind == PickAnswer::Text || answer->kind == PickAnswer::Keyword) {
        if (Command(*answer))
          return m_ending;
        continue; // not taken: the host goes on waiting
      }
      PickResult pick;
      Fill(*answer, pick);
      m_state = answer->state;
      if (answer->kind == PickAnswer::Move) {
        // The cursor only moved: the sink follows it, and the input goes on. A sink that
        // clears the byte refuses what lies under the cursor; that is noted as for picks.
        BYTE draw = 1;
        kywin::SetKeyHeld(VK_CONTROL, answer->ctrl);
        if (m_sink)
          m_sink->OnMonitorInput(&pick, &draw);
        kywin::SetKeyHeld(VK_CONTROL, false);
        m_state = 0;
        if (m_ending)
          return m_ending;
        if (!draw)
          GetState().messages.push_back(HostMessage{"note", 0, u"move refused: " + PickAnswerText(*answer)});
        continue;
      }
      BYTE accept = 1;
      kywin::SetKeyHeld(VK_CONTROL, answer->ctrl);
      if (m_sink) {
        m_sink->OnMonitorInput(&pick, &accept);
        if (m_ending)
          return m_ending;
        if (accept)
          accept = (answer->kind == PickAnswer::Object ? m_sink->AcceptObject() : m_sink->AcceptPoint()) ? 1 : 0;
      }
      kywin::SetKeyHeld(VK_CONTROL, false);
      m_state = 0;
      if (!accept) {
        // A pick that named a preview entity says which one it was: a label or a marker
        // next to the item meant is easily named instead.
        std::u16string what = u"pick refused: " + PickAnswerText(*answer);
        if (answer->previewEntity > 0)
          what +=
              u" (" + kywin::Utf8ToUtf16(NewestPreviewEntityText(answer->previewEntity), kywin::BadText::Keep) + u")";
        NoteNotTaken(what, m_prompt);
        continue;
      }
      m_picked = pick.m_idObject;
      if (result)
        *result = pick;
      return S_OK;
    }
  }

  // A keyword or a typed text for the sink; true when it ended the input. A numbered option the
  // sink does not take ends the input as the chosen option.
  bool Command(const PickAnswer& answer) {
    int id = -1;
    std::u16string text = answer.text;
    if (answer.kind == PickAnswer::Keyword && !FindKeyword(answer.text, id, text)) {
      NoteNotTaken(u"keyword not offered: " + answer.text, m_prompt);
      return false;
    }
    const bool taken = m_sink && m_sink->OnMonitorCommand(id, text.c_str());
    if (m_ending != 0)
      return true;
    if (!taken && answer.kind == PickAnswer::Keyword && id >= 0) {
      m_option = id;
      m_ending = KYRINPUT_OPTION;
      return true;
    }
    // The prompt ignores what it cannot take and goes on waiting; the user is told. A sink ends
    // the input for every answer it takes, so one that answers true and leaves the input waiting
    // has ignored the answer as much as one that answers false.
    NoteNotTaken(u"answer not taken: " + std::u16string(answer.kind == PickAnswer::Keyword ? u"keyword " : u"text ") +
                     answer.text,
                 m_prompt);
    return false;
  }

  // The number of a keyword item; -1 (no id) for anything but decimal digits with an
  // optional minus that fit an int.
  static int ToInt(const std::u16string& digits) {
    size_t i = !digits.empty() && digits[0] == u'-' ? 1 : 0;
    const bool negative = i == 1;
    if (i == digits.size())
      return -1;
    long long value = 0;
    for (; i < digits.size(); ++i) {
      if (digits[i] < u'0' || digits[i] > u'9')
        return -1;
      value = value * 10 + (digits[i] - u'0');
      if (value > static_cast<long long>(INT_MAX) + 1)
        return -1;
    }
    if (negative)
      value = -value;
    return value < INT_MIN || value > INT_MAX ? -1 : static_cast<int>(value);
  }

  // A keyword of the list by id, letter or label: its id and label.
  bool FindKeyword(const std::u16string& wanted, int& id, std::u16string& label) const {
    std::vector<std::u16string> items;
    size_t start = 0;
    for (;;) {
      const size_t semicolon = m_keywords.find(u';', start);
      items.push_back(
          m_keywords.substr(start, semicolon == std::u16string::npos ? std::u16string::npos : semicolon - start));
      if (semicolon == std::u16string::npos)
        break;
      start = semicolon + 1;
    }
    // The first two items are the list's own numbers.
    for (size_t i = 2; i < items.size(); ++i) {
      const std::u16string& item = items[i];
      const size_t first = item.find(u'\n');
      const size_t second = first == std::u16string::npos ? first : item.find(u'\n', first + 1);
      const std::u16string number = item.substr(0, first);
      const std::u16string name =
          first == std::u16string::npos ? std::u16string() : item.substr(first + 1, second - first - 1);
      const std::u16string letter = second == std::u16string::npos ? std::u16string() : item.substr(second + 1);
      if (wanted == number || wanted == name || (!letter.empty() && lstrcmpiW(wanted.c_str(), letter.c_str()) == 0)) {
        id = ToInt(number);
        label = name.empty() ? number : name;
        return true;
      }
    }
    return false;
  }

  void Fill(PickAnswer answer, PickResult& pick) const {
    // An object made during the input is named by being the last one made.
    if (answer.lastObject)
      answer.object = LastObjectId();
    // One made during the run but not last is named by its place in the document.
    else if (answer.objectNumber > 0)
      answer.object = NthObjectId(answer.objectNumber);
    else if (answer.previewEntity > 0)
      answer.object = NewestPreviewEntityId(answer.previewEntity);
    pick.m_pntPick = answer.point;
    pick.m_pntCursor = answer.cursor ? *answer.cursor : answer.point;
    pick.m_vecView = answer.view ? *answer.view : KyGeVector3d(0.0, 0.0, -1.0);
    // The objects the input is about are never under the cursor.
    const bool excluded = std::find(m_excluded.begin(), m_excluded.end(), answer.object) != m_excluded.end();
    if ((answer.kind == PickAnswer::Object || answer.kind == PickAnswer::Move) && !excluded &&
        !kyrIsNullWorkID(answer.object)) {
      pick.m_idObject = answer.object;
      pick.m_geomParam.m_idObject = answer.object;
      for (const kyrWorkID& id : answer.path)
        pick.m_geomParam.m_path.getPath().Add(id);
    }
    // A length given apart runs along the axis's direction.
    KyGeVector3d axis = answer.axisDirection;
    if (answer.length)
      axis = axis * (*answer.length / axis.length());
    KyGeCircArc3d arc;
    if (answer.geometryType == KYRGEOM_LINE)
      pick.m_geometry.setLine(answer.lineStart, answer.lineEnd);
    else if (answer.geometryType == KYRGEOM_POINT)
      pick.m_geometry.setPoint(answer.point);
    else if (answer.geometryType == KYRGEOM_FACE) {
      pick.m_geometry.setPlane(answer.point, answer.normal);
      pick.m_vecNormal = answer.normal;
    } else if (answer.geometryType == KYRGEOM_CYLINDER)
      pick.m_geometry.setCylinder(answer.axisPoint, axis, 1.0);
    else if (answer.geometryType == KYRGEOM_CONE)
      pick.m_geometry.setCone(answer.axisPoint, axis, 1.0, 0.5);
    else if (answer.geometryType == KYRGEOM_ARC && PickAnswerArc(answer, arc))
      pick.m_geometry.setArc(arc);
    else if (answer.geometryType == KYRGEOM_SPHERE)
      pick.m_geometry.setSphere(answer.centre, answer.radius);
    else if (answer.geometryType != 0)
      pick.m_geometry.setType(answer.geometryType);
    pick.m_nGeomType = pick.m_geometry.getType();
  }

  IUniEntMonitorSink* m_sink = nullptr;
  kyrWorkID m_picked; // the object of the last pick taken
  std::u16string m_keywords;
  std::u16string m_prompt; // of the input waiting
  HRESULT m_ending = 0;
  int m_option = -1;                 // the option that ended the last input
  DWORD m_state = 0;                 // of the answer being reported
  std::vector<kyrWorkID> m_excluded; // setObjectIds
};

// The input object's IKyInput face: the same monitor, with the answers of a cancelled input
// given as kinds.
class KyInput final : public Counted<IKyInput, &IID_IKyInput> {
public:
  explicit KyInput(EntityMonitor* monitor) : m_monitor(monitor) { m_monitor->AddRef(); }
  HRESULT getInput(const WCHAR* prompt, DWORD flags, PickResult* result, int reserved, void* reserved2) override {
    const HRESULT outcome = m_monitor->Input("IKyInput::getInput", prompt, flags, result, reserved, reserved2);
    if (outcome == KYRINPUT_ENTER)
      return KYRINPUT_KIND_ENTER;
    return outcome < 0 ? KYRINPUT_KIND_ESCAPE : outcome;
  }
  HRESULT stopInput() override { return m_monitor->stopInput(); }

private:
  ~KyInput() override { m_monitor->Release(); }
  EntityMonitor* m_monitor;
};

HRESULT EntityMonitor::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IKyInput) {
    *out = static_cast<IKyInput*>(new KyInput(this));
    return S_OK;
  }
  return Counted::QueryInterface(iid, out);
}

// ---- The graphics object ----

class Graphics final : public ServiceBase<IKyrGraphics, &IID_IKyrGraphics> {
public:
  HRESULT drawJig(const KyGePoint3d& point, const KyGeVector3d& direction, DWORD flags, const kyrJigStyle& style,
                  DWORD color) override {
    Record("IKyrGraphics::drawJig",
           {u"(" + ArgDouble(point.x) + u" " + ArgDouble(point.y) + u" " + ArgDouble(point.z) + u")",
            u"(" + ArgDouble(direction.x) + u" " + ArgDouble(direction.y) + u" " + ArgDouble(direction.z) + u")",
            ArgHex(flags), ArgHex(style.m_dwFlags), ArgHex(color)});
    return S_OK;
  }
  HRESULT clearJig() override {
    Record("IKyrGraphics::clearJig", {});
    return S_OK;
  }
};

// ---- Settings sections ----

class SettingsSection final : public IKySettingsSection {
public:
  explicit SettingsSection(std::u16string name) : m_name(std::move(name)) {}

  HRESULT getInt(const WCHAR* name, int* value) override {
    Record("IKySettingsSection::getInt", {ArgText(m_name.c_str()), ArgText(name)});
    const Setting* setting = Find(name);
    if (!setting || !setting->isInt)
      return E_FAIL;
    if (value)
      *value = setting->intValue;
    return S_OK;
  }
  HRESULT setInt(const WCHAR* name, int value) override {
    Record("IKySettingsSection::setInt", {ArgText(m_name.c_str()), ArgText(name), ArgInt(value)});
    return Store(name, Setting{true, value, {}, false, {}});
  }
  int getIntValue(const WCHAR* name, int defaultValue) override {
    Record("IKySettingsSection::getIntValue", {ArgText(m_name.c_str()), ArgText(name), ArgInt(defaultValue)});
    const Setting* setting = Find(name);
    return setting && setting->isInt ? setting->intValue : defaultValue;
  }
  HRESULT setIntValue(const WCHAR* name, int value) override {
    Record("IKySettingsSection::setIntValue", {ArgText(m_name.c_str()), ArgText(name), ArgInt(value)});
    return Store(name, Setting{true, value, {}, false, {}});
  }
  HRESULT getString(const WCHAR* name, KyrStringW* text) override {
    Record("IKySettingsSection::getString", {ArgText(m_name.c_str()), ArgText(name)});
    const Setting* setting = Find(name);
    if (!setting || !setting->IsText())
      return E_FAIL;
    if (text)
      *text = setting->text.c_str();
    return S_OK;
  }
  HRESULT setString(const WCHAR* name, const WCHAR* text) override {
    Record("IKySettingsSection::setString", {ArgText(m_name.c_str()), ArgText(name), ArgText(text)});
    return Store(name, Setting{false, 0, ToU16(text), false, {}});
  }

protected:
  HRESULT windowSetting(int operation, const WCHAR* name, HWND window, bool handleForm) override {
    static const char* const kCalls[2][4] = {
        {"IKySettingsSection::restoreWindowPlacement", "IKySettingsSection::saveWindowPlacement",
         "IKySettingsSection::restoreListColumns", "IKySettingsSection::saveListColumns"},
        {"IKySettingsSection::restoreWindowPlacementHwnd", "IKySettingsSection::saveWindowPlacementHwnd",
         "IKySettingsSection::restoreListColumnsHwnd", "IKySettingsSection::saveListColumnsHwnd"}};
    if (operation < 0 || operation > 3)
      return E_INVALIDARG;
    Record(kCalls[handleForm ? 1 : 0][operation], {ArgText(m_name.c_str()), ArgText(name), ArgPointer(window)});
    if (!name || !*name || !IsWindow(window))
      return E_INVALIDARG;
    const bool columns = operation >= 2;
    if (operation == 1 || operation == 3)
      return Store(name, Setting{false, 0, columns ? ColumnsText(window) : PlacementText(window), false, {}});
    const Setting* setting = Find(name);
    if (!setting || !setting->IsText())
      return S_FALSE;
    return columns ? ApplyColumns(window, setting->text) : ApplyPlacement(window, setting->text);
  }

private:
  const Setting* Find(const WCHAR* name) const { return FindSetting(m_name, name); }
  HRESULT Store(const WCHAR* name, Setting setting) {
    if (!name || !*name)
      return E_INVALIDARG;
    GetState().settings[m_name][name] = std::move(setting);
    return S_OK;
  }

  std::u16string m_name;
};

// ---- The application ----

DWORD MessageIcon(int kind) {
  switch (kind) {
  case 1: return MB_ICONINFORMATION;
  case 2: return MB_ICONERROR;
  default: return MB_ICONWARNING;
  }
}

class Context final : public ServiceBase<IKyContext, &IID_IKyContext> {
public:
  HWND getMainWindow() override {
    Record("IKyContext::getMainWindow", {});
    return HostMainWindow();
  }
  int getHostKind() override {
    Record("IKyContext::getHostKind", {});
    return GetState().setup.hostKind;
  }
  int getHostType() override {
    Record("IKyContext::getHostType", {});
    return GetState().setup.hostType;
  }
  DWORD* getHostFlags() override {
    Record("IKyContext::getHostFlags", {});
    return &GetState().setup.hostFlags;
  }
  KyrStringW getFolderPath(int id) override {
    Record("IKyContext::getFolderPath", {ArgInt(id)});
    const auto& folders = GetState().setup.folders;
    const auto it = folders.find(id);
    return it == folders.end() ? KyrStringW() : KyrStringW(it->second.c_str());
  }
  const WCHAR* getAppTitle(int reserved) override {
    Record("IKyContext::getAppTitle", {ArgInt(reserved)});
    return GetState().setup.appTitle.c_str();
  }
  HRESULT createInput(IUnknown** out) override {
    Record("IKyContext::createInput", {});
    if (!out)
      return E_POINTER;
    *out = new EntityMonitor;
    return S_OK;
  }
  IKyrGraphics* getGraphics() override {
    Record("IKyContext::getGraphics", {});
    static Graphics graphics;
    return &graphics;
  }
  HRESULT createPreview(IKyPreview** out, IUnknown* view) override {
    Record("IKyContext::createPreview", {ArgPointer(view)});
    return CreatePreview(out);
  }
  int askMessageBox(DWORD flags, const WCHAR* text) override {
    Record("IKyContext::askMessageBox", {ArgHex(flags), ArgText(text)});
    return MessageBoxW(HostMainWindow(), text, GetState().setup.appTitle.c_str(), flags);
  }
  int showMessageBox(const WCHAR* text, DWORD flags) override {
    Record("IKyContext::showMessageBox", {ArgText(text), ArgHex(flags)});
    return MessageBoxW(HostMainWindow(), text, GetState().setup.appTitle.c_str(), flags);
  }
  HRESULT showMessage(const WCHAR* text, int kind) override {
    Record("IKyContext::showMessage", {ArgText(text), ArgInt(kind)});
    MessageBoxW(HostMainWindow(), text, GetState().setup.appTitle.c_str(), MB_OK | MessageIcon(kind));
    return S_OK;
  }
  HRESULT logMessage(const WCHAR* text) override {
    Record("IKyContext::logMessage", {ArgText(text)});
    GetState().messages.push_back(HostMessage{"log", 0, ToU16(text)});
    return S_OK;
  }
  HRESULT addCommand(kyrCmd* command) override {
    if (!command) {
      Record("IKyContext::addCommand", {u"null"});
      return E_POINTER;
    }
    const std::u16string name = ToU16(command->m_strName);
    Record("IKyContext::addCommand", {ArgText(name.c_str()), ArgHex(command->m_dwFlags)});
    if (name.empty())
      return E_INVALIDARG;
    for (CommandInfo& existing : GetState().commands)
      if (existing.name == name) {
        existing.flags = command->m_dwFlags;
        existing.handler = command->m_pHandler;
        return S_OK;
      }
    GetState().commands.push_back(CommandInfo{name, command->m_dwFlags, command->m_pHandler});
    return S_OK;
  }
  HRESULT addEventsSink(IKyEventsSink* sink, DWORD flags, ULONGLONG token) override {
    Record("IKyContext::addEventsSink", {ArgPointer(sink), ArgHex(flags), ArgToken(token)});
    if (!sink)
      return E_POINTER;
    for (SinkInfo& existing : GetState().sinks)
      if (existing.sink == sink) {
        existing.token = token;
        return S_FALSE;
      }
    GetState().sinks.push_back(SinkInfo{sink, token});
    return S_OK;
  }
  HRESULT removeEventsSink(IKyEventsSink* sink, DWORD flags) override {
    Record("IKyContext::removeEventsSink", {ArgPointer(sink), ArgHex(flags)});
    auto& sinks = GetState().sinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it)
      if (it->sink == sink) {
        sinks.erase(it);
        return S_OK;
      }
    return S_FALSE;
  }
  IKySettingsSection* getSettingsSection(const WCHAR* name) override {
    Record("IKyContext::getSettingsSection", {ArgText(name)});
    if (!name || !*name || GetState().settingsSectionsRefused)
      return nullptr;
    GetState().settings[name]; // the section exists from now on
    return new SettingsSection(name);
  }
  HICON getIcon(int id) override {
    Record("IKyContext::getIcon", {ArgInt(id)});
    return HostIcon(id);
  }
  HRESULT enterModalDialog(int reserved) override {
    Record("IKyContext::enterModalDialog", {ArgInt(reserved)});
    ++GetState().modalDepth;
    return S_OK;
  }
  HRESULT leaveModalDialog() override {
    Record("IKyContext::leaveModalDialog", {});
    if (GetState().modalDepth <= 0) {
      GetState().messages.push_back(HostMessage{"note", 0, u"leaveModalDialog without enterModalDialog (ignored)"});
      return S_FALSE;
    }
    --GetState().modalDepth;
    return S_OK;
  }
  IKyProgress* getProgress(int reserved, int flags) override {
    Record("IKyContext::getProgress", {ArgInt(reserved), ArgInt(flags)});
    return NewProgress();
  }
  HRESULT showHelp(const WCHAR* topic, HWND window) override {
    Record("IKyContext::showHelp", {ArgText(topic), ArgPointer(window)});
    return topic && *topic ? S_OK : E_INVALIDARG;
  }
  int getStandardCode() override {
    Record("IKyContext::getStandardCode", {});
    return GetState().setup.currentStandard;
  }
  HRESULT reportNewerVersion(const WCHAR* objectName, DWORD version) override {
    Record("IKyContext::reportNewerVersion", {ArgText(objectName), ArgHex(version)});
    AddHostMessage({"note", 0,
                    std::u16string(objectName ? objectName : u"") + u": stored by a newer version " +
                        ArgInt(version >> 16) + u"." + ArgInt(version & 0xFFFF)});
    return S_OK;
  }
  HRESULT getRunningCommands(KyrArray<KyrStringW>& names) override {
    Record("IKyContext::getRunningCommands", {});
    names.RemoveAll();
    for (const std::u16string& name : GetState().runningCommands)
      names.Add(KyrStringW(name.c_str()));
    return S_OK;
  }
  HRESULT readProfileValue(const WCHAR* section, const WCHAR* key, int index, KyrStringW* value) override {
    Record("IKyContext::readProfileValue", {ArgText(section), ArgText(key), ArgInt(index)});
    if (!section || !*section || !key || !*key)
      return E_INVALIDARG;
    const Setting* setting = FindSetting(section, key);
    if (!setting || !setting->isList || index < 0 || static_cast<size_t>(index) >= setting->list.size())
      return E_FAIL;
    if (value)
      *value = setting->list[static_cast<size_t>(index)].c_str();
    return S_OK;
  }
  HRESULT writeProfileValue(const WCHAR* section, const WCHAR* key, const WCHAR* value, int reserved,
                            int listSize) override {
    Record("IKyContext::writeProfileValue",
           {ArgText(section), ArgText(key), ArgText(value), ArgInt(reserved), ArgInt(listSize)});
    if (!section || !*section || !key || !*key)
      return E_INVALIDARG;
    auto& values = GetState().settings[section];
    auto found = values.find(key);
    if (found == values.end()) {
      Setting list;
      list.isList = true;
      found = values.emplace(key, std::move(list)).first;
    }
    if (!found->second.isList)
      return E_FAIL;
    std::vector<std::u16string>& list = found->second.list;
    const std::u16string text = ToU16(value);
    std::erase(list, text);
    list.insert(list.begin(), text);
    const size_t keep = listSize < 1 ? 1 : static_cast<size_t>(listSize);
    if (list.size() > keep)
      list.resize(keep);
    return S_OK;
  }
  HRESULT runCommand(const WCHAR* name, bool wait, int first, int second, int third) override {
    Record("IKyContext::runCommand", {ArgText(name), ArgInt(wait), ArgInt(first), ArgInt(second), ArgInt(third)});
    return name ? S_OK : E_POINTER;
  }
  int evaluate(double* value, const WCHAR* prompt, int kind, int reserved) override {
    Record("IKyContext::evaluate", {ArgText(prompt), ArgInt(kind), ArgInt(reserved)});
    MeasureCall call;
    call.prompt = ToU16(prompt);
    call.kind = kind;
    call.reserved = reserved;
    // The user's actions queued before the measurement play while it waits.
    kywin::PumpUiFor(kywin::AnswerKind::Measure);
    call.visible = kywin::VisibleTopLevelWindows();
    const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Measure);
    if (!queued)
      InputRanOut();
    else
      GetState().runOutsInARow = 0;
    if (queued && queued->value == 1) {
      std::string digits(queued->text.begin(), queued->text.end());
      call.value = std::strtod(digits.c_str(), nullptr);
    }
    std::u16string line = u"\"" + call.prompt + u"\" kind " + ArgInt(kind) + u", visible:";
    for (const std::u16string& window : call.visible)
      line += u" [" + window + u"]";
    if (call.value) {
      // The shortest text that reads back the same value.
      char digits[32] = {};
      const char* end = std::to_chars(digits, digits + sizeof digits - 1, *call.value).ptr;
      line += u" -> ";
      for (const char* c = digits; c != end; ++c)
        line += static_cast<char16_t>(*c);
    } else {
      line += u" -> cancel";
    }
    GetState().messages.push_back(HostMessage{"measure", kind, line});
    GetState().measureCalls.push_back(call);
    if (!call.value || !value)
      return -1;
    *value = *call.value;
    return 0;
  }
};

} // namespace

const Setting* FindSetting(const std::u16string& section, const WCHAR* name) {
  if (!name)
    return nullptr;
  const auto found = GetState().settings.find(section);
  if (found == GetState().settings.end())
    return nullptr;
  const auto value = found->second.find(name);
  return value == found->second.end() ? nullptr : &value->second;
}

IKyContext* ContextService() {
  static Context context;
  return &context;
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

int ModalDialogDepth() { return GetState().modalDepth; }

HICON HostIcon(int id) {
  // The host's own icon: a handle only the host hands out and keeps.
  static char applicationIcon;
  return id == 101 ? reinterpret_cast<HICON>(&applicationIcon) : nullptr;
}

// ---- Settings ----

std::vector<SectionImage> ExportSettings() {
  std::vector<SectionImage> sections;
  for (const auto& [name, values] : GetState().settings) {
    SectionImage section{name, {}};
    for (const auto& [key, setting] : values)
      section.values.push_back(
          SettingImage{key, setting.isInt, setting.intValue, setting.text, setting.isList, setting.list});
    sections.push_back(std::move(section));
  }
  return sections;
}

void ImportSettings(const std::vector<SectionImage>& sections) {
  auto& settings = GetState().settings;
  settings.clear();
  for (const SectionImage& section : sections) {
    Section& values = settings[section.name];
    for (const SettingImage& value : section.values)
      values[value.name] = Setting{value.isInt, value.isInt ? value.intValue : 0,
                                   value.isInt || value.isList ? u"" : value.text, !value.isInt && value.isList,
                                   !value.isInt && value.isList ? value.list : std::vector<std::u16string>{}};
  }
}

// ---- Picks ----

namespace {

std::u16string PointText(const KyGePoint3d& p) {
  return ArgDouble(p.x) + u"," + ArgDouble(p.y) + u"," + ArgDouble(p.z);
}

bool ReadNumber(std::u16string_view text, double& value) {
  if (text.empty() || text.size() > 64)
    return false;
  const std::string narrow(text.begin(), text.end());
  for (char c : narrow)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  value = std::strtod(narrow.c_str(), &end);
  // Overflow reads as an infinity: no coordinate or number of a pick.
  return end == narrow.c_str() + narrow.size() && std::isfinite(value);
}

bool ReadPoint(std::u16string_view text, KyGePoint3d& point) {
  double v[3];
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(u',');
    if ((i < 2) != (comma != std::u16string_view::npos))
      return false;
    if (!ReadNumber(text.substr(0, comma), v[i]))
      return false;
    text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
  }
  point.set(v[0], v[1], v[2]);
  return true;
}

} // namespace

int InputRunOutsInARow() { return GetState().runOutsInARow; }

bool PickAnswerArc(const PickAnswer& answer, KyGeCircArc3d& arc) {
  if (answer.geometryType != KYRGEOM_ARC)
    return false;
  const KyGeVector3d toStart = answer.lineStart - answer.centre;
  const KyGeVector3d toEnd = answer.lineEnd - answer.centre;
  const double radius = toStart.length();
  const double normalLength = answer.normal.length();
  if (!(radius > 1e-9) || !(normalLength > 1e-12) || !std::isfinite(radius) || !std::isfinite(normalLength))
    return false;
  const KyGeVector3d n = answer.normal * (1.0 / normalLength);
  // Both ends on the circle: at the radius and in the plane through the centre normal to n.
  const double tolerance = 1e-6 * std::max(1.0, radius);
  if (std::fabs(toEnd.length() - radius) > tolerance || std::fabs(toStart.dotProduct(n)) > tolerance ||
      std::fabs(toEnd.dotProduct(n)) > tolerance)
    return false;
  const double sweep = toStart.angleTo(toEnd, n);
  if (!(sweep > 1e-9))
    return false;
  arc.set(answer.centre, n, toStart, radius, 0.0, sweep);
  return true;
}

std::u16string PickAnswerText(const PickAnswer& answer) {
  switch (answer.kind) {
  case PickAnswer::Text:
  case PickAnswer::Keyword:
  case PickAnswer::Print: return answer.text;
  case PickAnswer::Enter:
  case PickAnswer::Cancel: return {};
  case PickAnswer::Select: {
    if (answer.selectCancel)
      return u"cancel";
    std::u16string text = u"o=";
    for (size_t i = 0; i < answer.choices.size(); ++i)
      text += (i ? u"," : u"") + (answer.choices[i].previewEntity > 0
                                      ? u"preview:" + ArgInt(answer.choices[i].previewEntity)
                                      : ArgGuid(answer.choices[i].id.id));
    return text;
  }
  default: break;
  }
  std::u16string text;
  if (answer.kind == PickAnswer::Object ||
      (answer.kind == PickAnswer::Move &&
       (answer.lastObject || answer.objectNumber > 0 || answer.previewEntity > 0 || !kyrIsNullWorkID(answer.object))))
    text += u"o=" +
            (answer.lastObject          ? std::u16string(u"last")
             : answer.objectNumber > 0  ? u"#" + ArgInt(answer.objectNumber)
             : answer.previewEntity > 0 ? u"preview:" + ArgInt(answer.previewEntity)
                                        : ArgGuid(answer.object.id)) +
            u" ";
  text += u"p=" + PointText(answer.point);
  if (answer.cursor)
    text += u" c=" + PointText(*answer.cursor);
  if (answer.geometryType)
    text += u" g=" + ArgInt(answer.geometryType);
  if (answer.geometryType == KYRGEOM_ARC || answer.geometryType == KYRGEOM_SPHERE)
    text += u" a=" + PointText(answer.centre);
  if (answer.geometryType == KYRGEOM_SPHERE)
    text += u" r=" + ArgDouble(answer.radius);
  if (answer.geometryType == KYRGEOM_LINE || answer.geometryType == KYRGEOM_ARC)
    text += u" s=" + PointText(answer.lineStart) + u" e=" + PointText(answer.lineEnd);
  if (answer.geometryType == KYRGEOM_FACE || answer.geometryType == KYRGEOM_ARC)
    text += u" n=" + PointText(KyGePoint3d(answer.normal.x, answer.normal.y, answer.normal.z));
  if (answer.geometryType == KYRGEOM_CYLINDER || answer.geometryType == KYRGEOM_CONE)
    text += u" ax=" + PointText(answer.axisPoint) + u"," +
            PointText(KyGePoint3d(answer.axisDirection.x, answer.axisDirection.y, answer.axisDirection.z));
  if (answer.length)
    text += u" l=" + ArgDouble(*answer.length);
  if (answer.view)
    text += u" v=" + PointText(KyGePoint3d(answer.view->x, answer.view->y, answer.view->z));
  if (answer.state)
    text += u" f=" + ArgInt(static_cast<long long>(answer.state));
  if (answer.ctrl)
    text += u" k=ctrl";
  for (size_t i = 0; i < answer.path.size(); ++i)
    text += (i ? u"," : u" i=") + ArgGuid(answer.path[i].id);
  return text;
}

namespace {

// The choices of a selection: o=REF,REF... with REF a braced id or preview:K.
std::optional<PickAnswer> ParseSelect(PickAnswer answer, std::u16string_view text) {
  if (text == u"cancel") {
    answer.selectCancel = true;
    return answer;
  }
  if (text.size() < 3 || text.substr(0, 2) != u"o=")
    return std::nullopt;
  std::u16string_view rest = text.substr(2);
  for (;;) {
    const size_t comma = rest.find(u',');
    const std::u16string_view item = rest.substr(0, comma);
    PickAnswer::Choice choice;
    if (item.size() > 8 && item.substr(0, 8) == u"preview:") {
      double number = 0;
      if (!ReadNumber(item.substr(8), number) || number < 1 || number > INT_MAX || number != std::trunc(number))
        return std::nullopt;
      choice.previewEntity = static_cast<int>(number);
    } else if (!choice.id.fromString(std::u16string(item).c_str()))
      return std::nullopt;
    answer.choices.push_back(choice);
    if (comma == std::u16string_view::npos)
      break;
    rest = rest.substr(comma + 1);
  }
  return answer;
}

// Which fields a pick answer gave, for the checks of what goes together.
struct PickFieldsSeen {
  bool point = false, object = false, start = false, end = false, axis = false, normal = false;
  bool centre = false, radius = false;
};

// One field of a pick answer (NAME=VALUE, or ax= with six numbers) into the answer; false when it is bad.
bool ReadPickField(std::u16string_view field, PickAnswer& answer, PickFieldsSeen& seen) {
  if (field.size() > 3 && field.substr(0, 3) == u"ax=") {
    // The axis: a point and a direction, six numbers.
    const std::u16string_view six = field.substr(3);
    size_t third = 0;
    for (int commas = 0; commas < 3 && third != std::u16string_view::npos; ++commas)
      third = six.find(u',', third == 0 && commas == 0 ? 0 : third + 1);
    KyGePoint3d direction;
    if (third == std::u16string_view::npos || !ReadPoint(six.substr(0, third), answer.axisPoint) ||
        !ReadPoint(six.substr(third + 1), direction))
      return false;
    answer.axisDirection.set(direction.x, direction.y, direction.z);
    seen.axis = true;
    return true;
  }
  if (field.size() < 2 || field[1] != u'=')
    return false;
  const std::u16string_view value = field.substr(2);
  switch (field[0]) {
  case u'v':
  case u'n': {
    KyGePoint3d v;
    if (!ReadPoint(value, v))
      return false;
    if (field[0] == u'v')
      answer.view = KyGeVector3d(v.x, v.y, v.z);
    else
      answer.normal.set(v.x, v.y, v.z);
    seen.normal = seen.normal || field[0] == u'n';
    break;
  }
  case u'p':
    if (!ReadPoint(value, answer.point))
      return false;
    seen.point = true;
    break;
  case u'c': {
    KyGePoint3d cursor;
    if (!ReadPoint(value, cursor))
      return false;
    answer.cursor = cursor;
    break;
  }
  case u'o':
    if (value == u"last") {
      answer.lastObject = true;
    } else if (!value.empty() && value[0] == u'#') {
      double number = 0;
      if (!ReadNumber(value.substr(1), number) || number < 1 || number > INT_MAX || number != std::trunc(number))
        return false;
      answer.objectNumber = static_cast<int>(number);
    } else if (value.size() > 8 && value.substr(0, 8) == u"preview:") {
      double number = 0;
      if (!ReadNumber(value.substr(8), number) || number < 1 || number > INT_MAX || number != std::trunc(number))
        return false;
      answer.previewEntity = static_cast<int>(number);
    } else if (!answer.object.fromString(std::u16string(value).c_str()))
      return false;
    seen.object = true;
    break;
  case u'g': {
    // Range first: converting a double outside int is undefined.
    double type = 0;
    if (!ReadNumber(value, type) || type < INT_MIN || type > INT_MAX || type != std::trunc(type))
      return false;
    answer.geometryType = static_cast<int>(type);
    break;
  }
  case u's':
    if (!ReadPoint(value, answer.lineStart))
      return false;
    seen.start = true;
    break;
  case u'e':
    if (!ReadPoint(value, answer.lineEnd))
      return false;
    seen.end = true;
    break;
  case u'a':
    if (!ReadPoint(value, answer.centre))
      return false;
    seen.centre = true;
    break;
  case u'r':
  case u'l': {
    double number = 0;
    if (!ReadNumber(value, number) || number < 0 || (field[0] == u'r' && number == 0))
      return false;
    if (field[0] == u'r') {
      answer.radius = number;
      seen.radius = true;
    } else
      answer.length = number;
    break;
  }
  case u'k':
    if (value != u"ctrl")
      return false;
    answer.ctrl = true;
    break;
  case u'f': {
    double state = 0;
    if (!ReadNumber(value, state) || state < 0 || state > 0xFFFFFFFFu || state != std::trunc(state))
      return false;
    answer.state = static_cast<DWORD>(state);
    break;
  }
  case u'i': {
    // Braced ids separated by commas.
    answer.path.clear();
    std::u16string_view rest = value;
    for (;;) {
      const size_t comma = rest.find(u',');
      kyrWorkID id;
      if (!id.fromString(std::u16string(rest.substr(0, comma)).c_str()))
        return false;
      answer.path.push_back(id);
      if (comma == std::u16string_view::npos)
        break;
      rest = rest.substr(comma + 1);
    }
    break;
  }
  default: return false;
  }
  return true;
}

// Whether the fields given go together for the answer's kind and geometry; a move's point is its
// cursor when it gives no point.
bool PickFieldsAgree(PickAnswer& answer, PickFieldsSeen& seen) {
  // A move may name its cursor alone.
  if (!seen.point && answer.kind == PickAnswer::Move && answer.cursor) {
    answer.point = *answer.cursor;
    seen.point = true;
  }
  if (!seen.point || (answer.kind != PickAnswer::Move && seen.object != (answer.kind == PickAnswer::Object)))
    return false;
  // A face and an arc have their normal, a cylinder or cone its axis (and may have a length
  // apart), an arc and a sphere their centre, a sphere its radius, and nothing else has them.
  const int type = answer.geometryType;
  const bool axial = type == KYRGEOM_CYLINDER || type == KYRGEOM_CONE;
  if (axial != seen.axis || (type == KYRGEOM_FACE || type == KYRGEOM_ARC) != seen.normal || (answer.length && !axial) ||
      (type == KYRGEOM_ARC || type == KYRGEOM_SPHERE) != seen.centre || (type == KYRGEOM_SPHERE) != seen.radius)
    return false;
  // A length apart needs a direction to run along.
  if (answer.length && !(answer.axisDirection.length() > 1e-12))
    return false;
  // A path belongs to a picked object.
  if (!answer.path.empty() && !seen.object)
    return false;
  // Two ends belong to a line or an arc, and those have both.
  if (type == KYRGEOM_LINE || type == KYRGEOM_ARC ? !(seen.start && seen.end) : (seen.start || seen.end))
    return false;
  KyGeCircArc3d arc;
  if (type == KYRGEOM_ARC && !PickAnswerArc(answer, arc))
    return false;
  return true;
}

} // namespace

std::optional<PickAnswer> ParsePickAnswer(int kind, std::u16string_view text) {
  if (kind < PickAnswer::Point || kind > PickAnswer::Select)
    return std::nullopt;
  PickAnswer answer;
  answer.kind = static_cast<PickAnswer::Kind>(kind);
  if (answer.kind == PickAnswer::Text || answer.kind == PickAnswer::Keyword) {
    answer.text = text;
    return answer;
  }
  if (answer.kind == PickAnswer::Print) {
    // Only the previews can be printed so far.
    if (text != u"preview")
      return std::nullopt;
    answer.text = text;
    return answer;
  }
  if (answer.kind == PickAnswer::Select)
    return ParseSelect(std::move(answer), text);
  if (answer.kind == PickAnswer::Enter || answer.kind == PickAnswer::Cancel)
    return text.empty() ? std::optional<PickAnswer>(answer) : std::nullopt;
  PickFieldsSeen seen;
  while (!text.empty()) {
    const size_t blank = text.find(u' ');
    const std::u16string_view field = text.substr(0, blank);
    text = blank == std::u16string_view::npos ? std::u16string_view() : text.substr(blank + 1);
    if (!ReadPickField(field, answer, seen))
      return std::nullopt;
  }
  if (!PickFieldsAgree(answer, seen))
    return std::nullopt;
  return answer;
}

void PushPick(const PickAnswer& answer) {
  kywin::PushAnswer(kywin::AnswerKind::Pick, static_cast<int>(answer.kind), PickAnswerText(answer));
}

} // namespace kytyp
