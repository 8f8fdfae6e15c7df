// The box sink (KyrBoxSink.h).

#include "Export/KyrBoxSink.h"

#include <KyrEntityGeometry.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;

constexpr DWORD kPreviewColor = 0xFFFFFF;

} // namespace

KyrBoxSink::~KyrBoxSink() { m_preview.Release(); }

void KyrBoxSink::StartMonitor(MObjPtr<IEntityMonitor>& input) {
  m_bRectangle = 1;
  m_bActive = 0;
  input.Release();
  if (!gpKyContext)
    return;
  IUnknown* made = nullptr;
  if (gpKyContext->createInput(&made) == S_OK && made) {
    // QueryInterface hands out a reference of its own, which Attach takes over without adding
    // another; the one from createInput is released below in either case.
    void* monitor = nullptr;
    if (made->QueryInterface(IID_IEntityMonitor, &monitor) == S_OK)
      input.Attach(static_cast<IEntityMonitor*>(monitor));
  }
  if (made)
    made->Release();
  if (!input)
    return;
  // Without a manager, an active document or a view no new preview is made. The sink is registered
  // all the same, and OnMonitorInput returns early while m_preview is null.
  if (gpKyDocManager) {
    DocumentPtr document;
    gpKyDocManager->getActiveDocument(document);
    IKyView* view = nullptr;
    if (document && document->getView(&view) == S_OK && view) {
      m_preview.Release();
      gpKyContext->createPreview(m_preview, view);
      if (m_preview)
        m_preview->attach(view, -1, -1);
      view->Release();
    }
  }
  input->setSink(this, nullptr);
}

void KyrBoxSink::OnMonitorInput(PickResult* pick, BYTE* /*draw*/) {
  if (!pick || !m_bActive || !m_preview)
    return;
  // Holds the raw cursor point, also in line mode, where the drawn end lies on an axis through
  // m_first and so can differ from m_second.
  m_second = pick->m_pntCursor;
  const KyGePoint3d& a = m_first;
  const KyGePoint3d& b = m_second;
  std::vector<std::pair<KyGePoint3d, KyGePoint3d>> lines;
  if (m_bRectangle) {
    const KyGePoint3d ab(b.x, a.y, a.z);
    const KyGePoint3d ba(a.x, b.y, a.z);
    lines = {{a, ab}, {ab, b}, {b, ba}, {ba, a}};
  } else if (std::fabs(b.y - a.y) > std::fabs(b.x - a.x)) {
    lines = {{a, KyGePoint3d(a.x, b.y, a.z)}};
  } else {
    // From (0, 0) with the cursor at (30, 10) the height 10 does not exceed the width 30, so the
    // line runs to (30, 0). Equal sides end here too.
    lines = {{a, KyGePoint3d(b.x, a.y, a.z)}};
  }
  m_preview->clear();
  IKyPreviewEntity* entity = nullptr;
  if (m_preview->createEntity(KYRGEOM_LINE, &entity) == S_OK && entity) {
    kyrGeomEntArray& items = entity->geometry(true);
    for (const auto& [from, to] : lines) {
      KyrEntityGeometry item;
      item.setLine(from, to);
      item.setColor(kPreviewColor);
      items.Add(item);
    }
    entity->Release();
  }
  m_preview->update(0, 1);
}
