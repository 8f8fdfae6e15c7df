// The input is a queue of answers to the 2D pipe command's prompts, each a kind byte and
// its payload: 0 a typed text (a length byte, then that many characters), 1 a keyword (one
// letter), 2 a picked point (three little-endian 16-bit numbers, a quarter each), 3 Enter,
// 4 the pipe the run draws (one byte, the last such answer counts: bits 0-1 its start, at the
// origin along +X, 20 short of the drawing's reach along +X, 70 short of it along +Y, or at the
// origin along Z linked to a fitting; bits 2-3 its Dn and minimum straight, Dn 20 with Lmin 40,
// Dn 20 with Lmin 1.2e11, Dn 6.1e10, Dn 20 with Lmin 40 raised to z 100), anything else Escape.
// The drawing runs through ExecuteCreatePipeDialog on a new pipe on the 2D drafting host. It
// must end; a saved path must be a block the path block manager finds sound and that loads
// again, and passes the store's test of the whole shape; the store never refuses the drawing by
// that test; a run answered as drawn ends in a straight of some length and direction.

#include "../FuzzShape.h"
#include "Commands/PipeScriptFunctions.h"
#include "PipeSettings.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe2d_session {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    ModuleInstance = GetModuleHandleW(nullptr);
    HostKind = 1;
    HostSubtype = 0x1000;
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x1000);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    // The pipe's end parameters are among those the pipe tools read before anything is drawn:
    // without them no run reached the prompts.
    kytyp::ParamImage end, endDirection;
    end.name = u"pntEnd";
    end.type = KYRPARAM_POINT;
    endDirection.name = u"vecEnd";
    endDirection.type = KYRPARAM_VECTOR;
    endDirection.vector[0] = 1;
    pipe =
        kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                             {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                              Text(u"strTheSubType", u"Standard"), end, endDirection, Num(u"rDn", 20), Num(u"rW", 2)});
    fitting = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Text(u"strTheType", u"X")});
    ratio = PipeDisplaySettings.minStraightRatio;
  }
  kyrWorkID pipe, fitting;
  double ratio = 0.0;
};

// The pipe a run draws, from the byte of a kind-4 answer.
void SetUpPipe(const Host& host, uint8_t choice) {
  static const double kReach = 1e11;
  const int start = choice & 3, size = (choice >> 2) & 3;
  PipeDisplaySettings.minStraightRatio = size == 1 ? 6e9 : host.ratio;
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    for (kytyp::ParamImage& p : image.params)
      if (p.name == u"rDn")
        p.number = size == 2 ? 6.1e10 : 20;
    const double origins[4][3] = {{0, 0, 0}, {kReach - 20, 0, 0}, {kReach - 70, 0, 0}, {0, 0, 0}};
    const double directions[4][3] = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double normals[4][3] = {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int k = 0; k < 3; ++k) {
      image.part->origin[k] = origins[start][k];
      image.part->direction[k] = directions[start][k];
      image.part->normal[k] = normals[start][k];
    }
    if (size == 3)
      image.part->origin[2] = 100;
    if (start == 3)
      image.connections = {host.fitting};
  });
}

// A run answered as drawn ends in a straight of some length along a direction: its stored rows
// differ from their neighbours and the end's direction is a unit vector.
void CheckDrawnEnd(const kyrWorkID& id, const EntityParam& endDirection) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools && tools->SetupCoordinateSystem() == S_OK && tools->ReadPipeParameters(0, 0, 0) == S_OK &&
        tools->LoadPath() == S_OK);
  const KyrArray<PathArcVertex>& rows = tools->m_arcVertices;
  Check(rows.GetSize() >= 2);
  for (int k = 1; k < rows.GetSize(); ++k) {
    const PathArcVertex &a = rows[k - 1], &b = rows[k];
    Check(KyGePoint3d(a.x, a.y, a.z).distanceTo(KyGePoint3d(b.x, b.y, b.z)) > 1e-9);
  }
  Check(std::fabs(endDirection.m_vector.length() - 1.0) < 1e-9);
}

double Quarter(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)) / 4.0; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe2d_session, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  kywin::ClearAnswers();
  // Each input draws a new pipe: what an earlier run left on the one pipe object (its path, links,
  // view, and the end marker and flags a start linked along Z sets) goes.
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData.clear();
    image.connections.clear();
    image.part->viewName.clear();
    image.part->endMarker = 0;
    image.part->flags = 0;
  });
  uint8_t pipeChoice = 0;
  size_t i = 0;
  while (i < size) {
    const uint8_t kind = data[i++];
    kytyp::PickAnswer a;
    if (kind == 0) {
      if (i >= size)
        break;
      const size_t n = data[i++];
      a.kind = kytyp::PickAnswer::Text;
      for (size_t k = 0; k < n && i < size; ++k)
        a.text += static_cast<char16_t>(data[i++]);
    } else if (kind == 1) {
      if (i >= size)
        break;
      a.kind = kytyp::PickAnswer::Keyword;
      a.text = std::u16string(1, static_cast<char16_t>(data[i++]));
    } else if (kind == 2) {
      if (i + 6 > size)
        break;
      a.kind = kytyp::PickAnswer::Point;
      a.point = KyGePoint3d(Quarter(data + i), Quarter(data + i + 2), Quarter(data + i + 4));
      i += 6;
    } else if (kind == 4) {
      if (i >= size)
        break;
      pipeChoice = data[i++];
      continue;
    } else {
      a.kind = kind == 3 ? kytyp::PickAnswer::Enter : kytyp::PickAnswer::Cancel;
    }
    kytyp::PushPick(a);
  }
  SetUpPipe(host, pipeChoice);
  EntityParam args[6];
  const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
  kytyp::ClearHostCalls();
  ExecuteCreatePipeDialog(6, args, host.pipe, nullptr);
  // What the command stored passes the store's test of the whole shape, and what a user's answers
  // make of a new pipe the store never refuses by it.
  fuzzshape::RequireSoundNewPaths(stored);
  Check(!fuzzshape::ShapeRefusalShown());
  const std::vector<BYTE> bytes = kytyp::HostObjectImage(host.pipe)->extData;
  if (!bytes.empty()) {
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    Check(manager);
    std::vector<BYTE> copy = bytes;
    BYTE* block = copy.data();
    Check(manager->SetExDataPtr(&block, -1, copy.size()) == S_OK && manager->IsValid());
    manager->release();
    if (args[4].m_dValue == 0.0)
      CheckDrawnEnd(host.pipe, args[3]);
  }
  PipeDisplaySettings.minStraightRatio = host.ratio;
  kywin::ClearAnswers();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  kywin::TakeLeftoverUi();
  return 0;
}

} // namespace fuzz_pipe2d_session
