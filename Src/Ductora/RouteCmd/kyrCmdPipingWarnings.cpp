// The route's warnings in the host's message list: one top message per warning bit of the
// route header, the objects it concerns below it, and a record on the route's notification
// reactor for each message that can show its objects.
#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/RouteNotificationReactor.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyManagers.h>

namespace {

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// The name of the part, or the text of its id when the part is gone.
KyrStringW PartName(const kyrWorkID& id, bool fallBackToId) {
  KyrStringW name;
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id) && SUCCEEDED(gpKyObjManager->getObject(object, id)) && object) {
    PipePartPtr part(static_cast<IKyObject*>(object));
    if (part && SUCCEEDED(part->getPartName(name)) && name.GetLength() > 0)
      return name;
    // A part the host has not named goes by its catalogue name.
    EntityParamArray params;
    EntityParam text;
    if (part && SUCCEEDED(part->getParameters(params, 0)) && params.Lookup(u"strTheName", text))
      return KyrStringW(text.m_strText);
  }
  return fallBackToId ? KyrStringW(KYRVariant(id).ToString()) : KyrStringW();
}

IKyNotifyReactor* Reactor() { return gRouteNotificationReactor; }

LONGLONG Add(const KyrStringW& text, int kind, LONGLONG parent, bool withReactor) {
  if (!gpKyNotificator)
    return 0;
  return gpKyNotificator->addMessage(text, kind, parent, withReactor ? Reactor() : nullptr, 0);
}

void Queue(LONGLONG handle, DWORD bit, int elementKind, const kyrWorkID& object, const KyrIntArray* segments) {
  if (!gRouteNotificationReactor || handle == 0)
    return;
  RouteNotification notification;
  notification.m_llHandle = handle;
  notification.m_dwKind = bit;
  notification.m_nElementKind = elementKind;
  notification.m_idObject = object;
  if (segments)
    notification.m_segments = *segments;
  gRouteNotificationReactor->QueueNotification(notification);
}

} // namespace

void kyrCmdPiping::ReportWarnings() {
  if (gRouteNotificationReactor)
    gRouteNotificationReactor->ClearNotifications();
  for (DWORD bit : {0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0x8000000u, 0x4000000u})
    ReportWarning(bit);
}

void kyrCmdPiping::ReportWarning(DWORD bit) {
  if (!(m_routeManager.GetHeader().m_dwFlags & bit))
    return;
  RouteWarningLists& lists = m_routeManager.GetWarningLists();
  switch (bit) {
  case KYRROUTE_WARN_DIAMETER: {
    const LONGLONG top = Add(Text(IDS_WARN_DIAMETER), 4, 0, true);
    // One child per element kind (the category's name), the parts of that kind under it.
    std::vector<std::pair<int, LONGLONG>> kinds;
    for (int list = 0; list < 2; ++list)
      for (int i = 0; i < lists.m_lists[list].GetSize(); ++i) {
        const WarningEntry& entry = lists.m_lists[list][i];
        LONGLONG parent = 0;
        for (const auto& [kind, handle] : kinds)
          if (kind == entry.m_nValue)
            parent = handle;
        if (parent == 0) {
          KyrStringW name;
          const auto& categories = m_routeManager.GetPipelineSettings().m_categories;
          for (int c = 0; c < categories.GetSize() && name.GetLength() == 0; ++c)
            if (categories[c].m_nId == entry.m_nValue)
              name = categories[c].m_strName;
          if (name.GetLength() == 0)
            name = GetElementKindName(entry.m_nValue);
          parent = Add(name, -1, top, true);
          kinds.emplace_back(entry.m_nValue, parent);
        }
        const LONGLONG handle = Add(PartName(entry.m_idObject, true), 1, parent, true);
        Queue(handle, bit, entry.m_nValue, entry.m_idObject, nullptr);
      }
    break;
  }
  case 0x20000000u: Add(Text(IDS_WARN_NOT_A_TUBE), 4, 0, true); break;
  case KYRROUTE_WARN_POSITION: {
    const LONGLONG top = Add(Text(IDS_FITTINGS_MISPLACED), 4, 0, true);
    for (int i = 0; i < lists.m_lists[2].GetSize(); ++i) {
      const WarningEntry& entry = lists.m_lists[2][i];
      KyrStringW name = PartName(entry.m_idObject, false);
      if (name.GetLength() == 0 && entry.m_nValue == 38) {
        // A bend whose part is gone is named by its record.
        const auto& elements = m_routeManager.GetFittingData().m_elements;
        KYRPOSITION pos = elements.GetStartPosition();
        while (pos && name.GetLength() == 0) {
          const int* key = nullptr;
          RouteElement* element = nullptr;
          elements.GetNextAssoc(pos, key, element);
          AssembledBendRecord bend;
          if (key && element && element->m_part.m_idObject == entry.m_idObject &&
              m_routeManager.GetAssembledBend(*key, bend))
            name = bend.m_strName;
        }
      }
      if (name.GetLength() == 0)
        continue;
      Queue(Add(name, 4, top, true), bit, entry.m_nValue, entry.m_idObject, nullptr);
    }
    break;
  }
  case KYRROUTE_WARN_LONG_PATHS: {
    const LONGLONG top = Add(Text(IDS_WARN_LONG_PATHS), 1, 0, true);
    for (int i = 0; i < lists.m_runs.GetSize(); ++i) {
      KyrStringW text;
      text.Format(u"%s %d", static_cast<const WCHAR*>(Text(IDS_WARN_LONG_PATH)), i + 1);
      Queue(Add(text, 1, top, true), bit, 0, kyrWorkID(), &lists.m_runs[i].m_ids);
    }
    break;
  }
  case 0x8000000u: {
    // Kinds without a through-pass fitting, each named by the last word of its kind's name.
    const LONGLONG top = Add(Text(IDS_WARN_NO_THROUGH_PASS), 1, 0, false);
    const KyrIntArray& kinds = lists.m_ids.m_ids;
    for (int i = 0; i < kinds.GetSize(); ++i) {
      const KyrStringW name = GetElementKindName(kinds[i]);
      const int blank = name.ReverseFind(u' ');
      KyrStringW text;
      text.Format(u"%s [%s].", static_cast<const WCHAR*>(Text(IDS_WARN_NO_THROUGH_PASS_KIND)),
                  static_cast<const WCHAR*>(blank >= 0 ? name.Mid(blank + 1) : name));
      Add(text, 1, top, false);
    }
    break;
  }
  default: break; // 0x40000000 has no message of its own
  }
}
