// Pipes made from templates and copies of pipes moved to another placement.
#include "PipeTools/PipeTemplate.h"

#include <KyrDebug.h>
#include <KyrStream.h>

namespace {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

// The script event of a new part and its mask: every parameter may have changed.
constexpr const WCHAR* kOnChangeParameters = u"OnChangeParameters";
constexpr DWORD kAllParameters = 0x1FF;
constexpr DWORD kNewPartFlags = 0x2021;

// A part made here goes back to the host: its id, which the document gave it when it
// was added, is erased.
void EraseHalfMade(IKyObject* object) {
  if (object && gpKyObjManager)
    gpKyObjManager->eraseObjectById(object->getWorkId());
}

} // namespace

HRESULT CreatePipeFromTemplate(IUnknown* templ, const KyGePoint3d& point, const KyGeVector3d& direction,
                               const KyGeVector3d& normal, const EntityParamArray& params, PipePartPtr& out,
                               int flags) {
  out.Release();
  if (!templ || !gpKyObjManager)
    return E_FAIL;
  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_KyPartObject, 0);
  PipePartPtr part(static_cast<IKyObject*>(object));
  if (!part)
    return E_FAIL;

  HRESULT hr = S_OK;
  do {
    // What the template gives is looked at: a part without the template's data is no pipe.
    ERRBREAK(hr = part->takeData(templ));
    ERRBREAK(hr = gpKyObjManager->addObject(object));
    ERRBREAK(hr = part->setPlacement(point, direction.normal(), normal.normal()));
    part->getFlags() |= kNewPartFlags;
    ERRBREAK(hr = part->fireScriptEvent(kOnChangeParameters, &params, kAllParameters));
    if (flags & 1) {
      ERRBREAK(hr = gpKyObjManager->updateObject(object, 0));
    }
    if (flags & 2) {
      ERRBREAK(hr = part->refresh());
    }
    out = part;
    return S_OK;
  } while (false);
  EraseHalfMade(object);
  out.Release();
  return hr;
}

HRESULT CopyPipeToPlacement(PipePartPtr source, const KyGePoint3d& point, const KyGeVector3d& direction,
                            const KyGeVector3d& normal, PipePartPtr& out) {
  out.Release();
  if (!source || !gpKyObjManager)
    return E_FAIL;

  HRESULT hr = S_OK;
  StreamPtr stream;
  MObjPtr<IKyObject> object;
  PipePartPtr copy;
  do {
    ERRBREAK(hr = kyrCreateStream(stream, 0));
    ERRBREAK(hr = source->SaveData(stream));
    ERRBREAK(hr = stream->seek(0, KYRSTM_SEEK_START));
    gpKyObjManager->createObject(object, CLSID_KyPartObject, 0);
    copy = static_cast<IKyObject*>(object);
    if (!copy)
      hr = E_FAIL;
    ERRBREAK_IF(!copy);
    ERRBREAK(hr = gpKyObjManager->addObject(object));
    ERRBREAK(hr = copy->LoadData(stream, 0));
    KyGePoint3d origin;
    KyGeVector3d xAxis, yAxis;
    ERRBREAK(hr = copy->getPlacement(origin, xAxis, yAxis));
    const KyGeMatrix3d move = KyGeMatrix3d::alignCoordSys(origin, xAxis, yAxis, xAxis.crossProduct(yAxis), point,
                                                          direction, normal, direction.crossProduct(normal));
    ERRBREAK(hr = copy->transformBy(move));
    out = copy;
    return S_OK;
  } while (false);
  if (copy)
    EraseHalfMade(object);
  out.Release();
  return hr;
}
