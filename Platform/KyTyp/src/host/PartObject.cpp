// The host's part objects: placement, extended data, links, end marker, view name, state
// flags, named parameters, scale, transform and the drawing lists, the data exchange with
// templates, script events, the stream and moves, each call recorded.
#include "PartObject.h"

#include "HostState.h"
#include "PartServices.h"

#include <KyEntity.h>
#include <KyrGeometry.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace kytyp::host {
namespace {

// A table cell as a part parameter: a number, a workplane ("pointdir:x,y,z,dx,dy,dz") or a text.
ParamImage CellParam(const std::u16string& name, const DbCell& cell) {
  ParamImage param;
  param.name = name;
  if (!cell.isText) {
    param.type = KYRPARAM_NUMBER;
    param.number = cell.number;
    return param;
  }
  static const std::u16string kPointDir = u"pointdir:";
  // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
  // test and not a search through the whole cell.
  if (cell.text.rfind(kPointDir, 0) == 0) {
    std::string text;
    // sscanf needs narrow text. A character outside ASCII becomes '?', which no number contains,
    // so such a cell fails the parse below and stays a text.
    for (size_t i = kPointDir.size(); i < cell.text.size(); ++i)
      text += cell.text[i] < 0x80 ? static_cast<char>(cell.text[i]) : '?';
    double v[6];
    int used = 0;
    // The %n is not counted in the result, so six numbers give 6 and leave in used the number of
    // characters read. Comparing it with the length refuses trailing characters: "1,2,3,0,0,1" is
    // a workplane, "1,2,3,0,0,1mm" is not. With fewer than six numbers the first test already
    // fails.
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used) == 6 &&
        static_cast<size_t>(used) == text.size()) {
      param.type = KYRPARAM_POINT_DIRECTION;
      // The first three numbers are the point and the last three the direction:
      // "pointdir:1,2,3,0,0,1" gives point (1, 2, 3) and vector (0, 0, 1).
      for (int k = 0; k < 3; ++k) {
        param.point[k] = v[k];
        param.vector[k] = v[k + 3];
      }
      return param;
    }
  }
  // Plain texts end here, and so do cells that have the prefix but did not parse; those keep their
  // whole text, prefix included.
  param.type = KYRPARAM_TEXT;
  param.text = cell.text;
  return param;
}

// A value of a connection's parameters, as every number the host records.
std::u16string Fixed(double value) { return ArgDouble(value); }

std::u16string ArgPoint(double x, double y, double z) {
  return u"(" + ArgDouble(x) + u", " + ArgDouble(y) + u", " + ArgDouble(z) + u")";
}

// One object behind several interfaces. Most interface calls are recorded first, then may be
// answered by a failure from TakeCallFailure, and only then read or change the members. Changes of
// placement or parameters go through Moved. Store and Load turn the whole state into an
// EntityImage and back, which also carries SaveData and LoadData. The display interface is a
// private base, so callers get it only from getDisplayObject.
class HostPartObject final : public IKyObject,
                             public IKyParamObject,
                             public IKyPartObject,
                             public IKyPropertyAccess,
                             public IKyComponent,
                             public IKySubAssembly,
                             private IKyDisplayObject {
public:
  // The sub-assembly flag is fixed for life: it decides the class id, whether IKySubAssembly is
  // answered, and what the destructor gives up.
  HostPartObject(const kyrWorkID& id, bool subAssembly) : m_id(id), m_subAssembly(subAssembly) {}
  // A sub-assembly that was never made leaves nothing waiting for it.
  ~HostPartObject() override {
    // The set holds plain pointers, so the part must take itself out before its memory goes;
    // otherwise a reader of the set would follow a dead pointer.
    MovedPartObjects().erase(static_cast<IKyObject*>(this));
    if (m_subAssembly)
      DropPendingSubAssembly(m_id);
  }

  // Each interface is a base of its own, so the pointer handed out has to be cast to exactly the
  // one asked for before it is stored in the untyped out. Each successful cast takes a reference
  // that the caller must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyParamObject) {
      *out = static_cast<IKyParamObject*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKyPartObject) {
      *out = static_cast<IKyPartObject*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKyPropertyAccess) {
      *out = static_cast<IKyPropertyAccess*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKyComponent) {
      *out = static_cast<IKyComponent*>(this);
      AddRef();
      return S_OK;
    }
    // The entity face (the host's part edit) comes from the host's entity library.
    if (iid == IID_IKyEntity) {
      *out = MakePartEntity(this);
      return *out ? S_OK : E_NOINTERFACE;
    }
    // A plain part does not answer this interface: the request falls through to the base class
    // below.
    if (iid == IID_IKySubAssembly && m_subAssembly) {
      *out = static_cast<IKySubAssembly*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  // AddRef and Release both go to the count in IKyObject, so a reference taken through one
  // interface can be released through another.
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return m_subAssembly ? CLSID_KySubAssembly : CLSID_KyPartObject; }
  // The host's kind test: a part is of the kind of its class.
  bool isKindOf(REFIID iid) override { return iid == getClassId() || IKyObject::isKindOf(iid); }

  // ---- IKyComponent and IKySubAssembly: the assembly keeps their state ----

  HRESULT setSuppressed(double value) override {
    // Any value other than 0 suppresses the component: 1.0 and 0.5 do the same.
    Record("IKyComponent::setSuppressed", {CallArg::WorkId(m_id), ArgDouble(value)});
    return SetComponentSuppressed(m_id, value != 0.0);
  }
  HRESULT setComponentParts(const kyrWorkIDArray& parts) override {
    std::u16string list = u"[";
    for (int i = 0; i < parts.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(parts[i]);
    Record("IKySubAssembly::setComponentParts", {CallArg::WorkId(m_id), list + u"]"});
    // The list itself is not kept in this object, so getLinks and Store do not show these parts.
    return SetSubAssemblyParts(this, m_id, parts);
  }
  HRESULT setPointValue(int which, const KyGePoint3d& point) override {
    Record("IKySubAssembly::setPointValue",
           {CallArg::WorkId(m_id), ArgInt(which), ArgPoint(point.x, point.y, point.z)});
    // Only point 6 has an effect here, as the origin of the sub-assembly. Other numbers are
    // recorded and answered with S_OK without a change.
    if (which == 6) {
      m_origin = point;
      Moved();
    }
    return S_OK;
  }
  const kyrWorkID& getWorkId() override { return m_id; }

  // ---- IKyParamObject and IKyPartObject ----

  // Empties the caller's list and makes room for all the parameters at once: grown one by one
  // the list would move every parameter again at each step (parts are read very often). The
  // caller fills it and then sets automatic growth back.
  template <class List> static void Reserve(List& list, size_t count) {
    list.RemoveAll();
    list.SetSize(0, static_cast<LONGLONG>(count));
  }

  HRESULT getParams(KyrNamedValueList& params, int flags) override {
    Record("IKyPartObject::getParams", {CallArg::WorkId(m_id), ArgInt(flags)});
    // The call is recorded before the failure is taken, so a failed call shows in the record too.
    // The caller's list has not been touched yet at this point.
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::getParams"); FAILED(failure))
      return failure;
    Reserve(params, m_params.size());
    for (const ParamImage& image : m_params) {
      // The conversion works on a copy for the caller; m_params keeps the local coordinates. The
      // flags are only recorded and do not filter the list.
      EntityParam param = ParamFromImage(image);
      if (IsLocalPort(image))
        ToWorld(param.m_point, param.m_vector);
      params.Add(param);
    }
    params.SetSize(params.GetSize(), 0);
    return S_OK;
  }
  // The working planes ("WP1" to "WP99") of a catalogue part are kept in the part's own axes.
  static bool IsWorkPlaneName(const std::u16string& name) {
    // Accepts WP1 to WP9 and WP10 to WP99. The first digit may not be 0, so "WP0" and "WP01" are
    // refused, as is "WP100" by its length. Capitals are required.
    if (name.size() < 3 || name.size() > 4 || name[0] != u'W' || name[1] != u'P' || name[2] < u'1' || name[2] > u'9')
      return false;
    return name.size() == 3 || (name[3] >= u'0' && name[3] <= u'9');
  }
  bool IsLocalPort(const ParamImage& image) const {
    // All three conditions matter: in a part that was not filled from a catalogue node the same
    // names hold world coordinates, and so do workplanes with other names.
    return m_localPorts && image.type == KYRPARAM_POINT_DIRECTION && IsWorkPlaneName(image.name);
  }
  // World coordinates back into the part's own axes.
  void ToLocal(double point[3], double vector[3]) const {
    // The part's axes are the unit direction (x), the unit normal (y) and their cross product (z).
    // A direction or normal of almost no length cannot be normalised, so the world axis stands in.
    // ToWorld must build the same axes, and the two undo each other only while direction and
    // normal are perpendicular.
    const KyGeVector3d x = m_direction.length() > 1e-12 ? m_direction.normal() : KyGeVector3d::kXAxis;
    const KyGeVector3d y = m_normal.length() > 1e-12 ? m_normal.normal() : KyGeVector3d::kYAxis;
    const KyGeVector3d z = x.crossProduct(y);
    // Example: with origin (10, 0, 0), direction (0, 1, 0) and normal (-1, 0, 0), the world point
    // (10, 5, 0) has the offset (0, 5, 0) and becomes (5, 0, 0) in the part's axes. ToWorld brings
    // it back as (10, 0, 0) + 5 * (0, 1, 0).
    const KyGeVector3d offset = KyGePoint3d(point[0], point[1], point[2]) - m_origin;
    const KyGeVector3d v(vector[0], vector[1], vector[2]);
    const double p[3] = {offset.dotProduct(x), offset.dotProduct(y), offset.dotProduct(z)};
    const double w[3] = {v.dotProduct(x), v.dotProduct(y), v.dotProduct(z)};
    std::copy(p, p + 3, point);
    std::copy(w, w + 3, vector);
  }
  void ToWorld(KyGePoint3d& point, KyGeVector3d& vector) const {
    const KyGeVector3d x = m_direction.length() > 1e-12 ? m_direction.normal() : KyGeVector3d::kXAxis;
    const KyGeVector3d y = m_normal.length() > 1e-12 ? m_normal.normal() : KyGeVector3d::kYAxis;
    const KyGeVector3d z = x.crossProduct(y);
    const KyGePoint3d local = point;
    point = m_origin + x * local.x + y * local.y + z * local.z;
    // A direction is only turned into the world axes; the origin is added to the point alone.
    vector = x * vector.x + y * vector.y + z * vector.z;
  }
  HRESULT fireEvent(const WCHAR* eventName, const EntityParamArray* params, DWORD flags) override {
    // The event has no effect on the part; the record is its only trace. A null parameter list is
    // allowed and recorded as "null".
    Record("IKyParamObject::fireEvent",
           {CallArg::WorkId(m_id), ArgText(eventName), params ? ArgInt(params->GetSize()) : u"null", ArgHex(flags)});
    return S_OK;
  }
  HRESULT connectObjects(const kyrWorkIDArray& ids, int mode, const KyrNamedValueList& params) override {
    std::u16string list = u"[";
    for (int i = 0; i < ids.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
    std::u16string names = u"[";
    for (int i = 0; i < params.GetSize(); ++i) {
      const EntityParam& p = params[i];
      names += (i ? u" " : u"") + ToU16(p.m_strName);
      // Numbers and points are recorded with their values; parameters of other types appear by
      // name only.
      if (p.m_nType == KYRPARAM_NUMBER)
        names += u"=" + Fixed(p.m_dValue);
      else if (p.m_nType == KYRPARAM_POINT)
        names += u"=(" + Fixed(p.m_point.x) + u", " + Fixed(p.m_point.y) + u", " + Fixed(p.m_point.z) + u")";
    }
    Record("IKyParamObject::connectObjects", {CallArg::WorkId(m_id), list + u"]", ArgInt(mode), names + u"]"});
    if (const HRESULT failure = TakeCallFailure("IKyParamObject::connectObjects"); FAILED(failure))
      return failure;
    // "rPart" names the link entry the object takes (0 the start, 1 the end); the list grows
    // to it. Without it the objects are appended.
    EntityParam part;
    // The value is cut to a whole number, so 1.5 still means entry 1, while -1 or 2 fall through
    // to the appending below. With an entry named, only the first id is used.
    if (params.Lookup(u"rPart", part) && part.m_dValue >= 0.0 && part.m_dValue < 2.0 && ids.GetSize() > 0) {
      const int entry = static_cast<int>(part.m_dValue);
      // Missing entries before the wanted one are filled with default ids. With an empty list and
      // rPart 1 the result is a default id at 0 and the object at 1, so the end keeps its place
      // although the start is not bound.
      while (m_links.GetSize() <= entry)
        m_links.Add(kyrWorkID());
      m_links[entry] = ids[0];
      return S_OK;
    }
    // Appending does not look for duplicates, so connecting the same object twice leaves two
    // entries.
    for (int i = 0; i < ids.GetSize(); ++i)
      m_links.Add(ids[i]);
    return S_OK;
  }
  HRESULT disconnectObject(const kyrWorkID& id) override {
    Record("IKyParamObject::disconnectObject", {CallArg::WorkId(m_id), CallArg::WorkId(id)});
    // Only the first entry with this id is removed. The loop must stop right after RemoveAt, and
    // the entries behind it move down by one. An id that is not linked gives E_INVALIDARG.
    for (int i = 0; i < m_links.GetSize(); ++i)
      if (m_links[i] == id) {
        m_links.RemoveAt(i, 1);
        return S_OK;
      }
    return E_INVALIDARG;
  }
  HRESULT readParams(IKyrStream* stream) override {
    // The part is marked before the read, so it counts as moved even when the read fails.
    Moved();
    return ReadSavedParams(m_id, stream, m_params);
  }

  // ---- IKyPartObject ----

  HRESULT getPlacement(KyGePoint3d& point, KyGeVector3d& direction, KyGeVector3d& normal) override {
    Record("IKyPartObject::getPlacement", {CallArg::WorkId(m_id)});
    point = m_origin;
    direction = m_direction;
    normal = m_normal;
    return S_OK;
  }
  HRESULT setPlacement(const KyGePoint3d& point, const KyGeVector3d& direction, const KyGeVector3d& normal) override {
    Record("IKyPartObject::setPlacement",
           {CallArg::WorkId(m_id), ArgPoint(point.x, point.y, point.z), ArgPoint(direction.x, direction.y, direction.z),
            ArgPoint(normal.x, normal.y, normal.z)});
    // Direction and normal are kept as given, without normalising; ToLocal and ToWorld do that
    // each time. Local working planes need no update here, since they are stored relative to these
    // three values and follow the part.
    m_origin = point;
    m_direction = direction;
    m_normal = normal;
    Moved();
    return S_OK;
  }
  KyrArray<BYTE>& getExData() override {
    Record("IKyPartObject::getExData", {CallArg::WorkId(m_id)});
    // The caller gets the part's own array, not a copy: what it writes there changes the part at
    // once and is seen by the next Store. The reference is valid only as long as the part lives.
    return m_exData;
  }
  KyrArray<KyPartLinkRecord>& getLinkRecords() override {
    Record("IKyPartObject::getLinkRecords", {CallArg::WorkId(m_id)});
    return m_linkRecords;
  }
  kyrWorkIDArray& getLinks() override {
    Record("IKyPartObject::getLinks", {CallArg::WorkId(m_id)});
    // This too is the live list. Entries 0 and 1 are the start and the end wherever "rPart" was
    // used, so a caller that inserts or removes entries shifts those meanings.
    return m_links;
  }
  DWORD& getEndMarker() override {
    Record("IKyPartObject::getEndMarker", {CallArg::WorkId(m_id)});
    // Handed out by reference so that the caller can also write it; no setter exists for it in
    // this class.
    return m_endMarker;
  }
  HRESULT getViewName(KyrStringW& name) override {
    Record("IKyPartObject::getViewName", {CallArg::WorkId(m_id)});
    name = m_viewName.c_str();
    return S_OK;
  }
  HRESULT setViewName(const WCHAR* name) override {
    Record("IKyPartObject::setViewName", {CallArg::WorkId(m_id), ArgText(name)});
    // A null name is taken as an empty one, because building a string from a null pointer is not
    // allowed.
    m_viewName = name ? std::u16string(name) : std::u16string();
    return S_OK;
  }
  DWORD& getFlags() override {
    Record("IKyPartObject::getFlags", {CallArg::WorkId(m_id)});
    return m_flags;
  }
  HRESULT getParameters(EntityParamArray& list, int which) override {
    Record("IKyPartObject::getParameters", {CallArg::WorkId(m_id), ArgInt(which)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::getParameters"); FAILED(failure))
      return failure;
    // 0 is the first parameter set and 1 the second. Another number is refused before the caller's
    // list is emptied.
    if (which != 0 && which != 1)
      return E_INVALIDARG;
    const std::vector<ParamImage>& images = which == 0 ? m_params : m_secondParams;
    Reserve(list, images.size());
    for (const ParamImage& image : images) {
      EntityParam param = ParamFromImage(image);
      // Only the first set can hold working planes in the part's own axes, so the second set is
      // handed out as stored.
      if (which == 0 && IsLocalPort(image))
        ToWorld(param.m_point, param.m_vector);
      list.Add(param);
    }
    list.SetSize(list.GetSize(), 0);
    return S_OK;
  }
  HRESULT setParameters(const EntityParamArray& list, int mode) override {
    Record("IKyPartObject::setParameters", {CallArg::WorkId(m_id), ArgInt(list.GetSize()), ArgInt(mode)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::setParameters"); FAILED(failure))
      return failure;
    // Mode 2 writes the second set, modes 1 and 3 both write the first. Note the different
    // numbering in getParameters, where the second set is 1.
    if (mode != 1 && mode != 2 && mode != 3)
      return E_INVALIDARG;
    // The writes go to a copy that replaces the set only at the end. A nameless parameter in the
    // middle of the list therefore refuses the whole call and leaves the part as it was.
    std::vector<ParamImage> target = mode == 2 ? m_secondParams : m_params;
    for (int i = 0; i < list.GetSize(); ++i) {
      ParamImage image = ImageFromParam(list[i]);
      if (image.name.empty())
        return E_INVALIDARG;
      // When the element's table has a column of this name, the table decides the values and the
      // written number must not be stored as well.
      if (mode != 2 && FollowElementTable(target, image))
        continue;
      // Callers speak in world coordinates, so working planes are turned back before they are
      // stored. This mirrors ToWorld in getParameters: a list read there and written back here
      // keeps the stored values, apart from rounding.
      if (mode != 2 && IsLocalPort(image))
        ToLocal(image.point, image.vector);
      bool replaced = false;
      for (auto it = target.rbegin(); it != target.rend() && !replaced; ++it)
        if (it->name == image.name) {
          // A size the catalogue part is made in only stays what it is.
          if (mode == 2 || !IsFixedPartParam(image.name))
            *it = image;
          // Set even when the fixed size was kept. Otherwise the parameter would be appended below
          // as a second one of that name, and readers, who take the last, would see the refused
          // value.
          replaced = true;
        }
      if (!replaced)
        target.push_back(image);
    }
    (mode == 2 ? m_secondParams : m_params) = std::move(target);
    Moved();
    return S_OK;
  }
  HRESULT setPartReferences(const kyrWorkIDArray& ids, int mode, const EntityParamArray* params) override {
    std::u16string list = u"[";
    for (int i = 0; i < ids.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
    EntityParam part;
    // The parameter list may be null. The test in front keeps Lookup from being called then, and
    // hasPart also guarantees a valid params further down.
    const bool hasPart = params && params->Lookup(u"rPart", part);
    Record("IKyPartObject::setPartReferences",
           {CallArg::WorkId(m_id), list + u"]", ArgInt(mode), hasPart ? u"rPart=" + Fixed(part.m_dValue) : u"-"});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::setPartReferences"); FAILED(failure))
      return failure;
    if (ids.GetSize() == 0)
      return E_INVALIDARG;
    // Without "rPart" the objects are appended in their order, and duplicates are kept.
    if (!hasPart) {
      for (int i = 0; i < ids.GetSize(); ++i)
        m_links.Add(ids[i]);
      return S_OK;
    }
    // Only the two ends of a part can be bound by "rPart".
    if (!(part.m_dValue == 0.0 || part.m_dValue == 1.0))
      return E_INVALIDARG;
    // Here the value is exactly 0 or 1, unlike in connectObjects, where fractions are cut. Only
    // the first id is bound, and it replaces what the entry held.
    const int entry = static_cast<int>(part.m_dValue);
    while (m_links.GetSize() <= entry)
      m_links.Add(kyrWorkID());
    m_links[entry] = ids[0];
    EntityParam end;
    // Binding the end may bring the new end point along. It goes through setParameters like any
    // other write, so the record shows that call as well, and its failure becomes the result
    // although the link is already set.
    if (entry == 1 && params->Lookup(u"pntEnd", end)) {
      EntityParamArray moved;
      moved.Add(end);
      return setParameters(moved, 1);
    }
    return S_OK;
  }
  HRESULT setParam(const EntityParam& param) override {
    const std::u16string name = ToU16(param.m_strName);
    Record("IKyPartObject::setParam", {CallArg::WorkId(m_id), ArgText(param.m_strName), ArgInt(param.m_nType)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::setParam"); FAILED(failure))
      return failure;
    if (name.empty())
      return E_INVALIDARG;
    const ParamImage image = ImageFromParam(param);
    Moved();
    // The table may answer the write by setting a whole row of parameters; then nothing is left to
    // store here.
    if (FollowElementTable(m_params, image))
      return S_OK;
    // The last of that name is the one readers find, so that is the one replaced.
    for (auto it = m_params.rbegin(); it != m_params.rend(); ++it)
      if (it->name == name) {
        *it = image;
        return S_OK;
      }
    // No parameter of this name exists yet, so it goes to the end of the list.
    m_params.push_back(image);
    return S_OK;
  }
  double getScale() override {
    Record("IKyPartObject::getScale", {CallArg::WorkId(m_id)});
    return m_scale;
  }
  HRESULT setScale(double scale) override {
    Record("IKyPartObject::setScale", {CallArg::WorkId(m_id), ArgDouble(scale)});
    // Neither Place nor View hands out the scale, and setting it does not mark the part as moved.
    m_scale = scale;
    return S_OK;
  }
  HRESULT getMatrix(KyGeMatrix3d& matrix) override {
    Record("IKyPartObject::getMatrix", {CallArg::WorkId(m_id)});
    matrix = m_matrix;
    return S_OK;
  }
  HRESULT setMatrix(const KyGeMatrix3d& matrix) override {
    Record("IKyPartObject::setMatrix", {CallArg::WorkId(m_id)});
    m_matrix = matrix;
    return S_OK;
  }

  kyrGeomEntArray& getEntityGeometry() override {
    Record("IKyPartObject::getEntityGeometry", {CallArg::WorkId(m_id)});
    // Like getGeometry, getOutlines and getGripPoints, this returns the part's own list for the
    // caller to fill or empty in place. Store copies it into the image, but the stream does not
    // carry it.
    return m_entityGeometry;
  }
  kyrGeomEntArray& getGeometry() override {
    Record("IKyPartObject::getGeometry", {CallArg::WorkId(m_id)});
    return m_geometry;
  }
  kyrGeomEntArray& getOutlines() override {
    Record("IKyPartObject::getOutlines", {CallArg::WorkId(m_id)});
    return m_outlines;
  }
  KyrArray<KyGePoint3d>& getGripPoints() override {
    Record("IKyPartObject::getGripPoints", {CallArg::WorkId(m_id)});
    return m_grips;
  }
  HRESULT update(int what) override {
    Record("IKyPartObject::update", {CallArg::WorkId(m_id), ArgInt(what)});
    // Only -1 has an effect; other values are just recorded.
    if (what == -1)
      m_outlines.RemoveAll(); // the drawing is made anew, and its outlines with it
    return S_OK;
  }
  IKyDisplayObject* getDisplayObject() override {
    Record("IKyPartObject::getDisplayObject", {CallArg::WorkId(m_id)});
    // Null until m_display is set, which happens through an image in Load or from another part in
    // takeData. The cast to the private base works only inside this class. No reference is added,
    // so the caller must not release the pointer.
    return m_display ? static_cast<IKyDisplayObject*>(this) : nullptr;
  }
  HRESULT writeEnabled(DWORD mode) override {
    Record("IKyPartObject::writeEnabled", {CallArg::WorkId(m_id), ArgHex(mode)});
    // Nothing is kept about the mode; the result is whatever TakeCallFailure gives.
    return TakeCallFailure("IKyPartObject::writeEnabled");
  }
  HRESULT getDependents(KyrArray<ParamObjectConnection>& list) override {
    Record("IKyPartObject::getDependents", {CallArg::WorkId(m_id)});
    list.RemoveAll();
    // The part's own links come first, without the dependent flag. Null entries, such as an
    // unbound start, are left out.
    for (int i = 0; i < m_links.GetSize(); ++i)
      if (!kyrIsNullWorkID(m_links[i])) {
        ParamObjectConnection entry;
        entry.m_object1 = m_id;
        entry.m_object2 = m_links[i];
        list.Add(entry);
      }
    // The dependents, a ring at a time: the parts linked to the part, then those linked
    // to them, and so on; each once, and the part itself never.
    const auto parts = DocumentPartLinks(m_id);
    // Starting with the part itself keeps it out of the result: a part already in reached is
    // skipped, even when links run in a circle.
    std::vector<kyrWorkID> reached{m_id};
    const auto isReached = [&](const kyrWorkID& id) {
      return std::find(reached.begin(), reached.end(), id) != reached.end();
    };
    // Example: B links to A and C links to B, asked for A. In the first pass end is 1, so only B
    // is found; in the second end is 2 and C follows. The third finds nothing, ring catches up
    // with the size and the loop ends.
    for (size_t ring = 0; ring < reached.size();) {
      const size_t end = reached.size();
      for (const auto& [id, links] : parts) {
        if (isReached(id))
          continue;
        for (const kyrWorkID& link : links) {
          // Only parts reached before this pass count, so a part found a moment ago waits for the
          // next ring and the order does not depend on the order in parts. The iterator is made
          // anew each time because push_back below may move the vector.
          const auto last = reached.begin() + static_cast<std::ptrdiff_t>(end);
          if (std::find(reached.begin(), last, link) == last)
            continue;
          // The first object is the dependent part and the second the one it hangs on.
          ParamObjectConnection entry;
          entry.m_object1 = id;
          entry.m_object2 = link;
          entry.m_flags = KYPART_CONNECTION_DEPENDENT;
          list.Add(entry);
          reached.push_back(id);
          // One entry for each part is enough, even if it links to several reached parts. Stopping
          // here also keeps its id from being added twice.
          break;
        }
      }
      ring = end;
    }
    return S_OK;
  }
  HRESULT takeData(IUnknown* source) override {
    Record("IKyPartObject::takeData", {CallArg::WorkId(m_id), ArgPointer(source)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::takeData"); FAILED(failure))
      return failure;
    if (!source)
      return E_POINTER;
    void* node = nullptr;
    // A database node is tried first, then another part. A source that is neither is refused at
    // the end.
    if (SUCCEEDED(source->QueryInterface(IID_IKyDbNode, &node)) && node) {
      DbId id;
      const HRESULT hr = static_cast<IKyDbNode*>(node)->getId(&id);
      // Released before the result is looked at, so that a failing getId does not leave a
      // reference behind.
      static_cast<IKyDbNode*>(node)->Release();
      if (FAILED(hr))
        return hr;
      const std::vector<ParamImage>* params = BrowserNodeParams(id);
      if (!params)
        return S_FALSE; // a node without a parameter set gives nothing
      Moved();
      // The node's set replaces all first parameters, including ones set by hand. Placement, links
      // and the second set stay.
      m_params = *params;
      m_localPorts = true;
      // From here on FollowElementTable ties writes of numbers to the table of this element.
      m_element = id.AsBits();
      return S_OK;
    }
    void* part = nullptr;
    if (SUCCEEDED(source->QueryInterface(IID_IKyPartObject, &part)) && part) {
      // The data is read straight from the other part's members, so the source must be of this
      // very class. Another implementation of the interface gives E_INVALIDARG.
      HostPartObject* other = dynamic_cast<HostPartObject*>(static_cast<IKyPartObject*>(part));
      // Taking data from itself changes nothing but still succeeds.
      if (other && other != this) {
        Moved();
        // The parameters are copied as stored, together with the flag that says whether working
        // planes are local. Those planes therefore follow this part's placement and not that of
        // the source. Placement, links, listing data and second parameters are not taken over.
        m_params = other->m_params;
        m_localPorts = other->m_localPorts;
        m_element = other->m_element;
        m_exData = other->m_exData;
        m_viewName = other->m_viewName;
        m_scale = other->m_scale;
        // The 3D part comes with the data: a copy of a pipe shown in 3D is shown too.
        m_display = other->m_display;
        m_displayValue = other->m_displayValue;
      }
      // Gives back the reference from QueryInterface; it must come after the last use of other.
      static_cast<IKyPartObject*>(part)->Release();
      return other ? S_OK : E_INVALIDARG;
    }
    return E_INVALIDARG;
  }
  HRESULT linkObjects(const kyrWorkIDArray& ids, int mode, int flags) override {
    std::u16string list = u"[";
    for (int i = 0; i < ids.GetSize(); ++i)
      list += (i ? u" " : u"") + ArgWorkId(ids[i]);
    Record("IKyPartObject::linkObjects", {CallArg::WorkId(m_id), list + u"]", ArgInt(mode), ArgInt(flags)});
    for (int i = 0; i < ids.GetSize(); ++i) {
      const kyrWorkID id = ids[i];
      // An analysis object has its place at the front. An empty list [] becomes [a], [null, x]
      // becomes [a, x], an analysis id already in front is replaced, and [x, y] becomes [a, x, y]
      // with nothing lost.
      if (IsAnalysisId(id)) {
        if (m_links.GetSize() == 0)
          m_links.Add(id);
        else if (kyrIsNullWorkID(m_links[0]) || IsAnalysisId(m_links[0]))
          m_links[0] = id;
        else
          m_links.InsertAt(0, id);
        continue;
      }
      // Other objects are added once only, so linking again does not make the list grow.
      bool known = false;
      for (int k = 0; k < m_links.GetSize() && !known; ++k)
        known = m_links[k] == id;
      if (!known)
        m_links.Add(id);
    }
    return S_OK;
  }
  HRESULT fireScriptEvent(const WCHAR* eventName, const EntityParamArray* params, DWORD mask) override {
    Record("IKyPartObject::fireScriptEvent",
           {CallArg::WorkId(m_id), ArgText(eventName), params ? ArgInt(params->GetSize()) : u"null", ArgHex(mask)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::fireScriptEvent"); FAILED(failure))
      return failure;
    if (!eventName || !*eventName)
      return E_INVALIDARG;
    std::vector<ParamImage> outputs;
    // An event that nobody answers is no error: the part stays unchanged and the call succeeds.
    if (TakeScriptEventAnswer(eventName, outputs))
      Write(outputs);
    return S_OK;
  }
  // Each output replaces the last parameter of its name, or is added.
  void Write(const std::vector<ParamImage>& outputs) {
    // The outputs are stored as they come, without the element table and without a change of axes.
    // If a name occurs twice in the outputs, the later one wins, since it finds and replaces the
    // earlier.
    Moved();
    for (const ParamImage& output : outputs) {
      auto it =
          std::find_if(m_params.rbegin(), m_params.rend(), [&](const ParamImage& p) { return p.name == output.name; });
      if (it != m_params.rend())
        *it = output;
      else
        m_params.push_back(output);
    }
  }
  const kyrWorkID& Id() const { return m_id; }
  HRESULT SaveData(IKyrStream* stream) override {
    Record("IKyPartObject::SaveData", {CallArg::WorkId(m_id), ArgPointer(stream)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::SaveData"); FAILED(failure))
      return failure;
    // The stream gets a snapshot taken by Store, so saving does not change the part.
    EntityImage image;
    Store(image);
    return WritePartState(stream, image);
  }
  HRESULT LoadData(IKyrStream* stream, DWORD flags) override {
    Record("IKyPartObject::LoadData", {CallArg::WorkId(m_id), ArgPointer(stream), ArgHex(flags)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::LoadData"); FAILED(failure))
      return failure;
    EntityImage image;
    // The image starts from the present state, so a value that the read does not set keeps what
    // the part had.
    Store(image);
    const HRESULT hr = ReadPartState(stream, image);
    // The read worked on the image alone; leaving here keeps the part untouched after a failure.
    if (FAILED(hr))
      return hr;
    // The drawing lists stay with the part: the stream does not carry them.
    PartImage part = *image.part;
    part.entityGeometry = ToVector(m_entityGeometry);
    part.geometry = ToVector(m_geometry);
    part.outlines = ToVector(m_outlines);
    part.grips.assign(m_grips.GetData(), m_grips.GetData() + m_grips.GetSize());
    part.display = m_display;
    part.displayValue = m_displayValue;
    // The listing data, flag words, properties, link records and second parameters are likewise
    // taken from the part, whatever the read left in the image. Load writes every one of these
    // members, so each must hold the right value before it is called.
    part.partName = m_partName;
    part.partType = m_partType;
    part.dbId = m_dbId;
    part.setIndex = m_setIndex;
    part.flagWords[0] = m_flagWords[0];
    part.flagWords[1] = m_flagWords[1];
    part.properties = m_properties;
    part.linkRecords.assign(m_linkRecords.GetData(), m_linkRecords.GetData() + m_linkRecords.GetSize());
    part.secondParams = m_secondParams;
    image.part = part;
    Load(image);
    return S_OK;
  }
  HRESULT transformBy(const KyGeMatrix3d& xform) override {
    Record("IKyPartObject::transformBy", {CallArg::WorkId(m_id)});
    if (const HRESULT failure = TakeCallFailure("IKyPartObject::transformBy"); FAILED(failure))
      return failure;
    // Origin and both axes are transformed together, so working planes kept in the part's axes
    // move along without being touched. The parameters themselves are not changed here.
    m_origin.transformBy(xform);
    m_direction.transformBy(xform);
    m_normal.transformBy(xform);
    Moved();
    // The new transform is put in front of the existing matrix, so transforms add up in the order
    // of the calls.
    m_matrix.preMultBy(xform);
    return S_OK;
  }
  HRESULT refresh() override {
    Record("IKyPartObject::refresh", {CallArg::WorkId(m_id)});
    return TakeCallFailure("IKyPartObject::refresh");
  }
  // ---- The standard part's listing data and properties ----

  HRESULT getPartName(KyrStringW& name) override {
    Record("IKyPartObject::getPartName", {CallArg::WorkId(m_id)});
    name = m_partName.c_str();
    return S_OK;
  }
  HRESULT getPartType(ULONGLONG* type) override {
    Record("IKyPartObject::getPartType", {CallArg::WorkId(m_id)});
    if (!type)
      return E_POINTER;
    *type = m_partType;
    return S_OK;
  }
  HRESULT setPartName(const WCHAR* name) override {
    Record("IKyPartObject::setPartName", {CallArg::WorkId(m_id), ArgText(name)});
    m_partName = name ? std::u16string(name) : std::u16string();
    return S_OK;
  }
  HRESULT getDbId(DbId* id) override {
    Record("IKyPartObject::getDbId", {CallArg::WorkId(m_id)});
    if (!id)
      return E_POINTER;
    *id = DbIdFromBits(m_dbId);
    return S_OK;
  }
  int getSetIndex() override {
    Record("IKyPartObject::getSetIndex", {CallArg::WorkId(m_id)});
    return m_setIndex;
  }
  HRESULT getFlagWords(DWORD* first, DWORD* second) override {
    Record("IKyPartObject::getFlagWords", {CallArg::WorkId(m_id)});
    // Either pointer may be null when the caller wants only one of the words.
    if (first)
      *first = m_flagWords[0];
    if (second)
      *second = m_flagWords[1];
    return S_OK;
  }
  HRESULT getProperty(const WCHAR* name, KYRVariant* value, DWORD flags) override {
    Record("IKyPropertyAccess::getProperty", {CallArg::WorkId(m_id), ArgText(name), ArgHex(flags)});
    if (!name || !value)
      return E_POINTER;
    const std::u16string key(name);
    // Names are compared exactly, capitals included. For an unknown name the caller's value stays
    // as it was.
    const auto it = std::find_if(m_properties.begin(), m_properties.end(),
                                 [&](const std::pair<std::u16string, KYRVariant>& p) { return p.first == key; });
    if (it == m_properties.end())
      return E_FAIL;
    *value = it->second;
    return S_OK;
  }

  HRESULT setProperty(const WCHAR* name, const KYRVariant& value, DWORD flags) override {
    Record("IKyPropertyAccess::setProperty", {CallArg::WorkId(m_id), ArgText(name), ArgVariant(value), ArgHex(flags)});
    // A part's properties come from its catalogue.
    return E_NOTIMPL;
  }

  HRESULT setDisplayValue(double value) override {
    Record("IKyDisplayObject::setDisplayValue", {CallArg::WorkId(m_id), ArgDouble(value)});
    m_displayValue = value;
    return S_OK;
  }

  // ---- Images ----

  void Store(EntityImage& image) const {
    // Store and Load have to cover the same members: one that is added to only one of them is lost
    // or reset when a part goes through an image. The image holds copies and does not depend on
    // the part afterwards.
    image.kind = EntityImage::HostObject;
    image.params = m_params;
    image.connections.assign(m_links.GetData(), m_links.GetData() + m_links.GetSize());
    image.extData.assign(m_exData.GetData(), m_exData.GetData() + m_exData.GetSize());
    PartImage part;
    const double origin[3] = {m_origin.x, m_origin.y, m_origin.z};
    const double direction[3] = {m_direction.x, m_direction.y, m_direction.z};
    const double normal[3] = {m_normal.x, m_normal.y, m_normal.z};
    std::copy(origin, origin + 3, part.origin);
    std::copy(direction, direction + 3, part.direction);
    std::copy(normal, normal + 3, part.normal);
    part.endMarker = m_endMarker;
    part.viewName = m_viewName;
    part.flags = m_flags;
    part.scale = m_scale;
    // The matrix is laid out row by row, so row 1, column 2 goes to index 6. Load reads it back
    // with the same formula.
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned c = 0; c < 4; ++c)
        part.matrix[4 * r + c] = m_matrix(r, c);
    part.entityGeometry = ToVector(m_entityGeometry);
    part.geometry = ToVector(m_geometry);
    part.outlines = ToVector(m_outlines);
    part.grips.assign(m_grips.GetData(), m_grips.GetData() + m_grips.GetSize());
    part.display = m_display;
    part.displayValue = m_displayValue;
    part.partName = m_partName;
    part.partType = m_partType;
    part.dbId = m_dbId;
    part.setIndex = m_setIndex;
    part.flagWords[0] = m_flagWords[0];
    part.flagWords[1] = m_flagWords[1];
    part.properties = m_properties;
    part.linkRecords.assign(m_linkRecords.GetData(), m_linkRecords.GetData() + m_linkRecords.GetSize());
    part.secondParams = m_secondParams;
    part.localPorts = m_localPorts;
    image.part = part;
  }
  void Load(const EntityImage& image) {
    Moved();
    m_params = image.params;
    m_links.RemoveAll();
    for (const kyrWorkID& id : image.connections)
      m_links.Add(id);
    // The array gets its final size first, because memcpy writes straight into it. With no data
    // the copy is skipped, since the pointers may then be null.
    m_exData.SetSize(static_cast<LONGLONG>(image.extData.size()));
    if (!image.extData.empty())
      std::memcpy(m_exData.GetData(), image.extData.data(), image.extData.size());
    // An image without a part section resets these members to the defaults of PartImage instead of
    // keeping the old ones.
    const PartImage part = image.part.value_or(PartImage());
    m_origin.set(part.origin[0], part.origin[1], part.origin[2]);
    m_direction.set(part.direction[0], part.direction[1], part.direction[2]);
    m_normal.set(part.normal[0], part.normal[1], part.normal[2]);
    m_endMarker = part.endMarker;
    m_viewName = part.viewName;
    m_flags = part.flags;
    m_scale = part.scale;
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned c = 0; c < 4; ++c)
        m_matrix(r, c) = part.matrix[4 * r + c];
    FromVector(part.entityGeometry, m_entityGeometry);
    FromVector(part.geometry, m_geometry);
    FromVector(part.outlines, m_outlines);
    // The lists are emptied before they are filled; otherwise loading into a used part would
    // append to what it had.
    m_grips.RemoveAll();
    for (const KyGePoint3d& p : part.grips)
      m_grips.Add(p);
    m_display = part.display;
    m_displayValue = part.displayValue;
    m_partName = part.partName;
    m_partType = part.partType;
    m_dbId = part.dbId;
    m_setIndex = part.setIndex;
    m_flagWords[0] = part.flagWords[0];
    m_flagWords[1] = part.flagWords[1];
    m_properties = part.properties;
    m_linkRecords.RemoveAll();
    for (const KyPartLinkRecord& r : part.linkRecords)
      m_linkRecords.Add(r);
    m_secondParams = part.secondParams;
    m_localPorts = part.localPorts;
  }

  // The members that refer to the part by its id are not touched. For a sub-assembly the
  // destructor uses the id valid at that time.
  void SetId(const kyrWorkID& id) { m_id = id; }
  void Place(PartPlacement& placement) const {
    placement.origin = m_origin;
    placement.direction = m_direction;
    placement.normal = m_normal;
    placement.localPorts = m_localPorts;
    // A pointer to the part's own vector, not a copy: it must not be used after the part is gone,
    // and it shows later writes. Working planes in it are still local when localPorts is set.
    placement.params = &m_params;
  }
  void View(PartView& view) const {
    view.origin = m_origin;
    view.xAxis = m_direction;
    view.yAxis = m_normal;
    view.name = m_partName;
    view.links = Links();
    view.subAssembly = m_subAssembly;
    // Cleared first, so that a view used before does not keep the end point of another part.
    view.end.reset();
    // Searching from the back finds the last parameter of the name, the one that writes also
    // replace.
    for (auto it = m_params.rbegin(); it != m_params.rend(); ++it)
      if (it->name == u"pntEnd") {
        view.end = KyGePoint3d(it->point[0], it->point[1], it->point[2]);
        break;
      }
    view.subasm.reset();
    // A "subasm" that is not a text is passed over, and the search goes on to earlier ones.
    for (auto it = m_params.rbegin(); it != m_params.rend(); ++it)
      if (it->name == u"subasm" && it->type == KYRPARAM_TEXT) {
        view.subasm = it->text;
        break;
      }
  }
  std::vector<kyrWorkID> Links() const { return {m_links.GetData(), m_links.GetData() + m_links.GetSize()}; }

private:
  kyrWorkID m_id;
  bool m_subAssembly = false;
  // The placement or the parameters change: the documents' box indexes read the part again.
  void Moved() { MovedPartObjects().insert(static_cast<IKyObject*>(this)); }
  // The order is kept and a name may occur more than once; the last one counts.
  std::vector<ParamImage> m_params;
  // The second set, reached by mode 2 when writing and by 1 when reading. It takes no part in the
  // table rules or the change of axes.
  std::vector<ParamImage> m_secondParams;
  // Entry 0 is the start and entry 1 the end when bound by "rPart"; an analysis object is put in
  // front. Entries may be null.
  kyrWorkIDArray m_links;
  KyrArray<KyPartLinkRecord> m_linkRecords;
  KyrArray<BYTE> m_exData;
  // A new part lies at the world origin with its axes along the world x and y axes.
  KyGePoint3d m_origin{0, 0, 0};
  KyGeVector3d m_direction{1, 0, 0};
  KyGeVector3d m_normal{0, 1, 0};
  DWORD m_endMarker = 0;
  std::u16string m_viewName;
  DWORD m_flags = 0;
  double m_scale = 1.0;
  KyGeMatrix3d m_matrix;
  kyrGeomEntArray m_entityGeometry;
  kyrGeomEntArray m_geometry;
  kyrGeomEntArray m_outlines;
  KyrArray<KyGePoint3d> m_grips;
  bool m_display = false;
  double m_displayValue = 0.0;
  bool m_localPorts = false; // made from a catalogue node: its working planes are local
  ULONGLONG m_element = 0;   // the database node it was made from (0: none): its table rules

  // A part made from an element follows the element's table: a number written into a
  // parameter named like a column selects the first row holding it (1e-4) and the part takes
  // every named cell of that row; a number no row holds leaves the parameter as it was.
  // False when the write is an ordinary one.
  bool FollowElementTable(std::vector<ParamImage>& target, const ParamImage& written) const {
    // Only a part made from a database node has a table to follow, and only numbers can select a
    // row. The target is passed in because setParameters works on a copy of the set.
    if (!m_element || written.type != KYRPARAM_NUMBER)
      return false;
    std::vector<std::pair<std::u16string, DbCell>> cells;
    const TableRowMatch match = FindDbTableRow(m_element, written.name, written.number, cells);
    if (match == TableRowMatch::NoColumn)
      return false;
    // For example, if a table has a row with DN 80 and L 120, writing DN 80 into a part with DN 50
    // and L 100 changes both. Cells whose parameter the part does not have yet are added.
    for (const auto& cell : cells) {
      const ParamImage value = CellParam(cell.first, cell.second);
      auto it = std::find_if(target.rbegin(), target.rend(), [&](const ParamImage& p) { return p.name == value.name; });
      if (it != target.rend())
        *it = value;
      else
        target.push_back(value);
    }
    // True also means that the caller must not store the written value itself, or it would
    // overwrite what the table decided.
    return true;
  }
  std::u16string m_partName;
  ULONGLONG m_partType = 0;
  ULONGLONG m_dbId = 0;
  int m_setIndex = 0;
  DWORD m_flagWords[2] = {0, 0};
  std::vector<std::pair<std::u16string, KYRVariant>> m_properties;

  static std::vector<KyrEntityGeometry> ToVector(const kyrGeomEntArray& list) {
    return std::vector<KyrEntityGeometry>(list.GetData(), list.GetData() + list.GetSize());
  }
  static void FromVector(const std::vector<KyrEntityGeometry>& items, kyrGeomEntArray& list) {
    list.RemoveAll();
    for (const KyrEntityGeometry& item : items)
      list.Add(item);
  }
};

} // namespace

IKyObject* NewSubAssemblyObject(const kyrWorkID& id) { return new HostPartObject(id, true); }

// The class is visible only in this file, so other code asks through functions like this one. A
// null object gives false as well, since dynamic_cast of null is null.
bool IsPartObject(IKyObject* object) { return dynamic_cast<HostPartObject*>(object) != nullptr; }

bool ViewPartObject(IKyObject* object, PartView& view) {
  const HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return false;
  // Reached only for a part; for another object the view is left untouched.
  part->View(view);
  return true;
}

// The set holds no references: a pointer in it is valid because each part removes itself when it
// is destroyed.
std::unordered_set<IKyObject*>& MovedPartObjects() {
  // Left to the end of the process: parts destroyed during exit still leave it.
  static auto* parts = new std::unordered_set<IKyObject*>();
  return *parts;
}

bool ReadPartPlacement(IKyObject* object, PartPlacement& placement) {
  const HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return false;
  part->Place(placement);
  return true;
}

// Without an image the part starts with the member defaults; with one, Load sets its state and
// marks it as moved. The id comes from the argument, as Load does not change it.
IKyObject* NewPartObject(const kyrWorkID& id, const EntityImage* image) {
  HostPartObject* object = new HostPartObject(id, false);
  if (object && image)
    object->Load(*image);
  return object;
}

bool StorePartObject(IKyObject* object, EntityImage& image) {
  HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return false;
  part->Store(image);
  return true;
}

void SetPartObjectId(IKyObject* object, const kyrWorkID& id) {
  // An object that is not a part is passed over without a sign to the caller.
  if (HostPartObject* part = dynamic_cast<HostPartObject*>(object))
    part->SetId(id);
}

bool PartObjectLinks(IKyObject* object, std::vector<kyrWorkID>& links) {
  HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return false;
  // The caller gets a copy that replaces what its vector held, so later changes to the part's
  // links do not show in it.
  links = part->Links();
  return true;
}

bool LoadPartObject(IKyObject* object, const EntityImage& image) {
  HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return false;
  part->Load(image);
  return true;
}

HRESULT EditPartObject(IKyObject* object) {
  HostPartObject* part = dynamic_cast<HostPartObject*>(object);
  if (!part)
    return E_INVALIDARG;
  Record("IKyEntity::onEdit", {CallArg::WorkId(part->Id())});
  std::optional<std::vector<ParamImage>> answer;
  // Two cases end the edit without a change: no answer was waiting, or the answer is there but
  // empty, which stands for a cancelled edit. An answer with an empty parameter list is a valid
  // one and succeeds.
  if (!TakePartEditAnswer(answer) || !answer)
    return E_ABORT; // cancelled, or nobody answered
  part->Write(*answer);
  return S_OK;
}

} // namespace kytyp::host

namespace kytyp {

// Makes the edit reachable from the outer namespace without the host's own header types.
HRESULT EditHostPart(IKyObject* part) { return host::EditPartObject(part); }

} // namespace kytyp
