// The host's 3D assembly as the route code sees it: one per open document while the 3D
// site is available. It keeps the route sketches (their points with positions and
// references, their segments, shown and suppressed states); every other operation
// answers what the session scripted (success by default). Every call is recorded.
#include "HostState.h"

#include <KyRouteAssembly.h>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace kytyp::host {
namespace {

struct SketchPoint {
  KyGePoint3d position;
  kyrWorkID refA;
  kyrWorkID refB;
};

struct Sketch {
  std::map<int, SketchPoint> points; // by route point id
  std::vector<RouteSegmentEntry> segments;
  bool shown = true;
  bool suppressed = false;
};

struct AssemblyState {
  // By the sketch id's text; per document.
  std::map<std::u16string, std::map<std::u16string, Sketch>> sketches;
  // Scripted answers by operation and object id text (empty: any object).
  std::map<std::pair<std::string, std::u16string>, long> answers;
  unsigned idCount = 0;
};

AssemblyState& Assemblies() {
  static AssemblyState state;
  return state;
}

// Ids the assembly hands out (sketches and references): {A55E0000-0000-0000-0000-00000000000N},
// numbered since the last reset so that sessions print the same ids every run.
kyrWorkID NextId() {
  const unsigned n = ++Assemblies().idCount;
  GUID guid{0xA55E0000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    guid.Data4[7 - i] = static_cast<BYTE>(n >> (8 * i));
  return kyrWorkID(guid);
}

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
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::u16string(text, result.ptr);
}
std::u16string Pt(const KyGePoint3d& p) { return u"(" + Num(p.x) + u" " + Num(p.y) + u" " + Num(p.z) + u")"; }

class Assembly final : public Counted<IKy3dAssembly, &IID_IKy3dAssembly> {
public:
  explicit Assembly(const kyrWorkID& document) : m_document(ArgWorkId(document)) {}

  bool isRoutingDocument(IUnknown* document) override {
    Record("IKy3dAssembly::isRoutingDocument", {ArgPointer(document)});
    return ScriptedBool("isRoutingDocument", true);
  }
  HRESULT getObjectBoundingBlock(const kyrWorkID& object, kyrBoundBlock* block) override {
    Record("IKy3dAssembly::getObjectBoundingBlock", {ArgWorkId(object), ArgPointer(block)});
    return ScriptedResult("getObjectBoundingBlock", S_OK, &object);
  }
  HRESULT getObjectDirection(const kyrWorkID& object, KyGeVector3d* direction) override {
    Record("IKy3dAssembly::getObjectDirection", {ArgWorkId(object), ArgPointer(direction)});
    return ScriptedResult("getObjectDirection", S_OK, &object);
  }
  HRESULT syncRouteSketch(HWND parent, const KyGeMatrix3d& /*routeToWorld*/, const RoutePointEntryArray& pointsBefore,
                          const RoutePointEntryArray& pointsAfter, const RouteSegmentEntryArray& segmentsBefore,
                          const RouteSegmentEntryArray& segmentsAfter, RouteHeader& header,
                          const WCHAR* caption) override {
    Record("IKy3dAssembly::syncRouteSketch",
           {ArgPointer(parent), ArgInt(pointsBefore.GetSize()), ArgInt(pointsAfter.GetSize()),
            ArgInt(segmentsBefore.GetSize()), ArgInt(segmentsAfter.GetSize()), ArgWorkId(header.m_idSketch),
            ArgText(caption)});
    const HRESULT scripted = ScriptedResult("syncRouteSketch", S_OK);
    if (FAILED(scripted))
      return scripted;
    auto& sketches = Sketches();
    // A header without a sketch, or whose sketch is gone, gets a new one.
    if (kyrIsNullWorkID(header.m_idSketch) || !sketches.count(ArgWorkId(header.m_idSketch)))
      header.m_idSketch = NextId();
    Sketch& sketch = sketches[ArgWorkId(header.m_idSketch)];
    sketch.points.clear();
    for (int i = 0; i < pointsAfter.GetSize(); ++i) {
      const RoutePointEntry& entry = pointsAfter.GetData()[i];
      sketch.points[entry.m_nId] = SketchPoint{entry.m_position, entry.m_idRefA, entry.m_idRefB};
    }
    sketch.segments.clear();
    for (int i = 0; i < segmentsAfter.GetSize(); ++i)
      sketch.segments.push_back(segmentsAfter.GetData()[i]);
    return scripted;
  }
  bool sketchExists(const kyrWorkID& sketch) override {
    Record("IKy3dAssembly::sketchExists", {ArgWorkId(sketch)});
    return ScriptedBool("sketchExists", Find(sketch) != nullptr, &sketch);
  }
  HRESULT updateElementParts(const RouteElement& element, const RouteHeader& header,
                             const RouteSegmentEntryArray& segments, kyrWorkIDArray& objects) override {
    Record("IKy3dAssembly::updateElementParts", {ArgWorkId(element.m_part.m_idObject), ArgWorkId(header.m_idSketch),
                                                 ArgInt(segments.GetSize()), ArgInt(objects.GetSize())});
    return ScriptedResult("updateElementParts", S_OK, &element.m_part.m_idObject);
  }
  HRESULT updatePartLinkParts(const kyrWorkID& partLink, const RouteHeader& header,
                              const RouteSegmentEntry& firstSegment, const RouteSegmentEntry& lastSegment,
                              const RoutePointEntry& firstPoint, const RoutePointEntry& lastPoint,
                              kyrWorkIDArray& objects) override {
    Record("IKy3dAssembly::updatePartLinkParts",
           {ArgWorkId(partLink), ArgWorkId(header.m_idSketch), ArgInt(firstSegment.m_nId), ArgInt(lastSegment.m_nId),
            ArgInt(firstPoint.m_nId), ArgInt(lastPoint.m_nId), ArgInt(objects.GetSize())});
    return ScriptedResult("updatePartLinkParts", S_OK, &partLink);
  }
  HRESULT updateSketchPoints(const kyrWorkID& sketchId, RoutePointEntryArray& points, int* count) override {
    Record("IKy3dAssembly::updateSketchPoints", {ArgWorkId(sketchId), ArgInt(points.GetSize()), ArgPointer(count)});
    const HRESULT scripted = ScriptedResult("updateSketchPoints", S_OK, &sketchId);
    if (FAILED(scripted))
      return scripted;
    Sketch* sketch = Find(sketchId);
    if (!sketch)
      return E_INVALIDARG;
    int moved = 0;
    for (int i = 0; i < points.GetSize(); ++i) {
      RoutePointEntry& entry = points.GetData()[i];
      const auto it = sketch->points.find(entry.m_nId);
      if (it != sketch->points.end() && it->second.position.distanceTo(entry.m_position) <= 1e-9)
        continue;
      if (kyrIsNullWorkID(entry.m_idRefA) && kyrIsNullWorkID(entry.m_idRefB)) {
        entry.m_idRefB = NextId();
        entry.m_idRefA = NextId();
      }
      sketch->points[entry.m_nId] = SketchPoint{entry.m_position, entry.m_idRefA, entry.m_idRefB};
      entry.m_nFlags |= KYRROUTE_ENTRY_MOVED;
      ++moved;
    }
    if (count)
      *count = moved;
    return scripted;
  }
  bool isObjectCurrent(const kyrWorkID& object) override {
    Record("IKy3dAssembly::isObjectCurrent", {ArgWorkId(object)});
    return ScriptedBool("isObjectCurrent", true, &object);
  }
  HRESULT suppressRouteFittings(const RouteHeader& header, const kyrWorkIDArray& elementObjects,
                                const kyrWorkIDArray& partLinkObjects, bool suppress) override {
    Record("IKy3dAssembly::suppressRouteFittings", {ArgWorkId(header.m_idSketch), ArgInt(elementObjects.GetSize()),
                                                    ArgInt(partLinkObjects.GetSize()), ArgInt(suppress)});
    const HRESULT scripted = ScriptedResult("suppressRouteFittings", S_OK);
    if (FAILED(scripted))
      return scripted;
    Sketch* sketch = Find(header.m_idSketch);
    if (!sketch)
      return E_INVALIDARG;
    sketch->suppressed = suppress;
    return scripted;
  }
  bool areFittingsSuppressed(const RouteHeader& header) override {
    Record("IKy3dAssembly::areFittingsSuppressed", {ArgWorkId(header.m_idSketch)});
    const Sketch* sketch = Find(header.m_idSketch);
    return ScriptedBool("areFittingsSuppressed", sketch && sketch->suppressed, &header.m_idSketch);
  }
  HRESULT setSketchShown(const RouteHeader& header, bool shown) override {
    Record("IKy3dAssembly::setSketchShown", {ArgWorkId(header.m_idSketch), ArgInt(shown)});
    const HRESULT scripted = ScriptedResult("setSketchShown", S_OK);
    if (FAILED(scripted))
      return scripted;
    Sketch* sketch = Find(header.m_idSketch);
    if (!sketch)
      return E_INVALIDARG;
    sketch->shown = shown;
    return scripted;
  }
  bool isSketchShown(const RouteHeader& header) override {
    Record("IKy3dAssembly::isSketchShown", {ArgWorkId(header.m_idSketch)});
    const Sketch* sketch = Find(header.m_idSketch);
    return ScriptedBool("isSketchShown", sketch && sketch->shown, &header.m_idSketch);
  }
  HRESULT queryObjectInterface(const kyrWorkID& object, REFIID iid, void** out) override {
    Record("IKy3dAssembly::queryObjectInterface", {ArgWorkId(object), ArgGuid(iid), ArgPointer(out)});
    if (out)
      *out = nullptr;
    // The stand-in holds no assembly objects: a scripted success still hands out nothing.
    return ScriptedResult("queryObjectInterface", E_NOINTERFACE, &object);
  }
  HRESULT readSketchGeometry(const kyrWorkID& sketchObject, KyGeMatrix3d* matrix, RoutePointEntryArray& points,
                             RouteSegmentEntryArray& segments, KyrStringW* text) override {
    Record("IKy3dAssembly::readSketchGeometry", {ArgWorkId(sketchObject)});
    if (matrix)
      matrix->setToIdentity();
    points.RemoveAll();
    segments.RemoveAll();
    if (text)
      text->Empty();
    return ScriptedResult("readSketchGeometry", S_OK, &sketchObject);
  }

private:
  ~Assembly() override = default;

  std::map<std::u16string, Sketch>& Sketches() { return Assemblies().sketches[m_document]; }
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
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!GetState().setup.site3dAvailable || !document)
    return E_FAIL;
  *out = static_cast<IKy3dAssembly*>(new Assembly(*document));
  return S_OK;
}

void ResetAssemblies() { Assemblies() = AssemblyState(); }

} // namespace kytyp::host

namespace kytyp {

using namespace host;

bool AddAssemblySketch(const kyrWorkID& sketch) {
  const std::optional<kyrWorkID> document = ActiveDocument();
  if (!document)
    return false;
  Assemblies().sketches[ArgWorkId(*document)].try_emplace(ArgWorkId(sketch));
  return true;
}

void SetAssemblyAnswer(const std::string& operation, const std::optional<kyrWorkID>& object, long value) {
  Assemblies().answers[{operation, object ? ArgWorkId(*object) : u""}] = value;
}

bool IsAssemblyOperation(const std::string& operation) {
  static const char* const kOperations[] = {"isRoutingDocument",     "getObjectBoundingBlock", "getObjectDirection",
                                            "syncRouteSketch",       "sketchExists",           "updateElementParts",
                                            "updatePartLinkParts",   "updateSketchPoints",     "isObjectCurrent",
                                            "suppressRouteFittings", "areFittingsSuppressed",  "setSketchShown",
                                            "isSketchShown",         "queryObjectInterface",   "readSketchGeometry"};
  for (const char* name : kOperations)
    if (operation == name)
      return true;
  return false;
}

std::vector<std::u16string> AssemblyLines() {
  std::vector<std::u16string> lines;
  const std::optional<kyrWorkID> document = ActiveDocument();
  lines.push_back(std::u16string(u"assembly: ") + (GetState().setup.site3dAvailable ? u"on" : u"off"));
  if (document) {
    const auto it = Assemblies().sketches.find(ArgWorkId(*document));
    if (it != Assemblies().sketches.end())
      for (const auto& [id, sketch] : it->second) {
        lines.push_back(u"sketch " + id + u": " + (sketch.shown ? u"shown" : u"hidden") +
                        (sketch.suppressed ? u", fittings suppressed" : u"") + u", " +
                        ArgInt(static_cast<long long>(sketch.points.size())) + u" points, " +
                        ArgInt(static_cast<long long>(sketch.segments.size())) + u" segments");
        for (const auto& [pointId, point] : sketch.points)
          lines.push_back(u"  point " + ArgInt(pointId) + u" " + Pt(point.position) + u" A " + ArgWorkId(point.refA) +
                          u" B " + ArgWorkId(point.refB));
        for (const RouteSegmentEntry& segment : sketch.segments)
          lines.push_back(u"  segment " + ArgInt(segment.m_nId) + u" " + ArgInt(segment.m_nStart) + u"-" +
                          ArgInt(segment.m_nEnd));
      }
  }
  for (const auto& [key, value] : Assemblies().answers)
    lines.push_back(u"answer " + std::u16string(key.first.begin(), key.first.end()) +
                    (key.second.empty() ? u"" : u" " + key.second) + u" " + ArgInt(value));
  return lines;
}

} // namespace kytyp
