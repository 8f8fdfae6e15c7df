#include "Commands/kyrCmd4Acad_Pipe.h"

#include "DuctoraModule.h"

#include <KyGeLine3d.h>
#include <KyGeCircArc3d.h>
#include <KyrDebug.h>
#include <KyrHostUtils.h>

#include "PipeVocabulary.h"
#include "Commands/Pipe2DDialogSeam.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

Pipe2DDialogSeam* gpPipe2DModifyDialog = nullptr;

namespace {

Pipe2DDialogMaker gPipe2DDialogMaker = nullptr;

} // namespace

Pipe2DDialogMaker SetPipe2DDialogMaker(Pipe2DDialogMaker maker) {
  const Pipe2DDialogMaker old = gPipe2DDialogMaker;
  gPipe2DDialogMaker = maker;
  return old;
}

Pipe2DDialogSeam* CreatePipe2DModifyDialog(HWND parent) {
  return gPipe2DDialogMaker ? gPipe2DDialogMaker(parent) : nullptr;
}

kyrCmd4Acad_Pipe gPipe2DCommand;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double k359Degrees = 6.265732014659642;

KyGePoint3d PointOf(const PathArcVertex& v) { return KyGePoint3d(v.x, v.y, v.z); }

void SetPoint(PathArcVertex& v, const KyGePoint3d& p) {
  v.x = p.x, v.y = p.y, v.z = p.z;
  v.bulge = 0.0, v.radius = 0.0;
}

PathArcVertex Plain(const PathArcVertex& v) {
  PathArcVertex copy = v;
  copy.radius = copy.bulge = 0.0;
  copy.cx = copy.cy = copy.cz = 0.0;
  return copy;
}

// Whether every bend of that axis radius from the point stays within the drawing's reach: its
// centre lies one radius away and its end at most two.
bool BendWithinReach(const KyGePoint3d& from, double radius) {
  const double span = 2.0 * radius;
  return std::isfinite(span) && std::fabs(from.x) + span <= kPipeDrawingReach &&
         std::fabs(from.y) + span <= kPipeDrawingReach && std::fabs(from.z) + span <= kPipeDrawingReach;
}

// What ApplySegmentLength and ApplyTurnAngle answer for a point beyond the drawing's reach.
constexpr int kBeyondReach = 2;

// Why Enter could not end the pipe with its last straight of the given length: ApplySegmentLength's
// refusal, beyond the reach or along no direction.
void ShowLastStraightRefusal(int refusal, double length) {
  KyrStringW format, text;
  if (refusal == kBeyondReach) {
    LoadResString(format, IDS_PIPE2D_LAST_STRAIGHT_BEYOND_REACH);
    text.Format(format, length, kPipeDrawingReach);
  } else {
    LoadResString(format, IDS_PIPE2D_LAST_STRAIGHT_NO_DIRECTION);
    text.Format(format, length);
  }
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

using ObjectPtr = MComQIPtr<IKyObject, &IID_IKyObject>;

kyrWorkID IdOf(IKyPartObject* part) {
  ObjectPtr object(part);
  return object ? object->getWorkId() : kyrWorkID();
}

// Whether the text, its white space trimmed, is written in hexadecimal ("0x100"), which the
// host's reader would take as 256 where a decimal reading sees a 0 followed by letters.
bool Hexadecimal(const WCHAR* text) {
  if (*text == u'+' || *text == u'-')
    ++text;
  return text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

// Whether the text reads as a number at all (a leading number, as "%lf" takes it).
bool ReadsAsNumber(const WCHAR* text) {
  std::string narrow;
  for (const WCHAR* p = text; *p; ++p)
    narrow += *p < 128 ? static_cast<char>(*p) : '?';
  double value = 0.0;
  return std::sscanf(narrow.c_str(), "%lf", &value) == 1;
}

// Whether a straight falls short of its minimum: only by more than the pipe tools tell lengths
// apart, so that a minimum the command draws itself (63.300000000000004 from a ratio of 3 and
// Dn 21.1) is taken when typed as 63.3. The typed-text filter and the confirmation both ask it.
bool ShortOfMinimum(double length, double minimum) { return !(length >= minimum - gPipeTol.equalPoint()); }

bool StartAlongZ(const CManipulationTools& t) { return t.m_startDir.isParallelTo(KyGeVector3d::kZAxis, gModuleTol); }

} // namespace

bool ReadTypedNumber(const WCHAR* text, double& value) {
  // The filters look at the text as the reader reads it: the white space the reader skips
  // trimmed by the string's own TrimLeft (a vertical tab before "0x1AB" hid it from a filter
  // that skipped only blanks, tabs and line ends, and the reader took 427).
  KyrStringW s(text ? text : u"");
  s.TrimLeft();
  if (Hexadecimal(s) || !ReadsAsNumber(s))
    return false;
  value = s.ToDoubleAnySeparator(u".,");
  return std::isfinite(value);
}

bool ReadTypedMeasure(const WCHAR* text, double& value) {
  KyrStringW s(text ? text : u"");
  s.TrimLeft();
  // The reader takes ',' as the decimal point: the filter reads the number the reader reads, so
  // that ",5e3" is 500 here, while a text that holds no number at all is still none.
  std::u16string asRead(static_cast<const WCHAR*>(s));
  std::replace(asRead.begin(), asRead.end(), u',', u'.');
  if (Hexadecimal(s) || !ReadsAsNumber(asRead.c_str()))
    return false;
  value = s.ToDoubleAnySeparator(u".,");
  return std::isfinite(value);
}

kyrCmd4Acad_Pipe::~kyrCmd4Acad_Pipe() {
  monitor.Release();
  tools.Release();
}

void kyrCmd4Acad_Pipe::Refresh() {
  if (!tools)
    return;
  tools->BuildPipeDrawing(1);
  if (tools->m_pPipe)
    tools->m_pPipe->refresh();
  if (gpKyNativeGate && tools->m_pPipe)
    gpKyNativeGate->updateNativeEntity(IdOf(tools->m_pPipe), 1);
}

int kyrCmd4Acad_Pipe::Run() {
  restart = stop = 0;
  state = returnState = 1;
  if (!tools)
    return E_POINTER;
  CManipulationTools& t = *tools;
  t.m_endLink = gNullWorkId;

  // Mode: the stored path or both ends connected go to the edit dialog.
  bool startConnected = false, endConnected = false;
  const bool hasPath = t.m_pPipe && t.m_pPipe->getExData().GetSize() > 0;
  if (hasPath) {
    t.m_editMode = 0;
  } else {
    const kyrWorkIDArray& links = t.m_pPipe->getLinks();
    if (links.GetSize() == 0) {
      t.m_editMode = 1;
    } else {
      startConnected = !IsEmptyWorkID(links[0]);
      endConnected = links.GetSize() == 2 && !IsEmptyWorkID(links[1]);
      t.m_editMode = startConnected && endConnected ? 0 : 1;
    }
  }
  if (hasPath)
    startConnected = endConnected = false;

  int result = 0;
  bool dialogRan = false;
  if (t.m_editMode == 0) {
    ModuleResourceScope resources;
    try {
      gpPipe2DModifyDialog = CreatePipe2DModifyDialog(GetHostMainWindow());
      if (!gpPipe2DModifyDialog) {
        // The edit dialog is not part of the module yet.
        t.m_dialogResult = 2;
        return DuctoraNotImplemented("the 2D pipe edit dialog");
      }
      gpPipe2DModifyDialog->SetTools(tools);
      if (!gpPipe2DModifyDialog->Initialize(t.m_startDir, startConnected, endConnected)) {
        delete gpPipe2DModifyDialog;
        gpPipe2DModifyDialog = nullptr;
        monitor.Release();
        KyrStringW text;
        LoadResString(text, IDS_PIPE2D_DIALOG_REFUSED);
        if (gpKyContext)
          gpKyContext->showMessage(text, 0);
        return 0;
      }
      gpPipe2DModifyDialog->DoModal();
      dialogRan = true;
    } catch (...) {
      KyrStringW text;
      LoadResString(text, IDS_PIPE2D_DIALOG_ERROR);
      if (gpKyContext)
        gpKyContext->showMessage(text, 0);
      try {
        delete gpPipe2DModifyDialog;
      } catch (...) {
      }
      gpPipe2DModifyDialog = nullptr;
      monitor.Release();
      return 1;
    }
  }

  const auto closeDialog = [] {
    delete gpPipe2DModifyDialog;
    gpPipe2DModifyDialog = nullptr;
  };
  bool loop = false;
  if (t.m_editMode == 2) {
    const HRESULT loaded = t.LoadPath();
    if (FAILED(loaded) || loaded != S_OK) {
      KYR_TRACE_CHECK_(u"ERRRET : ");
      closeDialog();
      return loaded;
    }
    closeDialog();
    dialogRan = false;
    stop = 0;
    const int n = t.m_sections.GetSize();
    if (n > 1) {
      segStart = PointOf(t.m_sections[n - 1]);
      direction = (segStart - PointOf(t.m_sections[n - 2])).normal();
    }
    loop = true;
  } else if (t.m_editMode == 1) {
    PathArcVertex start;
    start.x = t.m_startPoint.x;
    start.y = t.m_startPoint.y;
    t.m_sections.RemoveAll();
    t.m_sections.Add(start);
    t.m_sections.Add(start);
    segStart = PointOf(start);
    direction = t.m_startDir.normal();
    direction.z = 0.0;
    loop = true;
  }
  if (loop) {
    current = t.m_sections.GetSize() - 1;
    state = 2;
    bendRadius = t.m_minBendRadius;
    result = RunPromptLoop();
  }

  if (ModuleGraphics && *ModuleGraphics)
    (*ModuleGraphics)->clearJig();

  if (gpPipe2DModifyDialog || dialogRan) {
    closeDialog();
  } else if (result != 0) {
    t.m_dialogResult = 2;
  } else {
    // The pipe is drawn only when its rebuild (a riser beyond the reach empties the records)
    // and its store both succeed; either failure is a refusal the user is told of.
    HRESULT stored = t.RebuildPath();
    if (SUCCEEDED(stored)) {
      t.ComputeEndCodes();
      stored = t.SavePath(3, 1);
    }
    if (FAILED(stored)) {
      t.ShowPathRefusal(stored);
      t.m_dialogResult = 2;
    } else {
      t.m_dialogResult = 1;
    }
  }
  return result;
}

void kyrCmd4Acad_Pipe::Register(PickOptions& options, BYTE optionByte) {
  options.m_nOptions = (options.m_nOptions & ~0xFF) | optionByte;
  monitor->setSink(this, &options);
}

void kyrCmd4Acad_Pipe::SetKeywords(int list, std::initializer_list<int> keywords) {
  KyrStringW text;
  text.Format(u"%d;%d", 1, list);
  std::u16string all = static_cast<const WCHAR*>(text);
  for (int id : keywords) {
    KyrStringW label;
    LoadResString(label, static_cast<UINT>(id));
    std::u16string l = static_cast<const WCHAR*>(label);
    if (l.size() > 254)
      l.resize(254);
    const std::u16string letter = l.empty() ? u"" : l.substr(0, 1);
    KyrStringW number;
    number.Format(u"%d", id);
    all += (all.find(u'\n') == std::u16string::npos ? u";" : u";");
    all += static_cast<const WCHAR*>(number);
    all += u"\n" + l + u"\n" + letter;
  }
  const DWORD flags = list == IDK_LIST_VIEW_KEYWORDS ? 128 : 640;
  monitor->setKeywords(flags, all.c_str());
}

HRESULT kyrCmd4Acad_Pipe::Ask(UINT promptId, DWORD flags, PickResult& pick, const WCHAR* prompt) {
  KyrStringW text;
  if (prompt)
    text = prompt;
  else
    LoadResString(text, promptId);
  return monitor->getInput(text, flags, &pick, 0, nullptr);
}

int kyrCmd4Acad_Pipe::RunPromptLoop() {
  if (!gpKyContext || !tools)
    return 1;
  if (!OpenPromptInput())
    return 1;
  PickResult pick;
  PickOptions options;
  CManipulationTools& t = *tools;

  int status = 0;
  for (;;) {
    bool asked = true;
    const HRESULT input = AskInState(t, pick, options, asked);
    if (asked && restart) {
      if (input != 0)
        restart = 0;
      continue;
    }
    status = FollowUpInState(t, input, pick, options);
    if (restart || stop) {
      status = 1;
      if (restart) {
        restart = 0;
        continue;
      }
    }
    if (status != 0)
      break;
  }
  monitor.Release();
  return status < 0 ? 1 : 0;
}

// A new input for the loop, with the pipe as the object it works on.
bool kyrCmd4Acad_Pipe::OpenPromptInput() {
  monitor.Release();
  IUnknown* unknown = nullptr;
  if (gpKyContext->createInput(&unknown) == S_OK && unknown) {
    monitor = unknown;
    unknown->Release();
  }
  if (!monitor)
    return false;
  monitor->setSink(this, nullptr);
  kyrWorkIDArray ids;
  ids.Add(IdOf(tools->m_pPipe));
  monitor->setObjectIds(ids);
  return true;
}

// The state's prompt, with its keywords; asked is false for the states that ask nothing.
HRESULT kyrCmd4Acad_Pipe::AskInState(CManipulationTools& t, PickResult& pick, PickOptions& options, bool& asked) {
  HRESULT input = 0;
  switch (state) {
  case 1:
    Register(options, 0);
    input = monitor->getInput(u" ", 1, &pick, 0, nullptr);
    break;
  case 2:
    returnState = 2;
    Register(options, 0);
    if (current == 1 && StartAlongZ(t))
      SetKeywords(IDK_LIST_LENGTH, {IDK_VIEW});
    else
      SetKeywords(IDK_LIST_LENGTH, {IDK_CONNECT, IDK_VIEW});
    input = Ask(IDS_PIPE2D_SELECT_LENGTH, 1, pick);
    break;
  case 3:
    returnState = 3;
    Register(options, 0);
    SetKeywords(IDK_LIST_ANGLE, {IDK_RADIUS, IDK_CONNECT, IDK_VIEW});
    input = Ask(IDS_PIPE2D_SELECT_ANGLE, 1, pick);
    break;
  case 4: {
    Register(options, 0);
    SetKeywords(IDK_LIST_RADIUS, {});
    KyrStringW format, text;
    LoadResString(format, IDS_PIPE2D_FILLET_RADIUS);
    text.Format(format, bendRadius - t.m_diameter / 2.0);
    input = Ask(0, 1, pick, text);
    break;
  }
  case 5:
    Register(options, 0);
    SetKeywords(IDK_LIST_VIEW_KEYWORDS, {IDK_VIEW_FRONT, IDK_VIEW_SECTION, IDK_VIEW_FILL});
    input = Ask(IDS_PIPE2D_SELECT_VIEW, 1, pick);
    break;
  case 6:
    Register(options, 1);
    input = Ask(IDS_PIPE2D_SELECT_FITTING, 0x7FFF02, pick);
    break;
  case 7:
    Register(options, 1);
    SetKeywords(IDK_LIST_CONNECT_WAY, {IDK_WAY_3, IDK_WAY_5});
    input = Ask(IDS_PIPE2D_CONNECT_WAY, 1, pick);
    break;
  case 8: asked = false; break;
  case 9:
    Register(options, 1);
    if (gpPipe2DModifyDialog)
      gpPipe2DModifyDialog->Show(false);
    input = Ask(IDS_PIPE2D_ALIGN_LINE, 256, pick);
    break;
  case 10:
    Register(options, 0);
    SetKeywords(IDK_LIST_DISTANCE, {});
    if (gpPipe2DModifyDialog)
      gpPipe2DModifyDialog->Show(false);
    input = Ask(IDS_PIPE2D_ALIGN_DISTANCE, 1, pick);
    if (gpPipe2DModifyDialog)
      gpPipe2DModifyDialog->Show(true);
    break;
  case 11:
    Register(options, 0);
    input = Ask(IDS_PIPE2D_CONNECT_DIRECTION, 1, pick);
    break;
  default: asked = false; break;
  }
  return input;
}

// What the state does with the answer; the loop's status (0 goes on).
int kyrCmd4Acad_Pipe::FollowUpInState(CManipulationTools& t, HRESULT input, PickResult& pick, PickOptions& options) {
  int status = input;
  switch (state) {
  case 1: status = input; break;
  case 2:
    if (input == 0) {
      ConfirmSegmentLength();
    } else if (input > 0) {
      if (!EndDrawing(t, 2))
        status = -1;
    } else {
      // Cancelled: only the preview follows.
      const double lmin = t.m_minStraight;
      ApplySegmentLength(false, &lmin);
    }
    break;
  case 3:
    if (input == 0)
      StartLastSegment();
    else
      DropPendingBend();
    break;
  case 4:
    state = 3;
    status = 0;
    break;
  case 5:
    // Leaving the view prompt ends the drawing, as Enter ends it at the prompt the view was
    // chosen from: left as it stood, the path would end in that prompt's straight or bend still
    // pending, a straight of no length.
    state = returnState;
    status = EndDrawing(t, returnState) ? 1 : -1;
    break;
  case 6:
    state = input == 0 && connectionReady ? 7 : returnState;
    status = 0;
    break;
  case 7:
    if (input != 0) {
      state = returnState;
      status = 0;
    }
    break;
  case 8:
    if (ConnectToFitting() == 0) {
      status = 1;
    } else {
      current = t.m_sections.GetSize() - 1;
      state = returnState;
      status = 0;
    }
    break;
  case 9:
    if (input != 0) {
      if (gpPipe2DModifyDialog)
        gpPipe2DModifyDialog->Show(true);
      status = input;
      break;
    }
    status = StateNine(pick, options);
    break;
  case 10:
    if (input == 0)
      ApplyAlignmentDistance(0.0, &pickPoint);
    status = 1;
    break;
  case 11:
    // The connection direction ends the loop: given (towards the cursor) or cancelled.
    status = input == 0 ? 1 : -1;
    break;
  default: status = 1; break;
  }
  return status;
}

int kyrCmd4Acad_Pipe::StateNine(PickResult& pick, PickOptions&) {
  (void)pick;
  Pipe2DDialogSeam* dialog = gpPipe2DModifyDialog;
  if (!dialog)
    return 1;
  if (pick.m_nGeomType == 256) {
    KyGePoint3d a, b;
    pick.m_geometry.getLine(a, b);
    dialog->m_alignLineStart = a;
    dialog->m_alignLineEnd = b;
    dialog->SaveVertices(&dialog->m_backup);
    if (dialog->m_alignMode == 4) {
      state = 10;
      return 0;
    }
    if (dialog->RebuildSegment() != 0)
      dialog->RestoreVertices(nullptr, &dialog->m_backup);
    else
      dialog->EnableUndo(true);
    dialog->Show(true);
    return 1;
  }
  dialog->Show(true);
  return 1;
}

double kyrCmd4Acad_Pipe::StraightMinimum(const CManipulationTools& t) const {
  const double lmin = t.m_minStraight, r = t.m_minBendRadius;
  if (current == 1 && StartAlongZ(t))
    return 2.0 * lmin + 3.0 * r;
  if (current == 1 && t.m_startDir.isPerpendicularTo(KyGeVector3d::kZAxis, gModuleTol) &&
      std::fabs(t.m_startPoint.z) > 1e-4)
    return 3.0 * lmin + 4.0 * r;
  return lmin;
}

bool kyrCmd4Acad_Pipe::EndDrawing(CManipulationTools& t, int prompt) {
  if (prompt == 3) {
    DropPendingBend();
    return true;
  }
  // The shortest straight this one may be: Lmin, or the first straight's own minimum where the
  // riser of a start off the drawing's plane (or along Z) needs room. Lmin there made a path whose
  // last straight ran back through the riser's bends, which the store refuses.
  const double shortest = StraightMinimum(t);
  const int applied = ApplySegmentLength(false, &shortest);
  if (applied != 0)
    ShowLastStraightRefusal(applied, shortest);
  return applied == 0;
}

void kyrCmd4Acad_Pipe::DropPendingBend() {
  CManipulationTools& t = *tools;
  if (current < 1 || current >= t.m_sections.GetSize())
    return;
  --current;
  t.m_sections.RemoveAt(current + 1);
  PathArcVertex& v = t.m_sections[current];
  v.bulge = v.radius = 0.0;
  v.cx = v.cy = v.cz = 0.0;
  if (t.m_pPipe)
    t.m_pPipe->writeEnabled(0);
  t.BuildPipeDrawing(1);
  if (t.m_pPipe)
    t.m_pPipe->refresh();
}

bool kyrCmd4Acad_Pipe::OnMonitorCommand(int keywordId, const WCHAR* text) {
  if (!text || !*text || !tools)
    return true;
  CManipulationTools& t = *tools;
  bool brk = true;
  bool answer = true;
  switch (keywordId) {
  case IDK_CONNECT:
    state = 6;
    restart = 1;
    break;
  case IDK_VIEW:
    state = 5;
    restart = 1;
    break;
  case IDK_RADIUS:
    state = 4;
    restart = 1;
    break;
  case IDK_VIEW_FRONT:
  case IDK_VIEW_SECTION:
  case IDK_VIEW_FILL: {
    static const WCHAR* const kViews[] = {u"Front", u"Section view", u"Fill"};
    t.m_viewMode = keywordId - IDK_VIEW_FRONT;
    if (t.m_pPipe) {
      t.m_pPipe->setViewName(kViews[t.m_viewMode]);
      t.m_pPipe->getFlags() |= 0x2000;
    }
    restart = 1;
    break;
  }
  case IDK_WAY_3:
  case IDK_WAY_5:
    connectWay = keywordId == IDK_WAY_3 ? 3 : 5;
    state = 8;
    restart = 1;
    break;
  case -1: {
    double value = 0.0;
    brk = false;
    switch (state) {
    case 2:
      // A length the straight cannot take (its end beyond the drawing's reach, or no direction
      // to lay it along) is not taken, as one below Lmin is not.
      if (ReadTypedMeasure(text, value) && !ShortOfMinimum(value, t.m_minStraight) &&
          ApplySegmentLength(false, &value) == 0) {
        ConfirmSegmentLength();
        restart = 1;
        brk = true;
      }
      break;
    case 3:
      if (ReadTypedNumber(text, value)) {
        // Whole turns are taken off at once: a huge value must not take forever.
        if (value > 360.0) {
          value = std::fmod(value, 360.0);
          if (value == 0.0)
            value = 360.0;
        } else if (value < -360.0) {
          value = std::fmod(value, 360.0);
          if (value == 0.0)
            value = -360.0;
        }
        if (ApplyTurnAngle(false, &value) == 0) {
          StartLastSegment();
          restart = 1;
          brk = true;
        }
      }
      break;
    case 4:
      // A radius whose bend no one can draw is not taken, as one below Rmin is not.
      if (ReadTypedMeasure(text, value) && value >= t.m_minBendInner &&
          BendWithinReach(segStart, t.m_diameter / 2.0 + value)) {
        bendRadius = t.m_diameter / 2.0 + value;
        state = 3;
        restart = 1;
        brk = true;
      }
      break;
    case 10:
      if (!ReadTypedNumber(text, value)) {
        answer = false;
        break;
      }
      ApplyAlignmentDistance(value, nullptr);
      brk = true;
      break;
    default: break;
    }
    break;
  }
  default: brk = false; break;
  }
  if (brk && monitor)
    monitor->breakInput();
  return answer;
}

void kyrCmd4Acad_Pipe::DrawJig(const KyGePoint3d& point, const KyGeVector3d& dir) {
  if (!ModuleGraphics || !*ModuleGraphics)
    return;
  KYRVariant colour;
  DWORD rgb = 255;
  if (GetDefaultParam(colour, 5, 0x8000) == S_OK)
    rgb = static_cast<DWORD>(colour.GetInt());
  kyrJigStyle style;
  style.m_dwFlags = 0x80000000;
  (*ModuleGraphics)->drawJig(point, dir, 0x20000000, style, rgb);
}

void kyrCmd4Acad_Pipe::OnMonitorInput(PickResult* pick, BYTE* accept) {
  if (ModuleGraphics && *ModuleGraphics)
    (*ModuleGraphics)->clearJig();
  if (!pick || !tools)
    return;
  cursor = pick->m_pntCursor;
  cursor.z = 0.0;
  pickPoint = pick->m_pntPick;
  pickPoint.z = 0.0;
  switch (state) {
  case 2:
  case 3: {
    // A point beyond the drawing's reach, or one the straight or the bend cannot follow (a bend
    // of less than a degree, a cursor inside the bend's circle, a straight with no line to lie
    // on), is not taken, as a typed value they refuse is not: the preview keeps its last shape,
    // the host refuses the pick and the prompt stays. Taken, it went on from a bend never made,
    // along no direction.
    const bool refused = !WithinDrawingReach(pick->m_pntCursor) || !WithinDrawingReach(pick->m_pntPick) ||
                         (state == 2 ? ApplySegmentLength(true, nullptr) : ApplyTurnAngle(true, nullptr)) != 0;
    if (refused && accept)
      *accept = 0;
    break;
  }
  case 6: {
    cursor = pick->m_pntPick;
    connectionReady = 0;
    bool connectable = false;
    if (tools->ReadFittingPort(monitor, *pick, connectable) == S_OK) {
      DrawJig(tools->m_portPoint, tools->m_portDir);
      connectionReady = 1;
    }
    break;
  }
  case 11: DrawJig(cursor, (anchor - cursor).normal()); break;
  default: break;
  }
}

int kyrCmd4Acad_Pipe::ApplySegmentLength(bool picked, const double* length) {
  CManipulationTools& t = *tools;
  if (current < 1 || current >= t.m_sections.GetSize())
    return 1;
  if (picked && current == 1 && t.m_arcVertices.GetSize() <= 2 && t.m_startCode >= 4 && t.m_startCode <= 7) {
    segEnd = cursor;
    direction = (segEnd - segStart).normal();
  } else if (picked) {
    if (direction.length() < 1e-12)
      return 1;
    segEnd = KyGeLine3d(segStart, direction).closestPointTo(cursor);
  } else {
    // A straight along no direction (a start along Z before the first pick gives one) would have
    // no length, whatever was typed.
    if (!length || direction.length() < 1e-12)
      return 1;
    if (!WithinDrawingReach(segStart + direction * *length))
      return kBeyondReach;
    segEnd = segStart + direction * *length;
  }
  if (!WithinDrawingReach(segEnd))
    return kBeyondReach;
  segDirection = (segEnd - segStart).normal();
  if (!direction.isCodirectionalTo(segDirection, KyGeTol(1e-4, 1e-4)) || segEnd.distanceTo(segStart) < 1e-12)
    segEnd = segStart + direction;
  SetPoint(t.m_sections[current], segEnd);
  t.m_endDir = -direction;
  t.m_endPoint = segEnd;
  Refresh();
  return 0;
}

int kyrCmd4Acad_Pipe::ConfirmSegmentLength() {
  CManipulationTools& t = *tools;
  if (current < 1 || current >= t.m_sections.GetSize())
    return 0;
  const double m = StraightMinimum(t);
  const double distance = PointOf(t.m_sections[current]).distanceTo(PointOf(t.m_sections[current - 1]));
  // A typed minimum, put on a turned direction and measured back, can come out a last digit
  // short (after 63 of the 359 whole turns), while Enter draws that very straight.
  if (ShortOfMinimum(distance, m)) {
    KyrStringW format, text;
    LoadResString(format, IDS_PIPE2D_MIN_LENGTH);
    text.Format(format, m);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return 0;
  }
  segStart = PointOf(t.m_sections[current]);
  t.m_sections.Add(PathArcVertex(t.m_sections[current]));
  current = t.m_sections.GetSize() - 1;
  state = 3;
  return 0;
}

int kyrCmd4Acad_Pipe::ApplyTurnAngle(bool picked, const double* degrees) {
  CManipulationTools& t = *tools;
  if (current < 1 || current >= t.m_sections.GetSize())
    return 1;
  const KyGeVector3d normal = t.m_planeNormal.length() > 1e-12 ? t.m_planeNormal : KyGeVector3d::kZAxis;
  const auto turned = [&](KyGeVector3d v, double angle) { return v.rotateBy(angle, normal); };
  bool clockwiseTyped = false;
  if (picked) {
    radial = (cursor - segStart).normal();
    sweep = direction.angleTo(radial, normal);
    turnSide = sweep < kPi ? kPi / 2 : -kPi / 2;
    sideDirection = turned(direction, turnSide);
    arcCentre = segStart + sideDirection * bendRadius;
    radial = (cursor - arcCentre).normal();
    segEnd = arcCentre + radial * bendRadius;
    KyGePoint3d t1, t2;
    if (TangentPointsFromPoint(KyGeCircArc3d(arcCentre, normal, bendRadius), cursor, t1, t2) != 0)
      return 1;
    const KyGeVector3d back = -sideDirection;
    const double aC = back.angleTo(radial, normal);
    const double a1 = back.angleTo((cursor - t1).normal(), normal);
    const double a2 = back.angleTo((cursor - t2).normal(), normal);
    const bool ccw = turnSide > 0;
    if (ccw ? a1 > aC : aC > a1) {
      segEnd = t1;
      radial = (t1 - arcCentre).normal();
    }
    if (ccw ? a2 > aC : aC > a2) {
      segEnd = t2;
      radial = (t2 - arcCentre).normal();
    }
    sweep = back.angleTo(radial, normal);
  } else {
    if (!degrees || !std::isfinite(*degrees))
      return 1;
    const double d = *degrees;
    sweep = std::fabs(d * kPi / 180.0);
    turnSide = d >= 0 ? kPi / 2 : -kPi / 2;
    sideDirection = turned(direction, turnSide);
    arcCentre = segStart + sideDirection * bendRadius;
    radial = turned(-sideDirection, d >= 0 ? sweep : -sweep);
    segEnd = arcCentre + radial * bendRadius;
    clockwiseTyped = d < 0;
  }
  if (sweep < kOneDegree || sweep > k359Degrees)
    return 1;
  if (!WithinDrawingReach(arcCentre) || !WithinDrawingReach(segEnd))
    return kBeyondReach;
  if (turnSide > 0) {
    bulge = std::tan(sweep / 4.0);
    outDirection = turned(radial, kPi / 2);
  } else {
    const double s = clockwiseTyped ? sweep : sweep - 2.0 * kPi;
    bulge = -std::tan(std::fabs(s) / 4.0);
    outDirection = turned(radial, -kPi / 2);
  }
  SetPoint(t.m_sections[current], segEnd);
  PathArcVertex& start = t.m_sections[current - 1];
  start.bulge = bulge;
  start.radius = bendRadius;
  start.cx = arcCentre.x, start.cy = arcCentre.y, start.cz = arcCentre.z;
  Refresh();
  return 0;
}

int kyrCmd4Acad_Pipe::StartLastSegment() {
  CManipulationTools& t = *tools;
  if (current < 0 || current >= t.m_sections.GetSize())
    return 0;
  t.m_sections.Add(Plain(t.m_sections[current]));
  current = t.m_sections.GetSize() - 1;
  segStart = PointOf(t.m_sections[current]);
  direction = outDirection;
  state = 2;
  return 0;
}

HRESULT kyrCmd4Acad_Pipe::ApplyAlignmentDistance(double distance, const KyGePoint3d* point) {
  Pipe2DDialogSeam* dialog = gpPipe2DModifyDialog;
  if (!dialog)
    return E_POINTER;
  dialog->m_alignDistance = distance;
  dialog->m_alignPoint = point ? *point : KyGePoint3d();
  dialog->m_alignPointGiven = point != nullptr;
  dialog->m_alignRefusal = 0;
  for (int mode : {3, 4, 3}) {
    dialog->m_alignMode = mode;
    const int rebuilt = dialog->RebuildSegment();
    if (rebuilt != 0) {
      dialog->RestoreVertices(nullptr, &dialog->m_backup);
      // The straight stays where it was: the user is told why, and the run counts the edit as
      // dropped.
      dialog->m_editDropped = true;
      if (gpKyContext) {
        KyrStringW format, text;
        LoadResString(format, dialog->m_alignRefusal ? dialog->m_alignRefusal : IDS_P2D_ALIGN_REFUSED);
        if (dialog->m_alignRefusal == IDS_P2D_ALIGN_LAST_SHORT)
          text.Format(format, dialog->m_alignDistance,
                      static_cast<const WCHAR*>(ShortestNumberText(std::round(dialog->m_alignKept * 1e4) / 1e4)),
                      static_cast<const WCHAR*>(ShortestNumberText(dialog->m_alignShortest)));
        else
          text.Format(format, dialog->m_alignDistance);
        gpKyContext->showMessage(text, 0);
      }
      return rebuilt;
    }
  }
  dialog->EnableUndo(true);
  return S_OK;
}
