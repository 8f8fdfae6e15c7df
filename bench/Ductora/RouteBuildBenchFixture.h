// What the route build benchmarks share: a host database with one tube (10 x 1) and the
// straight-tube template, a routing command whose pipeline takes that tube, and the corners of
// the zigzag route they build along.
#pragma once

#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyTypHost.h>
#include <KyTypHostParts.h>

#include <memory>
#include <vector>

namespace routebench {

constexpr ULONGLONG kTube = 0x901;

inline kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = text;
  return image;
}

inline kytyp::ParamImage Number(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

// The host database with the tube and the straight-tube template; a new command with the
// pipeline (type 1, 10 x 1) and its tube type read; with site3d the command takes the
// document's assembly.
inline std::unique_ptr<kyrCmdPiping> NewCommand(bool site3d = false) {
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  kytyp::Set3dSiteAvailable(site3d);
  kytyp::AddDbFolder(u"Parts", u"Parts", 0);
  delete gPartInfoCache;
  delete gTubeTypeCache;
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  kytyp::DbElementImage element;
  element.id = kTube;
  element.folder = u"Parts";
  element.name = u"Tube";
  element.stamp = 1;
  kytyp::AddDbElement(element);
  kytyp::AddDbTable(kTube, 2);
  kytyp::SetDbTableColumns(kTube, {u"Dn", u"s"});
  kytyp::DbCell dn, s;
  dn.number = 10;
  s.number = 1;
  kytyp::AddDbTableRow(kTube, {dn, s});
  const std::vector<kytyp::ParamImage> straight = {Text(u"strTheName", u"Tube"), Text(u"strTheType", u"Tube"),
                                                   Text(u"strTheSubType", u"Round")};
  std::vector<kytyp::ParamImage> tube = straight;
  tube.push_back(Number(u"B", 10));
  tube.push_back(Number(u"s", 1));
  kytyp::AddBrowserNode(u"Tube", kytyp::DbIdFromBits(kTube), tube);
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = KYRPARAM_POINT;
  kytyp::ParamImage direction;
  direction.name = u"vecEnd";
  direction.type = KYRPARAM_VECTOR;
  direction.vector[0] = -1;
  std::vector<kytyp::ParamImage> templ = straight;
  templ.push_back(end);
  templ.push_back(direction);
  kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(kStraightTubeTemplateId), templ);

  auto command = std::make_unique<kyrCmdPiping>();
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(1, settings);
  settings.m_dDiameter = 10;
  settings.m_dWall = 1;
  FittingCategory category;
  category.m_nId = 1;
  FittingEntry entry;
  entry.m_idReference = kytyp::DbIdFromBits(kTube);
  entry.m_nState = 1;
  category.m_entries.Add(entry);
  settings.m_categories.Add(category);
  if (command->FindTubeType(kytyp::DbIdFromBits(kTube)) < 0)
    return nullptr;
  return command;
}

inline KyGePoint3d Corner(int i) { return KyGePoint3d(1000.0 * ((i + 1) / 2), 1000.0 * (i / 2), 0.0); }

} // namespace routebench
