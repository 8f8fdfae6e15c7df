// A test plug-in that uses the host's 3D assembly as the route code does: its command
// "fixroute" hands a two-point route to the active assembly, moves the second point, and
// asks whether the sketch exists and whether an object (the command's argument, a work id)
// is current. Its commands "fixparts" and "freeparts" do to three parts of the document
// (ids ...01 a tube, ...02 and ...03 two more parts) what the route builder does: constrain,
// cut, fix, gather into a sub-assembly, bind, suppress, find the tube at a point, and undo it.
// What it got back goes to the debug output.
#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyRouteAssembly.h>
#include <KyrGeometry.h>

namespace {

void TraceLine(const KyrStringW& text) { OutputDebugStringW(text + u"\n"); }

RoutePointEntry PointEntry(int id, double x, double y) {
  RoutePointEntry entry;
  entry.m_nId = id;
  entry.m_position = KyGePoint3d(x, y, 0.0);
  return entry;
}

void FixtureRoute(KYRVariant* argument) {
  IUnknown* unknown = nullptr;
  if (FAILED(gp3dSite->getActiveAssembly(&unknown)) || !unknown) {
    TraceLine(u"fixroute: no assembly");
    return;
  }
  IKy3dAssembly* assembly = nullptr;
  unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly));
  unknown->Release();
  if (!assembly)
    return;
  RouteHeader header;
  RouteSketchSnapshot snapshot;
  RoutePointEntryArray& after = snapshot.m_pointsAfter;
  after.Add(PointEntry(1, 0, 0));
  after.Add(PointEntry(2, 100, 0));
  RouteSegmentEntry segment;
  segment.m_nId = 3;
  segment.m_nStart = 1;
  segment.m_nEnd = 2;
  snapshot.m_segmentsAfter.Add(segment);
  KyrStringW line;
  HRESULT hr = assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), snapshot, header, u"Route");
  line.Format(u"fixroute: sync %d, sketch exists %d", static_cast<int>(hr),
              static_cast<int>(assembly->sketchExists(header.m_idSketch)));
  TraceLine(line);
  after.GetData()[1].m_position = KyGePoint3d(100, 50, 0);
  int moved = -1;
  hr = assembly->updateSketchPoints(header.m_idSketch, after, &moved);
  line.Format(u"fixroute: update %d, moved %d, flags %d %d", static_cast<int>(hr), moved, after.GetData()[0].m_nFlags,
              after.GetData()[1].m_nFlags);
  TraceLine(line);
  const kyrWorkID object = argument && argument->GetType() == KYRVT_WORKID ? argument->GetWorkId() : kyrWorkID();
  line.Format(u"fixroute: current %d", static_cast<int>(assembly->isObjectCurrent(object)));
  TraceLine(line);
  assembly->Release();
}

kyrWorkID PartId(BYTE last) {
  GUID guid{0x0000A000, 0, 0, {0, 0, 0, 0, 0, 0, 0, last}};
  return kyrWorkID(guid);
}

IKy3dAssembly* ActiveAssembly() {
  IUnknown* unknown = nullptr;
  if (FAILED(gp3dSite->getActiveAssembly(&unknown)) || !unknown)
    return nullptr;
  IKy3dAssembly* assembly = nullptr;
  unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly));
  unknown->Release();
  return assembly;
}

// What fixparts made, for freeparts.
struct Made {
  kyrWorkIDArray constraints;
  kyrWorkID cut;
  kyrWorkIDArray fix;
  kyrWorkID subAssembly;
};
Made& Parts() {
  static Made made;
  return made;
}

void TraceResult(const char16_t* what, HRESULT hr) {
  KyrStringW line;
  line.Format(u"parts: %s 0x%08X", what, static_cast<unsigned>(hr));
  TraceLine(line);
}

void FixParts(KYRVariant*) {
  IKy3dAssembly* assembly = ActiveAssembly();
  if (!assembly) {
    TraceLine(u"parts: no assembly");
    return;
  }
  Made& made = Parts();
  const kyrWorkID tube = PartId(1), fitting = PartId(2), section = PartId(3);
  RouteElement element;
  element.m_part.m_idObject = fitting;
  RouteSegmentEntryArray segments;
  RouteSegmentEntry segment;
  segment.m_nId = 3;
  segments.Add(segment);
  segment.m_nId = 4;
  segments.Add(segment);
  TraceResult(u"constraints", assembly->buildConstraints(element, RouteHeader(), segments, made.constraints));
  TraceResult(u"cut", assembly->TrimPipeByPlane(tube, kyrWorkID(),
                                                KyGePlane(KyGePoint3d(10, 0, 0), KyGeVector3d(-1, 0, 0)), &made.cut));
  TraceResult(u"fix", assembly->FixObjects(tube, fitting, made.fix));
  kyrWorkIDArray unknownFix;
  TraceResult(u"fix unknown", assembly->FixObjects(tube, PartId(9), unknownFix));

  IKyObject* object = nullptr;
  if (SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KySubAssembly, 0)) && object) {
    made.subAssembly = object->getWorkId();
    IKySubAssembly* sub = nullptr;
    object->QueryInterface(IID_IKySubAssembly, reinterpret_cast<void**>(&sub));
    if (sub) {
      kyrWorkIDArray parts;
      parts.Add(fitting);
      parts.Add(section);
      TraceResult(u"sub-assembly parts", sub->setComponentParts(parts));
      sub->setPointValue(6, KyGePoint3d(100, 0, 0));
      sub->Release();
    }
    // Named by its file and its holder, the host makes it at the regeneration.
    IUnknown* component = nullptr;
    const LONGLONG holder = KyRegisterComponentHolder(&component);
    IKyPartObject* part = nullptr;
    object->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part));
    if (part) {
      KyrStringW text;
      text.Format(u"\"Assembled Bend.iam\" pSubAsmCO:%lld", static_cast<long long>(holder));
      EntityParamArray params;
      EntityParam subasm;
      subasm.SetName(u"subasm");
      subasm.SetText(text);
      params.Add(subasm);
      part->setParameters(params, 3);
      part->Release();
    }
    TraceResult(u"regenerate", gpKyObjManager->regenerateAll());
    KyUnregisterComponentHolder(holder);
    if (component)
      component->Release();
    object->Release();
  }
  kyrWorkIDArray inside;
  TraceResult(u"component parts", assembly->getComponentParts(made.subAssembly, inside));
  for (int i = 0; i < inside.GetSize(); ++i) {
    kyrWorkID instance;
    const HRESULT hr = assembly->getPartInstance(inside[i], &instance);
    KyrStringW line;
    line.Format(u"parts: instance %d 0x%08X %s", i, static_cast<unsigned>(hr),
                static_cast<const WCHAR*>(kyrWorkIDToString(instance)));
    TraceLine(line);
  }
  TraceResult(u"name", assembly->setComponentName(made.subAssembly, u"Assembled Bend"));
  if (inside.GetSize() > 0)
    TraceResult(u"link", assembly->linkComponentPart(inside[0], made.subAssembly));

  IKyObject* tubeObject = nullptr;
  if (SUCCEEDED(gpKyObjManager->getObject(&tubeObject, tube)) && tubeObject) {
    IKyPartObject* part = nullptr;
    tubeObject->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part));
    if (part) {
      EntityParamArray params;
      EntityParam rPart;
      rPart.m_strName = u"rPart";
      rPart.m_dValue = 1;
      params.Add(rPart);
      kyrWorkIDArray ids;
      ids.Add(fitting);
      TraceResult(u"references", part->setPartReferences(ids, 0, &params));
      part->Release();
    }
    tubeObject->Release();
  }
  IKyObject* sectionObject = nullptr;
  if (SUCCEEDED(gpKyObjManager->getObject(&sectionObject, section)) && sectionObject) {
    IKyComponent* component = nullptr;
    sectionObject->QueryInterface(IID_IKyComponent, reinterpret_cast<void**>(&component));
    if (component) {
      gpKyNativeGate->setBatchMode(true);
      TraceResult(u"suppressed", component->setSuppressed(1.0));
      gpKyNativeGate->setBatchMode(false);
      component->Release();
    }
    sectionObject->Release();
  }
  PartLinkRecord link;
  link.m_idTube = tube;
  kyrWorkIDArray found;
  KyrArray<KyGePoint3d> points;
  const HRESULT hr = assembly->findTubeAtPoint(
      link, KyGePoint3d(50, 0, 0), KyGeLineSeg3d(KyGePoint3d(0, 0, 0), KyGePoint3d(100, 0, 0)), found, points);
  KyrStringW line;
  line.Format(u"parts: tube at point 0x%08X, %d found", static_cast<unsigned>(hr), found.GetSize());
  TraceLine(line);
  assembly->Release();
}

void FreeParts(KYRVariant*) {
  IKy3dAssembly* assembly = ActiveAssembly();
  if (!assembly) {
    TraceLine(u"parts: no assembly");
    return;
  }
  Made& made = Parts();
  TraceResult(u"release", assembly->notifyRoutePart(made.constraints));
  TraceResult(u"uncut", assembly->UnTrimPipeByPlane(made.cut));
  TraceResult(u"uncut again", assembly->UnTrimPipeByPlane(made.cut));
  TraceResult(u"unfix", assembly->UnFixObjects(made.fix));
  TraceResult(u"erase sub-assembly", gpKyObjManager->regenerateObject(made.subAssembly));
  TraceResult(u"erase section", gpKyObjManager->regenerateObject(PartId(3)));
  made = Made();
  assembly->Release();
}

} // namespace

extern "C" __declspec(dllexport) void KYRInit() {
  kyrCmd route(FixtureRoute, u"fixroute", 0);
  gpKyContext->addCommand(&route);
  kyrCmd fix(FixParts, u"fixparts", 0);
  gpKyContext->addCommand(&fix);
  kyrCmd release(FreeParts, u"freeparts", 0);
  gpKyContext->addCommand(&release);
}

extern "C" __declspec(dllexport) void KYRUnInit() {}
