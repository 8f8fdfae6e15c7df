// The host's part object: a parametric part (a pipe, a fitting, a gear part) placed in the
// model, with its extended data, the objects linked to it and its named parameters. Host
// objects of the class CLSID_KyPartObject answer this interface, whose id is the class id;
// IKyObjManager::createObject with that id makes an empty one.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrEntityGeometry.h>
#include <KyrWorkId.h>
#include <KyrString.h>
#include <kyrtempl.h>

struct EntityParam;
class EntityParamArray;
class KyrNamedValueList;
struct IKyrStream;

// {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}
inline constexpr CLSID CLSID_KyPartObject = {
    0xEB98CA4F, 0x8D76, 0x4D9C, {0xB7, 0x92, 0xC7, 0xA5, 0x89, 0xD9, 0x3E, 0xC5}};
inline constexpr IID IID_IKyPartObject = CLSID_KyPartObject;

// The answer of IKyPartObject::LoadData for a part stored by a newer version of the host.
inline constexpr HRESULT KYPART_E_NEWER_VERSION = static_cast<HRESULT>(0x8004BA10u);

// The end marker words of a part whose start runs along +Z or -Z.
inline constexpr DWORD KYPART_MARKER_UP = 0x40000;
inline constexpr DWORD KYPART_MARKER_DOWN = 0x80000;
// The state flag that marks a part as changed.
inline constexpr DWORD KYPART_FLAG_CHANGED = 0x2000;

// One entry of the connection list a part keeps: two values the host keeps for itself
// (0 in the stand-in), the two connected objects (the one that connected itself first),
// the connection's own id (null in the stand-in), three texts and the flag word. An entry
// whose flag word has KYPART_CONNECTION_DEPENDENT names an object that depends on the
// part: connected to it, directly or through other parts; the others name what the part
// itself is connected to.
struct ParamObjectConnection {
  ParamObjectConnection() = default;
  ParamObjectConnection(const ParamObjectConnection&) = default;
  ParamObjectConnection& operator=(const ParamObjectConnection&) = default;
  ~ParamObjectConnection() { m_text1.Empty(); }

  int m_value1 = 0;
  int m_value2 = 0;
  kyrWorkID m_object1;
  kyrWorkID m_object2;
  kyrWorkID m_connection;
  KyrStringW m_text1;
  KyrStringW m_text2;
  KyrStringW m_text3;
  int m_flags = 0;
};
inline constexpr int KYPART_CONNECTION_DEPENDENT = 0x400;

// One link record of a part: the host's leading word, then the first and the second linked
// object. The stand-in keeps them while the part lives (documents do not).
struct KyPartLinkRecord {
  ULONGLONG lead = 0;
  kyrWorkID first;
  kyrWorkID second;
  bool operator==(const KyPartLinkRecord& o) const { return lead == o.lead && first == o.first && second == o.second; }
};

// The display object of a part's entity on the 3D modelling host. Its one operation takes
// a value whose meaning is the host's. Recorded by the stand-in host.
struct IKyDisplayObject {
  virtual HRESULT setDisplayValue(double value) = 0;

protected:
  ~IKyDisplayObject() = default;
};

// Every call is recorded by the stand-in host. The in-place members hand out the object's
// own storage, which lives as long as the object.
struct IKyPartObject : IUnknown {
  // The placement: insertion point, direction (the part's X axis) and normal (its Y axis).
  // An empty part sits at the origin with direction (1,0,0) and normal (0,1,0).
  virtual HRESULT getPlacement(KyGePoint3d& point, KyGeVector3d& direction, KyGeVector3d& normal) = 0;
  virtual HRESULT setPlacement(const KyGePoint3d& point, const KyGeVector3d& direction, const KyGeVector3d& normal) = 0;
  // The extended data: its size is the real length of the bytes. Callers may resize,
  // write or swap it in place.
  virtual KyrArray<BYTE>& getExData() = 0;
  // The linked objects (the connections): entry 0 at the part's start, entry 1 at its end;
  // the null id where nothing is linked. Edited in place.
  virtual kyrWorkIDArray& getLinks() = 0;
  // The end marker word (KYPART_MARKER_UP, KYPART_MARKER_DOWN or 0), in place.
  virtual DWORD& getEndMarker() = 0;
  virtual HRESULT getViewName(KyrStringW& name) = 0;
  virtual HRESULT setViewName(const WCHAR* name) = 0;
  // The state flag word, in place.
  virtual DWORD& getFlags() = 0;
  // The named parameters (replacing what params held); flags 1 is the only kind asked.
  virtual HRESULT getParams(KyrNamedValueList& params, int flags) = 0;
  // Replaces the last parameter of the record's name with the record, or adds it.
  // E_INVALIDARG for a record without a name.
  virtual HRESULT setParam(const EntityParam& param) = 0;
  // The drawing scale; 1 for an empty part. The host keeps whatever it is given: readers
  // check it.
  virtual double getScale() = 0;
  virtual HRESULT setScale(double scale) = 0;
  // The part's transform (part to drawing); the identity until set.
  virtual HRESULT getMatrix(KyGeMatrix3d& matrix) = 0;
  virtual HRESULT setMatrix(const KyGeMatrix3d& matrix) = 0;
  // The drawing of a part on the 2D drafting hosts, in place: the geometry list of its
  // entity part, its own geometry list, its outlines (closed polylines) and its grip
  // points. Empty until a plug-in fills them.
  virtual kyrGeomEntArray& getEntityGeometry() = 0;
  virtual kyrGeomEntArray& getGeometry() = 0;
  virtual kyrGeomEntArray& getOutlines() = 0;
  virtual KyrArray<KyGePoint3d>& getGripPoints() = 0;
  // Tells the host that the part's drawing is being made anew (-1, the only argument
  // given): the outline list starts empty again, so the outlines added after the call
  // are the drawing's own.
  virtual HRESULT update(int what) = 0;
  // The display object of the part's entity, owned by the part; null when it has none.
  virtual IKyDisplayObject* getDisplayObject() = 0;
  // Opens the part's entity for writing before a change (mode 0), so that the host
  // records the change.
  virtual HRESULT writeEnabled(DWORD mode) = 0;
  // The part's connection list (replacing what list held), worked out from the links of
  // the parts of its document: an entry for each object the part links to, then one with
  // KYPART_CONNECTION_DEPENDENT for each part that links to it or to one of its
  // dependents, nearest first. A part in no document has only its own links.
  virtual HRESULT getDependents(KyrArray<ParamObjectConnection>& list) = 0;

  // ---- Data exchange, script events, the stream and moves (KyPartObjectData.cpp) ----

  // Takes a template's data: the parameter set of a node of the host database (an
  // IKyDbNode the browser opened), or another part's parameters, extended data, view name,
  // scale and 3D part (its display object and value). The part's placement, links and flags
  // stay. E_POINTER for null,
  // E_INVALIDARG for a source that is neither a node nor a part.
  virtual HRESULT takeData(IUnknown* source) = 0;
  // Runs the part's script event of that name with the parameters and the mask of what
  // changed (0x1FF: everything). The host runs the part's script; the part's own
  // parameters are what the script leaves them.
  virtual HRESULT fireScriptEvent(const WCHAR* eventName, const EntityParamArray* params, DWORD mask) = 0;
  // Writes the part's whole state (parameters, links, extended data, placement, end
  // marker, view name, flags, scale, matrix; not the drawing lists, which the host makes
  // anew) as one chunk of the stream.
  virtual HRESULT SaveData(IKyrStream* stream) = 0;
  // Reads one chunk that SaveData wrote. Every count and length is checked against the
  // stream; the part takes the state only when the whole chunk read soundly, and is left
  // as it was otherwise. KYPART_E_NEWER_VERSION for a chunk of a newer major version; the
  // stream's read error for anything cut short or of another kind. flags are 0.
  virtual HRESULT LoadData(IKyrStream* stream, DWORD flags) = 0;
  // Moves the part: the placement's point, direction and normal are transformed, and the
  // transform is applied after the part's matrix.
  virtual HRESULT transformBy(const KyGeMatrix3d& xform) = 0;
  // Asks the part's entity to show its current state again.
  virtual HRESULT refresh() = 0;

  // ---- What a bill of materials reads of a standard part ----

  // The part's catalogue name; empty until given.
  virtual HRESULT getPartName(KyrStringW& name) = 0;
  // The database id of the part's template node; 0 until given.
  virtual HRESULT getDbId(DbId* id) = 0;
  // The index of the part's parameter set in its template; 0 until given.
  virtual int getSetIndex() = 0;
  // The host's two listing flag words of the part (hidden states, the assembly flag); 0 and 0
  // until given. Either pointer may be null.
  virtual HRESULT getFlagWords(DWORD* first, DWORD* second) = 0;
  // The part's named properties are read through IKyPropertyAccess (KyManagers.h), which a
  // part answers.

  // Links the objects to the part (mode and flags 0). The stand-in puts an analysis of the
  // drawing into entry 0 of the link list (replacing a null id or another analysis there) and
  // appends the other ids that are not linked yet.
  virtual HRESULT linkObjects(const kyrWorkIDArray& ids, int mode, int flags) = 0;
  // The part's link records, in place; empty until the host gives some.
  virtual KyrArray<KyPartLinkRecord>& getLinkRecords() = 0;

  // ---- What the route script functions read and give a pipe part ----

  // The 8-byte type identifier of the part's template (compared as a whole); 0 until given.
  virtual HRESULT getPartType(ULONGLONG* type) = 0;
  // Gives the part a new catalogue name (getPartName answers it); null empties it.
  virtual HRESULT setPartName(const WCHAR* name) = 0;
  // ---- Parameter lists as the route builder reads and writes them ----

  // The part's parameters (which 0) or its second list (which 1), replacing list.
  // E_INVALIDARG for another which.
  virtual HRESULT getParameters(EntityParamArray& list, int which) = 0;
  // Writes the list's values into the part's parameters (mode 1, and 3 for a template) or
  // into its second list (mode 2): each named parameter replaces the part's last one of
  // that name, or is added. E_INVALIDARG for another mode or a parameter without a name.
  virtual HRESULT setParameters(const EntityParamArray& list, int mode) = 0;
  // Binds the part to the objects (mode 0). A parameter "rPart" in params names the end the
  // first object takes (0 the start, 1 the end; "pntEnd" there moves the part's end point);
  // without one (params may be null) the objects are appended to the links.
  virtual HRESULT setPartReferences(const kyrWorkIDArray& ids, int mode, const EntityParamArray* params) = 0;

protected:
  ~IKyPartObject() = default;
};

// The gear plug-in's name for the same interface.
using IKyParametricPart = IKyPartObject;
