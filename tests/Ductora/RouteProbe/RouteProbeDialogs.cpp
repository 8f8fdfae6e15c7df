// RouteProbe: the builder's part dialogs on their records, without a window.
//   RP_BendDialog type count D s R degrees minR maxR tubeD tubeWall [step...]
//                a bend record made with those fields and its sections made anew; each step
//                is a text "ROW=TEXT" (a typed edit), "type=N", "count=N" or "auto=ROW";
//                "place=PX,PY,PZ,AX,AY,AZ,BX,BY,BZ" gives the placement (the 3D model's object,
//                the point and the two directions) and "show=modal" or "show=modeless" shows
//                the dialog after the steps (modeless: with the host's input, over the main
//                window) and logs its answer;
//                logs the record, the validity and the grid after all steps
//   RP_JointDialog kind D s [step...]
//                a joint record with those fields; each step is "kind=N", "dir=forward|
//                backward", "ROW=TEXT", "place=PX,PY,PZ,DX,DY,DZ" or "show=modal|modeless" as
//                for the bend; logs the record and the grid
#include "RouteProbeDialogs.h"

#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/TubeJointDialog.h"

#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace probe_dialogs {

constexpr double kPi = 3.14159265358979323846;

void Log(const std::string& line) {
  std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Degrees(double radians) { return Number(radians * 180 / kPi); }

bool Numbers(int argc, const EntityParam* args, int count) {
  if (argc < count)
    return false;
  for (int i = 0; i < count; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return true;
}

// "NAME=VALUE" split at the first '='; false without one.
bool Step(const EntityParam& arg, std::u16string& name, std::u16string& value) {
  if (arg.m_nType != KYRPARAM_TEXT || !arg.m_strText)
    return false;
  const std::u16string text(arg.m_strText);
  const size_t at = text.find(u'=');
  if (at == std::u16string::npos)
    return false;
  name = text.substr(0, at);
  value = text.substr(at + 1);
  return true;
}

int ToInt(const std::u16string& text) { return std::atoi(Narrow(text.c_str()).c_str()); }

// "a,b,c,..." as exactly `count` numbers.
bool NumberList(const std::u16string& text, std::vector<double>& values, size_t count) {
  values.clear();
  const std::string narrow = Narrow(text.c_str());
  size_t at = 0;
  while (at <= narrow.size()) {
    const size_t end = std::min(narrow.find(',', at), narrow.size());
    const std::string part = narrow.substr(at, end - at);
    char* stop = nullptr;
    const double value = std::strtod(part.c_str(), &stop);
    if (part.empty() || *stop)
      return false;
    values.push_back(value);
    at = end + 1;
  }
  return values.size() == count;
}

// Shows a part dialog as the step asks: modal over nothing, or modeless with the host's input
// over the main window. Logs and answers the dialog's answer; 0 for a bad step.
template <class Dialog> int Show(Dialog& dialog, const std::u16string& how) {
  int answer = 0;
  if (how == u"modal") {
    answer = dialog.Run(nullptr, nullptr);
  } else if (how == u"modeless") {
    IUnknown* monitor = nullptr;
    IKyInput* input = nullptr;
    if (SUCCEEDED(gpKyContext->createInput(&monitor)) && monitor)
      monitor->QueryInterface(IID_IKyInput, reinterpret_cast<void**>(&input));
    answer = dialog.Run(gpKyContext->getMainWindow(), input);
    if (input)
      input->Release();
    if (monitor)
      monitor->Release();
  } else {
    return 0;
  }
  Log("  shown: " + std::to_string(answer) + (answer == 1 ? " (OK)" : " (Cancel)"));
  return answer;
}

// The 3D model's object, for a placement; null (logged) when the site has none.
IKyModelObject* ModelObject() {
  IKyModelObject* model = nullptr;
  if (!gp3dSite || FAILED(gp3dSite->getModelObject(&model)))
    Log("  no model object");
  return model;
}

template <class Dialog> void LogGrid(const Dialog& dialog, bool (*error)(const Dialog&, int)) {
  KyrIntArray rows;
  dialog.GetRows(rows);
  for (int i = 0; i < rows.GetSize(); ++i) {
    const int row = rows[i];
    std::string line = "  " + std::to_string(i + 1) + " [" + std::to_string(row) + "] " + Narrow(dialog.RowLabel(row)) +
                       " = " + Narrow(dialog.RowValue(row));
    if (dialog.IsRowReadOnly(row))
      line += " (read-only)";
    if (error && error(dialog, row))
      line += " (red)";
    Log(line);
  }
}

bool BendRowError(const AssembledBendDialog& dialog, int row) { return dialog.IsRowInError(row); }

int RP_BendDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (!Numbers(argc, args, 10) || !gpKyContext)
    return 0;
  AssembledBendRecord r;
  r.m_nValue = static_cast<int>(args[0].m_dValue);
  r.m_nSections = static_cast<int>(args[1].m_dValue);
  r.m_dValues[kBendD] = args[2].m_dValue;
  r.m_dValues[kBendWall] = args[3].m_dValue;
  r.m_dValues[kBendRadius] = args[4].m_dValue;
  r.m_dValues[kBendAngle] = args[5].m_dValue * kPi / 180;
  SetBendLimit(r, kBendMinRadius, args[6].m_dValue);
  SetBendLimit(r, kBendMaxRadius, args[7].m_dValue);
  SetBendLimit(r, kBendTubeDiameter, args[8].m_dValue);
  SetBendLimit(r, kBendTubeWall, args[9].m_dValue);
  AssembledBendDialog dialog;
  Log("bend dialog: " + std::to_string(dialog.StandardCount()) + " standard bends");
  dialog.SetRecord(r, true);
  for (int i = 10; i < argc; ++i) {
    std::u16string name, value;
    if (!Step(args[i], name, value)) {
      Log("  step " + std::to_string(i - 9) + ": not NAME=VALUE");
      return 0;
    }
    bool done = false;
    if (name == u"show") {
      if (!Show(dialog, value))
        return 0;
      continue;
    }
    std::vector<double> v;
    if (name == u"place") {
      if (!NumberList(value, v, 9))
        return 0;
      IKyModelObject* model = ModelObject();
      done = dialog.SetPlacement(model, KyGePoint3d(v[0], v[1], v[2]), KyGeVector3d(v[3], v[4], v[5]),
                                 KyGeVector3d(v[6], v[7], v[8]));
      if (model)
        model->Release();
    } else if (name == u"type")
      done = dialog.ChangeType(ToInt(value));
    else if (name == u"count")
      done = dialog.ChangeCount(ToInt(value));
    else if (name == u"auto")
      done = dialog.ToggleFixed(ToInt(value));
    else
      done = dialog.ApplyEdit(ToInt(name), value.c_str());
    Log("  " + Narrow(name.c_str()) + "=" + Narrow(value.c_str()) + ": " + (done ? "applied" : "ignored") +
        (dialog.LastSearchSteps() ? ", radius searched in " + std::to_string(dialog.LastSearchSteps()) + " steps"
                                  : ""));
  }
  const AssembledBendRecord& b = dialog.Record();
  Log("  type " + std::to_string(b.m_nValue) + " sections " + std::to_string(b.m_nSections) + " name \"" +
      Narrow(b.m_strName) + "\" D " + Number(b.m_dValues[kBendD]) + " s " + Number(b.m_dValues[kBendWall]) + " R " +
      Number(b.m_dValues[kBendRadius]) + " angle " + Degrees(b.m_dValues[kBendAngle]) + " trims " +
      Degrees(b.m_dValues[kBendTrim1]) + ", " + Degrees(b.m_dValues[kBendTrim2]) + " fixed 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(b.m_nTrailing));
        return std::string(hex);
      }());
  for (int i = 0; i < b.m_sections.GetSize(); ++i) {
    const BendSection& s = b.m_sections[i];
    Log("  section " + std::to_string(i + 1) + ": angle " + Degrees(s.m_dValues[kSectionAngle]) + " length " +
        Number(s.m_dValues[kSectionLength]) + " cuts " + Degrees(s.m_dValues[kSectionStartCut]) + ", " +
        Degrees(s.m_dValues[kSectionEndCut]) + (IsSectionLengthValid(s) ? "" : " length invalid") +
        (IsSectionJointValid(s) ? "" : " joint invalid"));
  }
  Log(std::string("  valid: angles ") + (dialog.AnglesValid() ? "yes" : "no") + ", lengths " +
      (dialog.LengthsValid() ? "yes" : "no") + ", joints " + (dialog.JointsValid() ? "yes" : "no") + ", tube " +
      (dialog.TubeMatchValid() ? "yes" : "no") + ", radius " + (dialog.RadiusValid() ? "yes" : "no") + "; OK " +
      (dialog.AllValid() ? "enabled" : "disabled"));
  LogGrid(dialog, &BendRowError);
  return dialog.AllValid() ? 1 : 2;
}

int RP_JointDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (!Numbers(argc, args, 3) || !gpKyContext)
    return 0;
  TubeJointRecord r;
  r.m_nValue = static_cast<int>(args[0].m_dValue);
  r.m_dValues[kJointTubeD] = args[1].m_dValue;
  r.m_dValues[kJointTubeWall] = args[2].m_dValue;
  TubeJointDialog dialog;
  dialog.SetRecord(r);
  for (int i = 3; i < argc; ++i) {
    std::u16string name, value;
    if (!Step(args[i], name, value)) {
      Log("  step " + std::to_string(i - 2) + ": not NAME=VALUE");
      return 0;
    }
    bool done = false;
    if (name == u"show") {
      if (!Show(dialog, value))
        return 0;
      continue;
    }
    std::vector<double> v;
    if (name == u"place") {
      if (!NumberList(value, v, 6))
        return 0;
      IKyModelObject* model = ModelObject();
      done = dialog.SetPlacement(model, KyGePoint3d(v[0], v[1], v[2]), KyGeVector3d(v[3], v[4], v[5]));
      if (model)
        model->Release();
    } else if (name == u"kind")
      done = dialog.ChangeKind(ToInt(value));
    else if (name == u"dir")
      done = dialog.ChangeDirection(value == u"backward");
    else
      done = dialog.ApplyEdit(ToInt(name), value.c_str());
    Log("  " + Narrow(name.c_str()) + "=" + Narrow(value.c_str()) + ": " + (done ? "applied" : "ignored"));
  }
  const TubeJointRecord& j = dialog.Record();
  Log("joint dialog: kind " + std::to_string(j.m_nValue) + " strap wall " + Number(j.m_dValues[kJointStripWall]) +
      " gap " + Number(j.m_dValues[kJointGap]) + " length " + Number(j.m_dValues[kJointPartLength]));
  LogGrid<TubeJointDialog>(dialog, nullptr);
  return 1;
}

} // namespace probe_dialogs
} // namespace

void RegisterRouteProbeDialogs() {
  using namespace probe_dialogs;
  RegisterParserFunction(RP_BendDialog, u"RP_BendDialog");
  RegisterParserFunction(RP_JointDialog, u"RP_JointDialog");
}
