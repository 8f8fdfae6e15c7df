/*
 * Finds the queued record of a message handle and shows it in one of two ways, chosen by its kind.
 * Diameter and position warnings go to the host's active view and object manager; long-path
 * warnings go through the running routing command to its route manager, where the flag is set just
 * for the redraw. A shown record stays queued, so its message can be selected again until the
 * queue is cleared.
 */
#include "RouteObj/RouteNotificationReactor.h"

#include "RouteObj/RouteManager.h"
#include "RouteObj/RoutingCommandAccess.h"

#include <KyManagers.h>

MObjPtr<KyRouteNotificationReactor> gRouteNotificationReactor;

namespace {

constexpr DWORD kMarked = 0xFA000000;
constexpr double kViewShare = 0.4;

// The flash flag on every segment of the list the route still has; the others are skipped.
void SetFlash(KyRouteManager& manager, const KyrIntArray& segments, bool on) {
  for (int i = 0; i < segments.GetSize(); ++i) {
    KyRouteSegment segment;
    if (!manager.GetSegment(segments[i], segment))
      continue;
    if (on)
      segment.m_dwFlags |= KYRROUTE_HIGHLIGHT;
    else
      segment.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_HIGHLIGHT);
    // The flag was changed in a local record, so it reaches the route through this write-back.
    manager.SetSegment(segments[i], segment);
  }
}

} // namespace

KyRouteNotificationReactor::~KyRouteNotificationReactor() { m_queue.RemoveAll(); }

void KyRouteNotificationReactor::QueueNotification(const RouteNotification& notification) { m_queue.Add(notification); }

void KyRouteNotificationReactor::ClearNotifications() { m_queue.RemoveAll(); }

bool KyRouteNotificationReactor::OnNotification(LONGLONG handle) {
  int found = -1;
  for (int i = 0; i < m_queue.GetSize() && found < 0; ++i)
    if (m_queue[i].m_llHandle == handle)
      found = i;
  if (found < 0)
    return true;
  // A copy: what the calls below do may change the queue.
  const RouteNotification record = m_queue[found];
  if (gpKyObjManager)
    gpKyObjManager->flushUpdates();
  if (record.m_dwKind == KYRROUTE_WARN_DIAMETER || record.m_dwKind == KYRROUTE_WARN_POSITION) {
    IKyDocument* document = nullptr;
    if (gpKyDocManager && SUCCEEDED(gpKyDocManager->getActiveDocument(&document)) && document) {
      IKyView* view = nullptr;
      if (SUCCEEDED(document->getActiveView(&view)) && view) {
        view->showObject(record.m_idObject, kViewShare);
        view->Release();
      }
      document->Release();
    }
    // Outside the document block, so the object is marked even when no active view was found.
    if (gpKyObjManager)
      gpKyObjManager->setObjectState(record.m_idObject, kMarked);
  } else if (record.m_dwKind == KYRROUTE_WARN_LONG_PATHS) {
    // A long-path record can outlive the command that queued it; with none running there is no
    // preview to flash.
    if (!gpActiveRoutingCommand)
      return true;
    const std::unique_ptr<RoutingCommandAccess> command = AccessRoutingCommand(*gpActiveRoutingCommand);
    if (!command)
      return true;
    KyRouteManager& manager = command->RouteManager();
    // Set before ShowAll and the preview update so that both work on flagged segments.
    SetFlash(manager, record.m_segments, true);
    manager.ShowAll(true);
    IKyPreview* preview = command->Preview();
    if (!preview)
      preview = manager.GetPreview();
    if (preview)
      preview->update(0, TRUE);
    // The preview keeps the segments as drawn with the flag until it is next rebuilt.
    SetFlash(manager, record.m_segments, false);
  }
  return true;
}
