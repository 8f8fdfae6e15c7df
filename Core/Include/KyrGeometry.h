// Named values and the records handed to the host's pick and browser queries. The answer of a
// pick and the object query carry the host's entity geometry and live with it (KyHostRecords.h).
//
// EntityParam is one named parameter of an entity: entities hand out and take back their
// parameters in it, and script functions receive their arguments as an array of them.
// EntityParamArray is searched by exact name from the last element down.
#pragma once

#include <cstddef>

#include <windows.h>

#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrPipeGeometry.h>
#include <KyrString.h>
#include <KyrWorkId.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <cstring>
#include <numbers>
#include <type_traits>

// Value types of a named parameter.
enum EntityParamType : int {
  KYRPARAM_NONE = 0,
  KYRPARAM_POINT = 1,
  KYRPARAM_VECTOR = 2,
  KYRPARAM_NUMBER = 4,
  KYRPARAM_TEXT = 16,
  KYRPARAM_POINT_DIRECTION = 32, // a point with its direction
};

// The number of a parameter whose number is not set.
inline constexpr double KYRPARAM_UNSET = -0.12345;

// The value part of a named parameter: position, direction, number (KYRPARAM_UNSET when
// not set), type (a number at first) and text.
struct ParamValue {
  ParamValue() : m_point(), m_vector(), m_dValue(KYRPARAM_UNSET), m_nType(KYRPARAM_NUMBER) {}
  ParamValue(const ParamValue& src) : ParamValue() { *this = src; }
  // Copies type, position, direction, number and text; nothing on self-assignment.
  ParamValue& operator=(const ParamValue& src) {
    if (this == &src)
      return *this;
    m_nType = src.m_nType;
    m_point = src.m_point;
    m_vector = src.m_vector;
    m_dValue = src.m_dValue;
    m_strText = src.m_strText;
    return *this;
  }

  KyGePoint3d m_point;
  KyGeVector3d m_vector;
  double m_dValue;
  int m_nType;
  KyrStringW m_strText;
};
static_assert(sizeof(ParamValue) == 72, "point, vector, number, type and text");

// A named parameter: the value, an integer the users keep (0 at first), and the name.
struct EntityParam : ParamValue {
  EntityParam() : ParamValue(), m_nExtra(0) {}
  EntityParam(const EntityParam& src) : EntityParam() { *this = src; }
  // The value, then the name, then the integer; nothing on self-assignment.
  EntityParam& operator=(const EntityParam& src) {
    if (this == &src)
      return *this;
    ParamValue::operator=(src);
    m_strName = src.m_strName;
    m_nExtra = src.m_nExtra;
    return *this;
  }

  void SetName(const WCHAR* name) { m_strName = name; }
  void SetPoint(const KyGePoint3d& point) {
    m_point = point;
    m_nType = KYRPARAM_POINT;
  }
  void SetDouble(double value) {
    m_dValue = value;
    m_nType = KYRPARAM_NUMBER;
  }
  void SetText(const WCHAR* text) {
    m_strText = text;
    m_nType = KYRPARAM_TEXT;
  }

  int m_nExtra;
  KyrStringW m_strName;
};
static_assert(sizeof(EntityParam) == 88, "the value, an integer and the name");

// Named parameters. Every lookup compares the name exactly (KyrStringEquals, so letter
// case counts) from the last element down, so the element with the highest index wins
// when names repeat. A null name compares as the empty name, except in GetValue.
class EntityParamArray : public KyrArray<EntityParam, const EntityParam&> {
public:
  // The index of the last element of that name; index is -1 first and stays so when
  // there is none (false).
  bool FindIndex(const WCHAR* name, int& index) const {
    index = -1;
    const KyrStringW key(name);
    for (int i = GetSize() - 1; i >= 0; --i)
      if (KyrStringEquals(GetData()[i].m_strName, key)) {
        index = i;
        return true;
      }
    return false;
  }
  // Copies the element into out; out is untouched when there is none (false).
  bool Lookup(const WCHAR* name, EntityParam& out) const {
    int index;
    if (!FindIndex(name, index))
      return false;
    out = GetData()[index];
    return true;
  }
  // Copies the element into out. When there is none, or name is null, out's name is
  // emptied and its type set to 0 (its other fields stay) and the answer is false.
  bool GetValue(const WCHAR* name, EntityParam& out) const {
    int index = -1;
    if (name && FindIndex(name, index)) {
      out = GetData()[index];
      return true;
    }
    out.m_strName.Empty();
    out.m_nType = KYRPARAM_NONE;
    return false;
  }
  // Store the value in the element of that name and set its type; false, with nothing
  // changed, when there is none.
  bool SetPoint(const WCHAR* name, const KyGePoint3d& point) {
    int index;
    if (!FindIndex(name, index))
      return false;
    GetData()[index].m_point = point;
    GetData()[index].m_nType = KYRPARAM_POINT;
    return true;
  }
  bool SetVector(const WCHAR* name, const KyGeVector3d& vector) {
    int index;
    if (!FindIndex(name, index))
      return false;
    GetData()[index].m_vector = vector;
    GetData()[index].m_nType = KYRPARAM_VECTOR;
    return true;
  }
  bool SetDouble(const WCHAR* name, double value) {
    int index;
    if (!FindIndex(name, index))
      return false;
    GetData()[index].m_dValue = value;
    GetData()[index].m_nType = KYRPARAM_NUMBER;
    return true;
  }
};

// Named parameters with a name of the list; the name goes before the array at the end.
class KyrNamedValueList : public EntityParamArray {
public:
  KyrNamedValueList() = default;
  KyrNamedValueList(const KyrNamedValueList&) = default;
  KyrNamedValueList& operator=(const KyrNamedValueList&) = default;

  KyrStringW m_strName;
};

// The task of joining two pipe ends: directions and points at both ends, the bend radius
// and straight length at each end, and the turning sense of the two bends. Both
// directions point from their end point into the connection. A new record is all zero;
// assignment copies the whole record.
struct PipeConnection {
  PipeConnection() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
  PipeConnection(const PipeConnection& src) { std::memcpy(static_cast<void*>(this), &src, sizeof(*this)); }
  PipeConnection& operator=(const PipeConnection& src) {
    if (this != &src)
      std::memcpy(static_cast<void*>(this), &src, sizeof(*this));
    return *this;
  }

  KyGeVector3d m_vecStartDir;
  KyGeVector3d m_vecEndDir;
  KyGePoint3d m_pntStart;
  KyGePoint3d m_pntEnd;
  double m_dStartRadius;
  double m_dEndRadius;
  double m_dStartLength;
  double m_dEndLength;
  double m_dStartBulge;
  double m_dEndBulge;

  // Grows the two straight lengths, in steps of x, until the two bends of an S or U
  // shaped connection fit with at least x of straight between and beside them. shape
  // in 0 and 3; out 1 for ends that face each other on one line (only when it came in
  // as 0), else 3. False when no lengths fit within 99 passes, or when the turning
  // sense would change.
  bool FitStraights(double x, bool growStart, int& shape);
};
static_assert(std::is_trivially_copyable_v<KyGePoint3d> && std::is_trivially_copyable_v<KyGeVector3d>,
              "the connection record is copied as bytes");

inline bool PipeConnection::FitStraights(double x, bool growStart, int& shape) {
  const KyGePoint3d& s = m_pntStart;
  const KyGePoint3d& e = m_pntEnd;
  const auto turnSenseOf = [](const KyGePoint3d& p0, const KyGePoint3d& p1, const KyGePoint3d& p2,
                              const KyGePoint3d& p3, int& sense) {
    KyrArray<KyGePoint3d> points;
    points.Add(p0);
    points.Add(p1);
    points.Add(p2);
    points.Add(p3);
    return TurnSense(points, sense);
  };
  int sigma0 = 0;
  if (turnSenseOf(s, s + m_vecStartDir * x, e + m_vecEndDir * x, e, sigma0) != 0) {
    // No bends to fit: only ends that face each other on one line make a connection.
    if (shape == 0 && IsNearlyEqual(m_vecStartDir.angleTo(m_vecEndDir), std::numbers::pi, 1e-4) &&
        IsEqualPointTol(s + m_vecStartDir * s.distanceTo(e), e, 1e-4)) {
      shape = 1;
      return true;
    }
    return false;
  }
  shape = 3;
  if (IsNearlyEqual(m_dStartLength, 0.0, 1e-4))
    m_dStartLength = x;
  if (IsNearlyEqual(m_dEndLength, 0.0, 1e-4))
    m_dEndLength = x;

  double t = 0.0; // the value FilletFits wrote last
  double g = 0.1; // growth factor of a straight that is too short
  for (int k = 1;;) {
    const KyGePoint3d b = s + m_vecStartDir * m_dStartLength;
    const KyGePoint3d c = e + m_vecEndDir * m_dEndLength;
    const bool fitsStart = FilletFits(s, b, c, m_dStartRadius, x, t);
    if (!fitsStart && growStart)
      m_dStartLength = g * x + t;
    const bool fitsEnd = FilletFits(e, c, b, m_dEndRadius, x, t);
    bool accepted;
    if (!fitsEnd) {
      m_dEndLength = g * x + t;
      accepted = false;
    } else if (k <= 50) {
      accepted = fitsStart;
    } else {
      accepted = fitsStart;
      if (!fitsStart)
        m_dEndLength = g * x + t;
    }
    ++k;
    if (accepted) {
      // Both bends fit; check the straights between and beside them.
      KyGePoint3d t1, t2, outer1, outer2;
      if (FilletTangentPoint(s, b, c, m_dStartRadius, 2, t1) != 0 ||
          FilletTangentPoint(b, c, e, m_dEndRadius, 1, t2) != 0 ||
          FilletTangentPoint(s, b, c, m_dStartRadius, 1, outer1) != 0 ||
          FilletTangentPoint(b, c, e, m_dEndRadius, 2, outer2) != 0)
        return false; // a bend that cannot be built: no connection of this shape
      // A straight is too short only when it falls below x by more than 1e-4, as everywhere a
      // pipe's straights are judged: one exactly x long, computed a last bit short, fits (a
      // reset leaving a middle straight of the minimum was refused, its lengths grown in vain).
      const double least = x - 1e-4;
      if (IsNearlyEqual((t2 - t1).angleTo(c - b), 0.0, 1e-4) && t1.distanceTo(t2) >= least &&
          outer1.distanceTo(s) >= least && outer2.distanceTo(e) >= least) {
        int sigma = 0;
        return turnSenseOf(s, b, c, e, sigma) == 0 && sigma == sigma0;
      }
      if (growStart)
        m_dStartLength += x;
      m_dEndLength += x;
    } else {
      switch (k) {
      case 50: g = 1; break;
      case 60: g = 5; break;
      case 70: g = 10; break;
      case 80: g = 50; break;
      case 90: g = 100; break;
      default: break;
      }
    }
    if (k >= 100)
      return false;
  }
}

// The options of an interactive pick (IEntityMonitor::setSink): the host's 24-byte record,
// packed to 4 so that the 64-bit field lies at offset 4. The meaning of the fields is the
// host's; callers set the mode and the low byte of the options.
#pragma pack(push, 4)
struct PickOptions {
  PickOptions() noexcept : m_wFlags(0x100), m_wReserved(0), m_llReserved(0), m_nMode(1), m_nOptions(257), m_nLevel(3) {}

  WORD m_wFlags; // bytes 0 and 1: 0, 1
  WORD m_wReserved;
  LONGLONG m_llReserved;
  int m_nMode;
  int m_nOptions;
  int m_nLevel;
};
#pragma pack(pop)
static_assert(sizeof(PickOptions) == 24, "the host's pick options record");
static_assert(offsetof(PickOptions, m_wReserved) == 2 && offsetof(PickOptions, m_llReserved) == 4 &&
                  offsetof(PickOptions, m_nMode) == 12 && offsetof(PickOptions, m_nOptions) == 16 &&
                  offsetof(PickOptions, m_nLevel) == 20,
              "the host's pick options offsets");

// A query of the host's database browser; every field starts at zero.
struct BrowserFolderQuery {
  BrowserFolderQuery() noexcept : m_llFolder(0), m_id(), m_nFlags(0), m_nKind(0), m_llReserved(0) {}

  LONGLONG m_llFolder;
  KyrArray<DbId, const DbId&> m_ids;
  DbId m_id;
  int m_nFlags; // a choosing request: the object class of the elements offered
  int m_nKind;  // a choosing request: the request kind
  LONGLONG m_llReserved;
};

// A request to choose an element in the host's database browser. The bytes the caller
// does not set stay as below.
struct BrowserRequest {
  BrowserRequest() noexcept
      : m_wFirst(0), m_nFirstIndex(-1), m_nSecondIndex(-1), m_wSecond(0), m_id(0.0), m_wThird(0), m_wFlags(0x100) {
    std::memset(m_reserved, 0, sizeof(m_reserved));
  }

  BrowserFolderQuery m_folder;
  BYTE m_reserved[108];
  WORD m_wFirst;
  int m_nFirstIndex;
  int m_nSecondIndex;
  WORD m_wSecond;
  DbId m_id;
  WORD m_wThird;
  WORD m_wFlags;
  KyrArray<DbId, const DbId&> m_selected;
  KyrStringW m_strName;
};
