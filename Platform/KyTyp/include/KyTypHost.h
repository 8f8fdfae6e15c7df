// What the stand-in host application and the tests reach of the type library beyond
// the plug-ins' interfaces: the raw bytes of a stream (documents keep them), the
// bookkeeping of the streams made, and the control of the host's services (KyManagers.h):
// the calls they recorded, what the user was shown, the answers the user gives, and the
// documents, settings, parameters, commands and classes the host keeps. Not for plug-in
// code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include <KYRVariant.h>
#include <KyDrawTarget.h>
#include <KyGeCircArc3d.h>
#include <KyGePoint3d.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTypApi.h>
#include <KyrStream.h>
#include <kyrWorkID.h>

class IKyEntity;

namespace kytyp {

// The whole content of stream. E_POINTER for null, E_INVALIDARG for a stream that
// kyrCreateStream did not make, E_UNEXPECTED while a written chunk is open.
KYTYP_API HRESULT StreamGetBytes(IKyrStream* stream, std::vector<BYTE>& out);
// Replaces the content of stream with size bytes of data and rewinds it.
KYTYP_API HRESULT StreamSetBytes(IKyrStream* stream, const void* data, size_t size);

// Streams made and not yet destroyed.
KYTYP_API int64_t StreamLiveCount();
// Calls of kyrCreateStream since the library loaded, failed ones included.
KYTYP_API uint64_t StreamCreateCount();
// Makes the n-th kyrCreateStream from now (1 = the next) and every later one fail
// with E_OUTOFMEMORY, until called again; 0 turns failure off.
KYTYP_API void StreamFailFromCreation(uint64_t n);

// ---------------------------------------------------------------------------------
// Recorded calls

// One call of a host service: "IKyContext::addCommand" with its arguments as texts
// (texts quoted, null pointers as null, ids braced, numbers in decimal, flags in hex).
struct HostCall {
  std::string call;
  std::vector<std::u16string> args;
  bool operator==(const HostCall&) const = default;
};
// The calls since the last clear, in order. A session that never reads them must not grow the
// record without bound: past kHostCallCap calls the earliest half is dropped, and
// HostCallsDropped says how many went since the last clear (TakeHostCalls clears).
inline constexpr size_t kHostCallCap = 250000;
KYTYP_API std::vector<HostCall> HostCalls();
KYTYP_API std::vector<HostCall> TakeHostCalls();
KYTYP_API void ClearHostCalls();
KYTYP_API uint64_t HostCallsDropped();
// For the other libraries that stand in for the host (the script parser).
KYTYP_API void RecordHostCall(std::string call, std::vector<std::u16string> args);
// "IKyContext::addCommand(\"inshnode\", 0x0)" in UTF-8.
KYTYP_API std::string FormatHostCall(const HostCall& call);

// The argument texts of the record.
KYTYP_API std::u16string ArgText(const WCHAR* text);
KYTYP_API std::u16string ArgInt(long long value);
KYTYP_API std::u16string ArgHex(unsigned long long value);
KYTYP_API std::u16string ArgDouble(double value);
KYTYP_API std::u16string ArgGuid(const GUID& id);
KYTYP_API std::u16string ArgPointer(const void* pointer);     // "null" or "ptr"
KYTYP_API std::u16string ArgVariant(const KYRVariant& value); // "type:text"

// ---------------------------------------------------------------------------------
// What the host showed besides message boxes (which the Windows layer logs)

struct HostMessage {
  std::string kind; // "log" (logMessage), "notice" (addMessage), "note" (an answer the input did not take)
  int code = 0;     // the message's kind
  std::u16string text;
};
KYTYP_API std::vector<HostMessage> HostMessages();
KYTYP_API std::vector<HostMessage> TakeHostMessages();
// What the host application itself shows (a report, say), kept with the others.
KYTYP_API void AddHostMessage(const HostMessage& message);

// ---------------------------------------------------------------------------------
// The host's set-up

// Host kind 1, type 8192 (the 3D modelling host), flags 0, title "kyhost", native
// version 0x10000000, standard 0, no 3D site at start.
KYTYP_API void SetHostKind(int kind);
KYTYP_API void SetHostType(int type);
KYTYP_API void SetHostFlags(DWORD flags);
KYTYP_API void SetAppTitle(std::u16string_view title);
// Whether documents report a scaled model (IKyDocument::isScaledModel); true at start.
KYTYP_API void SetScaledModels(bool scaled);
KYTYP_API void SetNativeVersion(DWORD version);
KYTYP_API void SetCurrentStandard(int standard);
KYTYP_API void Set3dSiteAvailable(bool available);
// Whether the host can make its flange-joint object (KyFlangeData.h); on at start.
KYTYP_API void SetFlangeSerializerAvailable(bool available);
KYTYP_API void SetFolderPath(int id, std::u16string_view path);
// The host's main window, made on first use (a window of class "KyHostMainWindow").
KYTYP_API HWND HostMainWindow();
// A node of the host database that the browser finds by name and by id.
KYTYP_API void AddBrowserNode(std::u16string_view name, const DbId& id);
// The user's next choice in the browser's choosing dialog (IKyBrowser::openNodeByName with a
// request): the node of that id, or nothing (cancelled). Without a queued choice the user
// chooses nothing.
KYTYP_API void PushBrowseAnswer(const std::optional<DbId>& node);
// The same with every node the user chose, in order (none: cancelled). A chosen id that is no
// node of the database is left out of what the browser answers.
KYTYP_API void PushBrowseAnswers(const std::vector<DbId>& nodes);
// The user's next answer in the flange-joint editor (IKyFlangeJointEditor::editFlangeJoint,
// KyFlangeData.h): the database element of the first flange, that of the second (the first's
// when none) and how many other parts the joint gets; nothing is a cancel. Without a queued
// answer the user cancels.
struct FlangeAnswer {
  DbId first;
  std::optional<DbId> second;
  int parts = 0;
};
KYTYP_API void PushFlangeAnswer(const std::optional<FlangeAnswer>& answer);
// The user's next measurement (IKyContext::evaluate): the value measured (an angle in radians),
// or nothing (cancelled). Without a queued one the input runs out and the user cancels.
KYTYP_API void PushMeasureAnswer(const std::optional<double>& value);
// One IKyContext::evaluate as the host saw it: its arguments, the top-level windows visible
// while the user measured (as kywin::VisibleTopLevelWindows names them) and the answer.
struct MeasureCall {
  std::u16string prompt;
  int kind = 0;
  int reserved = 0;
  std::vector<std::u16string> visible;
  std::optional<double> value;
};
KYTYP_API std::vector<MeasureCall> TakeMeasureCalls();
// The product data system's gateway (gpFbvGate): -1 absent (null, as at start), 0 present but not
// connected, 1 connected.
KYTYP_API void SetFbvGate(int state);
// An item the user picks in the gateway's picker (IFbvGate::selectItem): name, designation and
// attributes as (field name, value text) in order.
struct FbvItemAnswer {
  std::u16string name;
  std::u16string designation;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
};
// The user's next choice in the gateway's picker: that item, or none. Without a queued choice the
// user chooses none.
KYTYP_API void PushFbvItemAnswer(const std::optional<FbvItemAnswer>& item);
// How many answers the host's own queues still hold: the browser's choices, the flange-joint
// editor's, the gateway picker's, the part edits' and each script event's. (The windows'
// answers, the picks and the measurements wait in the Windows layer's queue.)
struct PendingHostAnswers {
  size_t browse = 0;
  size_t flange = 0;
  size_t fbvItem = 0;
  size_t partEdit = 0;
  std::map<std::u16string, size_t> scriptEvents; // by event name; events with none left out
};
KYTYP_API PendingHostAnswers PendingAnswers();

// ---------------------------------------------------------------------------------
// The host database's styles objects and the drafting standards

// One record of a styles object, as stored.
struct DbRecordImage {
  std::u16string name;
  std::u16string typeName;
  int standard = 0;
  std::u16string text;
  bool operator==(const DbRecordImage&) const = default;
};
// The host's database has a styles object under the id of the 3D modelling host
// (0x50739F31B606BC92), under the fallback id (0x4EB7C0045C6353C2) and under every UID the
// drafting standards name; AddDbObject adds another (nothing when it exists).
KYTYP_API void AddDbObject(ULONGLONG id);
// Appends a record to the object, which is made when it does not exist.
KYTYP_API void AddDbRecord(ULONGLONG id, const DbRecordImage& record);
// The object's records in order; nullopt when there is no such object.
KYTYP_API std::optional<std::vector<DbRecordImage>> DbRecords(ULONGLONG id);
// The node id of a database node, and back: the 64-bit pattern that DbId carries.
KYTYP_API DbId DbIdFromBits(ULONGLONG bits);
// ---------------------------------------------------------------------------------
// Tables of database nodes (IDBElement::getTable of the node openNodeById answers)

// One cell: a number, or a text (whose number is 0).
struct DbCell {
  bool isText = false;
  double number = 0;
  std::u16string text;
  bool operator==(const DbCell&) const = default;
};
// A node's table as stored: its name, its column count, its rows (each of that many cells) and
// the names of its columns (none, or one a column: SetDbTableColumns).
struct DbTableImage {
  ULONGLONG id = 0;
  std::u16string name;
  int columns = 0;
  std::vector<std::vector<DbCell>> rows;
  std::vector<std::u16string> columnNames;
  bool operator==(const DbTableImage&) const = default;
};
// Gives the node with that id (made when the browser has none) an empty table of 1 to
// 1000 columns; false, nothing changed, when it has a table already or the count is out
// of range.
KYTYP_API bool AddDbTable(ULONGLONG id, int columns, std::u16string_view name = u"Table");
// Appends a row; false without a table or for a row of another cell count.
KYTYP_API bool AddDbTableRow(ULONGLONG id, const std::vector<DbCell>& row);
// Names the table's columns (one name a column): the node's element then has a size table
// (IDBElement::getSizeTable) over the same rows. False without a table or for another count.
// The names are part of the table's image (DbTable, DbTables, SetDbTables).
KYTYP_API bool SetDbTableColumns(ULONGLONG id, const std::vector<std::u16string>& names);
KYTYP_API std::optional<DbTableImage> DbTable(ULONGLONG id);
// The column count of the node's table, without its rows (a row's caller needs no copy of the
// table); none without a table.
KYTYP_API std::optional<int> DbTableColumns(ULONGLONG id);
// Every table in id order.
KYTYP_API std::vector<DbTableImage> DbTables();
// Every table replaced by these (ids must differ; false, nothing changed, otherwise).
KYTYP_API bool SetDbTables(const std::vector<DbTableImage>& tables);
// The table operations a failure can be injected into.
enum class DbTableOp { Insert, Delete, Write };
// After `after` more successful calls of the operation on the node's table, the next
// `count` calls fail (insertRow -1, deleteRow false, setCell E_FAIL) and change nothing;
// count 0 turns failure off. False without a table.
KYTYP_API bool FailDbTable(ULONGLONG id, DbTableOp op, int count, int after = 0);
// ---------------------------------------------------------------------------------
// Folders of the host database and the elements they hold (IKyBrowser::openPath)

// A folder: its path of names joined by '/' (the last name is its own), its caption and
// its integer value. The browser opens a folder by id too: its id is fixed by its path.
struct DbFolderImage {
  std::u16string path;
  std::u16string caption;
  int value = 0;
  bool operator==(const DbFolderImage&) const = default;
};
// An element of a folder: its id (unique over the database), the folder's path, name,
// text, the 8-byte stamp, and the size of its picture (0 x 0 for none).
struct DbElementImage {
  ULONGLONG id = 0;
  std::u16string folder;
  std::u16string name;
  std::u16string text;
  ULONGLONG stamp = 0;
  DWORD pictureWidth = 0;
  DWORD pictureHeight = 0;
  bool operator==(const DbElementImage&) const = default;
};
// A child of an element (IDBElement::getChildren): the element's id, the item's name and
// the size of its picture (0 x 0 for none).
struct DbItemImage {
  ULONGLONG element = 0;
  std::u16string name;
  DWORD pictureWidth = 0;
  DWORD pictureHeight = 0;
  bool operator==(const DbItemImage&) const = default;
};
// Adds a folder after its parent's other children; false, nothing changed, for an empty
// name in the path, a folder that exists, or a parent that does not.
KYTYP_API bool AddDbFolder(std::u16string_view path, std::u16string_view caption, int value);
// Adds an element at the end of its folder; false for a missing folder, an id in use, or
// a picture of one size 0 and the other not (or above 4096).
KYTYP_API bool AddDbElement(const DbElementImage& element);
// A new stamp for the element; false when there is none.
KYTYP_API bool SetDbElementStamp(ULONGLONG id, ULONGLONG stamp);
// Removes the element; false when there is none.
KYTYP_API bool RemoveDbElement(ULONGLONG id);
// The id of the node an element links to (an entry made by IKyDbFolder::createNode and linked
// by IKyBrowser::linkNodes); none for an element without a link. Links live with the session:
// the database file does not keep them.
KYTYP_API std::optional<ULONGLONG> DbElementLink(ULONGLONG id);
// Adds an item after the element's other children; false, nothing changed, for a missing
// element or a picture as AddDbElement refuses it.
KYTYP_API bool AddDbItem(const DbItemImage& item);
// The items, element by element in DbElements' order.
KYTYP_API std::vector<DbItemImage> DbItems();
// Every item replaced by these; false, nothing changed, when AddDbItem would refuse one.
KYTYP_API bool SetDbItems(const std::vector<DbItemImage>& items);
// The folders, each after its parent and in its parent's order, and the elements, folder
// by folder in that order.
KYTYP_API std::vector<DbFolderImage> DbFolders();
KYTYP_API std::vector<DbElementImage> DbElements();
// Every folder and element replaced by these (as the adds would take them in order);
// false, nothing changed, when one of them would be refused.
KYTYP_API bool SetDbFolders(const std::vector<DbFolderImage>& folders, const std::vector<DbElementImage>& elements);

// The ids of the styles objects, in id order, and their records replaced.
KYTYP_API std::vector<ULONGLONG> DbObjectIds();
KYTYP_API void SetDbRecords(ULONGLONG id, const std::vector<DbRecordImage>& records);

// The drafting standards as XML text: a root element holding one element "Standard" per
// standard, with the attribute "Id" (its number) and a child element "Styles" (the node that
// getStylesNode answers); a standard whose styles are kept in the database has an element
// "Specification/SpecificationStylesObject" whose attribute "UID" is the object's id in
// hexadecimal. False, with the reason in error and the standards unchanged, for a text that is
// no such XML (a document type declaration is refused).
KYTYP_API bool SetDraftingStandards(std::u16string_view xml, std::string* error = nullptr);
// The host's own drafting standards (in force at start and after ResetHost).
KYTYP_API std::u16string BuiltInDraftingStandards();

// The services behind the globals: an absent one leaves its global null.
enum class Service {
  Context,
  ObjManager,
  DocManager,
  DefParamManager,
  NativeGate,
  Browser,
  Server3d,
  TransManager,
  StyleManager,
  FormatManager,
  Notificator,
  Site3d,
  DialogLayout, // gKyDialogLayout of the core library
};
KYTYP_API void SetServiceAbsent(Service service, bool absent);

// ---------------------------------------------------------------------------------
// Registrations

struct CommandInfo {
  std::u16string name;
  DWORD flags = 0;
  kyrCmdHandler handler = nullptr;
};
// In the order of first registration; a name registered again keeps its place.
KYTYP_API std::vector<CommandInfo> Commands();
KYTYP_API std::optional<CommandInfo> FindCommand(std::u16string_view name);
// Runs the command with the argument: its handler's call (S_OK), E_NOTIMPL for a command
// without a handler, E_INVALIDARG for an unknown name.
KYTYP_API HRESULT RunCommand(std::u16string_view name, KYRVariant& argument);
// The commands IKyContext::getRunningCommands reports as running (besides those RunCommand
// runs), such as the host's own in-place text editor "kyipedit".
KYTYP_API void SetRunningCommands(std::vector<std::u16string> names);
// The objects IKyObjManager::isInOperation names as those of the running operation.
KYTYP_API void SetObjectsInOperation(std::vector<kyrWorkID> ids);
// Tells the plug-in entities an object of the active document notifies (its host record's
// links) that it changed (kind 1) or is being erased (kind 2); false for an unknown object.
KYTYP_API bool NotifyObjectEvent(const kyrWorkID& id, int kind);
// Adds a node to a document's project tree (the first name is the section): each step is a
// name and which child of that name (from 1), made, with those before it, when missing. The
// node stands for object (unless null) and takes the properties. False for an unknown document
// or a bad path.
KYTYP_API bool AddProjectNode(const kyrWorkID& documentId, const std::vector<std::pair<std::u16string, int>>& path,
                              const kyrWorkID& object,
                              const std::vector<std::pair<std::u16string, KYRVariant>>& properties);
// The host's events to the registered sinks, as a session adds, changes and erases objects: an
// object appended to the active document; an object of it modified (leaving false: it stays in
// its document, and its state shows bit 0x10 while the sinks hear of it; true: the notice that
// it leaves, without that bit); an object (or document) erased; a host event by its code.
KYTYP_API void RaiseObjectAppended(const kyrWorkID& id);
KYTYP_API void RaiseObjectModified(const kyrWorkID& id, bool leaving);
KYTYP_API void RaiseObjectErased(IKyObject* object);
KYTYP_API void RaiseHostEvent(int code);
// A host command the user runs (IKyEventsSink::OnHostCommand with its name and flag) to every
// sink; an entity event on an object of the active document (OnEntityEvent with 0, 0) to every
// sink. The answers in the order of the sinks; nullopt for an unknown object.
KYTYP_API std::vector<HRESULT> RaiseHostCommand(std::u16string_view name, int flag);
KYTYP_API std::optional<std::vector<HRESULT>> RaiseEntityEvent(const kyrWorkID& id);
// The user selects a message of the host's message list (IKyNotificator::addMessage): its
// reactor hears of it (IKyNotifyReactor::OnNotification with the handle). nullopt for a handle
// the list does not have; false for a message without a reactor; else the reactor's answer.
KYTYP_API std::optional<bool> SelectNotification(LONGLONG handle);
// The user clears the host's message list: its messages go with their reactors, and the next
// one added is numbered 1 again. What the host showed stays in HostMessages.
KYTYP_API void ClearNotifications();
// Copies objects of a document (null: the active one) through their streams into the active
// document under new ids, tells each copy OnCopied(1), then raises host event 13. The new ids,
// in order; an id the document does not hold, or an object that does not copy, is left out.
KYTYP_API std::vector<kyrWorkID> PasteObjects(const std::vector<kyrWorkID>& ids, const kyrWorkID& from);
// What IKyObjManager::getFlags answers (bit 0x20: objects being loaded are to be converted).
KYTYP_API void SetObjManagerFlags(DWORD flags);
// Erases an object of the active document as the user does: its dependents hear of it (kind 2)
// first. False for an unknown object.
KYTYP_API bool EraseObjectNotifying(const kyrWorkID& id);
// The display factor and the redraw count of a plug-in entity's graphics object in its
// document (IKyGraphicsObject through the entity's companion); none for an entity outside a
// document or whose graphics object was never asked to change.
struct EntityDisplay {
  double factor = 1.0;
  int redraws = 0;
};
KYTYP_API std::optional<EntityDisplay> EntityDisplayState(IKyEntity* entity);

struct ClassInfo {
  CLSID classId{};
  KyClassFactory factory = nullptr;
  std::optional<std::u16string> displayName;
  std::optional<std::u16string> typeName;
  int flags = 0;
};
// The classes the plug-ins registered (the host's own classes are not listed).
KYTYP_API std::vector<ClassInfo> Classes();

struct SinkInfo {
  IKyEventsSink* sink = nullptr;
  ULONGLONG token = 0;
};
KYTYP_API std::vector<SinkInfo> EventSinks();

struct CalculatorEntry {
  std::optional<std::u16string> group;
  std::optional<std::u16string> name;
  ULONGLONG kind = 0;
  CLSID classId{};
};
KYTYP_API std::vector<CalculatorEntry> CalculatorEntries();

// How many objects of the open documents have their code in module (a plug-in's objects
// must be gone before the plug-in is).
KYTYP_API int ModuleObjectCount(HMODULE module);
// Forgets the commands, classes and event sinks whose code lies in module (the host does
// this when it unloads a plug-in, so that nothing calls into code that is gone); answers
// how many went.
KYTYP_API int ForgetModule(HMODULE module);

// ---------------------------------------------------------------------------------
// Parameters by number

// Sets the host's value as IKyDefParamManager::setParam does (the sinks may refuse it),
// without recording a call.
KYTYP_API HRESULT SetHostParam(int id, const KYRVariant& value);
// The host's parameter editor asks the event sinks in turn to edit the parameter
// (KY_HOST_EVENT_EDIT_PARAM with its current value, status 1, the main window): a sink that
// answers 1 cancels (answer 1), one that sets the status to 0 gives the new value, which is then
// set as SetHostParam sets it (answer 0, or the refusal's error). -1 when no sink took it.
KYTYP_API HRESULT EditHostParam(int id);
KYTYP_API std::optional<KYRVariant> HostParam(int id);
// What IKyDefParamManager::getParam answers (the active document's value, then the
// host's), without recording a call.
KYTYP_API std::optional<KYRVariant> EffectiveParam(int id);

// ---------------------------------------------------------------------------------
// Documents

// One named parameter of a host object, as stored.
struct ParamImage {
  std::u16string name;
  int type = 4;
  double point[3] = {0, 0, 0};
  double vector[3] = {0, 0, 0};
  double number = -0.12345;
  std::u16string text;
  int extra = 0;
  bool operator==(const ParamImage&) const = default;
};

// The fields of a part object (CLSID_KyPartObject, KyPartObject.h) beside its parameters,
// links (the connections) and extended data.
struct PartImage {
  double origin[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  double normal[3] = {0, 1, 0};
  DWORD endMarker = 0;
  std::u16string viewName;
  DWORD flags = 0;
  double scale = 1.0;
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // by rows
  // The drawing lists (IKyPartObject::getEntityGeometry and the others); documents do not
  // keep them.
  std::vector<KyrEntityGeometry> entityGeometry;
  std::vector<KyrEntityGeometry> geometry;
  std::vector<KyrEntityGeometry> outlines;
  std::vector<KyGePoint3d> grips;
  // Whether the part's entity has a display object, and the last value it was given
  // (documents keep neither).
  bool display = false;
  double displayValue = 0.0;
  // What a bill of materials reads of a standard part: its catalogue name, the database id of
  // its template node (the id's 64-bit pattern), the index of its parameter set, the host's two
  // listing flag words and its named properties (in the order given; a name given again
  // replaces the value).
  std::u16string partName;
  // The 8-byte type identifier of the part's template (IKyPartObject::getPartType).
  ULONGLONG partType = 0;
  ULONGLONG dbId = 0;
  int setIndex = 0;
  DWORD flagWords[2] = {0, 0};
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  // The link records (IKyPartObject::getLinkRecords); documents do not keep them.
  std::vector<KyPartLinkRecord> linkRecords;
  // The part's second parameter list (IKyPartObject::getParameters with list 1); documents
  // do not keep it.
  std::vector<ParamImage> secondParams;
  // A catalogue part keeps its working planes ("WP" and a number) in its own axes; its
  // parameter lists hand them out (and take them back) in world coordinates.
  bool localPorts = false;
  bool operator==(const PartImage&) const = default;
};

// One object of a document, as stored. A host object keeps its parameters, connections
// and extended data, and a part object its part fields too; an object of a plug-in class
// keeps what its IKyEntity::SaveData wrote (kept as it was when the class is not
// registered, or its LoadData failed).
struct EntityImage {
  // Analysis: a calculator of the drawing (its class, its parameter stream in stream, its
  // insertion point in analysisPoint).
  // Table: the host's table object (its state in stream).
  enum Kind : BYTE { HostObject = 1, PluginEntity = 2, Analysis = 3, Table = 4 };
  kyrWorkID id;
  CLSID classId{};
  DWORD state = 0;
  Kind kind = HostObject;
  std::vector<ParamImage> params;
  std::vector<kyrWorkID> connections;
  std::vector<BYTE> extData;
  std::optional<PartImage> part; // a host object of the part class; defaults when absent
  std::vector<BYTE> stream;
  // A plug-in entity's companion (KyEntityCompanion.h): its parameter set by id, its layer and
  // its drawing scale.
  std::vector<std::pair<int, KYRVariant>> entityParams;
  std::u16string layer;
  double drawingScale = 1.0;
  double analysisPoint[3] = {0, 0, 0};
};

// A document's 3D assembly (IKy3dAssembly) as the document keeps it: the route sketches, each
// the model's copy of a route that the route keeps its references into, and what the route
// builder left on the parts, which its records name by id. The ids are the assembly's own.
struct AssemblySketchPoint {
  int id = 0; // the route point's
  double position[3] = {0, 0, 0};
  kyrWorkID refA;
  kyrWorkID refB;
  bool operator==(const AssemblySketchPoint&) const = default;
};
struct AssemblySketchSegment {
  int id = 0; // the route segment's, and its two points
  int start = -1;
  int end = -1;
  bool operator==(const AssemblySketchSegment&) const = default;
};
struct AssemblySketchImage {
  kyrWorkID id;
  bool shown = true;
  bool suppressed = false;                     // the route's fittings
  std::vector<AssemblySketchPoint> points;     // by id, ascending
  std::vector<AssemblySketchSegment> segments; // in the sketch's order
  bool operator==(const AssemblySketchImage&) const = default;
};
struct AssemblyConstraintImage {
  kyrWorkID id;
  kyrWorkID part;
  int segment = -1;
  bool operator==(const AssemblyConstraintImage&) const = default;
};
struct AssemblyCutImage {
  kyrWorkID id;
  kyrWorkID tube;
  double point[3] = {0, 0, 0}; // the cutting plane
  double normal[3] = {0, 0, 1};
  bool operator==(const AssemblyCutImage&) const = default;
};
struct AssemblyFixImage {
  kyrWorkID ids[3]; // what FixObjects answered
  kyrWorkID first;
  kyrWorkID second;
  bool operator==(const AssemblyFixImage&) const = default;
};
struct AssemblySubAssemblyImage {
  kyrWorkID id;
  std::vector<std::pair<kyrWorkID, kyrWorkID>> parts; // each part of the assembly, and as seen inside
  kyrWorkID firstPart;                                // null until bound
  std::u16string file;
  bool operator==(const AssemblySubAssemblyImage&) const = default;
};
struct AssemblyImage {
  // The number of the last id the assembly had handed out: a later run hands out none of the
  // ids the document names again.
  uint32_t lastId = 0;
  std::vector<AssemblySketchImage> sketches;
  std::vector<AssemblyConstraintImage> constraints;
  std::vector<AssemblyCutImage> cuts;
  std::vector<AssemblyFixImage> fixes;
  std::vector<AssemblySubAssemblyImage> subAssemblies;
  std::vector<std::pair<kyrWorkID, std::u16string>> names; // setComponentName's
  std::vector<std::pair<kyrWorkID, bool>> suppressed;      // the parts' suppression
  bool operator==(const AssemblyImage&) const = default;
};
// The highest last id, and id number of the assembly's own ids, an image may hold: the ids
// handed out after it never come round to one it holds.
inline constexpr uint32_t kMaxAssemblyId = 0x7FFFFFFF;
// What makes an assembly image one no document may hold, in words ("its last id 4294967295 is
// above 2147483647: ..."), or empty: a last id or an id of the assembly's numbering above
// kMaxAssemblyId, or a coordinate (a sketch point's position, a cut's point or normal) that is
// not a finite number. The document reader refuses such an image, and a document is not given
// one.
KYTYP_API std::string AssemblyImageFault(const AssemblyImage& image);

struct SheetInfo {
  std::u16string name;
  std::vector<std::pair<std::u16string, KYRVariant>> properties; // in name order
  bool active = false;
  // The size given by IKySheet::resize (0 by 0 until then) and the objects the sheet holds; kept
  // while the document is open, not in the document file.
  double width = 0.0;
  double height = 0.0;
  std::vector<kyrWorkID> objects{};
};

// A sheet format of a drawing: its name, title-block field names, properties (with their
// captions, empty for none) in order and drafting standard. The format's view object is a new
// object of the registered class viewClass (none while it is null or not registered).
struct FormatInfo {
  kyrWorkID id;
  std::u16string name;
  std::vector<std::u16string> fields;
  struct Property {
    std::u16string name;
    KYRVariant value;
    std::u16string caption;
  };
  std::vector<Property> properties;
  int standard = 0;
  // The sheet's rectangle in drawing units (x0, y0, x1, y1; none while x1 <= x0 or y1 <= y0) and
  // its zone grid of columns by rows (none while either is below 1). Kept while the document is
  // open, not in the document file.
  double rect[4] = {0.0, 0.0, 0.0, 0.0};
  int zoneColumns = 0;
  int zoneRows = 0;
  // Kept while the document is open, not in the document file.
  CLSID viewClass{};
  // The table areas of the sheet by number (x0, y0, x1, y1 in drawing units; an area whose x1 <=
  // x0 or y1 <= y0 is none). Kept while the document is open, not in the document file.
  std::map<int, std::array<double, 4>> tableAreas;
};

struct DocumentImage {
  kyrWorkID id;
  std::u16string title;
  std::vector<EntityImage> entities;                                   // in the document's order
  std::vector<std::pair<std::u16string, std::vector<BYTE>>> namedData; // in name order
  std::vector<std::pair<int, KYRVariant>> params;                      // by id
  // A 3D model (with its model type) or a drawing; its related documents (id and kind); its
  // sheets in order, one of them active when there are any.
  bool isModel = false;
  int modelType = 0;
  std::vector<std::pair<kyrWorkID, int>> related;
  std::vector<SheetInfo> sheets;
  // The sheet formats in order, and the named parameters (IKyDocument::getNamedParam) in
  // name order.
  std::vector<FormatInfo> formats;
  std::vector<std::pair<std::u16string, KYRVariant>> namedParams;
  // Opening the document gives its assembly this state, whatever the run held under its id.
  AssemblyImage assembly;
};

// The analyses of the drawing (the calculator registry's): a calculator (an IKyCalculator)
// put into the active document at a point under id (a new id when id is null; E_INVALIDARG
// when an object has it already, E_FAIL without a document, E_NOINTERFACE for an object that
// is no calculator); the calculator of an analysis of the
// active document with a reference (null when none); every analysis of the active document in
// order, with the class, and whether its calculator is live (one kept as stored is not).
KYTYP_API HRESULT AddAnalysis(IKyObject* calculator, const KyGePoint3d& at, kyrWorkID& id);
KYTYP_API IKyObject* GetAnalysis(const kyrWorkID& id);
struct AnalysisInfo {
  kyrWorkID id;
  CLSID classId{};
  bool live = false;
  KyGePoint3d at;
};
KYTYP_API std::vector<AnalysisInfo> Analyses();

// A new empty document, which becomes the active one.
KYTYP_API kyrWorkID NewDocument(std::u16string_view title);
// A document made from an image (its objects made through their classes), which becomes
// the active one. Objects whose class is not registered, or whose LoadData fails, are
// kept as stored; problems gets a line for each.
KYTYP_API kyrWorkID ImportDocument(const DocumentImage& image, std::vector<std::u16string>* problems = nullptr);
// The image of an open document; false for an unknown id or when an object's SaveData
// fails (problem says which).
KYTYP_API bool ExportDocument(const kyrWorkID& document, DocumentImage& image, std::u16string* problem = nullptr);
KYTYP_API std::vector<kyrWorkID> Documents();
KYTYP_API std::optional<kyrWorkID> ActiveDocument();
KYTYP_API bool SetActiveDocument(const kyrWorkID& document);
// Closes a document (its objects are released); the last opened of the others becomes
// active.
KYTYP_API bool CloseDocument(const kyrWorkID& document);
KYTYP_API void CloseAllDocuments();

// The document's own parameter values.
KYTYP_API bool SetDocumentParam(const kyrWorkID& document, int id, const KYRVariant& value);
KYTYP_API bool SetNamedData(const kyrWorkID& document, std::u16string_view name, std::vector<BYTE> bytes);
// Makes a document a 3D model of the given model type (or a drawing again).
KYTYP_API bool SetDocumentModel(const kyrWorkID& document, bool isModel, int modelType);
// What the document's IKyDocument::getDocument3dType answers (4, an assembly, at start);
// false for an unknown document.
KYTYP_API bool SetDocument3dType(const kyrWorkID& document, int type);
// Adds a sheet with properties to the document (the first added is the active one).
KYTYP_API bool AddSheet(const kyrWorkID& document, std::u16string_view name,
                        const std::vector<std::pair<std::u16string, KYRVariant>>& properties);
KYTYP_API std::vector<SheetInfo> Sheets(const kyrWorkID& document);
// Adds a document id (open or not) to the document's related documents of a kind (the flags
// that IKyDocument::getRelatedDocuments asks with).
KYTYP_API bool RelateDocument(const kyrWorkID& document, const kyrWorkID& related, int kind = 1);
KYTYP_API std::optional<std::vector<BYTE>> NamedData(const kyrWorkID& document, std::u16string_view name);

// The file a document came from or was saved to (empty for none).
KYTYP_API bool SetDocumentPath(const kyrWorkID& document, std::u16string_view path);
KYTYP_API std::u16string DocumentPath(const kyrWorkID& document);
// Reads a document file into an image: what IKyDocManager::openDocument opens through. Without
// a reader, openDocument fails.
using DocumentFileReader = std::function<bool(const std::u16string& path, DocumentImage& image, std::string& error)>;
KYTYP_API void SetDocumentFileReader(DocumentFileReader reader);
// A format added to the document's formats (a new id when its id is null): right behind format
// prev in the sheet chain, or at its end when prev is null. The null id for an unknown document,
// an id the document already has or a prev it does not have.
KYTYP_API kyrWorkID AddFormat(const kyrWorkID& document, const FormatInfo& format, const kyrWorkID& prev = kyrWorkID());
// The document's formats as they stand now.
KYTYP_API std::vector<FormatInfo> Formats(const kyrWorkID& document);
// Sets table area n of a format of the document (IKyFormatManager::getFormatArea answers it);
// false for an unknown document or format.
KYTYP_API bool SetFormatTableArea(const kyrWorkID& document, const kyrWorkID& format, int n,
                                  const std::array<double, 4>& area);
// A named parameter of the document (flags 0x2000).
KYTYP_API bool SetNamedParam(const kyrWorkID& document, std::u16string_view name, const KYRVariant& value);
// The document the native gate names as current (the null id for none).
KYTYP_API void SetNativeCurrentDocument(const kyrWorkID& document);

// A host object of a class with parameters, added to the active document under id (a new
// id when id is null); the null id without an active document or when id is taken.
KYTYP_API kyrWorkID AddHostObject(const kyrWorkID& id, const CLSID& classId, const std::vector<ParamImage>& params);
KYTYP_API bool SetObjectState(const kyrWorkID& object, DWORD state);
// A new object of a registered plug-in class, added to the active document under id (a new id
// when id is null) with its companion; the null id without an active document, for an unknown
// class or a taken id.
KYTYP_API kyrWorkID AddPluginObject(const kyrWorkID& id, const CLSID& classId);
// The stored form of any object of the active document, a plug-in entity's included (its data
// as its SaveData writes it now, and its companion's parameters, layer and scale); nullopt for
// none or when it cannot store itself.
KYTYP_API std::optional<EntityImage> ObjectImage(const kyrWorkID& object);
// The stored form of a host object of the active document (nullopt for none), and an
// edit of it: edit changes the image, whose parameters, connections, extended data and
// part fields (for a part object) the object then takes. Neither records a call.
KYTYP_API std::optional<EntityImage> HostObjectImage(const kyrWorkID& object);
KYTYP_API bool EditHostObject(const kyrWorkID& object, const std::function<void(EntityImage&)>& edit);
// The n-th object of the active document (from 1, preview entities not counted); null when
// there is none. Records no call.
KYTYP_API kyrWorkID DocumentObjectId(int n);
// The ids of the active document's objects in order (preview entities not counted), as
// ExportDocument lists its entities but without storing any; empty without a document. Records
// no call.
KYTYP_API std::vector<kyrWorkID> DocumentObjectIds();

// ---------------------------------------------------------------------------------
// Settings sections

// An integer, a text, or (isList) an ordered list of texts.
struct SettingImage {
  std::u16string name;
  bool isInt = false;
  int intValue = 0;
  std::u16string text;
  bool isList = false;
  std::vector<std::u16string> list;
  bool operator==(const SettingImage&) const = default;
};
struct SectionImage {
  std::u16string name;
  std::vector<SettingImage> values; // in name order
  bool operator==(const SectionImage&) const = default;
};
// Every section, in name order.
KYTYP_API std::vector<SectionImage> ExportSettings();
// Replaces every section.
KYTYP_API void ImportSettings(const std::vector<SectionImage>& sections);

// ---------------------------------------------------------------------------------
// The user's picks

// One answer to IEntityMonitor::getInput, queued in the Windows layer's answer queue
// (kind Pick) in order with the other answers.
struct PickAnswer {
  // Move: the cursor moves (over an object, or none) without a pick; the sink hears of it and
  // the input goes on waiting. A move may give the cursor alone (c=), which is then its point.
  // Print ("preview"): the previews are printed at that point of the wait, which goes on.
  // Select: the answer to IKyObjManager::selectObject, the chosen objects (o=REF,REF...) or
  // "cancel".
  enum Kind { Point, Object, Text, Keyword, Enter, Cancel, Move, Print, Select };
  Kind kind = Point;
  KyGePoint3d point;                 // the picked point
  std::optional<KyGePoint3d> cursor; // the cursor; the point when not given
  kyrWorkID object;                  // Object: the object under the cursor (Move: or none)
  bool lastObject = false;           // o=last: the object the active document got last, when taken
  int objectNumber = 0;              // o=#N: the N-th object of the active document (from 1), when taken
  int previewEntity = 0;             // o=preview:K: the K-th entity (from 1) of the newest preview, when taken
  bool ctrl = false;                 // k=ctrl: VK_CONTROL is held while the sink hears of the answer
  DWORD state = 0;                   // f=: the input's state bits meanwhile
  std::vector<kyrWorkID> path;       // i=: the id path of a picked composite's geometry
  int geometryType = 0;              // the geometry under the cursor: 0, 1 point, 16 dimension, 256 line...
  KyGePoint3d lineStart, lineEnd;    // s=, e=: the ends of a line (256) or an arc (512)
  std::optional<KyGeVector3d> view;  // v=: the direction of view; (0, 0, -1) when not given
  KyGeVector3d normal;               // n=: the normal of a face (65536) or an arc (512)
  KyGePoint3d axisPoint;             // ax=P,D: the axis of a cylinder (131072) or cone (262144)
  KyGeVector3d axisDirection;
  std::optional<double> length; // l=: the cylinder's or cone's length along the axis (else the axis's own)
  KyGePoint3d centre;           // a=: the centre of an arc (512) or a sphere (1048576)
  double radius = 0.0;          // r=: the sphere's radius
  // Select: the chosen objects, each a work id or (previewEntity) the K-th entity of the newest
  // preview; none with selectCancel.
  struct Choice {
    kyrWorkID id;
    int previewEntity = 0;
  };
  std::vector<Choice> choices;
  bool selectCancel = false;
  std::u16string text; // Text: the typed text; Keyword: its id or its letter; Print: "preview"
};
// The arc of an answer of geometry type 512: from its start about its centre to its end,
// counter-clockwise about its normal; false when they make no arc (ends not at one distance
// from the centre, or off the plane through it normal to n, or a start on its end).
KYTYP_API bool PickAnswerArc(const PickAnswer& answer, KyGeCircArc3d& arc);
// Thrown out of a host input that found nothing queued for the 100th time in a row (a script
// that asks for answers it never gives); kyhost ends the script with an error.
struct KYTYP_API InputExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// How many host inputs in a row found nothing queued (0 once one takes an answer).
KYTYP_API int InputRunOutsInARow();
KYTYP_API void PushPick(const PickAnswer& answer);
// The queued text form of an answer, and back (nullopt for a text that is no answer).
KYTYP_API std::u16string PickAnswerText(const PickAnswer& answer);
KYTYP_API std::optional<PickAnswer> ParsePickAnswer(int kind, std::u16string_view text);

// A drawing target that records each call as a line ("line (x, y, z) (x, y, z)"), with one
// reference; measure by the fixed metric of KyDrawTarget.h. RecordedLines gives what it recorded.
// Its numbers and points are written by `number` and `point` where given (a host prints them as
// it prints its other numbers), else as the host's argument texts.
struct RecordingFormat {
  std::string (*number)(double) = nullptr;
  std::string (*point)(double x, double y, double z) = nullptr; // "(x, y, z)"
};
KYTYP_API IKyDrawTarget* NewRecordingTarget(RecordingFormat format = {});
KYTYP_API std::vector<std::string> RecordedLines(IKyDrawTarget* target);

// The prompts the input monitors showed, in order.
KYTYP_API std::vector<std::u16string> TakePrompts();

// How many modal dialogs the plug-ins told the host of (enterModalDialog) and did not close
// yet (leaveModalDialog).
KYTYP_API int ModalDialogDepth();

// The icon IKyContext::getIcon answers for id, null for none (the host has 101).
KYTYP_API HICON HostIcon(int id);

// Transients the 3D server shows now.
KYTYP_API int TransientCount();

// ---------------------------------------------------------------------------------
// Previews and the 3D assembly

// Every live preview in order of creation: a line per preview (attachment, shown, redraws,
// entities), per entity (id, kind, item count, selectable, anchor) and per item (shape,
// colour, visibility, transparency property). Preview entity ids are numbered from 1 since
// the last reset.
KYTYP_API std::vector<std::string> PreviewLines();
// Whether previews refuse IKyPreview::rebind (as after the host rebuilt its display); off at
// start and after a reset.
KYTYP_API void SetPreviewRebindRefused(bool refused);
// Whether IKyContext::getSettingsSection answers null (a host without user settings); off at
// start and after a reset.
KYTYP_API void SetSettingsSectionsRefused(bool refused);
// The 3D bridge's byte g_fInTransactionReactor (KYR4I.h) as it stood at each erasure of a
// preview entity since the last take (-1: the bridge was not loaded).
KYTYP_API std::vector<int> TakePreviewEraseBytes();

// The 3D assembly of the active document (IKy3dSite::getActiveAssembly, while the site is
// available, Set3dSiteAvailable). A sketch of that id, empty, in the active document's
// assembly (false without a document); a sketch already there stays as it is.
KYTYP_API bool AddAssemblySketch(const kyrWorkID& sketch);
// What IKy3dAssembly::readSketchGeometry reads of a sketch of the active document's assembly:
// its X and Y axes, its points (id, position) and its segments (id, start and end point ids;
// an arc also through a middle point), all in host units. False without that sketch.
struct SketchGeometryPoint {
  int id = 0;
  KyGePoint3d position;
};
struct SketchGeometrySegment {
  int id = 0;
  int start = 0;
  int end = 0;
  std::optional<KyGePoint3d> middle; // an arc through it; a line without
};
KYTYP_API bool SetSketchGeometry(const kyrWorkID& sketch, const KyGePoint3d& xAxis, const KyGePoint3d& yAxis,
                                 const std::vector<SketchGeometryPoint>& points,
                                 const std::vector<SketchGeometrySegment>& segments);
// The answer of an operation (its name, "isObjectCurrent"), for one object (or sketch) or
// for all (nullopt): a result code, or 0 / 1 for the operations that answer a bool.
// A failing code makes the operations that keep state fail without a change.
KYTYP_API void SetAssemblyAnswer(const std::string& operation, const std::optional<kyrWorkID>& object, long value);
KYTYP_API bool IsAssemblyOperation(const std::string& operation);
// The site's state, then the active document's sketches (state, points with their
// references, segments) and the scripted answers. Ids the assembly made are numbered from
// 1 since the last reset. Points and vectors are "(x y z)" in the shortest text that reads back
// as each number, or as `triple` makes the text between the brackets when given.
using TripleText = std::function<std::u16string(double x, double y, double z)>;
KYTYP_API std::vector<std::u16string> AssemblyLines(const TripleText& triple = {});

// ---------------------------------------------------------------------------------

// Whether new documents of the 3D modelling host (type 8192) have a 3D view (IKy3dView); on at
// start.
KYTYP_API void SetView3dAvailable(bool available);
// The active document's 3D view: its id and redraws, then each array shown in it (id, kind,
// shown when any item is visible, items with shape, colour, visibility and property 259).
// Empty without a document or view. Array and view ids are numbered from 1 since the last reset.
KYTYP_API std::vector<std::string> View3dLines();

// ---------------------------------------------------------------------------------

// Everything above back to its start: documents closed, registrations, sinks, settings,
// parameters, calls, messages, set-up, services and browser nodes forgotten.
KYTYP_API void ResetHost();

} // namespace kytyp
