// Small shared types of the plug-ins: the light reference-counted base of their own
// objects, the command object, the host's event-sink and input-monitor interfaces,
// the host's object interface with its default bodies, and the queued-notification
// reactor. The slot orders below are the host's: it calls these objects through
// their tables of operations, so virtual operations are declared in that order.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <KyCore.h>
#include <KyrAlloc.h>
#include <KyrObjectCore.h>

class KYRVariant;
struct PickResult;

// The module's null work id: 16 zero bytes, sub-identifier -1. It is the work id of an
// object that has no owner. Each module keeps its own.
KYR_MODULE_LOCAL inline const kyrWorkID gNullWorkId = [] {
  kyrWorkID id{};
  id.id = GUID{};
  id.subId = -1;
  return id;
}();

// The light reference-counted base of the plug-ins' own objects. The count follows
// the interface pointer and starts at 1, held by the creator. addRef and release count
// through the core library; release destroys the object through its virtual destructor
// when the count reaches 0.
class KYCORE_API IMObject {
public:
  DECLARE_KYRMEM_OPERATORS()

  IMObject() noexcept : m_nRefCount(1) {}
  virtual ~IMObject() {}
  // Returns the new count.
  virtual LONG addRef() { return KyrObjectAddRef(&m_nRefCount); }
  // Returns the new count; 0 means the object is gone.
  virtual LONG release() {
    const LONG count = KyrObjectRelease(&m_nRefCount);
    if (count == 0)
      delete this;
    return count;
  }

protected:
  LONG m_nRefCount;
};

// ---------------------------------------------------------------------------------
// The command object

// A command's handler: called with the host's argument of the run.
typedef void (*kyrCmdHandler)(KYRVariant* pArg);

// What the host takes when a command is registered. A plug-in builds a temporary one
// with handler, name and flags and hands it to IKyContext::addCommand, which copies
// what it needs. Command classes that do their work in Execute pass a null handler;
// one that must hide or disable its command overrides IsEnabled.
class kyrCmd {
public:
  DECLARE_KYRMEM_OPERATORS()

  kyrCmd(kyrCmdHandler handler, const WCHAR* name, DWORD flags) {
    m_pHandler = handler;
    m_strName = name;
    m_strNameCopy = m_strName;
    m_dwFlags = flags;
    m_nState = -1;
  }
  // The strings go in reverse order, the fifth first.
  virtual ~kyrCmd() {}

  // With a handler: calls it with the argument and answers 0, whatever it did.
  virtual HRESULT Execute(KYRVariant* pArg) {
    if (!m_pHandler)
      return E_NOTIMPL;
    m_pHandler(pArg);
    return S_OK;
  }
  virtual bool QueryFlag() { return false; }
  virtual bool IsEnabled() { return true; }

  // Read by the host, in this order; the plug-ins only set them.
  KyrStringW m_strFirst;    // empty
  KyrStringW m_strNameCopy; // a copy of the command name
  KyrStringW m_strName;     // the command name
  KyrStringW m_strFourth;   // empty
  KyrStringW m_strFifth;    // empty
  DWORD m_dwFlags;          // as given to the constructor
  LONG m_nState;            // -1
  kyrCmdHandler m_pHandler; // null for classes that override Execute
};
static_assert(sizeof(kyrCmd) == 64, "table pointer, five strings, flags, state and handler");

// ---------------------------------------------------------------------------------
// The host's object interface

// {00000001-0001-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyObject = {0x00000001, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The host's object interface. The core library keeps the reference count and the
// interface table of the operations marked "core"; the operations without a body of
// their own answer E_NOTIMPL. A plug-in class overrides what it supports. Its constructor runs
// after the core library's, and each interface constructor enters its own id with
// addInterface. Objects are created with the class-scope new below and end when
// Release brings the count to 0.
class KYCORE_API IKyObject : public IUnknown {
public:
  DECLARE_KYRMEM_OPERATORS()

  // Core: count 1 (the creator's), the table holding IKyObject's id.
  IKyObject() : m_nRefCount(1), m_interfaces{nullptr, 0, 0} { addInterface(IID_IKyObject, this); }
  IKyObject(const IKyObject&) = delete;
  IKyObject& operator=(const IKyObject&) = delete;

  // IKyObject's id or IUnknown's: the object with one reference added. An interface
  // declared on top of IKyObject answers its own id itself and passes other ids here.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IKyObject || iid == IID_IUnknown) {
      *out = static_cast<IKyObject*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(KyrObjectAddRef(&m_nRefCount)); } // core
  // Core: deletes the object at 0.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = KyrObjectRelease(&m_nRefCount);
    if (count == 0)
      delete this;
    return static_cast<ULONG>(count);
  }
  // The id of the interface that declares the object's class.
  virtual const IID& getClassId() { return IID_IKyObject; }
  virtual HRESULT _onResetGrpPtrs() { return E_NOTIMPL; }
  virtual HRESULT _onAppendGrpObjPtrs(void* /*pGroup*/) { return E_NOTIMPL; }
  virtual HRESULT _coreOp6() { return E_NOTIMPL; }  // core
  virtual HRESULT _coreOp7() { return E_NOTIMPL; }  // core
  virtual HRESULT _coreOp8() { return E_NOTIMPL; }  // core
  virtual HRESULT _coreOp9() { return E_NOTIMPL; }  // core
  virtual HRESULT _coreOp10() { return E_NOTIMPL; } // core
  virtual HRESULT _coreOp11() { return E_NOTIMPL; } // core
  virtual const kyrWorkID& getWorkId() { return gNullWorkId; }
  // Core: iid is in the interface table.
  virtual bool isKindOf(REFIID iid) { return KyrInterfaceTableHas(&m_interfaces, iid); }
  virtual HRESULT _coreOp14() { return E_NOTIMPL; }              // core
  virtual void invalidate() {}                                   // core
  virtual ~IKyObject() { KyrInterfaceTableFree(&m_interfaces); } // core: frees the interface table

  // Core: enters an interface of the object (its id and its place in the object).
  HRESULT addInterface(REFIID iid, void* pInterface) {
    return KyrInterfaceTableEnter(&m_interfaces, iid,
                                  reinterpret_cast<BYTE*>(pInterface) - reinterpret_cast<BYTE*>(this));
  }

private:
  LONG m_nRefCount;
  KyrInterfaceTable m_interfaces;
};

// ---------------------------------------------------------------------------------
// Event sinks

// The host's event sink. Every event answers E_NOTIMPL (nothing handled) unless a sink
// overrides it; the parameters of the events no sink overrides are not used.
class IKyEventsSink {
public:
  IKyEventsSink() noexcept : m_bValid(true) {}

  virtual LONG QueryState() { return 1; } // slot 0
  virtual HRESULT _sinkOp1() { return E_NOTIMPL; }
  virtual HRESULT OnEntityEvent(IKyObject* /*pObject*/, LONG_PTR /*nEvent*/, LONG_PTR /*lParam*/) { return E_NOTIMPL; }
  virtual HRESULT _sinkOp3() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp4() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp5() { return E_NOTIMPL; }
  virtual HRESULT OnHostCommand(const WCHAR* /*pszCommand*/, int /*nFlag*/) { return E_NOTIMPL; }
  virtual HRESULT _sinkOp7() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp8() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp9() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp10() { return E_NOTIMPL; }
  virtual HRESULT OnObjectAppended(const kyrWorkID& /*id*/) { return E_NOTIMPL; }
  virtual HRESULT _sinkOp12() { return E_NOTIMPL; }
  virtual HRESULT OnObjectModified(const kyrWorkID& /*id*/) { return E_NOTIMPL; }
  virtual HRESULT _sinkOp14() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp15() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp16() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp17() { return E_NOTIMPL; }
  virtual HRESULT OnHostEvent(int /*nCode*/, LONG_PTR /*lParam1*/, LONG_PTR /*lParam2*/) { return E_NOTIMPL; }
  virtual HRESULT _sinkOp19() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp20() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp21() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp22() { return E_NOTIMPL; }
  // The host passes the parameter as a key whose first field is the parameter id.
  virtual HRESULT OnParamChanging(IKyObject* /*pSource*/, const int& /*nParamKey*/, DWORD /*dwFlags*/,
                                  HRESULT* /*pResult*/, const KYRVariant& /*newValue*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT OnParamChanged(IKyObject* /*pSource*/, const int& /*nParamKey*/, const KYRVariant& /*value*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT _sinkOp25() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp26() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp27() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp28() { return E_NOTIMPL; }
  virtual HRESULT _sinkOp29() { return E_NOTIMPL; }

protected:
  ~IKyEventsSink() = default; // the sink's owner ends it, never the host

  bool m_bValid; // true; the host's
};

// The host's input-monitor sink: the host calls it while an input of IEntityMonitor
// runs. The defaults handle nothing and accept every point and object.
class IUniEntMonitorSink {
public:
  IUniEntMonitorSink() noexcept = default;

  // Every cursor move: the host's current pick and a byte the sink may set.
  virtual void OnMonitorInput(PickResult* /*pPick*/, BYTE* /*pbDraw*/) {}
  virtual void OnMonitorIdle() {}
  // A keyword (its id) or a typed text (id -1); true when handled.
  virtual bool OnMonitorCommand(int /*nKeywordId*/, const WCHAR* /*pszText*/) { return false; }
  virtual LONG QueryValue() { return 0; }
  virtual HRESULT QueryObject() { return E_NOTIMPL; }
  virtual void OnMonitorEnd() {}
  virtual bool AcceptPoint() { return true; }
  virtual bool AcceptObject() { return true; }

protected:
  ~IUniEntMonitorSink() = default; // the sink's owner ends it, never the host
};

// ---------------------------------------------------------------------------------
// Queued notifications

// The host's interface for queued notifications, on IMObject (its destructor, addRef
// and release come first). A reactor overrides OnNotification and what else it needs.
class IKyNotifyReactor : public IMObject {
public:
  IKyNotifyReactor() noexcept = default;

  virtual bool _notifyOp0(LONGLONG /*handle*/, BYTE* pbDone) {
    if (pbDone)
      *pbDone = 1;
    return true;
  }
  virtual bool OnNotification(LONGLONG /*handle*/) { return false; }
  virtual bool _notifyOp2(LONGLONG /*handle*/) { return false; }
  virtual bool _notifyOp3(LONGLONG /*handle*/) { return false; }
  virtual bool _notifyOp4(LONGLONG /*handle*/, int /*nCode*/, BYTE* pbDone) {
    if (pbDone)
      *pbDone = 1;
    return true;
  }
  virtual bool _notifyOp5(LONGLONG /*handle*/) { return false; }
  virtual bool _notifyOp6(LONGLONG /*handle*/) { return false; }
  virtual bool _notifyOp7(LONGLONG /*handle*/) { return false; }
};
