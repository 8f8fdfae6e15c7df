// Shared by the leader tests and the leader fuzz target: a host with the leader class registered
// and a document, a leader made in it (with the host's companion), a text dump of everything a
// leader keeps, and a writer of leader chunks of any version in the stored layout, written field
// by field from the layout table (not through the leader's own writer).
#pragma once

#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <afx.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace leadertest {

inline std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

inline std::string Num(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

inline std::string IdText(const kyrWorkID& id) {
  return kyrIsNullWorkID(id) ? "null" : Narrow(kyrWorkIDToString(id)) + "/" + std::to_string(id.subId);
}

// A work id of a test: its first field and sub-identifier.
inline kyrWorkID Id(uint32_t first, LONG sub) {
  kyrWorkID id(GUID{first, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
  id.subId = sub;
  return id;
}

inline std::string PointText(const KyGePoint3d& p) { return Num(p.x) + "," + Num(p.y) + "," + Num(p.z); }

inline std::string ValueText(const KYRVariant& value) {
  std::string text = std::to_string(value.GetType()) + ":" + Narrow(value.ToString());
  if (value.GetType() == KYRVT_WORKID)
    text += "/" + std::to_string(value.GetWorkId().subId);
  return text;
}

// Everything a leader keeps of its own (not its parameters), one line per member.
inline std::string Dump(CKySpcLeader& leader) {
  std::string out;
  KyGePoint3d point;
  leader.GetOriginPoint(point);
  out += "origin " + PointText(point) + "\n";
  leader.GetBalloonPoint(point);
  out += "balloon " + PointText(point) + "\n";
  out += "margins " + Num(leader.GetTextMarginX()) + " " + Num(leader.GetTextMarginY()) + "\n";
  for (int i = 0; i < leader.GetItemCount(); ++i) {
    SpcLeaderItem item;
    leader.GetItem(i, item);
    out += "item " + std::to_string(item.m_nStored) + " " + std::to_string(item.m_nRecordId) + " " +
           ValueText(item.m_linkedObject) + " \"" + Narrow(item.m_strText) + "\" \"" + Narrow(item.m_strObjectName) +
           "\" v" + std::to_string(item.m_nVisible) + " p" + std::to_string(item.m_nPending) + " q" +
           std::to_string(item.m_nQuantity) + "\n";
  }
  kyrWorkID id;
  leader.GetAttachedObjectId(id);
  out += "attached " + IdText(id) + "\n";
  out += "document " + IdText(leader.GetStoredDocumentId()) + "\n";
  out += "extents " + Num(leader.WidthExtent()) + " " + Num(leader.HeightExtent()) + "\n";
  const KyGeometryParam& geometry = leader.GetAttachmentGeometry();
  out += "geometry " + IdText(geometry.m_idObject) + " [";
  for (int i = 0; i < geometry.m_path.getPath().GetSize(); ++i)
    out += (i ? " " : "") + IdText(geometry.m_path.getPath()[i]);
  out += "] " + IdText(geometry.m_idItem) + "\n";
  out += "sort " + std::to_string(leader.GetSortItems()) + "\n";
  leader.GetOwnerId(id);
  out += "owner " + IdText(id) + "\n";
  leader.GetOwnerRef(id);
  out += "owner-ref " + IdText(id) + "\n";
  leader.GetSourceId(id);
  out += "source " + IdText(id) + "\n";
  out += "document-spec " + std::to_string(leader.GetDocumentSpecMode()) + "\n";
  for (const auto& [record, fields] : leader.RecordData()) {
    out += "record " + std::to_string(record) + ":";
    for (const auto& [field, value] : fields)
      out += " " + std::to_string(field) + "=" + ValueText(value);
    out += "\n";
  }
  out += "3d " + std::to_string(leader.Is3D()) + "\n";
  return out;
}

// The leader's parameters as its accessors read them.
inline std::string Params(CKySpcLeader& leader) {
  KyrStringW style;
  leader.GetTextStyle(style);
  return "size " + Num(leader.GetOriginPointSize()) + " height " + Num(leader.GetTextHeight()) + " color " +
         std::to_string(leader.GetTextColor()) + " oblique " + Num(leader.GetTextOblique()) + " head " +
         std::to_string(leader.GetHeadShape()) + " origin " + std::to_string(leader.GetOriginShape()) +
         " orientation " + std::to_string(leader.GetBalloonOrientation()) + " textpos " +
         std::to_string(leader.GetTextPosition()) + " order " + std::to_string(leader.GetNumberOrder()) + " diameter " +
         Num(leader.GetHeadDiameter()) + " split " + std::to_string(leader.GetMinItemsForSplit()) + " delimiter \"" +
         Narrow(leader.GetDelimiter()) + "\" style \"" + Narrow(style) + "\"";
}

// A stream of kyrCreateStream held for the test.
class Stream {
public:
  Stream() { kyrCreateStream(&m_stream, 0); }
  ~Stream() {
    if (m_stream)
      m_stream->Release();
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  IKyrStream* operator->() const { return m_stream; }
  operator IKyrStream*() const { return m_stream; }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes;
    kytyp::StreamGetBytes(m_stream, bytes);
    return bytes;
  }
  void SetBytes(const std::vector<BYTE>& bytes) { kytyp::StreamSetBytes(m_stream, bytes.data(), bytes.size()); }

private:
  IKyrStream* m_stream = nullptr;
};

// The values of a chunk written by WriteChunk: every field of the layout table.
struct ChunkValues {
  kyrWorkID document = Id(0x11111111, 5);
  KyGePoint3d origin{10, 20, 7};
  KyGePoint3d balloon{40, 50, -3};
  double originPointSize = 1.5;
  double oblique = 15.0;
  double textHeight = 3.5;
  double marginX = 1.25;
  double marginY = 0.75;
  LONG color = 4;
  kyrWorkID attached = Id(0x22222222, -1);
  struct Item {
    LONG stored;
    LONG record;
    kyrWorkID linked;
    LONG pending;
    std::u16string text;
    std::u16string name;
    LONG visible;
    LONG quantity;
  };
  std::vector<Item> items = {
      {7, 3, Id(0x33333333, 2), 0, u"3", u"Bolt", 1, 2},
      {-1, 5, kyrWorkID(), 1, u"", u"Nut", 0, 0},
  };
  LONG headShape = 3;
  LONG originShape = 4;
  LONG orientation = 2;
  LONG textPosition = 3;
  double headDiameter = 9.0;
  double heightExtent = 6.5;
  double widthExtent = 12.25;
  kyrWorkID ownerRef = Id(0x44444444, 1);
  std::vector<std::pair<int, std::vector<std::pair<int, KYRVariant>>>> records;
  bool documentSpec = true;
  bool sortItems = false;
  kyrWorkID owner = Id(0x55555555, -1);
  kyrWorkID source = Id(0x66666666, 9);
  KyGeometryParam attachment;
  bool is3D = true;

  ChunkValues() {
    records.push_back({3, {{5, KYRVariant(u"Bolt M8")}, {4, KYRVariant(u"GOST 7798")}, {6, KYRVariant(LONG{4})}}});
    attachment.m_idObject = attached;
    attachment.m_path.getPath().Add(Id(0x77777777, -1));
    attachment.m_idItem = Id(0x88888888, 3);
  }
};

// Writes a leader chunk of version v and sub-version s with the fields that layout holds, in the
// order of the layout table.
inline void WriteChunk(IKyrStream* st, WORD v, WORD s, const ChunkValues& c) {
  st->beginChunk(v, s, 0);
  st->writeObjectId(c.document);
  st->writePoint(c.origin);
  st->writePoint(c.balloon);
  st->writeDouble(c.originPointSize);
  st->writeText(u"");
  st->writeDouble(c.oblique);
  st->writeDouble(c.textHeight);
  st->writeDouble(c.marginX);
  st->writeDouble(c.marginY);
  st->writeInt(c.color);
  st->writeWorkId(c.attached);
  st->writeInt(static_cast<LONG>(c.items.size()));
  for (const auto& item : c.items) {
    st->writeInt(item.stored);
    st->writeInt(item.record);
    st->writeWorkId(item.linked);
    st->writeInt(item.pending);
    st->writeText(item.text.c_str());
    st->writeText(item.name.c_str());
    st->writeInt(item.visible);
  }
  if (v >= 1 && s >= 1) {
    st->writeInt(c.headShape);
    st->writeInt(c.originShape);
  }
  if (v >= 1 && s >= 2) {
    st->writeInt(c.orientation);
    st->writeInt(c.textPosition);
    st->writeDouble(c.headDiameter);
    st->writeDouble(c.heightExtent);
    st->writeDouble(c.widthExtent);
  }
  auto records = [&] {
    st->writeInt(static_cast<LONG>(c.records.size()));
    for (const auto& [id, fields] : c.records) {
      st->writeInt(id);
      st->writeInt(static_cast<LONG>(fields.size()));
      for (const auto& [field, value] : fields) {
        st->writeInt(field);
        st->writeVariant(value);
      }
    }
  };
  if (v >= 1 && s == 4) {
    for (size_t i = 0; i < c.items.size(); ++i)
      st->writeInt(99);
  } else {
    if (v == 1 && s == 7) {
      records();
      st->writeBool(c.documentSpec);
    }
    if (v >= 2 && s >= 7)
      st->writeObjectId(c.ownerRef);
    if (v >= 2 && s >= 8)
      records();
    if (v >= 2 && s >= 9)
      st->writeBool(c.documentSpec);
    if (v >= 2 && s >= 10)
      st->writeBool(c.sortItems);
    if (v >= 2 && s >= 11)
      for (const auto& item : c.items)
        st->writeInt(item.quantity);
    if (v >= 3 && s >= 12)
      st->writeWorkId(c.owner);
    if (v >= 3 && s >= 13)
      st->writeObjectId(c.source);
    if (v >= 4 && s >= 16)
      c.attachment.write(st);
    if (v >= 4 && s >= 17)
      st->writeBool(c.is3D);
  }
  st->endChunk();
}

// A host with English texts, the leader class registered, one open document and the plug-in's
// string table in this program.
class LeaderHost {
public:
  LeaderHost() {
    kywin::ResetAll();
    kytyp::ResetHost();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    gpKyObjManager->registerClass(CLSID_KySpcLeader, CreateSpcLeaderObject, u"Specification leader", 0xF0, u"SpcLeader",
                                  0);
    m_document = kytyp::NewDocument(u"Drawing");
  }
  ~LeaderHost() {
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  const kyrWorkID& Document() const { return m_document; }

  // A new leader in the document under id (a new one when null), with a reference for the caller.
  MObjPtr<CKySpcLeader> NewLeader(const kyrWorkID& id = kyrWorkID()) {
    const kyrWorkID added = kytyp::AddPluginObject(id, CLSID_KySpcLeader);
    return Leader(added);
  }
  static MObjPtr<CKySpcLeader> Leader(const kyrWorkID& id) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    void* leader = nullptr;
    if (!object || object->QueryInterface(IID_IKySpcLeader, &leader) != S_OK)
      return MObjPtr<CKySpcLeader>();
    MObjPtr<CKySpcLeader> held(static_cast<CKySpcLeader*>(static_cast<IKySpcLeader*>(leader)));
    static_cast<IKySpcLeader*>(leader)->Release();
    return held;
  }

private:
  kyrWorkID m_document;
};

} // namespace leadertest
