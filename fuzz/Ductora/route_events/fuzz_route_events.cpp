// The input, read from the front (missing bytes read as 0):
//   byte 0: bits 0-1 the script function (change, make, external cone, modify route), bit 2 a
//     routing command runs on the pipe's route, bit 3 the pipe has extended data (the input's
//     first bytes), bit 7 the argument count is bits 4-6 (else 7);
//   bytes 1-2: a mask of the pipe's named values that are present (low byte first);
//   then 16 signed bytes: the pipeline type, Dn, s, D, passage, and the eleven coordinates of
//     the seven arguments (two points, two vectors, Dn, s, passage), each a small number;
//   then the route entity's five chunks, each behind its length as two bytes (low byte first).
// A catalogue tube of the pipe's keys has sizes from the first three number bytes. A refused
// change must leave every named value of the part as it was. Then the events sink hears
// "edit" (the pending changes) and "update" (the stored route, every part not current). Every
// path a function or an event stored passes the store's test of the whole shape.

#include "DuctoraModule.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteObj/RouteEntity.h"
#include "RouteTools/PendingPipeChange.h"
#include "RouteTools/RouteEvents.h"
#include "RouteTools/RouteScriptFunctions.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_events {

namespace {

// The reference pipe's tube type in the host database and its rows (B, s, Passage).
constexpr ULONGLONG kTubeElement = 0x9A1;
constexpr double kTubeRows[3][3] = {{20, 2, 16}, {25, 2.5, 20}, {32, 3, 26}};

void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Number() { return static_cast<int8_t>(Byte()) * 2.5; }
};

kyrWorkID Id(ULONG n) {
  kyrWorkID id{};
  id.id.Data1 = 0xF000 + n;
  return id;
}

typedef HRESULT (IKyRouteEntity::*Setter)(IKyrStream*);
const Setter kSetters[5] = {&IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream,
                            &IKyRouteEntity::setSettingsStream, &IKyRouteEntity::setFittingsStream,
                            &IKyRouteEntity::setExtraStream};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_events, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool once = [] {
    // The module's start-up installs the routing command the route model reaches; here the
    // target links the plug-in's objects and installs it itself.
    InstallRoutingCommand(true);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    kytyp::Set3dSiteAvailable(true);
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    HostKind = 1;
    HostSubtype = 8192;
    // The pipes' reference pipe: a tube type of three catalogue rows (B, s, Passage).
    kytyp::AddDbFolder(u"Parts", u"Parts", 0);
    kytyp::DbElementImage element;
    element.id = kTubeElement;
    element.folder = u"Parts";
    element.name = u"Tube";
    element.stamp = 1;
    kytyp::AddDbElement(element);
    kytyp::AddDbTable(kTubeElement, 3);
    kytyp::SetDbTableColumns(kTubeElement, {u"B", u"s", u"Passage"});
    for (const double* row : {kTubeRows[0], kTubeRows[1], kTubeRows[2]}) {
      std::vector<kytyp::DbCell> cells(3);
      for (int i = 0; i < 3; ++i)
        cells[i].number = row[i];
      kytyp::AddDbTableRow(kTubeElement, cells);
    }
    std::vector<kytyp::ParamImage> params(4);
    const char16_t* names[] = {u"strTheName", u"B", u"s", u"Passage"};
    for (int i = 0; i < 4; ++i) {
      params[i].name = names[i];
      params[i].number = i == 0 ? 0.0 : kTubeRows[0][i - 1];
    }
    params[0].type = KYRPARAM_TEXT;
    params[0].text = u"Tube";
    kytyp::AddBrowserNode(u"Tube", kytyp::DbIdFromBits(kTubeElement), params);
    return true;
  }();
  (void)once;
  Input in{data, size};
  const uint8_t mode = in.Byte();
  const unsigned mask = in.Byte() | static_cast<unsigned>(in.Byte()) << 8;
  double numbers[16];
  for (double& n : numbers)
    n = in.Number();

  // The route entity of the chunks.
  IKyObject* object = nullptr;
  Check(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0) == S_OK && object);
  void* found = nullptr;
  Check(object->QueryInterface(IID_IKyRouteEntity, &found) == S_OK);
  IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
  for (const Setter setter : kSetters) {
    size_t length = in.Byte();
    length |= static_cast<size_t>(in.Byte()) << 8;
    const size_t left = in.at < size ? size - in.at : 0;
    if (length > left)
      length = left;
    IKyrStream* stream = nullptr;
    Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
    Check(SUCCEEDED(kytyp::StreamSetBytes(stream, data + in.at, length)));
    in.at += length;
    Check((entity->*setter)(stream) == S_OK);
    stream->Release();
  }
  Check(gpKyObjManager->addObject(object) == S_OK);
  const kyrWorkID route = object->getWorkId();
  const KyrStringW routeText = KYRVariant(route).ToString();

  // The pipe part with the named values of the mask.
  const auto param = [](const char16_t* name, int type, double number, KyGePoint3d p = {}, KyGeVector3d v = {}) {
    kytyp::ParamImage image;
    image.name = name;
    image.type = type;
    image.number = number;
    image.point[0] = p.x, image.point[1] = p.y, image.point[2] = p.z;
    image.vector[0] = v.x, image.vector[1] = v.y, image.vector[2] = v.z;
    return image;
  };
  std::vector<kytyp::ParamImage> all = {
      param(u"widRoute", KYRPARAM_TEXT, 0),
      param(u"uidReferencePipe", KYRPARAM_NUMBER, kytyp::DbIdFromBits(kTubeElement).AsDouble()),
      param(u"PipelineType", KYRPARAM_NUMBER, numbers[0] / 2.5),
      param(u"Tube_Type", KYRPARAM_NUMBER, 2),
      param(u"Tube_Series", KYRPARAM_NUMBER, 3),
      param(u"Dn", KYRPARAM_NUMBER, numbers[1]),
      param(u"s", KYRPARAM_NUMBER, numbers[2]),
      param(u"D", KYRPARAM_NUMBER, numbers[3]),
      param(u"Passage", KYRPARAM_NUMBER, numbers[4]),
      param(u"pntEnd", KYRPARAM_POINT, 0, KyGePoint3d(0, 0, 500)),
      param(u"vecEnd", KYRPARAM_VECTOR, 0, KyGePoint3d(), KyGeVector3d(0, 0, -1)),
      param(u"WP1", KYRPARAM_POINT_DIRECTION, 0, KyGePoint3d(0, 0, 0), KyGeVector3d(0, 0, 1)),
      param(u"WP2", KYRPARAM_POINT_DIRECTION, 0, KyGePoint3d(0, 0, 500), KyGeVector3d(0, 0, 1)),
      param(u"strTheName", KYRPARAM_TEXT, 0),
      param(u"strTheType", KYRPARAM_TEXT, 0),
      param(u"strTheSubType", KYRPARAM_TEXT, 0)};
  all[0].text = std::u16string(static_cast<const WCHAR*>(routeText));
  all[13].text = u"Tube", all[14].text = u"Pipe", all[15].text = u"Route";
  std::vector<kytyp::ParamImage> params;
  for (size_t i = 0; i < all.size(); ++i)
    if (mask & (1u << i))
      params.push_back(all[i]);
  const kyrWorkID pipe = kytyp::AddHostObject(Id(1), CLSID_KyPartObject, params);
  Check(!kyrIsNullWorkID(pipe));
  kytyp::EditHostObject(pipe, [&](kytyp::EntityImage& image) {
    kytyp::PartImage part;
    part.partType = kRoutePipePartType;
    part.direction[0] = 0, part.direction[2] = 1;
    part.normal[0] = 1, part.normal[1] = 0;
    image.part = part;
    if (mode & 8) // a corrupt or short path block: the engine must refuse it soundly
      image.extData.assign(data, data + (size < 64 ? size : 64));
  });
  std::vector<EntityParam> args(7);
  args[0].SetPoint(KyGePoint3d(numbers[5], numbers[6], numbers[7]));
  args[1].m_vector.set(0, 0, 1);
  args[2].SetPoint(KyGePoint3d(numbers[8], numbers[9], 500 + numbers[10]));
  args[3].m_vector.set(numbers[11], numbers[12], 1);
  args[4].SetDouble(numbers[13]);
  args[5].SetDouble(numbers[14]);
  args[6].SetDouble(numbers[15]);

  std::unique_ptr<kyrCmdPiping> command;
  if (mode & 4) {
    command.reset(new kyrCmdPiping);
    TestFields(command).m_pRouteEntity = entity;
    gpActiveRoutingCommand = command.get();
  }
  const std::vector<kytyp::ParamImage> before = kytyp::HostObjectImage(pipe)->params;
  const int argc = mode & 0x80 ? static_cast<int>((mode >> 4) & 7) : 7;
  // Each path a script function or an event stored (the pipe's moved ends, a tube rebuilt) passes
  // the store's test of the whole shape.
  fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
  switch (mode & 3) {
  case 0:
    if (URP_ChangeParametersEx(argc, args.data(), pipe, nullptr) == -1)
      Check(kytyp::HostObjectImage(pipe)->params == before);
    break;
  case 1: URP_MakeParameters(0, nullptr, pipe, nullptr); break;
  case 2: {
    const int kind = static_cast<int>(numbers[0] / 2.5);
    args[0].m_dValue = kind;
    Check(URP_IsExternalCone(argc, args.data(), pipe, nullptr) == (argc == 1 && (kind == 1 || kind == 3) ? 1 : 0));
    break;
  }
  default: URP_ModifyRoute(0, nullptr, pipe, nullptr); break;
  }
  gpActiveRoutingCommand = nullptr;
  command.reset();
  fuzzshape::RequireSoundNewPaths(stored);

  KyRouteEvents sink;
  kytyp::SetAssemblyAnswer("isObjectCurrent", std::nullopt, 0);
  stored = fuzzshape::StoredPaths();
  sink.OnHostCommand(u"edit", 0);
  Check(PendingPipeChanges().GetSize() == 0);
  fuzzshape::RequireSoundNewPaths(stored);
  stored = fuzzshape::StoredPaths();
  sink.OnHostCommand(u"update", 0);
  fuzzshape::RequireSoundNewPaths(stored);

  entity->Release();
  object->Release();
  gpKyObjManager->eraseObjectById(route);
  gpKyObjManager->eraseObjectById(pipe);
  RoutingCommandStandIn().Reset();
  kywin::ClearDebugOutput();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_route_events
