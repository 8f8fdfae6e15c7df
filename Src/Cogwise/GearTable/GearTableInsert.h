// The monitor that moves a gear parameter table with the cursor while the user places
// it in the drawing. It lives on the stack of the table insertion for the duration of
// the placement prompt.
#pragma once

#include <KYRTypes.h>
#include <KyTableEntity.h>
#include <KyrPtr.h>

struct PickResult;

class CGearTableInsert : public IUniEntMonitorSink {
public:
  CGearTableInsert() = default;
  ~CGearTableInsert() = default;
  CGearTableInsert(const CGearTableInsert&) = delete;
  CGearTableInsert& operator=(const CGearTableInsert&) = delete;

  // Holds the table's IKyTableEntity (with a reference); null when the object offers none.
  void setTable(IUnknown* table) { m_pTable = table; }
  // Gives back the held table when the placement ends.
  void releaseTable() { m_pTable.Release(); }

  // The host's cursor-move notification (slot 0, OnMonitorInput) is onCursorMove with
  // the host's current pick; the accept byte is left as the host set it. The other
  // seven slots keep the defaults.
  void OnMonitorInput(PickResult* pPick, BYTE* pbDraw) override;
  // Moves the table so that its right edge follows the cursor, then redraws it. Nothing
  // happens without a table.
  void onCursorMove(const PickResult& input);

private:
  MComQIPtr<IKyTableEntity, &IID_IKyTableEntity> m_pTable;
};
