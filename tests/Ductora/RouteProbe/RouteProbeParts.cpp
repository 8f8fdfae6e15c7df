// RouteProbe's part descriptions and tube types: one routing command whose caches live across
// calls (as one routing run's would), beside the module's process-wide caches.
//
//   RP_PartInfo type diameter "key" kind check   the description of the element with that key
//                                    (hexadecimal) for the element kind, with (1) or without
//                                    (0) the fits test; logs its index, fits flag, stamp and
//                                    bend angles, and the sizes of the two caches
//   RP_TubeType type diameter "key"  the tube type: its index, diameters, passages and the
//                                    sizes of the two caches
//   RP_TubeWalls type diameter "key" [passage series]   the walls of the pipeline's size
//   RP_Touch state mode type size "object" point   the touch test in that routing state and
//                                    mode against a pipeline of that type and outer diameter
//                                    (passage for type 9); logs the answer and the record
#include "RouteProbeParts.h"

#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
namespace probe_parts {

kyrCmdPiping* gPartsCommand = nullptr;
bool gOwnCaches = false;

void Log(const std::string& line) {
  std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string List(const KyrArray<double, double>& values) {
  std::string out = "{";
  for (int i = 0; i < values.GetSize(); ++i)
    out += (i ? ", " : "") + Number(values[i]);
  return out + "}";
}

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

// A database id written in hexadecimal; false for another text.
bool KeyOf(const EntityParam& arg, DbId& key) {
  if (arg.m_nType != KYRPARAM_TEXT)
    return false;
  std::string text;
  for (const WCHAR* p = arg.m_strText; p && *p; ++p)
    text += static_cast<char>(*p);
  char* end = nullptr;
  const unsigned long long bits = std::strtoull(text.c_str(), &end, 16);
  if (text.empty() || !end || *end)
    return false;
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  key.SetFromDouble(value);
  return true;
}

kyrCmdPiping& Command(int type, double diameter) {
  if (!gPartsCommand)
    gPartsCommand = new kyrCmdPiping;
  PipelineSettings& settings = TestFields(gPartsCommand).m_routeManager.GetPipelineSettings();
  if (settings.m_nPipelineType != type)
    FillJointDefaults(type, settings);
  settings.m_dDiameter = diameter;
  return *gPartsCommand;
}

std::string Caches(const kyrCmdPiping& c, bool tubes) {
  const int own = tubes ? TestFields(c).m_tubeTypes.GetSize() : TestFields(c).m_partInfos.GetSize();
  const int shared =
      tubes ? (gTubeTypeCache ? gTubeTypeCache->GetSize() : 0) : (gPartInfoCache ? gPartInfoCache->GetSize() : 0);
  return "cached " + std::to_string(own) + ", process-wide " + std::to_string(shared);
}

int RP_PartInfo(int argc, EntityParam* args, const kyrWorkID&, void*) {
  DbId key;
  if (argc != 5 || !Numbers(argc, args, 0, 2) || !KeyOf(args[2], key) || !Numbers(argc, args, 3, 5) || !gpKyContext)
    return 0;
  kyrCmdPiping& c = Command(static_cast<int>(args[0].m_dValue), args[1].m_dValue);
  const int at = c.FindPartInfo(key, static_cast<int>(args[3].m_dValue), args[4].m_dValue != 0);
  PartInfo info;
  if (at < 0 || !TestFields(c).m_partInfos.GetAt(at, info)) {
    Log("part info: none; " + Caches(c, false));
    return 2;
  }
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%llx", static_cast<unsigned long long>(info.m_ullHandle));
  Log("part info " + std::to_string(at) + ": kind " + std::to_string(info.m_nKind) + " fits " +
      std::to_string(info.m_bFlag) + " stamp " + stamp + " angles " + List(info.m_angles) + "; " + Caches(c, false));
  return 1;
}

int RP_TubeType(int argc, EntityParam* args, const kyrWorkID&, void*) {
  DbId key;
  if (argc != 3 || !Numbers(argc, args, 0, 2) || !KeyOf(args[2], key) || !gpKyContext)
    return 0;
  kyrCmdPiping& c = Command(static_cast<int>(args[0].m_dValue), args[1].m_dValue);
  const int at = c.FindTubeType(key);
  if (at < 0) {
    Log("tube type: none; " + Caches(c, true));
    return 2;
  }
  KyrArray<double, double> diameters, passages;
  c.GetTubeDiameters(key, diameters);
  c.GetTubePassages(key, passages);
  Log("tube type " + std::to_string(at) + ": diameters " + List(diameters) + " passages " + List(passages) + "; " +
      Caches(c, true));
  return 1;
}

int RP_TubeWalls(int argc, EntityParam* args, const kyrWorkID&, void*) {
  DbId key;
  if ((argc != 3 && argc != 5) || !Numbers(argc, args, 0, 2) || !KeyOf(args[2], key) || !Numbers(argc, args, 3, argc) ||
      !gpKyContext)
    return 0;
  kyrCmdPiping& c = Command(static_cast<int>(args[0].m_dValue), args[1].m_dValue);
  if (argc == 5) {
    TestFields(c).m_routeManager.GetPipelineSettings().m_referencePipe.m_dPassage = args[3].m_dValue;
    TestFields(c).m_routeManager.GetPipelineSettings().m_nSeries = static_cast<int>(args[4].m_dValue);
  }
  KyrArray<double, double> walls;
  const bool found = c.GetTubeWalls(key, walls);
  Log("tube walls: " + List(walls));
  return found ? 1 : 2;
}

int RP_Touch(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 6 || !Numbers(argc, args, 0, 4) || args[4].m_nType != KYRPARAM_TEXT ||
      args[5].m_nType != KYRPARAM_POINT || !gpKyContext)
    return 0;
  GUID guid{};
  if (FAILED(CLSIDFromString(args[4].m_strText, &guid)))
    return 0;
  kyrCmdPiping& c = Command(static_cast<int>(args[2].m_dValue), args[3].m_dValue);
  TestFields(c).m_routeManager.GetPipelineSettings().m_referencePipe.m_dPassage = args[3].m_dValue;
  TestFields(c).m_nRoutingState = static_cast<int>(args[0].m_dValue);
  TestFields(c).m_state.m_nMode = static_cast<int>(args[1].m_dValue);
  const bool touches = c.TestTouchObject(kyrWorkID(guid), args[5].m_point);
  const TouchRecord& r = TestFields(c).m_nRoutingState == 5 ? TestFields(c).m_startTouch : TestFields(c).m_targetTouch;
  Log(std::string("touch: ") + (touches ? "yes" : "no") + "; type " + std::to_string(r.pipelineType) + " outer " +
      Number(r.outerDiameter) + " passage " + Number(r.passage) + " wall " + Number(r.wall) + " item " +
      std::to_string(r.ioItem) + " point (" + Number(r.point.x) + ", " + Number(r.point.y) + ", " + Number(r.point.z) +
      ")");
  return touches ? 1 : 2;
}

} // namespace probe_parts
} // namespace

void RegisterRouteProbeParts() {
  using namespace probe_parts;
  if (!gPartInfoCache && !gTubeTypeCache) {
    gPartInfoCache = new PartInfoCache;
    gTubeTypeCache = new TubeTypeCache;
    gOwnCaches = true;
  }
  RegisterParserFunction(RP_PartInfo, u"RP_PartInfo");
  RegisterParserFunction(RP_TubeType, u"RP_TubeType");
  RegisterParserFunction(RP_TubeWalls, u"RP_TubeWalls");
  RegisterParserFunction(RP_Touch, u"RP_Touch");
}

void DropRouteProbeParts() {
  using namespace probe_parts;
  delete gPartsCommand;
  gPartsCommand = nullptr;
  if (gOwnCaches) {
    delete gPartInfoCache;
    gPartInfoCache = nullptr;
    delete gTubeTypeCache;
    gTubeTypeCache = nullptr;
    gOwnCaches = false;
  }
}
