// The host's 3D assembly as the route code sees it: one per open document while the 3D
// site is available. It keeps the route sketches (their points with positions and
// references, their segments, shown and suppressed states) and answers the direction an
// object gives; every other operation answers what the session scripted (success by
// default). Every call is recorded. A document's file keeps its sketches and what the route
// builder left on its parts (DocumentAssembly, SetDocumentAssembly).
#include "HostState.h"

#include <kywin/utf8.h>
#include "PartObject.h"

#include <KyTypHostParts.h>

#include <KyGeCircArc3d.h>
#include <KyRouteAssembly.h>
#include <KyrGeometry.h>
#include <kywin/wholefile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace kytyp::host {
namespace {

// In the ids the assembly gives a point, reference B comes before A: the first added point of the
// run's first sketch, with sketch id 1, gets B 2 and A 3.
struct SketchPoint {
  KyGePoint3d position;
  kyrWorkID refA;
  kyrWorkID refB;
};

// A sketch segment as printed: the route segment's id and its two points.
struct SketchSegment {
  int id = -1;
  int start = -1;
  int end = -1;
};

// What the last syncRouteSketch was handed, as printed: the sizes of the four state arrays
// and the ids of the six change lists (removed, changed, added points, then segments).
struct SyncSummary {
  // These are copies of counts and ids, not of the entries, so the summary stays valid after the
  // caller's snapshot is gone.
  int pointsBefore = 0;
  int pointsAfter = 0;
  int segmentsBefore = 0;
  int segmentsAfter = 0;
  std::vector<int> lists[6];
};

// Replaces what the list held with the entries' ids in array order, so one summary can be filled
// again at each synchronisation. It takes any array whose entries carry m_nId, which covers the
// point and the segment change lists alike.
template <class Array> void ListIds(const Array& entries, std::vector<int>& ids) {
  ids.clear();
  for (int i = 0; i < entries.GetSize(); ++i)
    ids.push_back(entries.GetData()[i].m_nId);
}

// Two sets of geometry live side by side. The points and segments here come from syncRouteSketch,
// updateSketchPoints or a document's file; the read set comes from SetSketchGeometry and goes out
// through readSketchGeometry. Neither updates the other, and DocumentAssembly keeps the first set
// only.
struct Sketch {
  std::map<int, SketchPoint> points; // by route point id
  std::vector<SketchSegment> segments;
  // What readSketchGeometry reads (SetSketchGeometry).
  KyGeMatrix3d readMatrix;
  RoutePointEntryArray readPoints;
  RouteSegmentEntryArray readSegments;
  bool shown = true;
  bool suppressed = false;
  // The last syncRouteSketch's snapshot, as it was handed over.
  SyncSummary lastSync;
  // Stays false for a sketch that was scripted or loaded from a file, so AssemblyLines prints no
  // empty synchronisation for it.
  bool synced = false;
};

// What the route builder leaves on the parts of a document's assembly.
struct Constraint {
  // buildConstraints makes one of these for each route segment it is given; the segment number is
  // that route segment's id, not an index.
  kyrWorkID id;
  kyrWorkID part;
  int segment = -1;
};
// The plane as it was given: a plane made again from its point and normal may round the normal.
struct Cut {
  // The id is what TrimPipeByPlane hands back. Passing it in again with the same tube moves this
  // cut instead of making another.
  kyrWorkID id;
  kyrWorkID tube;
  KyGePoint3d point;
  KyGeVector3d normal;
};
// One fix owns three ids, and UnFixObjects finds it only when all three come back in the order
// they were handed out.
struct Fix {
  kyrWorkID ids[3];
  kyrWorkID first;
  kyrWorkID second;
};
// The two lists of parts run in step: inside[i] is the sub-assembly's own id for parts[i]. Code
// that changes one must change the other to the same length, as getPartInstance and
// linkComponentPart index both with one number.
struct SubAssembly {
  kyrWorkID id;
  std::vector<kyrWorkID> parts;  // the parts of the assembly it gathers
  std::vector<kyrWorkID> inside; // the same parts as seen inside it
  kyrWorkID firstPart;           // linkComponentPart's; null until bound
  std::u16string file;           // the file name its "subasm" text gave
};
// A sub-assembly object given its parts but not made yet: the object is not held (its
// destruction drops the entry), as nothing but its maker holds it until it is made.
struct PendingSubAssembly {
  // The entry lives from SetSubAssemblyParts until MakeSubAssemblies turns it into a SubAssembly,
  // ForgetSubAssembly removes it, or its object goes away. The pointer carries no reference count.
  kyrWorkID id;
  std::vector<kyrWorkID> parts;
  IKyObject* object = nullptr;
};
// Everything here except the pending list goes into the document's image. The two maps are keyed
// by id text, which KeyId turns back into an id when the image is made.
struct Components {
  std::vector<Constraint> constraints;
  std::vector<Cut> cuts;
  std::vector<Fix> fixes;
  std::vector<SubAssembly> subAssemblies;
  std::vector<PendingSubAssembly> pending;
  std::map<std::u16string, std::u16string> names; // setComponentName's, by id text
  std::map<std::u16string, bool> suppressed;      // by part id text
};

// All of it is replaced at once by ResetAssemblies, so state that must outlive a reset has to live
// elsewhere, as the holder registry does.
struct AssemblyState {
  // By the sketch id's text; per document.
  std::map<std::u16string, std::map<std::u16string, Sketch>> sketches;
  // Per document, by its id's text.
  std::map<std::u16string, Components> components;
  // Scripted answers by operation and object id text (empty: any object).
  std::map<std::pair<std::string, std::u16string>, long> answers;
  // The ids handed out in the run's own numbering, and per document (by its id's text) the highest
  // id it holds: one it was opened with, a script named or it was given. A document numbers on
  // past its own ids, never past another's: one opened with ids near the limit leaves the next new
  // document's numbering where it was.
  unsigned idCount = 0;
  std::map<std::u16string, unsigned> lastIds;
};

// The registered component holders; handles count on across resets so that none is given twice.
struct HolderRegistry {
  // Each value is the address of a caller's pointer, not the object itself. MakeSubAssemblies
  // writes through it, so that address must stay valid until the handle is unregistered.
  std::map<LONGLONG, IUnknown**> holders;
  LONGLONG last = 0;
};
// A static inside the function is built at first use, so registration works whenever it is first
// called, even during the start-up of another module.
HolderRegistry& Holders() {
  static HolderRegistry registry;
  return registry;
}

AssemblyState& Assemblies() {
  static AssemblyState state;
  return state;
}

// Ids the assembly hands out (sketches and references): {A55E0000-0000-0000-0000-00000000000N},
// numbered since the last reset so that sessions print the same ids every run.
kyrWorkID NextId() {
  // Takes the next number of the run unless the active document already holds a higher one. With
  // the run at 5 and the document at 3 the id is 6 and both counters become 6. With the document
  // at 9 the id is 10, the document goes to 10 and the run stays at 5, so another new document
  // still gets 6.
  AssemblyState& state = Assemblies();
  const std::optional<kyrWorkID> document = ActiveDocument();
  // With no active document the number comes from the run's count alone. Otherwise the lookup
  // creates the document's entry at zero, which is below any number handed out.
  unsigned* last = document ? &state.lastIds[ArgWorkId(*document)] : nullptr;
  unsigned n = state.idCount + 1;
  if (last && *last >= n)
    n = *last + 1; // past every id the document holds
  else
    state.idCount = n;
  if (last)
    *last = n;
  // The number fills the last four bytes, highest byte first, so that it reads naturally in the
  // text: 258 is 0x0102 and the id ends in 0102.
  GUID guid{0xA55E0000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    guid.Data4[7 - i] = static_cast<BYTE>(n >> (8 * i));
  return kyrWorkID(guid);
}

// The number NextId gave an id, or 0 for an id it did not give.
unsigned IdNumber(const kyrWorkID& id) {
  // The reverse of NextId. Only the GUID is looked at, so an id with a sub-id yields the same
  // number as one without. Zero can stand for a foreign id because numbering starts at 1.
  const GUID& guid = id.id;
  if (guid.Data1 != 0xA55E0000 || guid.Data2 != 0 || guid.Data3 != 0 || guid.Data4[0] != 0 || guid.Data4[1] != 0 ||
      guid.Data4[2] != 0 || guid.Data4[3] != 0)
    return 0;
  unsigned n = 0;
  for (int i = 4; i < 8; ++i)
    n = (n << 8) | guid.Data4[i];
  return n;
}

// An answer set for this very object wins over one set for any object. The optional keeps "nothing
// scripted" apart from a scripted 0, which is a real answer: S_OK for a result, false for a yes or
// no.
std::optional<long> Scripted(const char* operation, const kyrWorkID* object = nullptr) {
  const auto& answers = Assemblies().answers;
  if (object) {
    const auto it = answers.find({operation, ArgWorkId(*object)});
    if (it != answers.end())
      return it->second;
  }
  const auto it = answers.find({operation, u""});
  return it == answers.end() ? std::nullopt : std::optional<long>(it->second);
}

// A scripted success such as S_FALSE passes the FAILED tests of the callers, so most of them still
// do their work and then return it. Those that compare with S_OK stop or leave their outputs empty
// instead.
HRESULT ScriptedResult(const char* operation, HRESULT byDefault, const kyrWorkID* object = nullptr) {
  const std::optional<long> answer = Scripted(operation, object);
  return answer ? static_cast<HRESULT>(*answer) : byDefault;
}
bool ScriptedBool(const char* operation, bool byDefault, const kyrWorkID* object = nullptr) {
  const std::optional<long> answer = Scripted(operation, object);
  return answer ? *answer != 0 : byDefault;
}

// The shortest text that reads back as the number ("20", "0.1").
std::u16string Num(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out. The
  // text does not depend on the locale, which keeps printed sessions alike on every machine.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::u16string(text, result.ptr);
}
std::u16string Pt(const KyGePoint3d& p) { return u"(" + Num(p.x) + u" " + Num(p.y) + u" " + Num(p.z) + u")"; }
std::u16string Vec(const KyGeVector3d& v) { return u"(" + Num(v.x) + u" " + Num(v.y) + u" " + Num(v.z) + u")"; }

// The part of the active document with that id (no reference); null for none or another
// kind of object.
IKyObject* FindPart(const kyrWorkID& id, PartView* view = nullptr) {
  // A caller's view is written only when a part is found; each try fills a view of its own, so a
  // failed one leaves nothing half filled behind.
  if (kyrIsNullWorkID(id))
    return nullptr;
  // The first entry of the id answers at once when it is a live part; only an id held twice
  // needs the walk in document order.
  if (IKyObject* first = FirstActiveObject(id)) {
    PartView seen;
    if (ViewPartObject(first, seen)) {
      if (view)
        *view = std::move(seen);
      return first;
    }
  }
  // Reached when the first object under the id is missing or is no part: a later object may carry
  // the same id and be one.
  for (const auto& [objectId, object] : ActiveDocumentObjects()) {
    PartView seen;
    if (objectId == id && ViewPartObject(object, seen)) {
      if (view)
        *view = std::move(seen);
      return object;
    }
  }
  return nullptr;
}

// Gives the parts' state of the document active at this moment, creating an empty entry on first
// use. Null means no document is open or the 3D site is off, and the operations answer E_FAIL for
// it. An empty entry adds nothing to the document's image.
Components* ActiveComponents() {
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!document || !GetState().setup.site3dAvailable)
    return nullptr;
  return &Assemblies().components[ArgWorkId(*document)];
}

// The pointer leads into a vector, so it must not be kept across anything that adds or removes a
// sub-assembly.
SubAssembly* FindSubAssembly(Components& components, const kyrWorkID& id) {
  for (SubAssembly& sub : components.subAssemblies)
    if (sub.id == id)
      return &sub;
  return nullptr;
}

// A part or a sub-assembly the assembly holds.
bool IsComponent(Components& components, const kyrWorkID& id) {
  // FindPart searches the active document, so the components passed in must be that document's
  // too, as ActiveComponents gives them.
  return FindPart(id) || FindSubAssembly(components, id);
}

// A part as a sub-assembly sees it (what a tube is fixed to beside an assembled bend).
bool IsInsidePart(Components& components, const kyrWorkID& id) {
  // These ids name no object of the document, so FindPart would not find them; they exist only in
  // the inside lists.
  for (const SubAssembly& sub : components.subAssemblies)
    if (std::find(sub.inside.begin(), sub.inside.end(), id) != sub.inside.end())
      return true;
  return false;
}

std::u16string IdList(const kyrWorkIDArray& ids) {
  std::u16string list = u"[";
  for (int i = 0; i < ids.GetSize(); ++i)
    list += (i ? u" " : u"") + ArgWorkId(ids[i]);
  return list + u"]";
}

// The object keeps just its document's id text, and all state lives in Assemblies(), so several
// objects for one document see the same sketches. Sketches are looked up under that stored
// document, while parts and new ids go by the document active at the call. The usual order in a
// method is to record the call, ask the script, then check and change state.
class Assembly final : public Counted<IKy3dAssembly, &IID_IKy3dAssembly> {
public:
  explicit Assembly(const kyrWorkID& document) : m_document(ArgWorkId(document)) {}

  bool isRoutingDocument(IUnknown* document) override {
    Record("IKy3dAssembly::isRoutingDocument", {ArgPointer(document)});
    // The script is asked without an object, so the answer is the same whichever document is
    // passed.
    return ScriptedBool("isRoutingDocument", true);
  }
  // The block is recorded by address only and is never written, even when the answer is a success.
  HRESULT getObjectBoundingBlock(const kyrWorkID& object, kyrBoundBlock* block) override {
    Record("IKy3dAssembly::getObjectBoundingBlock", {CallArg::WorkId(object), ArgPointer(block)});
    return ScriptedResult("getObjectBoundingBlock", S_OK, &object);
  }
  // The direction an object gives: that of its first parameter that is a point with a
  // direction (a workplane, an axis), as a unit vector. E_FAIL, direction untouched, for an
  // object the active document does not hold or one that gives none (no such parameter, or
  // one of no length); a scripted failure is answered as it stands.
  HRESULT getObjectDirection(const kyrWorkID& object, KyGeVector3d* direction) override {
    Record("IKy3dAssembly::getObjectDirection", {CallArg::WorkId(object), ArgPointer(direction)});
    // Only a scripted failure cuts the work short; a scripted success is dropped and the object's
    // own data decides the result.
    const HRESULT scripted = ScriptedResult("getObjectDirection", S_OK, &object);
    if (FAILED(scripted))
      return scripted;
    if (!direction)
      return E_POINTER;
    const std::optional<EntityImage> image = kyrIsNullWorkID(object) ? std::nullopt : HostObjectImage(object);
    if (!image)
      return E_FAIL;
    // The first parameter of the right type settles the answer. If its vector has no usable length
    // the method fails at once and does not look for a later one. A vector of (0 3 4) has length 5
    // and gives (0 0.6 0.8).
    for (const ParamImage& param : image->params) {
      if (param.type != KYRPARAM_POINT_DIRECTION)
        continue;
      const KyGeVector3d given(param.vector[0], param.vector[1], param.vector[2]);
      const double length = given.length();
      // The comparison is negated so that a length that is not a number fails as well; the second
      // test catches an infinite one, for which the scaling would give no direction.
      if (!(length > 1e-12) || !std::isfinite(length))
        return E_FAIL;
      *direction = given * (1.0 / length);
      return S_OK;
    }
    return E_FAIL;
  }
  // A header without a sketch, or whose sketch is gone, gets a new one. Each after-entry
  // flagged as added gets two new references (B, then A); the sketch then holds the after
  // arrays and keeps the whole snapshot for printing.
  HRESULT syncRouteSketch(HWND parent, const KyGeMatrix3d& /*routeToWorld*/, RouteSketchSnapshot& snapshot,
                          RouteHeader& header, const WCHAR* caption) override {
    // Recorded before anything changes, so the sketch id in the record is the one the caller came
    // with, null for a route that has no sketch yet.
    Record("IKy3dAssembly::syncRouteSketch",
           {ArgPointer(parent), ArgInt(snapshot.m_pointsBefore.GetSize()), ArgInt(snapshot.m_pointsAfter.GetSize()),
            ArgInt(snapshot.m_segmentsBefore.GetSize()), ArgInt(snapshot.m_segmentsAfter.GetSize()),
            CallArg::WorkId(header.m_idSketch), ArgText(caption)});
    // Asked before the header and snapshot are touched: a scripted failure hands out no ids and
    // leaves the earlier sketch as it was.
    const HRESULT scripted = ScriptedResult("syncRouteSketch", S_OK);
    if (FAILED(scripted))
      return scripted;
    auto& sketches = Sketches();
    // The new id goes back to the caller through the header, and the lookup that follows creates
    // the sketch under it. A header that names a known sketch keeps its id.
    if (kyrIsNullWorkID(header.m_idSketch) || !sketches.count(ArgWorkId(header.m_idSketch)))
      header.m_idSketch = NextId();
    Sketch& sketch = sketches[ArgWorkId(header.m_idSketch)];
    // The points are made again from the after array; the nodes of the points the sketch had
    // are used again (a long route would otherwise give back and ask for every one).
    std::map<int, SketchPoint> had;
    // After the swap the sketch has no points and the old ones wait in the local map. Those the
    // after array does not name are freed with that map, which is how removed points disappear
    // without the removed list being read.
    had.swap(sketch.points);
    for (int i = 0; i < snapshot.m_pointsAfter.GetSize(); ++i) {
      RoutePointEntry& entry = snapshot.m_pointsAfter.GetData()[i];
      // The references are written into the caller's snapshot as well as the sketch. An entry
      // without the flag must already carry its references, because they are stored as they stand.
      if (entry.m_nFlags & KYRSKETCH_ENTRY_ADDED) {
        entry.m_idRefB = NextId();
        entry.m_idRefA = NextId();
      }
      const SketchPoint point{entry.m_position, entry.m_idRefA, entry.m_idRefB};
      // Taking the node out of the map leaves an empty handle when the id was not there. An id
      // listed twice finds its node only the first time; the second time it overwrites the stored
      // point, so the last entry wins.
      auto node = had.extract(entry.m_nId);
      if (node) {
        // The end position is only a hint: ids in rising order go in without a search, and any
        // other order still lands in the right place.
        const auto at = sketch.points.insert(sketch.points.end(), std::move(node));
        at->second = point;
      } else {
        sketch.points.insert_or_assign(sketch.points.end(), entry.m_nId, point);
      }
    }
    sketch.segments.clear();
    sketch.segments.reserve(static_cast<size_t>(snapshot.m_segmentsAfter.GetSize()));
    for (int i = 0; i < snapshot.m_segmentsAfter.GetSize(); ++i) {
      RouteSegmentEntry& entry = snapshot.m_segmentsAfter.GetData()[i];
      // A segment's references go back to the caller but are not kept in the sketch. They still
      // use up numbers, so the highest id a document has handed out can be above any it stores.
      if (entry.m_nFlags & KYRSKETCH_ENTRY_ADDED) {
        entry.m_idRefB = NextId();
        entry.m_idRefA = NextId();
      }
      sketch.segments.push_back(SketchSegment{entry.m_nId, entry.m_nStart, entry.m_nEnd});
    }
    // Taken after the references were given out, and overwriting the earlier summary, so only the
    // latest synchronisation can be printed.
    SyncSummary& last = sketch.lastSync;
    last.pointsBefore = snapshot.m_pointsBefore.GetSize();
    last.pointsAfter = snapshot.m_pointsAfter.GetSize();
    last.segmentsBefore = snapshot.m_segmentsBefore.GetSize();
    last.segmentsAfter = snapshot.m_segmentsAfter.GetSize();
    // The order of these six lists is fixed by position, removed, changed, added for points and
    // then for segments; SyncLines reads them by the same numbers.
    ListIds(snapshot.m_removedPoints, last.lists[0]);
    ListIds(snapshot.m_changedPoints, last.lists[1]);
    ListIds(snapshot.m_addedPoints, last.lists[2]);
    ListIds(snapshot.m_removedSegments, last.lists[3]);
    ListIds(snapshot.m_changedSegments, last.lists[4]);
    ListIds(snapshot.m_addedSegments, last.lists[5]);
    sketch.synced = true;
    return scripted;
  }
  // Without a script the answer is the truth about the stored sketches. A scripted one wins even
  // against an existing sketch.
  bool sketchExists(const kyrWorkID& sketch) override {
    Record("IKy3dAssembly::sketchExists", {CallArg::WorkId(sketch)});
    return ScriptedBool("sketchExists", Find(sketch) != nullptr, &sketch);
  }
  // Nothing is built here and the object list stays as the caller passed it; only its size is
  // recorded. The script can be set for the element's part.
  HRESULT updateElementParts(const RouteElement& element, const RouteHeader& header,
                             const RouteSegmentEntryArray& segments, kyrWorkIDArray& objects) override {
    Record("IKy3dAssembly::updateElementParts",
           {CallArg::WorkId(element.m_part.m_idObject), CallArg::WorkId(header.m_idSketch), ArgInt(segments.GetSize()),
            ArgInt(objects.GetSize())});
    return ScriptedResult("updateElementParts", S_OK, &element.m_part.m_idObject);
  }
  // Like updateElementParts it leaves the object list alone, and it looks up its answer by the
  // part link.
  HRESULT updatePartLinkParts(const kyrWorkID& partLink, const RouteHeader& header,
                              const RouteSegmentEntry& firstSegment, const RouteSegmentEntry& lastSegment,
                              const RoutePointEntry& firstPoint, const RoutePointEntry& lastPoint,
                              kyrWorkIDArray& objects) override {
    Record("IKy3dAssembly::updatePartLinkParts",
           {CallArg::WorkId(partLink), CallArg::WorkId(header.m_idSketch), ArgInt(firstSegment.m_nId),
            ArgInt(lastSegment.m_nId), ArgInt(firstPoint.m_nId), ArgInt(lastPoint.m_nId), ArgInt(objects.GetSize())});
    return ScriptedResult("updatePartLinkParts", S_OK, &partLink);
  }
  HRESULT updateSketchPoints(const kyrWorkID& sketchId, RoutePointEntryArray& points, int* count) override {
    Record("IKy3dAssembly::updateSketchPoints",
           {CallArg::WorkId(sketchId), ArgInt(points.GetSize()), ArgPointer(count)});
    const HRESULT scripted = ScriptedResult("updateSketchPoints", S_OK, &sketchId);
    if (FAILED(scripted))
      return scripted;
    Sketch* sketch = Find(sketchId);
    if (!sketch)
      return E_INVALIDARG;
    // Counts the points whose position was taken over. A point the sketch does not hold is added
    // and counted too, so a first update of an empty sketch reports every point it adds.
    int moved = 0;
    for (int i = 0; i < points.GetSize(); ++i) {
      RoutePointEntry& entry = points.GetData()[i];
      const auto it = sketch->points.find(entry.m_nId);
      // A point within 1e-9 of its stored place is left alone altogether: its references, its
      // flags and the count do not change. One that is 2e-9 away counts as moved.
      if (it != sketch->points.end() && it->second.position.distanceTo(entry.m_position) <= 1e-9)
        continue;
      // New references are made only when both are missing; an entry that has one of them keeps
      // the pair as it is.
      if (kyrIsNullWorkID(entry.m_idRefA) && kyrIsNullWorkID(entry.m_idRefB)) {
        entry.m_idRefB = NextId();
        entry.m_idRefA = NextId();
      }
      sketch->points[entry.m_nId] = SketchPoint{entry.m_position, entry.m_idRefA, entry.m_idRefB};
      // The flag is added to those already set. It is not cleared on entries that did not move, so
      // a caller that uses the array again must clear it first.
      entry.m_nFlags |= KYRROUTE_ENTRY_MOVED;
      ++moved;
    }
    // Written only when the update went through; on a failure the caller's count keeps its old
    // value.
    if (count)
      *count = moved;
    return scripted;
  }
  bool isObjectCurrent(const kyrWorkID& object) override {
    Record("IKy3dAssembly::isObjectCurrent", {CallArg::WorkId(object)});
    return ScriptedBool("isObjectCurrent", true, &object);
  }
  HRESULT suppressRouteFittings(const RouteHeader& header, const kyrWorkIDArray& elementObjects,
                                const kyrWorkIDArray& partLinkObjects, bool suppress) override {
    Record("IKy3dAssembly::suppressRouteFittings",
           {CallArg::WorkId(header.m_idSketch), ArgInt(elementObjects.GetSize()), ArgInt(partLinkObjects.GetSize()),
            ArgInt(suppress)});
    // The script is asked without an object here, so only an answer set for any object applies.
    // The matching question, areFittingsSuppressed, is asked by the sketch id.
    const HRESULT scripted = ScriptedResult("suppressRouteFittings", S_OK);
    if (FAILED(scripted))
      return scripted;
    Sketch* sketch = Find(header.m_idSketch);
    if (!sketch)
      return E_INVALIDARG;
    // The state belongs to the sketch as a whole; the two object lists are recorded by size and
    // not changed.
    sketch->suppressed = suppress;
    return scripted;
  }
  bool areFittingsSuppressed(const RouteHeader& header) override {
    Record("IKy3dAssembly::areFittingsSuppressed", {CallArg::WorkId(header.m_idSketch)});
    // A sketch that is not there answers false rather than an error, unless the script says
    // otherwise.
    const Sketch* sketch = Find(header.m_idSketch);
    return ScriptedBool("areFittingsSuppressed", sketch && sketch->suppressed, &header.m_idSketch);
  }
  HRESULT setSketchShown(const RouteHeader& header, bool shown) override {
    Record("IKy3dAssembly::setSketchShown", {CallArg::WorkId(header.m_idSketch), ArgInt(shown)});
    const HRESULT scripted = ScriptedResult("setSketchShown", S_OK);
    if (FAILED(scripted))
      return scripted;
    // Showing or hiding needs an existing sketch: an unknown one gives E_INVALIDARG and is not
    // created.
    Sketch* sketch = Find(header.m_idSketch);
    if (!sketch)
      return E_INVALIDARG;
    sketch->shown = shown;
    return scripted;
  }
  bool isSketchShown(const RouteHeader& header) override {
    Record("IKy3dAssembly::isSketchShown", {CallArg::WorkId(header.m_idSketch)});
    const Sketch* sketch = Find(header.m_idSketch);
    // A new sketch starts as shown, so this is true for a sketch until setSketchShown hides it,
    // and false for an unknown one.
    return ScriptedBool("isSketchShown", sketch && sketch->shown, &header.m_idSketch);
  }
  HRESULT queryObjectInterface(const kyrWorkID& object, REFIID iid, void** out) override {
    Record("IKy3dAssembly::queryObjectInterface", {CallArg::WorkId(object), ArgGuid(iid), ArgPointer(out)});
    // Cleared before the answer is chosen, so the caller never sees an old pointer, whatever
    // result comes back.
    if (out)
      *out = nullptr;
    // The stand-in holds no assembly objects: a scripted success still hands out nothing.
    return ScriptedResult("queryObjectInterface", E_NOINTERFACE, &object);
  }
  HRESULT readSketchGeometry(const kyrWorkID& sketchObject, KyGeMatrix3d* matrix, RoutePointEntryArray& points,
                             RouteSegmentEntryArray& segments, KyrStringW* text) override {
    Record("IKy3dAssembly::readSketchGeometry", {CallArg::WorkId(sketchObject)});
    // All outputs are reset first, so on a failure or an unknown sketch the caller gets the
    // identity matrix, empty arrays and empty text instead of what was left from an earlier call.
    if (matrix)
      matrix->setToIdentity();
    points.RemoveAll();
    segments.RemoveAll();
    if (text)
      text->Empty();
    const HRESULT scripted = ScriptedResult("readSketchGeometry", S_OK, &sketchObject);
    // Only a plain S_OK brings the geometry. A scripted S_FALSE succeeds with everything empty,
    // which lets a session try a sketch that reads as nothing.
    if (const Sketch* sketch = Find(sketchObject); sketch && scripted == S_OK) {
      if (matrix)
        *matrix = sketch->readMatrix;
      points.Append(sketch->readPoints);
      segments.Append(sketch->readSegments);
    }
    return scripted;
  }

  // ---- The route builder's parts ----

  HRESULT buildConstraints(const RouteElement& element, const RouteHeader& header,
                           const RouteSegmentEntryArray& segments, kyrWorkIDArray& constraints) override {
    Record("IKy3dAssembly::buildConstraints",
           {CallArg::WorkId(element.m_part.m_idObject), CallArg::WorkId(header.m_idSketch), ArgInt(segments.GetSize()),
            ArgInt(constraints.GetSize())});
    const HRESULT scripted = ScriptedResult("buildConstraints", S_OK, &element.m_part.m_idObject);
    // Any answer other than S_OK ends the call, S_FALSE included, before a constraint is made.
    if (scripted != S_OK)
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    if (!FindPart(element.m_part.m_idObject))
      return E_INVALIDARG;
    // One constraint and one new id per segment, in the order of the array. The ids are appended,
    // so what the caller's array already held stays in front.
    for (int i = 0; i < segments.GetSize(); ++i) {
      const Constraint constraint{NextId(), element.m_part.m_idObject, segments.GetData()[i].m_nId};
      components->constraints.push_back(constraint);
      constraints.Add(constraint.id);
    }
    return S_OK;
  }
  HRESULT notifyRoutePart(const kyrWorkIDArray& ids) override {
    Record("IKy3dAssembly::notifyRoutePart", {IdList(ids)});
    const HRESULT scripted = ScriptedResult("notifyRoutePart", S_OK);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    // Remembered rather than returned at once, so one unknown id does not keep the others from
    // being handled. For a constraint, an unknown id and a part, the constraint and all the part's
    // constraints are removed and the answer is E_INVALIDARG.
    bool unknown = false;
    for (int i = 0; i < ids.GetSize(); ++i) {
      // The id may be a constraint's, which removes that one, or a part's, which removes every
      // constraint on the part.
      const kyrWorkID& id = ids[i];
      auto& list = components->constraints;
      const auto before = list.size();
      list.erase(
          std::remove_if(list.begin(), list.end(), [&](const Constraint& c) { return c.id == id || c.part == id; }),
          list.end());
      // A part without constraints is known all the same.
      if (list.size() == before && !IsComponent(*components, id))
        unknown = true;
    }
    return unknown ? E_INVALIDARG : scripted;
  }
  HRESULT getComponentParts(const kyrWorkID& subAssembly, kyrWorkIDArray& ids) override {
    Record("IKy3dAssembly::getComponentParts", {CallArg::WorkId(subAssembly)});
    // Emptied before the script is asked, so a failure leaves no ids from an earlier call.
    ids.RemoveAll();
    const HRESULT scripted = ScriptedResult("getComponentParts", S_OK, &subAssembly);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    const SubAssembly* sub = FindSubAssembly(*components, subAssembly);
    if (!sub)
      return E_INVALIDARG;
    // The list holds the ids as seen inside the sub-assembly, not the assembly's own part ids, and
    // the sub-assembly itself comes last: two parts give three ids. getPartInstance leads from an
    // inside id back to the part.
    for (const kyrWorkID& inside : sub->inside)
      ids.Add(inside);
    // A scripted S_FALSE answers as a host that lists the parts only.
    if (scripted != S_FALSE)
      ids.Add(sub->id);
    return scripted;
  }
  HRESULT getPartInstance(const kyrWorkID& part, kyrWorkID* instance) override {
    Record("IKy3dAssembly::getPartInstance", {CallArg::WorkId(part)});
    if (!instance)
      return E_POINTER;
    const HRESULT scripted = ScriptedResult("getPartInstance", S_OK, &part);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    // A part or sub-assembly of the assembly is its own instance; only an id from inside a
    // sub-assembly needs translating.
    if (IsComponent(*components, part)) {
      *instance = part;
      return scripted;
    }
    // Finds the inside id and answers the assembly's part at the same index, which relies on both
    // lists having one length.
    for (const SubAssembly& sub : components->subAssemblies)
      for (size_t i = 0; i < sub.inside.size(); ++i)
        if (sub.inside[i] == part) {
          *instance = sub.parts[i];
          return scripted;
        }
    return E_INVALIDARG;
  }
  HRESULT setComponentName(const kyrWorkID& id, const WCHAR* name) override {
    Record("IKy3dAssembly::setComponentName", {CallArg::WorkId(id), ArgText(name)});
    const HRESULT scripted = ScriptedResult("setComponentName", S_OK, &id);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    if (!IsComponent(*components, id))
      return E_INVALIDARG;
    // A null name is stored as an empty one. That is still a name: the printed line then shows
    // empty quotes instead of the part's own name.
    components->names[ArgWorkId(id)] = name ? std::u16string(name) : std::u16string();
    return scripted;
  }
  HRESULT linkComponentPart(const kyrWorkID& firstPart, const kyrWorkID& subAssembly) override {
    Record("IKy3dAssembly::linkComponentPart", {CallArg::WorkId(firstPart), CallArg::WorkId(subAssembly)});
    const HRESULT scripted = ScriptedResult("linkComponentPart", S_OK, &subAssembly);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    SubAssembly* sub = FindSubAssembly(*components, subAssembly);
    if (!sub)
      return E_INVALIDARG;
    // The first part is named as the sub-assembly sees it or as the assembly does.
    for (size_t i = 0; i < sub->parts.size(); ++i)
      if (sub->parts[i] == firstPart || sub->inside[i] == firstPart) {
        // Whichever of the two ids the caller used, the assembly's own part id is stored, so the
        // printed first part does not depend on the caller's view.
        sub->firstPart = sub->parts[i];
        return scripted;
      }
    return E_INVALIDARG;
  }
  HRESULT FixObjects(const kyrWorkID& first, const kyrWorkID& second, kyrWorkIDArray& ids) override {
    Record("IKy3dAssembly::FixObjects", {CallArg::WorkId(first), CallArg::WorkId(second)});
    ids.RemoveAll();
    const HRESULT scripted = ScriptedResult("FixObjects", S_OK, &first);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    // Wider than IsComponent: a tube may also be fixed to a part as a sub-assembly sees it, whose
    // id is neither a part nor a sub-assembly of the document.
    const auto fixable = [&](const kyrWorkID& id) {
      return IsComponent(*components, id) || IsInsidePart(*components, id);
    };
    // Checked before any number is taken, so a refused fix leaves the numbering where it was. An
    // object cannot be fixed to itself.
    if (!fixable(first) || !fixable(second) || first == second)
      return E_INVALIDARG;
    Fix fix;
    // The same three ids go into the record and to the caller in one order; the caller must keep
    // that order to undo the fix.
    for (kyrWorkID& id : fix.ids) {
      id = NextId();
      ids.Add(id);
    }
    fix.first = first;
    fix.second = second;
    components->fixes.push_back(fix);
    return scripted;
  }
  HRESULT UnFixObjects(const kyrWorkIDArray& ids) override {
    Record("IKy3dAssembly::UnFixObjects", {IdList(ids)});
    const HRESULT scripted = ScriptedResult("UnFixObjects", S_OK);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    // A fix is undone as a whole. Any other number of ids is refused, and because of this test the
    // three indexes below stay within the array.
    if (ids.GetSize() != 3)
      return E_INVALIDARG;
    auto& fixes = components->fixes;
    for (auto it = fixes.begin(); it != fixes.end(); ++it)
      if (it->ids[0] == ids[0] && it->ids[1] == ids[1] && it->ids[2] == ids[2]) {
        fixes.erase(it);
        return scripted;
      }
    return E_INVALIDARG;
  }
  HRESULT TrimPipeByPlane(const kyrWorkID& tube, const kyrWorkID& cut, const KyGePlane& plane,
                          kyrWorkID* newCut) override {
    Record("IKy3dAssembly::TrimPipeByPlane",
           {CallArg::WorkId(tube), CallArg::WorkId(cut), Pt(plane.pointOnPlane()) + u" " + Vec(plane.normal())});
    // The call is recorded even when there is nowhere to put the new id, and only then refused.
    if (!newCut)
      return E_POINTER;
    const HRESULT scripted = ScriptedResult("TrimPipeByPlane", S_OK, &tube);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    if (!FindPart(tube))
      return E_INVALIDARG;
    // A given cut id means "move this cut". It must exist and belong to the same tube; otherwise
    // the call fails and does not fall back to making a new one.
    if (!kyrIsNullWorkID(cut)) {
      for (Cut& known : components->cuts)
        if (known.id == cut && known.tube == tube) {
          known.point = plane.pointOnPlane();
          known.normal = plane.normal();
          *newCut = cut;
          return scripted;
        }
      return E_INVALIDARG;
    }
    // A null cut id makes a new cut, so one tube can carry several, each with its own id.
    const Cut made{NextId(), tube, plane.pointOnPlane(), plane.normal()};
    components->cuts.push_back(made);
    *newCut = made.id;
    return scripted;
  }
  HRESULT UnTrimPipeByPlane(const kyrWorkID& cut) override {
    Record("IKy3dAssembly::UnTrimPipeByPlane", {CallArg::WorkId(cut)});
    const HRESULT scripted = ScriptedResult("UnTrimPipeByPlane", S_OK, &cut);
    if (FAILED(scripted))
      return scripted;
    Components* components = ActiveComponents();
    if (!components)
      return E_FAIL;
    // The id alone identifies a cut here; the tube is not asked for.
    auto& cuts = components->cuts;
    for (auto it = cuts.begin(); it != cuts.end(); ++it)
      if (it->id == cut) {
        cuts.erase(it);
        return scripted;
      }
    return E_INVALIDARG;
  }
  HRESULT findTubeAtPoint(const PartLinkRecord& link, const KyGePoint3d& point, const KyGeLineSeg3d& line,
                          kyrWorkIDArray& objects, KyrArray<KyGePoint3d>& points) override {
    Record("IKy3dAssembly::findTubeAtPoint",
           {CallArg::WorkId(link.m_idTube), Pt(point), Pt(line.startPoint()) + u"-" + Pt(line.endPoint())});
    // Both outputs start empty and are filled in pairs, so points[i] always belongs to objects[i].
    objects.RemoveAll();
    points.RemoveAll();
    const HRESULT scripted = ScriptedResult("findTubeAtPoint", S_OK, &link.m_idTube);
    if (FAILED(scripted))
      return scripted;
    if (!ActiveComponents())
      return E_FAIL;
    constexpr double kTolerance = 1e-4;
    // The point must lie on the given line within the tolerance, or the question itself is wrong
    // and gets E_INVALIDARG. That is different from finding no tube, which is S_FALSE.
    if (DistanceToSegment(point, line.startPoint(), line.endPoint()) > kTolerance)
      return E_INVALIDARG;
    std::vector<std::pair<kyrWorkID, PartView>> tubes;
    PartView linked;
    // The link's own tube goes in first, so it leads the result when it matches. If it is not
    // found, the search goes on with the other parts.
    if (FindPart(link.m_idTube, &linked))
      tubes.emplace_back(link.m_idTube, linked);
    for (const auto& [id, object] : ActiveDocumentObjects()) {
      PartView view;
      // The link's tube is skipped here, as it is already in the list and would otherwise be
      // reported twice.
      if (id != link.m_idTube && ViewPartObject(object, view))
        tubes.emplace_back(id, std::move(view));
    }
    for (const auto& [id, view] : tubes) {
      // A part without an end has no length to test against, so it can never match.
      if (!view.end)
        continue;
      if (DistanceToSegment(point, view.origin, *view.end) <= kTolerance) {
        objects.Add(id);
        // The point reported is the nearest one on the tube's line from origin to end, not the
        // point asked about; the two can be up to the tolerance apart.
        points.Add(ClosestOnSegment(point, view.origin, *view.end));
      }
    }
    return objects.GetSize() > 0 ? scripted : S_FALSE;
  }

private:
  // Private, so the object cannot be put on the stack or deleted through a pointer to this class;
  // it lives by its reference count.
  ~Assembly() override = default;

  // Projects the point on the line and holds the result between the ends. On a segment from (0 0
  // 0) to (10 0 0), the point (4 3 0) gives t 0.4 and (4 0 0), while (12 1 0) gives t 1.2, held to
  // 1, and so the end (10 0 0).
  static KyGePoint3d ClosestOnSegment(const KyGePoint3d& p, const KyGePoint3d& a, const KyGePoint3d& b) {
    const KyGeVector3d ab = b - a;
    const double length2 = ab.dotProduct(ab);
    // A segment of no length would divide by zero; its one point is the answer.
    if (length2 <= 0.0)
      return a;
    const double t = std::clamp((p - a).dotProduct(ab) / length2, 0.0, 1.0);
    return a + ab * t;
  }
  static double DistanceToSegment(const KyGePoint3d& p, const KyGePoint3d& a, const KyGePoint3d& b) {
    return p.distanceTo(ClosestOnSegment(p, a, b));
  }

  std::map<std::u16string, Sketch>& Sketches() { return Assemblies().sketches[m_document]; }
  // The pointer leads into a map node, so it stays valid while other sketches are added. It is
  // null for an unknown sketch, and no sketch is created by asking.
  Sketch* Find(const kyrWorkID& sketch) {
    auto& sketches = Sketches();
    const auto it = sketches.find(ArgWorkId(sketch));
    return it == sketches.end() ? nullptr : &it->second;
  }

  std::u16string m_document;
};

} // namespace

HRESULT GetActiveAssembly(IUnknown** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // Each call makes a new object bound to the document active now. It keeps its sketches' document
  // after another one becomes active.
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!GetState().setup.site3dAvailable || !document)
    return E_FAIL;
  *out = static_cast<IKy3dAssembly*>(new Assembly(*document));
  return S_OK;
}

// Drops sketches, parts, scripted answers and numbering, so the next id is number 1 again.
// Registered holders stay, as their owners still have the handles.
void ResetAssemblies() { Assemblies() = AssemblyState(); }

// Shares the one numbering with sketches, references, cuts and the rest, so an id from here never
// equals one of those in the same run of the document. The number is used up even if the caller
// drops the id.
kyrWorkID NewAssemblyId() { return NextId(); }

namespace {

// The id whose text (ArgWorkId's "{GUID}" or "{GUID}:N") keys the assembly's maps.
kyrWorkID KeyId(const std::u16string& key) {
  // A key of "{GUID}:12" gives the GUID up to the brace and sub-id 12. Text without a closing
  // brace, or with a GUID that cannot be read, gives the null id.
  kyrWorkID id;
  const size_t close = key.find(u'}');
  if (close == std::u16string::npos || !id.fromString(key.substr(0, close + 1).c_str()))
    return kyrWorkID();
  if (close + 2 < key.size() && key[close + 1] == u':') {
    // The number parser takes plain characters only, so the digits are narrowed first. If they
    // cannot be read the sub-id stays -1.
    const std::string digits(key.begin() + static_cast<std::ptrdiff_t>(close + 2), key.end());
    LONG subId = -1;
    std::from_chars(digits.data(), digits.data() + digits.size(), subId);
    id.subId = subId;
  }
  return id;
}

// Every id of the image that the assembly may have numbered (IdNumber tells which it did).
template <class F> void ForEachAssemblyId(const AssemblyImage& image, F&& each) {
  // A new id field in the image must be visited here too. SetDocumentAssembly relies on this walk
  // to number past every stored id, and AssemblyImageFault relies on it to check the limit.
  for (const AssemblySketchImage& stored : image.sketches) {
    each(stored.id);
    for (const AssemblySketchPoint& point : stored.points) {
      each(point.refA);
      each(point.refB);
    }
  }
  for (const AssemblyConstraintImage& constraint : image.constraints) {
    each(constraint.id);
    each(constraint.part);
  }
  for (const AssemblyCutImage& cut : image.cuts) {
    each(cut.id);
    each(cut.tube);
  }
  for (const AssemblyFixImage& fix : image.fixes) {
    for (const kyrWorkID& id : fix.ids)
      each(id);
    each(fix.first);
    each(fix.second);
  }
  for (const AssemblySubAssemblyImage& sub : image.subAssemblies) {
    each(sub.id);
    each(sub.firstPart);
    for (const auto& [part, inside] : sub.parts) {
      each(part);
      each(inside);
    }
  }
  for (const auto& [id, name] : image.names)
    each(id);
  for (const auto& [id, suppressed] : image.suppressed)
    each(id);
}

} // namespace

AssemblyImage DocumentAssembly(const kyrWorkID& document) {
  AssemblyImage image;
  const std::u16string key = ArgWorkId(document);
  const AssemblyState& state = Assemblies();
  // Looked up with find, not with the index operator, so making the image of a document adds
  // nothing to the state.
  if (const auto found = state.sketches.find(key); found != state.sketches.end())
    for (const auto& [id, sketch] : found->second) {
      AssemblySketchImage stored;
      // The maps hold ids as text, so the id is read back from the key; the same is done for names
      // and suppressed states.
      stored.id = KeyId(id);
      stored.shown = sketch.shown;
      stored.suppressed = sketch.suppressed;
      for (const auto& [pointId, point] : sketch.points)
        stored.points.push_back(
            {pointId, {point.position.x, point.position.y, point.position.z}, point.refA, point.refB});
      for (const SketchSegment& segment : sketch.segments)
        stored.segments.push_back({segment.id, segment.start, segment.end});
      image.sketches.push_back(std::move(stored));
    }
  if (const auto found = state.components.find(key); found != state.components.end()) {
    const Components& components = found->second;
    for (const Constraint& constraint : components.constraints)
      image.constraints.push_back({constraint.id, constraint.part, constraint.segment});
    for (const Cut& cut : components.cuts)
      image.cuts.push_back(
          {cut.id, cut.tube, {cut.point.x, cut.point.y, cut.point.z}, {cut.normal.x, cut.normal.y, cut.normal.z}});
    for (const Fix& fix : components.fixes)
      image.fixes.push_back({{fix.ids[0], fix.ids[1], fix.ids[2]}, fix.first, fix.second});
    for (const SubAssembly& sub : components.subAssemblies) {
      AssemblySubAssemblyImage stored{sub.id, {}, sub.firstPart, sub.file};
      // The two lists are stored as pairs, so the file cannot hold one longer than the other.
      for (size_t i = 0; i < sub.parts.size(); ++i)
        stored.parts.emplace_back(sub.parts[i], sub.inside[i]);
      image.subAssemblies.push_back(std::move(stored));
    }
    for (const auto& [id, name] : components.names)
      image.names.emplace_back(KeyId(id), name);
    for (const auto& [id, suppressed] : components.suppressed)
      image.suppressed.emplace_back(KeyId(id), suppressed);
  }
  // A document without an assembly of its own keeps no numbering.
  if (image != AssemblyImage()) {
    const auto last = state.lastIds.find(key);
    // The higher of the run's count and the document's own: with 12 and 9 the file records 12. It
    // also covers ids that were handed out but are not stored, such as segment references, which
    // the stored ids alone would not show.
    image.lastId = std::max(state.idCount, last == state.lastIds.end() ? 0u : last->second);
  }
  return image;
}

bool SetDocumentAssembly(const kyrWorkID& document, const AssemblyImage& image) {
  // Checked before anything is changed, so a refused image leaves the document's present sketches
  // and parts in place.
  if (!AssemblyImageFault(image).empty())
    return false;
  const std::u16string key = ArgWorkId(document);
  AssemblyState& state = Assemblies();
  // The new state is built in local maps first and moved in at the end, where it replaces the old
  // as a whole rather than mixing with it.
  std::map<std::u16string, Sketch> sketches;
  for (const AssemblySketchImage& stored : image.sketches) {
    // Only the stored fields are set. The read geometry and the last synchronisation start empty,
    // as the image has no place for them.
    Sketch& sketch = sketches[ArgWorkId(stored.id)];
    sketch.shown = stored.shown;
    sketch.suppressed = stored.suppressed;
    for (const AssemblySketchPoint& point : stored.points)
      sketch.points[point.id] =
          SketchPoint{KyGePoint3d(point.position[0], point.position[1], point.position[2]), point.refA, point.refB};
    for (const AssemblySketchSegment& segment : stored.segments)
      sketch.segments.push_back({segment.id, segment.start, segment.end});
  }
  Components components;
  for (const AssemblyConstraintImage& constraint : image.constraints)
    components.constraints.push_back({constraint.id, constraint.part, constraint.segment});
  for (const AssemblyCutImage& cut : image.cuts)
    components.cuts.push_back({cut.id, cut.tube, KyGePoint3d(cut.point[0], cut.point[1], cut.point[2]),
                               KyGeVector3d(cut.normal[0], cut.normal[1], cut.normal[2])});
  for (const AssemblyFixImage& fix : image.fixes)
    components.fixes.push_back({{fix.ids[0], fix.ids[1], fix.ids[2]}, fix.first, fix.second});
  for (const AssemblySubAssemblyImage& stored : image.subAssemblies) {
    SubAssembly sub{stored.id, {}, {}, stored.firstPart, stored.file};
    for (const auto& [part, inside] : stored.parts) {
      sub.parts.push_back(part);
      sub.inside.push_back(inside);
    }
    components.subAssemblies.push_back(std::move(sub));
  }
  for (const auto& [id, name] : image.names)
    components.names[ArgWorkId(id)] = name;
  for (const auto& [id, suppressed] : image.suppressed)
    components.suppressed[ArgWorkId(id)] = suppressed;
  // Drop what the run held under the id (a document closed and opened again), then take the image's.
  state.sketches.erase(key);
  // This also drops sub-assemblies that were still pending under the document, since they are part
  // of the same entry.
  state.components.erase(key);
  if (!sketches.empty())
    state.sketches[key] = std::move(sketches);
  // Adds up the sizes to see whether the image left anything on the parts; if not, no entry is
  // made.
  if (image.constraints.size() + image.cuts.size() + image.fixes.size() + image.subAssemblies.size() +
          image.names.size() + image.suppressed.size() >
      0)
    state.components[key] = std::move(components);
  // Numbering goes on past every id the document names, not only past the last id it records: a
  // file whose last id falls short would otherwise let a later sketch take a stored one's id and
  // replace its points.
  unsigned last = static_cast<unsigned>(image.lastId);
  // An image that records 4 but holds a sketch numbered 7 goes on from 7, so the next id is at
  // least 8. Ids from elsewhere count as 0 and do not matter.
  ForEachAssemblyId(image, [&last](const kyrWorkID& id) { last = std::max(last, IdNumber(id)); });
  // Set rather than raised: what the run had counted for this document before is replaced by what
  // the image needs.
  state.lastIds[key] = last;
  return true;
}

HRESULT SetComponentSuppressed(const kyrWorkID& part, bool suppressed) {
  Components* components = ActiveComponents();
  if (!components)
    return E_FAIL;
  // A sub-assembly can be suppressed as well as a part, but not a part seen from inside one.
  if (!IsComponent(*components, part))
    return E_INVALIDARG;
  // A false is stored too and goes into the image; only a true one prints a line.
  components->suppressed[ArgWorkId(part)] = suppressed;
  return S_OK;
}

HRESULT SetSubAssemblyParts(IKyObject* object, const kyrWorkID& subAssembly, const kyrWorkIDArray& parts) {
  Components* components = ActiveComponents();
  if (!components)
    return E_FAIL;
  if (parts.GetSize() == 0)
    return E_INVALIDARG;
  // Every part is checked before any list changes, so one unknown part leaves the earlier parts as
  // they were.
  for (int i = 0; i < parts.GetSize(); ++i)
    if (!FindPart(parts[i]))
      return E_INVALIDARG;
  // A sub-assembly that is already made takes the new parts at once. Its inside ids are all made
  // anew, so the ids handed out before no longer lead to a part. The object is not needed in this
  // case.
  if (SubAssembly* sub = FindSubAssembly(*components, subAssembly)) {
    sub->parts.clear();
    sub->inside.clear();
    for (int i = 0; i < parts.GetSize(); ++i) {
      sub->parts.push_back(parts[i]);
      sub->inside.push_back(NextId());
    }
    return S_OK;
  }
  // Not made yet: the parts wait in the pending list under the id. A second call before it is made
  // replaces the parts and the object of the same entry.
  PendingSubAssembly* pending = nullptr;
  for (PendingSubAssembly& entry : components->pending)
    if (entry.id == subAssembly)
      pending = &entry;
  if (!pending) {
    components->pending.push_back(PendingSubAssembly{subAssembly, {}, object});
    pending = &components->pending.back();
  }
  // Copied out of the caller's array, so the entry does not depend on it afterwards.
  pending->parts.assign(parts.GetData(), parts.GetData() + parts.GetSize());
  pending->object = object;
  return S_OK;
}

void DropPendingSubAssembly(const kyrWorkID& id) {
  // Goes through every document, not only the active one, because the entry may belong to a
  // document that is open behind another.
  for (auto& [document, components] : Assemblies().components) {
    auto& list = components.pending;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const PendingSubAssembly& p) { return p.id == id; }),
               list.end());
  }
}

namespace {

// The system's text of a Windows error and its number: "There is not enough space on the disk.
// (error 112)".
std::u16string SystemText(DWORD error) {
  // Without inserts the call needs no arguments for texts that hold placeholders. When the system
  // has no text for the number, only the number is returned.
  WCHAR text[512] = {};
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr);
  // System messages end in a line break; it is cut off so that the number follows on the same
  // line.
  while (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r' || text[n - 1] == u' '))
    --n;
  const std::u16string number = u"(error " + ArgInt(static_cast<int>(error)) + u")";
  return n ? std::u16string(text, n) + u" " + number : number;
}

// The host writes a made sub-assembly's file into the part folder beside the document (host
// parameter 22608) when the document is stored somewhere and the name is a plain file name.
void WriteSubAssemblyFile(const std::u16string& name, const SubAssembly& sub) {
  const std::optional<kyrWorkID> document = ActiveDocument();
  // A name with a separator or colon, or one of the two dot names, would point to somewhere other
  // than a file in the part folder, so nothing is written for it.
  if (!document || name.empty() || name == u"." || name == u".." || name.find_first_of(u"/\\:") != std::u16string::npos)
    return;
  const std::u16string path = DocumentPath(*document);
  // The folder is found by cutting the document's path at its last separator, of either kind. A
  // path without one has no folder beside it, and then no file is written.
  const size_t cut = path.find_last_of(u"/\\");
  KYRVariant folderParam;
  if (path.empty() || cut == std::u16string::npos || !LookupParam(22608, folderParam) ||
      folderParam.GetType() != KYRVT_STRING)
    return;
  const KyrStringW partFolder = folderParam.ToString();
  const std::u16string folderName(static_cast<const WCHAR*>(partFolder));
  // The folder name comes from a parameter and has to pass the same tests as the file name, so
  // that the folder lies directly beside the document.
  if (folderName.empty() || folderName == u"." || folderName == u".." ||
      folderName.find_first_of(u"/\\:") != std::u16string::npos)
    return;
  const std::u16string folder = path.substr(0, cut) + u"/" + folderName;
  // The result is not looked at: the folder often exists already, and if it could not be made,
  // opening the file fails and is reported below.
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::u16string file = folder + u"/" + name;
  // The content is one line, the word and then the id of each part in the assembly's own terms,
  // not the inside ids. Id text is plain ASCII, so each character can be narrowed.
  std::string text = "sub-assembly";
  for (const kyrWorkID& part : sub.parts) {
    const std::u16string id = ArgWorkId(part);
    text += " " + std::string(id.begin(), id.end());
  }
  text += "\n";
  // Written beside the file (the one a link names) and put in its place only when whole: a full
  // disk leaves no partial file and an earlier one as it was, and the host says why.
  kywin::WholeFile out;
  if (out.Open(file) && out.Write(text.data(), text.size()) && out.Commit())
    return;
  // A file that cannot be written does not stop the sub-assembly from being made; the failure only
  // becomes a host message.
  AddHostMessage({"note", 0, u"the sub-assembly file '" + file + u"' was not written: " + SystemText(out.LastError())});
}

} // namespace

void MakeSubAssemblies() {
  Components* components = ActiveComponents();
  if (!components)
    return;
  auto& pending = components->pending;
  // The loop advances by hand: an entry that is not ready is stepped over, and one that is made is
  // erased, which gives the next position.
  for (auto it = pending.begin(); it != pending.end();) {
    PartView view;
    std::u16string name;
    LONGLONG handle = 0;
    // An entry is ready only if its object is set, can be viewed as a part, carries a "subasm"
    // text that parses, and names a registered holder. The end of the map stands for a failure of
    // any of these.
    const auto holder = it->object && ViewPartObject(it->object, view) && view.subasm &&
                                kytyp::ParseSubAssemblyText(*view.subasm, name, handle)
                            ? Holders().holders.find(handle)
                            : Holders().holders.end();
    bool known = holder != Holders().holders.end();
    // The parts were checked when they were set but may have been erased since, so each must still
    // be in the document.
    for (const kyrWorkID& part : it->parts)
      known = known && FindPart(part) != nullptr;
    // The entry stays pending, so a later call can make it once what is lacking is there.
    if (!known) {
      ++it;
      continue;
    }
    // Made with no inside ids and no first part; the loop below gives one new inside id per part,
    // and linkComponentPart sets the first part later.
    SubAssembly made{it->id, it->parts, {}, {}, name};
    for (size_t i = 0; i < made.parts.size(); ++i)
      made.inside.push_back(NextId());
    IUnknown** slot = holder->second;
    // The slot owns one reference: what it held is released, and the new object gets a count of
    // its own. From here on the holder keeps the object alive, where the pending entry did not.
    if (*slot)
      (*slot)->Release();
    it->object->AddRef();
    *slot = it->object;
    // Done while the record is still whole, as the next step moves it into the list.
    WriteSubAssemblyFile(name, made);
    components->subAssemblies.push_back(std::move(made));
    it = pending.erase(it);
  }
}

bool ForgetSubAssembly(const kyrWorkID& id) {
  Components* components = ActiveComponents();
  if (!components)
    return false;
  // The pending list is searched first, so a sub-assembly can be forgotten before it was ever
  // made. False means that neither list knew the id, or that there is no active assembly.
  auto& pending = components->pending;
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (it->id == id) {
      pending.erase(it);
      return true;
    }
  auto& subs = components->subAssemblies;
  for (auto it = subs.begin(); it != subs.end(); ++it)
    if (it->id == id) {
      subs.erase(it);
      return true;
    }
  return false;
}

} // namespace kytyp::host

LONGLONG KyRegisterComponentHolder(IUnknown** holder) {
  if (!holder)
    return 0;
  kytyp::host::HolderRegistry& registry = kytyp::host::Holders();
  // Counted up before use, so the first handle is 1 and 0 is free to mean "not registered".
  // ParseSubAssemblyText refuses 0 for the same reason.
  const LONGLONG handle = ++registry.last;
  registry.holders[handle] = holder;
  return handle;
}

// Removes only the address from the registry. An object already placed in the slot is not released
// here; that reference remains the slot owner's. An unknown handle does nothing.
void KyUnregisterComponentHolder(LONGLONG handle) { kytyp::host::Holders().holders.erase(handle); }

namespace kytyp {

using namespace host;

// Reads a quoted name followed by the tag and a decimal handle. The text "a\"b" pSubAsmCO:42 gives
// the name a"b and the handle 42. On false the name is empty and the handle 0, as both are set
// only at the very end.
bool ParseSubAssemblyText(std::u16string_view text, std::u16string& name, LONGLONG& handle) {
  name.clear();
  handle = 0;
  if (text.empty() || text[0] != u'"')
    return false;
  size_t at = 1;
  std::u16string read;
  for (;; ++at) {
    // Reaching the end inside the quotes means the name was never closed, so the text is refused.
    if (at >= text.size())
      return false;
    const char16_t c = text[at];
    if (c == u'"')
      break;
    if (c == u'\\') {
      // Only a quote and a backslash may be escaped. Any other pair is refused, so a path in the
      // name has to double its backslashes.
      if (at + 1 >= text.size() || (text[at + 1] != u'"' && text[at + 1] != u'\\'))
        return false;
      read += text[++at];
      continue;
    }
    read += c;
  }
  constexpr std::u16string_view kTag = u" pSubAsmCO:";
  // The loop stopped on the closing quote, so the rest starts one past it; if nothing follows, the
  // rest is empty and fails the tag test.
  const std::u16string_view rest = text.substr(at + 1);
  if (rest.substr(0, kTag.size()) != kTag)
    return false;
  const std::u16string_view digits = rest.substr(kTag.size());
  // Eighteen digits always fit in 64 bits, so the sum below cannot overflow. Nothing may follow
  // the number, as any other character is refused.
  if (digits.empty() || digits.size() > 18)
    return false;
  LONGLONG value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c - u'0');
  }
  if (value == 0)
    return false;
  name = std::move(read);
  handle = value;
  return true;
}

bool AddAssemblySketch(const kyrWorkID& sketch) {
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!document)
    return false;
  AssemblyState& state = Assemblies();
  // A sketch already known keeps its points and states; only a new id gets an empty sketch. Naming
  // one twice therefore does no harm.
  state.sketches[ArgWorkId(*document)].try_emplace(ArgWorkId(sketch));
  // An id a script names in the assembly's own numbering is never handed out again in the document.
  unsigned& last = state.lastIds[ArgWorkId(*document)];
  last = std::max(last, IdNumber(sketch));
  return true;
}

bool SetSketchGeometry(const kyrWorkID& sketch, const KyGePoint3d& xAxis, const KyGePoint3d& yAxis,
                       const std::vector<SketchGeometryPoint>& points,
                       const std::vector<SketchGeometrySegment>& segments) {
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!document)
    return false;
  auto& sketches = Assemblies().sketches[ArgWorkId(*document)];
  const auto it = sketches.find(ArgWorkId(sketch));
  // The sketch must have been added or synchronised before; geometry does not create one.
  if (it == sketches.end())
    return false;
  Sketch& target = it->second;
  // The axes become the first two columns of the matrix and their cross product the third: (1 0 0)
  // and (0 1 0) give (0 0 1). They are used as given, without scaling, and the matrix carries no
  // shift.
  const KyGeVector3d x(xAxis.x, xAxis.y, xAxis.z), y(yAxis.x, yAxis.y, yAxis.z);
  target.readMatrix.setToIdentity();
  for (unsigned row = 0; row < 3; ++row) {
    target.readMatrix(row, 0) = row == 0 ? x.x : row == 1 ? x.y : x.z;
    target.readMatrix(row, 1) = row == 0 ? y.x : row == 1 ? y.y : y.z;
  }
  const KyGeVector3d z = x.crossProduct(y);
  target.readMatrix(0, 2) = z.x;
  target.readMatrix(1, 2) = z.y;
  target.readMatrix(2, 2) = z.z;
  // The call replaces the earlier read geometry as a whole. The route's own points and segments
  // are not touched.
  target.readPoints.RemoveAll();
  target.readSegments.RemoveAll();
  // Positions by point id for the segments below. If an id comes twice, its last position is the
  // one segments use.
  std::map<int, KyGePoint3d> at;
  for (const SketchGeometryPoint& point : points) {
    RoutePointEntry entry;
    entry.m_nId = point.id;
    entry.m_position = point.position;
    target.readPoints.Add(entry);
    at[point.id] = point.position;
  }
  // A segment names its points by id; one naming a point the sketch lacks ends at the origin,
  // as a broken sketch would.
  for (const SketchGeometrySegment& segment : segments) {
    RouteSegmentEntry entry;
    entry.m_nId = segment.id;
    entry.m_nStart = segment.start;
    entry.m_nEnd = segment.end;
    const KyGePoint3d a = at.count(segment.start) ? at[segment.start] : KyGePoint3d();
    const KyGePoint3d b = at.count(segment.end) ? at[segment.end] : KyGePoint3d();
    // Starts as "no error", and the arc is tried only when there is a middle point. Three points
    // that give no arc, such as points on one line, fall back to a straight segment between the
    // ends.
    KyGe::ErrorCondition error = KyGe::kOk;
    KyGeCircArc3d arc;
    if (segment.middle)
      arc.set(a, *segment.middle, b, error);
    if (segment.middle && error == KyGe::kOk)
      entry.m_geometry.setArc(arc);
    else
      entry.m_geometry.setLine(a, b);
    // Each point lists the segments that leave it and those that arrive. Segment 5 from point 1 to
    // point 2 is outgoing at 1 and incoming at 2; one that ends where it starts is listed as both
    // at that point.
    for (int i = 0; i < target.readPoints.GetSize(); ++i) {
      RoutePointEntry& point = target.readPoints.GetData()[i];
      if (point.m_nId == segment.start)
        point.m_outgoing.Add(segment.id);
      if (point.m_nId == segment.end)
        point.m_incoming.Add(segment.id);
    }
    target.readSegments.Add(entry);
  }
  return true;
}

// No object is stored as an empty text, the key Scripted falls back to. Setting the same pair
// again replaces the value.
void SetAssemblyAnswer(const std::string& operation, const std::optional<kyrWorkID>& object, long value) {
  Assemblies().answers[{operation, object ? ArgWorkId(*object) : u""}] = value;
}

bool IsAssemblyOperation(const std::string& operation) {
  // The names must match, letter for letter, those the methods pass when they ask for their
  // scripted answer. A new method needs its name here as well, or this test does not know it.
  static const char* const kOperations[] = {"isRoutingDocument",     "getObjectBoundingBlock",
                                            "getObjectDirection",    "syncRouteSketch",
                                            "sketchExists",          "updateElementParts",
                                            "updatePartLinkParts",   "updateSketchPoints",
                                            "isObjectCurrent",       "suppressRouteFittings",
                                            "areFittingsSuppressed", "setSketchShown",
                                            "isSketchShown",         "queryObjectInterface",
                                            "readSketchGeometry",    "buildConstraints",
                                            "notifyRoutePart",       "getComponentParts",
                                            "getPartInstance",       "setComponentName",
                                            "linkComponentPart",     "FixObjects",
                                            "UnFixObjects",          "TrimPipeByPlane",
                                            "UnTrimPipeByPlane",     "findTubeAtPoint"};
  for (const char* name : kOperations)
    if (operation == name)
      return true;
  return false;
}

namespace {

// A point or vector of an assembly line: "(x y z)".
std::u16string LineTriple(const TripleText& triple, double x, double y, double z) {
  // The caller may supply its own way of writing three numbers; without one each is written in its
  // shortest form. The brackets are added in both cases.
  return u"(" + (triple ? triple(x, y, z) : Num(x) + u" " + Num(y) + u" " + Num(z)) + u")";
}

// Each part of the document, then each sub-assembly, with what the builder left on it.
void PartLines(const std::u16string& document, const TripleText& triple, std::vector<std::u16string>& lines) {
  const auto pointText = [&](const KyGePoint3d& p) { return LineTriple(triple, p.x, p.y, p.z); };
  const auto vectorText = [&](const KyGeVector3d& v) { return LineTriple(triple, v.x, v.y, v.z); };
  const auto found = Assemblies().components.find(document);
  // Stands in for a document that has no entry, so printing does not create one.
  static const Components kNone;
  const Components& components = found == Assemblies().components.end() ? kNone : found->second;
  // The name the builder set comes before the object's own, even when it was set to an empty text.
  const auto name = [&](const std::u16string& id, const std::u16string& own) {
    const auto it = components.names.find(id);
    return u"\"" + (it == components.names.end() ? own : it->second) + u"\"";
  };
  // Shared by parts and sub-assemblies. Null links are left out but keep their place in the count:
  // for a null, X and Y the lines are "reference rPart 1 X" and "reference Y".
  const auto details = [&](const kyrWorkID& partId, const std::vector<kyrWorkID>& links) {
    for (size_t i = 0; i < links.size(); ++i)
      if (!kyrIsNullWorkID(links[i]))
        lines.push_back(u"  reference " + (i < 2 ? u"rPart " + ArgInt(static_cast<long long>(i)) + u" " : u"") +
                        ArgWorkId(links[i]));
    for (const Cut& cut : components.cuts)
      if (cut.tube == partId)
        lines.push_back(u"  cut " + ArgWorkId(cut.id) + u" " + pointText(cut.point) + u" " + vectorText(cut.normal));
    // A fix is printed under both of its objects, each time with the other one named after "with".
    for (const Fix& fix : components.fixes)
      if (fix.first == partId || fix.second == partId)
        lines.push_back(u"  fix " + ArgWorkId(fix.ids[0]) + u" " + ArgWorkId(fix.ids[1]) + u" " +
                        ArgWorkId(fix.ids[2]) + u" with " + ArgWorkId(fix.first == partId ? fix.second : fix.first));
    for (const Constraint& constraint : components.constraints)
      if (constraint.part == partId)
        lines.push_back(u"  constraint " + ArgWorkId(constraint.id) + u" segment " + ArgInt(constraint.segment));
    const auto suppressed = components.suppressed.find(ArgWorkId(partId));
    if (suppressed != components.suppressed.end() && suppressed->second)
      lines.push_back(u"  suppressed");
  };
  // Parts come from the document itself, so one the builder never touched is printed as well, in
  // document order.
  for (const auto& [id, object] : ActiveDocumentObjects()) {
    PartView view;
    if (!ViewPartObject(object, view))
      continue;
    lines.push_back(u"part " + ArgWorkId(id) + u" " + name(ArgWorkId(id), view.name) + u" part origin " +
                    pointText(view.origin) + u" x " + vectorText(view.xAxis) + u" y " + vectorText(view.yAxis));
    details(id, view.links);
  }
  for (const SubAssembly& sub : components.subAssemblies) {
    std::u16string parts;
    // Each pair reads as the inside id, an equals sign, then the assembly's own part id.
    for (size_t i = 0; i < sub.parts.size(); ++i)
      parts += (i ? u" " : u"") + ArgWorkId(sub.inside[i]) + u"=" + ArgWorkId(sub.parts[i]);
    lines.push_back(u"sub-assembly " + ArgWorkId(sub.id) + u" " + name(ArgWorkId(sub.id), u"") + u" file \"" +
                    sub.file + u"\" parts [" + parts + u"]" +
                    (kyrIsNullWorkID(sub.firstPart) ? u"" : u" first " + ArgWorkId(sub.firstPart)));
    // A sub-assembly has no links of its own to print, but cuts, fixes, constraints and the
    // suppressed state are looked up by its id as for a part.
    details(sub.id, {});
  }
}

std::u16string EntryIds(const std::vector<int>& ids) {
  std::u16string list = u"[";
  for (size_t i = 0; i < ids.size(); ++i)
    list += (i ? u" " : u"") + ArgInt(ids[i]);
  return list + u"]";
}

// The last synchronisation's snapshot: the counts of the four state arrays and the ids of the
// six change lists.
void SyncLines(const SyncSummary& s, std::vector<std::u16string>& lines) {
  // Lists 0 to 2 are the points' and 3 to 5 the segments', in the order syncRouteSketch fills
  // them.
  lines.push_back(u"  last sync: points " + ArgInt(s.pointsBefore) + u" -> " + ArgInt(s.pointsAfter) + u", segments " +
                  ArgInt(s.segmentsBefore) + u" -> " + ArgInt(s.segmentsAfter));
  lines.push_back(u"    points removed " + EntryIds(s.lists[0]) + u" changed " + EntryIds(s.lists[1]) + u" added " +
                  EntryIds(s.lists[2]));
  lines.push_back(u"    segments removed " + EntryIds(s.lists[3]) + u" changed " + EntryIds(s.lists[4]) + u" added " +
                  EntryIds(s.lists[5]));
}

} // namespace

std::vector<std::u16string> AssemblyLines(const TripleText& triple) {
  std::vector<std::u16string> lines;
  const std::optional<kyrWorkID> document = ActiveDocument();
  // The on or off state heads the listing but does not limit it: the sketches and parts of an open
  // document are printed even while the 3D site is off.
  lines.push_back(std::u16string(u"assembly: ") + (GetState().setup.site3dAvailable ? u"on" : u"off"));
  if (document) {
    const auto it = Assemblies().sketches.find(ArgWorkId(*document));
    if (it != Assemblies().sketches.end())
      for (const auto& [id, sketch] : it->second) {
        // Sketches appear in the order of their id texts and points in the order of their ids, so
        // the same state prints the same lines whatever order it was built in.
        lines.push_back(u"sketch " + id + u": " + (sketch.shown ? u"shown" : u"hidden") +
                        (sketch.suppressed ? u", fittings suppressed" : u"") + u", " +
                        ArgInt(static_cast<long long>(sketch.points.size())) + u" points, " +
                        ArgInt(static_cast<long long>(sketch.segments.size())) + u" segments");
        for (const auto& [pointId, point] : sketch.points)
          lines.push_back(u"  point " + ArgInt(pointId) + u" " +
                          LineTriple(triple, point.position.x, point.position.y, point.position.z) + u" A " +
                          ArgWorkId(point.refA) + u" B " + ArgWorkId(point.refB));
        for (const SketchSegment& segment : sketch.segments)
          lines.push_back(u"  segment " + ArgInt(segment.id) + u" " + ArgInt(segment.start) + u"-" +
                          ArgInt(segment.end));
        if (sketch.synced)
          SyncLines(sketch.lastSync, lines);
      }
    PartLines(ArgWorkId(*document), triple, lines);
  }
  // Scripted answers belong to the session, not to a document, so they are printed even when none
  // is open.
  for (const auto& [key, value] : Assemblies().answers)
    lines.push_back(u"answer " + std::u16string(key.first.begin(), key.first.end()) +
                    (key.second.empty() ? u"" : u" " + key.second) + u" " + ArgInt(value));
  return lines;
}

// An empty text means the image can be taken; SetDocumentAssembly refuses it otherwise. The
// recorded last id is tested first, then every stored id, then the coordinates.
std::string AssemblyImageFault(const AssemblyImage& image) {
  const auto number = [](uint32_t n) { return std::to_string(n); };
  if (image.lastId > kMaxAssemblyId)
    return "its last id " + number(image.lastId) + " is above " + number(kMaxAssemblyId) +
           ": the ids handed out after it would come round to ids it holds";
  std::string fault;
  // The walk cannot be stopped early, so the first fault is kept and later ids are passed over.
  // Ids that are not in the assembly's numbering count as 0 and never exceed the limit.
  host::ForEachAssemblyId(image, [&](const kyrWorkID& id) {
    if (fault.empty() && host::IdNumber(id) > kMaxAssemblyId)
      fault = "its id " + kywin::Utf16ToUtf8(ArgWorkId(id)) + " is numbered above " + number(kMaxAssemblyId) +
              ": the ids handed out after it would come round to ids it holds";
  });
  if (!fault.empty())
    return fault;
  // Refuses infinities as well as values that are not a number, in each of the three coordinates.
  const auto finite = [](const double(&v)[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
  };
  for (const AssemblySketchImage& sketch : image.sketches)
    for (const AssemblySketchPoint& point : sketch.points)
      if (!finite(point.position))
        return "sketch " + kywin::Utf16ToUtf8(ArgWorkId(sketch.id)) + " point " + std::to_string(point.id) +
               " has a position that is not a finite number";
  // Sketch points and cut planes are tested because they are the image's coordinates; the other
  // records hold ids, texts and states.
  for (const AssemblyCutImage& cut : image.cuts)
    if (!finite(cut.point) || !finite(cut.normal))
      return "cut " + kywin::Utf16ToUtf8(ArgWorkId(cut.id)) + " has a plane that is not a finite number";
  return {};
}

} // namespace kytyp
