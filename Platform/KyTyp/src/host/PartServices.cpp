// The failure switch of the host's operations and the parameter sets of browser nodes.
#include "PartServices.h"

#include "HostState.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

namespace kytyp::host {
namespace {

// Keeps what is set up in advance for the host's operations and hands it out when they run:
// failures to give, answers for script events and part edits, parameter sets of browser nodes,
// fixed parameter names and the maker of part entities. The setters in namespace kytyp fill
// function-local statics; the functions in kytyp::host read them or take entries off. Queued
// answers leave in the order they came, each used once. ResetPartServices empties all of these but
// the entity maker, which stays installed.
struct Countdown {
  int remaining = 0;
  HRESULT answer = S_OK;
};

// One switch per operation name, so a second FailCall for a name replaces the first. The
// transparent std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Countdown, std::less<>>& Switches() {
  static std::map<std::string, Countdown, std::less<>> switches;
  return switches;
}

std::vector<std::pair<DbId, std::vector<ParamImage>>>& NodeParams() {
  static std::vector<std::pair<DbId, std::vector<ParamImage>>> nodes;
  return nodes;
}

std::map<std::u16string, std::deque<std::vector<ParamImage>>, std::less<>>& EventAnswers() {
  static std::map<std::u16string, std::deque<std::vector<ParamImage>>, std::less<>> answers;
  return answers;
}

std::vector<std::u16string>& FixedParams() {
  static std::vector<std::u16string> names;
  return names;
}

// An entry without a value is a cancelled edit; an entry holding an empty list is an edit that
// went through with no outputs. The two must stay apart.
std::deque<std::optional<std::vector<ParamImage>>>& EditAnswers() {
  static std::deque<std::optional<std::vector<ParamImage>>> answers;
  return answers;
}

PartEntityMaker& EntityMaker() {
  static PartEntityMaker maker = nullptr;
  return maker;
}

} // namespace

bool TakePartEditAnswer(std::optional<std::vector<ParamImage>>& answer) {
  auto& answers = EditAnswers();
  if (answers.empty())
    return false;
  answer = std::move(answers.front());
  answers.pop_front();
  return true;
}

void* MakePartEntity(IKyObject* part) {
  const PartEntityMaker maker = EntityMaker();
  return maker ? maker(part) : nullptr;
}

bool IsFixedPartParam(const std::u16string& name) {
  for (const std::u16string& fixed : FixedParams())
    if (fixed == name)
      return true;
  return false;
}

bool TakeScriptEventAnswer(std::u16string_view eventName, std::vector<ParamImage>& outputs) {
  auto& answers = EventAnswers();
  const auto it = answers.find(eventName);
  if (it == answers.end() || it->second.empty())
    return false;
  outputs = std::move(it->second.front());
  it->second.pop_front();
  // A queue that runs dry is removed, so the map holds only events that still have an answer
  // waiting.
  if (it->second.empty())
    answers.erase(it);
  return true;
}

HRESULT TakeCallFailure(const char* call) {
  auto& switches = Switches();
  const auto it = switches.find(std::string_view(call));
  if (it == switches.end())
    return S_OK;
  // Counts down to the failing call: after FailCall(name, 2, hr) the first call goes 2 to 1 and
  // passes, the second goes 1 to 0 and gets hr. The switch is then erased, so the third call
  // passes again.
  if (--it->second.remaining > 0)
    return S_OK;
  const HRESULT answer = it->second.answer;
  switches.erase(it);
  return answer;
}

HRESULT ReadSavedParams(const kyrWorkID& id, IKyrStream* stream, std::vector<ParamImage>& params) {
  // Recorded before the switch is asked, so a call made to fail shows in the record too.
  Record("IKyParamObject::readParams", {CallArg::WorkId(id), ArgPointer(stream)});
  if (const HRESULT failure = TakeCallFailure("IKyParamObject::readParams"); FAILED(failure))
    return failure;
  // The stream holds a whole part state, so all of it is read, into a local image; params is
  // touched only after the read succeeded.
  EntityImage image;
  const HRESULT hr = ReadPartState(stream, image);
  if (FAILED(hr))
    return hr;
  params = image.params;
  return S_OK;
}

EntityParam ParamFromImage(const ParamImage& image) {
  EntityParam param;
  param.m_strName = image.name.c_str();
  param.m_nType = image.type;
  param.m_point.set(image.point[0], image.point[1], image.point[2]);
  param.m_vector.set(image.vector[0], image.vector[1], image.vector[2]);
  param.m_dValue = image.number;
  param.m_strText = image.text.c_str();
  param.m_nExtra = image.extra;
  return param;
}

ParamImage ImageFromParam(const EntityParam& param) {
  ParamImage image;
  image.name = ToU16(param.m_strName);
  image.type = param.m_nType;
  image.point[0] = param.m_point.x, image.point[1] = param.m_point.y, image.point[2] = param.m_point.z;
  image.vector[0] = param.m_vector.x, image.vector[1] = param.m_vector.y, image.vector[2] = param.m_vector.z;
  image.number = param.m_dValue;
  image.text = ToU16(param.m_strText);
  image.extra = param.m_nExtra;
  return image;
}

// A set given through AddBrowserNode or SetBrowserNodes wins over the one found by the id's bits.
// In the first case the pointer leads into NodeParams, so it must not be kept across a call that
// adds or replaces nodes.
const std::vector<ParamImage>* BrowserNodeParams(const DbId& id) {
  for (const auto& [nodeId, params] : NodeParams())
    if (nodeId == id)
      return &params;
  return FindDbElementParams(id.AsBits());
}

void ResetPartServices() {
  Switches().clear();
  NodeParams().clear();
  EventAnswers().clear();
  EditAnswers().clear();
  FixedParams().clear();
}

} // namespace kytyp::host

namespace kytyp {

void AddBrowserNode(std::u16string_view name, const DbId& id, const std::vector<ParamImage>& params) {
  AddBrowserNode(name, id);
  // A node already known by this id gets its set replaced, since BrowserNodeParams stops at the
  // first match and would not see a second entry.
  for (auto& [nodeId, set] : host::NodeParams())
    if (nodeId == id) {
      set = params;
      return;
    }
  host::NodeParams().emplace_back(id, params);
}

BrowserNodesImage BrowserNodes() {
  BrowserNodesImage image;
  for (const auto& [name, id] : host::GetState().browserNodes)
    image.nodes.emplace_back(name, id.AsBits());
  for (const auto& [id, params] : host::NodeParams())
    image.params.emplace_back(id.AsBits(), params);
  return image;
}

void SetBrowserNodes(const BrowserNodesImage& image) {
  auto& nodes = host::GetState().browserNodes;
  nodes.clear();
  for (const auto& [name, id] : image.nodes)
    nodes.emplace_back(name, DbIdFromBits(id));
  host::NodeParams().clear();
  for (const auto& [id, params] : image.params)
    host::NodeParams().emplace_back(DbIdFromBits(id), params);
}

void SetFixedPartParams(const std::vector<std::u16string>& names) { host::FixedParams() = names; }

void QueueScriptEventAnswer(std::u16string_view eventName, const std::vector<ParamImage>& outputs) {
  host::EventAnswers()[std::u16string(eventName)].push_back(outputs);
}

void QueuePartEditAnswer(const std::optional<std::vector<ParamImage>>& outputs) {
  host::EditAnswers().push_back(outputs);
}

PendingHostAnswers PendingAnswers() {
  PendingHostAnswers pending;
  pending.browse = host::GetState().browseAnswers.size();
  pending.flange = host::GetState().flangeAnswers.size();
  pending.fbvItem = host::GetState().fbvAnswers.size();
  pending.partEdit = host::EditAnswers().size();
  for (const auto& [name, answers] : host::EventAnswers())
    if (!answers.empty())
      pending.scriptEvents[name] = answers.size();
  return pending;
}

void SetPartEntityMaker(PartEntityMaker maker) { host::EntityMaker() = maker; }

void FailCall(std::string_view name, int n, HRESULT hr) {
  auto& switches = host::Switches();
  // A count below 1 takes the switch off; an operation without one is left as it is.
  if (n < 1) {
    const auto it = switches.find(name);
    if (it != switches.end())
      switches.erase(it);
    return;
  }
  switches[std::string(name)] = host::Countdown{n, hr};
}

} // namespace kytyp
