// The dimension and subroute tests: a host with a preview attached to the manager, and
// small readers of the dimension arrows the manager lays out.
#pragma once

#include "RouteManagerTestUtil.h"

#include <string>
#include <vector>

namespace dimtest {

using namespace routetest;

inline DimensionKey Key(int a, int b, int c) { return DimensionKey{a, b, c}; }

inline std::u16string DimText(const KyrEntityGeometry& item) {
  KyrStringW text;
  item.getDimText(text);
  return std::u16string(static_cast<const WCHAR*>(text));
}

// Widens byte by byte without decoding, so a multi-byte UTF-8 character would become several
// units. The unsigned cast keeps byte 0xB0 at 0x00B0 where a signed char would give 0xFFB0.
inline std::u16string U(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c; ++c)
    wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return wide;
}

class DimensionHost : public RouteHost {
protected:
  void SetUp() override {
    RouteHost::SetUp();
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  }
  void TearDown() override {
    // The manager was given the preview as a raw pointer, so it goes first, while the preview
    // still exists.
    manager.reset();
    if (preview)
      preview->Release();
    RouteHost::TearDown();
  }
  // A new manager on the preview.
  KyRouteManager& Fresh() {
    // Assigning destroys the previous manager, so references from an earlier call dangle.
    manager = std::make_unique<KyRouteManager>();
    manager->AttachGraphics(preview);
    return *manager;
  }
  // Checks neither pointer nor index: the entity must exist and hold more than i items.
  static const KyrEntityGeometry& Item(IKyPreviewEntity* entity, int i) { return entity->geometry(false).GetData()[i]; }
  // -1 tells a missing entity from one with 0 items.
  static int Items(IKyPreviewEntity* entity) { return entity ? entity->geometry(false).GetSize() : -1; }
  // Needs an object already drawn, and judges it by its first item alone.
  static DWORD Colour(const KyRouteObject* object) { return Item(object->m_pGraphics, 0).getColor(); }

  IKyPreview* preview = nullptr;
  std::unique_ptr<KyRouteManager> manager;
};

// Keeps the chain's order, so comparisons also check the walk's direction.
inline std::vector<int> ChainPoints(const SubrouteChain& chain) {
  std::vector<int> ids;
  for (int i = 0; i < chain.m_points.GetSize(); ++i)
    ids.push_back(chain.m_points.GetData()[i].m_nId);
  return ids;
}
inline std::vector<int> ChainSegments(const SubrouteChain& chain) {
  std::vector<int> ids;
  for (int i = 0; i < chain.m_segments.GetSize(); ++i)
    ids.push_back(chain.m_segments.GetData()[i].m_nId);
  return ids;
}
inline std::u16string Pattern(const SubrouteChain& chain) {
  return std::u16string(static_cast<const WCHAR*>(chain.m_strPattern));
}

} // namespace dimtest
