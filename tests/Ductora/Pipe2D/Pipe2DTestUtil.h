// The fixture of the 2D pipe command tests: a drafting host with the pipe of the
// examples, a drawing begun as a new pipe's run begins it, queued answers and the
// arguments of ExecuteCreatePipeDialog.
#pragma once

#include "Commands/PipeScriptFunctions.h"
#include "Commands/kyrCmd4Acad_Pipe.h"
#include "KitTestUtil.h"
#include "Pipe2DDlg/Pipe2DModifyDialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pipe2dtest {

using namespace kittest;

inline constexpr double kPi = 3.14159265358979323846;

inline kytyp::PickAnswer TextAnswer(const char16_t* text) {
  kytyp::PickAnswer a;
  a.kind = kytyp::PickAnswer::Text;
  a.text = text;
  return a;
}
inline kytyp::PickAnswer KindAnswer(kytyp::PickAnswer::Kind kind, const char16_t* text = u"") {
  kytyp::PickAnswer a;
  a.kind = kind;
  a.text = text;
  return a;
}

class Pipe2D : public KitHost {
protected:
  void SetUp() override {
    KitHost::SetUp();
    Host(1, 0x1000);
    HostKind = 1;
    HostSubtype = 0x1000;
    kywin::ClearAnswers();
    // As the module's start-up does: the command makes its edit dialog through it.
    InstallPipe2DModifyDialog(true);
  }
  void TearDown() override {
    InstallPipe2DModifyDialog(false);
    HostKind = 0;
    HostSubtype = 0;
    gPipe2DCommand.tools.Release();
    KitHost::TearDown();
  }

  // A new host with an empty document, still a 2D drafting host.
  static void FreshDrafting() {
    Fresh();
    Host(1, 0x1000);
  }

  // The pipe of the examples: internal cone Dn 20, wall 2, at the origin along +X (Lmin
  // 40, Rmin 40, bend axis radius 50).
  kyrWorkID NewPipe(KyGePoint3d origin = {}, KyGeVector3d x = {1, 0, 0}, KyGeVector3d y = {0, 1, 0}) {
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    Place(id, origin, x, y);
    return id;
  }

  // A command drawing on the pipe as a new pipe's run starts it, without its loop.
  struct Drawing {
    MObjPtr<CManipulationTools> tools;
    kyrCmd4Acad_Pipe cmd;
  };
  static void Begin(Drawing& d, const kyrWorkID& id) {
    d.tools = Ready(id);
    d.cmd.tools = d.tools;
    PathArcVertex start;
    start.x = d.tools->m_startPoint.x, start.y = d.tools->m_startPoint.y;
    d.tools->m_sections.RemoveAll();
    d.tools->m_sections.Add(start);
    d.tools->m_sections.Add(start);
    d.cmd.segStart = KyGePoint3d(start.x, start.y, 0);
    d.cmd.direction = d.tools->m_startDir.normal();
    d.cmd.direction.z = 0;
    d.cmd.current = 1;
    d.cmd.state = 2;
    d.cmd.bendRadius = d.tools->m_minBendRadius;
  }
  static bool Type(Drawing& d, const char16_t* text) { return d.cmd.OnMonitorCommand(-1, text); }

  static void Queue(std::initializer_list<kytyp::PickAnswer> answers) {
    for (const kytyp::PickAnswer& a : answers)
      kytyp::PushPick(a);
  }

  struct Args {
    EntityParam a[6];
  };
  static int Execute(const kyrWorkID& id, Args& args, int argc = 6) {
    return ExecuteCreatePipeDialog(argc, args.a, id, nullptr);
  }
  static std::vector<std::u16string> Shown() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& c : CallsOf("IKyContext::showMessage"))
      texts.push_back(c.args.at(0));
    return texts;
  }
};

inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

} // namespace pipe2dtest
