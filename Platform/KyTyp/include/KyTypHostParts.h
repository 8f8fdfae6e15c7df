// The stand-in host's control of what the part objects meet: catalogue templates in the
// host database (browser nodes that carry a parameter set) and a failure switch that makes
// a named host operation fail, so that tests reach the failure paths of their callers.
// Not for plug-in code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <KyTypApi.h>
#include <KyTypHost.h>

namespace kytyp {

// A node of the host database that the browser finds by name and by id, carrying a
// parameter set: a part that takes the node's data (IKyPartObject::takeData) takes these
// parameters. A node added again under the same id gets the new set.
KYTYP_API void AddBrowserNode(std::u16string_view name, const DbId& id, const std::vector<ParamImage>& params);
// The browser's nodes as the host database's file keeps them: each name and id in the order
// they were added (a table's node too), and the parameter sets of the nodes that carry one.
struct BrowserNodesImage {
  std::vector<std::pair<std::u16string, ULONGLONG>> nodes;
  std::vector<std::pair<ULONGLONG, std::vector<ParamImage>>> params;
  bool operator==(const BrowserNodesImage&) const = default;
};
KYTYP_API BrowserNodesImage BrowserNodes();
// Every node and parameter set replaced by the image's.
KYTYP_API void SetBrowserNodes(const BrowserNodesImage& image);

// An element's template parameter set (an element of the database folders, AddDbElement):
// a part that takes the element's data takes these parameters, as from a browser node. A
// set given again replaces the one before; removing the element removes its set. False,
// nothing changed, when there is no such element.
KYTYP_API bool SetDbElementParams(ULONGLONG id, const std::vector<ParamImage>& params);
// The element's set; none when it has none.
KYTYP_API std::optional<std::vector<ParamImage>> DbElementParams(ULONGLONG id);

// Queues what the next run of the script event of that name (IKyPartObject::fireScriptEvent,
// on any part) writes into its part's parameters: each output replaces the part's last
// parameter of its name, or is added. Runs with nothing queued change nothing. ResetHost
// drops the queue.
KYTYP_API void QueueScriptEventAnswer(std::u16string_view eventName, const std::vector<ParamImage>& outputs);

// Queues the next answer of the host's part edit (IKyEntity::onEdit of a host part): the
// outputs are written into the part's parameters as a script event's are, and the edit
// succeeds; none (a cancel) leaves the part as it was and the edit answers E_ABORT, as it
// does with nothing queued. ResetHost drops the queue.
KYTYP_API void QueuePartEditAnswer(const std::optional<std::vector<ParamImage>>& outputs);
// The host's part edit of a host part object; E_INVALIDARG for any other object.
KYTYP_API HRESULT EditHostPart(IKyObject* part);
// The host's entity library installs the maker of a host part's entity face (what
// IID_IKyEntity answers on a part): given the part, it answers the IKyEntity with one
// reference added.
using PartEntityMaker = void* (*)(IKyObject* part);
KYTYP_API void SetPartEntityMaker(PartEntityMaker maker);

// Parameter names whose values every part keeps whatever IKyPartObject::setParameters
// writes into its first list (a catalogue part made in one size only); an empty list turns
// it off, and so does ResetHost.
KYTYP_API void SetFixedPartParams(const std::vector<std::u16string>& names);

// Makes the n-th call from now (1: the next) of the named host operation
// ("IKyObjManager::addObject", "IKyPartObject::fireScriptEvent", ...) answer hr instead
// of doing its work; earlier and later calls work. Setting a name again replaces its
// countdown; n below 1 turns the switch for that name off. ResetHost turns every switch
// off. Operations that take part: IKyObjManager::createObject, addObject, updateObject,
// eraseObjectById, regenerateAll; IKyDocument::addSheet, IKySheet::resize (non-zero for a
// failed hr); IKyPartObject::getParams, setParam, getParameters, setParameters, takeData,
// fireScriptEvent, SaveData, LoadData, transformBy, refresh and writeEnabled;
// IKyParamObject::readParams, connectObjects and, of the host's other parametric objects,
// IKyParamObject::getParams; IKyDbNode::setName and update of database folders (update of
// new folder entries too); IKyBrowser::linkNodes and removeNode. The call is
// still recorded. IKyDbNode::getChildAt of a folder takes part too (its failure answers null,
// an unreadable child); it is not recorded.
KYTYP_API void FailCall(std::string_view name, int n, HRESULT hr);

// Reads a sub-assembly's "subasm" text as the host does: the unescaped name and the holder's
// handle; false for any other form (no leading quote, an escape other than \" or \\, an
// unclosed name, anything but " pSubAsmCO:" and decimal digits after it, a handle of 0 or
// beyond 18 digits).
KYTYP_API bool ParseSubAssemblyText(std::u16string_view text, std::u16string& name, LONGLONG& handle);

} // namespace kytyp
