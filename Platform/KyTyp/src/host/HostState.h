// The stand-in host's state behind the manager globals and the control API. Everything
// runs on the host's user-interface thread, as the host's own services do, so nothing
// here takes a lock; no lock is held while plug-in code runs.
#pragma once

#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <KyTableHost.h>
#include <KySpcObjectInfo.h>
#include <KyTypHost.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <deque>
#include <optional>
#include <vector>

struct IKyDbItemList;

namespace kytyp::host {

class HostDocument;

// An integer, a text or (isList) an ordered list of texts.
struct Setting {
  bool isInt = false;
  int intValue = 0;
  std::u16string text;
  bool isList = false;
  std::vector<std::u16string> list;
  bool IsText() const { return !isInt && !isList; }
};
using Section = std::map<std::u16string, Setting>;

struct Setup {
  int hostKind = 1;
  int hostType = 8192;
  DWORD hostFlags = 0;
  std::u16string appTitle = u"kyhost";
  DWORD nativeVersion = 0x10000000;
  int currentStandard = 0;
  bool site3dAvailable = false;
  bool view3dAvailable = true;           // documents of host type 8192 get a 3D view
  bool flangeSerializerAvailable = true; // whether the flange-joint class can be made
  bool scaledModels = true;              // what IKyDocument::isScaledModel answers
  DWORD objManagerFlags = 0;             // what IKyObjManager::getFlags answers
  std::map<int, std::u16string> folders;
};

constexpr int kServiceCount = 13;

// One argument of a recorded call: a text made by the caller (the Arg functions), or a number
// or an id kept as it is and written as ArgDouble, ArgHex, ArgInt or ArgWorkId writes it only
// when the record is read. A text or id argument refers to the caller's, which must outlive
// the Record call (a temporary of the call's expression does).
class CallArg {
public:
  enum class Kind : unsigned char { Text, Double, Hex, Int, WorkId };

  CallArg(const std::u16string& text) : text_(text) {}
  CallArg(std::u16string_view text) : text_(text) {}
  CallArg(const char16_t* text) : text_(text) {}
  static CallArg Double(double value) {
    CallArg arg(Kind::Double);
    arg.number_ = value;
    return arg;
  }
  static CallArg Hex(unsigned long long value) {
    CallArg arg(Kind::Hex);
    arg.bits_ = value;
    return arg;
  }
  static CallArg Int(long long value) {
    CallArg arg(Kind::Int);
    arg.bits_ = static_cast<unsigned long long>(value);
    return arg;
  }
  // Written as ArgWorkId writes it.
  static CallArg WorkId(const kyrWorkID& id) {
    CallArg arg(Kind::WorkId);
    arg.id_ = &id;
    return arg;
  }

  Kind kind() const { return kind_; }
  std::u16string_view text() const { return text_; }
  double number() const { return number_; }
  unsigned long long bits() const { return bits_; }
  const kyrWorkID& id() const { return *id_; }

private:
  explicit CallArg(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::Text;
  std::u16string_view text_;
  double number_ = 0.0;
  unsigned long long bits_ = 0;
  const kyrWorkID* id_ = nullptr;
};

// The record of host calls, kept compact: a host read of a large database records thousands
// of calls, and the record must not cost more than the work it records. Call names are kept
// once per process; argument texts go one after another into one buffer; numbers are kept
// raw and written when the record is read. Reading gives the HostCall texts recording them
// as texts would have given.
class CallLog {
public:
  void Add(const char* call, std::initializer_list<CallArg> args);
  void Add(const std::string& call, const std::vector<std::u16string>& args);
  size_t size() const { return entries_.size(); }
  HostCall At(size_t i) const;
  std::vector<HostCall> All() const;
  // Calls dropped since the last clear to keep the record within kHostCallCap.
  std::uint64_t dropped() const { return dropped_; }
  // Forgets the calls and keeps the room.
  void clear();

private:
  struct Entry {
    std::uint32_t name;
    std::uint32_t firstArg;
    std::uint32_t argCount;
  };
  struct Arg {
    CallArg::Kind kind;
    std::uint32_t length;  // of a text
    std::uint64_t payload; // a text's offset in texts_, an id's index in ids_, or the number's bits
  };
  void AddText(std::u16string_view text);
  // Past kHostCallCap calls, drops the earliest.
  void Bound();

  std::vector<Entry> entries_;
  std::uint64_t dropped_ = 0;
  std::vector<Arg> args_;
  std::u16string texts_;
  std::vector<kyrWorkID> ids_;
};

struct State {
  CallLog calls;
  std::vector<HostMessage> messages;
  std::vector<std::u16string> prompts;
  Setup setup;
  HWND mainWindow = nullptr;
  bool absent[kServiceCount] = {};

  std::vector<CommandInfo> commands;
  std::vector<ClassInfo> classes;
  std::vector<SinkInfo> sinks;
  std::vector<CalculatorEntry> calculators;
  std::map<int, KYRVariant> hostParams;
  std::map<std::u16string, Section> settings;
  std::vector<std::pair<std::u16string, DbId>> browserNodes;
  std::deque<std::vector<DbId>> browseAnswers;           // the user's choices in the browser; none: cancelled
  std::deque<std::optional<FlangeAnswer>> flangeAnswers; // the flange-joint editor's; none: cancelled
  std::vector<MeasureCall> measureCalls;                 // IKyContext::evaluate, in order
  int fbvGate = -1;                                      // -1 absent, 0 not connected, 1 connected
  std::deque<std::optional<FbvItemAnswer>> fbvAnswers;   // the user's picks in the PDM gateway
  std::vector<const kyrGeomEntArray*> transients;
  std::vector<kyrWorkID> transientIds; // the id each transient was last shown under
  LONGLONG nextMessageHandle = 1;
  // The reactor of each message of the list that has one, by handle (no reference: a reactor
  // lives as long as its plug-in, and ForgetModule drops those of a plug-in that goes).
  // A message's reactor and its virtual table, read when the message was added: a plug-in
  // that unloads may have freed its reactor by then, and the table still tells its module.
  struct MessageReactor {
    IKyNotifyReactor* reactor = nullptr;
    const void* table = nullptr;
  };
  std::map<LONGLONG, MessageReactor> messageReactors;
  unsigned previewEntityCount = 0; // the ids of preview entities are numbered
  unsigned view3dIdCount = 0;      // the ids of 3D views and their arrays are numbered
  int modalDepth = 0;              // enterModalDialog less leaveModalDialog
  // The commands running now (RunCommand's, outermost first) after those the test set.
  std::vector<std::u16string> runningCommands;
  std::vector<kyrWorkID> inOperation;

  // Open documents in the order they were opened; each holds one reference.
  std::vector<HostDocument*> documents;
  HostDocument* active = nullptr;
  // What IKyDocManager::openDocument reads files with; the native gate's current document.
  DocumentFileReader documentReader;
  kyrWorkID nativeCurrentDocument;
  // The 3D platform's object lists by owner.
  std::vector<std::pair<kyrWorkID, ObjectInfoList>> objectInfo;
  // The table templates of the host's database by node id, as SetTableTemplate took them.
  std::map<ULONGLONG, TableGrid> tableGrids;
  double tableTextHeight = 2.5;
  // The text styles by name (their width factors) and the current one's name.
  std::map<std::u16string, double> textStyles{{u"Standard", 1.0}, {u"Arial", 1.0}, {u"GOST 2.304 type A", 0.8}};
  std::u16string currentTextStyle = u"Standard";
  // Whether previews refuse to bind their entities again (IKyPreview::rebind).
  bool previewRebindRefused = false;
  bool settingsSectionsRefused = false;
  unsigned previewCount = 0; // the previews' own ids are numbered
  // The bridge's byte (KYR4I.h) at each erasure of a preview entity; -1 without the bridge.
  std::vector<int> previewEraseBytes;
  // Host inputs in a row that found nothing queued.
  int runOutsInARow = 0;
};

// The one state of the process (never destroyed: plug-in objects in documents must not
// be released after their code is gone).
State& GetState();

// Records a call of a host service.
void Record(const char* call, std::initializer_list<CallArg> args);

// A host input found nothing queued: "input ran out" is recorded and each visible top-level
// window is sent WM_CLOSE once; the 100th in a row throws InputExhausted. The caller then
// answers cancelled.
void InputRanOut();
// The previews as `preview print` shows them, into the host's messages (printed as they stand).
void PrintPreviews();
// Notes an answer the input did not take (a pick it refused, a text or keyword it ignored), naming
// the prompt it was given at: "WHAT (prompt "PROMPT")".
void NoteNotTaken(const std::u16string& what, const std::u16string& prompt);

std::u16string ToU16(const WCHAR* text);
// A module token as the file stem of the module loaded there ("module:Ductora"), so that
// records do not depend on load addresses.
std::u16string ArgToken(ULONGLONG token);
std::u16string ArgWorkId(const kyrWorkID& id);

// The QueryInterface, AddRef and Release of a service of one interface (static; its AddRef
// and Release keep no count).
template <class I, const IID* piid> class ServiceBase : public I {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = (iid == IID_IUnknown || iid == *piid) ? static_cast<I*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// IUnknown for a heap object of one interface I, made with one reference; the last Release
// deletes it.
template <class I, const IID* piid> class Counted : public I {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == *piid) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

protected:
  virtual ~Counted() = default;

private:
  ULONG m_refs = 1;
};

// The services' objects (static; their AddRef and Release keep no count).
IKyContext* ContextService();
IKyObjManager* ObjManagerService();
IKyDocManager* DocManagerService();
IKyDefParamManager* DefParamService();
IKyNativeGate* NativeGateService();
// A new object-list source over the owner's list (one reference); null when it has none.
IUnknown* NewObjectInfoSource(const kyrWorkID& owner);
// A new progress indicator (one reference).
IKyProgress* NewProgress();
IKyBrowser* BrowserService();
IKy3dServer* Server3dService();
IKyTransManager* TransManagerService();
IKyStyleManager* StyleManagerService();
IKyFormatManager* FormatManagerService();
IKyPrjManager* PrjManagerService();
IKyNotificator* NotificatorService();
IKy3dSite* Site3dService();
// The preview view (CLSID_KyPreviewView), the model object and a 3D image (KyPreviewView.h).
HRESULT CreatePreviewView(IKyObject** out);
IKyModelObject* ModelObjectService();
HRESULT MakeImage3d(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, bool revolved,
                    const KyGePoint3d& axisPoint, const KyGeVector3d& axis, int flag, double scale, IKyImage3d** out);
IFbvGate* FbvGateService(); // FbvGate.cpp

IKyDialogLayout* DialogLayoutService();

// Sets the globals from the absent flags.
void PublishGlobals();

// Documents (Objects.cpp).
// kyGetHostRecord's body.
HRESULT kyGetHostRecordImpl(IKyObject* object, IKyHostRecord** out);
HostDocument* FindDocument(const kyrWorkID& id);
void ReleaseAllDocuments();
// The active document's own value of a parameter.
bool LookupDocumentParam(int id, KYRVariant& value);
// The calculator registry's host class.
HRESULT CreateCalculatorRegistry(IKyObject** out);
// The host's text object (KyTextBuilder.h).
HRESULT CreateTextBuilder(IKyObject** out);
// The host's flange-joint object (KyFlangeData.h); REGDB_E_CLASSNOTREG while made absent.
HRESULT CreateFlangeJoint(IKyObject** out);
// The host's connection service (KyConnectionService.h).
HRESULT CreateConnectionService(IKyObject** out);
// The host's table object (KyTable.h); whether an object is one.
HRESULT CreateTable(IKyObject** out);
bool IsHostTable(IKyObject* object);
// A host table's stored state (its grid, place and properties) and a table made from it under its
// id; false (with the problem) for bytes that are no sound table state.
bool SaveHostTable(IKyObject* table, std::vector<BYTE>& bytes);
IKyObject* LoadHostTable(const kyrWorkID& id, const std::vector<BYTE>& bytes, std::u16string& problem);
// The id an object has in an open document; the null id when no document holds it.
kyrWorkID StoredIdOf(IKyObject* object);
// Whether the active document holds an analysis of that id.
bool IsAnalysisId(const kyrWorkID& id);
// The PDM gateway, its file object and the document tree (Pdm.cpp): whether an id is one of
// theirs, a new object (REGDB_E_CLASSNOTREG while its class is made unknown), and the empty store.
bool IsPdmClass(const CLSID& classId);
HRESULT CreatePdmObject(const CLSID& classId, IKyObject** out);
void ResetPdm();
// The set storage's host class (SetStorage.cpp).
HRESULT CreateSetStorage(IKyObject** out);
// The undo group's host class (UndoGroup.cpp), and the snapshots it keeps of the active
// document (Objects.cpp): taken at begin (null without a document), put back on a roll back
// (false when the document was closed meanwhile). IKyTransManager::abortTransaction rolls the
// innermost open group back.
HRESULT CreateUndoGroup(IKyObject** out);
// The specification objects tree (KySpecObjectsTree.h).
HRESULT CreateSpecObjectsTree(IKyObject** out);
struct DocumentSnapshot;
std::shared_ptr<DocumentSnapshot> SnapshotActiveDocument();
bool RestoreSnapshot(const DocumentSnapshot& snapshot);
HRESULT AbortInnermostUndoGroup();
// The id of the object the active document got last (preview entities left out); null when none.
kyrWorkID LastObjectId();
// The n-th object of the active document (from 1), preview entities not counted; null when
// there is none.
kyrWorkID NthObjectId(int n);

// Parameters (Services.cpp): sets a host parameter through the sinks.
HRESULT SetParamThroughSinks(int id, const KYRVariant& value);
// The active document's own value, then the host's.
bool LookupParam(int id, KYRVariant& value);

// Previews (Preview.cpp): a new preview; the erasure of a preview entity from the
// preview that holds it (false when none does); whether an object is a preview entity.
HRESULT CreatePreview(IKyPreview** out);
bool ErasePreviewEntity(IKyObject* object);
// The work id of the K-th entity (from 1) of the newest live preview; a null id when none.
kyrWorkID NewestPreviewEntityId(int number);
// What the K-th entity of the newest live preview is (its id, kind and whether it can be
// selected), for a note on a refused pick that named it; K counts the entities `preview print`
// lists, which is no id once an entity was erased.
std::string NewestPreviewEntityText(int number);
bool IsPreviewEntity(IKyObject* object);
// A new 3D view (one reference), and its lines for View3dLines.
IKy3dView* CreateView3d();
void PrintView3d(IKy3dView* view, std::vector<std::string>& lines);
// The 3D view of a document (no reference), null when it has none.
IKy3dView* DocumentView3d(HostDocument* document);
// The 3D assembly of the active document (Assembly.cpp), and the reset of every assembly.
HRESULT GetActiveAssembly(IUnknown** out);
void ResetAssemblies();
// The state a part or a sub-assembly object leaves with the active document's assembly:
// suppression (E_INVALIDARG for a part the document does not hold) and the parts a
// sub-assembly gathers (E_FAIL without an assembly, E_INVALIDARG for none or one unknown).
HRESULT SetComponentSuppressed(const kyrWorkID& part, bool suppressed);
// The parts wait with the object (not held) until the next regenerateAll makes the
// sub-assembly (MakeSubAssemblies); a sub-assembly made already takes them at once. The
// object's destruction drops what waits (DropPendingSubAssembly).
HRESULT SetSubAssemblyParts(IKyObject* object, const kyrWorkID& subAssembly, const kyrWorkIDArray& parts);
void DropPendingSubAssembly(const kyrWorkID& id);
// IKyObjManager::regenerateAll: each waiting sub-assembly whose "subasm" text names a
// registered holder, and whose parts are all there, joins the assembly; its holder gets the
// object, its file is written beside the document. The others wait on.
void MakeSubAssemblies();
// A new id of the assembly's numbering (the same every run of a session).
kyrWorkID NewAssemblyId();
// A document's assembly as its file keeps it, and that state given to a document's assembly
// (replacing what the run held under its id); the numbering goes on past the image's last id.
AssemblyImage DocumentAssembly(const kyrWorkID& document);
// False, nothing taken, for an image AssemblyImageFault refuses.
bool SetDocumentAssembly(const kyrWorkID& document, const AssemblyImage& image);
// Drops a sub-assembly of the active document's assembly; false when it has none of that id.
bool ForgetSubAssembly(const kyrWorkID& id);
// The live objects of the active document in document order (no references); empty without one.
std::vector<std::pair<kyrWorkID, IKyObject*>> ActiveDocumentObjects();
// The live object of the first entry of that id in the active document (no reference), found
// through the document's index; null when that entry has none or there is no such entry.
IKyObject* FirstActiveObject(const kyrWorkID& id);
// Window settings (WindowSettings.cpp): a window's placement and a list's column widths as
// the texts the host keeps, and back onto the window (S_OK; S_FALSE, nothing changed, for a
// text that is not sound or does not fit the window).
std::u16string PlacementText(HWND window);
HRESULT ApplyPlacement(HWND window, const std::u16string& text);
std::u16string ColumnsText(HWND list);
HRESULT ApplyColumns(HWND list, const std::u16string& text);
// A text or integer of a settings section; null when there is none.
const Setting* FindSetting(const std::u16string& section, const WCHAR* name);

// The styles object of the host database with that id (with a reference), or null; the
// Styles element of a drafting standard (with a reference), or null; the database and the
// standards back to their start (StyleDb.cpp).
IKyDbNode* OpenDbObject(const DbId& id);
IXMLDOMNode* StylesNodeOf(int standard);
void ResetStyleDb();
// The node with a table of that id (with a reference), or null; every table forgotten
// (DbTables.cpp).
// The node of a database element: one with a table, an element of a folder, or both.
IKyDbNode* OpenDbTableNode(const DbId& id);
void ResetDbTables();
// What a number written into a parameter of that name meets in the node's table: no column
// of that name, the first row whose cell in that column holds the number within 1e-4 (its
// named cells given), or no such row.
enum class TableRowMatch { NoColumn, Row, NoRow };
TableRowMatch FindDbTableRow(ULONGLONG id, const std::u16string& column, double value,
                             std::vector<std::pair<std::u16string, DbCell>>& cells);
// Folders and their elements (DbFolders.cpp).
const DbElementImage* FindDbElement(ULONGLONG id);
IKyDbFolder* OpenDbFolder(const WCHAR* path);
// The folder whose id that is (a folder's id is fixed by its path).
IKyDbFolder* OpenDbFolderById(const DbId& id);
// The folder that IKyDbNode::getHandle answered this handle, or null when it is gone.
IKyDbFolder* OpenDbFolderByHandle(int handle);
void ResetDbFolders();
// Links a new folder entry (IKyDbFolder::createNode) to the node of that id, taking its name
// and text; E_INVALIDARG for any other node or an entry stored already.
HRESULT LinkDbEntry(IKyDbNode* entry, const DbId& node, std::u16string name, std::u16string text);
// The node a linked entry leads to (following links); the id itself when it is no link.
DbId FollowDbLinks(const DbId& id);
// The element's children as a list (with a reference), or null when there is no such element.
IKyDbItemList* OpenDbItems(ULONGLONG id);
// The element's template parameter set, or null when it has none.
const std::vector<ParamImage>* FindDbElementParams(ULONGLONG id);

// The measuring object of the drawing target (DrawTarget.cpp), with one reference.
IKyObject* NewTextMeasure();

// Whether code at address lies in module.
bool InModule(const void* address, HMODULE module);

} // namespace kytyp::host
