// The host's connection service (KyConnectionService.h): the cutting-in dialog answered from
// the queue of dialog answers, and the connection record.

#include "HostState.h"
#include "PartServices.h"

#include <KyConnectionService.h>

#include <kywin/testing.h>

namespace kytyp::host {
namespace {

std::u16string PointText(const KyGePoint3d& p) {
  return u"(" + ArgDouble(p.x) + u" " + ArgDouble(p.y) + u" " + ArgDouble(p.z) + u")";
}
std::u16string VectorText(const KyGeVector3d& v) {
  return u"(" + ArgDouble(v.x) + u" " + ArgDouble(v.y) + u" " + ArgDouble(v.z) + u")";
}

class ConnectionService final : public IKyObject, public IKyConnectionService {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyConnectionService) {
      *out = static_cast<IKyConnectionService*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyConnectionService; }

  HRESULT runCuttingInDialog(KyCuttingInValues& values, const kyrWorkID& tubeId, const kyrWorkID& tube,
                             IKyrStream* stream) override {
    Record("IKyConnectionService::runCuttingInDialog",
           {ArgInt(values.m_nMode), ArgInt(values.m_nPipelineType), ArgDouble(values.m_dDiameter),
            ArgDouble(values.m_dWall), ArgDouble(values.m_dMinStraight), PointText(values.m_point),
            VectorText(values.m_firstDirection), VectorText(values.m_secondDirection), ArgWorkId(tubeId),
            ArgWorkId(tube), ArgPointer(stream)});
    const HRESULT failure = TakeCallFailure("IKyConnectionService::runCuttingInDialog");
    if (FAILED(failure))
      return failure;
    kywin::PumpUiFor(kywin::AnswerKind::Dialog);
    const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
    if (!answer || answer->value != IDOK)
      return S_FALSE;
    if (!stream)
      return E_POINTER;
    HRESULT hr = stream->beginChunk(1, 1, 0);
    if (SUCCEEDED(hr))
      hr = stream->writePoint(values.m_point);
    if (SUCCEEDED(hr))
      hr = stream->writeVector(values.m_firstDirection);
    if (SUCCEEDED(hr))
      hr = stream->writeDouble(values.m_dDiameter);
    if (SUCCEEDED(hr))
      hr = stream->endChunk();
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT writeConnection(const kyrWorkID& route, const kyrWorkID& tubeId, const kyrWorkID& tube, IKyrStream* first,
                          IKyrStream* second) override {
    Record("IKyConnectionService::writeConnection",
           {ArgWorkId(route), ArgWorkId(tubeId), ArgWorkId(tube), ArgPointer(first), ArgPointer(second)});
    const HRESULT failure = TakeCallFailure("IKyConnectionService::writeConnection");
    if (FAILED(failure))
      return failure;
    if (!second)
      return E_POINTER;
    HRESULT hr = second->beginChunk(1, 1, 0);
    if (SUCCEEDED(hr))
      hr = second->writeObjectId(route);
    if (SUCCEEDED(hr))
      hr = second->endChunk();
    return hr;
  }
};

} // namespace

HRESULT CreateConnectionService(IKyObject** out) {
  ConnectionService* service = new ConnectionService;
  *out = service;
  return service ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
