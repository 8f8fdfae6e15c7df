// The input is a queue of answers to the 2D pipe command's prompts, each a kind byte and
// its payload: 0 a typed text (a length byte, then that many characters), 1 a keyword (one
// letter), 2 a picked point (three little-endian 16-bit numbers, a quarter each), 3 Enter,
// anything else Escape. The drawing runs through ExecuteCreatePipeDialog on a new pipe on
// the 2D drafting host. It must end; a saved path must be a block the path block manager
// finds sound and that loads again, and passes the store's test of the whole shape; the store
// never refuses the drawing by that test.

#include "../FuzzShape.h"
#include "Commands/PipeScriptFunctions.h"
#include "PipeSettings.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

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
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Num(u"rDn", 20), Num(u"rW", 2)});
  }
  kyrWorkID pipe;
};

double Quarter(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)) / 4.0; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe2d_session, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  kywin::ClearAnswers();
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData.clear();
    image.connections.clear();
    image.part->viewName.clear();
  });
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
    } else {
      a.kind = kind == 3 ? kytyp::PickAnswer::Enter : kytyp::PickAnswer::Cancel;
    }
    kytyp::PushPick(a);
  }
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
  }
  kywin::ClearAnswers();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  kywin::TakeLeftoverUi();
  return 0;
}

} // namespace fuzz_pipe2d_session
