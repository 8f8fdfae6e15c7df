// Documents and their objects: the document and object managers, the host's own objects
// (parametric objects and the calculator registry), and documents as images.
#include "HostState.h"

#include <kywin/utf8.h>

#include <KyPreviewView.h>
#include <KySpecObjectsTree.h>
#include "PartObject.h"
#include "PartServices.h"

#include <KyDrawTarget.h>
#include <KyEntity.h>
#include <KySetStorage.h>
#include <KyUndoGroup.h>
#include <KyTable.h>
#include <KyConnectionService.h>
#include <KyFlangeData.h>
#include <KyTextBuilder.h>
#include <KyrGeometry.h>
#include <commdlg.h>
#include <kywin/testing.h>

#include <kycalculator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <tuple>
#include <map>
#include <cstring>
#include <functional>
#include <list>

namespace kytyp::host {
namespace {

// ---- The host's parametric objects ----

class HostObject final : public IKyObject, public IKyParamObject {
public:
  HostObject(const kyrWorkID& id, const CLSID& classId) : m_id(id), m_classId(classId) {}

  // The object has two interface bases. The parameter face is answered here and the rest by
  // IKyObject; AddRef and Release of both faces go to the IKyObject counter, so the object has one
  // life whichever face a caller holds.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyParamObject) {
      *out = static_cast<IKyParamObject*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return m_classId; }
  const kyrWorkID& getWorkId() override { return m_id; }
  // The host's kind test: an object is of the kind of its class.
  bool isKindOf(REFIID iid) override { return iid == m_classId || IKyObject::isKindOf(iid); }

  HRESULT getParams(KyrNamedValueList& params, int flags) override {
    Record("IKyParamObject::getParams", {CallArg::WorkId(m_id), ArgInt(flags)});
    // A failure set for this call is answered before params is touched, so the caller's list keeps
    // its old content in that case.
    if (const HRESULT failure = TakeCallFailure("IKyParamObject::getParams"); FAILED(failure))
      return failure;
    params.RemoveAll();
    for (const ParamImage& image : m_params)
      params.Add(ParamFromImage(image));
    return S_OK;
  }
  HRESULT fireEvent(const WCHAR* eventName, const EntityParamArray* params, DWORD flags) override {
    Record("IKyParamObject::fireEvent",
           {CallArg::WorkId(m_id), ArgText(eventName), params ? ArgInt(params->GetSize()) : u"null", ArgHex(flags)});
    return S_OK;
  }
  HRESULT connectObjects(const kyrWorkIDArray& ids, int mode, const KyrNamedValueList& params) override {
    // The ids and parameter names are joined into one bracketed text for the record, with a blank
    // before each but the first: two names a and b read as [a b].
    std::u16string list = u"[";
    for (int i = 0; i < ids.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
    std::u16string names = u"[";
    for (int i = 0; i < params.GetSize(); ++i)
      names += (i ? u" " : u"") + ToU16(params[i].m_strName);
    Record("IKyParamObject::connectObjects", {CallArg::WorkId(m_id), list + u"]", ArgInt(mode), names + u"]"});
    // Ids are appended without a look at those already there, so connecting the same object twice
    // leaves two entries, and disconnectObject takes away one of them per call.
    for (int i = 0; i < ids.GetSize(); ++i)
      m_connections.push_back(ids[i]);
    return S_OK;
  }
  HRESULT disconnectObject(const kyrWorkID& id) override {
    Record("IKyParamObject::disconnectObject", {CallArg::WorkId(m_id), CallArg::WorkId(id)});
    const auto it = std::find(m_connections.begin(), m_connections.end(), id);
    if (it == m_connections.end())
      return E_INVALIDARG;
    m_connections.erase(it);
    return S_OK;
  }
  HRESULT readParams(IKyrStream* stream) override { return ReadSavedParams(m_id, stream, m_params); }

  // StoreEntry copies the parameters, connections and extra data out of these fields, and
  // LoadEntry and EditHostObject put them back. A field added here has to be added in those places
  // as well, or it is lost on export, undo and paste.
  kyrWorkID m_id;
  CLSID m_classId;
  std::vector<ParamImage> m_params;
  std::vector<kyrWorkID> m_connections;
  std::vector<BYTE> m_extData;
};

// ---- The calculator registry ----

class CalculatorRegistry final : public IKyObject, public IKyCalculatorRegistry {
public:
  // Works as in HostObject: the registry face is answered here, other interfaces by IKyObject, and
  // both faces share one reference count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyCalculatorRegistry) {
      *out = static_cast<IKyCalculatorRegistry*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyCalculatorRegistry; }

  HRESULT registerCalculator(const WCHAR* group, const WCHAR* name, const ULONGLONG* kind,
                             const CLSID* classId) override {
    Record("IKyCalculatorRegistry::registerCalculator",
           {ArgText(group), ArgText(name), kind ? ArgHex(*kind) : u"null", classId ? ArgGuid(*classId) : u"null"});
    // The call is recorded first, with null arguments shown as such, and refused afterwards. Group
    // and name may be null and then stay empty; the kind and the class are required. Registering
    // the same calculator twice gives two entries.
    if (!kind || !classId)
      return E_POINTER;
    CalculatorEntry entry;
    if (group)
      entry.group = group;
    if (name)
      entry.name = name;
    entry.kind = *kind;
    entry.classId = *classId;
    GetState().calculators.push_back(entry);
    return S_OK;
  }

  HRESULT addCalculatorClass(const CLSID& classId, bool add) override {
    Record("IKyCalculatorRegistry::addCalculatorClass", {ArgGuid(classId), add ? u"true" : u"false"});
    // Adding a listed class and removing an unlisted one both change nothing and still answer
    // S_OK. So m_classes holds a class once at most, and one removal is enough to take it out
    // however often it was added.
    const auto it = std::find(m_classes.begin(), m_classes.end(), classId);
    if (add && it == m_classes.end())
      m_classes.push_back(classId);
    else if (!add && it != m_classes.end())
      m_classes.erase(it);
    return S_OK;
  }
  HRESULT listAnalyses(KyrArray<kyrWorkID>& ids) override;
  HRESULT getAnalysis(IKyObject** calculator, const kyrWorkID& id) override;
  int selectAnalysis(kyrWorkID* id, HWND parent) override;
  HRESULT addAnalysis(IKyObject* calculator, kyrWorkID* id) override;

  // Whether the registry lists analyses of the class.
  bool Lists(const CLSID& classId) const {
    return std::find(m_classes.begin(), m_classes.end(), classId) != m_classes.end();
  }

  std::vector<CLSID> m_classes; // the classes it lists, in the order they were added
};

// An analysis of the drawing: the calculator it holds (one reference), its class and its
// insertion point.
class HostAnalysis final : public IKyObject {
public:
  // The analysis takes its own reference to the calculator and gives it back in the destructor. A
  // caller that made the calculator therefore still has to release its own, as LoadEntry does.
  HostAnalysis(const kyrWorkID& id, const CLSID& classId, IKyObject* calculator, const KyGePoint3d& at)
      : m_id(id), m_classId(classId), m_calculator(calculator), m_at(at) {
    if (m_calculator)
      m_calculator->AddRef();
  }
  ~HostAnalysis() override {
    if (m_calculator)
      m_calculator->Release();
  }
  const IID& getClassId() override { return m_classId; }
  const kyrWorkID& getWorkId() override { return m_id; }

  kyrWorkID m_id;
  CLSID m_classId;
  IKyObject* m_calculator;
  KyGePoint3d m_at;
};

// The calculator interface of an object, with a reference; null for another object.
IKyCalculator* CalculatorOf(IKyObject* object) {
  // A null object is allowed and gives null. A result that is not null carries the reference of
  // QueryInterface, which the caller must release.
  void* calculator = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IKyCalculator, &calculator)))
    return nullptr;
  return static_cast<IKyCalculator*>(calculator);
}

} // namespace

HRESULT CreateCalculatorRegistry(IKyObject** out) {
  CalculatorRegistry* registry = new CalculatorRegistry;
  *out = registry; // null when the allocator had no memory
  return registry ? S_OK : E_OUTOFMEMORY;
}

// ---- Documents ----

class HostSheet final : public IKySheet, public IKyPropertyAccess {
public:
  // The id is generated with each sheet, so two sheets of one name are told apart by it; entries
  // of a document refer to their sheet by this id.
  HostSheet(std::u16string name, std::map<std::u16string, KYRVariant> properties)
      : m_id(kyrGenerateWorkID()), m_name(std::move(name)), m_properties(std::move(properties)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyPropertyAccess) {
      *out = static_cast<IKyPropertyAccess*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKySheet) {
      *out = static_cast<IKySheet*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const kyrWorkID& getWorkId() override { return m_id; }

  HRESULT activate() override {
    Record("IKySheet::activate", {ArgText(m_name.c_str())});
    // The sheet does not know its document: the callback tells the document that it was chosen. It
    // is empty once the sheet was deleted or its document is gone, and the call then does no more
    // than record itself.
    if (m_activate)
      m_activate(this);
    return S_OK;
  }
  // Answers 0 when the size was taken, 1 when it was refused, and a failure set for the call as
  // its HRESULT in an int. The old size stays in both refusals.
  int resize(int mode, int units, double width, double height) override {
    Record("IKySheet::resize",
           {ArgText(m_name.c_str()), ArgInt(mode), ArgInt(units), ArgDouble(width), ArgDouble(height)});
    if (const HRESULT failure = TakeCallFailure("IKySheet::resize"); FAILED(failure))
      return static_cast<int>(failure);
    // Written as a negated comparison so that a value that is not a number is refused too: NaN > 0
    // is false, just as 0 > 0 and -5 > 0 are.
    if (!(width > 0) || !(height > 0))
      return 1;
    m_width = width;
    m_height = height;
    return 0;
  }
  HRESULT getObjectIds(kyrWorkIDArray& ids) override {
    Record("IKySheet::getObjectIds", {ArgText(m_name.c_str())});
    ids.RemoveAll();
    // The objects are worked out by the document at each call, from the sheet id in its entries. A
    // sheet without a document answers with an empty list and S_OK.
    if (m_objects)
      for (const kyrWorkID& id : m_objects(this))
        ids.Add(id);
    return S_OK;
  }
  HRESULT getProperty(const WCHAR* name, KYRVariant* value, DWORD flags) override {
    Record("IKyPropertyAccess::getProperty", {ArgText(m_name.c_str()), ArgText(name), ArgHex(flags)});
    if (!name || !value)
      return E_POINTER;
    // A property that was not set is a failure and leaves value alone, so a caller can tell it
    // from one that holds an empty value.
    const auto it = m_properties.find(name);
    if (it == m_properties.end())
      return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT setProperty(const WCHAR* name, const KYRVariant& value, DWORD flags) override {
    Record("IKyPropertyAccess::setProperty",
           {ArgText(m_name.c_str()), ArgText(name), ArgVariant(value), ArgHex(flags)});
    if (!name)
      return E_POINTER;
    m_properties[name] = value;
    return S_OK;
  }

  kyrWorkID m_id;
  std::u16string m_name;
  std::map<std::u16string, KYRVariant> m_properties;
  double m_width = 0.0;
  double m_height = 0.0;
  // Given by the document while the sheet is one of its own: make it the active sheet; the
  // objects it holds.
  std::function<void(HostSheet*)> m_activate;
  std::function<std::vector<kyrWorkID>(HostSheet*)> m_objects;

private:
  // Private, so that a sheet can go only through Release: the document and callers may hold
  // references at the same time.
  ~HostSheet() override = default;
};

namespace {
HRESULT MakeObject(const CLSID& classId, IKyObject** out);
} // namespace

class HostFormat final : public IKyFormat {
public:
  explicit HostFormat(FormatInfo info) : m_info(std::move(info)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyFormat) {
      *out = static_cast<IKyFormat*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  const kyrWorkID& getWorkId() override { return m_info.id; }

  HRESULT getName(KyrStringW* name) override {
    Record("IKyFormat::getName", {ArgText(m_info.name.c_str())});
    if (!name)
      return E_POINTER;
    *name = m_info.name.c_str();
    return S_OK;
  }
  HRESULT getFieldNames(KyrArray<KyrStringW>& names) override {
    Record("IKyFormat::getFieldNames", {ArgText(m_info.name.c_str())});
    names.RemoveAll();
    for (const std::u16string& field : m_info.fields)
      names.Add(KyrStringW(field.c_str()));
    return S_OK;
  }
  HRESULT getPropertyNames(KyrArray<KyrStringW>& names) override {
    Record("IKyFormat::getPropertyNames", {ArgText(m_info.name.c_str())});
    names.RemoveAll();
    for (const FormatInfo::Property& property : m_info.properties)
      names.Add(KyrStringW(property.name.c_str()));
    return S_OK;
  }
  // A property without a value of its own cannot be told from one that is missing by the call
  // record; only the answer shows it, E_FAIL for a name that Find does not know.
  HRESULT getProperty(const WCHAR* name, KYRVariant* value) override {
    Record("IKyFormat::getProperty", {ArgText(m_info.name.c_str()), ArgText(name)});
    if (!name || !value)
      return E_POINTER;
    const FormatInfo::Property* property = Find(name);
    if (!property)
      return E_FAIL;
    *value = property->value;
    return S_OK;
  }
  HRESULT setProperty(const WCHAR* name, const KYRVariant& value) override {
    Record("IKyFormat::setProperty", {ArgText(m_info.name.c_str()), ArgText(name)});
    if (!name || !*name)
      return E_INVALIDARG;
    // An existing property changes its value and keeps its caption and place. A new one goes to
    // the end with an empty caption, for which getPropertyCaption answers E_FAIL.
    if (FormatInfo::Property* property = Find(name))
      property->value = value;
    else
      m_info.properties.push_back({name, value, u""});
    return S_OK;
  }
  HRESULT getPropertyCaption(const WCHAR* name, KyrStringW* caption) override {
    Record("IKyFormat::getPropertyCaption", {ArgText(m_info.name.c_str()), ArgText(name)});
    if (!name || !caption)
      return E_POINTER;
    const FormatInfo::Property* property = Find(name);
    if (!property || property->caption.empty())
      return E_FAIL;
    *caption = property->caption.c_str();
    return S_OK;
  }
  int getStandard() override {
    Record("IKyFormat::getStandard", {ArgText(m_info.name.c_str())});
    return m_info.standard;
  }
  HRESULT getViewObject(IKyObject** out) override {
    Record("IKyFormat::getViewObject", {ArgText(m_info.name.c_str())});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // A format without a view class has an all-default class id. Otherwise a new object is made at
    // each call through MakeObject, and the caller owns its reference.
    if (m_info.viewClass == CLSID{})
      return E_FAIL;
    return MakeObject(m_info.viewClass, out);
  }

  FormatInfo m_info;
  std::vector<kyrWorkID> m_links; // the objects the format notifies

private:
  // Names are compared exactly and the first match wins. The pointer leads into m_info.properties
  // and must not be kept across an addition, which may move the elements.
  FormatInfo::Property* Find(const WCHAR* name) {
    for (FormatInfo::Property& property : m_info.properties)
      if (property.name == name)
        return &property;
    return nullptr;
  }
  ~HostFormat() override = default;
};

class HostDocument;

// The companion of a plug-in entity in a document: its parameter set, layer and drawing scale
// (saved with the document), its id and its document. Held by the document's entry.
class EntityCompanion final : public Counted<IKyEntityCompanion, &IID_IKyEntityCompanion> {
public:
  EntityCompanion(const kyrWorkID& id, IKyDocument* document) : m_id(id), m_document(document) {}

  const kyrWorkID& getObjectId() override { return m_id; }
  HRESULT getParam(int id, KYRVariant* value) override {
    if (!value)
      return E_POINTER;
    const auto it = m_params.find(id);
    if (it == m_params.end())
      return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT setParam(int id, const KYRVariant& value) override {
    Record("IKyEntityCompanion::setParam", {CallArg::WorkId(m_id), ArgInt(id), ArgVariant(value)});
    m_params[id] = value;
    return S_OK;
  }
  // S_FALSE tells that there was no such parameter, which is no failure.
  HRESULT removeParam(int id) override {
    Record("IKyEntityCompanion::removeParam", {CallArg::WorkId(m_id), ArgInt(id)});
    return m_params.erase(id) ? S_OK : S_FALSE;
  }
  double getDrawingScale() override { return m_scale; }
  HRESULT setDrawingScale(double scale) override {
    Record("IKyEntityCompanion::setDrawingScale", {CallArg::WorkId(m_id), ArgDouble(scale)});
    m_scale = scale;
    return S_OK;
  }
  HRESULT getLayer(KyrStringW* layer) override {
    if (!layer)
      return E_POINTER;
    *layer = m_layer.c_str();
    return S_OK;
  }
  HRESULT setLayer(const WCHAR* layer) override {
    Record("IKyEntityCompanion::setLayer", {CallArg::WorkId(m_id), ArgText(layer)});
    m_layer = ToU16(layer);
    return S_OK;
  }
  // The companion keeps a bare pointer to its document, since the document holds the companion and
  // a counted one would keep both alive forever. The reference added here belongs to the caller. A
  // companion without a document gives null and E_FAIL.
  HRESULT getDocument(IKyDocument** out) override {
    if (!out)
      return E_POINTER;
    *out = m_document;
    if (!m_document)
      return E_FAIL;
    m_document->AddRef();
    return S_OK;
  }
  // The entity's graphics object answers through the companion.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  kyrWorkID m_id;
  IKyDocument* m_document; // the document holds the companion
  std::map<int, KYRVariant> m_params;
  std::u16string m_layer;
  double m_scale = 1.0;
  // The graphics object's state (not stored): touched once a factor was set or a redraw asked.
  double m_displayFactor = 1.0;
  int m_redraws = 0;
  bool m_displayTouched = false;
};

// The graphics object of an entity in a document: it keeps its state in the companion, which
// it holds.
class EntityGraphics final : public Counted<IKyGraphicsObject, &IID_IKyGraphicsObject> {
public:
  // The reference keeps the companion alive as long as a caller holds the graphics object, even if
  // the entry was erased meanwhile. The values live in the companion because each query makes a
  // new graphics object, which would otherwise start from nothing.
  explicit EntityGraphics(EntityCompanion* companion) : m_companion(companion) { m_companion->AddRef(); }
  void setFactorA(double) override {}
  double getFactorA() override { return 1.0; }
  void setFactorB(double) override {}
  double getFactorB() override { return 1.0; }
  HRESULT setDisplayFactor(double factor) override {
    Record("IKyGraphicsObject::setDisplayFactor", {CallArg::WorkId(m_companion->m_id), ArgDouble(factor)});
    m_companion->m_displayFactor = factor;
    m_companion->m_displayTouched = true;
    return S_OK;
  }
  HRESULT redraw() override {
    Record("IKyGraphicsObject::redraw", {CallArg::WorkId(m_companion->m_id)});
    // A redraw that was made to fail is not counted and does not mark the display as touched, so
    // EntityDisplayState sees the successful ones.
    if (const HRESULT failure = TakeCallFailure("IKyGraphicsObject::redraw"); FAILED(failure))
      return failure;
    ++m_companion->m_redraws;
    m_companion->m_displayTouched = true;
    return S_OK;
  }

private:
  ~EntityGraphics() override { m_companion->Release(); }
  EntityCompanion* m_companion;
};

HRESULT STDMETHODCALLTYPE EntityCompanion::QueryInterface(REFIID iid, void** out) {
  // This is no second face of the companion but an object of its own, handed out with the
  // reference it was made with. Two queries thus give two pointers that share one state. A null
  // out falls through to the base.
  if (out && iid == IID_IKyGraphicsObject) {
    *out = static_cast<IKyGraphicsObject*>(new EntityGraphics(this));
    return S_OK;
  }
  return Counted<IKyEntityCompanion, &IID_IKyEntityCompanion>::QueryInterface(iid, out);
}

// The entity interface of a plug-in object, with a reference; null for a host object.
IKyEntity* EntityOf(IKyObject* object) {
  // A result that is not null carries a reference and must be released. Asking for the interface
  // runs the plug-in's own QueryInterface, so callers that loop over entries should not hold on to
  // an entry across it without need.
  void* entity = nullptr;
  // A host part's entity face is for the part edit only; the host moves and draws the part itself.
  if (!object || IsPartObject(object) || FAILED(object->QueryInterface(IID_IKyEntity, &entity)))
    return nullptr;
  return static_cast<IKyEntity*>(entity);
}

// A node of a document's project tree as the host keeps it.
struct PrjTreeNode {
  // Children are held through unique_ptr, so a node stays at its address while siblings are added.
  // PrjNode relies on this, as it points straight at a node.
  std::u16string name;
  kyrWorkID object;
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  std::vector<std::unique_ptr<PrjTreeNode>> children;
};

// A document's view: it only records where it was asked to zoom.
class HostView final : public Counted<IKyView, &IID_IKyView> {
public:
  HRESULT zoomToObject(const kyrWorkID& id, double factor) override {
    Record("IKyView::zoomToObject", {CallArg::WorkId(id), ArgDouble(factor)});
    return S_OK;
  }
  HRESULT showObject(const kyrWorkID& id, double factor) override {
    Record("IKyView::showObject", {CallArg::WorkId(id), ArgDouble(factor)});
    return S_OK;
  }
};

class HostDocument final : public IKyDocument {
public:
  struct Entry {
    kyrWorkID id;
    CLSID classId{};
    DWORD state = 0;
    DWORD marks = 0;                      // setObjectState's bits (not stored)
    IKyObject* object = nullptr;          // one reference; null for an object kept as stored
    EntityImage stored;                   // the stored form of an object without a live one
    std::vector<kyrWorkID> links;         // the objects it notifies (not stored with the document)
    EntityCompanion* companion = nullptr; // a plug-in entity's, one reference
    kyrWorkID sheet;                      // the sheet that holds it (null: none)
  };

  // Whether there is a 3D view is decided once, from the setup at the time the document is made; a
  // later change of the setup does not reach a document that is already open.
  HostDocument(const kyrWorkID& id, std::u16string title)
      : m_id(id), m_title(std::move(title)),
        m_hasView3d(GetState().setup.hostType == 8192 && GetState().setup.view3dAvailable) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyDocument) {
      *out = static_cast<IKyDocument*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKy3dView) {
      // The view is made by the first query for it. It is an object of its own, so the reference
      // is added to the view and not to the document, and a document without one answers null and
      // E_NOINTERFACE.
      IKy3dView* view = View3d();
      *out = view;
      if (!view)
        return E_NOINTERFACE;
      view->AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  const kyrWorkID& getWorkId() override { return m_id; }

  HRESULT getNamedDataNames(KyrArray<KyrStringW, const WCHAR*>& names, int flags) override {
    Record("IKyDocument::getNamedDataNames", {ArgInt(flags)});
    // The names come in the order of the map, sorted by their text and not by when they were
    // written.
    names.RemoveAll();
    for (const auto& [name, bytes] : m_namedData)
      names.Add(name.c_str());
    return S_OK;
  }
  HRESULT readNamedData(const WCHAR* name, IKyrStream* stream, int flags) override {
    Record("IKyDocument::readNamedData", {ArgText(name), ArgPointer(stream), ArgInt(flags)});
    if (!name || !stream)
      return E_POINTER;
    const auto it = m_namedData.find(name);
    if (it == m_namedData.end())
      return E_FAIL;
    // The stored bytes are copied into the caller's stream, so later writes to the stream do not
    // change the document.
    return StreamSetBytes(stream, it->second.data(), it->second.size());
  }
  HRESULT writeNamedData(const WCHAR* name, IKyrStream* stream, int flags) override {
    Record("IKyDocument::writeNamedData", {ArgText(name), ArgPointer(stream), ArgInt(flags)});
    if (!name || !*name)
      return E_INVALIDARG;
    // A null stream means removal: S_OK when there was data under the name and S_FALSE when there
    // was none.
    if (!stream)
      return m_namedData.erase(name) ? S_OK : S_FALSE;
    // The stream is read into a local buffer first. If that fails, the data already stored under
    // the name stays as it was.
    std::vector<BYTE> bytes;
    const HRESULT hr = StreamGetBytes(stream, bytes);
    if (FAILED(hr))
      return hr;
    m_namedData[name] = std::move(bytes);
    return S_OK;
  }

  bool isModel() override {
    Record("IKyDocument::isModel", {});
    return m_isModel;
  }
  HRESULT getRelatedDocuments(KyrArray<kyrWorkID>& ids, int flags) override {
    Record("IKyDocument::getRelatedDocuments", {ArgInt(flags)});
    ids.RemoveAll();
    // The flags are compared as a whole with the kind of each relation, not bit by bit: a relation
    // of kind 3 is found by 3 and not by 1 or 2.
    for (const auto& [id, kind] : m_related)
      if (kind == flags)
        ids.Add(id);
    return S_OK;
  }
  bool isModelDocument() override {
    Record("IKyDocument::isModelDocument", {});
    return m_isModel;
  }
  bool isScaledModel() override {
    Record("IKyDocument::isScaledModel", {});
    return GetState().setup.scaledModels;
  }
  int getModelType(int flags) override {
    Record("IKyDocument::getModelType", {ArgInt(flags)});
    // The type is reported for models only. A value set while the document is no model is kept and
    // shows up once it becomes one.
    return m_isModel ? m_modelType : 0;
  }
  HRESULT getLinkedDocuments(KyrArray<kyrWorkID>& ids, int kind) override {
    Record("IKyDocument::getLinkedDocuments", {ArgInt(kind)});
    ids.RemoveAll();
    for (const auto& [id, relation] : m_related)
      if (relation == kind)
        ids.Add(id);
    return S_OK;
  }
  HRESULT getRootObject(IKyObject** out) override {
    Record("IKyDocument::getRootObject", {});
    if (!out)
      return E_POINTER;
    *out = this;
    // The document is its own root object. PrjManager::getSection depends on this when it looks up
    // a document by the id of the root it is given.
    AddRef();
    return S_OK;
  }

  HRESULT getSheets(KyrArray<IKySheet*>& sheets, int flags) override {
    Record("IKyDocument::getSheets", {ArgInt(flags)});
    sheets.RemoveAll();
    // Each pointer in the array carries a reference of its own that the caller has to release; a
    // deleted sheet stays valid for a caller that still holds it.
    for (HostSheet* sheet : m_sheets) {
      sheet->AddRef();
      sheets.Add(sheet);
    }
    return S_OK;
  }
  HRESULT getPathName(KyrStringW* path) override {
    Record("IKyDocument::getPathName", {});
    if (!path)
      return E_POINTER;
    *path = m_path.c_str();
    return S_OK;
  }
  HRESULT close() override {
    Record("IKyDocument::close", {ArgText(m_path.c_str())});
    // Closing may give back the last reference and free this document, so nothing of it may be
    // read after the call; only the result is used here.
    return CloseDocument(m_id) ? S_OK : S_FALSE;
  }
  HRESULT getNamedParam(const WCHAR* name, KYRVariant* value, DWORD flags) override {
    Record("IKyDocument::getNamedParam", {ArgText(name), ArgHex(flags)});
    if (!name || !value)
      return E_POINTER;
    const auto it = m_namedParams.find(name);
    if (it == m_namedParams.end())
      return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT getNamedParamNames(KyrArray<KyrStringW>& names, DWORD flags) override {
    Record("IKyDocument::getNamedParamNames", {ArgHex(flags)});
    names.RemoveAll();
    for (const auto& [name, value] : m_namedParams)
      names.Add(KyrStringW(name.c_str()));
    return S_OK;
  }
  HRESULT queryObjects(const ObjectQuery& query, kyrWorkIDArray& ids) override {
    Record("IKyDocument::queryObjects", {ArgInt(query.m_nKind)});
    ids.RemoveAll();
    for (const Entry& entry : m_entries) {
      // An empty class list asks for objects of every class. The box of the query is not looked at
      // here; ObjManager::queryObjects is the one that does. Ids come in list order.
      bool wanted = query.m_classIds.GetSize() == 0;
      for (int i = 0; i < query.m_classIds.GetSize() && !wanted; ++i)
        wanted = query.m_classIds[i] == entry.classId;
      if (wanted)
        ids.Add(entry.id);
    }
    return S_OK;
  }
  HRESULT getView(IKyView** out) override {
    Record("IKyDocument::getView", {});
    if (!out)
      return E_POINTER;
    *out = new HostView;
    return S_OK;
  }
  HRESULT getActiveView(IKyView** out) override {
    Record("IKyDocument::getActiveView", {});
    if (!out)
      return E_POINTER;
    *out = new HostView;
    return S_OK;
  }
  int getDocument3dType(bool refresh) override {
    Record("IKyDocument::getDocument3dType", {ArgInt(refresh)});
    return m_document3dType;
  }
  HRESULT getGraphicsSpace(IUnknown** out) override {
    Record("IKyDocument::getGraphicsSpace", {});
    if (!out)
      return E_POINTER;
    // The same graphics space is handed out each time, so callers can compare the pointers. The
    // document keeps one reference until its destructor, and the caller gets another.
    if (!m_graphicsSpace)
      m_graphicsSpace = new GraphicsSpace;
    m_graphicsSpace->AddRef();
    *out = m_graphicsSpace;
    return S_OK;
  }
  // The format's index, or -1.
  int FormatIndex(IKyFormat* format) const {
    for (size_t i = 0; i < m_formats.size(); ++i)
      if (m_formats[i] == format)
        return static_cast<int>(i);
    return -1;
  }

  HRESULT addSheet(const WCHAR* name, IKySheet** out) override {
    Record("IKyDocument::addSheet", {ArgText(name)});
    if (!name || !out)
      return E_POINTER;
    *out = nullptr;
    if (const HRESULT failure = TakeCallFailure("IKyDocument::addSheet"); FAILED(failure))
      return failure;
    // The sheet comes from AddSheet with the document's reference alone, so the caller's is added
    // before it goes out. The failure set for this call was taken earlier, when no sheet existed
    // yet.
    HostSheet* sheet = AddSheet(name, {});
    sheet->AddRef();
    *out = sheet;
    return S_OK;
  }
  HRESULT deleteSheet(IKySheet* sheet) override {
    Record("IKyDocument::deleteSheet", {sheet ? ArgWorkId(sheet->getWorkId()) : u"null"});
    // The pointer is only compared with the sheets held, so null or a sheet of another document
    // ends in E_FAIL. So does a sheet that still holds objects, whose entries would otherwise name
    // a sheet that is gone.
    const auto it = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (it == m_sheets.end() || !SheetObjects(*it).empty())
      return E_FAIL;
    HostSheet* gone = *it;
    // Worked out before the erase, while m_activeSheet still counts in the old list.
    const bool wasActive = gone == ActiveSheet();
    const size_t index = static_cast<size_t>(it - m_sheets.begin());
    m_sheets.erase(it);
    // With sheets A, B, C and C active (2), deleting A (0) lowers the index to 1, which is again
    // C. Deleting the active sheet makes the first one active. Deleting a sheet behind the active
    // one changes nothing.
    if (wasActive || m_activeSheet >= m_sheets.size())
      m_activeSheet = 0;
    else if (m_activeSheet > index)
      --m_activeSheet;
    // Callers may still hold the sheet. Its callbacks captured this document, so they are cleared
    // before the document's reference goes, and a later activate() or getObjectIds() finds none.
    gone->m_activate = nullptr;
    gone->m_objects = nullptr;
    gone->Release();
    return S_OK;
  }

  // Adds a sheet; the first one is the active one.
  HostSheet* AddSheet(std::u16string name, std::map<std::u16string, KYRVariant> properties) {
    // The reference of new becomes the one m_sheets holds; the pointer returned carries none for
    // the caller.
    HostSheet* sheet = new HostSheet(std::move(name), std::move(properties));
    // The sheet is searched by pointer at the time of the call, not by an index taken now, because
    // deleting another sheet shifts the indexes.
    sheet->m_activate = [this](HostSheet* self) {
      const auto it = std::find(m_sheets.begin(), m_sheets.end(), self);
      if (it != m_sheets.end())
        m_activeSheet = static_cast<size_t>(it - m_sheets.begin());
    };
    sheet->m_objects = [this](HostSheet* self) { return SheetObjects(self); };
    m_sheets.push_back(sheet);
    return sheet;
  }
  // Relies on m_activeSheet being a valid index whenever there is a sheet. AddSheet only lengthens
  // the list, and deleteSheet sets the index right after it erases.
  HostSheet* ActiveSheet() { return m_sheets.empty() ? nullptr : m_sheets[m_activeSheet]; }
  std::vector<kyrWorkID> SheetObjects(HostSheet* sheet) const {
    std::vector<kyrWorkID> ids;
    // Entries that belong to no sheet have a null id and are left out. An object gets onto a sheet
    // through updateObject, which writes the active sheet's id into its entry.
    for (const Entry& entry : m_entries)
      if (!kyrIsNullWorkID(entry.sheet) && entry.sheet == sheet->m_id)
        ids.push_back(entry.id);
    return ids;
  }

  // Lookups go through indexes by id and by object; the first entry of an id or object wins,
  // as a walk of the list finds it.
  Entry* FindEntry(const kyrWorkID& id) {
    // The indexes are brought up to date before the lookup, so callers need not care whether the
    // list was remade. This lookup compares the sub-identifier as well, unlike Erase.
    Reindex();
    const auto it = m_byId.find(IdKey(id));
    return it == m_byId.end() ? nullptr : &*it->second.first;
  }
  Entry* FindEntry(IKyObject* object) {
    // Null is answered before the index is read: entries kept as stored have no object and are not
    // in m_byObject.
    if (!object)
      return nullptr;
    Reindex();
    const auto it = m_byObject.find(object);
    return it == m_byObject.end() ? nullptr : &*it->second.first;
  }
  void Add(Entry entry) {
    m_entries.push_back(std::move(entry));
    // While the indexes are stale there is nothing to extend, as Reindex will read the new entry
    // with the others. The same holds for the box index, which BoxBuild fills.
    if (m_indexed)
      IndexEntry(std::prev(m_entries.end()));
    if (m_box.built)
      BoxHold(&m_entries.back());
  }
  // A companion for a plug-in entity of the entry (none for host objects), taking over stored
  // parameters; the entity learns of it.
  void AttachCompanion(Entry& entry, const EntityImage* stored) {
    // The reference from EntityOf is needed only for this call; the entity keeps no entry in the
    // document by it. Null means a host object or part, which gets no companion.
    IKyEntity* entity = EntityOf(entry.object);
    if (!entity)
      return;
    // The entry owns the reference of new, and Drop gives it back.
    entry.companion = new EntityCompanion(entry.id, this);
    // Stored values go into the companion before the entity hears of it, so an entity that reads
    // its parameters in _setCompanion already finds them.
    if (stored) {
      entry.companion->m_params = {stored->entityParams.begin(), stored->entityParams.end()};
      entry.companion->m_layer = stored->layer;
      entry.companion->m_scale = stored->drawingScale;
    }
    entity->_setCompanion(entry.companion);
    entity->Release();
  }
  // The first entry whose id is equal, the sub-identifier not compared.
  bool Erase(const kyrWorkID& id) {
    Reindex();
    const auto found = m_byHalves.find(HalvesOf(id));
    if (found == m_byHalves.end())
      return false;
    const Position at = found->second.first;
    // The order matters. Unindex looks for a successor from the entry on, so the entry must still
    // be in the list, and BoxForget finds it by its address. Then its contents are moved out and
    // the node is erased. Drop comes last, so code that runs in a Release and looks into this
    // document no longer finds the entry.
    Unindex(at);
    BoxForget(&*at);
    Entry entry = std::move(*at);
    m_entries.erase(at);
    Drop(entry);
    return true;
  }
  // To be called after m_entries was replaced from outside. The indexes hold iterators and the box
  // index holds entry addresses, so both are invalid then; they are built again at the next lookup
  // and the next query by box.
  void MarkUnindexed() {
    m_indexed = false;
    m_box = BoxIndex();
  }
  // Gives back every object's reference, last added first.
  void ReleaseObjects() {
    // The box index holds addresses of entries that are about to go.
    m_box = BoxIndex();
    while (!m_entries.empty()) {
      Entry entry = std::move(m_entries.back());
      m_entries.pop_back();
      // Set again in each round: dropping an object may lead to a lookup, which builds the indexes
      // anew, and they would still name entries that the next rounds remove.
      m_indexed = false;
      Drop(entry);
    }
  }
  // The entity leaves its companion before both go.
  static void Drop(Entry& entry) {
    // An entity may outlive its entry when someone else holds it. Clearing its companion first
    // keeps it from using one that the next release may free.
    if (entry.companion) {
      if (IKyEntity* entity = EntityOf(entry.object)) {
        entity->_setCompanion(nullptr);
        entity->Release();
      }
      entry.companion->Release();
    }
    // Comes after the companion was dealt with, since EntityOf above needs the object alive. An
    // entry kept as stored has neither and passes through without effect.
    if (entry.object)
      entry.object->Release();
  }

  kyrWorkID m_id;
  std::u16string m_title;
  // The 3D view, made at its first use on a document that has one.
  bool m_hasView3d = false;
  IKy3dView* m_view3d = nullptr;
  // The graphics space previews attach to, made at its first use.
  class GraphicsSpace final : public Counted<IUnknown, &IID_IUnknown> {};
  IUnknown* m_graphicsSpace = nullptr;

public:
  // The pointer carries no reference for the caller; the document holds the one it was made with.
  // QueryInterface adds another before it hands the view out.
  IKy3dView* View3d() {
    if (!m_hasView3d)
      return nullptr;
    if (!m_view3d)
      m_view3d = CreateView3d();
    return m_view3d;
  }

  // A list: an erasure moves no other entry (undoing a route step erases its preview
  // entities one by one from a document of thousands), and entries found stay where they are.
  std::list<Entry> m_entries;

private:
  using Position = std::list<Entry>::iterator;
  using IdKeyType = std::tuple<uint64_t, uint64_t, LONG>;
  using HalvesType = std::pair<uint64_t, uint64_t>;
  static HalvesType HalvesOf(const kyrWorkID& id) {
    // The 16 bytes of the id are read as two 64-bit halves, only to give the maps something to
    // compare. The assertion stops the build if the id ever had another size.
    uint64_t halves[2];
    static_assert(sizeof(halves) == sizeof(id.id));
    std::memcpy(halves, &id.id, sizeof(halves));
    return {halves[0], halves[1]};
  }
  static IdKeyType IdKey(const kyrWorkID& id) {
    const HalvesType halves = HalvesOf(id);
    return {halves.first, halves.second, id.subId};
  }
  // Each index holds a key's first entry in the list and how many entries share the key.
  using Holders = std::pair<Position, size_t>;
  template <class Index, class Key> static void Hold(Index& index, const Key& key, Position at) {
    // emplace leaves an existing holder alone, so the position stays that of the first entry as
    // long as entries are indexed in list order. Both callers do so: Reindex walks from the front
    // and Add indexes the new last entry.
    const auto [it, added] = index.emplace(key, Holders{at, 1});
    if (!added)
      ++it->second.second;
  }
  // The gone entry's key passes to its next holder, which lies after it.
  template <class Index, class Key, class Same>
  void PassOn(Index& index, const Key& key, Position gone, const Same& same) {
    const auto it = index.find(key);
    if (it == index.end())
      return;
    // The count saves the walk below in the usual case. For a key held by one entry it reaches 0
    // and the key goes, without reading the rest of the list.
    if (--it->second.second == 0) {
      index.erase(it);
      return;
    }
    // The leaving entry was not the first of its key, so the position stays. With the same id at
    // places 1 and 3, erasing the one at 3 ends here, while erasing the one at 1 goes on and finds
    // 3.
    if (it->second.first != gone)
      return;
    // Searching from the leaving entry on is enough, as the first holder has no other of its key
    // before it.
    for (Position next = std::next(gone); next != m_entries.end(); ++next)
      if (same(*next)) {
        it->second.first = next;
        return;
      }
  }
  void IndexEntry(Position at) {
    // An entry goes under its full id, under the id without the sub-identifier, and under its
    // object if it has one. Unindex must undo the same three, or a key would keep the position of
    // an erased entry.
    Hold(m_byId, IdKey(at->id), at);
    Hold(m_byHalves, HalvesOf(at->id), at);
    if (at->object)
      Hold(m_byObject, at->object, at);
  }
  // The indexes kept right as the entry at `at` leaves the list, without building them again.
  void Unindex(Position at) {
    const IdKeyType key = IdKey(at->id);
    const HalvesType halves = HalvesOf(at->id);
    IKyObject* object = at->object;
    PassOn(m_byId, key, at, [&](const Entry& e) { return IdKey(e.id) == key; });
    PassOn(m_byHalves, halves, at, [&](const Entry& e) { return HalvesOf(e.id) == halves; });
    if (object)
      PassOn(m_byObject, object, at, [&](const Entry& e) { return e.object == object; });
  }
  void Reindex() {
    // Cheap when nothing changed, so each lookup can call it. Add and Erase keep the indexes
    // current themselves; a full rebuild follows only after the list was replaced or emptied.
    if (m_indexed)
      return;
    m_byId.clear();
    m_byHalves.clear();
    m_byObject.clear();
    for (Position at = m_entries.begin(); at != m_entries.end(); ++at)
      IndexEntry(at);
    m_indexed = true;
  }
  // The query by box (kind 19) of the parts placed in a box: each part's box points (origin and
  // working planes) in cells of a grid, so that a query reads the parts of the cells its box
  // covers, not every object of the document (an import of thousands of routes asks it twice a
  // route). A part whose placement or parameters changed is read again at the next query
  // (MovedPartObjects); the index is made again from the list whenever the list was remade.
  struct BoxCell {
    // Whole cell numbers, the coordinate divided by kBoxCellSize and rounded down, so they can be
    // negative.
    std::int64_t x, y, z;
    bool operator==(const BoxCell&) const = default;
  };
  struct BoxCellHash {
    size_t operator()(const BoxCell& c) const noexcept {
      // The three coordinates are mixed in turn, so that cells with swapped coordinates usually
      // differ. Two cells may still share a hash; operator== then tells them apart.
      std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return static_cast<size_t>(h);
    }
  };
  // What the index knows of one entry. The cells are kept so that BoxForget can find them after
  // the part has moved, when its present points would lead to other cells.
  struct BoxHeld {
    std::uint64_t order = 0;
    std::vector<BoxCell> cells; // none: everywhere (a point too far out for a cell)
    IKyObject* object = nullptr;
  };
  struct BoxIndex {
    // While false, the other members are not to be read, and BoxForget and BoxNoteMoved do
    // nothing, since BoxBuild will read every entry afresh.
    bool built = false;
    // The number the next entry held gets. Sorting by it gives back the list's order, because
    // entries are held in that order and new ones are added at the end.
    std::uint64_t next = 0;
    std::unordered_map<BoxCell, std::vector<const Entry*>, BoxCellHash> cells;
    std::unordered_map<const Entry*, BoxHeld> held;
    std::unordered_map<IKyObject*, const Entry*> byObject;
    std::vector<const Entry*> everywhere;
    std::vector<IKyObject*> moved; // this document's parts moved, taken at the next query
  };
  // The edge of a cell. A larger value makes a query read more parts that lie outside its box; a
  // smaller one makes boxes cross the limit on cells sooner. The result of a query does not depend
  // on it.
  static constexpr double kBoxCellSize = 1000.0;
  // A bound on cell numbers, not on coordinates. Below it the conversion to a 64-bit integer
  // cannot overflow, and doubles still count whole numbers exactly, which rounding and counting
  // cells need.
  static constexpr double kBoxCellLimit = 1e15;
  void BoxBuild();
  void BoxHold(const Entry* entry);
  void BoxForget(const Entry* entry);
  void BoxTakeMoved();
  BoxIndex m_box;

public:
  // Entries of a part class placed in the box, in the list's order: what a walk of the list with
  // the exact test finds. False when the box covers too many cells: the caller walks the list.
  bool BoxQuery(const kyrBoundBlock& box, const std::function<bool(const Entry&)>& wanted, kyrWorkIDArray& ids);
  // A part of this document moved (the caller took it from MovedPartObjects).
  void BoxNoteMoved(IKyObject* object) {
    // Without a built index there is no need to note the part: it will be read where it is when
    // the index is made.
    if (m_box.built)
      m_box.moved.push_back(object);
  }

private:
  // Ordered maps for the ids and a hash map for the objects. The keys of the first include the
  // sub-identifier, those of the second leave it out, which is what Erase searches by.
  std::map<IdKeyType, Holders> m_byId;
  std::map<HalvesType, Holders> m_byHalves;
  std::unordered_map<IKyObject*, Holders> m_byObject;
  bool m_indexed = false;

public:
  std::map<std::u16string, std::vector<BYTE>> m_namedData;
  std::map<int, KYRVariant> m_params;
  bool m_isModel = false;
  int m_modelType = 0;
  std::vector<std::pair<kyrWorkID, int>> m_related; // id and kind
  std::vector<HostSheet*> m_sheets;                 // one reference each
  size_t m_activeSheet = 0;
  std::u16string m_path;
  std::vector<HostFormat*> m_formats; // one reference each
  std::map<std::u16string, KYRVariant> m_namedParams;
  PrjTreeNode m_project;    // the project tree: its children are the sections
  int m_document3dType = 4; // an assembly unless a test says otherwise

private:
  ~HostDocument() override {
    // These two exist only if someone asked for them. They are released before the objects, and
    // callers that still hold them keep them alive.
    if (m_view3d)
      m_view3d->Release();
    if (m_graphicsSpace)
      m_graphicsSpace->Release();
    ReleaseObjects();
    // A plug-in may keep a sheet longer than the document. The callbacks captured this document
    // and must be empty before it is gone.
    for (HostSheet* sheet : m_sheets) {
      sheet->m_activate = nullptr;
      sheet->m_objects = nullptr;
      sheet->Release();
    }
    for (HostFormat* format : m_formats)
      format->Release();
  }
};

// The points a query by box tests of an entry: a part's origin and working planes (world
// coordinates); none for an entry that is no part.
void EntryBoxPoints(const HostDocument::Entry& entry, std::vector<KyGePoint3d>& points) {
  // Cleared first, so that an entry that is no part comes back with no points even if the caller
  // uses the vector again.
  points.clear();
  // A live part is read in place; only one kept as stored has its image.
  PartPlacement placement;
  if (entry.object) {
    // False means that the object is no part. It then has no points and no query by box finds it.
    if (!ReadPartPlacement(entry.object, placement))
      return;
  } else {
    if (!entry.stored.part)
      return;
    const PartImage& part = *entry.stored.part;
    placement.origin.set(part.origin[0], part.origin[1], part.origin[2]);
    placement.direction.set(part.direction[0], part.direction[1], part.direction[2]);
    placement.normal.set(part.normal[0], part.normal[1], part.normal[2]);
    placement.localPorts = part.localPorts;
    // The placement only points at the parameters, so the entry has to stay in place while the
    // points are worked out.
    placement.params = &entry.stored.params;
  }
  const KyGePoint3d origin = placement.origin;
  points.push_back(origin);
  KyGeVector3d x = placement.direction;
  KyGeVector3d y = placement.normal;
  // A direction too short to be normalized is replaced by a coordinate axis, so that the division
  // by its length does not spoil the points that follow.
  x = x.length() > 1e-12 ? x.normal() : KyGeVector3d::kXAxis;
  y = y.length() > 1e-12 ? y.normal() : KyGeVector3d::kYAxis;
  const KyGeVector3d z = x.crossProduct(y);
  // Only point-and-direction parameters whose name begins with WP count: WP1 does, and a name that
  // has WP further on does not, since rfind with position 0 tests the beginning alone.
  for (const ParamImage& param : *placement.params) {
    if (param.type != KYRPARAM_POINT_DIRECTION || param.name.rfind(u"WP", 0) != 0)
      continue;
    KyGePoint3d at(param.point[0], param.point[1], param.point[2]);
    // Local points are turned by the part's axes and moved to its origin. With origin (100,0,0),
    // direction (0,1,0) and normal (0,0,1), z is (1,0,0), and the local point (10,20,5) becomes
    // (105,10,20). Other points are already world coordinates.
    if (placement.localPorts)
      at = origin + x * at.x + y * at.y + z * at.z;
    points.push_back(at);
  }
}

// Every entry is held, also one that has no points: it then stands in no cell and no box finds it,
// but its object is known to BoxTakeMoved. An entry may stand in several cells and in the
// everywhere list at once; BoxQuery removes the doubles.
void HostDocument::BoxHold(const Entry* entry) {
  BoxHeld held;
  held.order = m_box.next++;
  held.object = entry->object;
  std::vector<KyGePoint3d> points;
  EntryBoxPoints(*entry, points);
  bool everywhere = false;
  for (const KyGePoint3d& p : points) {
    const double c[3] = {p.x / kBoxCellSize, p.y / kBoxCellSize, p.z / kBoxCellSize};
    bool inGrid = true;
    // The comparison is false for a value that is not a number as well, so such a point goes to
    // the everywhere list and is not converted to an integer.
    for (const double v : c)
      inGrid = inGrid && std::fabs(v) < kBoxCellLimit;
    if (!inGrid) {
      everywhere = true;
      // The part's other points still get their cells. That is harmless, as the exact test of the
      // query decides in the end.
      continue;
    }
    // Rounded down and not cut off, so that cells have the same size on both sides of zero: 250
    // lies in cell 0 and -250 in cell -1, where cutting off would put both into 0.
    const BoxCell cell{static_cast<std::int64_t>(std::floor(c[0])), static_cast<std::int64_t>(std::floor(c[1])),
                       static_cast<std::int64_t>(std::floor(c[2]))};
    // Several points of a small part often fall into one cell. The entry is put there once, which
    // keeps the lists short.
    if (std::find(held.cells.begin(), held.cells.end(), cell) == held.cells.end())
      held.cells.push_back(cell);
  }
  for (const BoxCell& cell : held.cells)
    m_box.cells[cell].push_back(entry);
  if (everywhere)
    m_box.everywhere.push_back(entry);
  // emplace keeps the first entry of an object, in line with FindEntry.
  if (entry->object)
    m_box.byObject.emplace(entry->object, entry);
  m_box.held[entry] = std::move(held);
}

// Works from the cells noted when the entry was held, not from its present points. It must run
// before the entry leaves the list or is moved from, because the index knows entries by address.
void HostDocument::BoxForget(const Entry* entry) {
  if (!m_box.built)
    return;
  const auto found = m_box.held.find(entry);
  if (found == m_box.held.end())
    return;
  for (const BoxCell& cell : found->second.cells) {
    std::vector<const Entry*>& list = m_box.cells[cell];
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    // Empty cells are removed, so the map does not grow with every place a part has passed
    // through. The reference to the list is not used after this.
    if (list.empty())
      m_box.cells.erase(cell);
  }
  m_box.everywhere.erase(std::remove(m_box.everywhere.begin(), m_box.everywhere.end(), entry), m_box.everywhere.end());
  if (IKyObject* object = found->second.object) {
    const auto byObject = m_box.byObject.find(object);
    // Another entry may stand for the same object; its record must stay.
    if (byObject != m_box.byObject.end() && byObject->second == entry)
      m_box.byObject.erase(byObject);
  }
  m_box.held.erase(found);
}

void HostDocument::BoxBuild() {
  // Starts from an empty index, which also resets the order and throws away parts noted as moved.
  // built is set before the entries are held.
  m_box = BoxIndex();
  m_box.built = true;
  for (const Entry& entry : m_entries)
    BoxHold(&entry);
}

void HostDocument::BoxTakeMoved() {
  // Every moved part goes to the document that holds it; this one reads its own again.
  std::unordered_set<IKyObject*>& moved = MovedPartObjects();
  std::vector<IKyObject*> mine;
  // Takes over the parts that other documents noted for this one and leaves the member empty in
  // one step.
  mine.swap(m_box.moved);
  for (IKyObject* object : moved) {
    // The common case is settled without a search through the documents.
    if (m_box.byObject.count(object)) {
      mine.push_back(object);
      continue;
    }
    for (HostDocument* document : GetState().documents)
      if (document != this && document->FindEntry(object))
        document->BoxNoteMoved(object);
    // This document's, under a record the index made before it had the object: made again.
    if (FindEntry(object))
      m_box.built = false;
  }
  // The set is shared by all documents. It can be emptied here because each part in it was passed
  // on above, or belongs to a document that has no index yet and will read it fresh.
  moved.clear();
  // The index was found out of date above. A rebuild reads every part where it is now, so the list
  // of moved ones is not needed any more.
  if (!m_box.built) {
    BoxBuild();
    return;
  }
  for (IKyObject* object : mine) {
    const auto found = m_box.byObject.find(object);
    if (found == m_box.byObject.end())
      continue;
    const Entry* entry = found->second;
    // The place in the order is remembered, since BoxForget deletes the record and BoxHold gives a
    // new number at the end.
    const std::uint64_t order = m_box.held[entry].order;
    BoxForget(entry);
    BoxHold(entry);
    // The old number is put back and the one BoxHold used up is returned. A part that moves thus
    // keeps its place in the results, just as it keeps its place in the list.
    m_box.held[entry].order = order;
    --m_box.next;
  }
}

// Works in four steps: the box becomes a range of cells, the index is brought up to date, the
// entries of those cells are gathered, and the caller's exact test picks among them. ids is
// touched only after the box was accepted, so after false the caller can fill it by its own walk.
bool HostDocument::BoxQuery(const kyrBoundBlock& box, const std::function<bool(const Entry&)>& wanted,
                            kyrWorkIDArray& ids) {
  const KyGePoint3d low = box.getMinPoint();
  const KyGePoint3d high = box.getMaxPoint();
  double range[3][2] = {{low.x, high.x}, {low.y, high.y}, {low.z, high.z}};
  std::int64_t cells[3][2];
  // A double, because the product of three wide ranges could exceed a 64-bit integer.
  double count = 1;
  for (int a = 0; a < 3; ++a) {
    const double from = range[a][0] / kBoxCellSize;
    const double to = range[a][1] / kBoxCellSize;
    // Refuses bounds that are too far out, infinite or not a number, and a box whose lower corner
    // lies above its upper one. The negated form is what catches values that are not numbers.
    if (!(std::fabs(from) < kBoxCellLimit) || !(std::fabs(to) < kBoxCellLimit) || !(from <= to))
      return false;
    cells[a][0] = static_cast<std::int64_t>(std::floor(from));
    cells[a][1] = static_cast<std::int64_t>(std::floor(to));
    // Both end cells belong to the range. From 500 to 2500 the cells run from 0 to 2, which is
    // three; with the same range in y and one cell in z the box covers nine.
    count *= static_cast<double>(cells[a][1] - cells[a][0] + 1);
  }
  // A box over many cells is walked in the list, as the index would read most of it.
  if (count > 512)
    return false;
  Reindex();
  if (!m_box.built)
    BoxBuild();
  // Comes before anything is gathered: it may rebuild the index, and the lists read below would
  // then be other ones.
  BoxTakeMoved();
  // Entries with a point outside the grid are candidates for any box. The exact test below still
  // decides about them.
  std::vector<const Entry*> found(m_box.everywhere);
  for (std::int64_t x = cells[0][0]; x <= cells[0][1]; ++x)
    for (std::int64_t y = cells[1][0]; y <= cells[1][1]; ++y)
      for (std::int64_t z = cells[2][0]; z <= cells[2][1]; ++z) {
        const auto it = m_box.cells.find(BoxCell{x, y, z});
        if (it != m_box.cells.end())
          found.insert(found.end(), it->second.begin(), it->second.end());
      }
  // Cells are read in grid order, while the caller expects list order. Equal numbers occur only
  // for the same entry, so after the sort the doubles stand side by side and unique can remove
  // them.
  std::sort(found.begin(), found.end(),
            [this](const Entry* a, const Entry* b) { return m_box.held[a].order < m_box.held[b].order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  ids.RemoveAll();
  // A shared cell only means that a point is near. With a box from 0 to 100, a part at 900 is in
  // cell 0 too and is refused here.
  for (const Entry* entry : found)
    if (wanted(*entry))
      ids.Add(entry->id);
  return true;
}

// Gives the parts, with their links, of the first document that holds the object, and nothing for
// an unknown object. The object itself need not be a part.
std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> DocumentPartLinks(const kyrWorkID& objectId) {
  std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> parts;
  for (HostDocument* document : GetState().documents) {
    if (!document->FindEntry(objectId))
      continue;
    for (const HostDocument::Entry& entry : document->m_entries) {
      std::vector<kyrWorkID> links;
      // A live object answers for itself and fills links along the way. One kept as stored is
      // judged by its class, and its links come from the stored connections.
      if (entry.object ? PartObjectLinks(entry.object, links) : IsPartClass(entry.classId)) {
        if (!entry.object)
          links = entry.stored.connections;
        parts.emplace_back(entry.id, std::move(links));
      }
    }
    break;
  }
  return parts;
}

// The pointers carry no references, so they are good only until the document changes. Entries kept
// as stored are left out, as they have no object.
std::vector<std::pair<kyrWorkID, IKyObject*>> ActiveDocumentObjects() {
  std::vector<std::pair<kyrWorkID, IKyObject*>> objects;
  if (HostDocument* document = GetState().active)
    for (const HostDocument::Entry& entry : document->m_entries)
      if (entry.object)
        objects.emplace_back(entry.id, entry.object);
  return objects;
}

// Null stands for three cases: no active document, no such id, or an object kept as stored. The
// pointer carries no reference.
IKyObject* FirstActiveObject(const kyrWorkID& id) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
  return entry ? entry->object : nullptr;
}

HostDocument* FindDocument(const kyrWorkID& id) {
  for (HostDocument* document : GetState().documents)
    if (document->m_id == id)
      return document;
  return nullptr;
}

namespace {

// Searches every open document, not just the active one. addObject relies on this to keep an id
// unique across all of them.
HostDocument* FindDocumentOf(const kyrWorkID& objectId) {
  for (HostDocument* document : GetState().documents)
    if (document->FindEntry(objectId))
      return document;
  return nullptr;
}

// The pointer is only looked up and not used, so it may belong to an object that is in no
// document.
HostDocument* FindDocumentOf(IKyObject* object) {
  for (HostDocument* document : GetState().documents)
    if (document->FindEntry(object))
      return document;
  return nullptr;
}

} // namespace

// The id in the document can differ from the one the object reports, since addObject generates a
// new id for an object whose own is null or taken. This gives the document's, or the null id.
kyrWorkID StoredIdOf(IKyObject* object) {
  for (HostDocument* document : GetState().documents)
    if (HostDocument::Entry* entry = document->FindEntry(object))
      return entry->id;
  return kyrWorkID();
}

namespace {

void MakeActive(HostDocument* document) { GetState().active = document; }

HostDocument* OpenDocument(const kyrWorkID& id, std::u16string title) {
  HostDocument* document = new HostDocument(id, std::move(title));
  if (!document)
    return nullptr;
  // The list holds the reference of new. ReleaseAllDocuments and CloseDocument give it back.
  GetState().documents.push_back(document);
  // A new document becomes the active one at once, so what a caller adds next goes into it.
  // openDocument sets the former one active again for a hidden document.
  MakeActive(document);
  return document;
}

// The common end of the getters: checks out, stores the object or null, and adds the caller's
// reference. Null for the object gives E_FAIL, so a lookup can be passed in directly without a
// test.
template <class T> HRESULT HandOut(T* object, T** out) {
  if (!out)
    return E_POINTER;
  *out = object;
  if (!object)
    return E_FAIL;
  object->AddRef();
  return S_OK;
}

// The pointer leads into the list of classes and must not be kept across a registration, which may
// move the entries.
const ClassInfo* FindClass(const CLSID& classId) {
  for (const ClassInfo& info : GetState().classes)
    if (info.classId == classId)
      return &info;
  return nullptr;
}

// A new object of a registered class; null when the class is unknown or its factory
// gives nothing that is an IKyObject.
HRESULT MakeObject(const CLSID& classId, IKyObject** out) {
  *out = nullptr;
  // The host's own classes are tested before the registered ones, so a plug-in that registers one
  // of these ids does not replace them here.
  if (classId == CLSID_KyCalculatorRegistry)
    return CreateCalculatorRegistry(out);
  if (classId == CLSID_KyTextBuilder)
    return CreateTextBuilder(out);
  if (classId == CLSID_KyPreviewView)
    return CreatePreviewView(out);
  if (classId == CLSID_KyFlangeJoint)
    return CreateFlangeJoint(out);
  if (classId == CLSID_KyConnectionService)
    return CreateConnectionService(out);
  if (classId == CLSID_KyTable)
    return CreateTable(out);
  if (IsPdmClass(classId))
    return CreatePdmObject(classId, out);
  if (classId == CLSID_KyTextMeasure) {
    *out = NewTextMeasure();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  if (classId == CLSID_KySetStorage)
    return CreateSetStorage(out);
  if (classId == CLSID_KyUndoGroup)
    return CreateUndoGroup(out);
  if (classId == CLSID_KySpecObjectsTree)
    return CreateSpecObjectsTree(out);
  if (IsPartClass(classId)) {
    *out = NewPartObject(kyrWorkID(), nullptr);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  if (classId == CLSID_KySubAssembly) {
    *out = NewSubAssemblyObject(NewAssemblyId());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // What is left must come from a registration. Both an unknown class and one without a factory
  // answer as not registered.
  const ClassInfo* info = FindClass(classId);
  if (!info || !info->factory)
    return REGDB_E_CLASSNOTREG;
  IUnknown* made = nullptr;
  info->factory(&made);
  if (!made)
    return E_FAIL;
  void* object = nullptr;
  const HRESULT hr = made->QueryInterface(IID_IKyObject, &object);
  // The factory's reference is given back whether or not the query succeeded. On success the
  // object lives on by the reference from QueryInterface, which goes to the caller; otherwise this
  // release may free it.
  made->Release();
  if (FAILED(hr) || !object)
    return E_NOINTERFACE;
  *out = static_cast<IKyObject*>(object);
  return S_OK;
}

// An object of a registered plug-in class that is an entity.
bool IsPluginEntity(IKyObject* object) {
  // The class is tested first, so host objects are sorted out without being asked for the
  // interface.
  if (!FindClass(object->getClassId()))
    return false;
  IKyEntity* entity = EntityOf(object);
  if (!entity)
    return false;
  entity->Release();
  return true;
}

// ---- The managers ----

class ObjManager final : public ServiceBase<IKyObjManager, &IID_IKyObjManager> {
public:
  HRESULT registerClass(REFCLSID classId, KyClassFactory factory, const WCHAR* displayName, int flags,
                        const WCHAR* typeName, DWORD reserved) override {
    Record("IKyObjManager::registerClass", {ArgGuid(classId), ArgPointer(reinterpret_cast<const void*>(factory)),
                                            ArgText(displayName), ArgInt(flags), ArgText(typeName), ArgHex(reserved)});
    if (!factory)
      return E_POINTER;
    ClassInfo info;
    info.classId = classId;
    info.factory = factory;
    if (displayName)
      info.displayName = displayName;
    if (typeName)
      info.typeName = typeName;
    info.flags = flags;
    auto& classes = GetState().classes;
    // Registering a class again replaces its information in place. There is one entry per class,
    // and objects made later come from the new factory, while existing ones stay as they are.
    for (ClassInfo& existing : classes)
      if (existing.classId == classId) {
        existing = info;
        return S_OK;
      }
    classes.push_back(info);
    return S_OK;
  }
  HRESULT createObject(IKyObject** out, REFCLSID classId, DWORD reserved) override {
    Record("IKyObjManager::createObject", {ArgGuid(classId), ArgHex(reserved)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (const HRESULT failure = TakeCallFailure("IKyObjManager::createObject"); FAILED(failure))
      return failure;
    return MakeObject(classId, out);
  }
  HRESULT addObject(IKyObject* object) override {
    Record("IKyObjManager::addObject", {ArgPointer(object)});
    if (const HRESULT failure = TakeCallFailure("IKyObjManager::addObject"); FAILED(failure))
      return failure;
    // Recording and the set failure come before the test for null, so a script can make the call
    // fail whatever it is given.
    if (!object)
      return E_POINTER;
    HostDocument* document = GetState().active;
    if (!document)
      return E_FAIL;
    // An object can be in one document at most. Adding it again, also to another document, changes
    // nothing and is reported as S_FALSE.
    if (FindDocumentOf(object))
      return S_FALSE;
    // The object keeps its own id if it has one that no open document uses; otherwise the document
    // gives it a new one. Its own getWorkId may then differ from the entry's id, which is why IdOf
    // asks the document first.
    kyrWorkID id = object->getWorkId();
    if (kyrIsNullWorkID(id) || FindDocumentOf(id))
      id = kyrGenerateWorkID();
    HostDocument::Entry entry;
    entry.id = id;
    entry.classId = object->getClassId();
    entry.object = object;
    // The entry's own reference, given back by Drop; the caller keeps its own.
    object->AddRef();
    // Only objects of registered classes can be plug-in entities. The companion is made before the
    // entry goes into the list, so the entry is complete once a lookup can find it.
    if (FindClass(entry.classId))
      document->AttachCompanion(entry, nullptr);
    document->Add(std::move(entry));
    // A part made by createObject learns the id it now has in the document.
    SetPartObjectId(object, id);
    return S_OK;
  }
  HRESULT getObject(IKyObject** out, const kyrWorkID& id) override {
    Record("IKyObjManager::getObject", {CallArg::WorkId(id)});
    if (!out)
      return E_POINTER;
    HostDocument* document = GetState().active;
    HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
    // Formats are no entries but can be asked for by id as well. They are tried after the entries,
    // so an entry wins if both had the same id.
    if (!entry && document)
      for (HostFormat* format : document->m_formats)
        if (format->m_info.id == id)
          return HandOut<IKyObject>(format, out);
    // An entry that is kept as stored has no object, and the call answers E_FAIL like an unknown
    // id.
    return HandOut(entry ? entry->object : nullptr, out);
  }
  HRESULT updateObject(IKyObject* object, DWORD flags) override {
    Record("IKyObjManager::updateObject", {object ? ArgWorkId(IdOf(object)) : u"null", ArgHex(flags)});
    if (const HRESULT failure = TakeCallFailure("IKyObjManager::updateObject"); FAILED(failure))
      return failure;
    // A host table, or a plug-in entity that a factory made, joins the active drawing when it is
    // first committed.
    if (object && !FindDocumentOf(object) && (IsHostTable(object) || IsPluginEntity(object)))
      addObject(object);
    // Looked up after the attempt to join: its result is not needed, since an object that could
    // not be added is in no document and ends in E_FAIL.
    HostDocument* document = object ? FindDocumentOf(object) : nullptr;
    if (!document)
      return E_FAIL;
    // The document's active sheet takes what is committed.
    if (HostSheet* sheet = document->ActiveSheet())
      if (HostDocument::Entry* entry = document->FindEntry(object))
        entry->sheet = sheet->m_id;
    return S_OK;
  }
  HRESULT eraseObjectById(const kyrWorkID& id) override {
    Record("IKyObjManager::eraseObjectById", {CallArg::WorkId(id)});
    if (const HRESULT failure = TakeCallFailure("IKyObjManager::eraseObjectById"); FAILED(failure))
      return failure;
    HostDocument* document = GetState().active;
    if (!document)
      return E_FAIL;
    // A sub-assembly lives in the assembly only.
    if (ForgetSubAssembly(id))
      return S_OK;
    return document->Erase(id) ? S_OK : E_FAIL;
  }
  HRESULT regenerateObject(const kyrWorkID& id) override {
    Record("IKyObjManager::regenerateObject", {CallArg::WorkId(id)});
    HostDocument* document = GetState().active;
    if (!document)
      return E_FAIL;
    // A part that the assembly cannot build again (nothing holds it in place) is gone
    // afterwards; the route builder erases the parts it made this way. A sub-assembly
    // lives in the assembly only.
    if (ForgetSubAssembly(id))
      return S_OK;
    // Found by the full id. Objects that are no parts stay as they are and the call answers S_OK.
    HostDocument::Entry* entry = document->FindEntry(id);
    if (!entry)
      return E_FAIL;
    if (IsPartClass(entry->classId))
      document->Erase(id);
    return S_OK;
  }
  HRESULT regenerateAll() override {
    Record("IKyObjManager::regenerateAll", {});
    if (const HRESULT failure = TakeCallFailure("IKyObjManager::regenerateAll"); FAILED(failure))
      return failure;
    if (!GetState().active)
      return E_FAIL;
    MakeSubAssemblies();
    return S_OK;
  }
  DWORD getFlags() override {
    Record("IKyObjManager::getFlags", {});
    return GetState().setup.objManagerFlags;
  }
  DWORD getObjectState(const kyrWorkID& id) override {
    Record("IKyObjManager::getObjectState", {CallArg::WorkId(id)});
    HostDocument* document = GetState().active;
    HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
    // Two sources are joined: the state stored with the document and the marks set during the
    // session. An unknown object answers 0, the same as one without any bits.
    return entry ? entry->state | entry->marks : 0;
  }
  HRESULT setObjectState(const kyrWorkID& id, DWORD mask) override {
    Record("IKyObjManager::setObjectState", {CallArg::WorkId(id), ArgHex(mask)});
    HostDocument* document = GetState().active;
    HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
    if (!entry)
      return E_FAIL;
    // Bits are only added here. resetObjectState clears the marks and leaves the stored state
    // alone.
    entry->marks |= mask;
    return S_OK;
  }
  HRESULT flushUpdates() override {
    Record("IKyObjManager::flushUpdates", {});
    return S_OK;
  }
  HRESULT resetObjectState(const kyrWorkID& id) override {
    Record("IKyObjManager::resetObjectState", {CallArg::WorkId(id)});
    HostDocument* document = GetState().active;
    HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
    if (!entry)
      return E_FAIL;
    entry->marks = 0;
    return S_OK;
  }
  HRESULT selectObjects(kyrWorkIDArray& ids, int single, const WCHAR* prompt, REFCLSID classFilter) override {
    Record("IKyObjManager::selectObjects", {ArgInt(single), ArgText(prompt), ArgGuid(classFilter)});
    // Earlier content of ids is dropped, as it is the list in which the picks are collected.
    ids.RemoveAll();
    GetState().prompts.push_back(ToU16(prompt));
    HostDocument* document = GetState().active;
    for (;;) {
      // Gives the user interface its turn until a pick is there, then takes it. The loop ends on a
      // missing answer, on Cancel or Enter, or after one good pick when single is 1.
      kywin::PumpUiFor(kywin::AnswerKind::Pick);
      const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Pick);
      if (!queued)
        break; // nobody answers: the user pressed Escape
      const std::optional<PickAnswer> answer = ParsePickAnswer(queued->value, queued->text);
      if (!answer || answer->kind == PickAnswer::Cancel) {
        // Cancel throws away what was picked so far and leads to S_FALSE, while Enter keeps it.
        ids.RemoveAll();
        break;
      }
      if (answer->kind == PickAnswer::Enter)
        break;
      if (answer->kind == PickAnswer::Move)
        continue;
      HostDocument::Entry* entry =
          answer->kind == PickAnswer::Object && document ? document->FindEntry(answer->object) : nullptr;
      // An empty filter accepts any object. Otherwise either the class matches exactly or the live
      // object says that it is of that kind; an object kept as stored can only match by class.
      const bool wanted = entry && (classFilter == GUID{} || entry->classId == classFilter ||
                                    (entry->object && entry->object->isKindOf(classFilter)));
      if (!wanted) {
        NoteNotTaken(u"pick refused: " + PickAnswerText(*answer), ToU16(prompt));
        // A refused pick is noted and the prompt goes on, so one wrong answer does not end the
        // selection.
        continue;
      }
      bool known = false;
      for (int i = 0; i < ids.GetSize() && !known; ++i)
        known = ids[i] == entry->id;
      // Picking an object twice keeps it once. With single equal to 1 the second pick cannot
      // happen, since the first one ends the loop.
      if (!known)
        ids.Add(entry->id);
      if (single == 1)
        break;
    }
    return ids.GetSize() > 0 ? S_OK : S_FALSE;
  }
  HRESULT selectObject(const WCHAR* prompt, const kyrWorkIDArray& choices, kyrWorkIDArray& chosen) override {
    // The offered ids go into the record as one bracketed text, before chosen is emptied.
    std::u16string offered = u"[";
    for (int i = 0; i < choices.GetSize(); ++i)
      offered += (i ? u" " : u"") + ArgWorkId(choices[i]);
    Record("IKyObjManager::selectObject", {ArgText(prompt), offered + u"]"});
    chosen.RemoveAll();
    GetState().prompts.push_back(ToU16(prompt));
    for (;;) {
      kywin::PumpUiFor(kywin::AnswerKind::Pick);
      const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Pick);
      if (!queued) {
        // Counts runs without input. The count is set back to 0 as soon as an answer arrives, so
        // only a row of prompts without any answer adds up.
        InputRanOut();
        return S_FALSE;
      }
      GetState().runOutsInARow = 0;
      const std::optional<PickAnswer> answer = ParsePickAnswer(queued->value, queued->text);
      if (!answer || answer->kind == PickAnswer::Cancel || (answer->kind == PickAnswer::Select && answer->selectCancel))
        return S_FALSE;
      if (answer->kind == PickAnswer::Print) {
        // Printing and moving are no answers to the prompt: the loop continues and waits for the
        // next one.
        PrintPreviews();
        continue;
      }
      if (answer->kind == PickAnswer::Move)
        continue;
      if (answer->kind != PickAnswer::Select) {
        NoteNotTaken(u"answer not taken: " + PickAnswerText(*answer), ToU16(prompt));
        continue;
      }
      // Every choice must be offered; one that is not refuses the whole answer.
      kyrWorkIDArray ids;
      bool offeredAll = true;
      for (const PickAnswer::Choice& choice : answer->choices) {
        // A choice may name a preview entity by its number instead of an id, as ids of previews
        // are new in each run; it is turned into the id here.
        const kyrWorkID id = choice.previewEntity > 0 ? NewestPreviewEntityId(choice.previewEntity) : choice.id;
        // An empty list of choices means that any object may be chosen, so every id but the null
        // one counts as offered.
        bool known = kyrIsNullWorkID(id) ? false : choices.GetSize() == 0;
        for (int i = 0; i < choices.GetSize() && !known; ++i)
          known = choices[i] == id;
        offeredAll = offeredAll && known;
        bool twice = false;
        for (int i = 0; i < ids.GetSize() && !twice; ++i)
          twice = ids[i] == id;
        // Naming an object twice is allowed and chooses it once.
        if (known && !twice)
          ids.Add(id);
      }
      if (!offeredAll || ids.GetSize() == 0) {
        NoteNotTaken(u"selection refused: " + PickAnswerText(*answer), ToU16(prompt));
        continue;
      }
      // chosen is filled only from an answer that was accepted as a whole; until then it stays
      // empty.
      chosen = ids;
      return S_OK;
    }
  }
  HRESULT eraseObject(IKyObject* object) override {
    Record("IKyObjManager::eraseObject", {object ? ArgWorkId(IdOf(object)) : u"null"});
    if (!object)
      return E_POINTER;
    // Held across both: the document's reference may be the last but the preview's.
    object->AddRef();
    HostDocument* document = FindDocumentOf(object);
    bool erased = document && document->Erase(IdOf(object));
    // The call stands before the || so that it runs even if the document already erased the
    // object: an object can be both an entry and a preview.
    erased = ErasePreviewEntity(object) || erased;
    object->Release();
    return erased ? S_OK : E_FAIL;
  }
  bool isInOperation(const kyrWorkID& id, int flags) override {
    Record("IKyObjManager::isInOperation", {CallArg::WorkId(id), ArgInt(flags)});
    const std::vector<kyrWorkID>& ids = GetState().inOperation;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  HRESULT queryObjects(const ObjectQuery& query, kyrWorkIDArray& ids) override {
    std::u16string classes = u"[";
    for (int i = 0; i < query.m_classIds.GetSize(); ++i)
      classes += (i ? u" " : u"") + ArgGuid(query.m_classIds[i]);
    Record("IKyObjManager::queryObjects", {ArgInt(query.m_nKind), classes + u"]"});
    ids.RemoveAll();
    HostDocument* document = GetState().active;
    if (!document)
      return E_FAIL;
    // Kind 19 with a box asks for the objects placed in it: their origin or a workplane.
    const bool boxed = query.m_nKind == kBoxQueryKind && !query.m_box.isEmpty();
    // The full test of an entry, class first and box second. BoxQuery applies it to its
    // candidates, and the walk below does the same to each entry, so both ways give the same ids
    // in the same order.
    const auto wantedInBox = [&query](const HostDocument::Entry& entry) {
      bool wanted = query.m_classIds.GetSize() == 0;
      for (int i = 0; i < query.m_classIds.GetSize() && !wanted; ++i)
        wanted = query.m_classIds[i] == entry.classId;
      return wanted && EntryInBox(entry, query.m_box);
    };
    // False means that the box suits the index badly and ids was not touched; the walk below then
    // does the work.
    if (boxed && document->BoxQuery(query.m_box, wantedInBox, ids))
      return S_OK;
    for (const HostDocument::Entry& entry : document->m_entries) {
      bool wanted = query.m_classIds.GetSize() == 0;
      for (int i = 0; i < query.m_classIds.GetSize() && !wanted; ++i)
        wanted = query.m_classIds[i] == entry.classId;
      if (wanted && boxed)
        wanted = EntryInBox(entry, query.m_box);
      if (wanted)
        ids.Add(entry.id);
    }
    return S_OK;
  }
  HRESULT bindObjectId(kyrGeomEntArray& list, IKyObject* object) override {
    Record("IKyObjManager::bindObjectId", {ArgInt(list.GetSize()), object ? ArgWorkId(IdOf(object)) : u"null"});
    return object ? S_OK : E_POINTER;
  }

private:
  static constexpr int kBoxQueryKind = 19;
  // The document's id wins over the one the object reports, as addObject may have given it
  // another. The second lookup needs no test, because the document was found by the same object.
  static kyrWorkID IdOf(IKyObject* object) {
    HostDocument* document = FindDocumentOf(object);
    return document ? document->FindEntry(object)->id : object->getWorkId();
  }
  // Whether the object's origin or one of its workplanes (world coordinates) lies in the box.
  static bool EntryInBox(const HostDocument::Entry& entry, const kyrBoundBlock& box);
};

// A file path as the host compares them: both separators read as '\\'.
std::u16string HostPath(std::u16string path) {
  // Only separators are made equal. Upper and lower case stay as they are, so paths that differ in
  // case count as different.
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

class DocManager final : public ServiceBase<IKyDocManager, &IID_IKyDocManager> {
public:
  HRESULT getActiveDocument(IKyDocument** out) override {
    Record("IKyDocManager::getActiveDocument", {});
    return HandOut<IKyDocument>(GetState().active, out);
  }
  HRESULT getDocumentOf(IKyObject* object, IKyDocument** out) override {
    Record("IKyDocManager::getDocumentOf", {ArgPointer(object)});
    return HandOut<IKyDocument>(FindDocumentOf(object), out);
  }
  HRESULT getDocumentOf(const kyrWorkID& objectId, IKyDocument** out) override {
    Record("IKyDocManager::getDocumentOf", {CallArg::WorkId(objectId)});
    return HandOut<IKyDocument>(FindDocumentOf(objectId), out);
  }
  HRESULT getDocumentById(const kyrWorkID& documentId, IKyDocument** out) override {
    Record("IKyDocManager::getDocumentById", {CallArg::WorkId(documentId)});
    return HandOut<IKyDocument>(FindDocument(documentId), out);
  }
  HRESULT getActiveModel(IKyObject** out) override {
    Record("IKyDocManager::getActiveModel", {});
    HostDocument* active = GetState().active;
    // The active model is the active sheet of the active document. Without a document or a sheet,
    // HandOut turns the null into E_FAIL.
    return HandOut<IKyObject>(active ? active->ActiveSheet() : nullptr, out);
  }
  HRESULT openDocument(const WCHAR* path, int flags, int hidden, IKyDocument** out) override {
    Record("IKyDocManager::openDocument", {ArgText(path), ArgInt(flags), ArgInt(hidden)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (!path || !*path)
      return E_INVALIDARG;
    // a/b.kyd and a\b.kyd name the same document here. Documents without a path are passed over in
    // the search.
    const std::u16string wanted = HostPath(path);
    for (HostDocument* document : GetState().documents)
      if (!document->m_path.empty() && HostPath(document->m_path) == wanted) {
        HandOut<IKyDocument>(document, out);
        // The document is already open: it is handed out again and not read a second time. S_FALSE
        // tells this from a new one, and the active document does not change.
        return S_FALSE;
      }
    State& state = GetState();
    if (!state.documentReader)
      return E_FAIL;
    DocumentImage image;
    std::string error;
    if (!state.documentReader(path, image, error))
      return E_FAIL;
    // Importing makes the new document active, so the present one is remembered to be put back for
    // a hidden opening. If there was none, the new document stays active even when hidden.
    HostDocument* before = state.active;
    image.id = kyrWorkID(); // a second copy of a document never shares its id
    const kyrWorkID id = ImportDocument(image, nullptr);
    HostDocument* document = FindDocument(id);
    if (!document)
      return E_FAIL;
    // The path is set after the import, as an image has none. From here on a second openDocument
    // with this path finds the document.
    document->m_path = path;
    if (hidden && before)
      MakeActive(before);
    return HandOut<IKyDocument>(document, out);
  }
  HRESULT findDocument(KyrStringW* path, int* request) override {
    Record("IKyDocManager::findDocument",
           {path ? ArgText(static_cast<const WCHAR*>(*path)) : u"null", request ? ArgInt(request[2]) : u"null",
            request ? ArgInt(request[3]) : u"null"});
    if (!path || !request)
      return E_INVALIDARG;
    // The host's open-file dialog, offering the given path.
    std::vector<WCHAR> chosen(1024, 0);
    // At most 1023 characters are copied into the 1024 of the buffer, so the last one remains zero
    // and the text is ended whatever the length of the path.
    const std::u16string start = static_cast<const WCHAR*>(*path);
    std::copy_n(start.begin(), std::min(start.size(), chosen.size() - 1), chosen.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Pairs of a label and a pattern, each ended by a zero. The list ends with an empty text, for
    // which the literal's own closing zero serves.
    ofn.lpstrFilter = u"Documents (*.kyd)\0*.kyd\0All files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen.data();
    ofn.nMaxFile = static_cast<DWORD>(chosen.size());
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
    if (!GetOpenFileNameW(&ofn))
      return S_FALSE;
    if (request[3] != 3)
      request[2] = 0; // the active document has no path name to be relative to
    std::u16string full = chosen.data();
    if (full.empty())
      return E_FAIL;
    // A drive's path, a share's, or this machine's from its root.
    const bool absolute =
        full[0] == u'/' || (full.size() > 1 && (full[1] == u':' || (full[0] == u'\\' && full[1] == u'\\')));
    if (!absolute) {
      HostDocument* active = GetState().active;
      if (!active || active->m_path.empty())
        return E_FAIL;
      // Everything up to and including the last separator is kept: with C:\jobs\a.kyd active,
      // b.kyd becomes C:\jobs\b.kyd. A path without any separator gives an empty folder, and the
      // name stays relative.
      const size_t slash = active->m_path.find_last_of(u"\\/");
      full = (slash == std::u16string::npos ? std::u16string() : active->m_path.substr(0, slash + 1)) + full;
    }
    *path = full.c_str();
    // Path already holds the result at this point, so the caller can name the file even when
    // E_FAIL says that it is missing or a folder.
    const DWORD attributes = GetFileAttributesW(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? S_OK : E_FAIL;
  }
};

// The stored form of a live object; false (with a problem text) when it cannot be stored.
bool StoreEntry(const HostDocument::Entry& entry, EntityImage& image, std::u16string* problem) {
  // No object could be made from the stored form, for example because its class is not registered.
  // The form goes out again as it came in, so export and import keep such objects. Id, class and
  // state are taken from the entry, which may have changed since.
  if (!entry.object) {
    image = entry.stored;
    image.id = entry.id;
    image.classId = entry.classId;
    image.state = entry.state;
    return true;
  }
  image = EntityImage();
  image.id = entry.id;
  image.classId = entry.classId;
  image.state = entry.state;
  // Parts fill the image themselves. The kinds are tried from the host's own to the plug-in's,
  // since only what is none of the others is asked for IKyEntity.
  if (StorePartObject(entry.object, image))
    return true;
  if (HostAnalysis* analysis = dynamic_cast<HostAnalysis*>(entry.object)) {
    image.kind = EntityImage::Analysis;
    image.analysisPoint[0] = analysis->m_at.x;
    image.analysisPoint[1] = analysis->m_at.y;
    image.analysisPoint[2] = analysis->m_at.z;
    // Carries a reference that is given back below on every way, also when no stream could be
    // made.
    IKyCalculator* calculator = CalculatorOf(analysis->m_calculator);
    IKyrStream* stream = nullptr;
    // A calculator that lacks the interface is treated as a failed save, so the code below has one
    // result to judge.
    HRESULT hr = calculator ? kyrCreateStream(&stream, 0) : E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
      hr = calculator->save(stream);
      if (SUCCEEDED(hr))
        hr = StreamGetBytes(stream, image.stream);
      stream->Release();
    }
    if (calculator)
      calculator->Release();
    if (FAILED(hr) && problem)
      *problem = u"analysis " + ArgWorkId(entry.id) + u" of class " + ArgGuid(entry.classId) +
                 u" failed to save itself: " + ArgHex(static_cast<DWORD>(hr));
    return SUCCEEDED(hr);
  }
  if (IsHostTable(entry.object)) {
    image.kind = EntityImage::Table;
    if (SaveHostTable(entry.object, image.stream))
      return true;
    if (problem)
      *problem = u"table " + ArgWorkId(entry.id) + u" failed to save itself";
    return false;
  }
  if (HostObject* host = dynamic_cast<HostObject*>(entry.object)) {
    image.kind = EntityImage::HostObject;
    // The counterpart of the HostObject branch of LoadEntry: the same three fields go out here and
    // come in there.
    image.params = host->m_params;
    image.connections = host->m_connections;
    image.extData = host->m_extData;
    return true;
  }
  void* entityInterface = nullptr;
  // Not EntityOf, which hides parts: those were dealt with above, and the failure text is wanted
  // here.
  if (FAILED(entry.object->QueryInterface(IID_IKyEntity, &entityInterface)) || !entityInterface) {
    if (problem)
      *problem = u"object " + ArgWorkId(entry.id) + u" of class " + ArgGuid(entry.classId) + u" is no entity";
    return false;
  }
  IKyEntity* entity = static_cast<IKyEntity*>(entityInterface);
  IKyrStream* stream = nullptr;
  HRESULT hr = kyrCreateStream(&stream, 0);
  if (SUCCEEDED(hr)) {
    hr = entity->SaveData(stream);
    if (SUCCEEDED(hr))
      hr = StreamGetBytes(stream, image.stream);
    stream->Release();
  }
  entity->Release();
  if (FAILED(hr)) {
    if (problem)
      *problem = u"object " + ArgWorkId(entry.id) + u" of class " + ArgGuid(entry.classId) +
                 u" failed to save itself: " + ArgHex(static_cast<DWORD>(hr));
    return false;
  }
  image.kind = EntityImage::PluginEntity;
  // The parameters, layer and scale belong to the host and not to the entity's own stream, so they
  // are copied beside it. An entity without a companion keeps the defaults of the image.
  if (entry.companion) {
    image.entityParams = {entry.companion->m_params.begin(), entry.companion->m_params.end()};
    image.layer = entry.companion->m_layer;
    image.drawingScale = entry.companion->m_scale;
  }
  return true;
}

bool ObjManager::EntryInBox(const HostDocument::Entry& entry, const kyrBoundBlock& box) {
  // The same points that BoxHold puts into cells. The index is only right as long as both use
  // EntryBoxPoints.
  std::vector<KyGePoint3d> points;
  EntryBoxPoints(entry, points);
  for (const KyGePoint3d& at : points)
    if (box.contains(at))
      return true;
  return false;
}

// A live object from its stored form; null when the class is not registered or the
// object does not load (problem says which). A plug-in entity gets its companion in the
// document (through companion) before it reads its data.
IKyObject* LoadEntry(const EntityImage& image, std::u16string& problem, HostDocument* document,
                     EntityCompanion** companion) {
  // Tested before the other host objects, because parts are stored under the same kind and differ
  // only by class.
  if (image.kind == EntityImage::HostObject && IsPartClass(image.classId)) {
    IKyObject* object = NewPartObject(image.id, &image);
    if (!object)
      problem = u"no memory";
    return object;
  }
  if (image.kind == EntityImage::Table) {
    std::u16string why;
    IKyObject* table = LoadHostTable(image.id, image.stream, why);
    if (!table)
      problem = u"table " + ArgWorkId(image.id) + u" did not load: " + why;
    return table;
  }
  if (image.kind == EntityImage::HostObject) {
    HostObject* object = new HostObject(image.id, image.classId);
    if (!object) {
      problem = u"no memory";
      return nullptr;
    }
    object->m_params = image.params;
    object->m_connections = image.connections;
    object->m_extData = image.extData;
    return object;
  }
  IKyObject* object = nullptr;
  // Analyses and plug-in entities both need an object of their class first. If it cannot be made,
  // the caller keeps the stored form instead.
  if (FAILED(MakeObject(image.classId, &object)) || !object) {
    problem = u"class " + ArgGuid(image.classId) + u" is not registered";
    return nullptr;
  }
  if (image.kind == EntityImage::Analysis) {
    // The calculator reads its parameter stream; the analysis holds it.
    IKyCalculator* calculator = CalculatorOf(object);
    IKyrStream* stream = nullptr;
    HRESULT hr = calculator ? kyrCreateStream(&stream, 0) : E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
      // The stored bytes go through a stream because that is what the calculator's load reads.
      hr = StreamSetBytes(stream, image.stream.data(), image.stream.size());
      if (SUCCEEDED(hr)) {
        stream->seek(0, KYRSTM_SEEK_START);
        hr = calculator->load(stream);
      }
      stream->Release();
    }
    if (calculator)
      calculator->Release();
    HostAnalysis* analysis = nullptr;
    if (SUCCEEDED(hr)) {
      const KyGePoint3d at(image.analysisPoint[0], image.analysisPoint[1], image.analysisPoint[2]);
      analysis = new HostAnalysis(image.id, image.classId, object, at);
    }
    // The analysis took its own reference, so the one from MakeObject is given back. If no
    // analysis was made, this frees the calculator.
    object->Release();
    if (!analysis)
      problem = u"analysis " + ArgWorkId(image.id) + u" of class " + ArgGuid(image.classId) + u" did not load: " +
                ArgHex(static_cast<DWORD>(FAILED(hr) ? hr : E_OUTOFMEMORY));
    return analysis;
  }
  void* entityInterface = nullptr;
  HRESULT hr = object->QueryInterface(IID_IKyEntity, &entityInterface);
  if (SUCCEEDED(hr) && entityInterface) {
    IKyEntity* entity = static_cast<IKyEntity*>(entityInterface);
    *companion = new EntityCompanion(image.id, document);
    (*companion)->m_params = {image.entityParams.begin(), image.entityParams.end()};
    (*companion)->m_layer = image.layer;
    (*companion)->m_scale = image.drawingScale;
    // The entity gets its companion before LoadData, so it can read its parameters, layer, scale
    // and document while it loads.
    entity->_setCompanion(*companion);
    IKyrStream* stream = nullptr;
    hr = kyrCreateStream(&stream, 0);
    if (SUCCEEDED(hr)) {
      hr = StreamSetBytes(stream, image.stream.data(), image.stream.size());
      if (SUCCEEDED(hr))
        hr = entity->LoadData(stream, 0);
      stream->Release();
    }
    // A failed load is undone in reverse: the entity lets go of the companion, the companion is
    // released, and the caller's pointer becomes null, so that no entry takes over a companion
    // without an object.
    if (FAILED(hr)) {
      entity->_setCompanion(nullptr);
      (*companion)->Release();
      *companion = nullptr;
    }
    entity->Release();
  } else {
    hr = E_NOINTERFACE;
  }
  if (FAILED(hr)) {
    object->Release();
    problem = u"object " + ArgWorkId(image.id) + u" of class " + ArgGuid(image.classId) + u" did not load: " +
              ArgHex(static_cast<DWORD>(hr));
    return nullptr;
  }
  return object;
}

// The live analysis of the active document with that id; null when there is none.
HostAnalysis* ActiveAnalysis(const kyrWorkID& id) {
  // The null id is refused before the lookup. The cast gives null for entries of another kind and
  // for those kept as stored, whose object is null.
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document && !kyrIsNullWorkID(id) ? document->FindEntry(id) : nullptr;
  return entry ? dynamic_cast<HostAnalysis*>(entry->object) : nullptr;
}

} // namespace

bool IsAnalysisId(const kyrWorkID& id) { return ActiveAnalysis(id) != nullptr; }

// The newest object that belongs to the model: walks from the end and skips preview entities,
// which are entries too but not part of the document.
kyrWorkID LastObjectId() {
  HostDocument* document = GetState().active;
  if (!document)
    return kyrWorkID();
  for (auto it = document->m_entries.rbegin(); it != document->m_entries.rend(); ++it)
    if (!it->object || !IsPreviewEntity(it->object))
      return it->id;
  return kyrWorkID();
}

// Counts from 1 in list order, without preview entities. With A, a preview and B in the list, 1
// gives A, 2 gives B and 3 gives the null id. The counter goes down only for entries that pass the
// first test, as && stops before it otherwise.
kyrWorkID NthObjectId(int n) {
  HostDocument* document = GetState().active;
  if (!document || n < 1)
    return kyrWorkID();
  for (const HostDocument::Entry& entry : document->m_entries)
    if ((!entry.object || !IsPreviewEntity(entry.object)) && --n == 0)
      return entry.id;
  return kyrWorkID();
}

// ---- Document snapshots of the undo group ----

struct DocumentSnapshot {
  struct Item {
    HostDocument::Entry meta; // id, class, state, sheet and links (no object, no companion)
    EntityImage image;
  };
  HostDocument* document = nullptr; // one reference
  std::vector<Item> items;          // preview entities left out: they are no part of the model
  std::map<std::u16string, std::vector<BYTE>> namedData;
  std::map<int, KYRVariant> params;
  std::map<std::u16string, KYRVariant> namedParams;
  // The reference keeps the document's memory alive after it was closed, so that RestoreSnapshot
  // can compare the pointer with the open ones without mistaking a new document for it.
  ~DocumentSnapshot() {
    if (document)
      document->Release();
  }
};

// All or nothing: if one object cannot be stored there is no snapshot, because restoring an
// incomplete one would drop that object. Null is also the answer without an active document.
std::shared_ptr<DocumentSnapshot> SnapshotActiveDocument() {
  HostDocument* document = GetState().active;
  if (!document)
    return nullptr;
  auto snapshot = std::make_shared<DocumentSnapshot>();
  for (const HostDocument::Entry& entry : document->m_entries) {
    if (entry.object && IsPreviewEntity(entry.object))
      continue;
    DocumentSnapshot::Item item;
    if (!StoreEntry(entry, item.image, nullptr))
      return nullptr;
    // The fields are copied one by one because the entry holds bare references to its object and
    // companion; a copy of the whole entry would carry them along uncounted.
    item.meta.id = entry.id;
    item.meta.classId = entry.classId;
    item.meta.state = entry.state;
    item.meta.marks = entry.marks;
    item.meta.links = entry.links;
    item.meta.sheet = entry.sheet;
    snapshot->items.push_back(std::move(item));
  }
  snapshot->namedData = document->m_namedData;
  snapshot->params = document->m_params;
  snapshot->namedParams = document->m_namedParams;
  // Taken last, when nothing can fail any more.
  document->AddRef();
  snapshot->document = document;
  return snapshot;
}

bool RestoreSnapshot(const DocumentSnapshot& snapshot) {
  // A snapshot applies to the document it was made of, active or not, and only while that is open.
  HostDocument* document = snapshot.document;
  if (!document ||
      std::find(GetState().documents.begin(), GetState().documents.end(), document) == GetState().documents.end())
    return false;
  // Objects made since go; those of the snapshot take their stored state back (a live part in
  // place, so that holders of it see the old state) or come back from it, in the old order.
  std::list<HostDocument::Entry> entries;
  for (const DocumentSnapshot::Item& item : snapshot.items) {
    // Found by the full id. A live entry is taken over with its object, so pointers that others
    // hold to it stay right; a missing one is made again from its image.
    HostDocument::Entry* live = document->FindEntry(item.meta.id);
    HostDocument::Entry entry;
    if (live) {
      // Moving copies the bare pointers, so they are cleared in the old entry right after.
      // Otherwise the cleanup below would release an object that the new list uses.
      entry = std::move(*live);
      live->object = nullptr;
      live->companion = nullptr;
      if (entry.object && item.image.kind == EntityImage::HostObject)
        LoadPartObject(entry.object, item.image);
    } else {
      std::u16string problem;
      entry.object = LoadEntry(item.image, problem, document, &entry.companion);
      // Without an object the stored form is kept, as on import, and a later export still has it.
      if (!entry.object)
        entry.stored = item.image;
    }
    // Everything the snapshot noted is written back, also over a live entry, whose state, marks,
    // links or sheet may have changed since.
    entry.id = item.meta.id;
    entry.classId = item.meta.classId;
    entry.state = item.meta.state;
    entry.marks = item.meta.marks;
    entry.links = item.meta.links;
    entry.sheet = item.meta.sheet;
    entries.push_back(std::move(entry));
  }
  // What is left (moved-from entries have no object) is dropped, preview entities kept.
  std::list<HostDocument::Entry> leftovers;
  leftovers.swap(document->m_entries);
  document->m_entries = std::move(entries);
  std::vector<HostDocument::Entry> previews;
  // Walks the old list after the document already has its new one, so code that runs while an
  // object is dropped sees the restored entries.
  for (HostDocument::Entry& entry : leftovers) {
    if (entry.object && IsPreviewEntity(entry.object))
      previews.push_back(std::move(entry));
    else if (entry.object || entry.companion || !kyrIsNullWorkID(entry.id))
      HostDocument::Drop(entry);
  }
  // Previews go to the end of the list, whatever their place was before.
  for (HostDocument::Entry& entry : previews)
    document->m_entries.push_back(std::move(entry));
  // The list was exchanged as a whole, so iterators and addresses in the indexes no longer fit. No
  // lookup may come between the exchange and this call.
  document->MarkUnindexed();
  document->m_namedData = snapshot.namedData;
  document->m_params = snapshot.params;
  document->m_namedParams = snapshot.namedParams;
  return true;
}

namespace {

HRESULT AddAnalysisEntry(IKyObject* calculator, const KyGePoint3d& at, kyrWorkID& id) {
  HostDocument* document = GetState().active;
  if (!document)
    return E_FAIL;
  // Asked only to prove that the object is a calculator and to read its class; the reference goes
  // back at once. The analysis later takes one of its own to the object.
  IKyCalculator* calc = CalculatorOf(calculator);
  if (!calc)
    return E_NOINTERFACE;
  const CLSID classId = calc->getClassId();
  calc->Release();
  // A wanted id must be free in all open documents. A null id asks for a new one.
  if (!kyrIsNullWorkID(id) && FindDocumentOf(id))
    return E_INVALIDARG;
  HostDocument::Entry entry;
  // A wanted id is taken over without its sub-identifier.
  entry.id = kyrIsNullWorkID(id) ? kyrGenerateWorkID() : kyrWorkID(id.id);
  entry.classId = classId;
  entry.object = new HostAnalysis(entry.id, classId, calculator, at);
  if (!entry.object)
    return E_OUTOFMEMORY;
  // Written on success only, and before the entry is moved into the list, after which its fields
  // should not be read.
  id = entry.id;
  document->Add(std::move(entry));
  return S_OK;
}

HRESULT CalculatorRegistry::listAnalyses(KyrArray<kyrWorkID>& ids) {
  Record("IKyCalculatorRegistry::listAnalyses", {});
  ids.RemoveAll();
  HostDocument* document = GetState().active;
  if (!document)
    return S_OK;
  // Two conditions: the entry is a live analysis, and its class was added with addCalculatorClass.
  // The cast comes first and gives null for entries without an object.
  for (const HostDocument::Entry& entry : document->m_entries)
    if (dynamic_cast<HostAnalysis*>(entry.object) && Lists(entry.classId))
      ids.Add(entry.id);
  return S_OK;
}

HRESULT CalculatorRegistry::getAnalysis(IKyObject** calculator, const kyrWorkID& id) {
  Record("IKyCalculatorRegistry::getAnalysis", {CallArg::WorkId(id)});
  if (!calculator)
    return E_POINTER;
  *calculator = nullptr;
  HostAnalysis* analysis = ActiveAnalysis(id);
  // S_FALSE and a null pointer tell that the active document has no such analysis, which is no
  // failure. On success the caller owns the added reference.
  if (!analysis || !analysis->m_calculator)
    return S_FALSE;
  *calculator = analysis->m_calculator;
  (*calculator)->AddRef();
  return S_OK;
}

// Answers 0 when an analysis was picked and 1 when not; id is written only with 0. Loops until an
// answer fits, so a pick of something else is noted and asked for again.
int CalculatorRegistry::selectAnalysis(kyrWorkID* id, HWND parent) {
  Record("IKyCalculatorRegistry::selectAnalysis", {id ? ArgWorkId(*id) : u"null", parent ? u"window" : u"null"});
  if (!id)
    return 1;
  GetState().prompts.push_back(u"Select analysis");
  for (;;) {
    kywin::PumpUiFor(kywin::AnswerKind::Pick);
    const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Pick);
    if (!queued)
      return 1; // nobody answers: the user pressed Escape
    const std::optional<PickAnswer> answer = ParsePickAnswer(queued->value, queued->text);
    if (!answer || answer->kind == PickAnswer::Cancel || answer->kind == PickAnswer::Enter)
      return 1;
    if (answer->kind == PickAnswer::Move)
      continue;
    HostAnalysis* analysis = answer->kind == PickAnswer::Object ? ActiveAnalysis(answer->object) : nullptr;
    // Also refused is an analysis whose class the registry does not list, so that what can be
    // picked here agrees with listAnalyses.
    if (!analysis || !Lists(analysis->m_classId)) {
      NoteNotTaken(u"pick refused: " + PickAnswerText(*answer), u"Select analysis");
      continue;
    }
    *id = analysis->m_id;
    return 0;
  }
}

HRESULT CalculatorRegistry::addAnalysis(IKyObject* calculator, kyrWorkID* id) {
  Record("IKyCalculatorRegistry::addAnalysis", {calculator ? u"calculator" : u"null"});
  if (!calculator || !id)
    return E_POINTER;
  // Set to null so that AddAnalysisEntry generates an id; whatever the caller had in it is not
  // used as a wish.
  id->setNull();
  return AddAnalysisEntry(calculator, KyGePoint3d(0, 0, 0), *id);
}

// The host record of an entry or a format, looked up again on every call so that an erased
// object answers failures instead of touching freed memory.
class HostRecord final : public Counted<IKyHostRecord, &IID_IUnknown> {
public:
  // The object is only remembered as an address for lookups and is not called, so the record may
  // outlive it.
  HostRecord(IKyObject* object, const kyrWorkID& id) : m_object(object), m_id(id) {}

  HRESULT notifyChange(int flags) override {
    Record("IKyHostRecord::notifyChange", {CallArg::WorkId(m_id), ArgInt(flags)});
    // Links() serves as the test whether the object still exists: it is null once the object is in
    // no document, also for an object that has no links.
    return Links() ? S_OK : E_FAIL;
  }
  const kyrWorkID& getId() override { return m_id; }
  HRESULT getDocumentId(kyrWorkID* out) override {
    if (!out)
      return E_POINTER;
    HostDocument* document = Document();
    if (!document)
      return E_FAIL;
    *out = document->m_id;
    return S_OK;
  }
  HRESULT getContainerId(kyrWorkID* out) override { return getDocumentId(out); }
  HRESULT redraw() override {
    Record("IKyHostRecord::redraw", {CallArg::WorkId(m_id)});
    return Links() ? S_OK : E_FAIL;
  }
  bool hasLink(const kyrWorkID& target) override {
    std::vector<kyrWorkID>* links = Links();
    return links && std::find(links->begin(), links->end(), target) != links->end();
  }
  HRESULT addLink(const kyrWorkID& target, int flags) override {
    Record("IKyHostRecord::addLink", {CallArg::WorkId(m_id), CallArg::WorkId(target), ArgInt(flags)});
    std::vector<kyrWorkID>* links = Links();
    if (!links)
      return E_FAIL;
    // A link is kept once, so removing it once is enough. S_FALSE stands for nothing to do, both
    // here and in removeLink.
    if (std::find(links->begin(), links->end(), target) != links->end())
      return S_FALSE;
    links->push_back(target);
    return S_OK;
  }
  HRESULT removeLink(const kyrWorkID& target, int flags) override {
    Record("IKyHostRecord::removeLink", {CallArg::WorkId(m_id), CallArg::WorkId(target), ArgInt(flags)});
    std::vector<kyrWorkID>* links = Links();
    if (!links)
      return E_FAIL;
    const auto it = std::find(links->begin(), links->end(), target);
    if (it == links->end())
      return S_FALSE;
    links->erase(it);
    return S_OK;
  }
  HRESULT getName(KyrStringW* name) override {
    Record("IKyHostRecord::getName", {CallArg::WorkId(m_id)});
    if (!name)
      return E_POINTER;
    *name = KyrStringW();
    for (HostDocument* document : GetState().documents) {
      if (HostDocument::Entry* entry = document->FindEntry(m_object)) {
        // The class gives the name, not the single object: objects of one class share it. An entry
        // whose class has no display name answers S_OK with empty text, while formats below answer
        // with their own name.
        const ClassInfo* info = FindClass(entry->classId);
        if (info && info->displayName)
          *name = KyrStringW(info->displayName->c_str());
        return S_OK;
      }
      for (HostFormat* format : document->m_formats)
        if (static_cast<IKyObject*>(format) == m_object) {
          *name = KyrStringW(format->m_info.name.c_str());
          return S_OK;
        }
    }
    return E_FAIL;
  }

private:
  // Entries are tried before formats in each document. Links() walks in the same order, so both
  // speak of the same holder.
  HostDocument* Document() {
    for (HostDocument* document : GetState().documents) {
      if (document->FindEntry(m_object))
        return document;
      for (HostFormat* format : document->m_formats)
        if (static_cast<IKyObject*>(format) == m_object)
          return document;
    }
    return nullptr;
  }
  // The pointer leads into the entry or the format and is good only until that changes; each
  // method asks for it anew.
  std::vector<kyrWorkID>* Links() {
    for (HostDocument* document : GetState().documents) {
      if (HostDocument::Entry* entry = document->FindEntry(m_object))
        return &entry->links;
      for (HostFormat* format : document->m_formats)
        if (static_cast<IKyObject*>(format) == m_object)
          return &format->m_links;
    }
    return nullptr;
  }

  IKyObject* m_object; // no reference: the record must not keep an erased object alive
  kyrWorkID m_id;
};

} // namespace

HRESULT kyGetHostRecordImpl(IKyObject* object, IKyHostRecord** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!object)
    return E_FAIL;
  // The id noted in the record is the document's and not the one the object reports. An object
  // that is neither an entry nor a format has no record and gets E_FAIL.
  for (HostDocument* document : GetState().documents) {
    if (HostDocument::Entry* entry = document->FindEntry(object)) {
      *out = new HostRecord(object, entry->id);
      return S_OK;
    }
    for (HostFormat* format : document->m_formats)
      if (static_cast<IKyObject*>(format) == object) {
        *out = new HostRecord(object, format->m_info.id);
        return S_OK;
      }
  }
  return E_FAIL;
}

IKyObjManager* ObjManagerService() {
  // One manager for the whole run, made at the first call. It keeps no state of its own; documents
  // and settings are in GetState().
  static ObjManager manager;
  return &manager;
}

IKyDocManager* DocManagerService() {
  static DocManager manager;
  return &manager;
}

namespace {

class FormatManager final : public ServiceBase<IKyFormatManager, &IID_IKyFormatManager> {
public:
  HRESULT getPrevFormat(IKyFormat** format, IKyDocument* document, int flags) override {
    Record("IKyFormatManager::getPrevFormat", {ArgInt(flags)});
    return Step(format, document, -1);
  }
  HRESULT getNextFormat(IKyFormat** format, IKyDocument* document, int flags) override {
    Record("IKyFormatManager::getNextFormat", {ArgInt(flags)});
    return Step(format, document, 1);
  }
  HRESULT getFormats(KyrArray<IKyFormat*>& formats, IKyDocument* document, int flags, int all) override {
    Record("IKyFormatManager::getFormats", {ArgInt(flags), ArgInt(all)});
    formats.RemoveAll();
    // Unlike getFormatAt, a null document does not stand for the active one here: Of() finds
    // nothing and the call is refused.
    HostDocument* host = Of(document);
    if (!host)
      return E_INVALIDARG;
    for (HostFormat* format : host->m_formats) {
      format->AddRef();
      formats.Add(format);
    }
    return S_OK;
  }

  HRESULT getFormatArea(IKyFormat* format, int n, KyGePoint3d* first, KyGePoint3d* second) override {
    Record("IKyFormatManager::getFormatArea", {ArgPointer(format), ArgInt(n)});
    if (!format || !first || !second)
      return E_POINTER;
    // Takes no document, so the format is searched by pointer in all open ones. It is compared
    // before anything is read from it.
    for (HostDocument* document : GetState().documents)
      for (HostFormat* held : document->m_formats) {
        if (static_cast<IKyFormat*>(held) != format)
          continue;
        const auto found = held->m_info.tableAreas.find(n);
        if (found == held->m_info.tableAreas.end())
          return E_FAIL;
        const std::array<double, 4>& a = found->second;
        // An area must have a width and a height above 0. Corners given in the wrong order, or
        // values that are not numbers, count as no area, and the results stay untouched.
        if (!(a[2] > a[0] && a[3] > a[1]))
          return E_FAIL;
        *first = KyGePoint3d(a[0], a[1], 0);
        *second = KyGePoint3d(a[2], a[3], 0);
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT getFormatAt(double x, double y, KyrStringW* zone, IKyDocument* document, int flags, IKyFormat** format,
                      int* number) override {
    Record("IKyFormatManager::getFormatAt", {ArgDouble(x), ArgDouble(y), ArgInt(flags)});
    // Each result may be left out by passing null. Those asked for are cleared first, so they are
    // defined when no format is hit.
    if (zone)
      *zone = KyrStringW();
    if (format)
      *format = nullptr;
    if (number)
      *number = 0;
    HostDocument* host = document ? Of(document) : GetState().active;
    if (!host)
      return E_INVALIDARG;
    for (size_t i = 0; i < host->m_formats.size(); ++i) {
      const FormatInfo& info = host->m_formats[i]->m_info;
      const double* r = info.rect;
      // A format without a proper rectangle is passed over. The edges belong to the format, and
      // where two touch or overlap the first in the list wins.
      if (!(r[2] > r[0] && r[3] > r[1]) || x < r[0] || x > r[2] || y < r[1] || y > r[3])
        continue;
      if (zone && info.zoneColumns > 0 && info.zoneRows > 0 && info.zoneRows <= 26) {
        // The share of the width times the number of columns, cut down to a whole number. On a
        // sheet 420 wide with 8 columns, x = 100 gives 1.9 and so column 1, written as 2. The min
        // matters at the right edge, where 420 would give 8.
        const int column =
            std::min(info.zoneColumns - 1, static_cast<int>((x - r[0]) / (r[2] - r[0]) * info.zoneColumns));
        // Rows count from the top, hence the distance from the upper edge. On a height of 297 with
        // 4 rows, y = 280 gives 0.2 and so row 0, written as A; with the column above the zone
        // reads A2. More than 26 rows would run out of letters and give no zone.
        const int row = std::min(info.zoneRows - 1, static_cast<int>((r[3] - y) / (r[3] - r[1]) * info.zoneRows));
        const std::u16string text = std::u16string(1, static_cast<char16_t>(u'A' + row)) + ArgInt(column + 1);
        *zone = text.c_str();
      }
      if (format) {
        *format = host->m_formats[i];
        (*format)->AddRef();
      }
      // Counts from 1, as 0 was set above for no format.
      if (number)
        *number = static_cast<int>(i) + 1;
      return S_OK;
    }
    return S_FALSE;
  }

private:
  // Compares the pointer with the open documents, so a closed or foreign document is not touched.
  // Null gives null.
  static HostDocument* Of(IKyDocument* document) {
    for (HostDocument* open : GetState().documents)
      if (document && static_cast<IKyDocument*>(open) == document)
        return open;
    return nullptr;
  }
  // Moves the caller's pointer one format on. The reference it holds is given back and one to the
  // neighbour is taken, so a caller can walk the list in a loop and owns one reference at any
  // time. After E_INVALIDARG nothing has changed.
  static HRESULT Step(IKyFormat** format, IKyDocument* document, int direction) {
    HostDocument* host = Of(document);
    if (!format || !*format || !host)
      return E_INVALIDARG;
    const int index = host->FormatIndex(*format);
    if (index < 0)
      return E_INVALIDARG;
    const int next = index + direction;
    (*format)->Release();
    // Past either end the pointer becomes null and there is no reference left to release. Going
    // forward this is told by S_FALSE, going back by S_OK, so a caller walking back has to look at
    // the pointer.
    if (next < 0 || next >= static_cast<int>(host->m_formats.size())) {
      *format = nullptr;
      return direction > 0 ? S_FALSE : S_OK;
    }
    *format = host->m_formats[static_cast<size_t>(next)];
    (*format)->AddRef();
    return S_OK;
  }
};

} // namespace

IKyFormatManager* FormatManagerService() {
  static FormatManager manager;
  return &manager;
}

namespace {

// A node of a project tree handed out to a plug-in: it keeps its document alive.
class PrjNode final : public IKyPrjNode, public IKyPropertyAccess {
public:
  // The reference to the document keeps the tree alive, as the node itself is a bare pointer into
  // it.
  PrjNode(HostDocument* document, PrjTreeNode* node) : m_document(document), m_node(node) { m_document->AddRef(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // Two interface bases with one counter. IUnknown is answered by the IKyPrjNode face, so it is
    // the same pointer whichever face was asked.
    if (iid == IID_IKyPrjNode || iid == IID_IUnknown)
      *out = static_cast<IKyPrjNode*>(this);
    else if (iid == IID_IKyPropertyAccess)
      *out = static_cast<IKyPropertyAccess*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0)
      delete this;
    return left;
  }

  HRESULT reset(int flags) override {
    Record("IKyPrjNode::reset", {ArgText(m_node->name.c_str()), ArgInt(flags)});
    return S_OK;
  }
  HRESULT getChildren(const WCHAR* name, KyrArray<IKyPrjNode*>& children) override {
    Record("IKyPrjNode::getChildren", {ArgText(m_node->name.c_str()), name ? ArgText(name) : u"null"});
    children.RemoveAll();
    // A null name asks for all children. Each comes as a new object with a reference for the
    // caller and holds the document itself, so a child may outlive the node it was asked from.
    for (const auto& child : m_node->children)
      if (!name || child->name == name)
        children.Add(new PrjNode(m_document, child.get()));
    return S_OK;
  }
  HRESULT getObjectId(kyrWorkID* id) override {
    if (!id)
      return E_POINTER;
    *id = m_node->object;
    // A node without an object is no failure: the id comes back null and the answer is S_FALSE.
    return kyrIsNullWorkID(*id) ? S_FALSE : S_OK;
  }
  HRESULT getProperty(const WCHAR* name, KYRVariant* value, DWORD flags) override {
    Record("IKyPropertyAccess::getProperty", {ArgText(m_node->name.c_str()), ArgText(name), ArgHex(flags)});
    if (!name || !value)
      return E_POINTER;
    for (const auto& [key, held] : m_node->properties)
      if (key == name) {
        *value = held;
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT setProperty(const WCHAR*, const KYRVariant&, DWORD) override { return E_NOTIMPL; }

private:
  ~PrjNode() { m_document->Release(); }

  HostDocument* m_document;
  PrjTreeNode* m_node;
  ULONG m_refs = 1;
};

class PrjManager final : public IKyPrjManager {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid != IID_IKyPrjManager && iid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IKyPrjManager*>(this);
    return S_OK;
  }
  // The manager is a static object that is not freed, so the counts are constant and
  // QueryInterface need not add any.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT getSection(IKyObject* root, int reserved, const WCHAR* key, int flags, int create,
                     IKyPrjNode** out) override {
    Record("IKyPrjManager::getSection", {root ? ArgWorkId(root->getWorkId()) : u"null", ArgInt(reserved),
                                         key ? ArgText(key) : u"null", ArgInt(flags), ArgInt(create)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // A root is turned into its document through its work id, which works for the object that
    // getRootObject gives. Without a root the active document is meant.
    HostDocument* document = root ? FindDocument(root->getWorkId()) : GetState().active;
    if (!document || !key)
      return E_FAIL;
    // Only the top level of the project tree is searched, and the first section of the name is
    // taken. The arguments for creating one are recorded and have no effect.
    for (const auto& section : document->m_project.children)
      if (section->name == key) {
        *out = new PrjNode(document, section.get());
        return S_OK;
      }
    return E_FAIL;
  }
};

} // namespace

IKyPrjManager* PrjManagerService() {
  static PrjManager manager;
  return &manager;
}

void ReleaseAllDocuments() {
  State& state = GetState();
  // Cleared first, so that objects released below find no active document.
  state.active = nullptr;
  while (!state.documents.empty()) {
    HostDocument* document = state.documents.back();
    // Each document leaves the list before its objects go, so a lookup during their release does
    // not find it. Objects are released by an explicit call, because someone may still hold the
    // document and delay its destructor.
    state.documents.pop_back();
    document->ReleaseObjects();
    document->Release();
  }
}

// Looks at the active document only. value is left alone when there is none or the parameter is
// not set, so the caller can put a default into it beforehand.
bool LookupDocumentParam(int id, KYRVariant& value) {
  HostDocument* document = GetState().active;
  if (!document)
    return false;
  const auto it = document->m_params.find(id);
  if (it == document->m_params.end())
    return false;
  value = it->second;
  return true;
}

IKy3dView* DocumentView3d(HostDocument* document) { return document ? document->View3d() : nullptr; }

} // namespace kytyp::host

namespace kytyp {

using namespace host;

kyrWorkID NewDocument(std::u16string_view title) {
  const kyrWorkID id = kyrGenerateWorkID();
  return OpenDocument(id, std::u16string(title)) ? id : kyrWorkID();
}

kyrWorkID ImportDocument(const DocumentImage& image, std::vector<std::u16string>* problems) {
  kyrWorkID id = image.id;
  // The image keeps its id unless a document with it is already open; then the copy gets a new
  // one. The caller must use the returned id and not the one in the image.
  if (kyrIsNullWorkID(id) || FindDocument(id))
    id = kyrGenerateWorkID();
  HostDocument* document = OpenDocument(id, image.title);
  if (!document)
    return kyrWorkID();
  for (const auto& [name, bytes] : image.namedData)
    document->m_namedData[name] = bytes;
  for (const auto& [param, value] : image.params)
    document->m_params[param] = value;
  document->m_isModel = image.isModel;
  document->m_modelType = image.modelType;
  document->m_related = image.related;
  for (const FormatInfo& format : image.formats) {
    FormatInfo info = format;
    // An image may leave out the id of a format. The copy gets one here, as formats are looked up
    // by id later.
    if (kyrIsNullWorkID(info.id))
      info.id = kyrGenerateWorkID();
    document->m_formats.push_back(new HostFormat(std::move(info)));
  }
  for (const auto& [name, value] : image.namedParams)
    document->m_namedParams[name] = value;
  for (const SheetInfo& sheet : image.sheets) {
    // Taken before the sheet is added, when the size of the list is the index the sheet will get.
    // If several are marked as active, the last one wins; if none is, the first is active.
    if (sheet.active)
      document->m_activeSheet = document->m_sheets.size();
    document->AddSheet(sheet.name, {sheet.properties.begin(), sheet.properties.end()});
  }
  // A refused assembly does not end the import: it is reported if the caller wants to know, and
  // the rest goes on.
  if (!SetDocumentAssembly(id, image.assembly) && problems)
    problems->push_back(u"the assembly is not taken: " + kywin::Utf8ToUtf16(AssemblyImageFault(image.assembly)));
  for (const EntityImage& stored : image.entities) {
    HostDocument::Entry entry;
    entry.id = stored.id;
    entry.classId = stored.classId;
    entry.state = stored.state;
    std::u16string problem;
    // The companion comes back through the entry, where Drop will find it.
    entry.object = LoadEntry(stored, problem, document, &entry.companion);
    if (!entry.object) {
      // An object that cannot be made stays in the document in its stored form, under its id and
      // in its place, and the import succeeds all the same. The text in problems is the only sign
      // of it.
      entry.stored = stored;
      if (problems)
        problems->push_back(problem);
    }
    document->Add(std::move(entry));
  }
  return id;
}

bool ExportDocument(const kyrWorkID& documentId, DocumentImage& image, std::u16string* problem) {
  HostDocument* document = FindDocument(documentId);
  if (!document) {
    if (problem)
      *problem = u"no document " + ArgWorkId(documentId);
    return false;
  }
  // Built aside and moved into image at the end, so the caller's image is unchanged if an object
  // fails to store itself.
  DocumentImage result;
  result.id = document->m_id;
  result.title = document->m_title;
  for (const HostDocument::Entry& entry : document->m_entries) {
    // Preview entities are transient: the document does not keep them.
    if (entry.object && IsPreviewEntity(entry.object))
      continue;
    EntityImage stored;
    // One object that cannot be stored fails the whole export; problem, if given, names it.
    if (!StoreEntry(entry, stored, problem))
      return false;
    result.entities.push_back(std::move(stored));
  }
  for (const auto& [name, bytes] : document->m_namedData)
    result.namedData.emplace_back(name, bytes);
  for (const auto& [param, value] : document->m_params)
    result.params.emplace_back(param, value);
  result.isModel = document->m_isModel;
  result.modelType = document->m_modelType;
  result.related = document->m_related;
  result.sheets = Sheets(documentId);
  result.formats = Formats(documentId);
  for (const auto& [name, value] : document->m_namedParams)
    result.namedParams.emplace_back(name, value);
  result.assembly = DocumentAssembly(documentId);
  image = std::move(result);
  return true;
}

std::vector<kyrWorkID> Documents() {
  std::vector<kyrWorkID> ids;
  for (HostDocument* document : GetState().documents)
    ids.push_back(document->m_id);
  return ids;
}

std::optional<kyrWorkID> ActiveDocument() {
  HostDocument* document = GetState().active;
  return document ? std::optional<kyrWorkID>(document->m_id) : std::nullopt;
}

bool SetActiveDocument(const kyrWorkID& documentId) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  MakeActive(document);
  return true;
}

bool CloseDocument(const kyrWorkID& documentId) {
  // The id may be a reference into the document itself, as in HostDocument::close. It is used only
  // in the search and must not be read once the document is released.
  State& state = GetState();
  const auto it = std::find_if(state.documents.begin(), state.documents.end(),
                               [&](HostDocument* d) { return d->m_id == documentId; });
  if (it == state.documents.end())
    return false;
  HostDocument* document = *it;
  state.documents.erase(it);
  // The document opened last takes over: with A, B and C open and C active, closing C makes B
  // active. Closing one that is not active leaves the active one as it is.
  if (state.active == document)
    state.active = state.documents.empty() ? nullptr : state.documents.back();
  // The objects go now, even if a snapshot or a plug-in still holds the document. By then it is
  // out of the list, so lookups do not find it.
  document->ReleaseObjects();
  document->Release();
  return true;
}

void CloseAllDocuments() { ReleaseAllDocuments(); }

bool SetDocumentParam(const kyrWorkID& documentId, int id, const KYRVariant& value) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->m_params[id] = value;
  return true;
}

bool SetDocumentModel(const kyrWorkID& documentId, bool isModel, int modelType) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->m_isModel = isModel;
  document->m_modelType = modelType;
  return true;
}

bool SetDocument3dType(const kyrWorkID& documentId, int type) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->m_document3dType = type;
  return true;
}

bool AddSheet(const kyrWorkID& documentId, std::u16string_view name,
              const std::vector<std::pair<std::u16string, KYRVariant>>& properties) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->AddSheet(std::u16string(name), {properties.begin(), properties.end()});
  return true;
}

// The sheets come with the ids of their objects and in the document's order; an unknown document
// gives an empty list. ExportDocument uses this for the image.
std::vector<SheetInfo> Sheets(const kyrWorkID& documentId) {
  std::vector<SheetInfo> sheets;
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return sheets;
  for (HostSheet* sheet : document->m_sheets)
    sheets.push_back({sheet->m_name,
                      {sheet->m_properties.begin(), sheet->m_properties.end()},
                      sheet == document->ActiveSheet(),
                      sheet->m_width,
                      sheet->m_height,
                      document->SheetObjects(sheet)});
  return sheets;
}

// Relations are appended without a look at those present, so relating a document twice lists it
// twice.
bool RelateDocument(const kyrWorkID& documentId, const kyrWorkID& related, int kind) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->m_related.emplace_back(related, kind);
  return true;
}

bool SetNamedData(const kyrWorkID& documentId, std::u16string_view name, std::vector<BYTE> bytes) {
  HostDocument* document = FindDocument(documentId);
  if (!document || name.empty())
    return false;
  document->m_namedData[std::u16string(name)] = std::move(bytes);
  return true;
}

std::optional<std::vector<BYTE>> NamedData(const kyrWorkID& documentId, std::u16string_view name) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return std::nullopt;
  const auto it = document->m_namedData.find(std::u16string(name));
  if (it == document->m_namedData.end())
    return std::nullopt;
  return it->second;
}

kyrWorkID AddHostObject(const kyrWorkID& wantedId, const CLSID& classId, const std::vector<ParamImage>& params) {
  HostDocument* document = GetState().active;
  if (!document)
    return kyrWorkID();
  // A wanted id that any open document uses is refused, and the null id tells so. The caller can
  // rely on getting either the wanted id or none.
  if (!kyrIsNullWorkID(wantedId) && FindDocumentOf(wantedId))
    return kyrWorkID();
  const kyrWorkID id = kyrIsNullWorkID(wantedId) ? kyrGenerateWorkID() : kyrWorkID(wantedId.id);
  IKyObject* object = nullptr;
  if (IsPartClass(classId)) {
    // A part is made from an image; it carries the given parameters, and what the caller did not
    // give stays at the image's defaults.
    EntityImage image;
    image.params = params;
    object = NewPartObject(id, &image);
  } else if (HostObject* host = new HostObject(id, classId)) {
    host->m_params = params;
    object = host;
  }
  if (!object)
    return kyrWorkID();
  HostDocument::Entry entry;
  entry.id = id;
  entry.classId = classId;
  entry.object = object; // the reference of new
  document->Add(std::move(entry));
  return id;
}

HRESULT AddAnalysis(IKyObject* calculator, const KyGePoint3d& at, kyrWorkID& id) {
  return AddAnalysisEntry(calculator, at, id);
}

IKyObject* GetAnalysis(const kyrWorkID& id) {
  HostAnalysis* analysis = ActiveAnalysis(id);
  if (!analysis || !analysis->m_calculator)
    return nullptr;
  // The caller owns this reference and must release it. The analysis keeps its own.
  analysis->m_calculator->AddRef();
  return analysis->m_calculator;
}

std::vector<AnalysisInfo> Analyses() {
  std::vector<AnalysisInfo> list;
  HostDocument* document = GetState().active;
  if (!document)
    return list;
  for (const HostDocument::Entry& entry : document->m_entries) {
    AnalysisInfo info;
    info.id = entry.id;
    info.classId = entry.classId;
    if (auto* analysis = dynamic_cast<HostAnalysis*>(entry.object)) {
      // Analyses that could not be loaded are listed too, with live left unset and the point from
      // their stored form. Anything else in the document is skipped.
      info.live = true;
      info.at = analysis->m_at;
    } else if (!entry.object && entry.stored.kind == EntityImage::Analysis) {
      info.at =
          KyGePoint3d(entry.stored.analysisPoint[0], entry.stored.analysisPoint[1], entry.stored.analysisPoint[2]);
    } else {
      continue;
    }
    list.push_back(info);
  }
  return list;
}

int ModuleObjectCount(HMODULE module) {
  int count = 0;
  for (HostDocument* document : GetState().documents)
    for (const HostDocument::Entry& entry : document->m_entries)
      if (entry.object && InModule(*reinterpret_cast<void* const*>(entry.object), module))
        ++count;
      else if (auto* analysis = dynamic_cast<HostAnalysis*>(entry.object);
               analysis && analysis->m_calculator &&
               InModule(*reinterpret_cast<void* const*>(analysis->m_calculator), module))
        ++count;
  return count;
}

kyrWorkID DocumentObjectId(int n) { return host::NthObjectId(n); }

std::vector<kyrWorkID> DocumentObjectIds() {
  std::vector<kyrWorkID> ids;
  if (const HostDocument* document = GetState().active)
    for (const HostDocument::Entry& entry : document->m_entries)
      if (!entry.object || !IsPreviewEntity(entry.object))
        ids.push_back(entry.id);
  return ids;
}

std::optional<EntityImage> HostObjectImage(const kyrWorkID& objectId) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(objectId) : nullptr;
  EntityImage image;
  // Gives an image only for live objects of the host's own kinds, parts included. EditHostObject
  // builds on this test.
  if (!entry || !entry->object || !StoreEntry(*entry, image, nullptr) || image.kind != EntityImage::HostObject)
    return std::nullopt;
  return image;
}

kyrWorkID AddPluginObject(const kyrWorkID& id, const CLSID& classId) {
  HostDocument* document = GetState().active;
  // Only the active document is searched for the id here. The class must have been registered: the
  // host's own classes that MakeObject also knows are refused.
  if (!document || (!kyrIsNullWorkID(id) && document->FindEntry(id)) || !FindClass(classId))
    return kyrWorkID();
  IKyObject* object = nullptr;
  if (FAILED(MakeObject(classId, &object)) || !object)
    return kyrWorkID();
  HostDocument::Entry entry;
  entry.id = kyrIsNullWorkID(id) ? kyrGenerateWorkID() : id;
  entry.classId = classId;
  entry.object = object; // the reference of MakeObject
  document->AttachCompanion(entry, nullptr);
  // Copied before the entry is moved away in the next step.
  const kyrWorkID added = entry.id;
  document->Add(std::move(entry));
  return added;
}

bool NotifyObjectEvent(const kyrWorkID& id, int kind) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
  if (!entry)
    return false;
  IKyObject* object = entry->object;
  // Held while the dependents hear of it, because one of them may erase the object. It is null for
  // an entry kept as stored, and they are told all the same.
  if (object)
    object->AddRef();
  // A dependent may change the list (or erase itself) while it hears of the event.
  const std::vector<kyrWorkID> links = entry->links;
  for (const kyrWorkID& link : links) {
    // Looked up anew for each link, as a dependent told earlier may have erased this one. Links to
    // missing objects and to objects that are no plug-in entities are passed over.
    HostDocument::Entry* dependent = document->FindEntry(link);
    IKyEntity* entity = dependent ? EntityOf(dependent->object) : nullptr;
    if (!entity)
      continue;
    entity->onObjectEvent(object, kind);
    entity->Release();
  }
  if (object)
    object->Release();
  return true;
}

bool EraseObjectNotifying(const kyrWorkID& id) {
  // The dependents hear of it first, while the object is still in the document. An unknown id ends
  // here.
  if (!NotifyObjectEvent(id, 2))
    return false;
  HostDocument* document = GetState().active;
  // Read again after the notification. The result is false if a dependent has already erased the
  // object.
  return document && document->Erase(id);
}

std::optional<EntityDisplay> EntityDisplayState(IKyEntity* entity) {
  EntityCompanion* companion = entity ? dynamic_cast<EntityCompanion*>(entity->getCompanion()) : nullptr;
  // An entity whose display was not touched gives nothing, which a caller can tell from one whose
  // factor was set to the default 1.0.
  if (!companion || !companion->m_displayTouched)
    return std::nullopt;
  return EntityDisplay{companion->m_displayFactor, companion->m_redraws};
}

std::optional<EntityImage> ObjectImage(const kyrWorkID& objectId) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(objectId) : nullptr;
  EntityImage image;
  if (!entry || !StoreEntry(*entry, image, nullptr))
    return std::nullopt;
  return image;
}

bool EditHostObject(const kyrWorkID& objectId, const std::function<void(EntityImage&)>& edit) {
  std::optional<EntityImage> image = HostObjectImage(objectId);
  if (!image)
    return false;
  // The edit works on a copy. It must leave the active document and the object in place, because
  // both are used below without another test; HostObjectImage has proved that they exist.
  edit(*image);
  IKyObject* object = GetState().active->FindEntry(objectId)->object;
  // Parts take the image themselves and answer false for any other object, which then must be a
  // HostObject.
  if (LoadPartObject(object, *image))
    return true;
  HostObject* host = dynamic_cast<HostObject*>(object);
  if (!host)
    return false;
  host->m_params = image->params;
  host->m_connections = image->connections;
  host->m_extData = image->extData;
  return true;
}

bool SetDocumentPath(const kyrWorkID& documentId, std::u16string_view path) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  document->m_path = path;
  return true;
}

std::u16string DocumentPath(const kyrWorkID& documentId) {
  HostDocument* document = FindDocument(documentId);
  return document ? document->m_path : std::u16string();
}

void SetDocumentFileReader(DocumentFileReader reader) { GetState().documentReader = std::move(reader); }

kyrWorkID AddFormat(const kyrWorkID& documentId, const FormatInfo& format, const kyrWorkID& prev) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return kyrWorkID();
  FormatInfo info = format;
  if (kyrIsNullWorkID(info.id))
    info.id = kyrGenerateWorkID();
  std::vector<HostFormat*>& formats = document->m_formats;
  // The default place is the end, which holds for a null prev. With A and B present and prev
  // naming A, at becomes 1 and the order is A, new, B.
  size_t at = formats.size();
  bool prevFound = kyrIsNullWorkID(prev);
  // Runs through all formats even after prev was found, because the test for a taken id must see
  // each of them.
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i]->m_info.id == info.id)
      return kyrWorkID(); // a format is found by its id, so ids stay unique
    if (!prevFound && formats[i]->m_info.id == prev) {
      at = i + 1;
      prevFound = true;
    }
  }
  // An unknown prev adds nothing and is told by the null id, so a format does not land in a place
  // nobody asked for.
  if (!prevFound)
    return kyrWorkID();
  const kyrWorkID id = info.id;
  formats.insert(formats.begin() + static_cast<std::ptrdiff_t>(at), new HostFormat(std::move(info)));
  return id;
}

bool SetFormatTableArea(const kyrWorkID& documentId, const kyrWorkID& format, int n,
                        const std::array<double, 4>& area) {
  HostDocument* document = FindDocument(documentId);
  if (!document)
    return false;
  for (HostFormat* held : document->m_formats)
    if (held->m_info.id == format) {
      held->m_info.tableAreas[n] = area;
      return true;
    }
  return false;
}

std::vector<FormatInfo> Formats(const kyrWorkID& documentId) {
  std::vector<FormatInfo> formats;
  if (HostDocument* document = FindDocument(documentId))
    for (HostFormat* format : document->m_formats)
      formats.push_back(format->m_info);
  return formats;
}

bool SetNamedParam(const kyrWorkID& documentId, std::u16string_view name, const KYRVariant& value) {
  HostDocument* document = FindDocument(documentId);
  if (!document || name.empty())
    return false;
  document->m_namedParams[std::u16string(name)] = value;
  return true;
}

bool AddProjectNode(const kyrWorkID& documentId, const std::vector<std::pair<std::u16string, int>>& path,
                    const kyrWorkID& object, const std::vector<std::pair<std::u16string, KYRVariant>>& properties) {
  HostDocument* document = FindDocument(documentId);
  if (!document || path.empty())
    return false;
  PrjTreeNode* node = &document->m_project;
  // Each step names a child and which of the equally named ones is meant, counted from 1.
  for (const auto& [name, number] : path) {
    if (name.empty() || number < 1)
      return false;
    PrjTreeNode* found = nullptr;
    int seen = 0;
    // Only children of the same name are counted, so seen ends as their number when the wanted one
    // does not exist.
    for (const auto& child : node->children)
      if (child->name == name && ++seen == number)
        found = child.get();
    // Adds as many nodes of the name as are missing. If the second of a name is wanted and one
    // exists, seen is 1 and one node is made; if none exists, two are made and the second is
    // taken.
    for (; !found && seen < number; ++seen) {
      node->children.push_back(std::make_unique<PrjTreeNode>());
      node->children.back()->name = name;
      if (seen + 1 == number)
        found = node->children.back().get();
    }
    node = found;
  }
  // A null object leaves the one the node has, so a call can add properties alone.
  if (!kyrIsNullWorkID(object))
    node->object = object;
  for (const auto& property : properties) {
    // A property of the same name takes the new value in its old place, so a name stands once in a
    // node.
    auto it = std::find_if(node->properties.begin(), node->properties.end(),
                           [&](const auto& held) { return held.first == property.first; });
    if (it != node->properties.end())
      it->second = property.second;
    else
      node->properties.push_back(property);
  }
  return true;
}

void SetObjManagerFlags(DWORD flags) { GetState().setup.objManagerFlags = flags; }

namespace {

// Each registered sink, from a copy of the list: a sink may go while it hears of an event.
template <class F> void ToSinks(F&& tell) {
  const std::vector<SinkInfo> sinks = GetState().sinks;
  for (const SinkInfo& info : sinks)
    if (info.sink)
      tell(info.sink);
}

} // namespace

void RaiseObjectAppended(const kyrWorkID& id) {
  ToSinks([&](IKyEventsSink* sink) { sink->OnObjectAppended(id); });
}

void RaiseObjectModified(const kyrWorkID& id, bool leaving) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
  // For an unknown object no sink is told anything.
  if (!entry)
    return;
  constexpr DWORD kInDocument = 0x10;
  // The mark is set only for the time of the event and put back to what it was. With marks 0x02
  // the sinks see 0x12; if one of them adds 0x04, 0x06 remains afterwards, so what they set is
  // kept.
  const DWORD marks = entry->marks;
  if (!leaving)
    entry->marks |= kInDocument;
  ToSinks([&](IKyEventsSink* sink) { sink->OnObjectModified(id); });
  // A sink may have erased the object.
  if (HostDocument::Entry* still = document->FindEntry(id))
    still->marks = (still->marks & ~kInDocument) | (marks & kInDocument);
}

// Tells the sinks alone and erases nothing. A null object raises no event.
void RaiseObjectErased(IKyObject* object) {
  if (object)
    ToSinks([&](IKyEventsSink* sink) { sink->OnEntityEvent(object, 2, 0); });
}

void RaiseHostEvent(int code) {
  ToSinks([&](IKyEventsSink* sink) { sink->OnHostEvent(code, 0, 0); });
}

std::vector<HRESULT> RaiseHostCommand(std::u16string_view name, int flag) {
  // Copied into a string of its own, since a view need not end with a zero and the sinks get a
  // plain pointer.
  const std::u16string text(name);
  // One answer for each sink, in the order they are registered.
  std::vector<HRESULT> answers;
  ToSinks([&](IKyEventsSink* sink) { answers.push_back(sink->OnHostCommand(text.c_str(), flag)); });
  return answers;
}

std::optional<std::vector<HRESULT>> RaiseEntityEvent(const kyrWorkID& id) {
  HostDocument* document = GetState().active;
  HostDocument::Entry* entry = document ? document->FindEntry(id) : nullptr;
  // Without a live object there is nothing to hand to the sinks. An empty optional says so and
  // differs from an empty list of answers, which means that no sink is registered.
  if (!entry || !entry->object)
    return std::nullopt;
  // The sinks may erase the object while they hear of it.
  IKyObject* object = entry->object;
  object->AddRef();
  std::vector<HRESULT> answers;
  ToSinks([&](IKyEventsSink* sink) { answers.push_back(sink->OnEntityEvent(object, 0, 0)); });
  object->Release();
  return answers;
}

std::optional<bool> SelectNotification(LONGLONG handle) {
  // Three answers are possible: no value for a handle that was not given out since the last
  // clearing, false for one whose reactor is gone, and otherwise what the reactor says.
  if (handle < 1 || handle >= GetState().nextMessageHandle)
    return std::nullopt;
  const auto it = GetState().messageReactors.find(handle);
  if (it == GetState().messageReactors.end())
    return false;
  return it->second.reactor->OnNotification(handle);
}

void ClearNotifications() {
  GetState().messageReactors.clear();
  // Counting starts again at 1, so handles from before must not be used any more: a new message
  // may get the same number.
  GetState().nextMessageHandle = 1;
}

std::vector<kyrWorkID> PasteObjects(const std::vector<kyrWorkID>& ids, const kyrWorkID& from) {
  std::vector<kyrWorkID> pasted;
  HostDocument* target = GetState().active;
  // A null id means copying within the active document; source and target are then the same list.
  HostDocument* source = kyrIsNullWorkID(from) ? target : FindDocument(from);
  if (!target || !source)
    return pasted;
  // All images are taken before the first copy is added. Unknown objects and those that cannot be
  // stored are left out, so the result may be shorter than ids.
  std::vector<EntityImage> images;
  for (const kyrWorkID& id : ids) {
    HostDocument::Entry* entry = source->FindEntry(id);
    EntityImage image;
    if (entry && StoreEntry(*entry, image, nullptr))
      images.push_back(std::move(image));
  }
  for (EntityImage& image : images) {
    HostDocument::Entry copy;
    copy.id = kyrGenerateWorkID();
    // The image gets the new id too, as the object made from it takes its id from there and would
    // otherwise report that of the original.
    image.id = copy.id;
    copy.classId = image.classId;
    copy.state = image.state;
    std::u16string problem;
    copy.object = LoadEntry(image, problem, target, &copy.companion);
    // Unlike on import, a copy that cannot be made is dropped and not kept in stored form. Links
    // and sheet are not taken over either.
    if (!copy.object)
      continue;
    pasted.push_back(copy.id);
    target->Add(std::move(copy));
  }
  // Told in a second pass, when all copies are in the document, so an entity that looks for others
  // pasted with it finds them. Each is looked up anew, as the calls may change the list.
  for (const kyrWorkID& id : pasted) {
    HostDocument::Entry* entry = target->FindEntry(id);
    IKyEntity* entity = entry ? EntityOf(entry->object) : nullptr;
    if (entity) {
      entity->OnCopied(1);
      entity->Release();
    }
  }
  RaiseHostEvent(13);
  return pasted;
}

void SetNativeCurrentDocument(const kyrWorkID& documentId) { GetState().nativeCurrentDocument = documentId; }

// Sets the stored state, replacing all of its bits, in the first open document that has the
// object. The marks of ObjManager::setObjectState stay apart from it.
bool SetObjectState(const kyrWorkID& objectId, DWORD state) {
  for (HostDocument* document : GetState().documents)
    if (HostDocument::Entry* entry = document->FindEntry(objectId)) {
      entry->state = state;
      return true;
    }
  return false;
}

} // namespace kytyp

HRESULT kyGetHostRecord(IKyObject* object, IKyHostRecord** out) {
  return kytyp::host::kyGetHostRecordImpl(object, out);
}

// An object of the active document is its own source. For a null or unknown id the answer is false
// and source keeps its value.
bool CMaterialAnd3dPartProps::getPropSource(const kyrWorkID& id, kyrWorkID& source) {
  kytyp::host::Record("CMaterialAnd3dPartProps::getPropSource", {kytyp::host::ArgWorkId(id)});
  kytyp::host::HostDocument* document = kytyp::host::GetState().active;
  if (!document || kyrIsNullWorkID(id) || !document->FindEntry(id))
    return false;
  source = id;
  return true;
}

// Only records the call: the source stays as the caller passed it.
void CMaterialAnd3dPartProps::adjustPropSourceForArrays(kyrWorkID& source) {
  kytyp::host::Record("CMaterialAnd3dPartProps::adjustPropSourceForArrays", {kytyp::host::ArgWorkId(source)});
}
