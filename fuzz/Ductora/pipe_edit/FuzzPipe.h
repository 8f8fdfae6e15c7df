// The pipe part both pipe fuzz targets edit: an internal-cone pipe of Dn 20, wall 2, whose end
// lies at (150,200,0) looking along -Y; and the check that stops a run on a broken rule.
#pragma once

#include <KyTypHost.h>
#include <KyrGeometry.h>

#include <cstdlib>
#include <vector>

namespace fuzzpipe {

inline void Check(bool ok) {
  if (!ok)
    std::abort();
}

inline kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}

inline kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}

inline std::vector<kytyp::ParamImage> Pipe() {
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = KYRPARAM_POINT;
  end.point[0] = 150, end.point[1] = 200;
  kytyp::ParamImage vec;
  vec.name = u"vecEnd";
  vec.type = KYRPARAM_VECTOR;
  vec.vector[1] = -1;
  return {Text(u"strTheName", u"PipeWithInternalCone"),
          Text(u"strTheType", u"Pipe"),
          Text(u"strTheSubType", u"Standard"),
          end,
          vec,
          Num(u"rDn", 20),
          Num(u"rW", 2)};
}

} // namespace fuzzpipe
