// RouteProbe's whole build and the place-fittings page's edits, on the route of the probe's
// routing command (RP_Command):
//
//   RP_Choose kind "key"             the catalogue entry (key hexadecimal) chosen in the kind's
//                                    category, its description read (kind 1: the tube type)
//   RP_BuildAll [limit]              builds the route (with a limit: the length check on,
//                                    that maximal pipe length); logs the answer, what could not
//                                    be built and the route's parts (RP_Built)
//   RP_BuildPoints                   the point fittings alone; logs as above
//   RP_Select point [0|1]            selects the point and (1, the default) its fitting
//   RP_Erase [0|1]                   erases the selection (redraw 1)
//   RP_EraseAll [0|1]                erases everything (rebuild 1)
//   RP_EraseTubes                    erases the tubes
//   RP_Turn                          turns the selected fitting; logs its ports
//   RP_Suppress 0|1                  hides (0) or shows (1) the built parts
//   RP_Edit                          edits the selected fitting
//   RP_Record                        records the bends' section parts
//   RP_Built                         the header flags, the elements (point, kind, part, ports),
//                                    the route-end links and the part links with their tubes'
//                                    paths, in key order
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "PipeTools/PipeTools.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Script commands that drive the probe's routing command and print what it did, so a session's
// output can be compared as text. Each handler fetches the command, checks its arguments before it
// touches anything, calls one operation or sets fields through the test access, then logs the
// outcome. The route manager and the selection fields hold the state between calls, so order
// matters: entries are chosen before a build that needs them, and a fitting is selected before it
// is turned. Most handlers end in the same dump of the built route, sorted where the container's
// order is not fixed by the code here.
kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeBuild();

namespace {
namespace probe_build {

// Maps success to 1 and refusal to 2. The 0 for bad arguments is returned directly by the
// handlers, before any work is done.
int Done(bool ok) { return ok ? 1 : 2; }

// Checks that the arguments from index from up to, but not including, to are present and numeric.
// The loop also stops at argc, so a short call is never read past its end and fails on the final
// count instead. With to equal to argc it becomes a pure type check, and an empty call passes.
bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

// Drops the fraction towards zero, so 2.9 gives 2. Callers check the parameter's type first,
// because m_dValue is read whatever the type is.
int Int(const EntityParam& arg) { return static_cast<int>(arg.m_dValue); }

// Four decimals with the padding removed, so that equal values print the same: 12.5 goes from
// "12.5000" to "12.5".
std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out = text;
  // Stops at the decimal point, so zeros of the whole part survive: "100.0000" becomes "100." here
  // and "100" after the next step.
  while (!out.empty() && out.back() == '0')
    out.pop_back();
  if (!out.empty() && out.back() == '.')
    out.pop_back();
  // A tiny negative such as -0.00001 is formatted as "-0.0000" and trimmed to "-0"; printing "0"
  // keeps rounding noise out of the compared text.
  return out == "-0" ? "0" : out;
}

std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }

// Narrows one WCHAR to one char by a plain cast, so the text is expected to be ASCII. A null
// pointer gives an empty string.
std::string Utf8(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

std::string IdText(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id))
    return "-";
  KyrStringW text;
  GuidToText(id.id, text);
  return Utf8(text);
}

// Reads a key written as hexadecimal text. The key is left untouched when the argument is not
// text, is empty or has characters after the digits.
bool KeyOf(const EntityParam& arg, DbId& key) {
  if (arg.m_nType != KYRPARAM_TEXT)
    return false;
  const std::string text = Utf8(arg.m_strText);
  char* end = nullptr;
  const unsigned long long bits = std::strtoull(text.c_str(), &end, 16);
  // The empty test is needed on its own: for empty text strtoull stops at the terminator, which
  // would otherwise look like a complete parse.
  if (text.empty() || !end || *end)
    return false;
  // The 64 bits are copied, not converted, because the key is handed over in the form of a double:
  // "3FF0000000000000" becomes the double 1.0, not the integer's value.
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  key.SetFromDouble(value);
  return true;
}

// Gives the tube's path points separated by spaces, or a word for the step that failed: "gone"
// when the object cannot be fetched, "no pipe" when it is not a pipe part, "none" when its path
// cannot be loaded.
std::string TubePath(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return "gone";
  PipePartPtr part(static_cast<IKyObject*>(object));
  if (!part)
    return "no pipe";
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(part));
  // The coordinate system is set up first, and the path is loaded only if that succeeded.
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->LoadPath()))
    return "none";
  std::string path;
  for (int i = 0; i < tools->m_points.GetSize(); ++i)
    path += (i ? " " : "") + Pt(tools->m_points[i]);
  return path;
}

// Prints the route's state without changing the fitting data. Elements and part links are copied
// into vectors and sorted, so the output does not depend on the order in which ForEachValue visits
// them; the end links keep their array order.
void LogBuilt(kyrCmdPiping& c) {
  KyRouteManager& m = TestFields(c).m_routeManager;
  char flags[32];
  std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(m.GetHeader().m_dwFlags));
  RouteProbeLog(std::string("  header ") + flags);
  std::vector<std::pair<int, RouteElement>> elements;
  ForEachValue(m.GetFittingData().m_elements,
               [&](int point, const RouteElement& element) { elements.emplace_back(point, element); });
  std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [point, element] : elements) {
    std::string line = "  element " + std::to_string(point) + " kind " + std::to_string(element.m_part.m_nKind) +
                       " part " + IdText(element.m_part.m_idObject);
    // A port whose m_nValue is -1 has no segment and is left out, so the printed port numbers may
    // have gaps.
    for (int p = 0; p < 4; ++p)
      if (element.m_ends[p].m_nValue != -1)
        line += " port " + std::to_string(p) + " " + Pt(element.m_ends[p].m_position) + " segment " +
                std::to_string(element.m_ends[p].m_nValue) + " tube " + IdText(element.m_ends[p].m_idObject);
    RouteProbeLog(line);
  }
  const auto& ends = m.GetFittingData().m_ports;
  for (int i = 0; i < ends.GetSize(); ++i)
    RouteProbeLog("  end link point " + std::to_string(ends[i].m_nPoint) + " part " + IdText(ends[i].m_idPart) +
                  " port " + std::to_string(ends[i].m_nPort) + " kind " + std::to_string(ends[i].m_nKind) + " tube " +
                  IdText(ends[i].m_end.m_idObject));
  std::vector<std::pair<std::string, kyrWorkID>> links;
  ForEachValue(m.GetFittingData().m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
    links.emplace_back(Utf8(key), link.m_idTube);
  });
  // Keys are compared as text, character by character, so one starting with "10" comes before one
  // starting with "2".
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, tube] : links)
    RouteProbeLog("  tube " + key + ": " + IdText(tube) + " path " + TubePath(tube));
}

// Prints the three lists the command keeps about a build: failed points, gaps between two points
// with their reason, and faults. Nothing is printed for an empty list.
void LogFailed(kyrCmdPiping& c) {
  for (int i = 0; i < TestFields(c).m_buildFailedPoints.GetSize(); ++i)
    RouteProbeLog("  failed point " + std::to_string(TestFields(c).m_buildFailedPoints[i]));
  for (const BuildGap& gap : TestFields(c).m_buildGaps)
    RouteProbeLog("  gap " + std::to_string(gap.firstPoint) + " " + std::to_string(gap.lastPoint) + ": " +
                  Utf8(gap.reason));
  for (const BuildFault& fault : TestFields(c).m_buildFaults)
    RouteProbeLog("  fault " + Utf8(fault.what));
}

// Adds the entry to the category with this id, creating the category if there is none, then looks
// the key up. Nothing here checks for duplicates, so choosing the same key twice adds two entries.
int RP_Choose(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  DbId key;
  if (!c || argc != 2 || args[0].m_nType != KYRPARAM_NUMBER || !KeyOf(args[1], key))
    return 0;
  const int kind = Int(args[0]);
  auto& categories = TestFields(c).m_routeManager.GetPipelineSettings().m_categories;
  int found = -1;
  // The search does not stop at a match, so the last category with this id would be used.
  for (int i = 0; i < categories.GetSize(); ++i)
    if (categories[i].m_nId == kind)
      found = i;
  if (found < 0) {
    FittingCategory category;
    category.m_nId = kind;
    found = categories.Add(category);
  }
  FittingEntry entry;
  entry.m_idReference = key;
  entry.m_nState = 1;
  categories[found].m_entries.Add(entry);
  // The lookup comes after the entry is added, and both finders report failure with a negative
  // index. The entry stays in the category even when the answer is 2.
  const bool read = kind == 1 ? c->FindTubeType(key) >= 0 : c->FindPartInfo(key, kind, false) >= 0;
  RouteProbeLog(std::string("choose ") + std::to_string(kind) + ": " + (read ? "read" : "not read"));
  return Done(read);
}

int RP_BuildAll(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc > 1 || !Numbers(argc, args, 0, argc))
    return 0;
  // The flag and the limit are written to the route itself and are not reset here, so a later call
  // without an argument does not by itself lift an earlier limit.
  if (argc == 1) {
    TestFields(c).m_routeManager.GetHeader().m_dwFlags |= 0x1000;
    TestFields(c).m_routeManager.GetPipelineSettings().m_dMaxPipeLength = args[0].m_dValue;
  }
  const bool ok = c->BuildAll();
  RouteProbeLog(std::string("build all: ") + (ok ? "true" : "false"));
  LogFailed(*c);
  LogBuilt(*c);
  return Done(ok);
}

// Prints the answer and the built state only; the failed points, gaps and faults are printed by
// RP_BuildAll.
int RP_BuildPoints(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->BuildPointFittings();
  RouteProbeLog(std::string("build points: ") + (ok ? "true" : "false"));
  LogBuilt(*c);
  return Done(ok);
}

int RP_Built(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  LogBuilt(*c);
  return 1;
}

// Writes the selection straight into the command's fields, without going through a pick. It
// answers 1 even when the point has no element; the log then shows an empty fitting.
int RP_Select(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 1 || argc > 2 || !Numbers(argc, args, 0, argc))
    return 0;
  TestFields(c).m_nSelectedPoint = Int(args[0]);
  // Cleared first, so a fitting from an earlier selection cannot remain when the point has none or
  // when 0 was passed.
  TestFields(c).m_selectedFitting = PartRecord();
  RouteElement element;
  // Testing argc first keeps args[1] from being read when only the point was given.
  if ((argc == 1 || args[1].m_dValue != 0.0) && TestFields(c).m_routeManager.GetElement(Int(args[0]), element, true))
    TestFields(c).m_selectedFitting = element.m_part;
  RouteProbeLog("select " + std::to_string(TestFields(c).m_nSelectedPoint) + ": fitting " +
                IdText(TestFields(c).m_selectedFitting.m_idObject) + " kind " +
                std::to_string(TestFields(c).m_selectedFitting.m_nKind));
  return 1;
}

// Reads the optional on/off argument: absent means true, and any number other than 0 is true. On a
// bad call it returns 0 and leaves value as it was.
int Switch(int argc, EntityParam* args, bool& value) {
  if (argc > 1 || !Numbers(argc, args, 0, argc))
    return 0;
  value = argc == 0 || args[0].m_dValue != 0.0;
  return 1;
}

// Takes no point: what is erased depends on the selection held by the command, which RP_Select can
// set.
int RP_Erase(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  bool redraw = true;
  if (!c || !Switch(argc, args, redraw))
    return 0;
  const bool ok = c->EraseSelectedPointFitting(redraw);
  RouteProbeLog(std::string("erase: ") + (ok ? "true" : "false"));
  LogBuilt(*c);
  return Done(ok);
}

int RP_EraseAll(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  bool rebuild = true;
  if (!c || !Switch(argc, args, rebuild))
    return 0;
  const bool ok = c->EraseAllFittings(rebuild);
  RouteProbeLog(std::string("erase all: ") + (ok ? "true" : "false"));
  LogBuilt(*c);
  return Done(ok);
}

int RP_EraseTubes(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->EraseAllTubes();
  RouteProbeLog(std::string("erase tubes: ") + (ok ? "true" : "false"));
  LogBuilt(*c);
  return Done(ok);
}

// The ports are read from the part after the change, so the log shows where they ended up. They
// are only reported: the answer comes from ChangeFittingPlacement alone.
int RP_Turn(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->ChangeFittingPlacement();
  std::string ports;
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && SUCCEEDED(gpKyObjManager->getObject(object, TestFields(c).m_selectedFitting.m_idObject)) &&
      object) {
    PipePartPtr part(static_cast<IKyObject*>(object));
    EntityParamArray params;
    if (part && SUCCEEDED(part->getParameters(params, 0)))
      for (const WCHAR* name : {u"WP1", u"WP2", u"WP3"}) {
        // A part without one of these parameters just prints fewer ports; for example, one with
        // only WP1 and WP2 prints two.
        EntityParam plane;
        if (params.Lookup(name, plane))
          ports += " " + Utf8(name) + " " + Pt(plane.m_point);
      }
  }
  RouteProbeLog(std::string("turn: ") + (ok ? "true" : "false") + ports);
  return Done(ok);
}

// The argument is required here, unlike in the erase commands, and the built state is not printed
// afterwards; RP_Built can be called for that.
int RP_Suppress(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  const bool ok = c->ReleaseBuiltState(args[0].m_dValue != 0.0);
  RouteProbeLog(std::string("suppress: ") + (ok ? "true" : "false"));
  return Done(ok);
}

int RP_Edit(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->EditPointFittingParameters();
  RouteProbeLog(std::string("edit: ") + (ok ? "true" : "false"));
  LogBuilt(*c);
  return Done(ok);
}

// The count is the total held by the route manager after the call, not the number added by it.
int RP_Record(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->RecordPlacedParts();
  RouteProbeLog(std::string("record: ") + (ok ? "true" : "false") + " " +
                std::to_string(TestFields(c).m_routeManager.GetPartRecords().GetCount()) + " part records");
  return Done(ok);
}

} // namespace probe_build
} // namespace

// Stands outside the unnamed namespace so that other sources can call it. The handlers can be
// called from a script only once this has run, under exactly these names.
void RegisterRouteProbeBuild() {
  using namespace probe_build;
  RegisterParserFunction(RP_Choose, u"RP_Choose");
  RegisterParserFunction(RP_BuildAll, u"RP_BuildAll");
  RegisterParserFunction(RP_BuildPoints, u"RP_BuildPoints");
  RegisterParserFunction(RP_Built, u"RP_Built");
  RegisterParserFunction(RP_Select, u"RP_Select");
  RegisterParserFunction(RP_Erase, u"RP_Erase");
  RegisterParserFunction(RP_EraseAll, u"RP_EraseAll");
  RegisterParserFunction(RP_EraseTubes, u"RP_EraseTubes");
  RegisterParserFunction(RP_Turn, u"RP_Turn");
  RegisterParserFunction(RP_Suppress, u"RP_Suppress");
  RegisterParserFunction(RP_Edit, u"RP_Edit");
  RegisterParserFunction(RP_Record, u"RP_Record");
}
