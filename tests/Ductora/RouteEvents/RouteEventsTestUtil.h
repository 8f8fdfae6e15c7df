// The route script functions' and the route events sink's tests: the route commands' host
// (RouteCommandsTestUtil.h) on the 3D modelling host, and a pipe part of a stored route with
// every named value the script functions read.
//
// The pipe: type 0x568D865CF0A2F1FF, route "widRoute" (the stored L), "PipelineType" 4, "Dn" 20,
// "s" 2, "D" 20, "Passage" 16, "WP1" (0,0,0)/(0,0,1), "WP2" (0,0,500)/(0,0,1), placed at the
// origin along Z; with a path, a straight of 500 along its X axis (world Z).
#pragma once

#include "RouteCommandsTestUtil.h"

#include "DuctoraModule.h"
#include "PathBlockWriter.h"
#include "RouteTools/PendingPipeChange.h"
#include "RouteTools/RouteScriptFunctions.h"

#include <IDuctoraExDataManager.h>
#include <KyPartObject.h>
#include <KyTypHostParts.h>

#include <optional>
#include <string>
#include <vector>

namespace routeeventstest {

using namespace routecmdtest;

inline kytyp::ParamImage TextParam(const char16_t* name, const std::u16string& text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
inline kytyp::ParamImage NumberParam(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}
inline kytyp::ParamImage PointParam(const char16_t* name, int type, KyGePoint3d point, KyGeVector3d vector) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = type;
  p.point[0] = point.x, p.point[1] = point.y, p.point[2] = point.z;
  p.vector[0] = vector.x, p.vector[1] = vector.y, p.vector[2] = vector.z;
  return p;
}

inline std::u16string IdText(const kyrWorkID& id) {
  const KyrStringW text = KYRVariant(id).ToString();
  return std::u16string(static_cast<const WCHAR*>(text));
}

// The database element of the pipe's reference pipe (its "uidReferencePipe", the key the
// route builder writes as a number); the tube types PutTubeType adds follow it.
constexpr ULONGLONG kTubeTypeElement = 0x9A1;

// One catalogue row of a tube type: "B", "s", "Passage" and, when the type has one, "D".
struct TubeRow {
  double b = 0.0, s = 0.0, passage = 0.0, d = 0.0;
};

// A new tube type in the host database (the first one a test adds at kTubeTypeElement): the
// element with its table of rows (columns B, s, Passage and, withD, D) and its template,
// named and sized as the first row. A part made from it takes the row of a size written
// into it, and keeps a size no row holds. "D" follows from the row the part takes, so the
// template leaves it out (a "D" written back would choose a row by itself). Answers the
// element's id.
inline ULONGLONG PutTubeType(const std::u16string& name, const std::vector<TubeRow>& rows, bool withD) {
  ULONGLONG id = kTubeTypeElement;
  while (kytyp::DbTable(id))
    ++id;
  kytyp::AddDbFolder(u"Parts", u"Parts", 0); // there already after the first type
  kytyp::DbElementImage element;
  element.id = id;
  element.folder = u"Parts";
  element.name = name;
  element.stamp = 1;
  EXPECT_TRUE(kytyp::AddDbElement(element));
  EXPECT_TRUE(kytyp::AddDbTable(id, withD ? 4 : 3));
  std::vector<std::u16string> columns{u"B", u"s", u"Passage"};
  if (withD)
    columns.push_back(u"D");
  EXPECT_TRUE(kytyp::SetDbTableColumns(id, columns));
  for (const TubeRow& row : rows) {
    std::vector<kytyp::DbCell> cells(columns.size());
    cells[0].number = row.b, cells[1].number = row.s, cells[2].number = row.passage;
    if (withD)
      cells[3].number = row.d;
    EXPECT_TRUE(kytyp::AddDbTableRow(id, cells));
  }
  const TubeRow first = rows.empty() ? TubeRow() : rows.front();
  std::vector<kytyp::ParamImage> params{
      TextParam(u"strTheName", name), TextParam(u"strTheType", u"Tube"), TextParam(u"strTheSubType", u"Round"),
      NumberParam(u"B", first.b),     NumberParam(u"s", first.s),        NumberParam(u"Passage", first.passage)};
  kytyp::AddBrowserNode(name, kytyp::DbIdFromBits(id), params);
  return id;
}

inline std::vector<kytyp::ParamImage> RoutePipeParams(const std::u16string& route, int pipelineType) {
  const KyGeVector3d z(0, 0, 1);
  return {TextParam(u"strTheName", u"Tube"),
          TextParam(u"strTheType", u"Pipe"),
          TextParam(u"strTheSubType", u"Route"),
          NumberParam(u"uidReferencePipe", kytyp::DbIdFromBits(kTubeTypeElement).AsDouble()),
          TextParam(u"sRefPipeName", u"Tube"),
          TextParam(u"sRefPipeType", u"Pipe"),
          TextParam(u"sRefPipeSubType", u"Route"),
          TextParam(u"widRoute", route),
          NumberParam(u"PipelineType", pipelineType),
          NumberParam(u"Tube_Type", 2),
          NumberParam(u"Tube_Series", 3),
          NumberParam(u"Dn", 20),
          NumberParam(u"s", 2),
          NumberParam(u"D", 20),
          NumberParam(u"Passage", 16),
          PointParam(u"pntEnd", KYRPARAM_POINT, KyGePoint3d(0, 0, 500), KyGeVector3d()),
          PointParam(u"vecEnd", KYRPARAM_VECTOR, KyGePoint3d(), KyGeVector3d(0, 0, -1)),
          PointParam(u"WP1", KYRPARAM_POINT_DIRECTION, KyGePoint3d(0, 0, 0), z),
          PointParam(u"WP2", KYRPARAM_POINT_DIRECTION, KyGePoint3d(0, 0, 500), z)};
}

// The seven arguments of URP_ChangeParametersEx.
struct ChangeArgs {
  KyGePoint3d wp1{0, 0, 0};
  KyGeVector3d dir1{0, 0, 1};
  KyGePoint3d wp2{0, 0, 500};
  KyGeVector3d dir2{0, 0, 1};
  double dn = 20, s = 2, passage = 16;

  std::vector<EntityParam> Params() const {
    std::vector<EntityParam> a(7);
    a[0].SetPoint(wp1);
    a[1].m_vector = dir1;
    a[1].m_nType = KYRPARAM_VECTOR;
    a[2].SetPoint(wp2);
    a[3].m_vector = dir2;
    a[3].m_nType = KYRPARAM_VECTOR;
    a[4].SetDouble(dn);
    a[5].SetDouble(s);
    a[6].SetDouble(passage);
    return a;
  }
};

// Whether an error trace of the route tools ("ERRRET : " from Src/Ductora/RouteTools) was
// written since the last take.
inline bool RouteToolsErrorTraced() {
  bool found = false;
  for (const ReceivedRecord& r : monitor::Take())
    found = found || (r.path == "Src/Ductora/RouteTools" && r.text.rfind(u"ERRRET : ", 0) == 0);
  return found;
}

class RouteEventsHost : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    m_hostKind = HostKind;
    m_hostSubtype = HostSubtype;
    HostKind = 1;
    HostSubtype = 8192;
    PendingPipeChanges().RemoveAll();
  }
  void TearDown() override {
    PendingPipeChanges().RemoveAll();
    HostKind = m_hostKind;
    HostSubtype = m_hostSubtype;
    CommandsHost::TearDown();
  }

  // A pipe part of the route (by the "widRoute" text), of the type, with or without a path.
  static kyrWorkID AddPipe(const std::u16string& route, int pipelineType = 4, bool withPath = false,
                           ULONGLONG type = kRoutePipePartType) {
    const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, RoutePipeParams(route, pipelineType));
    EXPECT_FALSE(kyrIsNullWorkID(id));
    std::vector<BYTE> block;
    if (withPath) {
      IDuctoraExDataManager* manager = nullptr;
      CreateIExDataManager(&manager);
      PathInput in;
      in.diameter = 20, in.wall = 2;
      PathVertex a{}, b{};
      b.x = 500;
      in.vertices = {a, b};
      EXPECT_EQ(WritePath(*manager, 2, in, block), S_OK);
      manager->release();
    }
    EXPECT_TRUE(kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
      kytyp::PartImage part = image.part.value_or(kytyp::PartImage());
      part.partType = type;
      part.direction[0] = 0, part.direction[2] = 1;
      part.normal[0] = 1, part.normal[1] = 0;
      image.part = part;
      image.extData = block;
    }));
    return id;
  }
  static std::optional<kytyp::ParamImage> Param(const kyrWorkID& id, const std::u16string& name) {
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
    if (!image)
      return std::nullopt;
    for (auto it = image->params.rbegin(); it != image->params.rend(); ++it)
      if (it->name == name)
        return *it;
    return std::nullopt;
  }
  static std::vector<kytyp::ParamImage> Params(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->params; }
  // The pipe's reference pipe becomes the tube type of that element.
  static void SetReferencePipe(const kyrWorkID& pipe, ULONGLONG element) {
    EXPECT_TRUE(kytyp::EditHostObject(pipe, [&](kytyp::EntityImage& image) {
      for (kytyp::ParamImage& p : image.params)
        if (p.name == u"uidReferencePipe")
          p.number = kytyp::DbIdFromBits(element).AsDouble();
    }));
  }
  static DWORD Flags(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->part->flags; }
  static std::u16string PartName(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->part->partName; }
  static int Call(int (*function)(int, EntityParam*, const kyrWorkID&, void*), std::vector<EntityParam> args,
                  const kyrWorkID& id) {
    return function(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), id, nullptr);
  }

private:
  int m_hostKind = 0;
  int m_hostSubtype = 0;
};

} // namespace routeeventstest
