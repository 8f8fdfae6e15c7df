#include "Commands/PipeScriptFunctions.h"

#include "DuctoraModule.h"

#include <KyrDebug.h>

#include "PipeVocabulary.h"
#include "Commands/kyrCmd4Acad_Pipe.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "PipeTools/ChooseEquipmentIntConePipeDialog.h"
#include "PipeTools/PipeGeometry.h"
#include "PipeTools/PipeTemplate.h"
#include "resource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The pipe object of the active document; null when there is none.
MObjPtr<IKyObject> GetPipeObject(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager)
    gpKyObjManager->getObject(object, id);
  return object;
}

// Whether the part holds path data.
bool HasPath(IKyObject* object) {
  PipePartPtr part(object);
  return part && part->getExData().GetSize() > 0;
}

// A number argument as the int it stands for; out of range or not a number: -1, which no
// end or grip answers to.
int Truncated(double value) {
  if (!std::isfinite(value) || value <= std::numeric_limits<int>::min() - 1.0 ||
      value >= std::numeric_limits<int>::max() + 1.0)
    return -1;
  return static_cast<int>(value);
}

// What a value holds, as a box names it: the text "abc", a point, a number ...
KyrStringW HeldValueText(const EntityParam& held) {
  KyrStringW what;
  switch (held.m_nType) {
  case KYRPARAM_TEXT: what.Format(u"the text \"%s\"", static_cast<const WCHAR*>(held.m_strText)); break;
  case KYRPARAM_POINT: what = u"a point"; break;
  case KYRPARAM_VECTOR: what = u"a vector"; break;
  case KYRPARAM_NUMBER: what = u"a number"; break;
  case KYRPARAM_POINT_DIRECTION: what = u"a point with a direction"; break;
  default: what.Format(u"a value of type %d", held.m_nType); break;
  }
  return what;
}

// The unit direction of a vector given by the caller, of any size a double holds (1e160 squared
// is no double): none (zero) for one of no length (1e-8) or one that is not a number.
KyGeVector3d GivenDirection(const KyGeVector3d& given) {
  const double largest = std::max({std::fabs(given.x), std::fabs(given.y), std::fabs(given.z)});
  if (!std::isfinite(largest) || !(largest > 0.0))
    return KyGeVector3d(0, 0, 0);
  const KyGeVector3d scaled = given / largest;
  if (!(scaled.length() * largest > 1e-8))
    return KyGeVector3d(0, 0, 0);
  return scaled.normal();
}

bool ThreeDimensionalHost() { return (HostKind == 1 && HostSubtype == 0x2000) || HostKind == 16; }

bool NumberParam(const EntityParamArray& params, const WCHAR* name, double& value) {
  EntityParam param;
  if (!params.Lookup(name, param))
    return false;
  value = param.m_dValue;
  return true;
}

PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object = GetPipeObject(id);
  return PipePartPtr(static_cast<IKyObject*>(object));
}

// The pipe's parameters read for a script function: a failure that lies in its sizes is said. A
// function that stores the path refuses sizes no pipe has first, by name, as the store refuses
// to write them (before, it answered the store's bare E_INVALIDARG).
HRESULT ReadParametersSaid(CManipulationTools& tools, bool storing, double diameter = 0.0, double cone = 0.0,
                           double wall = 0.0) {
  if (storing && SaidPipeSizesRefused(tools))
    return E_INVALIDARG;
  const HRESULT read = tools.ReadPipeParameters(diameter, cone, wall);
  if (FAILED(read))
    SaidPipeSizesRefused(tools);
  return read;
}

// A reader's failure: when it is the stored path's own (LoadPath judged it), the box names why.
HRESULT SaidStoredPathFault(const CManipulationTools& tools, HRESULT failure) {
  if (FAILED(failure) && FAILED(tools.m_loadFault.fault.code))
    tools.ShowStoredPathRefusal();
  return failure;
}

void ShowMessage(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

// Whether the two ends may be joined by this pipe: 0 when they may, the message id that
// says why not, or a failure code (negative).
HRESULT CheckConnectedEnds(CManipulationTools& tools, const kyrWorkIDArray& links, UINT& message) {
  message = 0;
  KyrNamedValueList pipeParams;
  tools.m_pPipe->getParams(pipeParams, 1);
  if (tools.m_pipeKind == PIPE_KIND_EXTERNAL_CONE && links.GetSize() >= 2 && links[0] == links[1]) {
    double io1 = 0.0, io2 = 0.0;
    if (!NumberParam(pipeParams, u"rIOitem1", io1) || !NumberParam(pipeParams, u"rIOitem2", io2))
      return E_FAIL;
    if (static_cast<int>(io1) == static_cast<int>(io2)) {
      message = IDS_PIPE_SAME_PORT;
      return S_OK;
    }
  }
  if (links.GetSize() < 2 || IsEmptyWorkID(links[0]) || IsEmptyWorkID(links[1]))
    return S_OK;
  PipePartPtr first = PartOf(links[0]), second = PartOf(links[1]);
  if (!first || !second)
    return E_FAIL;
  KyrNamedValueList p1, p2;
  first->getParams(p1, 1);
  second->getParams(p2, 1);
  double d1 = 0.0, d2 = 0.0;
  const auto portSize = [&](const WCHAR* format, const WCHAR* item, const KyrNamedValueList& fitting, double& value) {
    double index = 0.0;
    NumberParam(pipeParams, item, index);
    KyrStringW name;
    name.Format(format, static_cast<int>(index));
    return NumberParam(fitting, name, value);
  };
  switch (tools.m_pipeKind) {
  case PIPE_KIND_INTERNAL_CONE:
    NumberParam(p1, u"rDn", d1);
    NumberParam(p2, u"rDn", d2);
    break;
  case PIPE_KIND_EXTERNAL_CONE:
    portSize(u"rDnE%d", u"rIOitem1", p1, d1);
    portSize(u"rDnE%d", u"rIOitem2", p2, d2);
    break;
  case PIPE_KIND_VOSS: {
    EntityParam s1, s2;
    const bool h1 = p1.Lookup(u"Series", s1), h2 = p2.Lookup(u"Series", s2);
    if (h1 != h2 || (h1 && !KyrStringEquals(s1.m_strText, s2.m_strText))) {
      message = IDS_PIPE_DIFFERENT_SERIES;
      return S_OK;
    }
    portSize(u"rDtr%d", u"rIOitem1", p1, d1);
    portSize(u"rDtr%d", u"rIOitem2", p2, d2);
    break;
  }
  default: KYR_TRACE_CHECK_(u"Unknown Pipe Type!"); return E_FAIL;
  }
  if (std::fabs(d1 - d2) > 1e-4) {
    message = IDS_PIPE_DIFFERENT_DIAMETERS;
    return S_OK;
  }
  if (std::fabs(first->getScale() - second->getScale()) > 1e-4)
    message = IDS_PIPE_DIFFERENT_SCALE;
  return S_OK;
}

// The nipple and nut templates of the automatic build at an external-cone pipe's ends.
constexpr double kNippleTemplate = 19074439986691.0;
constexpr double kNutTemplate = 19073422918121.0;
constexpr DWORD kOpenTemplate = 4096;
constexpr DWORD kAskYesNo = 36;
constexpr int kAnswerNo = 7;
constexpr DWORD kPartCommitted = 0x1000;
constexpr DWORD kPipeConnected = 0x2001;

using ParamObjectPtr = MComQIPtr<IKyParamObject, &IID_IKyParamObject>;
using ObjectPtr = MComQIPtr<IKyObject, &IID_IKyObject>;

kyrWorkID IdOf(IKyPartObject* part) {
  ObjectPtr object(part);
  return object ? object->getWorkId() : kyrWorkID();
}

void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

} // namespace

// Whether the pipe's Dn and wall make no pipe, said in a box that names the size at fault: a
// size the pipe lacks, or that holds no number (rDn="abc": its number is only the unset mark,
// which the refusal of sizes would show as a Dn the user never gave), or Dn and wall that no
// pipe has (Dn not above 0, or a wall that fills it). Before, a missing size failed with a bare
// E_FAIL and no box, and Dn 0 or a wall of half Dn was drawn and stored without a word.
bool SaidPipeSizesRefused(CManipulationTools& tools) {
  KyrStringW sizeName;
  EntityParam held;
  bool missing = false;
  KyrStringW format, text;
  if (tools.FindSizeNotNumber(sizeName, held, missing)) {
    if (missing) {
      LoadResString(format, IDS_PIPE_SIZE_MISSING);
      text.Format(format, static_cast<const WCHAR*>(sizeName));
    } else {
      LoadResString(format, IDS_PIPE_SIZE_NOT_NUMBER);
      const KyrStringW what = HeldValueText(held);
      text.Format(format, static_cast<const WCHAR*>(sizeName), static_cast<const WCHAR*>(what));
    }
  } else {
    double dn = 0.0, wall = 0.0;
    if (!tools.ReadNominalSizes(dn, wall) || PipeSizesSound(dn, wall))
      return false;
    LoadResString(format, IDS_PIPE_NO_BORE);
    text.Format(format, dn, wall);
  }
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
  return true;
}

HRESULT BuildNippleAndNut(IKyPartObject* pipe, IKyDbNode* nippleTemplate, IKyDbNode* nutTemplate,
                          const KyGePoint3d& point, const KyGeVector3d& direction, const EntityParamArray& params) {
  const KyGeVector3d normal = direction.perpVector();
  const KyrNamedValueList noValues;
  std::vector<PipePartPtr> made;
  PipePartPtr nipple, nut;
  HRESULT hr = CreatePipeFromTemplate(nippleTemplate, point, direction, normal, params, nipple, 0);
  if (FAILED(hr)) {
    Trace("ERRRET : ", __LINE__);
    return hr;
  }
  made.push_back(nipple);
  kyrWorkIDArray toPipe;
  toPipe.Add(IdOf(pipe));
  ParamObjectPtr nippleConnection(static_cast<IKyPartObject*>(nipple));
  hr = nippleConnection ? nippleConnection->connectObjects(toPipe, 0, noValues) : E_NOINTERFACE;
  if (FAILED(hr)) {
    Trace("ERRRET : ", __LINE__);
    return hr;
  }
  KyGePoint3d nipplePoint;
  KyGeVector3d nippleDir, nippleNormal;
  hr = nipple->getPlacement(nipplePoint, nippleDir, nippleNormal);
  if (SUCCEEDED(hr))
    hr = CreatePipeFromTemplate(nutTemplate, nipplePoint, direction, normal, params, nut, 0);
  if (FAILED(hr)) {
    Trace("ERRRET : ", __LINE__);
    return hr;
  }
  made.push_back(nut);
  kyrWorkIDArray toNipple;
  toNipple.Add(IdOf(nipple));
  ParamObjectPtr nutConnection(static_cast<IKyPartObject*>(nut));
  hr = nutConnection ? nutConnection->connectObjects(toNipple, 0, noValues) : E_NOINTERFACE;
  if (FAILED(hr)) {
    Trace("ERRRET : ", __LINE__);
    return hr;
  }
  for (PipePartPtr& part : made) {
    hr = gpKyObjManager->updateObject(ObjectPtr(static_cast<IKyPartObject*>(part)), 0);
    if (FAILED(hr)) {
      Trace("ERRRET : ", __LINE__);
      return hr;
    }
    part->getFlags() |= kPartCommitted;
  }
  return S_OK;
}

namespace {

// The automatic nipple and nut at the connected ends of a drawn external-cone pipe, when
// the templates exist and the user does not say No. A failing step ends the build; what
// was made before it stays.
void BuildEndFittings(IKyObject* object) {
  if (!gpKyBrowser || !gpKyContext || !gpKyObjManager)
    return;
  MObjPtr<IKyDbNode> nippleTemplate, nutTemplate;
  nippleTemplate.Attach(gpKyBrowser->openNodeById(nullptr, DbId(kNippleTemplate), kOpenTemplate));
  nutTemplate.Attach(gpKyBrowser->openNodeById(nullptr, DbId(kNutTemplate), kOpenTemplate));
  if (!nippleTemplate || !nutTemplate)
    return;
  KyrStringW question;
  LoadResString(question, IDS_PIPE_AUTO_NIPPLE);
  if (gpKyContext->askMessageBox(kAskYesNo, question) == kAnswerNo)
    return;

  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(object));
  if (!tools || !tools->m_pPipe) {
    Trace("ERRRET : ", __LINE__);
    return;
  }
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->ReadPipeParameters(0.0, 0.0, 0.0))) {
    Trace("ERRRET : ", __LINE__);
    return;
  }
  IKyPartObject* pipe = tools->m_pPipe;
  KyrArray<ParamObjectConnection> connections;
  if (FAILED(pipe->getDependents(connections))) {
    Trace("ERRRET : ", __LINE__);
    return;
  }
  int dependents = 0;
  for (int i = 0; i < connections.GetSize(); ++i)
    if (connections[i].m_flags & KYPART_CONNECTION_DEPENDENT)
      ++dependents;
  KyrNamedValueList params;
  if (FAILED(pipe->getParams(params, 1))) {
    Trace("ERRRET : ", __LINE__);
    return;
  }
  const kyrWorkIDArray links = pipe->getLinks();
  for (int end = 0; end < 2; ++end) {
    const bool connected = links.GetSize() > end && !IsEmptyWorkID(links[end]);
    // Two dependents are the first end's pair, four are both ends' pairs. With four the
    // first end is skipped too: building it again would give it a duplicate nipple and nut.
    const bool hasPair = dependents == 4 || (end == 0 && dependents == 2);
    if (!connected || hasPair)
      continue;
    KyGePoint3d point = tools->m_startPoint;
    KyGeVector3d direction = tools->m_startDir;
    if (end == 1 && FAILED(tools->GetPathEnd(point, direction))) {
      Trace("ERRBREAK : ", __LINE__);
      return;
    }
    if (FAILED(BuildNippleAndNut(pipe, nippleTemplate, nutTemplate, point, direction.normal(), params)))
      return;
  }
  if (FAILED(gpKyObjManager->regenerateAll())) {
    Trace("ERRRET : ", __LINE__);
    return;
  }
  pipe->getFlags() |= kPipeConnected;
}

} // namespace

int ExecuteCreatePipeDialog(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 6 || !args)
    return 0;
  static const int kTypes[6] = {KYRPARAM_POINT,  KYRPARAM_VECTOR, KYRPARAM_POINT,
                                KYRPARAM_VECTOR, KYRPARAM_NUMBER, KYRPARAM_NUMBER};
  for (int i = 0; i < 6; ++i)
    args[i].m_nType = kTypes[i];
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  const bool isNew = !HasPath(pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  if (!isNew) {
    // The engine traced a block it could not attach.
    if (tools->m_version == -1)
      return 0;
    if (tools->m_version == 1) {
      args[4].SetDouble(1.0);
      return 0;
    }
  }
  ERRRET(tools->SetupCoordinateSystem());
  if (SaidPipeSizesRefused(*tools)) {
    args[4].SetDouble(2.0);
    return 0;
  }
  ERRRET(tools->ReadPipeParameters(0.0, 0.0, 0.0));
  // A stored path is judged before any dialog or command works on it: one the store would not
  // write is named and left as it is, as a refused connection is (before, the dialog opened on
  // it and showed a length of inf).
  if (!isNew && FAILED(tools->LoadPath()) && FAILED(tools->m_loadFault.fault.code)) {
    tools->ShowStoredPathRefusal();
    args[4].SetDouble(2.0);
    return 0;
  }

  const kyrWorkIDArray linksBefore = tools->m_pPipe->getLinks();
  const auto link = [&](int i) { return linksBefore.GetSize() > i ? linksBefore[i] : kyrWorkID(); };
  if (isNew && tools->m_pipeKind == PIPE_KIND_INTERNAL_CONE && IsEmptyWorkID(link(0)) && IsEmptyWorkID(link(1)) &&
      (!IsEmptyWorkID(link(2)) || !IsEmptyWorkID(link(3)))) {
    const kyrWorkID third = link(2), fourth = link(3);
    if (FAILED(tools->ChooseKit(&third, fourth, 10, -1))) {
      KYR_TRACE_CHECK_(u"InernalCone Pipe : connection to Armature FAILED!");
      return 0;
    }
  }
  UINT message = 0;
  ERRRET(CheckConnectedEnds(*tools, tools->m_pPipe->getLinks(), message));
  if (message) {
    ShowMessage(message);
    args[4].SetDouble(2.0);
    return 0;
  }

  args[4].SetDouble(0.0);
  ERRRET(tools->ReadPipeParameters(0.0, 0.0, 0.0));
  const kyrWorkIDArray linksBeforeRun = tools->m_pPipe->getLinks();
  tools->m_dialogResult = 2;
  if (ThreeDimensionalHost()) {
    IKyDisplayObject* display = tools->m_pPipe->getDisplayObject();
    if (display)
      display->setDisplayValue(0.0);
    gPipe3DCommand.tools = tools;
    const HRESULT ran = gPipe3DCommand.Run();
    gPipe3DCommand.tools.Release();
    if (display)
      display->setDisplayValue(1.0);
    if (ran != S_OK)
      tools->m_dialogResult = 2;
  } else if (IsDraftingHost()) {
    gPipe2DCommand.tools = tools;
    gPipe2DCommand.Run();
    gPipe2DCommand.tools.Release();
  }

  KyGePoint3d end;
  KyGeVector3d endDir;
  double length = 0.0;
  tools->GetPathEnd(end, endDir);
  KyGePoint3d unusedEnd;
  KyGeVector3d unusedDir;
  tools->GetTubeEndAndLength(unusedEnd, unusedDir, length);
  args[0].SetPoint(tools->m_startPoint);
  args[1].m_vector = tools->m_startDir.normal();
  args[2].SetPoint(end);
  args[3].m_vector = endDir.normal();
  if (tools->m_dialogResult == 2)
    args[4].SetDouble(2.0);
  args[5].SetDouble(length);

  if (tools->m_dialogResult == 1 && tools->m_pipeKind == PIPE_KIND_EXTERNAL_CONE) {
    const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
    bool changed = links.GetSize() != linksBeforeRun.GetSize();
    for (int i = 0; i < links.GetSize() && !changed; ++i)
      changed = !(links[i] == linksBeforeRun[i]);
    const bool anyEnd =
        (links.GetSize() > 0 && !IsEmptyWorkID(links[0])) || (links.GetSize() > 1 && !IsEmptyWorkID(links[1]));
    if ((isNew || changed) && anyEnd)
      BuildEndFittings(static_cast<IKyObject*>(pipe));
  }
  return 1;
}

int ResetPipePathEnd(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc < 3 || !args)
    return 0;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  // Each argument holds what is read from it: the end a number, its point, its direction, the
  // sizes numbers. One that does not is named (before, a text among the sizes answered a bare
  // E_FAIL, and one in place of the point moved the end to the origin).
  for (int i = 0; i < argc && i < 6; ++i) {
    const int type = args[i].m_nType;
    const bool fits = i == 1   ? (type == KYRPARAM_POINT || type == KYRPARAM_POINT_DIRECTION)
                      : i == 2 ? (type == KYRPARAM_VECTOR || type == KYRPARAM_POINT_DIRECTION)
                               : type == KYRPARAM_NUMBER;
    if (fits)
      continue;
    KyrStringW text, format, reason;
    LoadResString(text, IDS_CANNOT_RESET_PATH);
    LoadResString(format, IDS_RESET_ARGUMENT_TYPE);
    reason.Format(format, i + 1, static_cast<const WCHAR*>(HeldValueText(args[i])),
                  i == 1   ? u"a point"
                  : i == 2 ? u"a vector"
                           : u"a number");
    text += u" ";
    text += reason;
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return -1;
  }
  const int end = Truncated(args[0].m_dValue);
  if ((end != 1 && end != 2) || !HasPath(pipe))
    return 0;
  // Only an end that is connected to something is moved with it.
  PipePartPtr part(static_cast<IKyObject*>(pipe));
  const kyrWorkIDArray& links = part->getLinks();
  if (links.GetSize() < end || IsEmptyWorkID(links[end - 1]))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  // The engine traced a block it could not attach; a version-1 path has no ends to move.
  if (tools->m_version == -1 || tools->m_version == 1)
    return 0;
  const double diameter = argc > 3 ? args[3].m_dValue : 0.0;
  const double cone = argc > 4 ? args[4].m_dValue : 0.0;
  const double wall = argc > 5 ? args[5].m_dValue : 0.0;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(ReadParametersSaid(*tools, true, diameter, cone, wall));
  const KyGeVector3d direction = GivenDirection(args[2].m_vector);
  if (tools->ResetPathEnd(end, args[1].m_point, direction) != S_OK) {
    if (HostSubtype == 0x2000)
      if (IKyDisplayObject* display = part->getDisplayObject())
        display->setDisplayValue(0.01);
    // The box names the rule that refused the end after its own words (before, they were all).
    KyrStringW text;
    LoadResString(text, IDS_CANNOT_RESET_PATH);
    if (tools->m_resetRefusal.GetLength() > 0) {
      text += u" ";
      text += tools->m_resetRefusal;
    }
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return -1;
  }
  if (IsDraftingHost())
    ERRRET(tools->BuildPipeDrawing(0));
  return 1;
}

int GetPipeEnd(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 2 || !args)
    return 0;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(ReadParametersSaid(*tools, false));
  KyGePoint3d point = args[0].m_point;
  KyGeVector3d direction = args[1].m_vector;
  ERRRET(SaidStoredPathFault(*tools, tools->GetPathEnd(point, direction)));
  args[0].m_point = point;
  args[0].m_nType = KYRPARAM_POINT;
  args[1].m_vector = direction;
  args[1].m_nType = KYRPARAM_VECTOR;
  return 1;
}

HRESULT FillPathFromEntity(const kyrWorkID& id, KyrArray<PathVertex>* vertices, KyrArray<PathArcVertex>* arcs,
                           kyrWorkID* startLink) {
  if (vertices)
    vertices->RemoveAll();
  if (arcs)
    arcs->RemoveAll();
  MObjPtr<IKyObject> pipe = GetPipeObject(id);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return S_OK;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(ReadParametersSaid(*tools, false));
  // The pipe joined or taken over is read as any stored path is: one that is not used says why.
  ERRRET(SaidStoredPathFault(*tools, tools->LoadPath()));
  if (vertices)
    *vertices = tools->m_vertices;
  if (arcs)
    *arcs = tools->m_arcVertices;
  const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
  if (startLink && links.GetSize() > 0)
    *startLink = links[0];
  return S_OK;
}

int ChooseICEquipmentKit(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 4 || !args)
    return 0;
  int result = IDCANCEL;
  int aggressive = -1, spherical = -1, action = -1;
  {
    ModuleResourceScope resources;
    CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
    CChooseEquipmentIntConePipeDialog dialog(parent, 0, -1);
    result = static_cast<int>(dialog.DoModal());
    if (result == IDOK) {
      aggressive = dialog.m_aggressive ? 1 : 0;
      spherical = dialog.m_spherical ? 1 : 0;
      action = dialog.m_secondEndAction;
    } else {
      result = IDCANCEL;
    }
  }
  const int answers[4] = {result, aggressive, spherical, action};
  for (int i = 0; i < 4; ++i)
    args[i].SetDouble(answers[i]);
  return 1;
}

int UpdatePipeDraw(int, EntityParam*, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object))
    return 0;
  // The 3D hosts keep no drawing of their own for a pipe.
  if ((HostKind == 1 && HostSubtype == 0x2000) || HostKind == 16)
    return 1;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(ReadParametersSaid(*tools, true));
  ERRRET(SaidStoredPathFault(*tools, tools->LoadPath()));
  ERRRET(tools->BuildPipeDrawing(0));
  // Nothing to rebuild (no plan path): the stored path stays as it is.
  const HRESULT rebuilt = tools->RebuildPath();
  ERRRET(rebuilt);
  if (rebuilt != S_OK)
    return 1;
  ERRRET(tools->SavePath(0, 1));
  return 1;
}

int MovePipePathPoint(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 3 || !args)
    return 0;
  // The 3D hosts keep no drawing with grips for a pipe.
  if (ThreeDimensionalHost())
    return 1;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(ReadParametersSaid(*tools, true));
  ERRRET(SaidStoredPathFault(*tools, tools->LoadPath()));
  const HRESULT moved = tools->MoveSegment(Truncated(args[0].m_dValue), args[1].m_vector, nullptr);
  ERRRET(moved);
  // A refused move leaves the pipe as it was; the host still has its answer.
  if (moved != S_OK)
    return 1;
  if (args[2].m_dValue != 0.0) {
    tools->m_selCount = 5;
  } else {
    tools->m_selFirst = -1;
    tools->m_selCount = 0;
  }
  ERRRET(tools->BuildPipeDrawing(0));
  ERRRET(tools->RebuildPath());
  ERRRET(tools->SavePath(0, 1));
  return 1;
}
