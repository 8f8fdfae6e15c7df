#include "GearTable/GearTableInsert.h"

#include <KyHostRecords.h>
#include <KyrGeometry.h>

static_assert(sizeof(CGearTableInsert) == 2 * sizeof(void*), "the operation table and the held interface");

void CGearTableInsert::OnMonitorInput(PickResult* pPick, BYTE* /*pbDraw*/) {
  if (pPick)
    onCursorMove(*pPick);
}

void CGearTableInsert::onCursorMove(const PickResult& input) {
  if (!m_pTable)
    return;
  // The host's tables are asked for their widths from the last column to the first.
  double width = 0.0;
  for (int column = m_pTable->getColumnCount() - 1; column >= 0; --column)
    width += m_pTable->getColumnWidth(column);
  const double scale = m_pTable->getScale();
  // The pick's first point is the cursor; its z is not used.
  const KyGePoint3d point(input.m_pntPick.x - width * scale, input.m_pntPick.y, 0.0);
  m_pTable->setPosition(0, point);
  m_pTable->refresh();
}
