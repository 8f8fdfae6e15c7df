// The host's records that carry entity geometry: the answer of a pick (PickResult) and the
// query of the object manager (ObjectQuery). The host's input and object interfaces
// (KyManagers.h) take them; the plug-ins fill and read them.
#pragma once

#include <windows.h>

#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrEntityGeometry.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

// The answer of a pick: the geometry type and geometry under the cursor, the picked
// object and the item inside it, the picked point and the cursor position, the view
// direction and the surface normal at the pick, the picked plane, the picked geometry
// parameter and a byte flag.
struct PickResult {
  PickResult() : m_nGeomType(0), m_llReserved(0), m_bFlag(0) {
    m_nGeomType = m_geometry.getType();
    m_geomParam.purge();
  }

  int m_nGeomType;
  KyrEntityGeometry m_geometry;
  kyrWorkID m_idObject;
  kyrWorkID m_idItem;
  KyGePoint3d m_pntPick;
  KyGePoint3d m_pntCursor;
  KyGeVector3d m_vecView;
  KyGeVector3d m_vecNormal;
  LONGLONG m_llReserved;
  KyGePlane m_plane;
  KyGeometryParam m_geomParam;
  BYTE m_bFlag;
};

// The query of IKyObjManager::queryObjects: a kind (32 at first), the class ids looked
// for, two flags (both 1), a box (empty: anywhere), two id lists, a reserved value and a
// further class-id list.
struct ObjectQuery {
  ObjectQuery() noexcept : m_nKind(32), m_bFirst(1), m_bSecond(1), m_llReserved(0) {}

  int m_nKind;
  KyrArray<GUID, const GUID&> m_classIds;
  BYTE m_bFirst;
  BYTE m_bSecond;
  kyrBoundBlock m_box;
  kyrWorkIDArray m_firstIds;
  kyrWorkIDArray m_secondIds;
  LONGLONG m_llReserved;
  KyrArray<GUID, const GUID&> m_moreClassIds;
};
