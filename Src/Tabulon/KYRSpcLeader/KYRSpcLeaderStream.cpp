// The position leader's chunk of the host stream: the writer of the current layout (version 4,
// or 5 for a leader of the 3D specification; sub-version 17) and the reader of every layout
// since the first. The reader checks every field and takes the leader's new state only when the
// whole chunk read well, so a refused chunk leaves the leader as it was.

#include "KYRSpcLeader/KYRSpcLeader.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrStream.h>

#include <afx.h>

#include <algorithm>

namespace {

constexpr WORD kVersion2d = 4;
constexpr WORD kVersion3d = 5;
constexpr WORD kNewestVersion = 5;
constexpr WORD kSubVersion = 17;
constexpr HRESULT kNewerVersion = static_cast<HRESULT>(0x8004BA10u);
// The start of the oblique local: a value no file holds, so that "read" can be told.
constexpr double kNotRead = -1.7e308;
constexpr DWORD kConvertState = 0x20;

// Collects the first failure of a run of stream calls.
struct Run {
  HRESULT hr = S_OK;
  bool Ok(HRESULT result) {
    if (SUCCEEDED(hr) && FAILED(result))
      hr = result;
    return SUCCEEDED(hr);
  }
};

void AddTo(std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>>& lists, const kyrWorkID& key,
           const kyrWorkID& id) {
  for (auto& [listKey, ids] : lists)
    if (listKey == key) {
      if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
      return;
    }
  lists.push_back({key, {id}});
}

} // namespace

CKySpcLeader::Data CKySpcLeader::Snapshot() const {
  Data data;
  data.origin = m_ptOrigin;
  data.balloon = m_ptBalloon;
  data.marginX = m_dMarginX;
  data.marginY = m_dMarginY;
  data.items = m_items;
  data.attached = m_idAttached;
  data.document = m_idDocument;
  data.heightExtent = m_dHeightExtent;
  data.widthExtent = m_dWidthExtent;
  data.attachment = m_attachment;
  data.sortItems = m_bSortItems;
  data.owner = m_idOwner;
  data.ownerRef = m_idOwnerRef;
  data.source = m_idSource;
  data.documentSpec = m_bDocumentSpec;
  data.recordData = m_recordData;
  data.is3D = m_b3D;
  return data;
}

void CKySpcLeader::Restore(Data data) {
  m_ptOrigin = data.origin;
  m_ptBalloon = data.balloon;
  m_dMarginX = data.marginX;
  m_dMarginY = data.marginY;
  m_items = std::move(data.items);
  m_idAttached = data.attached;
  m_idDocument = data.document;
  m_dHeightExtent = data.heightExtent;
  m_dWidthExtent = data.widthExtent;
  m_attachment = data.attachment;
  m_bSortItems = data.sortItems;
  m_idOwner = data.owner;
  m_idOwnerRef = data.ownerRef;
  m_idSource = data.source;
  m_bDocumentSpec = data.documentSpec;
  m_recordData = std::move(data.recordData);
  m_b3D = data.is3D;
}

HRESULT CKySpcLeader::SaveData(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  Run run;
  run.Ok(stream->beginChunk(m_b3D ? kVersion3d : kVersion2d, kSubVersion, 0));
  run.Ok(stream->writeObjectId(m_idDocument));
  run.Ok(stream->writePoint(m_ptOrigin));
  run.Ok(stream->writePoint(m_ptBalloon));
  run.Ok(stream->writeDouble(GetOriginPointSize()));
  run.Ok(stream->writeText(u""));
  run.Ok(stream->writeDouble(GetTextOblique()));
  run.Ok(stream->writeDouble(GetTextHeight()));
  run.Ok(stream->writeDouble(m_dMarginX));
  run.Ok(stream->writeDouble(m_dMarginY));
  run.Ok(stream->writeInt(GetTextColor()));
  run.Ok(stream->writeWorkId(m_idAttached));
  run.Ok(stream->writeInt(GetItemCount()));
  for (const SpcLeaderItem& item : m_items) {
    run.Ok(stream->writeInt(item.m_nStored));
    run.Ok(stream->writeInt(item.m_nRecordId));
    run.Ok(stream->writeWorkId(item.m_linkedObject.GetType() == KYRVT_WORKID ? item.m_linkedObject.GetWorkId()
                                                                             : kyrWorkID()));
    run.Ok(stream->writeInt(item.m_nPending));
    run.Ok(stream->writeKyrString(item.m_strText));
    run.Ok(stream->writeKyrString(item.m_strObjectName));
    run.Ok(stream->writeInt(item.m_nVisible));
  }
  run.Ok(stream->writeInt(GetHeadShape()));
  run.Ok(stream->writeInt(GetOriginShape()));
  run.Ok(stream->writeInt(GetBalloonOrientation()));
  run.Ok(stream->writeInt(GetTextPosition()));
  KYRVariant diameter;
  run.Ok(stream->writeDouble(GetParam(LEADER_PARAM_HEAD_DIAMETER, diameter) ? diameter.GetDouble() : 0.0));
  run.Ok(stream->writeDouble(m_dHeightExtent));
  run.Ok(stream->writeDouble(m_dWidthExtent));
  run.Ok(stream->writeObjectId(m_idOwner));
  run.Ok(stream->writeInt(static_cast<LONG>(m_recordData.size())));
  for (const auto& [recordId, fields] : m_recordData) {
    run.Ok(stream->writeInt(recordId));
    run.Ok(stream->writeInt(static_cast<LONG>(fields.size())));
    for (const auto& [fieldId, value] : fields) {
      run.Ok(stream->writeInt(fieldId));
      run.Ok(stream->writeVariant(value));
    }
  }
  run.Ok(stream->writeBool(m_bDocumentSpec != 0));
  run.Ok(stream->writeBool(m_bSortItems != 0));
  for (const SpcLeaderItem& item : m_items)
    run.Ok(stream->writeInt(item.m_nQuantity));
  run.Ok(stream->writeWorkId(m_idOwner));
  run.Ok(stream->writeObjectId(m_idSource));
  run.Ok(m_attachment.write(stream));
  run.Ok(stream->writeBool(m_b3D != 0));
  run.Ok(stream->endChunk());
  return run.hr;
}

namespace {

// The style values the chunk carries; old layouts hand them to the parameter set.
struct StyleLocals {
  double originPointSize = 0.0;
  double oblique = kNotRead;
  double textHeight = 0.0;
  LONG color = -1;
  LONG headShape = 2;
  LONG originShape = 2;
  LONG orientation = 2;
  LONG textPosition = 2;
  double headDiameter = 0.0;
};

// An old layout stores each shape choice plus 1, and 0 for "not set". The number of choices of
// each: head shapes, origin shapes, balloon orientations, text positions.
constexpr LONG kHeadShapes = 4;
constexpr LONG kOriginShapes = 4;
constexpr LONG kOrientations = 2;
constexpr LONG kTextPositions = 3;

// Compared before anything is subtracted, so that no stored value can overflow.
bool StoredChoice(LONG stored, LONG choices) { return stored >= 0 && stored <= choices; }

bool OldChoicesKnown(const StyleLocals& locals) {
  return StoredChoice(locals.headShape, kHeadShapes) && StoredChoice(locals.originShape, kOriginShapes) &&
         StoredChoice(locals.orientation, kOrientations) && StoredChoice(locals.textPosition, kTextPositions);
}

} // namespace

// Reads the body of one chunk into data and locals; the first failure ends it.
class SpcLeaderStreamReader {
public:
  SpcLeaderStreamReader(IKyrStream* stream, WORD version, WORD subVersion)
      : m_stream(stream), m_v(version), m_s(subVersion) {}

  HRESULT Read(CKySpcLeader::Data& data, StyleLocals& locals, bool& stoppedEarly) {
    IKyrStream* s = m_stream;
    Run run;
    run.Ok(s->readObjectId(&data.document));
    run.Ok(s->readPoint(&data.origin));
    run.Ok(s->readPoint(&data.balloon));
    data.origin.z = 0.0;
    data.balloon.z = 0.0;
    run.Ok(s->readDouble(&locals.originPointSize));
    KyrStringW dropped;
    run.Ok(s->readKyrString(&dropped));
    run.Ok(s->readDouble(&locals.oblique));
    run.Ok(s->readDouble(&locals.textHeight));
    run.Ok(s->readDouble(&data.marginX));
    run.Ok(s->readDouble(&data.marginY));
    run.Ok(s->readInt(&locals.color));
    run.Ok(s->readWorkId(&data.attached));
    LONG count = 0;
    if (!run.Ok(s->readInt(&count)))
      return run.hr;
    if (count < 0)
      return KYRSTM_E_CORRUPT;
    // Positions are added one by one as they read, so a count beyond the data ends at the data.
    data.items.clear();
    for (LONG i = 0; i < count; ++i) {
      SpcLeaderItem item;
      kyrWorkID linked;
      LONG recordId = 0, pending = 0, visible = 0;
      run.Ok(s->readInt(&item.m_nStored));
      run.Ok(s->readInt(&recordId));
      run.Ok(s->readWorkId(&linked));
      run.Ok(s->readInt(&pending));
      run.Ok(s->readKyrString(&item.m_strText));
      run.Ok(s->readKyrString(&item.m_strObjectName));
      if (!run.Ok(s->readInt(&visible)))
        return run.hr;
      item.m_nRecordId = recordId;
      item.m_nPending = pending;
      item.m_nVisible = visible;
      if (!kyrIsNullWorkID(linked))
        item.m_linkedObject.SetWorkId(linked);
      data.items.push_back(std::move(item));
    }
    if (m_v >= 1 && m_s >= 1) {
      run.Ok(s->readInt(&locals.headShape));
      run.Ok(s->readInt(&locals.originShape));
    }
    if (m_v >= 1 && m_s >= 2) {
      run.Ok(s->readInt(&locals.orientation));
      run.Ok(s->readInt(&locals.textPosition));
      run.Ok(s->readDouble(&locals.headDiameter));
      run.Ok(s->readDouble(&data.heightExtent));
      run.Ok(s->readDouble(&data.widthExtent));
    }
    if (m_v >= 1 && m_s == 4) {
      for (size_t i = 0; i < data.items.size(); ++i) {
        LONG droppedInt = 0;
        run.Ok(s->readInt(&droppedInt));
      }
      stoppedEarly = true;
      return run.hr;
    }
    if (m_v == 1 && m_s == 7) {
      run.Ok(ReadRecordData(data.recordData));
      run.Ok(ReadFlag(data.documentSpec));
    }
    if (m_v >= 2 && m_s >= 7)
      run.Ok(s->readObjectId(&data.ownerRef));
    if (m_v >= 2 && m_s >= 8)
      run.Ok(ReadRecordData(data.recordData));
    if (m_v >= 2 && m_s >= 9)
      run.Ok(ReadFlag(data.documentSpec));
    if (m_v >= 2 && m_s >= 10)
      run.Ok(ReadFlag(data.sortItems));
    if (m_v >= 2 && m_s >= 11)
      for (SpcLeaderItem& item : data.items) {
        LONG quantity = 0;
        if (run.Ok(s->readInt(&quantity)))
          item.m_nQuantity = quantity;
      }
    if (m_v >= 3 && m_s >= 12)
      run.Ok(s->readWorkId(&data.owner));
    if (m_v >= 3 && m_s >= 13)
      run.Ok(s->readObjectId(&data.source));
    if (m_v >= 4 && m_s >= 16)
      run.Ok(data.attachment.read(s));
    data.is3D = 0;
    if (m_v >= 4 && m_s >= 17)
      run.Ok(ReadFlag(data.is3D));
    // Only these layouts apply the choices; a choice the leader does not know makes the chunk
    // as malformed as a negative count.
    if (m_v <= 1 && m_s <= 5 && SUCCEEDED(run.hr) && !OldChoicesKnown(locals))
      return KYRSTM_E_CORRUPT;
    return run.hr;
  }

private:
  HRESULT ReadFlag(BYTE& flag) {
    bool value = false;
    const HRESULT hr = m_stream->readBool(&value);
    if (SUCCEEDED(hr))
      flag = value ? 1 : 0;
    return hr;
  }

  HRESULT ReadRecordData(SpcLeaderRecordData& out) {
    SpcLeaderRecordData data;
    LONG records = 0;
    HRESULT hr = m_stream->readInt(&records);
    if (SUCCEEDED(hr) && records < 0)
      hr = KYRSTM_E_CORRUPT;
    for (LONG r = 0; r < records && SUCCEEDED(hr); ++r) {
      LONG recordId = 0, fields = 0;
      hr = m_stream->readInt(&recordId);
      if (SUCCEEDED(hr))
        hr = m_stream->readInt(&fields);
      if (SUCCEEDED(hr) && fields < 0)
        hr = KYRSTM_E_CORRUPT;
      std::vector<std::pair<int, KYRVariant>> values;
      for (LONG f = 0; f < fields && SUCCEEDED(hr); ++f) {
        LONG fieldId = 0;
        KYRVariant value;
        hr = m_stream->readInt(&fieldId);
        if (SUCCEEDED(hr))
          hr = m_stream->readVariant(&value);
        if (SUCCEEDED(hr))
          values.emplace_back(fieldId, std::move(value));
      }
      if (SUCCEEDED(hr))
        data[recordId] = std::move(values);
    }
    if (SUCCEEDED(hr))
      out = std::move(data);
    return hr;
  }

  IKyrStream* m_stream;
  WORD m_v;
  WORD m_s;
};

HRESULT CKySpcLeader::LoadData(IKyrStream* stream, DWORD /*flags*/) {
  if (!stream)
    return E_POINTER;
  writeEnabled(0);
  WORD v = 0;
  WORD s = 0;
  HRESULT hr = stream->readChunk(&v, &s, nullptr);
  if (FAILED(hr))
    return hr;
  if (v > kNewestVersion) {
    if (gpKyContext) {
      const TabulonResourceScope resources;
      CString name;
      LoadResString(name, gTabulonModule, IDS_SPECIFICATION_LEADER);
      gpKyContext->reportNewerVersion(name, (static_cast<DWORD>(v) << 16) | s);
    }
    stream->endReadChunk();
    return kNewerVersion;
  }
  Data data = Snapshot();
  StyleLocals locals;
  bool stoppedEarly = false;
  hr = SpcLeaderStreamReader(stream, v, s).Read(data, locals, stoppedEarly);
  const HRESULT closed = stream->endReadChunk();
  if (FAILED(hr))
    return hr;
  if (FAILED(closed))
    return closed;

  if (v >= 1 && s <= 2)
    data.document = GetDocumentId();
  Restore(std::move(data));
  if (stoppedEarly)
    return S_OK;

  if (v <= 1 && s <= 5) {
    if (locals.originPointSize != 0.0)
      SetOriginPointSize(locals.originPointSize);
    if (locals.headDiameter != 0.0)
      SetHeadDiameter(locals.headDiameter);
    if (locals.textHeight != 0.0)
      SetTextHeight(locals.textHeight);
    if (locals.oblique != kNotRead)
      SetTextOblique(locals.oblique);
    if (locals.color != -1)
      SetTextColor(locals.color);
    if (locals.headShape != 0)
      SetHeadShape(locals.headShape - 1);
    if (locals.originShape != 0)
      SetOriginShape(locals.originShape - 1);
    if (locals.orientation != 0)
      SetBalloonOrientation(locals.orientation - 1);
    if (locals.textPosition != 0)
      SetTextPosition(locals.textPosition - 1);
  }

  const kyrWorkID documentId = GetDocumentId();
  const kyrWorkID& selfId = getWorkId();
  if (!kyrIsNullWorkID(documentId) && !kyrIsNullWorkID(selfId) && gpKyObjManager &&
      (gpKyObjManager->getObjectState(selfId) & kConvertState) != 0) {
    SpcLeaderConversionLists& lists = LeaderConversionLists();
    if (v >= 2 && s >= 7 && s <= 11) {
      if (std::find(lists.ownerRepairDocuments.begin(), lists.ownerRepairDocuments.end(), documentId) ==
          lists.ownerRepairDocuments.end())
        lists.ownerRepairDocuments.push_back(documentId);
      AddTo(lists.ownerRepair, documentId, selfId);
    }
    if (v <= 3 || s <= 13)
      AddTo(lists.relink, documentId, selfId);
    if ((v < 4 || s < 16) && !kyrIsNullWorkID(m_idAttached))
      AddTo(lists.replace, documentId, selfId);
  }
  if (v < 4 || s < 15)
    SetMinItemsForSplit(0);
  return S_OK;
}
