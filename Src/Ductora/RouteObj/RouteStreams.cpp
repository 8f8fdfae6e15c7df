// KyRouteManager: the five stored chunks of a route (header, geometry, pipeline
// settings, fittings, extra), their writers and readers.
//
// Every reader fills a scratch copy of what its chunk covers and puts it in place
// only when the whole chunk was read, so a damaged or newer chunk leaves the manager
// as it was. Counts in the data only drive loops: lists grow as items are read, so a
// wrong count ends at the first field that is not there.

#include "RouteObj/RouteManager.h"

#include "PipeSettings.h"
#include "RouteTypes/RouteRecordUtils.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KyFlangeData.h>
#include <KyrDebug.h>

#include <cstring>
#include <limits>

namespace {

constexpr WORD kHeaderMajor = 1;
constexpr WORD kHeaderMinor = 1;
constexpr WORD kGeometryMajor = 2;
constexpr WORD kGeometryMinor = 1;
constexpr WORD kSettingsMajor = 2;
constexpr WORD kSettingsMinor = 1;
constexpr WORD kFittingsMajor = 2;
constexpr WORD kFittingsMinor = 3;
constexpr WORD kExtraMajor = 1;
constexpr WORD kExtraMinor = 3;

void TraceErrRet(int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteMgr", line);
}

typedef MComQIPtr<IKyFlangeDataSerializer, &IID_IKyFlangeDataSerializer> FlangeSerializerPtr;

// The host's flange-data serializer; null when the host cannot make one.
FlangeSerializerPtr CreateFlangeSerializer() {
  FlangeSerializerPtr serializer;
  if (!gpKyObjManager)
    return serializer;
  MComPtr<IKyObject> object;
  if (SUCCEEDED(gpKyObjManager->createObject(object, CLSID_KyFlangeJoint, 0)) && object)
    serializer = static_cast<IKyObject*>(object);
  return serializer;
}

// A primitive that fails ends the operation with its result, after the trace.
#define ROUTE_STREAM_TRY(expr)     \
  do {                             \
    const HRESULT hrStep = (expr); \
    if (FAILED(hrStep)) {          \
      TraceErrRet(__LINE__);       \
      return hrStep;               \
    }                              \
  } while (0)

// The common start of a reader: rewinds and opens the chunk. S_FALSE with the
// readChunk result in hr when the reader is done (major 0), S_OK to go on.
HRESULT OpenChunk(IKyrStream* stream, WORD highestMajor, WORD& major, WORD& minor, HRESULT& result) {
  HRESULT hr = stream->seek(0, KYRSTM_SEEK_START);
  if (FAILED(hr)) {
    TraceErrRet(__LINE__);
    result = hr;
    return S_FALSE;
  }
  hr = stream->readChunk(&major, &minor, nullptr);
  if (FAILED(hr)) {
    TraceErrRet(__LINE__);
    result = hr;
    return S_FALSE;
  }
  if (major > highestMajor) {
    TraceErrRet(__LINE__);
    stream->endReadChunk();
    result = E_FAIL;
    return S_FALSE;
  }
  if (major == 0) {
    result = hr;
    return S_FALSE;
  }
  return S_OK;
}

// Whether a host object of the id is there.
bool HostObjectExists(const kyrWorkID& id) {
  if (!gpKyObjManager)
    return false;
  IKyObject* object = nullptr;
  const bool exists = SUCCEEDED(gpKyObjManager->getObject(&object, id)) && object;
  if (object)
    object->Release();
  return exists;
}

HRESULT WriteWarningList(IKyrStream* stream, const KyrArray<WarningEntry, const WarningEntry&>& list) {
  ROUTE_STREAM_TRY(stream->writeInt(list.GetSize()));
  for (int i = 0; i < list.GetSize(); ++i) {
    ROUTE_STREAM_TRY(stream->writeObjectId(list.GetData()[i].m_idObject));
    ROUTE_STREAM_TRY(stream->writeInt(list.GetData()[i].m_nValue));
  }
  return S_OK;
}

// Entries whose object is gone are read and left out.
HRESULT ReadWarningList(IKyrStream* stream, KyrArray<WarningEntry, const WarningEntry&>& list) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    WarningEntry entry;
    ROUTE_STREAM_TRY(stream->readObjectId(&entry.m_idObject));
    LONG value = 0;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    entry.m_nValue = value;
    if (HostObjectExists(entry.m_idObject))
      list.Add(entry);
  }
  return S_OK;
}

HRESULT WriteIdList(IKyrStream* stream, const KyrIntArray& ids) {
  ROUTE_STREAM_TRY(stream->writeInt(ids.GetSize()));
  for (int i = 0; i < ids.GetSize(); ++i)
    ROUTE_STREAM_TRY(stream->writeInt(ids.GetData()[i]));
  return S_OK;
}

HRESULT ReadIdList(IKyrStream* stream, KyrIntArray& ids) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    LONG id = 0;
    ROUTE_STREAM_TRY(stream->readInt(&id));
    ids.Add(id);
  }
  return S_OK;
}

// An object id and an integer per entry, as the element ends and port connections keep them.
HRESULT WriteEntries(IKyrStream* stream, const KyrArray<WarningEntry, const WarningEntry&>& entries) {
  return WriteWarningList(stream, entries);
}

// Entries are all kept; the ids of objects that are gone are cleared.
HRESULT ReadEntries(IKyrStream* stream, KyrArray<WarningEntry, const WarningEntry&>& entries) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    WarningEntry entry;
    ROUTE_STREAM_TRY(stream->readObjectId(&entry.m_idObject));
    LONG value = 0;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    entry.m_nValue = value;
    if (!HostObjectExists(entry.m_idObject))
      entry.m_idObject = kyrWorkID();
    entries.Add(entry);
  }
  return S_OK;
}

void ClearIfGone(kyrWorkID& id) {
  if (!HostObjectExists(id))
    id = kyrWorkID();
}

HRESULT WriteElementEnd(IKyrStream* stream, const RouteElementEnd& end) {
  ROUTE_STREAM_TRY(stream->writePoint(end.m_position));
  ROUTE_STREAM_TRY(stream->writeVector(end.m_direction));
  ROUTE_STREAM_TRY(stream->writeDouble(end.m_dValue));
  ROUTE_STREAM_TRY(stream->writeInt(end.m_nValue));
  ROUTE_STREAM_TRY(WriteEntries(stream, end.m_objects));
  ROUTE_STREAM_TRY(stream->writeObjectId(end.m_idObject));
  return S_OK;
}

HRESULT ReadElementEnd(IKyrStream* stream, RouteElementEnd& end) {
  ROUTE_STREAM_TRY(stream->readPoint(&end.m_position));
  ROUTE_STREAM_TRY(stream->readVector(&end.m_direction));
  ROUTE_STREAM_TRY(stream->readDouble(&end.m_dValue));
  LONG value = 0;
  ROUTE_STREAM_TRY(stream->readInt(&value));
  end.m_nValue = value;
  ROUTE_STREAM_TRY(ReadEntries(stream, end.m_objects));
  ROUTE_STREAM_TRY(stream->readObjectId(&end.m_idObject));
  ClearIfGone(end.m_idObject);
  return S_OK;
}

HRESULT ReadInts(IKyrStream* stream, int* values, int count) {
  for (int i = 0; i < count; ++i) {
    LONG value = 0;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    values[i] = value;
  }
  return S_OK;
}

bool IsZeroTime(const SYSTEMTIME& time) { return time.wYear == 0 && time.wMonth == 0; }

// A stamp is taken only from a block of exactly its size.
HRESULT ReadTime(IKyrStream* stream, SYSTEMTIME& time) {
  BYTE block[sizeof(SYSTEMTIME)] = {};
  int length = 0;
  ROUTE_STREAM_TRY(stream->readBytes(block, sizeof block, &length));
  if (length == static_cast<int>(sizeof block))
    std::memcpy(&time, block, sizeof block);
  else
    std::memset(&time, 0, sizeof time);
  return S_OK;
}

} // namespace

// ---- Header ----

HRESULT KyRouteManager::WriteHeader(IKyrStream* stream) {
  if (!stream) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }
  SYSTEMTIME now;
  GetSystemTime(&now);
  if (IsZeroTime(m_header.m_timeCreated)) {
    m_header.m_timeCreated = now;
    m_header.m_timeModified = now;
  } else {
    m_header.m_timeModified = now;
  }
  ROUTE_STREAM_TRY(stream->beginChunk(kHeaderMajor, kHeaderMinor, 0));
  ROUTE_STREAM_TRY(stream->writeObjectId(m_header.m_idSketch));
  ROUTE_STREAM_TRY(stream->writeInt(static_cast<LONG>(m_header.m_dwFlags)));
  ROUTE_STREAM_TRY(stream->writeInt(m_header.m_nCurrentPoint));
  ROUTE_STREAM_TRY(stream->writeInt(m_header.m_nCurrentSegment));
  ROUTE_STREAM_TRY(stream->writeInt(m_header.m_nState));
  ROUTE_STREAM_TRY(stream->writeBytes(&m_header.m_timeCreated, sizeof(SYSTEMTIME)));
  ROUTE_STREAM_TRY(stream->writeBytes(&m_header.m_timeModified, sizeof(SYSTEMTIME)));
  return stream->endChunk();
}

HRESULT KyRouteManager::ReadHeader(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  WORD major = 0;
  WORD minor = 0;
  HRESULT result = S_OK;
  if (OpenChunk(stream, kHeaderMajor, major, minor, result) != S_OK) {
    if (SUCCEEDED(result))
      m_header = RouteHeader();
    return result;
  }
  RouteHeader header;
  LONG value = 0;
  ROUTE_STREAM_TRY(stream->readObjectId(&header.m_idSketch));
  ROUTE_STREAM_TRY(stream->readInt(&value));
  header.m_dwFlags = static_cast<DWORD>(value);
  ROUTE_STREAM_TRY(stream->readInt(&value));
  header.m_nCurrentPoint = value;
  ROUTE_STREAM_TRY(stream->readInt(&value));
  header.m_nCurrentSegment = value;
  ROUTE_STREAM_TRY(stream->readInt(&value));
  header.m_nState = value;
  ROUTE_STREAM_TRY(ReadTime(stream, header.m_timeCreated));
  ROUTE_STREAM_TRY(ReadTime(stream, header.m_timeModified));
  const HRESULT hr = stream->endReadChunk();
  if (SUCCEEDED(hr))
    m_header = header;
  return hr;
}

// ---- Geometry ----

HRESULT KyRouteManager::WriteGeometry(IKyrStream* stream, kyrGeomEntArray& geometry) {
  geometry.RemoveAll();
  if (!stream) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }
  ROUTE_STREAM_TRY(stream->beginChunk(kGeometryMajor, kGeometryMinor, 0));
  ROUTE_STREAM_TRY(stream->writePoint(m_origin));
  ROUTE_STREAM_TRY(stream->writeVector(m_xAxis));
  ROUTE_STREAM_TRY(stream->writeVector(m_yAxis));
  ROUTE_STREAM_TRY(stream->writeVector(m_zAxis));
  ROUTE_STREAM_TRY(stream->writeInt(m_nIdCounter));

  HRESULT failed = S_OK;
  ROUTE_STREAM_TRY(stream->writeInt(m_points.GetCount()));
  ForEachValue(m_points, [&](int, const KyRoutePoint& point) {
    if (FAILED(failed))
      return;
    HRESULT hr = stream->writeInt(point.m_nId);
    if (SUCCEEDED(hr))
      hr = stream->writeGeometry(point.m_geometry);
    if (SUCCEEDED(hr))
      hr = stream->writeInt(static_cast<LONG>(point.m_dwFlags));
    if (SUCCEEDED(hr))
      hr = stream->writeVector(point.m_xAxis);
    if (SUCCEEDED(hr))
      hr = stream->writeVector(point.m_yAxis);
    if (SUCCEEDED(hr))
      hr = stream->writeVector(point.m_zAxis);
    if (SUCCEEDED(hr))
      hr = stream->writeObjectId(point.m_idRefA);
    if (SUCCEEDED(hr))
      hr = stream->writeObjectId(point.m_idRefB);
    failed = hr;
  });
  ROUTE_STREAM_TRY(failed);

  ROUTE_STREAM_TRY(stream->writeInt(m_segments.GetCount()));
  ForEachValue(m_segments, [&](int, const KyRouteSegment& segment) {
    if (FAILED(failed))
      return;
    HRESULT hr = stream->writeInt(segment.m_nId);
    if (SUCCEEDED(hr))
      hr = stream->writeGeometry(segment.m_geometry);
    if (SUCCEEDED(hr))
      hr = stream->writeInt(static_cast<LONG>(segment.m_dwFlags));
    if (SUCCEEDED(hr))
      hr = stream->writeInt(segment.m_nStart);
    if (SUCCEEDED(hr))
      hr = stream->writeInt(segment.m_nEnd);
    if (SUCCEEDED(hr))
      hr = stream->writeObjectId(segment.m_idRefA);
    if (SUCCEEDED(hr))
      hr = stream->writeObjectId(segment.m_idRefB);
    if (SUCCEEDED(hr)) {
      KyrEntityGeometry world = segment.m_geometry;
      world.transformBy(m_routeToWorld);
      geometry.Add(world);
    }
    failed = hr;
  });
  ROUTE_STREAM_TRY(failed);
  geometry.setColor(static_cast<DWORD>(PipeDisplaySettings.routeColor));
  return stream->endChunk();
}

HRESULT KyRouteManager::ReadGeometry(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  ForgetShownState();
  WORD major = 0;
  WORD minor = 0;
  HRESULT result = S_OK;
  if (OpenChunk(stream, kGeometryMajor, major, minor, result) != S_OK) {
    if (SUCCEEDED(result)) {
      m_points.RemoveAll();
      m_segments.RemoveAll();
      UpdateMatrices();
    }
    return result;
  }
  KyGePoint3d origin;
  KyGeVector3d axes[3];
  ROUTE_STREAM_TRY(stream->readPoint(&origin));
  for (KyGeVector3d& axis : axes)
    ROUTE_STREAM_TRY(stream->readVector(&axis));
  LONG counter = 0;
  ROUTE_STREAM_TRY(stream->readInt(&counter));

  KyrMap<int, KyRoutePoint> points;
  KyrMap<int, KyRouteSegment> segments;
  int largestId = -1;
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    KyRoutePoint point;
    LONG value = 0;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    point.m_nId = value;
    ROUTE_STREAM_TRY(stream->readGeometry(&point.m_geometry));
    ROUTE_STREAM_TRY(stream->readInt(&value));
    point.m_dwFlags = static_cast<DWORD>(value) & ~static_cast<DWORD>(KYRROUTE_HOLD | KYRROUTE_MARK);
    if (major == 1) {
      double dropped = 0.0;
      ROUTE_STREAM_TRY(stream->readInt(&value));
      ROUTE_STREAM_TRY(stream->readDouble(&dropped));
    }
    ROUTE_STREAM_TRY(stream->readVector(&point.m_xAxis));
    ROUTE_STREAM_TRY(stream->readVector(&point.m_yAxis));
    ROUTE_STREAM_TRY(stream->readVector(&point.m_zAxis));
    ROUTE_STREAM_TRY(stream->readObjectId(&point.m_idRefA));
    if (major >= 2)
      ROUTE_STREAM_TRY(stream->readObjectId(&point.m_idRefB));
    largestId = point.m_nId > largestId ? point.m_nId : largestId;
    points.SetAt(point.m_nId, point);
  }
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    KyRouteSegment segment;
    LONG value = 0;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    segment.m_nId = value;
    ROUTE_STREAM_TRY(stream->readGeometry(&segment.m_geometry));
    ROUTE_STREAM_TRY(stream->readInt(&value));
    segment.m_dwFlags = static_cast<DWORD>(value) & ~static_cast<DWORD>(KYRROUTE_HOLD | KYRROUTE_MARK);
    ROUTE_STREAM_TRY(stream->readInt(&value));
    segment.m_nStart = value;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    segment.m_nEnd = value;
    ROUTE_STREAM_TRY(stream->readObjectId(&segment.m_idRefA));
    if (major >= 2)
      ROUTE_STREAM_TRY(stream->readObjectId(&segment.m_idRefB));
    largestId = segment.m_nId > largestId ? segment.m_nId : largestId;
    segments.SetAt(segment.m_nId, segment);
  }
  const HRESULT hr = stream->endReadChunk();
  if (FAILED(hr))
    return hr;
  // A stored id of the highest int leaves no id to hand out after it.
  if (largestId == std::numeric_limits<int>::max()) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }

  // The points' segment lists are not stored: rebuilt from the segments, once each.
  ForEachValue(segments, [&](int id, const KyRouteSegment& segment) {
    if (KyRoutePoint* start = points.Lookup(segment.m_nStart))
      start->m_outgoing.Add(id);
    if (KyRoutePoint* end = points.Lookup(segment.m_nEnd))
      end->m_incoming.Add(id);
  });
  m_points.Swap(points);
  m_segments.Swap(segments);
  m_origin = origin;
  m_xAxis = axes[0];
  m_yAxis = axes[1];
  m_zAxis = axes[2];
  // A counter at or below a stored id would hand that id out again.
  m_nIdCounter = counter > largestId ? counter : largestId + 1;
  UpdateMatrices();
  return hr;
}

// ---- Pipeline settings ----

HRESULT KyRouteManager::WritePipelineSettings(IKyrStream* stream) {
  if (!stream) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }
  const PipelineSettings& s = m_settings;
  ROUTE_STREAM_TRY(stream->beginChunk(kSettingsMajor, kSettingsMinor, 0));
  ROUTE_STREAM_TRY(stream->writeInt(s.m_nPipelineType));
  for (double value :
       {s.m_dDiameter, s.m_dWall, s.m_dMinBendRadius, s.m_dMinStraight, s.m_dMinPipeLength, s.m_dMaxPipeLength})
    ROUTE_STREAM_TRY(stream->writeDouble(value));
  for (int value :
       {s.m_nMaking, s.m_nSeries, s.m_nMounting, s.m_nEnvironment, s.m_nNippleShape, s.m_nGroup, s.m_nDesign})
    ROUTE_STREAM_TRY(stream->writeInt(value));
  ROUTE_STREAM_TRY(stream->writeInt(s.m_categories.GetSize()));
  for (int c = 0; c < s.m_categories.GetSize(); ++c) {
    const FittingCategory& category = s.m_categories.GetData()[c];
    ROUTE_STREAM_TRY(stream->writeInt(category.m_nId));
    int stored = 0;
    for (int e = 0; e < category.m_entries.GetSize(); ++e) {
      const int state = category.m_entries.GetData()[e].m_nState;
      stored += state == 1 || state == 2 ? 1 : 0;
    }
    ROUTE_STREAM_TRY(stream->writeInt(stored));
    for (int e = 0; e < category.m_entries.GetSize(); ++e) {
      const FittingEntry& entry = category.m_entries.GetData()[e];
      if (entry.m_nState != 1 && entry.m_nState != 2)
        continue;
      ROUTE_STREAM_TRY(stream->writeInt(entry.m_nState));
      ROUTE_STREAM_TRY(stream->writeDouble(entry.m_idReference.AsDouble()));
      ROUTE_STREAM_TRY(stream->writeStream(entry.m_pParams));
    }
  }
  return stream->endChunk();
}

HRESULT KyRouteManager::ReadPipelineSettings(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  WORD major = 0;
  WORD minor = 0;
  HRESULT result = S_OK;
  if (OpenChunk(stream, kSettingsMajor, major, minor, result) != S_OK) {
    if (SUCCEEDED(result))
      m_settings = PipelineSettings();
    return result;
  }
  PipelineSettings s;
  LONG value = 0;
  ROUTE_STREAM_TRY(stream->readInt(&value));
  s.m_nPipelineType = value;
  for (double* field :
       {&s.m_dDiameter, &s.m_dWall, &s.m_dMinBendRadius, &s.m_dMinStraight, &s.m_dMinPipeLength, &s.m_dMaxPipeLength})
    ROUTE_STREAM_TRY(stream->readDouble(field));
  for (int* field :
       {&s.m_nMaking, &s.m_nSeries, &s.m_nMounting, &s.m_nEnvironment, &s.m_nNippleShape, &s.m_nGroup, &s.m_nDesign}) {
    ROUTE_STREAM_TRY(stream->readInt(&value));
    *field = value;
  }
  LONG categories = 0;
  ROUTE_STREAM_TRY(stream->readInt(&categories));
  for (LONG c = 0; c < categories; ++c) {
    FittingCategory category;
    ROUTE_STREAM_TRY(stream->readInt(&value));
    category.m_nId = value;
    LONG entries = 0;
    ROUTE_STREAM_TRY(stream->readInt(&entries));
    for (LONG e = 0; e < entries; ++e) {
      FittingEntry entry;
      entry.m_nCategory = category.m_nId;
      ROUTE_STREAM_TRY(stream->readInt(&value));
      entry.m_nState = value;
      double reference = 0.0;
      ROUTE_STREAM_TRY(stream->readDouble(&reference));
      entry.m_idReference.SetFromDouble(reference);
      if (major >= 2) {
        if (!entry.m_pParams) {
          TraceErrRet(__LINE__);
          return E_OUTOFMEMORY;
        }
        ROUTE_STREAM_TRY(stream->readStream(entry.m_pParams, 0));
      }
      category.m_entries.Add(entry);
    }
    s.m_categories.Add(category);
  }
  const HRESULT hr = stream->endReadChunk();
  if (SUCCEEDED(hr))
    m_settings = s;
  return hr;
}

// ---- Extra ----

HRESULT KyRouteManager::WriteExtra(IKyrStream* stream) {
  if (!stream) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }
  ROUTE_STREAM_TRY(stream->beginChunk(kExtraMajor, kExtraMinor, 0));
  for (const auto& list : m_warnings.m_lists)
    ROUTE_STREAM_TRY(WriteWarningList(stream, list));
  ROUTE_STREAM_TRY(WriteIdList(stream, m_warnings.m_ids.m_ids));
  ROUTE_STREAM_TRY(stream->writeInt(m_warnings.m_runs.GetSize()));
  for (int i = 0; i < m_warnings.m_runs.GetSize(); ++i)
    ROUTE_STREAM_TRY(WriteIdList(stream, m_warnings.m_runs.GetData()[i].m_ids));
  return stream->endChunk();
}

HRESULT KyRouteManager::ReadExtra(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  RouteWarningLists warnings;
  HRESULT hr = stream->seek(0, KYRSTM_SEEK_START);
  if (FAILED(hr)) {
    TraceErrRet(__LINE__);
    return hr;
  }
  if (stream->isEmpty()) {
    m_warnings = warnings;
    return S_OK;
  }
  WORD major = 0;
  WORD minor = 0;
  HRESULT result = S_OK;
  if (OpenChunk(stream, kExtraMajor, major, minor, result) != S_OK) {
    if (SUCCEEDED(result))
      m_warnings = warnings;
    return result;
  }
  for (auto& list : warnings.m_lists)
    ROUTE_STREAM_TRY(ReadWarningList(stream, list));
  if (minor > 1)
    ROUTE_STREAM_TRY(ReadIdList(stream, warnings.m_ids.m_ids));
  if (minor > 2) {
    LONG runs = 0;
    ROUTE_STREAM_TRY(stream->readInt(&runs));
    for (LONG i = 0; i < runs; ++i) {
      IdList run;
      ROUTE_STREAM_TRY(ReadIdList(stream, run.m_ids));
      warnings.m_runs.Add(run);
    }
  }
  hr = stream->endReadChunk();
  if (SUCCEEDED(hr))
    m_warnings = warnings;
  return hr;
}

// ---- Fittings ----

namespace {

// A step that traced its own failure hands the result on without tracing it again.
#define ROUTE_STREAM_PASS(expr)    \
  do {                             \
    const HRESULT hrStep = (expr); \
    if (FAILED(hrStep))            \
      return hrStep;               \
  } while (0)

// The count of a map's records, then each record by writeRecord(stream, record). A record
// that fails ends the list with its result, traced where it failed and once more here.
template <class Map, class WriteRecord>
HRESULT WriteEachRecord(IKyrStream* stream, const Map& records, WriteRecord writeRecord) {
  ROUTE_STREAM_TRY(stream->writeInt(records.GetCount()));
  HRESULT failed = S_OK;
  ForEachValue(records, [&](const auto&, const auto& record) {
    if (SUCCEEDED(failed))
      failed = writeRecord(stream, record);
  });
  ROUTE_STREAM_TRY(failed);
  return S_OK;
}

HRESULT WriteElement(IKyrStream* stream, const RouteElement& element) {
  ROUTE_STREAM_TRY(stream->writeObjectId(element.m_part.m_idObject));
  ROUTE_STREAM_TRY(stream->writeInt(element.m_part.m_nPoint));
  ROUTE_STREAM_TRY(stream->writeInt(element.m_part.m_nKind));
  const int ends = KyRouteManager::ElementEndCount(element.m_part.m_nKind);
  ROUTE_STREAM_TRY(stream->writeInt(ends));
  for (int e = 0; e < ends; ++e)
    ROUTE_STREAM_TRY(WriteElementEnd(stream, element.m_ends[e]));
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(element.m_ids));
  return S_OK;
}

HRESULT WritePartLink(IKyrStream* stream, const PartLinkRecord& link) {
  ROUTE_STREAM_TRY(stream->writeObjectId(link.m_idTube));
  for (int value : {link.m_nFirstPoint, link.m_nLastPoint, link.m_nFirstSegment, link.m_nLastSegment, link.m_nFirstEnd,
                    link.m_nLastEnd})
    ROUTE_STREAM_TRY(stream->writeInt(value));
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(link.m_ids));
  return S_OK;
}

HRESULT WritePortConnections(IKyrStream* stream, const KyrArray<PortConnection, const PortConnection&>& ports) {
  ROUTE_STREAM_TRY(stream->writeInt(ports.GetSize()));
  for (int i = 0; i < ports.GetSize(); ++i) {
    const PortConnection& port = ports.GetData()[i];
    ROUTE_STREAM_TRY(stream->writeObjectId(port.m_idPart));
    ROUTE_STREAM_TRY(stream->writeInt(port.m_nKind));
    ROUTE_STREAM_TRY(stream->writeInt(port.m_nPoint));
    ROUTE_STREAM_TRY(stream->writeInt(port.m_nPort));
    ROUTE_STREAM_TRY(stream->writePoint(port.m_end.m_position));
    ROUTE_STREAM_TRY(stream->writeVector(port.m_end.m_direction));
    ROUTE_STREAM_TRY(WriteEntries(stream, port.m_end.m_objects));
    ROUTE_STREAM_TRY(stream->writeObjectId(port.m_end.m_idObject));
  }
  return S_OK;
}

HRESULT WriteBend(IKyrStream* stream, const AssembledBendRecord& bend) {
  for (int value : {bend.m_nIds[0], bend.m_nIds[1], bend.m_nIds[2], bend.m_nValue})
    ROUTE_STREAM_TRY(stream->writeInt(value));
  ROUTE_STREAM_TRY(stream->writeObjectId(bend.m_idBend));
  ROUTE_STREAM_TRY(stream->writeKyrString(bend.m_strName));
  for (double value : bend.m_dValues)
    ROUTE_STREAM_TRY(stream->writeDouble(value));
  const int sections = bend.m_sections.GetSize();
  ROUTE_STREAM_TRY(stream->writeInt(sections));
  ROUTE_STREAM_TRY(stream->writeObjectId(bend.m_idObjects[0]));
  ROUTE_STREAM_TRY(stream->writeObjectId(bend.m_idObjects[1]));
  for (const KyGePlane& plane : bend.m_planes) {
    ROUTE_STREAM_TRY(stream->writePoint(plane.pointOnPlane()));
    ROUTE_STREAM_TRY(stream->writeVector(plane.normal()));
  }
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(bend.m_ids1));
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(bend.m_ids2));
  for (int i = 0; i < sections; ++i) {
    const BendSectionRecord& section = bend.m_sections.GetData()[i];
    ROUTE_STREAM_TRY(stream->writeObjectId(section.m_idSection));
    ROUTE_STREAM_TRY(stream->writeDouble(section.m_dValues[0]));
    ROUTE_STREAM_TRY(stream->writeDouble(section.m_dValues[1]));
  }
  return S_OK;
}

HRESULT WriteTubeJoint(IKyrStream* stream, const TubeJointRecord& joint) {
  for (int value : {joint.m_nIds[0], joint.m_nIds[1], joint.m_nIds[2], joint.m_nValue})
    ROUTE_STREAM_TRY(stream->writeInt(value));
  ROUTE_STREAM_TRY(stream->writeObjectId(joint.m_idJoint));
  for (int i = 0; i < 3; ++i)
    ROUTE_STREAM_TRY(stream->writeDouble(joint.m_dValues[i]));
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(joint.m_ids1));
  ROUTE_STREAM_TRY(stream->writeObjectIdArray(joint.m_ids2));
  return S_OK;
}

HRESULT WriteFlangeJoint(IKyrStream* stream, const FlangeJointRecord& joint, const FlangeSerializerPtr& serializer,
                         const StreamPtr& scratch) {
  ROUTE_STREAM_TRY(scratch->clear(0));
  if (serializer) {
    FlangeJointDataArray list;
    list.Add(joint.m_data);
    ROUTE_STREAM_TRY(serializer->write(scratch, list));
    ROUTE_STREAM_TRY(scratch->seek(0, KYRSTM_SEEK_START));
  }
  ROUTE_STREAM_TRY(stream->writeStream(scratch));
  for (int value : {joint.m_nPoint, joint.m_nValues[0], joint.m_nValues[1]})
    ROUTE_STREAM_TRY(stream->writeInt(value));
  return S_OK;
}

// Each joint's data goes through the host's serializer into a nested stream; without a
// serializer the nested streams are empty.
HRESULT WriteFlangeJoints(IKyrStream* stream, const KyrMap<int, FlangeJointRecord>& joints) {
  const FlangeSerializerPtr serializer = CreateFlangeSerializer();
  StreamPtr scratch;
  kyrCreateStream(scratch, 0);
  if (!scratch) {
    TraceErrRet(__LINE__);
    return E_OUTOFMEMORY;
  }
  return WriteEachRecord(stream, joints, [&](IKyrStream* target, const FlangeJointRecord& joint) {
    return WriteFlangeJoint(target, joint, serializer, scratch);
  });
}

HRESULT WriteConnection(IKyrStream* stream, const ConnectionRecord& c) {
  ROUTE_STREAM_TRY(stream->writeInt(c.m_nPoint));
  ROUTE_STREAM_TRY(stream->writeInt(c.m_nSegment));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idConnected));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idThird));
  ROUTE_STREAM_TRY(stream->writeStream(c.m_pData));
  ROUTE_STREAM_TRY(stream->writeInt(c.m_nKind));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idSecond));
  return S_OK;
}

HRESULT WriteCuttingIn(IKyrStream* stream, const CuttingInRecord& c) {
  ROUTE_STREAM_TRY(stream->writeInt(c.m_nPoint));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idObject));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idSecond));
  ROUTE_STREAM_TRY(stream->writeStream(c.m_pData));
  ROUTE_STREAM_TRY(stream->writeInt(c.m_nValue));
  ROUTE_STREAM_TRY(stream->writeObjectId(c.m_idThird));
  return S_OK;
}

// Major 1 drops an element whose part is gone; major 2 keeps it.
HRESULT ReadElements(IKyrStream* stream, WORD major, RouteFittingData& f) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    RouteElement element;
    ROUTE_STREAM_TRY(stream->readObjectId(&element.m_part.m_idObject));
    int values[3] = {};
    ROUTE_STREAM_TRY(ReadInts(stream, values, 3));
    element.m_part.m_nPoint = values[0];
    element.m_part.m_nKind = values[1];
    // An element has room for four ends: more, or a negative count, is damaged data.
    if (values[2] < 0 || values[2] > 4) {
      TraceErrRet(__LINE__);
      return E_FAIL;
    }
    for (int e = 0; e < values[2]; ++e)
      ROUTE_STREAM_TRY(ReadElementEnd(stream, element.m_ends[e]));
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&element.m_ids));
    if (major == 1 && !HostObjectExists(element.m_part.m_idObject))
      continue;
    f.m_partRecords.SetAt(element.m_part.m_idObject, element.m_part);
    f.m_elements.SetAt(element.m_part.m_nPoint, element);
  }
  return S_OK;
}

// A link whose tube is gone is dropped; its two points go to sketchPoints for their update.
HRESULT ReadPartLinks(IKyrStream* stream, const KyRouteManager& route, RouteFittingData& f, KyrIntArray& sketchPoints) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    PartLinkRecord link;
    ROUTE_STREAM_TRY(stream->readObjectId(&link.m_idTube));
    int values[6] = {};
    ROUTE_STREAM_TRY(ReadInts(stream, values, 6));
    link.m_nFirstPoint = values[0];
    link.m_nLastPoint = values[1];
    link.m_nFirstSegment = values[2];
    link.m_nLastSegment = values[3];
    link.m_nFirstEnd = values[4];
    link.m_nLastEnd = values[5];
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&link.m_ids));
    if (!HostObjectExists(link.m_idTube)) {
      sketchPoints.Add(link.m_nFirstPoint);
      sketchPoints.Add(link.m_nLastPoint);
      continue;
    }
    route.ResolvePartLinkRun(link);
    const KyrStringW key = FormatPartLinkKey(link);
    f.m_partLinks.SetAt(key, link);
    f.m_partLinkKeys.SetAt(link.m_idTube, key);
  }
  return S_OK;
}

HRESULT ReadPortConnections(IKyrStream* stream, RouteFittingData& f) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    PortConnection port;
    ROUTE_STREAM_TRY(stream->readObjectId(&port.m_idPart));
    int values[3] = {};
    ROUTE_STREAM_TRY(ReadInts(stream, values, 3));
    port.m_nKind = values[0];
    port.m_nPoint = values[1];
    port.m_nPort = values[2];
    ROUTE_STREAM_TRY(stream->readPoint(&port.m_end.m_position));
    ROUTE_STREAM_TRY(stream->readVector(&port.m_end.m_direction));
    ROUTE_STREAM_TRY(ReadEntries(stream, port.m_end.m_objects));
    ROUTE_STREAM_TRY(stream->readObjectId(&port.m_end.m_idObject));
    if (!HostObjectExists(port.m_idPart))
      continue;
    ClearIfGone(port.m_end.m_idObject);
    f.m_ports.Add(port);
  }
  return S_OK;
}

HRESULT ReadBends(IKyrStream* stream, RouteFittingData& f) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    AssembledBendRecord bend;
    ROUTE_STREAM_TRY(ReadInts(stream, bend.m_nIds, 3));
    ROUTE_STREAM_TRY(ReadInts(stream, &bend.m_nValue, 1));
    ROUTE_STREAM_TRY(stream->readObjectId(&bend.m_idBend));
    ROUTE_STREAM_TRY(stream->readKyrString(&bend.m_strName));
    for (double& value : bend.m_dValues)
      ROUTE_STREAM_TRY(stream->readDouble(&value));
    int sections = 0;
    ROUTE_STREAM_TRY(ReadInts(stream, &sections, 1));
    ROUTE_STREAM_TRY(stream->readObjectId(&bend.m_idObjects[0]));
    ROUTE_STREAM_TRY(stream->readObjectId(&bend.m_idObjects[1]));
    for (KyGePlane& plane : bend.m_planes) {
      KyGePoint3d origin;
      KyGeVector3d normal;
      ROUTE_STREAM_TRY(stream->readPoint(&origin));
      ROUTE_STREAM_TRY(stream->readVector(&normal));
      plane.set(origin, normal);
    }
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&bend.m_ids1));
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&bend.m_ids2));
    for (int s = 0; s < sections; ++s) {
      BendSectionRecord section;
      ROUTE_STREAM_TRY(stream->readObjectId(&section.m_idSection));
      ROUTE_STREAM_TRY(stream->readDouble(&section.m_dValues[0]));
      ROUTE_STREAM_TRY(stream->readDouble(&section.m_dValues[1]));
      bend.m_sections.Add(section);
    }
    bend.m_nSections = bend.m_sections.GetSize();
    f.m_bends.SetAt(bend.m_nIds[0], bend);
  }
  return S_OK;
}

// The sizes a joint is not stored with come from the pipeline settings (read before).
HRESULT ReadTubeJoints(IKyrStream* stream, const PipelineSettings& settings, RouteFittingData& f) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    TubeJointRecord joint;
    ROUTE_STREAM_TRY(ReadInts(stream, joint.m_nIds, 3));
    ROUTE_STREAM_TRY(ReadInts(stream, &joint.m_nValue, 1));
    ROUTE_STREAM_TRY(stream->readObjectId(&joint.m_idJoint));
    for (int v = 0; v < 3; ++v)
      ROUTE_STREAM_TRY(stream->readDouble(&joint.m_dValues[v]));
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&joint.m_ids1));
    ROUTE_STREAM_TRY(stream->readObjectIdArray(&joint.m_ids2));
    joint.m_dValues[3] = settings.GetOuterDiameter();
    joint.m_dValues[4] = settings.m_dWall;
    joint.m_dValues[5] = 3.0 * settings.m_dWall;
    joint.m_dValues[6] = settings.m_dMinStraight;
    f.m_tubeJoints.SetAt(joint.m_nIds[0], joint);
  }
  return S_OK;
}

// Each joint's data comes from its nested stream through the host's serializer; without
// one the joint keeps empty data.
HRESULT ReadFlangeJoints(IKyrStream* stream, RouteFittingData& f) {
  const FlangeSerializerPtr serializer = CreateFlangeSerializer();
  StreamPtr scratch;
  kyrCreateStream(scratch, 0);
  if (!scratch) {
    TraceErrRet(__LINE__);
    return E_OUTOFMEMORY;
  }
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    FlangeJointRecord joint;
    scratch->clear(0);
    ROUTE_STREAM_TRY(stream->readStream(scratch, 0));
    // An empty nested stream was written by a host without the serializer: no data.
    if (serializer && !scratch->isEmpty()) {
      ROUTE_STREAM_TRY(scratch->seek(0, KYRSTM_SEEK_START));
      FlangeJointDataArray list;
      ROUTE_STREAM_TRY(serializer->read(scratch, list));
      if (list.GetSize() > 0)
        joint.m_data = list.GetData()[0];
    }
    int values[3] = {};
    ROUTE_STREAM_TRY(ReadInts(stream, values, 3));
    joint.m_nPoint = values[0];
    joint.m_nValues[0] = values[1];
    joint.m_nValues[1] = values[2];
    f.m_flangeJoints.SetAt(joint.m_nPoint, joint);
    for (const kyrWorkID& flange : {joint.m_data.m_idFlange1, joint.m_data.m_idFlange2}) {
      // A joint whose data names no flange (none was read) has no parts to record.
      if (kyrIsNullWorkID(flange))
        continue;
      PartRecord record;
      record.m_idObject = flange;
      record.m_nKind = 40;
      record.m_nPoint = joint.m_nPoint;
      f.m_partRecords.SetAt(flange, record);
    }
  }
  return S_OK;
}

// A connection whose second object is gone is dropped; its point goes to lostPoints.
HRESULT ReadConnections(IKyrStream* stream, WORD minor, RouteFittingData& f, KyrArray<int, int>& lostPoints) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    ConnectionRecord c;
    ROUTE_STREAM_TRY(ReadInts(stream, &c.m_nPoint, 1));
    ROUTE_STREAM_TRY(ReadInts(stream, &c.m_nSegment, 1));
    ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idConnected));
    ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idThird));
    ROUTE_STREAM_TRY(stream->readStream(c.m_pData, 0));
    if (minor >= 3) {
      ROUTE_STREAM_TRY(ReadInts(stream, &c.m_nKind, 1));
      ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idSecond));
    }
    // Only an object that is named and gone drops the record: older data names none.
    if (!kyrIsNullWorkID(c.m_idSecond) && !HostObjectExists(c.m_idSecond)) {
      lostPoints.Add(c.m_nPoint);
      continue;
    }
    f.m_connections.SetAt(c.m_nPoint, c);
  }
  return S_OK;
}

// A cutting-in whose third object is gone is dropped; its point goes to lostPoints.
HRESULT ReadCuttingIns(IKyrStream* stream, WORD minor, RouteFittingData& f, KyrArray<int, int>& lostPoints) {
  LONG count = 0;
  ROUTE_STREAM_TRY(stream->readInt(&count));
  for (LONG i = 0; i < count; ++i) {
    CuttingInRecord c;
    ROUTE_STREAM_TRY(ReadInts(stream, &c.m_nPoint, 1));
    ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idObject));
    ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idSecond));
    ROUTE_STREAM_TRY(stream->readStream(c.m_pData, 0));
    if (minor >= 3) {
      ROUTE_STREAM_TRY(ReadInts(stream, &c.m_nValue, 1));
      ROUTE_STREAM_TRY(stream->readObjectId(&c.m_idThird));
    }
    if (!kyrIsNullWorkID(c.m_idThird) && !HostObjectExists(c.m_idThird)) {
      lostPoints.Add(c.m_nPoint);
      continue;
    }
    f.m_cuttingIns.SetAt(c.m_nPoint, c);
  }
  return S_OK;
}

} // namespace

HRESULT KyRouteManager::WriteFittings(IKyrStream* stream) {
  if (!stream) {
    TraceErrRet(__LINE__);
    return E_FAIL;
  }
  const RouteFittingData& f = m_fittings;
  ROUTE_STREAM_TRY(stream->beginChunk(kFittingsMajor, kFittingsMinor, 0));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_elements, WriteElement));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_partLinks, WritePartLink));
  ROUTE_STREAM_PASS(WritePortConnections(stream, f.m_ports));
  ROUTE_STREAM_TRY(stream->writeBool(f.m_bStored != 0));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_bends, WriteBend));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_tubeJoints, WriteTubeJoint));
  ROUTE_STREAM_PASS(WriteFlangeJoints(stream, f.m_flangeJoints));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_connections, WriteConnection));
  ROUTE_STREAM_PASS(WriteEachRecord(stream, f.m_cuttingIns, WriteCuttingIn));
  return stream->endChunk();
}

HRESULT KyRouteManager::ReadFittings(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  WORD major = 0;
  WORD minor = 0;
  HRESULT result = S_OK;
  if (OpenChunk(stream, kFittingsMajor, major, minor, result) != S_OK) {
    if (SUCCEEDED(result)) {
      const BYTE stored = m_fittings.m_bStored;
      m_fittings = RouteFittingData();
      m_fittings.m_bStored = stored;
    }
    return result;
  }
  RouteFittingData f;
  RouteWarningLists warnings = m_warnings;
  KyrIntArray sketchPoints;           // of part links whose tube is gone
  KyrArray<int, int> lostConnections; // points that lose a connection
  KyrArray<int, int> lostCuttingIns;  // points that lose a cutting-in

  ROUTE_STREAM_PASS(ReadElements(stream, major, f));
  ROUTE_STREAM_PASS(ReadPartLinks(stream, *this, f, sketchPoints));
  ROUTE_STREAM_PASS(ReadPortConnections(stream, f));
  bool storedFlag = false;
  ROUTE_STREAM_TRY(stream->readBool(&storedFlag));
  f.m_bStored = storedFlag ? 1 : 0;
  if (major == 1) {
    // Major 1 ends with two warning lists where later majors hold the joints.
    warnings.m_lists[0].RemoveAll();
    warnings.m_lists[1].RemoveAll();
    ROUTE_STREAM_TRY(ReadWarningList(stream, warnings.m_lists[0]));
    ROUTE_STREAM_TRY(ReadWarningList(stream, warnings.m_lists[1]));
  } else {
    ROUTE_STREAM_PASS(ReadBends(stream, f));
    ROUTE_STREAM_PASS(ReadTubeJoints(stream, m_settings, f));
    ROUTE_STREAM_PASS(ReadFlangeJoints(stream, f));
    if (minor >= 2) {
      ROUTE_STREAM_PASS(ReadConnections(stream, minor, f, lostConnections));
      ROUTE_STREAM_PASS(ReadCuttingIns(stream, minor, f, lostCuttingIns));
    }
  }
  const HRESULT hr = stream->endReadChunk();
  if (FAILED(hr))
    return hr;

  m_fittings = f;
  m_warnings = warnings;
  ForgetShownState();
  for (int i = 0; i < lostConnections.GetSize(); ++i)
    if (KyRoutePoint* point = FindPoint(lostConnections.GetData()[i]))
      point->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_CONNECTION);
  for (int i = 0; i < lostCuttingIns.GetSize(); ++i)
    if (KyRoutePoint* point = FindPoint(lostCuttingIns.GetData()[i]))
      point->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_CUTTING_IN);
  if (sketchPoints.GetSize() > 0)
    UpdateSketchPoints(sketchPoints);
  return hr;
}
