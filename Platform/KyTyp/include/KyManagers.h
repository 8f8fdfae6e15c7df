// The host's services: the manager objects behind the globals gpKyContext, gpKyObjManager
// and the others, and the objects they hand out (documents, input monitors, settings
// sections, graphics, previews, database nodes). Called on the host's user-interface
// thread.
//
// The managers live as long as the host; their AddRef and Release keep no count. The
// objects they hand out are reference-counted: an object that an operation returns (or
// stores through an out pointer) comes with one reference, which the caller gives back.
// The forms that take a holder (a smart pointer of the header library) fill it and give
// back the call's own reference.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyHostRecords.h>
#include <KyTypApi.h>
#include <KyrEntityGeometry.h>
#include <KyrStream.h>
#include <KyrString.h>
#include <KyrArray.h>
#include <KyrWorkId.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>
#include <msxml2.h>

class EntityParamArray;
class KyrNamedValueList;
struct PickOptions;
struct IKyProgress;
struct IKyImage3d;
struct IKyModelObject;

// Interface ids {0000000N-0002-AAAA-AAAA-050B00000000}.
#define KYTYP_DEFINE_IID(name, n) \
  inline constexpr IID name = {n, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}}
KYTYP_DEFINE_IID(IID_IKyContext, 0x02);
KYTYP_DEFINE_IID(IID_IKyObjManager, 0x03);
KYTYP_DEFINE_IID(IID_IKyDocManager, 0x04);
KYTYP_DEFINE_IID(IID_IKyDocument, 0x05);
KYTYP_DEFINE_IID(IID_IKyDefParamManager, 0x06);
KYTYP_DEFINE_IID(IID_IKyNativeGate, 0x07);
KYTYP_DEFINE_IID(IID_IKyBrowser, 0x08);
KYTYP_DEFINE_IID(IID_IKy3dServer, 0x09);
KYTYP_DEFINE_IID(IID_IKyTransManager, 0x0A);
KYTYP_DEFINE_IID(IID_IEntityMonitor, 0x0B);
KYTYP_DEFINE_IID(IID_IKyrGraphics, 0x0C);
KYTYP_DEFINE_IID(IID_IKyParamObject, 0x0D);
KYTYP_DEFINE_IID(IID_IKyPreview, 0x0F);
KYTYP_DEFINE_IID(IID_IKyNotificator, 0x10);
KYTYP_DEFINE_IID(IID_IKyStyleManager, 0x11);
KYTYP_DEFINE_IID(IID_IKyFormatManager, 0x12);
KYTYP_DEFINE_IID(IID_IKy3dSite, 0x13);
KYTYP_DEFINE_IID(IID_IKyDbNode, 0x14);
KYTYP_DEFINE_IID(IID_IFbvGate, 0x15);
KYTYP_DEFINE_IID(IID_IKyInput, 0x16);
KYTYP_DEFINE_IID(IID_IKyPreviewEntity, 0x21);
KYTYP_DEFINE_IID(IID_IKyPropertyAccess, 0x17);
KYTYP_DEFINE_IID(IID_IKySheet, 0x18);
KYTYP_DEFINE_IID(IID_IKyDbObject, 0x19);
KYTYP_DEFINE_IID(IID_IKyDbRecordList, 0x1A);
KYTYP_DEFINE_IID(IID_IKyDbRecord, 0x1B);
KYTYP_DEFINE_IID(IID_IKyTextStyle, 0x22);
KYTYP_DEFINE_IID(IID_IFbvItem, 0x23);
KYTYP_DEFINE_IID(IID_IKyPrjNode, 0x31);
KYTYP_DEFINE_IID(IID_IKyPrjManager, 0x32);
KYTYP_DEFINE_IID(IID_IKyCurve, 0x33);
KYTYP_DEFINE_IID(IID_IKyView, 0x1E);
KYTYP_DEFINE_IID(IID_IKy3dView, 0x34);
KYTYP_DEFINE_IID(IID_IKyDbFolder, 0x41);
KYTYP_DEFINE_IID(IID_IKyDbElementList, 0x42);
#undef KYTYP_DEFINE_IID
// A sheet format of a drawing. {F000001C-0004-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyFormat = {0xF000001C, 0x0004, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The host's calculator registry: a host object of this class, and its interface of the
// same id. {00000005-000A-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyCalculatorRegistry = {0x00000005, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyCalculatorRegistry = CLSID_KyCalculatorRegistry;

// The answer for a class nobody registered (the Windows value).
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#endif

// Answers of IEntityMonitor::getInput besides 0 (something picked): the input ended by
// breakInput (a keyword or typed value handled by the sink), ended by Enter, cancelled.
inline constexpr HRESULT KYRINPUT_BROKEN = 1;
inline constexpr HRESULT KYRINPUT_ENTER = 0x80000;
inline constexpr HRESULT KYRINPUT_CANCELLED = -1;
// Answers of IKyInput::getInput: the kinds of a cancelled input (Escape, and Enter with nothing
// given); KYRINPUT_BROKEN after stopInput; 0 with something picked.
inline constexpr HRESULT KYRINPUT_KIND_ENTER = 0x80000;
inline constexpr HRESULT KYRINPUT_KIND_ESCAPE = 0x10000;
// A state bit of IEntityMonitor::getInputState.
inline constexpr DWORD KYRINPUT_STATE_HOLD = 0x10;
// IEntityMonitor::getInput's answer when the user chose an option of the keyword list that the
// sink did not take; getOption names it.
inline constexpr HRESULT KYRINPUT_OPTION = 0x4BA01;

// A class factory: stores a new object's interface pointer (with one reference) through
// its argument, null when none could be made.
typedef HRESULT (*KyClassFactory)(IUnknown** ppObject);

// ---------------------------------------------------------------------------------
// Objects the services hand out

// The style record of IKyrGraphics::drawJig.
struct kyrJigStyle {
  DWORD m_dwFlags = 0;
};

// The host's graphics object: the jig drawn while the cursor moves.
struct IKyrGraphics : IUnknown {
  virtual HRESULT drawJig(const KyGePoint3d& point, const KyGeVector3d& direction, DWORD flags,
                          const kyrJigStyle& style, DWORD color) = 0;
  virtual HRESULT clearJig() = 0;

protected:
  ~IKyrGraphics() = default;
};

// The preview geometry kinds an entity can be made of (KyrGeometryType): point,
// dimension arrow, line, arc, plane, cylinder, cone, torus, sphere, triangle, text, arrow.

// One entity of a preview: a host object with a work id (so that picks find it and the
// object manager can add and erase it) holding one array of geometry items of one kind.
class IKyPreviewEntity : public IKyObject {
public:
  // The geometry kind it was made with.
  virtual int getGeometryType() = 0;
  // Its items; forWriting marks the entity changed for the next redraw.
  virtual kyrGeomEntArray& geometry(bool forWriting) = 0;
  // Whether picks may find it (false at first).
  virtual HRESULT setSelectable(bool selectable) = 0;
  virtual bool isSelectable() = 0;
  // The point the entity is drawn about (the origin at first).
  virtual HRESULT setAnchor(const KyGePoint3d& anchor) = 0;
  virtual KyGePoint3d getAnchor() = 0;
};

// A preview object: transient geometry over a view or a graphics space, made of entities.
struct IKyPreview : IUnknown {
  // Redraws the preview (flags 0, redraw 1 as the plug-ins call it).
  virtual HRESULT update(DWORD flags, BOOL redraw) = 0;
  // A new entity of a geometry kind, with one reference, kept in the preview;
  // E_INVALIDARG for a kind that is none of the preview kinds.
  virtual HRESULT createEntity(int geometryType, IKyPreviewEntity** out) = 0;
  // The preview's entity with that work id, with a reference; E_FAIL when none.
  virtual HRESULT findEntity(const kyrWorkID& id, IKyPreviewEntity** out) = 0;
  // Shows the preview over a view or a graphics space (the plug-ins pass -1, -1).
  virtual HRESULT attach(IUnknown* viewOrSpace, int first, int second) = 0;
  // Drops every entity; adds one made elsewhere (S_FALSE when it is there already).
  virtual HRESULT clear() = 0;
  virtual HRESULT add(IKyPreviewEntity* entity) = 0;
  // Shows or hides the whole preview.
  virtual HRESULT show(bool visible) = 0;
  // The preview's own work id (what the 3D server knows it by).
  virtual kyrWorkID getId() = 0;
  // Asks whether the entities made earlier may be bound again by their ids (findEntity):
  // S_OK when they may, E_FAIL when the host rebuilt its display since.
  virtual HRESULT rebind() = 0;

protected:
  ~IKyPreview() = default;
};

// A node of the host database.
struct IKyDbNode : IUnknown {
  virtual HRESULT getName(KyrStringW* name) = 0;
  virtual HRESULT getId(DbId* id) = 0;

  // The folder side of a node. A node that is no folder has no children, no caption and
  // handle 0, and refuses a new name (these bodies); folders answer for themselves.
  virtual int getChildCount() { return 0; }
  // The child at that index / of that name with a reference for the caller; null when there
  // is none (or it cannot be opened).
  virtual IKyDbNode* getChildAt(int /*index*/) { return nullptr; }
  virtual IKyDbNode* getChildByName(const WCHAR* /*name*/) { return nullptr; }
  virtual HRESULT getCaption(KyrStringW* /*caption*/) { return E_NOTIMPL; }
  // A number that opens the node again (IKyBrowser::openNodeByHandle) for the rest of the
  // session, also after it was renamed; 0 for none.
  virtual int getHandle() { return 0; }
  // A new name, kept by update (E_INVALIDARG for none, an empty one or one with '/').
  virtual HRESULT setName(const WCHAR* /*name*/) { return E_NOTIMPL; }
  // Stores what the setters changed; E_FAIL when the node is gone or the database refuses
  // the change (a sibling with that name already).
  virtual HRESULT update() { return E_NOTIMPL; }

protected:
  ~IKyDbNode() = default;
};

// A record of a database object: a name, a type name, a drafting standard and a text. What
// the setters change is kept by commit; a record that addItem made is stored by its first
// commit.
struct IKyDbRecord : IUnknown {
  virtual HRESULT getName(KyrStringW* name) = 0;
  virtual HRESULT setName(const WCHAR* name) = 0;
  virtual HRESULT getTypeName(KyrStringW* typeName) = 0;
  virtual int getStandard() = 0;
  virtual HRESULT setStandard(int standard) = 0;
  virtual HRESULT getText(KyrStringW* text) = 0;
  virtual HRESULT setText(const WCHAR* text) = 0;
  // Stores the record; E_FAIL when it was erased meanwhile.
  virtual HRESULT commit() = 0;
  // Removes the record from its object (S_OK also for a record never committed).
  virtual HRESULT erase() = 0;

protected:
  ~IKyDbRecord() = default;
};

// The records of a database object, in the object's order at the time of the call.
struct IKyDbRecordList : IUnknown {
  virtual int getCount() = 0;
  // The record at index with a reference; E_INVALIDARG (null) out of range.
  virtual HRESULT getItem(int index, IKyDbRecord** record) = 0;
  // A new record of the object, not stored before its commit.
  virtual HRESULT addItem(IKyDbRecord** record) = 0;

protected:
  ~IKyDbRecordList() = default;
};

// A database object holding records (the styles object of a drafting standard).
struct IKyDbObject : IKyDbNode {
  // Its records (kind -1: all, flags 0).
  virtual HRESULT getChildren(int kind, DWORD flags, IKyDbRecordList** list) = 0;

protected:
  ~IKyDbObject() = default;
};

// A settings section of the host: named integers and texts that outlive the session.
// Reference-counted as the plug-ins' own objects are (addRef, release).
class IKySettingsSection : public IMObject {
public:
  // S_OK with the value, or E_FAIL (value untouched) when the section has no such integer.
  virtual HRESULT getInt(const WCHAR* name, int* value) = 0;
  virtual HRESULT setInt(const WCHAR* name, int value) = 0;
  // The integer, or defaultValue when there is none.
  virtual int getIntValue(const WCHAR* name, int defaultValue) = 0;
  virtual HRESULT setIntValue(const WCHAR* name, int value) = 0;
  // S_OK with the text, or E_FAIL (text untouched) when the section has no such text.
  virtual HRESULT getString(const WCHAR* name, KyrStringW* text) = 0;
  virtual HRESULT setString(const WCHAR* name, const WCHAR* text) = 0;

  // A window's placement (its position, and its size when it has a sizing frame) and a list
  // control's column widths, kept as texts of the section under name. Restoring answers S_OK,
  // or S_FALSE with the window untouched when nothing sound is kept under name (nothing, a
  // text that is no placement, a place off the screen, other columns); E_INVALIDARG for no
  // name or no window. The list's columns are those of its header control.
  HRESULT restoreWindowPlacementHwnd(const WCHAR* name, HWND window) { return windowSetting(0, name, window, true); }
  HRESULT saveWindowPlacementHwnd(const WCHAR* name, HWND window) { return windowSetting(1, name, window, true); }
  HRESULT restoreListColumnsHwnd(const WCHAR* name, HWND list) { return windowSetting(2, name, list, true); }
  HRESULT saveListColumnsHwnd(const WCHAR* name, HWND list) { return windowSetting(3, name, list, true); }
  // The same for a window object of the class library (anything with GetSafeHwnd).
  template <class Wnd> HRESULT restoreWindowPlacement(const WCHAR* name, Wnd* window) {
    return windowSetting(0, name, window ? window->GetSafeHwnd() : nullptr, false);
  }
  template <class Wnd> HRESULT saveWindowPlacement(const WCHAR* name, Wnd* window) {
    return windowSetting(1, name, window ? window->GetSafeHwnd() : nullptr, false);
  }
  template <class Wnd> HRESULT restoreListColumns(const WCHAR* name, Wnd* list) {
    return windowSetting(2, name, list ? list->GetSafeHwnd() : nullptr, false);
  }
  template <class Wnd> HRESULT saveListColumns(const WCHAR* name, Wnd* list) {
    return windowSetting(3, name, list ? list->GetSafeHwnd() : nullptr, false);
  }

protected:
  // operation: 0 restore placement, 1 save placement, 2 restore columns, 3 save columns;
  // handleForm tells the two forms apart in the host's record.
  virtual HRESULT windowSetting(int operation, const WCHAR* name, HWND window, bool handleForm) = 0;
};

// The host's input monitor of one interactive input. While getInput waits, the host
// calls the sink: OnMonitorInput as the cursor moves (its out byte, 1 at first, refuses
// the position when set to 0), OnMonitorCommand for a keyword or a typed value.
struct IEntityMonitor : IUnknown {
  // The sink of the inputs to come and the pick options (null: the host's).
  virtual HRESULT setSink(IUniEntMonitorSink* sink, const PickOptions* options) = 0;
  // The objects the input is about (the host leaves them out of picks).
  virtual HRESULT setObjectIds(const kyrWorkIDArray& ids) = 0;
  // The keyword list of the next prompt: "1;list id" followed by ";id\nlabel\nletter" for
  // each keyword.
  virtual HRESULT setKeywords(DWORD flags, const WCHAR* keywords) = 0;
  // Waits for one input: 0 with result filled when a point or object was picked;
  // KYRINPUT_BROKEN when breakInput ended it, KYRINPUT_ENTER after Enter, a negative
  // value when cancelled.
  virtual HRESULT getInput(const WCHAR* prompt, DWORD flags, PickResult* result, int reserved, void* reserved2) = 0;
  // Ends the pending getInput (KYRINPUT_BROKEN).
  virtual HRESULT breakInput() = 0;
  // Cancels the pending getInput (KYRINPUT_CANCELLED).
  virtual HRESULT cancelPick() = 0;
  // The input's state bits at the cursor move or pick being reported (bit KYRINPUT_STATE_HOLD:
  // the user holds the highlight of the object last under the cursor).
  virtual DWORD getInputState() = 0;
  // The number of the option that ended the last getInput with KYRINPUT_OPTION; -1 otherwise.
  virtual int getOption() = 0;
  // The object of the last pick this monitor's getInput took (the null id when that pick had
  // none under the cursor, or before any pick).
  virtual kyrWorkID getPickedObject() = 0;

protected:
  ~IEntityMonitor() = default;
};

// The same input as seen by a modeless dialog that keeps the host responsive: the input object
// made by IKyContext::createInput, asked for this interface. While getInput waits, the host
// pumps the windows, so the dialog works.
struct IKyInput : IUnknown {
  // As IEntityMonitor::getInput, but a cancelled input answers KYRINPUT_KIND_ESCAPE and Enter
  // KYRINPUT_KIND_ENTER.
  virtual HRESULT getInput(const WCHAR* prompt, DWORD flags, PickResult* result, int reserved, void* reserved2) = 0;
  // Ends the pending getInput (KYRINPUT_BROKEN).
  virtual HRESULT stopInput() = 0;

protected:
  ~IKyInput() = default;
};

// The host's parametric objects (pipes, fittings): named parameters, script events and
// connections to other objects.
struct IKyParamObject : IUnknown {
  // Fills params with the object's parameters (replacing what it held).
  virtual HRESULT getParams(KyrNamedValueList& params, int flags) = 0;
  // Runs the object's script event of that name.
  virtual HRESULT fireEvent(const WCHAR* eventName, const EntityParamArray* params, DWORD flags) = 0;
  // Connects the objects (appended to the object's connection list).
  virtual HRESULT connectObjects(const kyrWorkIDArray& ids, int mode, const KyrNamedValueList& params) = 0;
  // E_INVALIDARG when the object is not connected to it.
  virtual HRESULT disconnectObject(const kyrWorkID& id) = 0;
  // Takes the parameters kept in a stream, read from its position: one chunk of a part's
  // state as IKyPartObject::SaveData writes it, of which only the parameters are taken.
  // The object keeps what it had when the chunk does not read soundly (the stream's read
  // error, or KYPART_E_NEWER_VERSION); E_POINTER for a null stream.
  virtual HRESULT readParams(IKyrStream* stream) = 0;

protected:
  ~IKyParamObject() = default;
};

// Named properties of a host object (a sheet, for one), reached by QueryInterface.
struct IKyPropertyAccess : IUnknown {
  // The property's value; E_FAIL (value untouched) when the object has none of that name.
  virtual HRESULT getProperty(const WCHAR* name, KYRVariant* value, DWORD flags) = 0;
  // Sets the property (made when missing); E_NOTIMPL for an object whose properties are read
  // only.
  virtual HRESULT setProperty(const WCHAR* name, const KYRVariant& value, DWORD flags) = 0;

protected:
  ~IKyPropertyAccess() = default;
};

// A node of a document's project tree: named children, the object the node stands for, and
// properties (IKyPropertyAccess, flags 8192).
struct IKyPrjNode : IUnknown {
  // The first operation: resets the node (recorded; the tree stays as it is).
  virtual HRESULT reset(int flags) = 0;
  // The node's children of that name (null: all) in order, each with a reference, into children
  // (emptied first).
  virtual HRESULT getChildren(const WCHAR* name, KyrArray<IKyPrjNode*>& children) = 0;
  // The object the node stands for; the null id (and S_FALSE) when none.
  virtual HRESULT getObjectId(kyrWorkID* id) = 0;

protected:
  ~IKyPrjNode() = default;
};

// The project manager: the sections of a document's project tree.
struct IKyPrjManager : IUnknown {
  // The section of that key of the document whose root object is root (null: the active
  // document), as a node with a reference; E_FAIL with null when the document has none.
  virtual HRESULT getSection(IKyObject* root, int reserved, const WCHAR* key, int flags, int create,
                             IKyPrjNode** out) = 0;

protected:
  ~IKyPrjManager() = default;
};

// A curve of the drawing (a host line object): the parameter of the curve's point nearest a
// point, and the point of a parameter.
struct IKyCurve : IUnknown {
  virtual HRESULT getParamAtPoint(const KyGePoint3d& point, double* param) = 0;
  virtual HRESULT getPointAtParam(double param, KyGePoint3d* point) = 0;

protected:
  ~IKyCurve() = default;
};

// A sheet of a drawing; it answers IKyPropertyAccess too. Objects committed
// (IKyObjManager::updateObject) while a sheet is the document's active one belong to it.
class IKySheet : public IKyObject {
public:
  // Makes the sheet the document's active one.
  virtual HRESULT activate() = 0;
  // Sets the sheet's size in drawing units; mode and units are passed as the host takes them
  // (-1, 1). 0 on success, non-zero on failure (the size stays).
  virtual int resize(int mode, int units, double width, double height) = 0;
  // The ids of the objects the sheet holds, in the document's order, into ids (emptied first).
  virtual HRESULT getObjectIds(kyrWorkIDArray& ids) = 0;
};

// A view of a document on the screen.
struct IKyView : IUnknown {
  // Zooms the view onto the object, the object filling that share of the view (recorded).
  virtual HRESULT zoomToObject(const kyrWorkID& id, double factor) = 0;
  // Brings the object into view, the object filling that share of the view (recorded).
  virtual HRESULT showObject(const kyrWorkID& id, double factor) = 0;

protected:
  ~IKyView() = default;
};

// The 3D view of a document of the 3D modelling host, asked of the document by QueryInterface
// (a document that answers none fails the 3D-view test). It draws the geometry arrays shown
// in it from the callers' own arrays, which stay alive until they are removed.
struct IKy3dView : IUnknown {
  virtual const kyrWorkID& getId() = 0;
  // Shows the array of that geometry kind under *id; a null *id gets a new id. E_INVALIDARG
  // for a null array or id, E_FAIL when another array has that id.
  virtual HRESULT addArray(kyrGeomEntArray* array, int kind, kyrWorkID* id) = 0;
  virtual bool hasArray(const kyrWorkID& id) = 0;
  // S_FALSE when no array has that id.
  virtual HRESULT removeArray(const kyrWorkID& id) = 0;
  // Draws the view again (counted).
  virtual HRESULT redraw() = 0;

protected:
  ~IKy3dView() = default;
};

// A document of the host, with its named data: streams kept under exact names.
class IKyDocument : public IKyObject {
public:
  // The names of the document's named data, in name order, into names (emptied first).
  virtual HRESULT getNamedDataNames(KyrArray<KyrStringW, const WCHAR*>& names, int flags) = 0;
  // Replaces the content of stream with the data of that name and rewinds it; E_FAIL
  // (stream untouched) when there is none.
  virtual HRESULT readNamedData(const WCHAR* name, IKyrStream* stream, int flags) = 0;
  // Keeps the whole content of stream under that name; a null stream removes the data
  // (S_FALSE when there was none).
  virtual HRESULT writeNamedData(const WCHAR* name, IKyrStream* stream, int flags) = 0;

  // Whether the document is a 3D model (rather than a drawing).
  virtual bool isModel() = 0;
  // The ids of the documents related to this one (the models a drawing was made from), in
  // the order they were related; flags are 1.
  virtual HRESULT getRelatedDocuments(KyrArray<kyrWorkID>& ids, int flags) = 0;
  // Whether the document is a model document of the 3D platform, and its model type (4: an
  // assembly of the platform; 0 for a document that is no model); flags are 1.
  virtual bool isModelDocument() = 0;
  virtual int getModelType(int flags) = 0;
  // Whether the document's model keeps lengths at a tenth of the drawing's (the host's
  // 3D sketches of such a model take route positions scaled by 0.1).
  virtual bool isScaledModel() = 0;
  // The document's sheets in order, each with a reference the caller releases, into sheets
  // (emptied first); flags are 1.
  virtual HRESULT getSheets(KyrArray<IKySheet*>& sheets, int flags) = 0;
  // The file the document came from or was saved to; empty for a document never stored.
  virtual HRESULT getPathName(KyrStringW* path) = 0;
  // Closes the document; its objects are released. The caller's reference stays valid.
  virtual HRESULT close() = 0;
  // The document's named parameters (flags 0x2000): a value by name, E_FAIL (value
  // untouched) when there is none; the names in name order into names (emptied first).
  virtual HRESULT getNamedParam(const WCHAR* name, KYRVariant* value, DWORD flags) = 0;
  virtual HRESULT getNamedParamNames(KyrArray<KyrStringW>& names, DWORD flags) = 0;
  // The ids of this document's objects of the query's classes (all when it names none),
  // into ids (emptied first); unlike IKyObjManager::queryObjects, for any open document.
  virtual HRESULT queryObjects(const ObjectQuery& query, kyrWorkIDArray& ids) = 0;
  // A new sheet of that name at the end of the document's sheets, with a reference the caller
  // releases (the first sheet of a document becomes its active one); E_POINTER for a null name
  // or out.
  virtual HRESULT addSheet(const WCHAR* name, IKySheet** out) = 0;
  // Removes a sheet that holds no objects; E_FAIL for one that holds objects or is not the
  // document's. The active sheet gone, the first one becomes active.
  virtual HRESULT deleteSheet(IKySheet* sheet) = 0;
  // The ids of the documents linked to this one with that kind (0 or 1), in the order they were
  // linked, into ids (emptied first).
  virtual HRESULT getLinkedDocuments(KyrArray<kyrWorkID>& ids, int kind) = 0;
  // The document's root object (the third document operation): the document itself, with a
  // reference.
  virtual HRESULT getRootObject(IKyObject** out) = 0;
  // The document's view, with a reference; E_FAIL (null) when it has none.
  virtual HRESULT getView(IKyView** out) = 0;
  // The view the user works in, with a reference; E_FAIL (null) when the document shows none.
  virtual HRESULT getActiveView(IKyView** out) = 0;
  // The kind of 3D document it is (1 automatic, 4 assembly; other kinds are parts, drawings
  // and the like); refresh false takes the kind the host knows already.
  virtual int getDocument3dType(bool refresh) = 0;
  // The document's one graphics space (what previews attach to), with a reference.
  virtual HRESULT getGraphicsSpace(IUnknown** out) = 0;
};

// A sheet format of a drawing: its name, the field names and properties of its title block,
// its drafting standard and the object that shows it.
class IKyFormat : public IKyObject {
public:
  virtual HRESULT getName(KyrStringW* name) = 0;
  virtual HRESULT getFieldNames(KyrArray<KyrStringW>& names) = 0;
  // The property names in the order the format keeps them (emptied first).
  virtual HRESULT getPropertyNames(KyrArray<KyrStringW>& names) = 0;
  // E_FAIL (value untouched) when the format has no property of that name.
  virtual HRESULT getProperty(const WCHAR* name, KYRVariant* value) = 0;
  virtual HRESULT setProperty(const WCHAR* name, const KYRVariant& value) = 0;
  // The caption of the property's description; E_FAIL when it has none.
  virtual HRESULT getPropertyCaption(const WCHAR* name, KyrStringW* caption) = 0;
  virtual int getStandard() = 0;
  // The object that shows the format (with a reference); E_FAIL with null when none.
  virtual HRESULT getViewObject(IKyObject** out) = 0;
};

// The host's record of an object placed in a document (a plug-in entity or a format): the
// side of the object that the host keeps, through which the object reaches its document, its
// links to other objects and its redraw. Handed out by kyGetHostRecord with one reference.
struct IKyHostRecord : IUnknown {
  // The first operation: tells the host that the object is about to change (recorded).
  virtual HRESULT notifyChange(int flags) = 0;
  // The object's id in its document.
  virtual const kyrWorkID& getId() = 0;
  // The document that holds the object, and the container the object lies in (the document
  // itself in the stand-in host).
  virtual HRESULT getDocumentId(kyrWorkID* out) = 0;
  virtual HRESULT getContainerId(kyrWorkID* out) = 0;
  // Redraws the object (recorded).
  virtual HRESULT redraw() = 0;
  // Links from this object to others (the objects it notifies): whether one to target
  // exists; add one (S_FALSE when it exists already); remove one (S_FALSE when none).
  virtual bool hasLink(const kyrWorkID& target) = 0;
  virtual HRESULT addLink(const kyrWorkID& target, int flags) = 0;
  virtual HRESULT removeLink(const kyrWorkID& target, int flags) = 0;
  // The object's name as the host shows it: a format's own name, else the display name its
  // class was registered with (empty when none). E_FAIL (empty) once the object is gone.
  virtual HRESULT getName(KyrStringW* name) = 0;

protected:
  ~IKyHostRecord() = default;
};

// The host record of an object of an open document or of a format; null with E_FAIL for an
// object the host does not hold.
KYTYP_API HRESULT kyGetHostRecord(IKyObject* object, IKyHostRecord** out);

// The 3D platform's property sources: the object whose properties a part picked inside a
// composite shows.
class CMaterialAnd3dPartProps {
public:
  // The property source of an object of the active document (the object itself: the stand-in
  // host's objects carry their own properties); false, source untouched, for an id the active
  // document does not hold.
  KYTYP_API static bool getPropSource(const kyrWorkID& id, kyrWorkID& source);
  // Moves a source that lies in an array to the object the array's properties stand for. The
  // stand-in host keeps no arrays, so the source stays as it is (recorded).
  KYTYP_API static void adjustPropSourceForArrays(kyrWorkID& source);
};

// ---------------------------------------------------------------------------------
// The managers

// Helpers of the holder forms.
namespace kytyp_detail {
template <class Holder, class T> HRESULT Fill(Holder& holder, T* object, HRESULT hr) {
  static_assert(!std::is_pointer_v<Holder>, "a raw pointer holds no reference: pass its address");
  holder = object;
  if (object)
    object->Release();
  return hr;
}
} // namespace kytyp_detail

// The record of a host parameter event (IKyEventsSink::OnHostEvent with the code below, the record
// as the first and the parent window as the second parameter): the parameter id, its current
// value, and a status the sink sets to 0 when value holds the new value to take.
constexpr int KY_HOST_EVENT_EDIT_PARAM = 22;
struct KyHostParamEvent {
  int nParamId;
  KYRVariant value;
  int nStatus;
};

// The application.
struct IKyContext : IUnknown {
  virtual HWND getMainWindow() = 0;
  // The host kind and type (4096 or 0x4000: 2D drafting; 8192: 3D modelling).
  virtual int getHostKind() = 0;
  virtual int getHostType() = 0;
  // The host's flag word; bit 0x400000 is the drafting-standard mode.
  virtual DWORD* getHostFlags() = 0;
  // The path of a host folder by id; empty for an id the host does not know.
  virtual KyrStringW getFolderPath(int id) = 0;
  // The application's title, the caption of message boxes.
  virtual const WCHAR* getAppTitle(int reserved) = 0;

  // A new input monitor (an IEntityMonitor) through out.
  virtual HRESULT createInput(IUnknown** out) = 0;
  // The host's graphics object, with a reference for the caller.
  virtual IKyrGraphics* getGraphics() = 0;
  // A new preview object over view (null: the active view).
  virtual HRESULT createPreview(IKyPreview** out, IUnknown* view) = 0;
  template <class Holder> HRESULT createPreview(Holder& holder, IUnknown* view) {
    IKyPreview* preview = nullptr;
    const HRESULT hr = createPreview(&preview, view);
    return kytyp_detail::Fill(holder, preview, hr);
  }

  // Messages to the user: a question (IDYES 6 or IDNO 7), a message box with MB_* flags
  // (its button), a message of a kind (0 warning, 1 information, 2 error), a log line.
  virtual int askMessageBox(DWORD flags, const WCHAR* text) = 0;
  virtual int showMessageBox(const WCHAR* text, DWORD flags) = 0;
  virtual HRESULT showMessage(const WCHAR* text, int kind) = 0;
  virtual HRESULT logMessage(const WCHAR* text) = 0;

  // Registers a command; the host copies the name, the flags and the handler.
  virtual HRESULT addCommand(kyrCmd* command) = 0;
  // Event sinks: called until removed. token is the registering module's
  // (KyCoreGetModuleToken(0)). Adding a sink twice keeps one registration.
  virtual HRESULT addEventsSink(IKyEventsSink* sink, DWORD flags, ULONGLONG token) = 0;
  virtual HRESULT removeEventsSink(IKyEventsSink* sink, DWORD flags) = 0;

  // The settings section of that name, made when it does not exist yet; null for a null
  // or empty name.
  virtual IKySettingsSection* getSettingsSection(const WCHAR* name) = 0;

  // The host's icon of that id (101: the application's), owned by the host: the caller
  // never destroys it. Null for an id the host has no icon for.
  virtual HICON getIcon(int id) = 0;
  // A modal dialog of a plug-in opens or closes: the host counts the depth (it stays out of
  // modal input while it is above 0). A leave without an enter is reported and changes
  // nothing.
  virtual HRESULT enterModalDialog(int reserved) = 0;
  virtual HRESULT leaveModalDialog() = 0;
  // The host's progress indicator for a long run, with a reference; null when the host shows
  // none. reserved and flags are 0.
  virtual IKyProgress* getProgress(int reserved, int flags) = 0;
  // Opens the help topic over window (null: the main window).
  virtual HRESULT showHelp(const WCHAR* topic, HWND window) = 0;
  // The code of the host's standard (the drafting standard in force).
  virtual int getStandardCode() = 0;
  // Tells the user that an object was stored by a newer version of its program: the object
  // kind's name and the stored version (major << 16 | minor).
  virtual HRESULT reportNewerVersion(const WCHAR* objectName, DWORD version) = 0;
  // The names of the commands running now, outermost first, into names (emptied first).
  virtual HRESULT getRunningCommands(KyrArray<KyrStringW>& names) = 0;
  // The host profile's lists of recent texts, kept per section and key in the settings, newest
  // first. readProfileValue gives the entry at index (0 the newest): S_OK, or E_FAIL with value
  // untouched when there is none. writeProfileValue puts value first (an equal entry further down
  // goes) and keeps at most listSize entries (at least 1); reserved is 1. Both answer E_INVALIDARG
  // for a missing or empty section or key, and E_FAIL when the key holds a value of another kind.
  virtual HRESULT readProfileValue(const WCHAR* section, const WCHAR* key, int index, KyrStringW* value) = 0;
  virtual HRESULT writeProfileValue(const WCHAR* section, const WCHAR* key, const WCHAR* value, int reserved,
                                    int listSize) = 0;
  // Queues one of the host's own commands by name (wait: run it before the call returns);
  // the three values are 0.
  virtual HRESULT runCommand(const WCHAR* name, bool wait, int first, int second, int third) = 0;
  // Lets the user measure in the drawing, showing prompt: kind 1 a distance, 4 an angle (in
  // radians); reserved is -1. Answers 0 with the measured value in value, or -1 when the user
  // cancelled (value untouched).
  virtual int evaluate(double* value, const WCHAR* prompt, int kind, int reserved) = 0;

protected:
  ~IKyContext() = default;
};

// The objects of the active document and the classes of objects.
struct IKyObjManager : IUnknown {
  // Enters a class: createObject with its id calls the factory. Registering an id again
  // replaces the entry.
  virtual HRESULT registerClass(REFCLSID classId, KyClassFactory factory, const WCHAR* displayName, int flags,
                                const WCHAR* typeName, DWORD reserved) = 0;
  // A new object of the class (its IKyObject) through out; null with REGDB_E_CLASSNOTREG
  // for an unknown class, E_FAIL when the factory made nothing.
  virtual HRESULT createObject(IKyObject** out, REFCLSID classId, DWORD reserved) = 0;
  template <class Holder> HRESULT createObject(Holder& holder, REFCLSID classId, DWORD reserved) {
    IKyObject* object = nullptr;
    const HRESULT hr = createObject(&object, classId, reserved);
    return kytyp_detail::Fill(holder, object, hr);
  }
  // Adds the object to the active document under its own work id (a new one when it
  // has none). E_FAIL without an active document.
  virtual HRESULT addObject(IKyObject* object) = 0;
  // The object of the active document with that id; null with E_FAIL when there is none.
  virtual HRESULT getObject(IKyObject** out, const kyrWorkID& id) = 0;
  template <class Holder> HRESULT getObject(Holder& holder, const kyrWorkID& id) {
    IKyObject* object = nullptr;
    const HRESULT hr = getObject(&object, id);
    return kytyp_detail::Fill(holder, object, hr);
  }
  // Commits the changes of an object of the active document.
  virtual HRESULT updateObject(IKyObject* object, DWORD flags) = 0;
  virtual HRESULT eraseObjectById(const kyrWorkID& id) = 0;
  // Builds an object of the active document anew (recorded); E_FAIL when it holds none of that id.
  virtual HRESULT regenerateObject(const kyrWorkID& id) = 0;
  virtual HRESULT regenerateAll() = 0;
  // The object's state bits; 0 for an unknown id.
  virtual DWORD getObjectState(const kyrWorkID& id) = 0;
  // The ids of the active document's objects of the query's classes (all objects when it
  // names none), into ids (emptied first).
  virtual HRESULT queryObjects(const ObjectQuery& query, kyrWorkIDArray& ids) = 0;
  // Binds the items of a geometry list to the object that shows them (recorded only).
  virtual HRESULT bindObjectId(kyrGeomEntArray& list, IKyObject* object) = 0;
  // Erases the object from its document; a preview entity also leaves its preview.
  // E_FAIL when it is in neither.
  virtual HRESULT eraseObject(IKyObject* object) = 0;
  // Whether the object is among those the running operation (a move, a copy) works on;
  // flags are 1.
  virtual bool isInOperation(const kyrWorkID& id, int flags) = 0;
  // Marks an object of the active document with state bits (0xFA000000: highlighted), which
  // getObjectState answers with its own until resetObjectState clears them. E_FAIL for an
  // unknown id.
  virtual HRESULT setObjectState(const kyrWorkID& id, DWORD mask) = 0;
  virtual HRESULT resetObjectState(const kyrWorkID& id) = 0;
  // Carries out the object updates the host has queued (recorded).
  virtual HRESULT flushUpdates() = 0;
  // Lets the user pick objects of the active document of a class (a null class: any), with
  // the prompt: one when single is 1, else until Enter. The picked ids (each once, in pick
  // order) into ids (emptied first); picks of other objects are refused. S_OK when one or more
  // were picked, S_FALSE for none (a cancel included).
  virtual HRESULT selectObjects(kyrWorkIDArray& ids, int single, const WCHAR* prompt, REFCLSID classFilter) = 0;
  // Lets the user choose objects among choices (any object when it is empty) with the prompt:
  // the chosen ids, each once, into chosen (emptied first). S_OK when something was chosen,
  // S_FALSE when the user cancelled; a choice that is not offered is refused and the host goes
  // on waiting.
  virtual HRESULT selectObject(const WCHAR* prompt, const kyrWorkIDArray& choices, kyrWorkIDArray& chosen) = 0;
  // The object manager's flag word: bit 0x20 while the objects being loaded come from an older
  // layout that is to be converted.
  virtual DWORD getFlags() = 0;

protected:
  ~IKyObjManager() = default;
};

// The open documents.
struct IKyDocManager : IUnknown {
  // The active document; null with E_FAIL when none is open.
  virtual HRESULT getActiveDocument(IKyDocument** out) = 0;
  template <class Holder> HRESULT getActiveDocument(Holder& holder) {
    IKyDocument* document = nullptr;
    const HRESULT hr = getActiveDocument(&document);
    return kytyp_detail::Fill(holder, document, hr);
  }
  // The document that holds the object, or the object with that id.
  virtual HRESULT getDocumentOf(IKyObject* object, IKyDocument** out) = 0;
  virtual HRESULT getDocumentOf(const kyrWorkID& objectId, IKyDocument** out) = 0;
  // The open document with that id.
  virtual HRESULT getDocumentById(const kyrWorkID& documentId, IKyDocument** out) = 0;
  // The host's current object of the active document: in a drawing its active sheet; null
  // with E_FAIL when there is none.
  virtual HRESULT getActiveModel(IKyObject** out) = 0;
  template <class Holder> HRESULT getDocumentById(const kyrWorkID& documentId, Holder& holder) {
    IKyDocument* document = nullptr;
    const HRESULT hr = getDocumentById(documentId, &document);
    return kytyp_detail::Fill(holder, document, hr);
  }
  // Opens a document file without making it active: S_OK when opened now, S_FALSE when it
  // was open already (the same document is handed out), a failure for a file that is no
  // document. flags are 0, hidden 1.
  virtual HRESULT openDocument(const WCHAR* path, int flags, int hidden, IKyDocument** out) = 0;
  // Lets the user choose a document file in the host's open-file dialog, starting from *path;
  // request holds four integers (0, 0, the relative flag, 3 when the active document has a
  // path name, else 2: then no path can stay relative and request[2] comes back 0). The chosen
  // path comes back in *path, whole (a relative answer is taken against the active document's
  // folder).
  // S_OK when the chosen file exists (request[2] then says whether the path may stay relative);
  // S_FALSE when the user cancelled; E_FAIL for a file that does not exist.
  virtual HRESULT findDocument(KyrStringW* path, int* request) = 0;

protected:
  ~IKyDocManager() = default;
};

// The host's parameters by number: the active document's own values first, then the
// host's.
struct IKyDefParamManager : IUnknown {
  // 0 with the value when the host knows the parameter; E_FAIL (value untouched) otherwise.
  virtual HRESULT getParam(KYRVariant& value, int id, DWORD flags, DWORD reserved) = 0;
  // Sets the host's value. The event sinks are asked first (OnParamChanging): a sink that
  // answers a failure, or sets its out result to one, refuses the value, which is then
  // answered. Accepted values are reported (OnParamChanged).
  virtual HRESULT setParam(int id, const KYRVariant& value, DWORD flags) = 0;
  // The value as a bool (a bool or an integer), an integer, a double (a double or an
  // integer) or a text; E_FAIL with the out value untouched when the host does not know
  // the parameter or holds another type.
  virtual HRESULT getParamBool(int id, bool* value, DWORD flags, DWORD reserved) = 0;
  virtual HRESULT getParamInt(int id, int* value, DWORD flags, DWORD reserved) = 0;
  virtual HRESULT getParamDouble(int id, double* value, DWORD flags, DWORD reserved) = 0;
  virtual HRESULT getParamText(int id, KyrStringW* value, DWORD flags, DWORD reserved) = 0;
  // Opens the host's settings page of that id; answers its end code (IDOK 1), which the
  // user gives (answer kind Dialog; IDCANCEL without one).
  virtual int editParamPage(HWND parent, const WCHAR* pageId, DWORD reserved) = 0;

protected:
  ~IKyDefParamManager() = default;
};

// The host's progress indicator (all calls recorded): a range, one step per unit of work, closed
// when the work ends.
struct IKyProgress : IUnknown {
  virtual HRESULT setRange(int low, int high) = 0;
  virtual HRESULT step() = 0;
  virtual HRESULT close() = 0;

protected:
  ~IKyProgress() = default;
};

// The options of IKyNativeGate::convertEntity: two texts, a scale, a value and a flag word,
// all the host's to read.
struct KyConvertOptions {
  KyrStringW text1;
  KyrStringW text2;
  double scale = 1.0;
  int value = 0;
  DWORD flags = 0;
};

// The bridge to the native drawing entities of the 2D drafting hosts.
struct IKyNativeGate : IUnknown {
  // The version word; its top byte is the major version.
  virtual DWORD getNativeVersion() = 0;
  // Refreshes the native entity of the object.
  virtual HRESULT updateNativeEntity(const kyrWorkID& id, int mode) = 0;
  // The id of the document the native side works on; the null id when none.
  virtual HRESULT getCurrentDocumentId(kyrWorkID* id) = 0;
  // The 3D platform's object list of an owner (an assembly, found by its key or by the owner the
  // list reports; the null id: the active model's own list) as an ISpcObjectInfoSource (KySpcObjectInfo.h) with a
  // reference; null with E_FAIL when the platform keeps none for it.
  virtual HRESULT getNativeHandle(IUnknown** out, const kyrWorkID& owner) = 0;
  // Hands the objects to the native side for conversion (a copy to a file of its own); what it
  // makes of them is the host's. Recorded by the stand-in.
  virtual HRESULT convertEntity(const kyrWorkIDArray& ids, const KyConvertOptions& options) = 0;
  // Batch mode on holds the native side's updates back until it is switched off again.
  virtual HRESULT setBatchMode(bool on) = 0;

protected:
  ~IKyNativeGate() = default;
};

// The host database browser.
struct BrowserRequest;
struct BrowserFolderQuery;
struct IDBElement;

// The elements of a database folder, in the folder's order.
struct IKyDbElementList : IUnknown {
  virtual int getCount() = 0;
  // The element at that index with a reference for the caller, or null outside the list.
  virtual IDBElement* getAt(int index) = 0;

protected:
  ~IKyDbElementList() = default;
};

// A folder of the host database: its name (getName), caption and integer value, its
// child folders in order, and the elements it holds.
struct IKyDbFolder : IKyDbNode {
  // (getChildCount and getCaption come with IKyDbNode.)
  // The child folder with a reference for the caller; null when there is none.
  virtual IKyDbFolder* getChild(int index) = 0;
  virtual IKyDbFolder* findChild(const WCHAR* name) = 0;
  // The folder's elements (the query asks for nothing more); null when the folder is gone.
  virtual IKyDbElementList* getElements(const BrowserFolderQuery& query) = 0;
  virtual int getValue() = 0;
  // A new entry of this folder with a reference for the caller: it belongs to the folder once
  // it is linked to a node (IKyBrowser::linkNodes) and stored by its update; null when the
  // folder is gone. The entry answers IDBElement: its name and text (the comment) are those
  // of the node it is linked to.
  virtual IKyDbNode* createNode() = 0;

protected:
  ~IKyDbFolder() = default;
};

inline constexpr DWORD kKyOpenLinked = 4096;
struct IKyBrowser : IUnknown {
  // The node of that name or id (with a reference for the caller), or null. By id with flag
  // 4096 (kKyOpenLinked) a linked folder entry (linkNodes) opens the node it is linked to.
  virtual IKyDbNode* openNodeByName(const WCHAR* name, DWORD flags) = 0;
  virtual IKyDbNode* openNodeById(IKyDbNode* parent, const DbId& id, DWORD flags) = 0;
  // The folder at a path of folder names joined by '/' (with a reference), or null.
  virtual IKyDbFolder* openPath(const WCHAR* path, DWORD reserved1, DWORD reserved2) = 0;
  // The node that answered this handle (IKyDbNode::getHandle) with a reference, or null when
  // it is gone.
  virtual IKyDbNode* openNodeByHandle(int handle) = 0;
  // Lets the user choose elements in the browser as the request asks (its request kind and
  // object class): the chosen nodes, each with a reference for the caller, are appended to
  // chosen. S_OK with at least one, S_FALSE when the user chose nothing, E_POINTER for null.
  virtual HRESULT openNodeByName(BrowserRequest* request, KyrArray<IKyDbNode*>* chosen) = 0;
  // Links a new folder entry (IKyDbFolder::createNode, not yet stored) to a node: the entry
  // takes the node's name and text, and opening the entry by id with flag 4096 opens the node.
  // E_POINTER for null, E_INVALIDARG for an entry that is no new folder entry or a node without
  // an id; the host may refuse (a failure, nothing changed).
  virtual HRESULT linkNodes(IKyDbNode* entry, IKyDbNode* node) = 0;
  // Removes a folder element (opened by its own id, flag 0) from the database. E_POINTER for
  // null, E_FAIL for a node that is no folder element; the host may refuse (nothing changed).
  virtual HRESULT removeNode(IKyDbNode* node) = 0;

protected:
  ~IKyBrowser() = default;
};

// The 3D server: transient geometry over the 3D views.
struct IKy3dServer : IUnknown {
  // Shows the array's geometry (the server keeps drawing it from the caller's array until
  // it is hidden); the transient's id through id when not null.
  virtual HRESULT showTransient(const kyrGeomEntArray& geometry, kyrWorkID* id) = 0;
  // Removes what was shown from that array; S_FALSE when nothing was.
  virtual HRESULT hideTransient(const kyrGeomEntArray& geometry) = 0;
  // Takes a preview off the transient display by its id; S_FALSE when it was not on it.
  virtual HRESULT hideTransient(const kyrWorkID& id) = 0;

protected:
  ~IKy3dServer() = default;
};

// Transactions of the host's model.
struct IKyTransManager : IUnknown {
  // Rolls back the open transaction.
  virtual HRESULT abortTransaction() = 0;

protected:
  ~IKyTransManager() = default;
};

// The host's message list.
struct IKyNotificator : IUnknown {
  // Adds a message of a kind under a parent message (0: at the top), with a reactor that
  // hears of it (or null); answers the new message's handle.
  virtual LONGLONG addMessage(const WCHAR* text, int kind, LONGLONG parent, IKyNotifyReactor* sink, DWORD reserved) = 0;

protected:
  ~IKyNotificator() = default;
};

// A text style of the host: its width factor and the width of a text at its height. The
// stand-in's one metric: every character advances kKyTextAdvance x height x width factor.
inline constexpr double kKyTextAdvance = 0.6;
struct IKyTextStyle : IUnknown {
  virtual double getWidthFactor() = 0;
  // The width of the first length characters of the text (all of it when length is negative).
  virtual double getTextWidth(const WCHAR* text, int length) = 0;
  virtual HRESULT setHeight(double height) = 0;
  // The style's font face and its four switches (the plug-ins pass 0, 0, 1, 0).
  virtual HRESULT setFont(const WCHAR* face, int first, int second, int third, int fourth) = 0;

protected:
  ~IKyTextStyle() = default;
};

// Styles and drafting standards.
struct IKyStyleManager : IUnknown {
  // The id of the current drafting standard.
  virtual int getCurrentStandard() = 0;
  // The element that describes the styles of a drafting standard in the host's drafting
  // standards (flags 1: the current standard), with a reference; null when there is none.
  virtual IXMLDOMNode* getStylesNode(int flags) = 0;
  // The text style of that name with a reference (a null name: the current style); null
  // with E_FAIL when there is none.
  virtual HRESULT getTextStyle(const WCHAR* name, IKyTextStyle** out) = 0;
  // The text style of that name, made when the document has none, with a reference;
  // E_INVALIDARG for a null or empty name.
  virtual HRESULT createTextStyle(const WCHAR* name, IKyTextStyle** out) = 0;
  // The current text style's name (flags 0).
  virtual HRESULT selectTextStyle(KyrStringW* name, int flags) = 0;
  // The text styles' names in name order (emptied first).
  virtual HRESULT getTextStyleNames(KyrArray<KyrStringW>& names) = 0;
  // A standard text height (kind 1: that of tables).
  virtual double getTextHeight(int kind) = 0;
  // The two metrics of a table line of a kind (1 main, 2 thin) under a drafting standard's code.
  // The stand-in's values: A = 1000 x code + 10 + kind, B = 1000 x code + 20 + kind.
  virtual int getTableMetricA(int kind, int code) = 0;
  virtual int getTableMetricB(int kind, int code) = 0;

protected:
  ~IKyStyleManager() = default;
};

// The drawing formats (sheets) of documents. Its operations come with the code that
// needs them.
struct IKyFormatManager : IUnknown {
  // Steps *format (with a reference, replaced in place) to the format before it in the
  // document; the first steps to null. A null or unknown format, or an unknown document,
  // fails and leaves *format as it is. flags are 0 or 1.
  virtual HRESULT getPrevFormat(IKyFormat** format, IKyDocument* document, int flags) = 0;
  // The same forwards: the last steps to null with S_FALSE (the end).
  virtual HRESULT getNextFormat(IKyFormat** format, IKyDocument* document, int flags) = 0;
  // The document's formats in order, each with a reference, into formats (emptied first).
  virtual HRESULT getFormats(KyrArray<IKyFormat*>& formats, IKyDocument* document, int flags, int all) = 0;
  // The format of the document (null: the active one) whose sheet lies under the point (x, y),
  // with a reference, its number (from 1 in the document's order) and the zone text there.
  // Rule of the stand-in: the first format whose rectangle holds the point (edges included);
  // its grid splits the rectangle evenly, rows lettered from A at the top, columns numbered from
  // 1 at the left, the zone text the row's letter and the column's number ("B3"); empty without a
  // grid. S_FALSE, with null, an empty zone and number 0, when no format lies there.
  virtual HRESULT getFormatAt(double x, double y, KyrStringW* zone, IKyDocument* document, int flags,
                              IKyFormat** format, int* number) = 0;
  // The rectangle of the format's table area n (its two corners as the host keeps them): S_OK,
  // or E_FAIL (corners untouched) when the format has no such area.
  virtual HRESULT getFormatArea(IKyFormat* format, int n, KyGePoint3d* first, KyGePoint3d* second) = 0;

protected:
  ~IKyFormatManager() = default;
};

// The 3D site: the host's 3D model, when there is one.
struct IKy3dSite : IUnknown {
  virtual bool isAvailable() = 0;
  // The active document's 3D assembly (an IKy3dAssembly, KyRouteAssembly.h) with a
  // reference; E_FAIL with null while the site is unavailable or no document is open.
  virtual HRESULT getActiveAssembly(IUnknown** out) = 0;
  // A picture bounded by a closed outline (points in the XY plane, with its colour) as 3D
  // entities along the reference axis at a scale, into entities (emptied first). The
  // stand-in answers a triangle fan over the outline's corners.
  virtual HRESULT convertImage(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, DWORD color,
                               const KyGeVector3d& axis, double factor, kyrGeomEntArray& entities) = 0;
  // A 3D image of a closed outline (at least three finite points): a piece drawn along the axis
  // direction, with the display flag and scale (one reference). E_INVALIDARG for a bad outline.
  virtual HRESULT drawImage(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, const KyGeVector3d& axis,
                            int flag, double scale, IKyImage3d** out) = 0;
  // The same, the outline revolved about the axis line through axisPoint.
  virtual HRESULT drawImageAlongAxis(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline,
                                     const KyGePoint3d& axisPoint, const KyGeVector3d& axis, int flag, double scale,
                                     IKyImage3d** out) = 0;
  // The model object of the 3D model (static: its AddRef and Release keep no count); E_FAIL
  // with null while the site is unavailable.
  virtual HRESULT getModelObject(IKyModelObject** out) = 0;

protected:
  ~IKy3dSite() = default;
};

// An item of the product data system as the gateway's picker hands it out.
struct IFbvItem : IUnknown {
  virtual HRESULT getName(KyrStringW* name) = 0;
  virtual HRESULT getDesignation(KyrStringW* designation) = 0;
  virtual int getAttributeCount() = 0;
  // Attribute index (0 to count - 1): its value text and the name of the specification field it
  // maps to (empty when it maps to none). E_INVALIDARG for another index.
  virtual HRESULT getAttribute(int index, KyrStringW* value, KyrStringW* fieldName) = 0;

protected:
  ~IFbvItem() = default;
};

// The gateway to the product data system; gpFbvGate is null when the host has none.
struct IFbvGate : IUnknown {
  virtual int isConnected() = 0;
  // The user picks an item of the product: S_OK with the item (one reference for the caller),
  // S_FALSE with null when none was chosen. type -1 offers every kind of item; flags 0.
  virtual HRESULT selectItem(IFbvItem** item, int type, int flags) = 0;

protected:
  ~IFbvGate() = default;
};

// The calculator registry (CLSID_KyCalculatorRegistry): the host's list of analyses.
struct IKyCalculatorRegistry : IUnknown {
  // Enters one calculator: its group and name texts (either may be null), its 64-bit
  // kind and its class id.
  virtual HRESULT registerCalculator(const WCHAR* group, const WCHAR* name, const ULONGLONG* kind,
                                     const CLSID* classId) = 0;
  // The analyses of the drawing. Each registry object lists the classes added to it (add
  // false takes a class away again); with none it lists nothing.
  virtual HRESULT addCalculatorClass(const CLSID& classId, bool add) = 0;
  // The active document's analyses of the listed classes, in the order they were added to it.
  virtual HRESULT listAnalyses(KyrArray<kyrWorkID>& ids) = 0;
  // The calculator of an analysis of the active document, with a reference; S_FALSE with null
  // for an id that names none.
  virtual HRESULT getAnalysis(IKyObject** calculator, const kyrWorkID& id) = 0;
  // The user picks an analysis of the listed classes in the drawing: 0 with its id, non-zero
  // (id unchanged) when the user cancels.
  virtual int selectAnalysis(kyrWorkID* id, HWND parent) = 0;
  // Puts a calculator (an IKyCalculator) into the active document as a new analysis at the
  // origin; its id in id.
  virtual HRESULT addAnalysis(IKyObject* calculator, kyrWorkID* id) = 0;

protected:
  ~IKyCalculatorRegistry() = default;
};

// ---------------------------------------------------------------------------------
// The globals. Set when the library loads; a global is null while the host lacks that
// service (the stand-in host can take one away, see KyTypHost.h).

// The name of the host's layer whose objects are never plotted.
KYTYP_API const WCHAR* KyGetUnplottedLayerName();

extern KYTYP_DATA IKyContext* gpKyContext;
extern KYTYP_DATA IKyObjManager* gpKyObjManager;
extern KYTYP_DATA IKyDocManager* gpKyDocManager;
extern KYTYP_DATA IKyDefParamManager* gpKyDefParamManager;
extern KYTYP_DATA IKyNativeGate* gpKyNativeGate;
extern KYTYP_DATA IKyBrowser* gpKyBrowser;
extern KYTYP_DATA IKy3dServer* gp3dServer;
extern KYTYP_DATA IKyTransManager* gpKyTransManager;
extern KYTYP_DATA IKyStyleManager* gpKyStyleManager;
extern KYTYP_DATA IKyFormatManager* gpKyFormatManager;
extern KYTYP_DATA IKyNotificator* gpKyNotificator;
extern KYTYP_DATA IKy3dSite* gp3dSite;
extern KYTYP_DATA IFbvGate* gpFbvGate;
extern KYTYP_DATA IKyPrjManager* gpKyPrjManager;
