// The fitting kit at the connected ends of an internal-cone pipe: which kit goes on which
// end, the parts made from the kit templates of the host database, and their links.
#include "DuctoraModule.h"
#include "PipeTools/ChooseEquipmentIntConePipeDialog.h"
#include "PipeTools/PipeTemplate.h"
#include "PipeTools/PipeTools.h"
#include "resource.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cstring>
#include <vector>

#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"

namespace {

void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

// The kit templates of the host database, in the order they are opened: the four nipples
// (not aggressive and hemispherical, aggressive and hemispherical, not aggressive and
// spherical, aggressive and spherical), the ring, the hemispherical and the spherical nut.
constexpr ULONGLONG kKitTemplates[7] = {0x48B2D96B9840AFC7, 0x4CA4A2252B3ED749, 0x4421F95F27A1D1FA, 0x573B92FDCF07DA68,
                                        0x527497AEF5F5F134, 0x4A5C0EEE1ECF8698, 0x49870256E4C380EB};
constexpr int kRing = 4;
constexpr int kHemisphericalNut = 5;
constexpr int kSphericalNut = 6;
constexpr DWORD kOpenTemplate = 4096;
constexpr DWORD kPartCommitted = 0x1000;
constexpr DWORD kPipeConnected = 0x2001;
constexpr DWORD kAllParameters = 0x1FF;
constexpr double kFlippedNodeShift = 20.0;

DbId KitTemplateId(int index) {
  double value = 0.0;
  std::memcpy(&value, &kKitTemplates[index], sizeof value);
  DbId id;
  id.SetFromDouble(value);
  return id;
}

using ObjectPtr = MComQIPtr<IKyObject, &IID_IKyObject>;

kyrWorkID IdOf(IKyPartObject* part) {
  ObjectPtr object(part);
  return object ? object->getWorkId() : kyrWorkID();
}

bool Number(const EntityParamArray& params, const WCHAR* name, double& value) {
  EntityParam param;
  if (!params.Lookup(name, param))
    return false;
  value = param.m_dValue;
  return true;
}

// What a kit needs of one end.
struct EndKit {
  bool wanted = false;
  double environment = 0.0; // 1 aggressive, 0 not
  double head = 0.0;        // 1 spherical, 0 hemispherical
};

// Runs dialog 1103 with the plug-in's resources over the host's main window; true after OK.
bool AskKit(int flags, int preset, EndKit& kit, int* secondEndAction) {
  ModuleResourceScope resources;
  CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
  CChooseEquipmentIntConePipeDialog dialog(parent, flags, preset);
  dialog.m_aggressive = kit.environment == 1.0 ? 1 : 0;
  dialog.m_spherical = kit.head == 1.0 ? 1 : 0;
  if (dialog.DoModal() != IDOK)
    return false;
  kit.environment = dialog.m_aggressive;
  kit.head = dialog.m_spherical;
  if (secondEndAction)
    *secondEndAction = dialog.m_secondEndAction;
  return true;
}

// The kit parameters of the pipe: where each end's kit goes, what it is made for, and
// what the second end does.
struct KitParameters {
  EndKit kits[2];
  EntityParam points[2];
  EntityParam vectors[2];
  double kitAction = 0.0; // 1 the end takes the start's kit, 0 asked, other none
};

bool OpenKitTemplates(MObjPtr<IKyDbNode> (&templates)[7]) {
  for (int i = 0; i < 7; ++i) {
    if (gpKyBrowser)
      templates[i].Attach(gpKyBrowser->openNodeById(nullptr, KitTemplateId(i), kOpenTemplate));
    if (!templates[i])
      return false;
  }
  return true;
}

bool ReadKitParameters(const KyrNamedValueList& params, KitParameters& kit) {
  double unused = 0.0;
  return Number(params, kPrmKitSelected, unused) && Number(params, kPrmKitTypeEnv1, kit.kits[0].environment) &&
         Number(params, kPrmKitTypeEnv2, kit.kits[1].environment) &&
         Number(params, kPrmKitTypeHead1, kit.kits[0].head) && Number(params, kPrmKitTypeHead2, kit.kits[1].head) &&
         Number(params, kPrmKitAction2, kit.kitAction) && params.Lookup(kPrmKitPoint1, kit.points[0]) &&
         params.Lookup(kPrmKitPoint2, kit.points[1]) && params.Lookup(kPrmKitVector1, kit.vectors[0]) &&
         params.Lookup(kPrmKitVector2, kit.vectors[1]) && Number(params, kPrmManualConnect, unused);
}

// Which connected end gets which kit: the start asked when flag 1 says so, the end
// taking the start's kit or asked, as the kit action says.
void DecideEndKits(bool startConnected, bool endConnected, int flags, int environmentPreset, KitParameters& kit) {
  EndKit(&kits)[2] = kit.kits;
  kits[0].wanted = startConnected;
  if (startConnected && (flags & 1)) {
    int action = CChooseEquipmentIntConePipeDialog::ActionAsk;
    if (AskKit(flags & ~CChooseEquipmentIntConePipeDialog::kSingleEnd, environmentPreset, kits[0], &action)) {
      if (action == CChooseEquipmentIntConePipeDialog::ActionSameKit)
        kit.kitAction = 1.0;
    } else {
      Trace("Cancel of Choose Armature Kit for start !", __LINE__);
      kits[0].wanted = false;
    }
  }
  if (endConnected) {
    if (kit.kitAction == 1.0) {
      kits[1].environment = kits[0].environment;
      kits[1].head = kits[0].head;
      kits[1].wanted = true;
    } else if (kit.kitAction == 0.0) {
      kits[1].environment = kits[0].environment;
      kits[1].head = kits[0].head;
      kits[1].wanted = AskKit(flags, environmentPreset, kits[1], nullptr);
      if (!kits[1].wanted)
        Trace("Cancel of Choose Armature Kit !", __LINE__);
    }
  }
}

// The nipple at the point, linked to the end's object, and the nut (after the ring, when
// there is one) on the nipple; each part made is added to made. False after a traced
// failure.
bool MakeKitParts(IKyDbNode* nippleTemplate, IKyDbNode* ringTemplate, IKyDbNode* nutTemplate, const KyGePoint3d& point,
                  const KyGeVector3d& direction, KyrNamedValueList& params, const kyrWorkID& link,
                  std::vector<PipePartPtr>& made, PipePartPtr& nipple, KyGePoint3d& nipplePoint) {
  do {
    const KyGeVector3d perpendicular = direction.perpVector();
    PipePartPtr ring, nut;
    ERRBREAK(CreatePipeFromTemplate(nippleTemplate, point, direction, perpendicular, params, nipple, 0));
    made.push_back(nipple);
    nipple->getLinks().RemoveAll();
    nipple->getLinks().Add(link);
    KyGeVector3d nippleDir, nippleNormal;
    ERRBREAK(nipple->getPlacement(nipplePoint, nippleDir, nippleNormal));
    ERRBREAK(CreatePipeFromTemplate(nutTemplate, nipplePoint, direction, perpendicular, params, nut, 0));
    made.push_back(nut);
    nut->getLinks().RemoveAll();
    if (ringTemplate) {
      ERRBREAK(CreatePipeFromTemplate(ringTemplate, nipplePoint, direction, perpendicular, params, ring, 0));
      made.push_back(ring);
      ring->getLinks().RemoveAll();
      ring->getLinks().Add(IdOf(nipple));
      nut->getLinks().Add(IdOf(ring));
    } else {
      nut->getLinks().Add(IdOf(nipple));
    }
    return true;
  } while (false);
  return false;
}

// Each part made committed and marked so; the first failing commit's code, traced.
HRESULT CommitKitParts(std::vector<PipePartPtr>& made) {
  for (PipePartPtr& part : made) {
    const HRESULT hr = gpKyObjManager->updateObject(ObjectPtr(static_cast<IKyPartObject*>(part)), 0);
    if (FAILED(hr)) {
      Trace("ERRRET : ", __LINE__);
      return hr;
    }
    part->getFlags() |= kPartCommitted;
  }
  return S_OK;
}

} // namespace

HRESULT CManipulationTools::ChooseKit(const kyrWorkID* startLink, const kyrWorkID& endLink, int flags,
                                      int environmentPreset) {
  if (m_pipeKind != PIPE_KIND_INTERNAL_CONE || !m_pPipe)
    return 1;
  const bool startConnected = startLink && !IsEmptyWorkID(*startLink);
  const bool endConnected = !IsEmptyWorkID(endLink);
  if (!startConnected && !endConnected)
    return 1;

  MObjPtr<IKyDbNode> templates[7];
  if (!OpenKitTemplates(templates))
    return E_UNEXPECTED;
  KyrNamedValueList params;
  if (FAILED(m_pPipe->getParams(params, 1)))
    return E_UNEXPECTED;
  KitParameters kit;
  if (!ReadKitParameters(params, kit))
    return E_UNEXPECTED;

  DecideEndKits(startConnected, endConnected, flags, environmentPreset, kit);
  if (!kit.kits[0].wanted && !kit.kits[1].wanted)
    return 1;

  for (int end = 0; end < 2; ++end) {
    const EndKit& endKit = kit.kits[end];
    if (!endKit.wanted)
      continue;
    KyGePoint3d point = kit.points[end].m_point;
    KyGeVector3d direction = kit.vectors[end].m_vector;
    const kyrWorkID link = end == 0 ? *startLink : endLink;
    ERRCONTINUE_IF((endKit.environment != 0.0 && endKit.environment != 1.0) ||
                   (endKit.head != 0.0 && endKit.head != 1.0));
    const bool aggressive = endKit.environment == 1.0;
    const bool spherical = endKit.head == 1.0;
    IKyDbNode* nippleTemplate = templates[(spherical ? 2 : 0) + (aggressive ? 1 : 0)];
    IKyDbNode* ringTemplate = spherical ? static_cast<IKyDbNode*>(templates[kRing]) : nullptr;
    IKyDbNode* nutTemplate = templates[spherical ? kSphericalNut : kHemisphericalNut];
    // At the end the kit meets a node: the working point it meets must have the pipe's size.
    if (end == 1 && !FindKitNodePort(link, point, direction))
      continue;
    const HRESULT placed = PlaceEndKit(end, nippleTemplate, ringTemplate, nutTemplate, point, direction, link, params);
    if (FAILED(placed))
      return placed;
  }

  ERRRET(gpKyObjManager ? gpKyObjManager->regenerateAll() : E_POINTER);
  return S_OK;
}

bool CManipulationTools::FindKitNodePort(const kyrWorkID& link, KyGePoint3d& point, KyGeVector3d& direction) {
  MObjPtr<IKyObject> node;
  if (gpKyObjManager)
    gpKyObjManager->getObject(node, link);
  PipePartPtr nodePart(static_cast<IKyObject*>(node));
  if (!nodePart) {
    Trace("ERRBREAK : ", __LINE__);
    return false;
  }
  KyrNamedValueList nodeParams;
  nodePart->getParams(nodeParams, 1);
  m_portIndex = 0;
  // A reversed node is met from its far side: its farthest working point faces the pipe.
  const bool flipped = IsFlippedTwoPortNode(node);
  if (flipped) {
    double shift = 0.0;
    if (!Number(nodeParams, u"rDnE1", shift) || !(shift > 1.0))
      shift = kFlippedNodeShift;
    point = point + direction.normal() * shift;
    direction = -direction;
  }
  double best = 0.0;
  for (int i = 1; i <= 4; ++i) {
    KyrStringW name;
    name.Format(kPrmWorkPlane, i);
    EntityParam wp;
    if (!nodeParams.Lookup(name, wp) || wp.m_nType != KYRPARAM_POINT_DIRECTION)
      continue;
    const double distance = wp.m_point.distanceTo(point);
    if (m_portIndex == 0 || (flipped ? distance > best : distance < best)) {
      m_portIndex = i;
      best = distance;
    }
  }
  KyrStringW sizeName;
  sizeName.Format(kPrmDnAtEnd, m_portIndex);
  double size = 0.0;
  if (!Number(nodeParams, sizeName, size)) {
    Trace("ERRBREAK : ", __LINE__);
    return false;
  }
  if (!IsNearlyEqual(size, m_diameter, 1e-4)) {
    KyrStringW text;
    LoadResString(text, IDS_NODE_DIFFERENT_DIAMETER);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return false;
  }
  return true;
}

HRESULT CManipulationTools::PlaceEndKit(int end, IKyDbNode* nippleTemplate, IKyDbNode* ringTemplate,
                                        IKyDbNode* nutTemplate, const KyGePoint3d& point, const KyGeVector3d& direction,
                                        const kyrWorkID& link, KyrNamedValueList& params) {
  // The pipe as it was before this end, given back when the end's parts go again.
  const kyrWorkIDArray linksBefore = m_pPipe->getLinks();
  KyGePoint3d placeBefore;
  KyGeVector3d directionBefore, normalBefore;
  m_pPipe->getPlacement(placeBefore, directionBefore, normalBefore);

  std::vector<PipePartPtr> made;
  PipePartPtr nipple;
  KyGePoint3d nipplePoint;
  HRESULT result = E_FAIL;
  if (MakeKitParts(nippleTemplate, ringTemplate, nutTemplate, point, direction, params, link, made, nipple,
                   nipplePoint) &&
      LinkPipeToKit(end, nipple, nipplePoint, direction, params))
    result = CommitKitParts(made);
  if (FAILED(result)) {
    // This end's parts go again and the pipe is linked and placed as it was before them;
    // what an earlier end finished stays.
    for (PipePartPtr& part : made)
      if (gpKyObjManager)
        gpKyObjManager->eraseObjectById(IdOf(part));
    m_pPipe->getLinks() = linksBefore;
    m_pPipe->setPlacement(placeBefore, directionBefore, normalBefore);
  }
  return result;
}

bool CManipulationTools::LinkPipeToKit(int end, IKyPartObject* nipple, const KyGePoint3d& nipplePoint,
                                       const KyGeVector3d& direction, KyrNamedValueList& params) {
  do {
    kyrWorkIDArray& links = m_pPipe->getLinks();
    if (end == 0) {
      links.SetSize(1);
      links[0] = IdOf(nipple);
      ERRBREAK(m_pPipe->setPlacement(nipplePoint, direction, direction.perpVector().normal()));
    } else {
      links.SetSize(2);
      links[1] = IdOf(nipple);
    }

    m_pPipe->getFlags() |= kPipeConnected;
    EntityParam manual;
    manual.SetName(kPrmManualConnect);
    manual.SetDouble(end + 1);
    ERRBREAK(m_pPipe->setParam(manual));
    params.SetDouble(kPrmManualConnect, end + 1);
    ERRBREAK(m_pPipe->fireScriptEvent(u"OnManualConnect", &params, kAllParameters));

    KyrNamedValueList nippleParams;
    ERRBREAK(nipple->getParams(nippleParams, 1));
    ERRBREAK_IF(!Number(nippleParams, kPrmDn, m_portDiameter));
    ERRBREAK(ReadPipeParameters(0.0, 0.0, 0.0));
    return true;
  } while (false);
  return false;
}
