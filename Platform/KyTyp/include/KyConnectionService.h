// The host's connection service, class {1000000C-0017-AAAA-AAAA-050B00000000}
// (IKyObjManager::createObject, then QueryInterface for IID_IKyConnectionService): the
// dialog of a cutting-in (a branch welded into a built tube) and the record of the
// connection it makes between the tube and the branch route.
//
// The stand-in host answers the dialog from the queue of dialog answers (kyhost "answer
// dialog ok|cancel"); nothing queued is a cancel. On OK it writes its data (a chunk (1, 1) with
// the point, the direction and the diameter) into the stream. writeConnection writes a
// chunk (1, 1) with the route id into the second stream; kytyp::FailCall scripts its result.
#pragma once

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyManagers.h>
#include <KyrStream.h>
#include <kyrWorkID.h>

inline constexpr CLSID CLSID_KyConnectionService = {0x1000000C, 0x0017, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyConnectionService = CLSID_KyConnectionService;

// What the cutting-in starts from: the branch's pipeline and its place.
struct KyCuttingInValues {
  int m_nMode = 2;
  int m_nPipelineType = 0;
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dMinStraight = 0.0;
  DbId m_referencePipe;
  KyGePoint3d m_point;
  KyGeVector3d m_firstDirection{1.0, 0.0, 0.0};  // the branch's way out of the tube
  KyGeVector3d m_secondDirection{0.0, 1.0, 0.0}; // along the tube
};

struct IKyConnectionService : IUnknown {
  // 0 when the user confirmed (stream holds the cutting-in's data, values what the user set),
  // else non-zero.
  virtual HRESULT runCuttingInDialog(KyCuttingInValues& values, const kyrWorkID& tubeId, const kyrWorkID& tube,
                                     IKyrStream* stream) = 0;
  // Records the connection of the branch route with the tube.
  virtual HRESULT writeConnection(const kyrWorkID& route, const kyrWorkID& tubeId, const kyrWorkID& tube,
                                  IKyrStream* first, IKyrStream* second) = 0;

protected:
  ~IKyConnectionService() = default;
};
