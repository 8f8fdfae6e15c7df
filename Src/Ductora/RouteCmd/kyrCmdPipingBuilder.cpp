// The routing command's fitting parameters and pipeline size match.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <cmath>

namespace {

constexpr double kTolerance = 1e-4;
constexpr DWORD kPartChanged = 0x2003;

// Sets the named number to value when the list has it and its integer differs; answers
// whether it wrote.
bool WriteWhenDifferent(EntityParamArray& params, const WCHAR* name, int value) {
  int index = -1;
  if (!params.FindIndex(name, index))
    return false;
  EntityParam& param = params[index];
  if (static_cast<int>(param.m_dValue) == value)
    return false;
  param.SetDouble(value);
  return true;
}

} // namespace

bool kyrCmdPiping::SetFittingParameters(IKyPartObject* part, EntityParamArray& params, int elementKind, int mode) {
  if (mode != 1 && mode != 2)
    return true;
  if (!part)
    return false;
  if (params.GetSize() == 0 && FAILED(part->getParameters(params, 0)))
    return false;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const int type = settings.m_nPipelineType;
  bool written = false;
  bool secondWritten = false;
  EntityParamArray second;
  if (mode == 1) {
    if (elementKind == 12 || elementKind == 17 || elementKind == 18 || elementKind == 21) {
      int index = -1;
      if (SUCCEEDED(part->getParameters(second, 1)) && second.FindIndex(u"bNotified", index) &&
          std::fabs(second[index].m_dValue - 1.0) > kTolerance) {
        second[index].SetDouble(1.0);
        secondWritten = true;
      }
    }
    if (type >= 5 && type <= 8)
      written |= WriteWhenDifferent(params, u"Grup", settings.m_nGroup);
    if (type == 5)
      written |= WriteWhenDifferent(params, u"mount", settings.m_nMounting);
    if (type == 8 && elementKind == 35)
      written |= WriteWhenDifferent(params, u"Tip_k", 2);
    if (type == 8 && elementKind == 33)
      written |= WriteWhenDifferent(params, u"Type", 2);
    if (type == 9)
      written |= WriteWhenDifferent(params, u"Isp", settings.m_nDesign);
  } else {
    const KyrStringW key = GetPortDiameterKey(type);
    const int ports = GetElementPortCount(elementKind);
    if (key.GetLength() == 0 || ports == 0)
      return true;
    const double diameter = settings.GetOuterDiameter();
    for (int port = 1; port <= ports; ++port) {
      KyrStringW name;
      name.Format(u"%s%d", static_cast<const WCHAR*>(key), port);
      int index = -1;
      if (params.FindIndex(name, index))
        params[index].SetDouble(diameter);
    }
    written = true;
  }
  if (!written && !secondWritten)
    return true;
  part->getFlags() |= kPartChanged;
  if (secondWritten && FAILED(part->setParameters(second, 2)))
    return false;
  if (written) {
    if (FAILED(part->setParameters(params, 1)))
      return false;
    part->getParameters(params, 0);
  }
  return true;
}

bool kyrCmdPiping::MatchesPipelineDiameter(double size, double wall) {
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double diameter = settings.GetOuterDiameter();
  if (settings.m_nPipelineType != 4)
    return std::fabs(size - diameter) <= kTolerance;
  // The port's wall ring and the pipe's wall ring overlap by more than the tolerance.
  return size - 2.0 * wall < diameter - kTolerance && size > diameter - 2.0 * settings.m_dWall + kTolerance;
}
