// The plug-in's host event sink: keeps specifications in step with the position leaders of a
// drawing as leaders are added, leave, or are pasted, converts each document the host opens, and
// refreshes every specification entity when two host parameters change.
#pragma once

#include <KYRTypes.h>
#include <kyrWorkID.h>

class CKyEventsSink : public IKyEventsSink {
public:
  CKyEventsSink() = default;
  CKyEventsSink(const CKyEventsSink&) = delete;
  CKyEventsSink& operator=(const CKyEventsSink&) = delete;

  HRESULT OnEntityEvent(IKyObject* object, LONG_PTR event, LONG_PTR param) override;
  HRESULT OnObjectAppended(const kyrWorkID& id) override;
  HRESULT OnObjectModified(const kyrWorkID& id) override;
  HRESULT OnHostEvent(int code, LONG_PTR param1, LONG_PTR param2) override;
  HRESULT OnParamChanged(IKyObject* source, const int& parameter, const KYRVariant& value) override;

  // An erased document is converted again when it comes back, and the platform imports of its
  // assemblies are forgotten. 0.
  HRESULT OnObjectErased(IKyObject* object);
  // A leader appended to the active document in the native mode joins its specification. 0.
  HRESULT OnObjectAdded(const kyrWorkID& id);
  // A leader that leaves its document (reported without the state bit 0x10) takes its records
  // out of its entity's specification unless other objects still link them: 0 when handled, 1
  // otherwise. An ordinary change of a leader that stays is not handled.
  HRESULT DetachLeader(const kyrWorkID& id);
  // Code 13: the pasted leaders of the active document join a specification; code 0: the opened
  // document is converted. 0.
  HRESULT OnCopyPaste(int code);

protected:
  ~CKyEventsSink() = default;
};

// The global sink: registered by KYRInit and removed by KYRUnInit on host kind 1 (the host holds a
// sink once, however often it is added). Both answer the host's result.
HRESULT RegisterEventsSink();
HRESULT UnregisterEventsSink();
