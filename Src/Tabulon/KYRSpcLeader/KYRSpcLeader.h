// The position leader entity CKySpcLeader and its interface IKySpcLeader: a leader line from an
// origin point on a drawing object to a balloon that shows the position numbers of specification
// records. Its style values live in the host's parameter set of the entity (reached through the
// entity's companion); its own data is stored as one chunk of the host stream.
#pragma once

#include <ISpcBase.h>
#include <KYRVariant.h>
#include <KyEntity.h>
#include <KyGePoint3d.h>
#include <KyrEntityGeometry.h>
#include <KyrString.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <map>
#include <utility>
#include <vector>

class CSpecification;
class IKySpecificationObject;
struct ObjectLink;
class ISpcBase;
class IKyDocument;
struct IKyrStream;
struct IKyDrawTarget;

// {00000001-0012-AAAA-AAAA-050B00000000}: the class "SpcLeader".
inline constexpr CLSID CLSID_KySpcLeader = {0x00000001, 0x0012, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {00000101-0012-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKySpcLeader = {0x00000101, 0x0012, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {00000003-0001-AAAA-AAAA-050B00000000}: the entity kind a leader reports.
inline constexpr GUID KYKIND_SpcLeader = {0x00000003, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {00000021-3D3D-AAAA-AAAA-050B00000000}: the host's 3D objects (composites of parts), which a
// leader may point at too.
inline constexpr GUID KYKIND_3dObject = {0x00000021, 0x3D3D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The leader's parameter ids in its host parameter set, and the other host parameters it reads.
enum SpcLeaderParam : int {
  LEADER_PARAM_ORIGIN_POINT_SIZE = 5043,
  LEADER_PARAM_TEXT_HEIGHT = 5044,
  LEADER_PARAM_TEXT_COLOR = 5045,
  LEADER_PARAM_TEXT_OBLIQUE = 5046,
  LEADER_PARAM_DEFAULT_LAYER = 5047, // host default, text
  LEADER_PARAM_DELIMITER = 5051,
  LEADER_PARAM_HEAD_DIAMETER = 5053,
  LEADER_PARAM_HEAD_SHAPE = 5055,
  LEADER_PARAM_ORIGIN_SHAPE = 5056,
  LEADER_PARAM_BALLOON_ORIENTATION = 5057,
  LEADER_PARAM_TEXT_POSITION = 5058,
  LEADER_PARAM_NUMBER_ORDER = 5059,
  LEADER_PARAM_ZONE_PER_POSITION = 5063, // entity parameter, bool
  LEADER_PARAM_OWN_QUANTITY = 5064,      // document or host, bool
  LEADER_PARAM_TEXT_STYLE = 5065,
  LEADER_PARAM_MIN_ITEMS_FOR_SPLIT = 5067,
  LEADER_PARAM_ARROW_SIZE = 6052, // entity parameter, double
};

// The host's flags of the default parameters the leader reads.
inline constexpr DWORD LEADER_DEFAULT_PARAM_FLAGS = 0x8000;

// One position of a leader.
struct SpcLeaderItem {
  LONG m_nStored = -1; // written and read with the position, otherwise left alone
  int m_nRecordId = -1;
  KYRVariant m_linkedObject; // a work id when the position stands for a drawing object
  KyrStringW m_strText;      // shown as "x" when empty
  KyrStringW m_strObjectName;
  int m_nVisible = 1;
  int m_nPending = 0;
  int m_nQuantity = 0;
};

// The copies of the records a leader shows: record id to the record's fields (id and value) in
// the record's field order.
using SpcLeaderRecordData = std::map<int, std::vector<std::pair<int, KYRVariant>>>;

class IKySpcLeader : public IKyEntity {
public:
  virtual void GetOriginPoint(KyGePoint3d& point) = 0;
  virtual void SetOriginPoint(const KyGePoint3d& point) = 0;
  virtual void GetBalloonPoint(KyGePoint3d& point) = 0;
  virtual void SetBalloonPoint(const KyGePoint3d& point) = 0;
  virtual double GetOriginPointSize() = 0;
  virtual void SetOriginPointSize(double size) = 0;
  virtual void SetHeadShape(int shape) = 0;
  virtual int GetHeadShape() = 0;
  virtual void SetOriginShape(int shape) = 0;
  virtual int GetOriginShape() = 0;
  virtual int GetTextPosition() = 0;
  virtual void SetTextPosition(int position) = 0;
  virtual int GetNumberOrder() = 0;
  virtual void SetNumberOrder(int order) = 0;
  virtual int GetBalloonOrientation() = 0;
  virtual void SetBalloonOrientation(int orientation) = 0;
  virtual double GetHeadDiameter() = 0;
  virtual void SetHeadDiameter(double diameter) = 0;
  virtual void SetDelimiter(const WCHAR* delimiter) = 0;
  // Valid until the next call.
  virtual const WCHAR* GetDelimiter() = 0;
  virtual void GetDefaultLayer(KyrStringW& layer) = 0;
  virtual void ResetLayer() = 0;
  virtual void GetTextStyle(KyrStringW& style) = 0;
  virtual void SetTextStyle(const WCHAR* style) = 0;
  virtual double GetTextOblique() = 0;
  virtual void SetTextOblique(double oblique) = 0;
  virtual double GetTextHeight() = 0;
  virtual void SetTextHeight(double height) = 0;
  virtual double GetTextMarginX() = 0;
  virtual void SetTextMarginX(double margin) = 0;
  virtual double GetTextMarginY() = 0;
  virtual void SetTextMarginY(double margin) = 0;
  virtual int GetTextColor() = 0;
  virtual void SetTextColor(int color) = 0;
  virtual int GetItemCount() = 0;
  virtual bool GetItem(int index, SpcLeaderItem& item) = 0;
  virtual bool SetItem(int index, const SpcLeaderItem& item) = 0;
  virtual int AddItem(const SpcLeaderItem& item) = 0;
  virtual bool RemoveItem(int index) = 0;
  virtual void RemoveAllItems() = 0;
  virtual bool GetSortItems() = 0;
  virtual void SetSortItems(bool sort) = 0;
  virtual void SortItems(ISpcBase* comparatorSource) = 0;
  virtual int RefreshItemsFromObject() = 0;
  virtual void SetMinItemsForSplit(int count) = 0;
  virtual int GetMinItemsForSplit() = 0;
  virtual bool AttachToObject(const kyrWorkID& id, const KyGeometryParam& geometry) = 0;
  virtual void GetAttachedObjectId(kyrWorkID& id) = 0;
  virtual bool GetFormatZone(KyrStringW& format, KyrStringW& zone, int& formatNumber) = 0;
  virtual int GetExtents(double& width, double& height) = 0;
  virtual int LinkToSpecification(ISpcBase* specification, int mode) = 0;
  virtual void GetOwnerId(kyrWorkID& id) = 0;
  virtual void SetOwnerId(const kyrWorkID& id) = 0;
  virtual void GetOwnerRef(kyrWorkID& id) = 0;
  virtual void GetSourceId(kyrWorkID& id) = 0;
  virtual void SetSourceId(const kyrWorkID& id) = 0;
  virtual bool ApplyRecordData(ISpcBase* specification, int flag) = 0;
  virtual BYTE GetDocumentSpecMode() = 0;
  virtual void SetDocumentSpecMode(BYTE mode) = 0;
  virtual BYTE Is3D() = 0;
  virtual void Set3D(BYTE flag) = 0;
};

class CKySpcLeader : public IKySpcLeader {
public:
  explicit CKySpcLeader(int mostDerived);
  ~CKySpcLeader() override;

  // ---- IKyObject ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KySpcLeader; }

  // ---- IKyEntity ----
  const GUID& getKindId() override { return KYKIND_SpcLeader; }
  HRESULT SaveData(IKyrStream* stream) override;
  HRESULT LoadData(IKyrStream* stream, DWORD flags) override;
  HRESULT transformBy(const KyGeMatrix3d& xform) override;
  // Opens the position editor on this leader.
  HRESULT onEdit(const KyGePoint3d& pickPoint, long flags) override;
  // Adds the leader to the document when it is not there yet, then (unless flag 1) places it
  // with the leader maker and (unless flag 2) opens the position editor of the active document.
  HRESULT EditInteractive(int flags) override;
  HRESULT draw(IKyDrawTarget* target) override { return Draw(target); }
  HRESULT onNotify(int code, LONG_PTR value1, LONG_PTR value2) override;
  HRESULT getGripPoints(KyrArray<KyGePoint3d, const KyGePoint3d&>& points, bool balloonLeftOut) override;
  HRESULT moveGripPointsAt(const KyrIntArray& indices, const KyGeVector3d& offset) override;
  HRESULT getPropertyNames(KyrArray<KyrStringW, const WCHAR*>& names, DWORD* flags) override;
  HRESULT GetProperty(const WCHAR* name, KYRVariant& value) override;
  HRESULT SetProperty(const WCHAR* name, const KYRVariant& value) override;
  HRESULT getPropertyInfo(const WCHAR* name, kyrPropertyInfo* info) override;
  HRESULT getParameterIds(KyrIntArray& ids, DWORD* flags) override;
  // The host's report of a change (kind 1) or the erasure (kind 2) of the attached object.
  HRESULT onObjectEvent(IKyObject* object, int kind) override { return OnRelatedObjectEvent(object, kind); }
  // The operation after EditInteractive and the one before GetGripPoints.
  HRESULT _entityOp21() override { return E_NOTIMPL; }

  // Draws the leader line, the balloon and the texts, and keeps the extents of the balloon block.
  HRESULT Draw(IKyDrawTarget* target);
  // Text settings of the position texts: mode 2, line colour, weight -3, scaled height, oblique.
  void SetupText(IKyDrawTarget* target);
  // The centre of each drawn position's text, by position index, from the layout on the host's
  // measuring object; false without one.
  bool LayoutPositions(std::map<int, KyGePoint3d>& centres);
  // The point moved by half the width along x and half the height along y.
  static KyGePoint3d OffsetCorner(const KyGePoint3d& point, double width, double height);
  HRESULT GetPositionPropertyName(int n, KyrStringW& name);
  // Setting "KyPropLeaderPos"n: a live preview of the in-place editor, or a new position number
  // (and count) for record n.
  HRESULT SetPositionProperty(const WCHAR* name, const KYRVariant& value);
  bool UsesTextStyle(const WCHAR* name);
  HRESULT RenameTextStyle(const WCHAR* oldName, const WCHAR* newName);
  HRESULT UpdateLayer();

  // ---- Links to the specification ----
  // Copies every field of the record into the record data; false without the specification or
  // the record.
  bool TakeRecordData(ISpcBase* specification, int recordId);
  // One zone text per position into the link: the default zone, or with entity parameter 5063
  // the zone under each position's text.
  void FillPositionZones(ObjectLink& link, const KyrStringW& defaultZone);
  // The zone text under the point; false without a format there.
  bool GetZoneAt(KyrStringW& zone, const KyGePoint3d& point);
  HRESULT OnRelatedObjectEvent(IKyObject* object, int kind);
  // Code 1: the host copied the leader; it is listed for its document's paste processing.
  HRESULT OnCopied(int code) override;
  // The position editor on the leader's records: the owner's editor, else the editor of the
  // document specification (the leader's document, or the active one with activeDocument).
  HRESULT OpenPositionEditor(int editFlag, bool activeDocument);
  // The specification entity that owns the leader's specification, with a reference; null when
  // the owner id is null or unknown.
  IKySpecificationObject* GetOwnerObject();
  // The specification the leader's records live in: the owner's, else the document's (with the
  // leader's 3D flag); with a reference, null when neither exists.
  CSpecification* GetRecordSpecification();
  // The owner's specification is told that the leader moved (outside native mode).
  void RefreshOwnerSpecification();
  // Re-attaches to the same object without its geometry when the running operation moves the
  // leader but not that object.
  void DetachFromGeometryWhenMovedAlone();

  // ---- IKySpcLeader ----
  void GetOriginPoint(KyGePoint3d& point) override { point = m_ptOrigin; }
  void SetOriginPoint(const KyGePoint3d& point) override;
  void GetBalloonPoint(KyGePoint3d& point) override { point = m_ptBalloon; }
  void SetBalloonPoint(const KyGePoint3d& point) override;
  double GetOriginPointSize() override;
  void SetOriginPointSize(double size) override;
  void SetHeadShape(int shape) override;
  int GetHeadShape() override;
  void SetOriginShape(int shape) override;
  int GetOriginShape() override;
  int GetTextPosition() override;
  void SetTextPosition(int position) override;
  int GetNumberOrder() override;
  void SetNumberOrder(int order) override;
  int GetBalloonOrientation() override;
  void SetBalloonOrientation(int orientation) override;
  double GetHeadDiameter() override;
  void SetHeadDiameter(double diameter) override;
  void SetDelimiter(const WCHAR* delimiter) override;
  const WCHAR* GetDelimiter() override;
  void GetDefaultLayer(KyrStringW& layer) override;
  void ResetLayer() override;
  void GetTextStyle(KyrStringW& style) override;
  void SetTextStyle(const WCHAR* style) override;
  double GetTextOblique() override;
  void SetTextOblique(double oblique) override;
  double GetTextHeight() override;
  void SetTextHeight(double height) override;
  double GetTextMarginX() override { return m_dMarginX; }
  void SetTextMarginX(double margin) override;
  double GetTextMarginY() override { return m_dMarginY; }
  void SetTextMarginY(double margin) override;
  int GetTextColor() override;
  void SetTextColor(int color) override;
  int GetItemCount() override { return static_cast<int>(m_items.size()); }
  bool GetItem(int index, SpcLeaderItem& item) override;
  bool SetItem(int index, const SpcLeaderItem& item) override;
  int AddItem(const SpcLeaderItem& item) override;
  bool RemoveItem(int index) override;
  void RemoveAllItems() override;
  bool GetSortItems() override { return m_bSortItems != 0; }
  void SetSortItems(bool sort) override;
  void SortItems(ISpcBase* comparatorSource) override;
  int RefreshItemsFromObject() override;
  void SetMinItemsForSplit(int count) override;
  int GetMinItemsForSplit() override;
  bool AttachToObject(const kyrWorkID& id, const KyGeometryParam& geometry) override;
  void GetAttachedObjectId(kyrWorkID& id) override { id = m_idAttached; }
  bool GetFormatZone(KyrStringW& format, KyrStringW& zone, int& formatNumber) override;
  int GetExtents(double& width, double& height) override;
  int LinkToSpecification(ISpcBase* specification, int mode) override;
  void GetOwnerId(kyrWorkID& id) override { id = m_idOwner; }
  void SetOwnerId(const kyrWorkID& id) override;
  void GetOwnerRef(kyrWorkID& id) override { id = m_idOwnerRef; }
  void GetSourceId(kyrWorkID& id) override { id = m_idSource; }
  void SetSourceId(const kyrWorkID& id) override;
  bool ApplyRecordData(ISpcBase* specification, int flag) override;
  BYTE GetDocumentSpecMode() override { return m_bDocumentSpec; }
  void SetDocumentSpecMode(BYTE mode) override;
  BYTE Is3D() override { return m_b3D; }
  void Set3D(BYTE flag) override;

  // The record data (copies of the shown records).
  const SpcLeaderRecordData& RecordData() const { return m_recordData; }
  void SetRecordData(SpcLeaderRecordData data) { m_recordData = std::move(data); }
  // The document the leader lies in (with a reference; null for none) and its id.
  IKyDocument* GetDocument();
  kyrWorkID GetDocumentId();
  const kyrWorkID& GetStoredDocumentId() const { return m_idDocument; }
  const KyGeometryParam& GetAttachmentGeometry() const { return m_attachment; }
  // The drawing scale (1.0 without a companion).
  double GetDrawingScale();

  // A parameter of the leader's set: the value, or nothing when the set (or the companion)
  // has none.
  bool GetParam(int id, KYRVariant& value);
  void SetParam(int id, const KYRVariant& value);
  void RemoveParam(int id);

private:
  // The data that the stream carries; LoadData reads into a copy and takes it whole.
  struct Data {
    KyGePoint3d origin;
    KyGePoint3d balloon;
    double marginX = 2.0;
    double marginY = 2.0;
    std::vector<SpcLeaderItem> items;
    kyrWorkID attached;
    kyrWorkID document;
    double heightExtent = 0.0;
    double widthExtent = 0.0;
    KyGeometryParam attachment;
    BYTE sortItems = 1;
    kyrWorkID owner;
    kyrWorkID ownerRef;
    kyrWorkID source;
    BYTE documentSpec = 0;
    SpcLeaderRecordData recordData;
    BYTE is3D = 0;
  };
  friend class SpcLeaderStreamReader;

  Data Snapshot() const;
  void Layout(IKyDrawTarget* target, std::map<int, KyGePoint3d>* centres);
  void Restore(Data data);
  int ParamInt(int id, int fallback);
  double ParamDouble(int id, double fallback);

  KyGePoint3d m_ptOrigin;
  KyGePoint3d m_ptBalloon;
  double m_dMarginX = 2.0;
  double m_dMarginY = 2.0;
  std::vector<SpcLeaderItem> m_items;
  kyrWorkID m_idAttached;
  kyrWorkID m_idDocument;
  double m_dHeightExtent = 0.0;
  double m_dWidthExtent = 0.0;
  KyGeometryParam m_attachment;
  BYTE m_bSortItems = 1;
  kyrWorkID m_idOwner;
  kyrWorkID m_idOwnerRef;
  kyrWorkID m_idSource;
  BYTE m_bDocumentSpec = 0;
  SpcLeaderRecordData m_recordData;
  BYTE m_b3D = 0;

public:
  // The extents the last drawing measured.
  double WidthExtent() const { return m_dWidthExtent; }
  double HeightExtent() const { return m_dHeightExtent; }
  void SetExtents(double width, double height) {
    m_dWidthExtent = width;
    m_dHeightExtent = height;
  }
};

// The plain synchronisation over the drawing's leaders that belong to the specification's owner
// (part-list leaders aside): mode 1 links them afresh after every object and source link was
// removed; other modes reload their positions, and a leader left without any is redrawn by the
// host. 1.
int LinkDrawingLeaders(ISpcBase* specification, int mode);

// After numbering: every leader with an object link in the specification reloads its positions
// and is redrawn, unless the document works with native specification objects. The frame hands it
// to the specification (SpcModelServices.h).
void RefreshSpecificationLeaders(ISpcBase* specification);

// For the host's session: the link operation of the leader with that id (-1 for no leader), and
// its owner id (0 for no leader).
extern "C" __declspec(dllexport) int LeaderLinkToSpecification(const kyrWorkID& leaderId, ISpcBase* specification,
                                                               int mode);
extern "C" __declspec(dllexport) int LeaderSetOwner(const kyrWorkID& leaderId, const kyrWorkID& ownerId);
extern "C" __declspec(dllexport) int LeaderPasted(const kyrWorkID& leaderId);
// The leader bound to an object of the document (no picked geometry): 1, 0 for no such object, -1
// for no leader.
extern "C" __declspec(dllexport) int LeaderAttachToObject(const kyrWorkID& leaderId, const kyrWorkID& objectId);

// The class factory of "SpcLeader".
HRESULT CreateSpcLeaderObject(IUnknown** out);

// The leader conversion lists of the module, filled by the leader stream from older layouts and
// worked through by the conversion (keyed by the id of the document the leader lies in).
struct SpcLeaderConversionLists {
  // Documents whose specification entities need their owner links repaired.
  std::vector<kyrWorkID> ownerRepairDocuments;
  // Per document: leaders whose owner links are to be repaired; to be linked again; to be
  // placed again.
  std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> ownerRepair;
  std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> relink;
  std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> replace;
};
SpcLeaderConversionLists& LeaderConversionLists();

// The leaders pasted into each document (by document id), waiting for their records to be
// recreated there.
std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>>& PastedLeaders();
// After a paste into the active document (the host's event 13): the document's pasted leaders
// join a specification (a copy within the document its original's owner, else the active
// entity or, in the native mode, the document specification), which is then refreshed, and the
// leaders take their positions from it. The document's list is emptied.
void ProcessPastedLeaders();

// The positions the in-place text editor previews, and the leader they belong to: while the
// host's editor command runs, only that leader draws them.
struct SpcLeaderPendingItems {
  const CKySpcLeader* leader = nullptr;
  std::vector<SpcLeaderItem> items;
};
SpcLeaderPendingItems& LeaderPendingItems();
