// The input is one or more action headers of 14 bytes and then the extended data of a pipe.
// Header: byte 0 the selector (bit 0 an end reset rather than a grip move, bit 1 the finish
// rather than the start, bit 2 the 3D modelling host rather than the 2D drafting host, bit 3
// the start linked to a fitting, bit 4 another header follows this one, bits 5 to 7 a scale k:
// the numbers below are multiplied by 100^k, so that moves reach past the drawing's reach);
// byte 1 the grip (bit 7: a bend radius request of |x| for the first bend, bit 0 set the
// second, in place of a move; for an end reset bit 6 moves the route model's path ends
// instead, bit 5 both of them, bit 4 links the finish to a fitting too); six little-endian
// 16-bit numbers, a quarter each, the point
// and the vector of the edit. The actions run in turn on the pipe, each on a fresh engine.
//
// After every action: a refused edit leaves the bytes (and a grip move its rows) as they were;
// an edit that is saved leaves a block the path block manager finds sound and that loads; and
// no point or bend centre that the edit wrote lies beyond the drawing's reach (1e11 from the
// origin on an axis): a grip move changes no plan row to one beyond it, and a path that lay
// within it before a saved edit still does; and a path an action stored passes the store's test
// of the whole shape, read back as a new engine reads it. From a path that passes that test, an
// end reset or a grip move is refused by its own step or stored, never refused by the store's test
// of what it made (an end of the route model's moved off the line of its straight is the user's
// request the store refuses, not a step's fault). An end linked to a fitting that a stored edit was
// not asked to move is where it was; and no stored bend is tighter than half the pipe's Dn (the
// store's test of the whole).

#include "../FuzzShape.h"
#include "FuzzPipe.h"
#include "PipeTools/PipeTools.h"

#include "PipeSettings.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe_edit {

namespace {

using namespace fuzzpipe;

constexpr size_t kHeader = 14;
constexpr int kMaxActions = 8;

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
    fitting = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
  }
  kyrWorkID pipe;
  kyrWorkID fitting;
};

double Quarter(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)) / 4.0; }

MObjPtr<CManipulationTools> Engine(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools);
  return tools;
}

// The reach, worked out here on its own: every coordinate a number of at most 1e11. A path read
// back from its block went through the pipe's placement twice, which may move a point at the
// very edge by a last digit: read back, 0.1 more is allowed.
bool Near(double v, double slack = 0.0) { return std::fabs(v) <= 1e11 + slack; }
bool Near(const PathArcVertex& r, double slack = 0.0) {
  const bool bend = !(std::fabs(r.bulge) <= 1e-4);
  return Near(r.x, slack) && Near(r.y, slack) && Near(r.z, slack) &&
         (!bend || (Near(r.cx, slack) && Near(r.cy, slack) && Near(r.cz, slack)));
}

bool Same(const PathArcVertex& a, const PathArcVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One point, read back through the pipe's placement (which an edit of the start moves): 1e-4, and
// the last digits of a coordinate far from the origin.
bool Close(const PathArcVertex& a, const PathArcVertex& b) {
  const auto near = [](double u, double v) { return std::fabs(u - v) <= 1e-4 + 1e-12 * std::fabs(u); };
  return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

bool AllNear(const std::vector<PathArcVertex>& records, double slack = 0.0) {
  for (const PathArcVertex& r : records)
    if (!Near(r, slack))
      return false;
  return true;
}

// What a path held, as world records (points as plain records).
std::vector<PathArcVertex> Records(const CManipulationTools& t) {
  std::vector<PathArcVertex> out;
  for (int i = 0; i < t.m_arcVertices.GetSize(); ++i)
    out.push_back(t.m_arcVertices[i]);
  for (int i = 0; i < t.m_points.GetSize(); ++i) {
    PathArcVertex r;
    r.x = t.m_points[i].x, r.y = t.m_points[i].y, r.z = t.m_points[i].z;
    out.push_back(r);
  }
  return out;
}

// The path as the pipe holds it now (empty when it does not load).
std::vector<PathArcVertex> Stored(const kyrWorkID& id) {
  MObjPtr<CManipulationTools> t = Engine(id);
  t->SetupCoordinateSystem();
  if (t->ReadPipeParameters(0, 0, 0) != S_OK || t->LoadPath() != S_OK)
    return {};
  return Records(*t);
}

// The saved block: sound for the manager, and it loads again.
void CheckSaved(const kyrWorkID& id) {
  std::vector<BYTE> bytes = kytyp::HostObjectImage(id)->extData;
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  Check(manager);
  BYTE* block = bytes.data();
  Check(!bytes.empty() && manager->SetExDataPtr(&block, -1, bytes.size()) == S_OK && manager->IsValid());
  manager->release();
  MObjPtr<CManipulationTools> again = Engine(id);
  again->SetupCoordinateSystem();
  Check(again->ReadPipeParameters(0, 0, 0) == S_OK);
  Check(again->LoadPath() == S_OK);
}

// One action on the pipe as it stands.
void Act(const Host& host, const uint8_t* header) {
  const uint8_t selector = header[0];
  const int grip = header[1];
  const double scale = std::pow(100.0, (selector >> 5) & 7);
  const KyGePoint3d point(Quarter(header + 2) * scale, Quarter(header + 4) * scale, Quarter(header + 6) * scale);
  const KyGeVector3d vector(Quarter(header + 8) * scale, Quarter(header + 10) * scale, Quarter(header + 12) * scale);
  kytyp::SetHostType((selector & 4) ? 0x2000 : 0x1000);
  const bool startLinked = (selector & 8) != 0;
  const bool finishLinked = (selector & 1) && (grip & 0x10);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.connections.clear();
    if (startLinked || finishLinked)
      image.connections.push_back(startLinked ? host.fitting : kyrWorkID());
    if (finishLinked)
      image.connections.push_back(host.fitting);
  });
  const std::vector<BYTE> before = kytyp::HostObjectImage(host.pipe)->extData;
  const std::vector<PathArcVertex> held = Stored(host.pipe);
  const bool sound = fuzzshape::StoredPathSound(host.pipe);

  MObjPtr<CManipulationTools> tools = Engine(host.pipe);
  tools->SetupCoordinateSystem();
  if (tools->ReadPipeParameters(0, 0, 0) != S_OK)
    return;
  if (selector & 1) {
    HRESULT moved = S_OK;
    if (grip & 0x40) {
      const bool both = (grip & 0x20) != 0;
      moved = tools->MovePathEnds(both || !(selector & 2), point, vector, both || (selector & 2), point + vector);
    } else {
      moved = tools->ResetPathEnd((selector & 2) ? 2 : 1, point, vector);
      Check(!sound || !fuzzshape::ShapeRefusal(moved));
    }
    if (moved == S_OK) {
      CheckSaved(host.pipe);
      // A path that lay within the reach still does (stored again, a kept row may differ in
      // its last bits, so one the input held beyond it is not traced through the edit).
      const std::vector<PathArcVertex> now = Stored(host.pipe);
      Check(!AllNear(held) || AllNear(now, 0.1));
      // An end linked to a part that the edit was not asked to move stays on it (no box says
      // otherwise on a stored edit).
      const bool both = (grip & 0x40) && (grip & 0x20);
      const bool startAsked = both || !(selector & 2);
      const bool finishAsked = both || (selector & 2);
      if (!held.empty() && !now.empty() && AllNear(held)) {
        if (startLinked && !startAsked)
          Check(Close(held.front(), now.front()));
        if (finishLinked && !finishAsked)
          Check(Close(held.back(), now.back()));
      }
    } else {
      Check(kytyp::HostObjectImage(host.pipe)->extData == before);
    }
    return;
  }
  if (tools->LoadPath() != S_OK)
    return;
  const KyrArray<PathArcVertex> sections = tools->m_sections;
  CManipulationTools::RadiusRequest request;
  request.radius = std::fabs(point.x);
  request.selector = (grip & 1) + 1;
  const HRESULT moved = tools->MoveSegment(grip & 0x7F, vector, (grip & 0x80) ? &request : nullptr);
  if (moved == S_OK) {
    // The rows the move wrote lie within the reach; the rest are the rows it was given.
    Check(tools->m_sections.GetSize() == sections.GetSize());
    for (int i = 0; i < sections.GetSize(); ++i)
      Check(Same(tools->m_sections[i], sections[i]) || Near(tools->m_sections[i]));
    if (tools->RebuildPath() == S_OK) {
      const HRESULT saved = tools->SavePath(0, 1);
      Check(!sound || !fuzzshape::ShapeRefusal(saved));
      if (saved == S_OK) {
        CheckSaved(host.pipe);
        Check(!AllNear(held) || AllNear(Stored(host.pipe), 0.1));
      }
    }
  } else {
    Check(tools->m_sections.GetSize() == sections.GetSize());
    for (int i = 0; i < sections.GetSize(); ++i)
      Check(Same(tools->m_sections[i], sections[i]));
  }
  Check(kytyp::HostObjectImage(host.pipe)->extData == before || moved == S_OK);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe_edit, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  // The headers: each one with bit 4 set says another follows.
  size_t headers = 0;
  while (true) {
    if (size < (headers + 1) * kHeader || static_cast<int>(headers) == kMaxActions)
      return 0;
    ++headers;
    if (!(data[(headers - 1) * kHeader] & 0x10))
      break;
  }
  const size_t tail = headers * kHeader;
  kytyp::SetHostKind(1);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData.assign(data + tail, data + size);
    image.part->origin[0] = image.part->origin[1] = image.part->origin[2] = 0;
    image.part->direction[0] = 1, image.part->direction[1] = 0, image.part->direction[2] = 0;
    image.part->normal[0] = 0, image.part->normal[1] = 1, image.part->normal[2] = 0;
  });
  for (size_t i = 0; i < headers; ++i) {
    const fuzzshape::PathBlocks before = fuzzshape::StoredPaths();
    Act(host, data + i * kHeader);
    fuzzshape::RequireSoundNewPaths(before);
  }
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_pipe_edit
