// CKySpecificationObject: the specification entity "SpcEntity". It owns a specification and the
// header of the assembly that specification describes (designation, name, format, count, mass),
// keeps that header in step with its parent entity's record and with the title blocks of its
// drawing formats, and stores both in its stream.
#pragma once

#include "Specification/SpcEntity.h"

#include <KyManagers.h>
#include <KyrAlloc.h>
#include <KyrMap.h>

class CSpecification;

// The entity kind the class reports: {00000002-0001-AAAA-AAAA-050B00000000}.
inline constexpr GUID KY_KIND_SPC_ENTITY = {0x00000002, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// The entity chunk and the answer for a chunk of a newer version.
constexpr WORD SPC_ENTITY_CHUNK_MAJOR = 1;
constexpr WORD SPC_ENTITY_CHUNK_MINOR = 0;
constexpr HRESULT SPC_E_ENTITY_NEWER = static_cast<HRESULT>(0x8004BA10);
// Notification codes: a linked object changed (kind 1); the specification is to be initialised.
constexpr int SPC_ENTITY_LINKED_CHANGED = 1;
constexpr int SPC_ENTITY_INITIALIZE = 256;
// The host parameter that says whether linking a format writes the entity's header into it
// (set) or reads the header from it (clear).
constexpr int KY_PARAM_WRITE_HEADER_TO_FORMAT = 5061;

class CKySpecificationObject final : public IKySpecificationObject {
public:
  DECLARE_KYRMEM_OPERATORS()

  CKySpecificationObject();
  ~CKySpecificationObject() override;
  CKySpecificationObject(const CKySpecificationObject&) = delete;
  CKySpecificationObject& operator=(const CKySpecificationObject&) = delete;

  // IKyObject
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const CLSID& getClassId() override;
  const kyrWorkID& getWorkId() override;

  // IKyEntity
  const GUID& getKindId() override { return KY_KIND_SPC_ENTITY; }
  HRESULT SaveData(IKyrStream* stream) override;
  HRESULT LoadData(IKyrStream* stream, DWORD flags) override;
  HRESULT onEdit(const KyGePoint3d& pickPoint, long flags) override;
  HRESULT onObjectEvent(IKyObject* source, int kind) override;
  HRESULT onNotifyCode(int code) override;

  // IKySpecificationObject
  HRESULT Edit(const KYRVariant& selection, int editFlag) override;
  int UpdateFromDrawing(int mode) override;
  int UpdateLinks(int mode) override;
  CSpecification* GetSpecification() override;
  CLinkedFileManager* CreateLinkedFileManager() override;
  bool PickLeaderForRecord(int recordId) override;
  // The leader step of a pick: a picked position leader takes this entity as its owner and
  // reloads its positions; another object is reported.
  void TakePickedLeader(const kyrWorkID& pickedId);
  // The owned specification names this entity as its owner (when it names none yet).
  void TakeOwnership();
  HRESULT EraseWithLinked(bool withChildren) override;
  kyrWorkID* GetParentId(kyrWorkID* out) override;
  void SetParentId(const kyrWorkID& id) override;
  int GetParentRecordId() override { return m_nParentRecordId; }
  void SetParentRecordId(int recordId) override;
  BYTE IsActive() override { return m_bActive; }
  void SetActive(int active) override;
  void GetDesignation(KyrStringW& out) override { out = m_strDesignation; }
  void SetDesignation(const WCHAR* text, bool updateParent, bool updateFormat) override;
  void GetName(KyrStringW& out) override { out = m_strName; }
  void SetName(const WCHAR* text, bool updateParent, bool updateFormat) override;
  void GetFormat(KyrStringW& out) override { out = m_strFormat; }
  void SetFormat(const WCHAR* text, bool updateParent, bool updateFormat) override;
  int GetCount() override { return m_nCount; }
  void SetCount(int count, bool updateParent) override;
  void GetMainFormatId(kyrWorkID& out) override { out = m_mainFormatId; }
  int SetMainFormatId(const kyrWorkID& id, bool synchronise, int flags) override;
  double GetMass() override { return m_dMass; }
  void SetMass(double mass, bool updateParent) override;
  void GetRecordFormatId(kyrWorkID& out, int recordId) override;
  void SetRecordFormatId(int recordId, const kyrWorkID& id, bool synchronise) override;
  void PullFromParentRecord() override;
  void RefreshFromFormats() override;
  void ReadFromFormat(int key) override;
  void WriteToFormat(int key) override;
  HRESULT RemoveChildOfRecord(int recordId) override;
  HRESULT CreateChildForRecord(int recordId) override;
  HRESULT OnRecordFieldChanged(int recordId, int fieldId, int flags) override;

  // The record formats, for printing and tests.
  const KyrMap<int, kyrWorkID>& RecordFormats() const { return m_recordFormats; }

private:
  // The host record of the entity (with a reference), or null while it is in no document.
  IKyHostRecord* HostRecord();
  // The parent entity and the parent record id when both are set; null otherwise.
  IKySpecificationObject* ParentEntity();
  // Sets a field of the parent record; nothing without a parent, a record or a specification.
  void SetParentField(int fieldId, KYRVariant value);
  // The child entity whose parent record is recordId, with a reference; null when none.
  IKySpecificationObject* FindChildOfRecord(int recordId);
  // Removes the link from the format to this entity when the format reports one.
  void UnlinkFormat(const kyrWorkID& formatId);
  void LinkFormat(const kyrWorkID& formatId);
  // Writes the header to the format or reads it from it, as parameter 5061 says.
  void SynchroniseWithFormat(int key);

  CSpecification* m_pSpecification;
  kyrWorkID m_parentId;
  int m_nParentRecordId;
  BYTE m_bActive;
  KyrStringW m_strDesignation;
  KyrStringW m_strName;
  KyrStringW m_strFormat;
  int m_nCount;
  kyrWorkID m_mainFormatId;
  double m_dMass;
  KyrMap<int, kyrWorkID> m_recordFormats;
  kyrWorkID m_workId; // what getWorkId last answered
};

// The class factory registered for "SpcEntity": answers 0, with a null object when none could be
// made.
HRESULT CreateSpcEntityObject(IUnknown** out);
// Registers "SpcEntity" with the host's object manager.
void RegisterSpcEntityClass();

// The text with a trailing "СБ" (and the blanks before it) removed, as the parent record shows a
// designation; the whole text when "СБ" does not end it or is all of it.
KyrStringW DesignationWithoutAssemblySuffix(const KyrStringW& text);
