// What the specification editor and the position editor share: error lines, tool tips of the
// child controls and the tool-bar buttons, the system beep switched off while a dialog is open,
// the host's modal state, and the specification's owner entity that hears of record changes.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

class CSpecification;
class IKySpecificationObject;

namespace spc_editor {

// An error line of the debug monitor (no code).
void ErrorLine(const WCHAR* text);

// One tool per child window with an id other than -1 whose id names a string (at most 254
// characters); false when the tip control cannot be made.
bool AddChildTools(CWnd& dialog, CToolTipCtrl& tip);
// Answers a tool-tip request (TTN_NEEDTEXTW, idFrom the command) with the string of that id.
BOOL ToolTipText(NMHDR* header);

// The system beep: switched off while a dialog is open, and back as it was on every way out.
class BeepOff {
public:
  BeepOff() = default;
  ~BeepOff() { Restore(); }
  BeepOff(const BeepOff&) = delete;
  BeepOff& operator=(const BeepOff&) = delete;
  void SwitchOff();
  void Restore();

private:
  BOOL m_saved = TRUE;
  bool m_off = false;
};

// The host's modal state: left only when entered, and at the latest when the dialog object goes.
class HostModalState {
public:
  HostModalState() = default;
  ~HostModalState() { Leave(); }
  HostModalState(const HostModalState&) = delete;
  HostModalState& operator=(const HostModalState&) = delete;
  void Enter();
  void Leave();
  bool Entered() const { return m_entered; }

private:
  bool m_entered = false;
};

// The specification entity that owns the specification, with a reference; null when the owner is
// no specification entity.
IKySpecificationObject* OwnerEntity(CSpecification* specification);
// Whether the record lies in the assembly partition (its Partition text names partition 2).
bool IsAssemblyRecord(CSpecification* specification, int recordId);
// The host flag word; 0 without a host.
DWORD HostFlags();

} // namespace spc_editor
