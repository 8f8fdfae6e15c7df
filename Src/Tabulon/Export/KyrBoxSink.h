// The box sink: while the user drags from a first corner, a host preview follows the cursor with
// the rectangle through both corners, or with the axis-parallel line along the longer side.
// "PosAlign" drags its line or rectangle with it, the drawing-table export its sheet area.
#pragma once

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrPtr.h>

class KyrBoxSink : public IUniEntMonitorSink {
public:
  KyrBoxSink() = default;
  ~KyrBoxSink();
  KyrBoxSink(const KyrBoxSink&) = delete;
  KyrBoxSink& operator=(const KyrBoxSink&) = delete;

  // A new host input with this sink registered (empty without one); a preview over the active
  // document's view when there is one. Starts inactive, drawing a rectangle.
  void StartMonitor(MObjPtr<IEntityMonitor>& input);
  void OnMonitorInput(PickResult* pick, BYTE* draw) override;

  BYTE m_bActive = 0; // the preview follows the cursor
  KyGePoint3d m_first;
  KyGePoint3d m_second;
  MObjPtr<IKyPreview> m_preview;
  int m_bRectangle = 1; // 0: an axis-parallel line from the first corner
};
