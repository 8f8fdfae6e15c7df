// The smaller services (parameters, native gate, browser, 3D server, transactions,
// messages, styles, formats, 3D site), the globals and the reset of the host.
#include "HostState.h"
#include "PartServices.h"

#include <KyPreviewView.h>

#include <KyCoreHost.h>
#include <KyDbTypes.h>
#include <KyrGeometry.h>

#include <algorithm>

#include <kywin/testing.h>

// The globals, set when the library loads.
KYTYP_DATA IKyContext* gpKyContext = kytyp::host::ContextService();
KYTYP_DATA IKyObjManager* gpKyObjManager = kytyp::host::ObjManagerService();
KYTYP_DATA IKyDocManager* gpKyDocManager = kytyp::host::DocManagerService();
KYTYP_DATA IKyDefParamManager* gpKyDefParamManager = kytyp::host::DefParamService();
KYTYP_DATA IKyNativeGate* gpKyNativeGate = kytyp::host::NativeGateService();
KYTYP_DATA IKyBrowser* gpKyBrowser = kytyp::host::BrowserService();
KYTYP_DATA IKy3dServer* gp3dServer = kytyp::host::Server3dService();
KYTYP_DATA IKyTransManager* gpKyTransManager = kytyp::host::TransManagerService();
KYTYP_DATA IKyStyleManager* gpKyStyleManager = kytyp::host::StyleManagerService();
KYTYP_DATA IKyFormatManager* gpKyFormatManager = kytyp::host::FormatManagerService();
KYTYP_DATA IKyNotificator* gpKyNotificator = kytyp::host::NotificatorService();
KYTYP_DATA IKy3dSite* gp3dSite = kytyp::host::Site3dService();
// Stays null until PublishGlobals finds a state whose fbvGate value is zero or more.
KYTYP_DATA IFbvGate* gpFbvGate = nullptr;
// PublishGlobals does not reassign this pointer, so it keeps the value given here across a reset.
KYTYP_DATA IKyPrjManager* gpKyPrjManager = kytyp::host::PrjManagerService();

namespace {

// Copies each argument into a string of its own, so the record does not depend on the caller's
// buffers after the return. Each of the count entries must be a non-null, zero-terminated string.
void RecordCoreCall(const char* call, const char16_t* const* args, size_t count) {
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < count; ++i)
    texts.emplace_back(args[i]);
  kytyp::RecordHostCall(call, std::move(texts));
}

// The core library's host services are this host's too: its layout service global and the
// record of its calls.
[[maybe_unused]] const bool kCoreServicesPublished = [] {
  // Runs with the static initialisation of the library. The bool carries no information; it gives
  // the lambda something to initialise.
  gKyDialogLayout = kytyp::host::DialogLayoutService();
  kycore::SetCallRecorder(RecordCoreCall);
  return true;
}();

} // namespace

namespace kytyp::host {
namespace {

// ---- Parameters ----

class DefParamManager final : public ServiceBase<IKyDefParamManager, &IID_IKyDefParamManager> {
public:
  HRESULT getParam(KYRVariant& value, int id, DWORD flags, DWORD reserved) override {
    // Recorded before the lookup, so a read that fails is in the call log too. The flags and the
    // reserved word are only logged and do not change the result.
    Record("IKyDefParamManager::getParam", {ArgInt(id), ArgHex(flags), ArgHex(reserved)});
    return LookupParam(id, value) ? S_OK : E_FAIL;
  }
  HRESULT setParam(int id, const KYRVariant& value, DWORD flags) override {
    Record("IKyDefParamManager::setParam", {ArgInt(id), ArgVariant(value), ArgHex(flags)});
    // The write can be refused: each sink is asked first, and the failure code of the one that
    // objects becomes the result here.
    return SetParamThroughSinks(id, value);
  }
  // Accepts a stored bool as it is and a stored int by its truth value, so 2 reads as true and 0
  // as false. A double or a string gives E_FAIL and leaves *value untouched, as does an unknown
  // id.
  HRESULT getParamBool(int id, bool* value, DWORD flags, DWORD reserved) override {
    Record("IKyDefParamManager::getParamBool", {ArgInt(id), ArgHex(flags), ArgHex(reserved)});
    KYRVariant stored;
    if (!value || !LookupParam(id, stored))
      return E_FAIL;
    if (stored.GetType() == KYRVT_BOOL)
      *value = stored.GetBool();
    else if (stored.GetType() == KYRVT_INT)
      *value = stored.GetInt() != 0;
    else
      return E_FAIL;
    return S_OK;
  }
  // Stricter than the bool and double readers: the stored type must be exactly int. A stored bool
  // or a stored 3.0 gives E_FAIL instead of being converted.
  HRESULT getParamInt(int id, int* value, DWORD flags, DWORD reserved) override {
    Record("IKyDefParamManager::getParamInt", {ArgInt(id), ArgHex(flags), ArgHex(reserved)});
    KYRVariant stored;
    if (!value || !LookupParam(id, stored) || stored.GetType() != KYRVT_INT)
      return E_FAIL;
    *value = stored.GetInt();
    return S_OK;
  }
  // Widens a stored int, so 3 reads as 3.0. A bool or a string is not converted and gives E_FAIL.
  HRESULT getParamDouble(int id, double* value, DWORD flags, DWORD reserved) override {
    Record("IKyDefParamManager::getParamDouble", {ArgInt(id), ArgHex(flags), ArgHex(reserved)});
    KYRVariant stored;
    if (!value || !LookupParam(id, stored))
      return E_FAIL;
    if (stored.GetType() == KYRVT_DOUBLE)
      *value = stored.GetDouble();
    else if (stored.GetType() == KYRVT_INT)
      *value = stored.GetInt();
    else
      return E_FAIL;
    return S_OK;
  }
  // Only a stored string is returned; a number is not formatted as text but gives E_FAIL.
  HRESULT getParamText(int id, KyrStringW* value, DWORD flags, DWORD reserved) override {
    Record("IKyDefParamManager::getParamText", {ArgInt(id), ArgHex(flags), ArgHex(reserved)});
    KYRVariant stored;
    if (!value || !LookupParam(id, stored) || stored.GetType() != KYRVT_STRING)
      return E_FAIL;
    *value = stored.ToString();
    return S_OK;
  }
  int editParamPage(HWND parent, const WCHAR* pageId, DWORD reserved) override {
    Record("IKyDefParamManager::editParamPage", {ArgPointer(parent), ArgText(pageId), ArgHex(reserved)});
    // No page is opened here. The result comes from the prepared dialog answer, and with none at
    // hand the caller sees the same as if the user had cancelled.
    const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
    return answer ? answer->value : IDCANCEL;
  }
};

// ---- Native gate ----

class NativeGate final : public ServiceBase<IKyNativeGate, &IID_IKyNativeGate> {
public:
  DWORD getNativeVersion() override {
    Record("IKyNativeGate::getNativeVersion", {});
    return GetState().setup.nativeVersion;
  }
  // Only leaves a record; no entity changes and the result is always S_OK.
  HRESULT updateNativeEntity(const kyrWorkID& id, int mode) override {
    Record("IKyNativeGate::updateNativeEntity", {CallArg::WorkId(id), ArgInt(mode)});
    return S_OK;
  }
  HRESULT getCurrentDocumentId(kyrWorkID* id) override {
    Record("IKyNativeGate::getCurrentDocumentId", {});
    if (!id)
      return E_POINTER;
    *id = GetState().nativeCurrentDocument;
    return S_OK;
  }
  HRESULT getNativeHandle(IUnknown** out, const kyrWorkID& owner) override {
    Record("IKyNativeGate::getNativeHandle", {CallArg::WorkId(owner)});
    // Checked before the object is made, because without a place to store it nobody could release
    // it.
    if (!out)
      return E_POINTER;
    *out = NewObjectInfoSource(owner);
    // A null from NewObjectInfoSource turns into E_FAIL, so on S_OK the caller can rely on *out
    // being set.
    return *out ? S_OK : E_FAIL;
  }
  HRESULT convertEntity(const kyrWorkIDArray& ids, const KyConvertOptions& options) override {
    // The ids go into the log as one argument: two ids give "[first second]" with a single blank
    // between them, and an empty array gives "[]". Nothing is converted.
    std::u16string list = u"[";
    for (int i = 0; i < ids.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
    Record("IKyNativeGate::convertEntity", {list + u"]", ArgText(options.text1), ArgText(options.text2),
                                            ArgDouble(options.scale), ArgInt(options.value), ArgHex(options.flags)});
    return S_OK;
  }
  HRESULT setBatchMode(bool on) override {
    Record("IKyNativeGate::setBatchMode", {ArgInt(on)});
    return S_OK;
  }
};

// ---- Database browser ----

class DbNode final : public Counted<IKyDbNode, &IID_IKyDbNode> {
public:
  // Holds copies of the name and the id, so the node stays usable when the browser's node list
  // changes or the host is reset while a caller still has it.
  DbNode(std::u16string name, const DbId& id) : m_name(std::move(name)), m_id(id) {}

  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = m_name.c_str();
    return S_OK;
  }
  HRESULT getId(DbId* id) override {
    if (!id)
      return E_POINTER;
    *id = m_id;
    return S_OK;
  }

private:
  // Private, so outside code can neither put a node on the stack nor delete it directly; nodes are
  // made with new.
  ~DbNode() = default;
  std::u16string m_name;
  DbId m_id;
};

// Serves nodes from several sources of the state and of the database. A node made here is a new
// object on each call, so two opens of the same entry give different pointers; compare the ids,
// not the addresses.
class Browser final : public ServiceBase<IKyBrowser, &IID_IKyBrowser> {
public:
  // Matches the whole name exactly and takes the first hit. A null or unknown name gives null, so
  // callers must check the result.
  IKyDbNode* openNodeByName(const WCHAR* name, DWORD flags) override {
    Record("IKyBrowser::openNodeByName", {ArgText(name), ArgHex(flags)});
    if (!name)
      return nullptr;
    for (const auto& [nodeName, id] : GetState().browserNodes)
      if (nodeName == name)
        return new DbNode(nodeName, id);
    return nullptr;
  }
  IKyDbNode* openNodeById(IKyDbNode* parent, const DbId& id, DWORD flags) override {
    Record("IKyBrowser::openNodeById", {ArgPointer(parent), CallArg::Double(id.AsDouble()), CallArg::Hex(flags)});
    // With kKyOpenLinked set the links are followed first and the id at their end is opened;
    // otherwise the id itself is. The log line above holds the id as passed, and the parent has no
    // influence on the search.
    return OpenAny((flags & kKyOpenLinked) ? FollowDbLinks(id) : id);
  }
  IKyDbFolder* openPath(const WCHAR* path, DWORD reserved1, DWORD reserved2) override {
    Record("IKyBrowser::openPath", {ArgText(path), ArgHex(reserved1), ArgHex(reserved2)});
    return OpenDbFolder(path);
  }
  IKyDbNode* openNodeByHandle(int handle) override {
    Record("IKyBrowser::openNodeByHandle", {ArgInt(handle)});
    return OpenDbFolderByHandle(handle);
  }
  // Plays the part of a selection dialog: each call uses up one prepared answer, a list of ids,
  // and appends the nodes it can open to chosen without clearing it first. For an answer of two
  // ids of which one opens, one node is added and the result is S_OK. If none opens, or no answer
  // is left, the result is S_FALSE.
  HRESULT openNodeByName(BrowserRequest* request, KyrArray<IKyDbNode*>* chosen) override {
    Record("IKyBrowser::openNodeByName", {request ? u"kind " + ArgInt(request->m_folder.m_nKind) : u"null",
                                          request ? u"class " + ArgInt(request->m_folder.m_nFlags) : u"null"});
    // Tested before the queue is touched, so a call with a null argument does not use up an answer
    // meant for the next one.
    if (!request || !chosen)
      return E_POINTER;
    std::deque<std::vector<DbId>>& answers = GetState().browseAnswers;
    if (answers.empty())
      return S_FALSE;
    // Has to be a copy: pop_front destroys the element that a reference would point to.
    const std::vector<DbId> answer = answers.front();
    answers.pop_front();
    bool any = false;
    for (const DbId& id : answer)
      if (IKyDbNode* node = OpenAny(id)) {
        chosen->Add(node);
        any = true;
      }
    return any ? S_OK : S_FALSE;
  }
  HRESULT linkNodes(IKyDbNode* entry, IKyDbNode* node) override {
    DbId own;
    DbId target;
    // Both ids are read before anything can return, so the record shows what was asked for even
    // when the call then fails. A node that is null or gives no id is logged as null.
    const bool entryKnown = entry && SUCCEEDED(entry->getId(&own));
    const bool identified = node && SUCCEEDED(node->getId(&target));
    Record("IKyBrowser::linkNodes", {entryKnown ? CallArg::Hex(own.AsBits()) : CallArg(u"null"),
                                     identified ? CallArg::Hex(target.AsBits()) : CallArg(u"null")});
    // A failure set up for this call comes before the argument checks, so it is returned even when
    // the arguments are null.
    if (const HRESULT failure = TakeCallFailure("IKyBrowser::linkNodes"); FAILED(failure))
      return failure;
    if (!entry || !node)
      return E_POINTER;
    // A node without an id cannot be the target of a link, so target is not used past this point
    // unless getId has filled it.
    if (!identified)
      return E_INVALIDARG;
    KyrStringW name;
    node->getName(&name);
    KyrStringW text;
    IDBElement* element = nullptr;
    // Only some nodes also offer IDBElement. For the others text stays empty and the link is still
    // made with the name alone.
    if (SUCCEEDED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) && element) {
      element->getText(&text);
      // Gives back the reference that QueryInterface added; the node itself remains the caller's.
      element->Release();
    }
    return LinkDbEntry(entry, target, ToU16(static_cast<const WCHAR*>(name)), ToU16(static_cast<const WCHAR*>(text)));
  }
  HRESULT removeNode(IKyDbNode* node) override {
    DbId id;
    const bool identified = node && SUCCEEDED(node->getId(&id));
    Record("IKyBrowser::removeNode", {identified ? CallArg::Hex(id.AsBits()) : CallArg(u"null")});
    if (const HRESULT failure = TakeCallFailure("IKyBrowser::removeNode"); FAILED(failure))
      return failure;
    if (!node)
      return E_POINTER;
    // The && binds tighter than the ?:, so a node without an id gives E_FAIL and RemoveDbElement
    // is not called for it.
    return identified && RemoveDbElement(id.AsBits()) ? S_OK : E_FAIL;
  }

private:
  // Any node of the database by its own id, without recording a call.
  static IKyDbNode* OpenAny(const DbId& id) {
    // The order decides when more than one source knows an id: objects first, then table nodes,
    // folders, and last the plain browser nodes. The first source that answers ends the search.
    if (IKyDbNode* object = OpenDbObject(id))
      return object;
    if (IKyDbNode* node = OpenDbTableNode(id))
      return node;
    if (IKyDbFolder* folder = OpenDbFolderById(id))
      return folder;
    for (const auto& [nodeName, nodeId] : GetState().browserNodes)
      if (nodeId == id)
        return new DbNode(nodeName, nodeId);
    return nullptr;
  }
};

// ---- 3D server ----

class Server3d final : public ServiceBase<IKy3dServer, &IID_IKy3dServer> {
public:
  // An array is known by its address, not by its contents, and only the pointer is kept. The
  // caller must therefore hide it with the same object, still at the same address. transients and
  // transientIds are parallel: the id at index i belongs to the array at index i.
  HRESULT showTransient(const kyrGeomEntArray& geometry, kyrWorkID* id) override {
    Record("IKy3dServer::showTransient", {ArgInt(geometry.GetSize())});
    auto& transients = GetState().transients;
    auto& ids = GetState().transientIds;
    const kyrWorkID shown = kyrGenerateWorkID();
    const auto it = std::find(transients.begin(), transients.end(), &geometry);
    if (it == transients.end()) {
      transients.push_back(&geometry);
      ids.push_back(shown);
    } else {
      // Showing an array again keeps its one entry but gives it the new id. The id from the
      // earlier call is then no longer found, and hiding by it gives S_FALSE.
      ids[static_cast<size_t>(it - transients.begin())] = shown;
    }
    if (id)
      *id = shown;
    return S_OK;
  }
  HRESULT hideTransient(const kyrWorkID& id) override {
    Record("IKy3dServer::hideTransient", {CallArg::WorkId(id)});
    auto& ids = GetState().transientIds;
    const auto it = std::find(ids.begin(), ids.end(), id);
    // A null id is turned away even if the list should hold one. Hiding something that is not
    // shown is not an error but S_FALSE.
    if (kyrIsNullWorkID(id) || it == ids.end())
      return S_FALSE;
    Forget(static_cast<size_t>(it - ids.begin()));
    return S_OK;
  }
  HRESULT hideTransient(const kyrGeomEntArray& geometry) override {
    Record("IKy3dServer::hideTransient", {ArgInt(geometry.GetSize())});
    auto& transients = GetState().transients;
    const auto it = std::find(transients.begin(), transients.end(), &geometry);
    if (it == transients.end())
      return S_FALSE;
    Forget(static_cast<size_t>(it - transients.begin()));
    return S_OK;
  }

private:
  // Removes the same index from both lists, which keeps them paired: forgetting index 1 of three
  // moves the third array and the third id to index 1 together. Erasing from one list only would
  // give all later arrays the wrong ids. The index must be in range.
  static void Forget(size_t index) {
    auto& state = GetState();
    state.transients.erase(state.transients.begin() + static_cast<std::ptrdiff_t>(index));
    state.transientIds.erase(state.transientIds.begin() + static_cast<std::ptrdiff_t>(index));
  }
};

// ---- Transactions, messages, styles, formats, 3D site ----

class TransManager final : public ServiceBase<IKyTransManager, &IID_IKyTransManager> {
public:
  HRESULT abortTransaction() override {
    Record("IKyTransManager::abortTransaction", {});
    // Reaches only the innermost open group; groups around it are left to further calls.
    return AbortInnermostUndoGroup();
  }
};

class Notificator final : public ServiceBase<IKyNotificator, &IID_IKyNotificator> {
public:
  LONGLONG addMessage(const WCHAR* text, int kind, LONGLONG parent, IKyNotifyReactor* sink, DWORD reserved) override {
    Record("IKyNotificator::addMessage",
           {ArgText(text), ArgInt(kind), ArgInt(parent), ArgPointer(sink), ArgHex(reserved)});
    GetState().messages.push_back(HostMessage{"notice", kind, ToU16(text)});
    // Every message takes a number from the counter, with or without a sink, so a handle is not
    // reused until the state is replaced.
    const LONGLONG handle = GetState().nextMessageHandle++;
    // Beside the sink, the first pointer-sized word of its object is stored; in the usual Windows
    // layout that is the pointer to its virtual function table. The sink must be a live object at
    // this point, since the word is read from it.
    if (sink)
      GetState().messageReactors[handle] = {sink, *reinterpret_cast<void* const*>(sink)};
    return handle;
  }
};

class StyleManager final : public ServiceBase<IKyStyleManager, &IID_IKyStyleManager> {
public:
  int getCurrentStandard() override {
    Record("IKyStyleManager::getCurrentStandard", {});
    return GetState().setup.currentStandard;
  }
  IXMLDOMNode* getStylesNode(int flags) override {
    Record("IKyStyleManager::getStylesNode", {ArgHex(static_cast<DWORD>(flags))});
    // Follows the same setup value as getCurrentStandard, so the two agree. The flags are only
    // logged.
    return StylesNodeOf(GetState().setup.currentStandard);
  }
  HRESULT getTextStyle(const WCHAR* name, IKyTextStyle** out) override {
    Record("IKyStyleManager::getTextStyle", {ArgText(name)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // A null name means the current text style. An empty name does not: it is looked up as it
    // stands.
    const std::u16string wanted = name ? ToU16(name) : GetState().currentTextStyle;
    // Looks up with find, so asking for an unknown style does not create it. *out is already null
    // when E_FAIL is returned.
    const auto found = GetState().textStyles.find(wanted);
    if (found == GetState().textStyles.end())
      return E_FAIL;
    *out = new TextStyle(found->second);
    return S_OK;
  }
  HRESULT createTextStyle(const WCHAR* name, IKyTextStyle** out) override {
    Record("IKyStyleManager::createTextStyle", {ArgText(name)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // Unlike in getTextStyle, a null name does not stand for the current style here, because the
    // new entry needs a name to be stored under.
    if (!name || !*name)
      return E_INVALIDARG;
    // emplace leaves an existing entry alone, so creating a style twice returns it with the width
    // factor it already has; only a new name gets 1.0. The returned object holds a copy of the
    // factor.
    const auto made = GetState().textStyles.emplace(ToU16(name), 1.0).first;
    *out = new TextStyle(made->second);
    return S_OK;
  }
  // No choice is offered: the current style counts as the selected one, and the state does not
  // change.
  HRESULT selectTextStyle(KyrStringW* name, int flags) override {
    Record("IKyStyleManager::selectTextStyle", {ArgInt(flags)});
    if (!name)
      return E_POINTER;
    *name = KyrStringW(GetState().currentTextStyle.c_str());
    return S_OK;
  }
  HRESULT getTextStyleNames(KyrArray<KyrStringW>& names) override {
    Record("IKyStyleManager::getTextStyleNames", {});
    // Emptied first, so names from an earlier call with the same array do not pile up.
    names.RemoveAll();
    for (const auto& style : GetState().textStyles)
      names.Add(KyrStringW(style.first.c_str()));
    return S_OK;
  }
  double getTextHeight(int kind) override {
    Record("IKyStyleManager::getTextHeight", {ArgInt(kind)});
    // One height serves every kind; the kind only shows in the log.
    return GetState().tableTextHeight;
  }
  // Computed from the arguments so that each small pair gives a number of its own: kind 2 with
  // code 3 gives 3012 here and 3022 from getTableMetricB. A caller that mixes up the two metrics
  // or their arguments gets a visibly different value.
  int getTableMetricA(int kind, int code) override {
    Record("IKyStyleManager::getTableMetricA", {ArgInt(kind), ArgInt(code)});
    return 1000 * code + 10 + kind;
  }
  int getTableMetricB(int kind, int code) override {
    Record("IKyStyleManager::getTableMetricB", {ArgInt(kind), ArgInt(code)});
    return 1000 * code + 20 + kind;
  }

private:
  // A text style by the stand-in's one metric (KyManagers.h).
  class TextStyle final : public Counted<IKyTextStyle, &IID_IKyTextStyle> {
  public:
    explicit TextStyle(double widthFactor) : m_widthFactor(widthFactor) {}
    double getWidthFactor() override { return m_widthFactor; }
    // Counts UTF-16 units up to the terminator or up to length, whichever comes first; a negative
    // length means the whole text and a null text has width 0. At the initial height 2.5 and
    // factor 1.0, "abc" is 7.5 times kKyTextAdvance wide, and with length 2 it is 5 times.
    double getTextWidth(const WCHAR* text, int length) override {
      Record("IKyTextStyle::getTextWidth", {ArgInt(length)});
      size_t count = 0;
      for (const WCHAR* at = text; at && *at && (length < 0 || count < static_cast<size_t>(length)); ++at)
        ++count;
      return static_cast<double>(count) * kKyTextAdvance * m_height * m_widthFactor;
    }
    // Takes any value unchecked. Widths asked for afterwards scale with it, while the stored style
    // and other objects of the same style are not affected.
    HRESULT setHeight(double height) override {
      m_height = height;
      return S_OK;
    }
    // The font is logged but does not enter getTextWidth, so measured widths are the same for
    // every face.
    HRESULT setFont(const WCHAR* face, int first, int second, int third, int fourth) override {
      Record("IKyTextStyle::setFont", {ArgText(face), ArgInt(first), ArgInt(second), ArgInt(third), ArgInt(fourth)});
      return face ? S_OK : E_POINTER;
    }

  private:
    double m_widthFactor;
    double m_height = 2.5;
  };
};

class Site3d final : public ServiceBase<IKy3dSite, &IID_IKy3dSite> {
public:
  bool isAvailable() override {
    Record("IKy3dSite::isAvailable", {});
    return GetState().setup.site3dAvailable;
  }
  HRESULT getActiveAssembly(IUnknown** out) override {
    Record("IKy3dSite::getActiveAssembly", {});
    return GetActiveAssembly(out);
  }
  HRESULT convertImage(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, DWORD color, const KyGeVector3d& axis,
                       double factor, kyrGeomEntArray& entities) override {
    Record("IKy3dSite::convertImage",
           {ArgInt(outline.GetSize()), ArgHex(color),
            ArgDouble(axis.x) + u" " + ArgDouble(axis.y) + u" " + ArgDouble(axis.z), ArgDouble(factor)});
    // Cleared before the check, so after E_INVALIDARG the caller finds an empty array and not the
    // result of an earlier call.
    entities.RemoveAll();
    if (outline.GetSize() < 3)
      return E_INVALIDARG;
    // Splits the outline into a fan of triangles that all start at point 0, two fewer than there
    // are points. Five points give (0,1,2), (0,2,3) and (0,3,4). The axis and the factor do not
    // change the geometry.
    for (int i = 1; i + 1 < outline.GetSize(); ++i) {
      KyrEntityGeometry triangle;
      triangle.setTriangle(outline[0], outline[i], outline[i + 1]);
      triangle.setColor(color);
      entities.Add(triangle);
    }
    return S_OK;
  }
  HRESULT drawImage(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, const KyGeVector3d& axis, int flag,
                    double scale, IKyImage3d** out) override {
    Record("IKy3dSite::drawImage", {ArgInt(outline.GetSize()), ArgInt(flag), ArgDouble(scale)});
    // The false says that there is no axis point; the default point only fills the parameter.
    // drawImageAlongAxis takes the same route with true and the caller's point.
    return MakeImage3d(outline, false, KyGePoint3d(), axis, flag, scale, out);
  }
  HRESULT drawImageAlongAxis(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, const KyGePoint3d& axisPoint,
                             const KyGeVector3d& axis, int flag, double scale, IKyImage3d** out) override {
    Record("IKy3dSite::drawImageAlongAxis", {ArgInt(outline.GetSize()), ArgInt(flag), ArgDouble(scale)});
    return MakeImage3d(outline, true, axisPoint, axis, flag, scale, out);
  }
  HRESULT getModelObject(IKyModelObject** out) override {
    // Returns ahead of the record, so a call with a null out does not appear in the log.
    if (!out)
      return E_POINTER;
    Record("IKy3dSite::getModelObject", {});
    *out = GetState().setup.site3dAvailable ? ModelObjectService() : nullptr;
    return *out ? S_OK : E_FAIL;
  }
};

} // namespace

// Like the accessors below, it builds its one object on the first call. That lets the initialisers
// of the globals at the top use it without depending on the order of static initialisation, and
// every caller shares the same instance.
IKyDefParamManager* DefParamService() {
  static DefParamManager service;
  return &service;
}
IKyNativeGate* NativeGateService() {
  static NativeGate service;
  return &service;
}
IKyBrowser* BrowserService() {
  static Browser service;
  return &service;
}
IKy3dServer* Server3dService() {
  static Server3d service;
  return &service;
}
IKyTransManager* TransManagerService() {
  static TransManager service;
  return &service;
}
IKyStyleManager* StyleManagerService() {
  static StyleManager service;
  return &service;
}
IKyNotificator* NotificatorService() {
  static Notificator service;
  return &service;
}
IKy3dSite* Site3dService() {
  static Site3d service;
  return &service;
}

// Sets each listed global from the state: null for a service marked absent, otherwise its single
// instance. It must run again after the absent flags or fbvGate change, since the globals do not
// follow the state by themselves.
void PublishGlobals() {
  const bool* absent = GetState().absent;
  // The second argument is evaluated before the choice, so an absent service is still constructed;
  // only its pointer is held back. The flags are indexed by the number of the Service value.
  auto pick = [&](Service service, auto* object) { return absent[static_cast<int>(service)] ? nullptr : object; };
  gpKyContext = pick(Service::Context, ContextService());
  gpKyObjManager = pick(Service::ObjManager, ObjManagerService());
  gpKyDocManager = pick(Service::DocManager, DocManagerService());
  gpKyDefParamManager = pick(Service::DefParamManager, DefParamService());
  gpKyNativeGate = pick(Service::NativeGate, NativeGateService());
  gpKyBrowser = pick(Service::Browser, BrowserService());
  gp3dServer = pick(Service::Server3d, Server3dService());
  gpKyTransManager = pick(Service::TransManager, TransManagerService());
  gpKyStyleManager = pick(Service::StyleManager, StyleManagerService());
  gpKyFormatManager = pick(Service::FormatManager, FormatManagerService());
  gpKyNotificator = pick(Service::Notificator, NotificatorService());
  gp3dSite = pick(Service::Site3d, Site3dService());
  gKyDialogLayout = pick(Service::DialogLayout, DialogLayoutService());
  // Governed by a number and not by an absent flag: 0 and above publish the gate, a negative value
  // hides it.
  gpFbvGate = GetState().fbvGate >= 0 ? FbvGateService() : nullptr;
}

// A value from the document wins over the host's value for the same id; the host's is used only
// when the document has none. With neither, the result is false.
bool LookupParam(int id, KYRVariant& value) {
  if (LookupDocumentParam(id, value))
    return true;
  const auto& params = GetState().hostParams;
  // Uses find and not the [] operator, which would add an empty entry for each id that is merely
  // asked about.
  const auto it = params.find(id);
  if (it == params.end())
    return false;
  value = it->second;
  return true;
}

// Works in two rounds: first every sink is asked, then the value is stored and every sink is told.
// Nothing is stored if one refuses. With three sinks and a refusal from the second, the third is
// not asked and no one gets OnParamChanged.
HRESULT SetParamThroughSinks(int id, const KYRVariant& value) {
  // A copy: a sink may add or remove sinks while it is called.
  const std::vector<SinkInfo> sinks = GetState().sinks;
  const int key = id;
  for (const SinkInfo& sink : sinks) {
    HRESULT result = S_OK;
    // A sink can object in two ways, by its return value or through result. E_NOTIMPL as the
    // return value means it does not care, but result is still looked at.
    const HRESULT hr = sink.sink->OnParamChanging(nullptr, key, 0, &result, value);
    if (FAILED(hr) && hr != E_NOTIMPL)
      return hr;
    if (FAILED(result))
      return result;
  }
  // Writes the host's value only. If the document has its own value for this id, LookupParam goes
  // on returning that one.
  GetState().hostParams[id] = value;
  // Goes over the same copy as the first round, so a sink added meanwhile is not told of a change
  // it was not asked about.
  for (const SinkInfo& sink : sinks)
    sink.sink->OnParamChanged(nullptr, key, value);
  return S_OK;
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

HRESULT SetHostParam(int id, const KYRVariant& value) { return SetParamThroughSinks(id, value); }

// Offers the edit to the sinks one after another until one deals with it. All of them get the same
// record, so a value changed by one sink is what the next one sees. The result is 1, the outcome
// of the write, or -1 when no sink took the edit.
HRESULT EditHostParam(int id) {
  KyHostParamEvent record{id, KYRVariant(), 1};
  // Starts from the value in effect, the document's included; for an unknown id the record keeps
  // an empty variant.
  if (const std::optional<KYRVariant> current = EffectiveParam(id))
    record.value = *current;
  for (const SinkInfo& info : EventSinks()) {
    if (!info.sink)
      continue;
    const HRESULT answer = info.sink->OnHostEvent(KY_HOST_EVENT_EDIT_PARAM, reinterpret_cast<LONG_PTR>(&record),
                                                  reinterpret_cast<LONG_PTR>(HostMainWindow()));
    // Tested before the status: with this answer nothing is stored here, whatever the record says.
    if (answer == 1)
      return 1;
    // Status 0 accepts the value in the record. It takes the normal way through the sinks, so the
    // write can still be refused and that failure is returned.
    if (record.nStatus == 0)
      return SetHostParam(id, record.value);
  }
  return -1;
}

// Looks only at the host's own values, so it can differ from EffectiveParam when the document sets
// the same id. No value gives nullopt, which is distinct from a stored empty variant.
std::optional<KYRVariant> HostParam(int id) {
  const auto& params = GetState().hostParams;
  const auto it = params.find(id);
  return it == params.end() ? std::nullopt : std::optional<KYRVariant>(it->second);
}

std::optional<KYRVariant> EffectiveParam(int id) {
  KYRVariant value;
  return LookupParam(id, value) ? std::optional<KYRVariant>(value) : std::nullopt;
}

// Counts arrays shown, not the entities in them; an array shown twice counts once.
int TransientCount() { return static_cast<int>(GetState().transients.size()); }

void ResetHost() {
  // Comes first, while the state that is about to be replaced is still whole.
  ReleaseAllDocuments();
  State& state = GetState();
  const HWND window = state.mainWindow;
  // The file reader belongs to the host program, not to a session.
  DocumentFileReader reader = std::move(state.documentReader);
  // The call record keeps its room, as a take does: a run that records many calls after each
  // reset does not grow it again from nothing (fresh pages each time).
  CallLog calls = std::move(state.calls);
  calls.clear();
  // Replaces everything at once: parameters, sinks, messages, transients and prepared answers
  // return to their defaults. A new field of State is reset without further work, but one that
  // should survive must be saved above and put back below, as the window, the reader and the call
  // record are.
  state = State();
  state.mainWindow = window;
  state.documentReader = std::move(reader);
  state.calls = std::move(calls);
  ResetAssemblies();
  ResetStyleDb();
  ResetPartServices();
  ResetDbTables();
  ResetDbFolders();
  ResetPdm();
  kycore::ResetDllVersions();
  kycore::ResetProfile();
  // Has to follow the new state, since it reads the absent flags and fbvGate from it. Run earlier,
  // it would publish the globals by the old settings.
  PublishGlobals();
}

} // namespace kytyp

// Points to a string literal, valid for as long as the library is loaded; the caller must not free
// it.
KYTYP_API const WCHAR* KyGetUnplottedLayerName() { return u"NoPlot"; }
