// IKySpecificationObject: the interface of the specification entity ("SpcEntity"), an object in a
// drawing that owns a specification and the header of the document it describes. Seen by the
// specification plug-in, which implements it, and by the host's session, which drives it.
#pragma once

#include <KyEntity.h>
#include <KYRVariant.h>
#include <KyrString.h>
#include <kyrWorkID.h>

class CLinkedFileManager;
class CSpecification;

// {54126939-D289-4148-91A6-9A04DA071315}: the class id of "SpcEntity" and this interface's id.
inline constexpr IID IID_IKySpecificationObject = {
    0x54126939, 0xD289, 0x4148, {0x91, 0xA6, 0x9A, 0x04, 0xDA, 0x07, 0x13, 0x15}};

// The operations in the order of the interface, after those of IKyEntity.
class IKySpecificationObject : public IKyEntity {
public:
  virtual HRESULT Edit(const KYRVariant& selection, int editFlag) = 0;
  virtual int UpdateFromDrawing(int mode) = 0;
  virtual int UpdateLinks(int mode) = 0;
  // The owned specification with a reference added; null without one.
  virtual CSpecification* GetSpecification() = 0;
  // A new manager on every call; the caller owns it.
  virtual CLinkedFileManager* CreateLinkedFileManager() = 0;
  virtual bool PickLeaderForRecord(int recordId) = 0;
  virtual HRESULT EraseWithLinked(bool withChildren) = 0;
  virtual kyrWorkID* GetParentId(kyrWorkID* out) = 0;
  virtual void SetParentId(const kyrWorkID& id) = 0;
  virtual int GetParentRecordId() = 0;
  virtual void SetParentRecordId(int recordId) = 0;
  virtual BYTE IsActive() = 0;
  virtual void SetActive(int active) = 0;
  virtual void GetDesignation(KyrStringW& out) = 0;
  virtual void SetDesignation(const WCHAR* text, bool updateParent, bool updateFormat) = 0;
  virtual void GetName(KyrStringW& out) = 0;
  virtual void SetName(const WCHAR* text, bool updateParent, bool updateFormat) = 0;
  virtual void GetFormat(KyrStringW& out) = 0;
  virtual void SetFormat(const WCHAR* text, bool updateParent, bool updateFormat) = 0;
  virtual int GetCount() = 0;
  virtual void SetCount(int count, bool updateParent) = 0;
  // The first drawing format of the chain that carries the entity's title block: the reference
  // the specification's owner answers.
  virtual void GetMainFormatId(kyrWorkID& out) = 0;
  virtual int SetMainFormatId(const kyrWorkID& id, bool synchronise, int flags) = 0;
  virtual double GetMass() = 0;
  virtual void SetMass(double mass, bool updateParent) = 0;
  virtual void GetRecordFormatId(kyrWorkID& out, int recordId) = 0;
  virtual void SetRecordFormatId(int recordId, const kyrWorkID& id, bool synchronise) = 0;
  virtual void PullFromParentRecord() = 0;
  // Reads the record formats and has the child entities read their main formats.
  virtual void RefreshFromFormats() = 0;
  virtual void ReadFromFormat(int key) = 0;
  virtual void WriteToFormat(int key) = 0;
  virtual HRESULT RemoveChildOfRecord(int recordId) = 0;
  // Told after a source was re-pointed: the record is now the entity's record of that id.
  virtual HRESULT CreateChildForRecord(int recordId) = 0;
  virtual HRESULT OnRecordFieldChanged(int recordId, int fieldId, int flags) = 0;
};
