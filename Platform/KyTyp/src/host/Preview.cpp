// The host's previews: entities of one geometry kind each, found by work id, erased
// through the object manager, redrawn on request, and printed for kyhost.
#include "HostState.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace kytyp::host {
namespace {

class PreviewObject;

// Every live preview, so that kyhost can print them and an erased entity can leave its
// preview. Not in State: a reset of the host must not lose track of previews that are
// still held.
std::vector<PreviewObject*>& LivePreviews() {
  static std::vector<PreviewObject*> previews;
  return previews;
}

bool IsPreviewKind(int type) {
  switch (type) {
  case KYRGEOM_POINT:
  case KYRGEOM_DIMENSION:
  case KYRGEOM_LINE:
  case KYRGEOM_ARC:
  case KYRGEOM_FACE:
  case KYRGEOM_CYLINDER:
  case KYRGEOM_CONE:
  case KYRGEOM_TORUS:
  case KYRGEOM_SPHERE:
  case KYRGEOM_TRIANGLE:
  case KYRGEOM_TEXT:
  case KYRGEOM_ARROW: return true;
  default: return false;
  }
}

// Ids the host hands out to preview entities: {7072E000-0000-0000-0000-00000000000N},
// numbered from 1 since the last reset, so that sessions print the same ids every run.
kyrWorkID NextEntityId() {
  const unsigned n = ++GetState().previewEntityCount;
  GUID guid{0x7072E000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    guid.Data4[7 - i] = static_cast<BYTE>(n >> (8 * i));
  return kyrWorkID(guid);
}

class PreviewEntity final : public IKyPreviewEntity {
public:
  PreviewEntity(int type, const kyrWorkID& id) : m_type(type), m_id(id) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyPreviewEntity) {
      *out = static_cast<IKyPreviewEntity*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  const IID& getClassId() override { return IID_IKyPreviewEntity; }
  const kyrWorkID& getWorkId() override { return m_id; }

  int getGeometryType() override { return m_type; }
  // The stand-in draws nothing between prints: what is written needs no mark.
  kyrGeomEntArray& geometry(bool) override { return m_items; }
  HRESULT setSelectable(bool selectable) override {
    m_selectable = selectable;
    return S_OK;
  }
  bool isSelectable() override { return m_selectable; }
  HRESULT setAnchor(const KyGePoint3d& anchor) override {
    m_anchor = anchor;
    return S_OK;
  }
  KyGePoint3d getAnchor() override { return m_anchor; }

private:
  ~PreviewEntity() override = default;

  int m_type;
  kyrWorkID m_id;
  kyrGeomEntArray m_items;
  bool m_selectable = false;
  KyGePoint3d m_anchor;
};

// The previews' own ids: {7072F000-0000-0000-0000-00000000000N}, numbered like the
// entities'.
kyrWorkID NextPreviewId() {
  const unsigned n = ++GetState().previewCount;
  GUID guid{0x7072F000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    guid.Data4[7 - i] = static_cast<BYTE>(n >> (8 * i));
  return kyrWorkID(guid);
}

// The 3D bridge's byte, when the bridge is loaded (KYR4I.h); -1 without it.
int BridgeByte() {
  if (HMODULE bridge = GetModuleHandleW(u"KYR4I.DLL"))
    if (const BYTE* flag = reinterpret_cast<const BYTE*>(GetProcAddress(bridge, "g_fInTransactionReactor")))
      return *flag;
  return -1;
}

class PreviewObject final : public Counted<IKyPreview, &IID_IKyPreview> {
public:
  PreviewObject() : m_id(NextPreviewId()) { LivePreviews().push_back(this); }

  HRESULT update(DWORD flags, BOOL redraw) override {
    Record("IKyPreview::update", {ArgHex(flags), ArgInt(redraw)});
    ++m_updates;
    return S_OK;
  }
  HRESULT createEntity(int geometryType, IKyPreviewEntity** out) override {
    Record("IKyPreview::createEntity", {ArgHex(static_cast<unsigned>(geometryType))});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (!IsPreviewKind(geometryType))
      return E_INVALIDARG;
    auto* entity = new PreviewEntity(geometryType, NextEntityId());
    Hold(entity); // the creation's reference
    entity->AddRef();
    *out = entity;
    return S_OK;
  }
  HRESULT findEntity(const kyrWorkID& id, IKyPreviewEntity** out) override {
    Record("IKyPreview::findEntity", {CallArg::WorkId(id)});
    if (!out)
      return E_POINTER;
    *out = nullptr;
    for (PreviewEntity* entity : m_entities)
      if (entity && entity->getWorkId() == id) {
        entity->AddRef();
        *out = entity;
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT attach(IUnknown* viewOrSpace, int first, int second) override {
    Record("IKyPreview::attach", {ArgPointer(viewOrSpace), ArgInt(first), ArgInt(second)});
    m_attached = viewOrSpace != nullptr;
    m_attachArgs[0] = first;
    m_attachArgs[1] = second;
    return viewOrSpace ? S_OK : E_POINTER;
  }
  HRESULT clear() override {
    Record("IKyPreview::clear", {});
    ReleaseEntities();
    return S_OK;
  }
  HRESULT add(IKyPreviewEntity* entity) override {
    Record("IKyPreview::add", {entity ? ArgWorkId(entity->getWorkId()) : u"null"});
    auto* own = dynamic_cast<PreviewEntity*>(entity);
    if (!own)
      return E_INVALIDARG;
    if (m_places.count(static_cast<IKyObject*>(own)))
      return S_FALSE;
    own->AddRef();
    Hold(own);
    return S_OK;
  }
  HRESULT show(bool visible) override {
    Record("IKyPreview::show", {ArgInt(visible)});
    m_shown = visible;
    return S_OK;
  }
  kyrWorkID getId() override { return m_id; }
  HRESULT rebind() override {
    Record("IKyPreview::rebind", {});
    return GetState().previewRebindRefused ? E_FAIL : S_OK;
  }

  // Drops the entity; false when it is not here.
  bool Remove(IKyObject* object) {
    // Each entity is held once, found by its place; its slot is left empty. A large preview
    // loses thousands of entities in a row (a long subroute's copies): searching and closing
    // the list at every removal made that quadratic, so the gaps are closed only once they
    // are half the list.
    const auto found = m_places.find(object);
    if (found == m_places.end())
      return false;
    PreviewEntity* entity = m_entities[found->second];
    m_entities[found->second] = nullptr;
    m_places.erase(found);
    ++m_removed;
    if (m_removed > 64 && 2 * m_removed > m_entities.size())
      CloseGaps();
    entity->Release(); // last: it may end this preview
    return true;
  }

  void Print(std::vector<std::string>& lines, size_t index) const;
  // The number-th entity held (from 1, in creation order); null when there is none.
  PreviewEntity* Entity(int number) const {
    if (number < 1 || static_cast<size_t>(number) > m_entities.size() - m_removed)
      return nullptr;
    if (m_removed == 0)
      return m_entities[static_cast<size_t>(number) - 1];
    for (PreviewEntity* entity : m_entities)
      if (entity && --number == 0)
        return entity;
    return nullptr;
  }
  kyrWorkID EntityId(int number) const {
    PreviewEntity* entity = Entity(number);
    return entity ? entity->getWorkId() : kyrWorkID();
  }

private:
  ~PreviewObject() override {
    ReleaseEntities();
    auto& previews = LivePreviews();
    previews.erase(std::remove(previews.begin(), previews.end(), this), previews.end());
  }
  void ReleaseEntities() {
    std::vector<PreviewEntity*> entities;
    entities.swap(m_entities);
    m_places.clear();
    m_removed = 0;
    for (PreviewEntity* entity : entities)
      if (entity)
        entity->Release();
  }
  void Hold(PreviewEntity* entity) {
    m_places.emplace(static_cast<IKyObject*>(entity), m_entities.size());
    m_entities.push_back(entity);
  }
  // Drops the empty slots; every held entity's place is counted again.
  void CloseGaps() {
    size_t to = 0;
    for (PreviewEntity* entity : m_entities)
      if (entity) {
        m_places[static_cast<IKyObject*>(entity)] = to;
        m_entities[to++] = entity;
      }
    m_entities.resize(to);
    m_removed = 0;
  }

  kyrWorkID m_id;
  // One reference each, in creation order; null where one was removed (m_removed of them).
  std::vector<PreviewEntity*> m_entities;
  std::unordered_map<IKyObject*, size_t> m_places; // each held entity's slot in m_entities
  size_t m_removed = 0;
  bool m_attached = false;
  int m_attachArgs[2] = {0, 0};
  bool m_shown = true;
  int m_updates = 0;
};

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
// The shortest text that reads back as the number ("20", "0.1", "1e+06").
std::string Num(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }
std::string Vec(const KyGeVector3d& v) { return "(" + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + ")"; }
std::string Hex(unsigned long long value) { return Utf8(ArgHex(value)); }

std::string KindName(int type) {
  switch (type) {
  case KYRGEOM_POINT: return "point";
  case KYRGEOM_DIMENSION: return "dimension";
  case KYRGEOM_LINE: return "line";
  case KYRGEOM_ARC: return "arc";
  case KYRGEOM_FACE: return "plane";
  case KYRGEOM_CYLINDER: return "cylinder";
  case KYRGEOM_CONE: return "cone";
  case KYRGEOM_TORUS: return "torus";
  case KYRGEOM_SPHERE: return "sphere";
  case KYRGEOM_TRIANGLE: return "triangle";
  case KYRGEOM_TEXT: return "text";
  case KYRGEOM_ARROW: return "arrow";
  case KYRGEOM_NONE: return "none";
  default: return Hex(static_cast<unsigned>(type));
  }
}

// The item's shape in words.
std::string ShapeText(const KyrEntityGeometry& item) {
  KyGePoint3d p, q, r;
  KyGeVector3d v;
  double a = 0, b = 0;
  KyrStringW text;
  KyGeCircArc3d arc;
  switch (item.getType()) {
  case KYRGEOM_POINT: item.getPoint(p); return "point " + Pt(p);
  case KYRGEOM_LINE: item.getLine(p, q); return "line " + Pt(p) + " " + Pt(q);
  case KYRGEOM_ARC:
    item.getArc(arc);
    return "arc centre " + Pt(arc.center()) + " normal " + Vec(arc.normal()) + " ref " + Vec(arc.refVec()) +
           " radius " + Num(arc.radius()) + " angles " + Num(arc.startAng()) + " rad " + Num(arc.endAng()) + " rad";
  case KYRGEOM_FACE: item.getPlane(p, v); return "plane " + Pt(p) + " normal " + Vec(v);
  case KYRGEOM_CYLINDER:
    item.getCylinder(p, v, a);
    return "cylinder " + Pt(p) + " axis " + Vec(v) + " radius " + Num(a);
  case KYRGEOM_CONE:
    item.getCone(p, v, a, b);
    return "cone " + Pt(p) + " axis " + Vec(v) + " radii " + Num(a) + " " + Num(b);
  case KYRGEOM_TORUS:
    item.getTorus(p, v, a, b);
    return "torus " + Pt(p) + " normal " + Vec(v) + " radii " + Num(a) + " " + Num(b);
  case KYRGEOM_SPHERE: item.getSphere(p, a); return "sphere " + Pt(p) + " radius " + Num(a);
  case KYRGEOM_TRIANGLE: item.getTriangle(p, q, r); return "triangle " + Pt(p) + " " + Pt(q) + " " + Pt(r);
  case KYRGEOM_TEXT: {
    KyrStringW style;
    item.getText(p, text, a);
    item.getTextStyle(style);
    item.getTextDirection(v);
    return "text " + Pt(p) + " direction " + Vec(v) + " \"" + Utf8(static_cast<const WCHAR*>(text)) + "\" style \"" +
           Utf8(static_cast<const WCHAR*>(style)) + "\" height " + Num(a);
  }
  case KYRGEOM_ARROW:
    item.getArrow(p, v, a, b);
    return "arrow " + Pt(p) + " " + Vec(v) + " size " + Num(a) + " " + Num(b);
  case KYRGEOM_DIMENSION: {
    std::string shape = "dimension ";
    if (item.getDimArc(arc))
      shape += "arc centre " + Pt(arc.center()) + " radius " + Num(arc.radius()) + " angles " + Num(arc.startAng()) +
               " rad " + Num(arc.endAng()) + " rad";
    else if (item.getDimLine(p, q))
      shape += Pt(p) + " " + Pt(q);
    BYTE height = 0;
    bool s1 = false, s2 = false, s3 = false;
    item.getDimDirection(v);
    item.getDimText(text);
    item.getDimTextHeight(height);
    item.getDimSwitches(s1, s2, s3);
    return shape + " direction " + Vec(v) + " \"" + Utf8(static_cast<const WCHAR*>(text)) + "\" height " +
           std::to_string(height) + " switches " + std::to_string(s1) + std::to_string(s2) + std::to_string(s3);
  }
  default: return KindName(item.getType());
  }
}

void PreviewObject::Print(std::vector<std::string>& lines, size_t index) const {
  lines.push_back("preview " + std::to_string(index) + ": " + (m_attached ? "attached" : "not attached") + " (" +
                  std::to_string(m_attachArgs[0]) + ", " + std::to_string(m_attachArgs[1]) + "), " +
                  (m_shown ? "shown" : "hidden") + ", updates " + std::to_string(m_updates) + ", " +
                  std::to_string(m_entities.size() - m_removed) + " entities");
  for (PreviewEntity* entity : m_entities) {
    if (!entity)
      continue;
    const kyrGeomEntArray& items = entity->geometry(false);
    lines.push_back("  entity " + Utf8(ArgWorkId(entity->getWorkId())) + " " + KindName(entity->getGeometryType()) +
                    ", " + std::to_string(items.GetSize()) + " items, " +
                    (entity->isSelectable() ? "selectable" : "not selectable") + ", anchor " + Pt(entity->getAnchor()));
    for (int i = 0; i < items.GetSize(); ++i) {
      const KyrEntityGeometry& item = items.GetData()[i];
      int transparency = 0;
      std::string line = "    " + std::to_string(i) + ": " + ShapeText(item) + ", colour " + Hex(item.getColor()) +
                         ", " + (item.isVisible() ? "visible" : "hidden");
      if (item.getIProperty(KYRGEOM_PROP_TRANSPARENCY, &transparency))
        line += ", 259=" + std::to_string(transparency);
      lines.push_back(line);
    }
  }
}

kyrWorkID NextViewId() {
  kyrWorkID id;
  const unsigned n = ++GetState().view3dIdCount;
  id.id.Data1 = 0x3D000000u | n;
  return id;
}

// A document's 3D view: the arrays shown in it, drawn from the callers' arrays.
class View3d final : public IKy3dView {
public:
  View3d() : m_id(NextViewId()) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKy3dView || iid == IID_IUnknown) {
      *out = static_cast<IKy3dView*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0)
      delete this;
    return left;
  }
  const kyrWorkID& getId() override { return m_id; }
  HRESULT addArray(kyrGeomEntArray* array, int kind, kyrWorkID* id) override {
    Record("IKy3dView::addArray", {ArgInt(kind)});
    if (!array || !id)
      return E_INVALIDARG;
    if (kyrIsNullWorkID(*id))
      *id = NextViewId();
    for (const Shown& shown : m_arrays)
      if (shown.id == *id)
        return shown.array == array ? S_FALSE : E_FAIL;
    m_arrays.push_back({*id, array, kind});
    return S_OK;
  }
  bool hasArray(const kyrWorkID& id) override {
    return std::any_of(m_arrays.begin(), m_arrays.end(), [&](const Shown& s) { return s.id == id; });
  }
  HRESULT removeArray(const kyrWorkID& id) override {
    const auto it = std::find_if(m_arrays.begin(), m_arrays.end(), [&](const Shown& s) { return s.id == id; });
    if (it == m_arrays.end())
      return S_FALSE;
    m_arrays.erase(it);
    return S_OK;
  }
  HRESULT redraw() override {
    ++m_redraws;
    return S_OK;
  }

  void Print(std::vector<std::string>& lines) const {
    lines.push_back("view " + Utf8(ArgWorkId(m_id)) + ", redraws " + std::to_string(m_redraws) + ", " +
                    std::to_string(m_arrays.size()) + " arrays");
    for (const Shown& shown : m_arrays) {
      const kyrGeomEntArray& items = *shown.array;
      bool visible = false;
      for (int i = 0; i < items.GetSize(); ++i)
        visible = visible || items.GetData()[i].isVisible();
      lines.push_back("  array " + Utf8(ArgWorkId(shown.id)) + " " + KindName(shown.kind) + ", " +
                      (visible ? "shown" : "hidden") + ", " + std::to_string(items.GetSize()) + " items");
      for (int i = 0; i < items.GetSize(); ++i) {
        const KyrEntityGeometry& item = items.GetData()[i];
        int transparency = 0;
        std::string line = "    " + std::to_string(i) + ": " + ShapeText(item) + ", colour " + Hex(item.getColor()) +
                           ", " + (item.isVisible() ? "visible" : "hidden");
        if (item.getIProperty(KYRGEOM_PROP_TRANSPARENCY, &transparency))
          line += ", 259=" + std::to_string(transparency);
        lines.push_back(line);
      }
    }
  }

private:
  ~View3d() = default;
  struct Shown {
    kyrWorkID id;
    kyrGeomEntArray* array;
    int kind;
  };
  kyrWorkID m_id;
  ULONG m_refs = 1;
  int m_redraws = 0;
  std::vector<Shown> m_arrays;
};

} // namespace

IKy3dView* CreateView3d() { return new View3d; }

void PrintView3d(IKy3dView* view, std::vector<std::string>& lines) {
  if (view)
    static_cast<View3d*>(view)->Print(lines);
}

bool IsPreviewEntity(IKyObject* object) { return dynamic_cast<PreviewEntity*>(object) != nullptr; }

HRESULT CreatePreview(IKyPreview** out) {
  if (!out)
    return E_POINTER;
  *out = new PreviewObject;
  return S_OK;
}

kyrWorkID NewestPreviewEntityId(int number) {
  const auto& previews = LivePreviews();
  if (previews.empty())
    return kyrWorkID();
  return previews.back()->EntityId(number);
}

std::string NewestPreviewEntityText(int number) {
  const auto& previews = LivePreviews();
  PreviewEntity* entity = previews.empty() ? nullptr : previews.back()->Entity(number);
  if (!entity)
    return "the newest preview has no entity " + std::to_string(number);
  return "preview:" + std::to_string(number) + " is " + Utf8(ArgWorkId(entity->getWorkId())) + ", a " +
         KindName(entity->getGeometryType()) + ", " + (entity->isSelectable() ? "selectable" : "not selectable");
}

bool ErasePreviewEntity(IKyObject* object) {
  if (IsPreviewEntity(object))
    GetState().previewEraseBytes.push_back(BridgeByte());
  bool removed = false;
  // A copy: releasing an entity may end a preview.
  const std::vector<PreviewObject*> previews = LivePreviews();
  for (PreviewObject* preview : previews)
    removed = preview->Remove(object) || removed;
  return removed;
}

} // namespace kytyp::host

namespace kytyp {

std::vector<std::string> View3dLines() {
  std::vector<std::string> lines;
  host::State& state = host::GetState();
  if (state.active)
    host::PrintView3d(host::DocumentView3d(state.active), lines);
  return lines;
}

std::vector<std::string> PreviewLines() {
  std::vector<std::string> lines;
  const auto& previews = host::LivePreviews();
  for (size_t i = 0; i < previews.size(); ++i)
    previews[i]->Print(lines, i + 1);
  return lines;
}

} // namespace kytyp
