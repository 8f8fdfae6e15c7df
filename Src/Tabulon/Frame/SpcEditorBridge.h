// What the specification editor is handed: the selection, the reactor through which it asks the
// plug-in to act in the drawing, and the call that binds the editor by name and runs it.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

class CSpecification;
class CRecord;
class ISpcBase;

// What the editor opens on and how. The editor writes it: the edit flag goes to 0 after the first
// run of the position editor, and the object is emptied when the full editor opens.
struct SpcSelection {
  KYRVariant owner;        // the leader or drawing object whose positions are edited, or empty
  int nEditFlag = 0;       // the leader was just placed (its link's duplicates go first)
  int bDrafting = 0;       // the host type is exactly the drafting host's: "Add standard parts" may pick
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
  // Shows the next drawing object of the record: -1 without a record, -2 without a
  // specification, else 0.
  virtual int FindInDrawing(CSpecification* /*specification*/, CRecord* /*record*/) { return -1; }
  virtual int Request5() { return -1; }
  // Writes the specification back into the drawing; always -1.
  virtual int Refresh(CSpecification* /*specification*/) { return -1; }
  virtual int Request7() { return -1; }
  // -1 without a specification, 0 when standard parts were picked, -2 when none were.
  virtual int PickStandardParts(CSpecification* /*specification*/, SpcSelection* /*selection*/) { return -1; }
  virtual int Request9() { return -1; }
};

// The plug-in's reactor: it picks a leader or places a new one, picks standard parts, shows a
// record's objects one after the other and writes the specification back to the drawing.
class CSpcDlgReactor : public ISpcDlgReactor {
public:
  DECLARE_KYRMEM_OPERATORS()

  // createNew 1 places a new leader (or picks one under the cursor) and writes a new one into
  // the specification; otherwise the user picks one leader of the drawing.
  int PickLeader(ISpcBase* specification, int recordId, KYRVariant& leaderId, int createNew) override;
  // Each call shows the record's next object: its model objects (a 3D specification with a
  // part-list key) first, then its drawing objects, then from the start again.
  int FindInDrawing(CSpecification* specification, CRecord* record) override;
  int Refresh(CSpecification* specification) override;
  int PickStandardParts(CSpecification* specification, SpcSelection* selection) override;

  kyrWorkID m_leaderId;
  kyrWorkID m_pickedId;
  kyrWorkID m_last2DObject; // the drawing object shown last
  kyrWorkID m_last3DObject; // the model object shown last
};

// The plug-in's table from record ids to the key text of the part-list row that made the record:
// filled by the part-list update, emptied when an editor run ends.
namespace PartListRowKeys {
bool Contains(int recordId);
// The key text of the record's row; empty when none.
KyrStringW Lookup(int recordId);
void Set(int recordId, const KyrStringW& key);
void Clear();
} // namespace PartListRowKeys

// For the host's session: a request of one session-wide editor run's reactor (4 FindInDrawing on
// the record, 6 Refresh, 8 PickStandardParts with the owner as the selection's); 0 ends the run
// (the reactor goes, and the part-list row keys with it).
extern "C" __declspec(dllexport) int SpcDlgReactorRequest(int request, ISpcBase* specification, int recordId,
                                                          const KYRVariant* owner);

// A new reactor with one reference; null without memory.
CSpcDlgReactor* CreateSpcDlgReactor();

// The editor export: 1 when the user confirmed the editor.
using EditTabulonProc = int (*)(CSpecification* specification, SpcSelection* selection, ISpcDlgReactor* reactor);

// Runs the editor export "EditTabulon" of the plug-in library: 0 when confirmed, -2 when left
// otherwise, -1 (after the message "Tabulon.dll can't be loaded.") when it cannot be reached.
int OpenSpecificationEditor(CSpecification* specification, SpcSelection* selection, CSpcDlgReactor* reactor,
                            HINSTANCE module);
