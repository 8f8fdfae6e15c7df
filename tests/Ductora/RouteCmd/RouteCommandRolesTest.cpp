// The routing command's roles as the wizard hands them over: each page's roles are taken from
// one object, each pointer converted to its own base, and a page without a command gets none.
#include <gtest/gtest.h>

#include "RouteCmd/RouteCommandRoles.h"
#include "RouteCmd/RouteWizardCommand.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/DimensionValuePopup.h"
#include "RouteDlg/PipelineSettingsPage.h"
#include "RouteDlg/PlaceFittingsPage.h"
#include "RouteDlg/RoutingPage.h"
#include "RouteDlg/SelectArmaturePage.h"

#include <type_traits>

namespace routecommandroles {

// The command, and the wizard dialog's view of it, have every page's roles.
template <class Roles> constexpr bool kCommandHas =
    std::is_convertible_v<kyrCmdPiping*, Roles>&& std::is_convertible_v<RouteWizardCommand*, Roles>;
static_assert(kCommandHas<RoutingPage::Roles>);
static_assert(kCommandHas<PlaceFittingsPage::Roles>);
static_assert(kCommandHas<PipelineSettingsPage::Roles>);
static_assert(kCommandHas<SelectArmaturePage::Roles>);
static_assert(kCommandHas<DimensionValuePopup::Roles>);
static_assert(std::is_convertible_v<kyrCmdPiping*, RoutePartCatalogue*>);
// One role is not a page's set of roles: a page gets them all from the same object or none.
static_assert(!std::is_convertible_v<RouteSession*, PlaceFittingsPage::Roles>);
static_assert(!std::is_convertible_v<RouteSession*, DimensionValuePopup::Roles>);

// Two roles over one object; the second base lies at an offset, so a pointer taken without
// converting it would differ from the object's own view of it.
class TwoRoles final : public RouteSession, public RouteLoopControl {
public:
  KyRouteManager& RouteManager() override { return m_manager; }
  RouteWizardCallbacks* Wizard() const override { return nullptr; }
  const RoutingState& Routing() const override { return m_state; }
  void SetPageMode(int mode) override { m_nPageMode = mode; }
  void SwitchMode(int mode, bool) override { m_nSwitchedMode = mode; }
  void InterruptPick() override { ++m_nInterrupts; }

  KyRouteManager m_manager;
  RoutingState m_state;
  int m_nPageMode = -1;
  int m_nSwitchedMode = -1;
  int m_nInterrupts = 0;
};

TEST(RouteCommandRoles, WithoutACommandEveryRoleIsNull) {
  const RouteRoles<RouteSession, RouteLoopControl> none = nullptr;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Get<RouteSession>(), nullptr);
  EXPECT_EQ(none.Get<RouteLoopControl>(), nullptr);

  TwoRoles* noObject = nullptr;
  const RouteRoles<RouteSession, RouteLoopControl> fromNull(noObject);
  EXPECT_FALSE(fromNull);
  EXPECT_EQ(fromNull.Get<RouteSession>(), nullptr);
  EXPECT_EQ(fromNull.Get<RouteLoopControl>(), nullptr);
}

TEST(RouteCommandRoles, EachRoleIsTheObjectsOwnBase) {
  TwoRoles object;
  const RouteRoles<RouteSession, RouteLoopControl> roles(&object);
  EXPECT_TRUE(roles);
  RouteSession* session = &object;
  RouteLoopControl* loop = &object;
  ASSERT_NE(static_cast<void*>(session), static_cast<void*>(loop));
  EXPECT_EQ(roles.Get<RouteSession>(), session);
  EXPECT_EQ(roles.Get<RouteLoopControl>(), loop);

  // Calls through a role reach the object.
  roles.Get<RouteLoopControl>()->SetPageMode(30);
  roles.Get<RouteLoopControl>()->SwitchMode(12, true);
  roles.Get<RouteLoopControl>()->InterruptPick();
  EXPECT_EQ(object.m_nPageMode, 30);
  EXPECT_EQ(object.m_nSwitchedMode, 12);
  EXPECT_EQ(object.m_nInterrupts, 1);
  EXPECT_EQ(&roles.Get<RouteSession>()->RouteManager(), &object.m_manager);
  EXPECT_EQ(&roles.Get<RouteSession>()->Routing(), &object.m_state);
}

// The order a page names its roles in does not change which pointer it gets.
TEST(RouteCommandRoles, TheOrderOfTheRolesDoesNotMatter) {
  TwoRoles object;
  const RouteRoles<RouteLoopControl, RouteSession> roles(&object);
  EXPECT_EQ(roles.Get<RouteSession>(), static_cast<RouteSession*>(&object));
  EXPECT_EQ(roles.Get<RouteLoopControl>(), static_cast<RouteLoopControl*>(&object));
}

} // namespace routecommandroles
