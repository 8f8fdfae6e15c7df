// The connection tests' host: a routing command on a document with a 3D assembly (the route
// builder's fixture of PlaceTestUtil.h), catalogue parts for connection kinds, elements put at
// route points as a placement would leave them, and what the document holds.
#pragma once

#include "PlaceTestUtil.h"

#include "RouteTools/TubeJointCatalogue.h"

#include <kywin/testing.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace connecttest {

using namespace placetest;

inline kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

inline kytyp::ParamImage Txt(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = text;
  return image;
}

inline kytyp::ParamImage Plane(const char16_t* name, const KyGePoint3d& at, const KyGeVector3d& normal) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  image.vector[0] = normal.x, image.vector[1] = normal.y, image.vector[2] = normal.z;
  return image;
}

inline DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

// The document's object ids, in its order.
inline std::vector<std::u16string> DocumentIds() {
  kytyp::DocumentImage image;
  EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  std::vector<std::u16string> ids;
  for (const kytyp::EntityImage& entity : image.entities)
    ids.push_back(IdText(entity.id));
  return ids;
}

inline PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

// The ids a part is bound to, in order.
inline std::vector<std::u16string> LinksOf(const kyrWorkID& id) {
  std::vector<std::u16string> links;
  if (PipePartPtr part = PartOf(id))
    for (int i = 0; i < part->getLinks().GetSize(); ++i)
      links.push_back(IdText(part->getLinks()[i]));
  return links;
}

// The kinds listed at a port, in order.
inline std::vector<int> KindsAt(const RouteElementPort& port) {
  std::vector<int> kinds;
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    kinds.push_back(port.m_objects[i].m_nValue);
  return kinds;
}

inline kyrWorkID PartAt(const RouteElementPort& port, int kind) {
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    if (port.m_objects[i].m_nValue == kind)
      return port.m_objects[i].m_idObject;
  return kyrWorkID();
}

class ConnectHost : public PlaceHost {
protected:
  void SetUp() override {
    PlaceHost::SetUp();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
  }
  void Pipeline(int type, double diameter, double wall = 0.0) {
    FillJointDefaults(type, m().GetPipelineSettings());
    AllKinds(m());
    m().GetPipelineSettings().m_dDiameter = diameter;
    m().GetPipelineSettings().m_dWall = wall;
  }
  // A catalogue element whose description is in the command's cache, as the chosen entry
  // (state) of the kind's category.
  void Catalogue(ULONGLONG id, int kind, const std::vector<kytyp::ParamImage>& params = {Num(u"x", 1)}, int state = 1) {
    kytyp::DbElementImage element;
    element.id = id;
    element.folder = u"Parts";
    element.name =
        u"Part " + std::u16string(1, char16_t(u'A' + kind % 26)) + std::u16string(1, char16_t(u'a' + id % 26));
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(id, 1));
    ASSERT_TRUE(kytyp::SetDbTableColumns(id, {u"x"}));
    kytyp::DbCell cell;
    cell.number = 1;
    ASSERT_TRUE(kytyp::AddDbTableRow(id, {cell}));
    kytyp::AddBrowserNode(element.name, Key(id), params);
    ASSERT_GE(command->FindPartInfo(Key(id), kind, false), 0);
    AddEntry(kind, Key(id), state);
  }
  void AddEntry(int kind, const DbId& key, int state) {
    auto& categories = m().GetPipelineSettings().m_categories;
    int found = -1;
    for (int i = 0; i < categories.GetSize(); ++i)
      if (categories[i].m_nId == kind)
        found = i;
    if (found < 0) {
      FittingCategory category;
      category.m_nId = kind;
      found = categories.Add(category);
    }
    FittingEntry entry;
    entry.m_idReference = key;
    entry.m_nState = state;
    categories[found].m_entries.Add(entry);
  }
  // The elbow of the L at point 1 as its placement leaves it: port 0 at (1000,40,0) facing +Y
  // on line 4, port 1 at (960,0,0) facing -X on line 2.
  kyrWorkID Elbow(unsigned n = 40) {
    const kyrWorkID id = Part(n);
    RouteElement element;
    element.m_part.m_idObject = id;
    element.m_part.m_nKind = 4;
    element.m_part.m_nPoint = 1;
    element.m_ends[0].m_position = P(1000, 40);
    element.m_ends[0].m_direction = KyGeVector3d(0, 1, 0);
    element.m_ends[0].m_nValue = 4;
    element.m_ends[1].m_position = P(960, 0);
    element.m_ends[1].m_direction = KyGeVector3d(-1, 0, 0);
    element.m_ends[1].m_nValue = 2;
    EXPECT_TRUE(m().AddElement(element, true));
    PartRecord record;
    record.m_idObject = id;
    record.m_nKind = 4;
    record.m_nPoint = 1;
    EXPECT_TRUE(m().AddPartRecord(record));
    return id;
  }
  RouteElement Element(int point = 1) {
    RouteElement element;
    EXPECT_TRUE(m().GetElement(point, element, true));
    return element;
  }
  // The document's objects made since `before` that no port list of an element or a route-end
  // link names.
  std::vector<std::u16string> Unrecorded(const std::vector<std::u16string>& before) {
    std::set<std::u16string> listed;
    PartRecordArray records;
    m().GetAllPartRecords(records);
    for (int r = 0; r < records.GetSize(); ++r) {
      listed.insert(IdText(records[r].m_idObject));
      RouteElement element;
      if (m().GetElement(records[r].m_nPoint, element, true))
        for (const RouteElementEnd& end : element.m_ends)
          for (int i = 0; i < end.m_objects.GetSize(); ++i)
            listed.insert(IdText(end.m_objects[i].m_idObject));
    }
    const auto& links = m().GetFittingData().m_ports;
    for (int l = 0; l < links.GetSize(); ++l)
      for (int i = 0; i < links[l].m_end.m_objects.GetSize(); ++i)
        listed.insert(IdText(links[l].m_end.m_objects[i].m_idObject));
    std::vector<std::u16string> out;
    for (const std::u16string& id : DocumentIds())
      if (std::find(before.begin(), before.end(), id) == before.end() && !listed.count(id))
        out.push_back(id);
    return out;
  }
};

} // namespace connecttest
