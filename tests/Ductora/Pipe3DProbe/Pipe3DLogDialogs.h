// Stand-ins of the two 3D pipe dialogs that write each call the command makes to them as a
// line, answer from a small script, and press their tool buttons on chosen cursor moves: a
// press sets the command's pick mode and restart flag and cancels the running pick, as the
// real tool bars do. Shared by the Pipe3DProbe plug-in and the pick-loop fuzz target.
#pragma once

#include "Commands/kyrCmd4Inv_Pipe.h"
#include "Pipe3DDlg/Pipe3DDialogs.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace pipe3dprobe {

struct Script {
  int addingMode = 1;
  int rows = 2;
  int ucsAnswer = 0;
  int connectAnswer = 0;
  bool initialize = true;
  // (n, mode): at the creation dialog's n-th cursor move (from 1) the tool of that mode; n 0
  // presses it as the dialog (either one) opens.
  std::vector<std::pair<int, int>> tools;
  int moves = 0;
  void (*log)(const std::string&) = nullptr;
};

inline Script& TheScript() {
  static Script script;
  return script;
}

inline void Line(const std::string& text) {
  if (TheScript().log)
    TheScript().log(text);
}

inline std::string Pt(double x, double y, double z) {
  char text[128];
  std::snprintf(text, sizeof text, "(%.6g,%.6g,%.6g)", x, y, z);
  return text;
}
inline std::string Pt(const KyGePoint3d& p) { return Pt(p.x, p.y, p.z); }
inline std::string Vc(const KyGeVector3d& v) { return Pt(v.x, v.y, v.z); }

// A tool button: the new pick mode, the restart flag, the running pick cancelled.
inline void PressTool(int mode) {
  Line("tool " + std::to_string(mode));
  gPipe3DCommand.pickMode = mode;
  gPipe3DCommand.restart = 1;
  if (gPipe3DCommand.monitor)
    gPipe3DCommand.monitor->cancelPick();
}

inline void PressToolAt(int move) {
  for (const auto& tool : TheScript().tools)
    if (tool.first == move) {
      PressTool(tool.second);
      break;
    }
}

class LogCreateDialog final : public CUniCreatePipe3DDialog {
public:
  bool Create(HWND) override {
    Line("create: Create");
    return true;
  }
  bool Initialize(const KyGeVector3d& d, const KyGePoint3d& p) override {
    Line("create: Initialize " + Vc(d) + " " + Pt(p));
    return true;
  }
  void Show() override { PressToolAt(0); }
  void DestroyWindow() override { Line("create: DestroyWindow"); }
  void Close() override {
    Line("create: Close (IDOK)");
    gPipe3DCommand.finish = 1;
  }
  int GetAddingMode() override { return TheScript().addingMode; }
  bool IsExtendingLast() override { return false; }
  int GetRowCount() override { return TheScript().rows; }
  void OnPickInput(const KyGePoint3d& c, const KyGeVector3d& v) override {
    Line("create: OnPickInput " + Pt(c) + " view " + Vc(v));
    PressToolAt(++TheScript().moves);
  }
  void SnapToPlane(const KyGePlane& face) override { Line("create: SnapToPlane normal " + Vc(face.normal())); }
  int AddPoint(const KyGePoint3d& p) override {
    Line("create: AddPoint " + Pt(p));
    return 1;
  }
  void PopLastRow() override { Line("create: PopLastRow"); }
  void ReplaceLastRow() override { Line("create: ReplaceLastRow"); }
  void PushKeptRow() override { Line("create: PushKeptRow"); }
  int SetUcsAxes(const KyGeVector3d& l, const KyGeVector3d& n) override {
    Line("create: SetUcsAxes " + Vc(l) + " " + Vc(n) + " -> " + std::to_string(TheScript().ucsAnswer));
    return TheScript().ucsAnswer;
  }
  int ConnectToFitting() override {
    Line("create: ConnectToFitting -> " + std::to_string(TheScript().connectAnswer));
    return TheScript().connectAnswer;
  }
  void UncheckOtherTools(int tool) override { Line("create: UncheckOtherTools " + std::to_string(tool)); }
  void EnableCoordinateEdits(bool enable) override {
    Line(std::string("create: EnableCoordinateEdits ") + (enable ? "1" : "0"));
  }
  int ExtendAlongAxis(const KyGeVector3d& d, const KyGePoint3d& p) override {
    Line("create: ExtendAlongAxis " + Vc(d) + " " + Pt(p));
    return 1;
  }
};

class LogModifyDialog final : public CPipe3DModifyDialog {
public:
  bool Create(HWND) override {
    Line("modify: Create");
    return true;
  }
  bool Initialize(const KyGeVector3d& d) override {
    Line("modify: Initialize " + Vc(d));
    return TheScript().initialize;
  }
  void Show() override { PressToolAt(0); }
  void DestroyWindow() override { Line("modify: DestroyWindow"); }
  void Close() override {
    Line("modify: Close (IDOK)");
    gPipe3DCommand.finish = 1;
  }
  void OnPickInput(const KyGePoint3d& c, const KyGeVector3d& v) override {
    Line("modify: OnPickInput " + Pt(c) + " view " + Vc(v));
  }
  void AlignToFace(const KyGePoint3d& p, const KyGeVector3d& v, int kind) override {
    Line("modify: AlignToFace " + Pt(p) + " " + Vc(v) + " " + std::to_string(kind));
  }
  void SetUcsAxes(const KyGePlane& plane, const KyGeVector3d& l) override {
    Line("modify: SetUcsAxes " + Vc(plane.normal()) + " " + Vc(l));
  }
  void CheckAlignButton() override { Line("modify: CheckAlignButton"); }
  void EnableControl(int id, bool enable) override {
    Line("modify: EnableControl " + std::to_string(id) + (enable ? " on" : " off"));
  }
  void Refresh() override { Line("modify: Refresh"); }
};

inline void InstallLogDialogs() {
  gPipe3DDialogFactory = {[]() -> CUniCreatePipe3DDialog* { return new LogCreateDialog; },
                          []() -> CPipe3DModifyDialog* { return new LogModifyDialog; }};
}

} // namespace pipe3dprobe
