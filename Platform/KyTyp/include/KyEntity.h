// IKyEntity: the host's interface of an object that lives in a drawing, with the
// default bodies that every entity of the plug-ins inherits. A plug-in entity overrides
// what it supports; the rest answers E_NOTIMPL, a neutral value, or goes to the host's
// entity base or to the entity's owner.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyEntityCompanion.h>
#include <KyrEntityGeometry.h>
#include <KyGraphicsObject.h>
#include <KyrPtr.h>
#include <kyrtempl.h>

class KyGeMatrix3d;
class KyGePoint3d;
class KyGeVector3d;
template <class KEY, class ARG_KEY> class KyrHashsetEx;
struct IKyDrawTarget;
struct IKyrGraphics;
struct IKyrStream;
struct kyrPropertyInfo;

// {00000005-0001-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyEntity = {0x00000005, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// IKyObject is a virtual base, so an entity has an IKyObject part and an IKyEntity
// part with tables of their own. The IKyEntity part's operations are declared first,
// in the host's order; the bodies this part gives the IKyObject part follow them.
// Operations marked "base" are the host's entity base: this library defines them
// (src/KyEntityBase.cpp, which records each call: KyEntityBaseCalls.h) and exports the class
// with its type information.
class __attribute__((visibility("default"))) IKyEntity : public virtual IKyObject {
public:
  // Guard bit of the flag word: set while a query is delegated to the owner, so that an
  // owner asking the entity back ends the round instead of recursing.
  static constexpr DWORD kQueryGuard = 0x40;
  // Bit of the state word that isStateBit200 reports.
  static constexpr DWORD kStateBit200 = 0x200;

  IKyEntity() : m_pOwner(nullptr), m_pStateWord(nullptr), m_dwFlags(0) {
    addInterface(IID_IKyEntity, static_cast<IKyEntity*>(this));
  }

  // ---- The IKyEntity part, in the host's order ----

  // The entity's kind: each entity interface answers its own constant.
  virtual const GUID& getKindId() = 0;
  // Base: opens the entity for writing before a change (0: opened).
  virtual HRESULT writeEnabled(DWORD dwMode);
  virtual HRESULT updateGeometry(IKyrGraphics* /*pGraphics*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp3() { return E_NOTIMPL; }
  virtual HRESULT SaveData(IKyrStream* pStream) = 0;
  virtual HRESULT LoadData(IKyrStream* pStream, DWORD dwFlags) = 0;
  // Draws the entity on the target.
  virtual HRESULT draw(IKyDrawTarget* /*pTarget*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp7() { return E_NOTIMPL; }
  virtual HRESULT transformBy(const KyGeMatrix3d& /*xform*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp9() { return E_NOTIMPL; }
  // Base.
  virtual HRESULT onEdit(const KyGePoint3d& pickPoint, long nFlags);
  virtual HRESULT _entityOp11() { return E_NOTIMPL; }
  virtual HRESULT _entityOp12() { return E_NOTIMPL; }
  virtual HRESULT _entityOp13() { return E_NOTIMPL; }
  virtual HRESULT _entityOp14() { return E_NOTIMPL; }
  virtual HRESULT _entityOp15() { return E_NOTIMPL; }
  virtual HRESULT onObjectEvent(IKyObject* /*pObject*/, int /*nCode*/) { return E_NOTIMPL; }
  virtual HRESULT onNotify(int /*nCode*/, LONG_PTR /*lParam1*/, LONG_PTR /*lParam2*/) { return E_NOTIMPL; }
  virtual HRESULT onNotifyCode(int /*nCode*/) { return E_NOTIMPL; }
  // Places or edits the entity interactively; the flags are the entity's own.
  virtual HRESULT EditInteractive(int /*nFlags*/) { return E_NOTIMPL; }
  // The host pasted a copy of the entity (code 1), once the copy is in its document.
  virtual HRESULT OnCopied(int /*nCode*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp21() { return E_NOTIMPL; }
  virtual HRESULT getGripPoints(KyrArray<KyGePoint3d, const KyGePoint3d&>& /*points*/, bool /*bFlag*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT _entityOp23() { return E_NOTIMPL; }
  virtual HRESULT moveGripPointsAt(const KyrIntArray& /*indices*/, const KyGeVector3d& /*offset*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp25() { return E_NOTIMPL; }
  virtual HRESULT _entityOp26() { return E_NOTIMPL; }
  // Empties the list (no elements, block given back), then answers E_NOTIMPL.
  virtual HRESULT getPropertyNames(KyrArray<KyrStringW, const WCHAR*>& names, DWORD* /*pdwFlags*/) {
    names.RemoveAll();
    return E_NOTIMPL;
  }
  // Leaves the value empty, then answers E_NOTIMPL.
  virtual HRESULT GetProperty(const WCHAR* /*pszName*/, KYRVariant& value) {
    value.SetType(KYRVT_EMPTY);
    return E_NOTIMPL;
  }
  virtual HRESULT SetProperty(const WCHAR* /*pszName*/, const KYRVariant& /*value*/) { return E_NOTIMPL; }
  virtual HRESULT getPropertyInfo(const WCHAR* /*pszName*/, kyrPropertyInfo* /*pInfo*/) { return E_NOTIMPL; }
  virtual HRESULT _entityOp31() { return E_NOTIMPL; }
  // Passed unchanged to the owner's ownerRequestA; 0 without an owner.
  virtual int ownerRequestA(int nCode, LONG_PTR lParam1, LONG_PTR lParam2) {
    return m_pOwner ? m_pOwner->ownerRequestA(nCode, lParam1, lParam2) : 0;
  }
  // Size 0 with the block kept, then E_NOTIMPL.
  virtual HRESULT getParameterIds(KyrIntArray& ids, DWORD* /*pdwFlags*/) {
    ids.SetSize(0);
    return E_NOTIMPL;
  }
  // Passed unchanged to the owner's ownerRequestB; 1 without an owner.
  virtual int ownerRequestB(int nCode, LONG_PTR lParam1, LONG_PTR lParam2) {
    return m_pOwner ? m_pOwner->ownerRequestB(nCode, lParam1, lParam2) : 1;
  }
  // Sets *pnFlags to 0 even though it answers E_NOTIMPL.
  virtual HRESULT getIndexedPropertyName(UINT /*nIndex*/, KyrStringW& /*name*/, int* pnFlags) {
    if (pnFlags)
      *pnFlags = 0;
    return E_NOTIMPL;
  }
  // The two factors live in the owner's graphics object; without an owner, or when
  // the owner has none, setting does nothing and the getters answer 1.0.
  virtual void setOwnerFactorA(double value) {
    OwnerGraphics graphics = QueryOwnerGraphics();
    if (graphics)
      graphics->setFactorA(value);
  }
  virtual double getOwnerFactorA() {
    OwnerGraphics graphics = QueryOwnerGraphics();
    return graphics ? graphics->getFactorA() : 1.0;
  }
  virtual void setOwnerFactorB(double value) {
    OwnerGraphics graphics = QueryOwnerGraphics();
    if (graphics)
      graphics->setFactorB(value);
  }
  virtual double getOwnerFactorB() {
    OwnerGraphics graphics = QueryOwnerGraphics();
    return graphics ? graphics->getFactorB() : 1.0;
  }
  virtual HRESULT _entityOp40() { return E_NOTIMPL; }
  virtual HRESULT _entityOp41() { return E_NOTIMPL; }
  virtual int _entityOp42() { return 0; }
  virtual HRESULT _entityOp43() { return E_NOTIMPL; }
  virtual HRESULT _entityOp44() { return E_NOTIMPL; }
  virtual HRESULT _entityOp45() { return E_NOTIMPL; }
  // An entity without a state word has no bit set.
  virtual bool isStateBit200() { return m_pStateWord && (*m_pStateWord & kStateBit200) != 0; }
  virtual bool _entityOp47() { return true; }
  virtual bool refersToName(const WCHAR* /*pszName*/, int /*nKind*/, LONG_PTR /*lParam*/) { return false; }
  virtual HRESULT renameReference(const WCHAR* /*pszOldName*/, const WCHAR* /*pszNewName*/, int /*nKind*/) {
    return E_NOTIMPL;
  }
  // Base: the dependency queries.
  virtual HRESULT getDependsOn(kyrWorkIDArray& ids);
  virtual HRESULT getAllDependsOn(KyrHashsetEx<kyrWorkID, const kyrWorkID&>& ids);
  virtual bool doesDependOn(const kyrWorkID& id);
  virtual bool doesDependOn(const kyrWorkIDArray& ids);
  virtual HRESULT getDependent(kyrWorkIDArray& ids);
  virtual HRESULT getAllDependent(KyrHashsetEx<kyrWorkID, const kyrWorkID&>& ids);
  virtual HRESULT getCriticalDependsOn(kyrWorkIDArray& ids);
  virtual HRESULT getCriticalAllDependsOn(kyrWorkIDArray& ids);
  virtual HRESULT _entityOp58() { return E_NOTIMPL; }
  virtual HRESULT _entityOp59() { return E_NOTIMPL; }
  virtual bool _entityOp60() { return true; }

  // ---- The bodies of the IKyObject part ----

  // The IKyObject body first; then the IKyEntity id (the entity part, one reference
  // added); then, for an entity with an owner, the owner's answer. The owner is asked
  // only while neither its flag word nor the entity's has the guard bit; the entity
  // holds the bit during the owner's query. An exception of the owner's query counts
  // as E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (IKyObject::QueryInterface(iid, out) == S_OK)
      return S_OK;
    if (iid == IID_IKyEntity) {
      *out = static_cast<IKyEntity*>(this);
      AddRef();
      return S_OK;
    }
    if (m_pOwner && !(m_pOwner->m_dwFlags & kQueryGuard) && !(m_dwFlags & kQueryGuard)) {
      m_dwFlags |= kQueryGuard;
      HRESULT hr;
      try {
        hr = m_pOwner->QueryInterface(iid, out);
      } catch (...) {
        hr = E_NOINTERFACE;
        *out = nullptr;
      }
      m_dwFlags &= ~kQueryGuard;
      if (hr == S_OK)
        return S_OK;
    }
    return E_NOINTERFACE;
  }
  // The owner's work id; else the id the entity has in its document (through the companion);
  // the null id for neither.
  const kyrWorkID& getWorkId() override {
    if (m_pOwner)
      return m_pOwner->getWorkId();
    return m_pCompanion ? m_pCompanion->getObjectId() : gNullWorkId;
  }
  // The host's companion object of the entity in its document, null while it lies in none.
  IKyEntityCompanion* getCompanion() const { return m_pCompanion; }
  // Host only: set when the entity enters a document, cleared (null) before it leaves it; the
  // host keeps the companion alive in between.
  void _setCompanion(IKyEntityCompanion* companion) { m_pCompanion = companion; }
  // What the host draws for the entity: the entity fills it, the host only reads it.
  const kyrGeomEntArray& getDisplayedGeometry() const { return m_displayedGeometry; }
  HRESULT _onResetGrpPtrs() override;                 // base
  HRESULT _onAppendGrpObjPtrs(void* pGroup) override; // base
  bool isKindOf(REFIID iid) override;                 // base
  void invalidate() override;                         // base

protected:
  // The host object that carries the entity in the drawing; null for an entity that
  // stands alone. The host sets it when it places the entity.
  IKyEntity* m_pOwner;
  // The entity's state word (host's), or null.
  DWORD* m_pStateWord;
  // The entity's flag word; bit kQueryGuard belongs to QueryInterface.
  DWORD m_dwFlags;
  // The host's companion (no reference held; see _setCompanion).
  IKyEntityCompanion* m_pCompanion = nullptr;
  // The displayed geometry (getDisplayedGeometry); empty until the entity sets it.
  kyrGeomEntArray m_displayedGeometry;

private:
  typedef MComQIPtr<IKyGraphicsObject, &IID_IKyGraphicsObject> OwnerGraphics;
  OwnerGraphics QueryOwnerGraphics() { return m_pOwner ? OwnerGraphics(m_pOwner) : OwnerGraphics(); }
};
