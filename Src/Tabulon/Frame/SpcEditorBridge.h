// What the specification editor is handed: the selection, the reactor through which it asks the
// plug-in to act in the drawing, and the call that binds the editor by name and runs it.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

class CSpecification;
class ISpcBase;

// What the editor opens on and how.
struct SpcSelection {
  KYRVariant owner;        // the object the editor opens on, or empty
  int nEditFlag = 0;       // the caller's edit flag (0 or 1)
  int bDrafting = 0;       // the host type is exactly the drafting host's
  KyrArray<int> recordIds; // records to select
};

// The editor's way back into the drawing. The base answers -1 to all nine requests.
class ISpcDlgReactor : public IMObject {
public:
  // 0 when a leader was picked or placed (leaderId is then its work id), -1 otherwise.
  virtual int PickLeader(ISpcBase* /*specification*/, int /*recordId*/, KYRVariant& /*leaderId*/, int /*createNew*/) {
    return -1;
  }
  virtual int Request2() { return -1; }
  virtual int Request3() { return -1; }
  virtual int AddPickedObject() { return -1; }
  virtual int Request5() { return -1; }
  virtual int Refresh() { return -1; }
  virtual int Request7() { return -1; }
  virtual int PickStandardParts() { return -1; }
  virtual int Request9() { return -1; }
};

// The plug-in's reactor. It picks a leader or places a new one; the other three requests it
// takes belong to the editor, which does not exist yet: until then they answer -1 like the others.
class CSpcDlgReactor : public ISpcDlgReactor {
public:
  DECLARE_KYRMEM_OPERATORS()

  // createNew 1 places a new leader (or picks one under the cursor) and writes a new one into
  // the specification; otherwise the user picks one leader of the drawing.
  int PickLeader(ISpcBase* specification, int recordId, KYRVariant& leaderId, int createNew) override;

  kyrWorkID m_leaderId;
  kyrWorkID m_pickedId;
};

// A new reactor with one reference; null without memory.
CSpcDlgReactor* CreateSpcDlgReactor();

// The editor export: 1 when the user confirmed the editor.
using EditTabulonProc = int (*)(CSpecification* specification, const SpcSelection* selection, ISpcDlgReactor* reactor);

// Runs the editor export "EditTabulon" of the plug-in library: 0 when confirmed, -2 when left
// otherwise, -1 (after the message "Tabulon.dll can't be loaded.") when it cannot be reached.
int OpenSpecificationEditor(CSpecification* specification, const SpcSelection* selection, CSpcDlgReactor* reactor,
                            HINSTANCE module);

// The plug-in library: the one already in the process, else the one in the folder of module
// (loaded by its full path). Never a library found by its bare name or in the current folder.
HMODULE FindTabulonLibrary(HINSTANCE module);
