// The route notification reactor: which record a selected message finds, and what it shows.

#include "RouteEventsTestUtil.h"

#include "PipeSettings.h"
#include "RouteObj/RouteNotificationReactor.h"
#include "kyrCmdPipingTestAccess.h"

#include <memory>

namespace routereactor {

using namespace routeeventstest;

// Fixture for the reactor on the fake host. A test queues records, calls OnNotification with a
// handle as a selected message would, and then checks the recorded host calls, whose order is part
// of what is tested.
class Reactor : public RouteEventsHost {
protected:
  void SetUp() override {
    RouteEventsHost::SetUp();
    m_reactor.Attach(new KyRouteNotificationReactor);
    // Setting Data1 alone makes two distinct ids that are not null; both exist as plain parts, so
    // a test can tell which one was marked.
    m_a.id.Data1 = 0xA1;
    m_b.id.Data1 = 0xB1;
    kytyp::AddHostObject(m_a, CLSID_KyPartObject, {});
    kytyp::AddHostObject(m_b, CLSID_KyPartObject, {});
    // Drops the calls made while setting up, so the exact call lists below hold only what the test
    // causes.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // The reactor goes before the base class takes the host down.
    m_reactor.Release();
    RouteEventsHost::TearDown();
  }
  static RouteNotification Record(LONGLONG handle, DWORD kind, const kyrWorkID& object,
                                  std::vector<int> segments = {}) {
    RouteNotification n;
    n.m_llHandle = handle;
    n.m_dwKind = kind;
    n.m_idObject = object;
    for (int s : segments)
      n.m_segments.Add(s);
    return n;
  }
  // Taking the calls also empties the log, so two checks in a row each see only the calls made
  // since the previous one.
  static std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      names.push_back(call.call);
    return names;
  }

  MObjPtr<KyRouteNotificationReactor> m_reactor;
  kyrWorkID m_a, m_b;
};

// An unmatched handle still answers true but makes no host call, not even the flushUpdates that a
// found record starts with. After ClearNotifications handle 7, queued before, is just as unknown
// as 8.
TEST_F(Reactor, AnUnknownHandleDoesNothing) {
  m_reactor->QueueNotification(Record(7, KYRROUTE_WARN_DIAMETER, m_a));
  EXPECT_TRUE(m_reactor->OnNotification(8));
  EXPECT_TRUE(CallNames().empty());
  m_reactor->ClearNotifications();
  EXPECT_TRUE(m_reactor->OnNotification(7));
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(Reactor, AFittingIsShownAndMarked) {
  m_reactor->QueueNotification(Record(3, KYRROUTE_WARN_POSITION, m_a));
  m_reactor->QueueNotification(Record(3, KYRROUTE_WARN_DIAMETER, m_b)); // the same handle: never used
  EXPECT_TRUE(m_reactor->OnNotification(3));
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  // Must be an ASSERT, since the lines below index up to calls[4].
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].call, "IKyObjManager::flushUpdates");
  EXPECT_EQ(calls[1].call, "IKyDocManager::getActiveDocument");
  EXPECT_EQ(calls[2].call, "IKyDocument::getActiveView");
  EXPECT_EQ(calls[3].call, "IKyView::showObject");
  EXPECT_EQ(calls[3].args, (std::vector<std::u16string>{kytyp::ArgGuid(m_a.id), u"0.4"}));
  EXPECT_EQ(calls[4].call, "IKyObjManager::setObjectState");
  EXPECT_EQ(calls[4].args, (std::vector<std::u16string>{kytyp::ArgGuid(m_a.id), u"0xFA000000"}));
  // Only the bits of the mask are compared, so other state bits of the object do not matter.
  // Object b, queued second under handle 3, must have none of them.
  EXPECT_EQ(gpKyObjManager->getObjectState(m_a) & 0xFA000000u, 0xFA000000u);
  EXPECT_EQ(gpKyObjManager->getObjectState(m_b) & 0xFA000000u, 0u);
}

// With no active document the view and showObject steps drop out, while setObjectState still runs.
TEST_F(Reactor, WithoutADocumentTheObjectIsStillMarked) {
  kytyp::CloseAllDocuments();
  kytyp::ClearHostCalls();
  m_reactor->QueueNotification(Record(1, KYRROUTE_WARN_DIAMETER, m_a));
  EXPECT_TRUE(m_reactor->OnNotification(1));
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"IKyObjManager::flushUpdates", "IKyDocManager::getActiveDocument",
                                                   "IKyObjManager::setObjectState"}));
}

TEST_F(Reactor, LongPathsFlashTheSegmentsOfTheRunningCommand) {
  // The record has a null object id, as this kind works on segment numbers; 99 checks that a
  // number without a segment is passed over.
  m_reactor->QueueNotification(Record(4, KYRROUTE_WARN_LONG_PATHS, kyrWorkID(), {4, 99}));
  m_reactor->QueueNotification(Record(5, 0x20, m_a));
  EXPECT_TRUE(m_reactor->OnNotification(4)) << "no command: nothing";
  EXPECT_EQ(CallNames(), std::vector<std::string>{"IKyObjManager::flushUpdates"});
  EXPECT_TRUE(m_reactor->OnNotification(5)) << "another kind: nothing";
  EXPECT_EQ(CallNames(), std::vector<std::string>{"IKyObjManager::flushUpdates"});

  auto command = std::make_unique<kyrCmdPiping>();
  KyRouteManager& m = TestFields(command).m_routeManager;
  BuildL(m);
  MObjPtr<IKyPreview> preview;
  ASSERT_EQ(gpKyContext->createPreview(preview, nullptr), S_OK);
  ASSERT_TRUE(m.AttachGraphics(preview));
  TestFields(command).m_pPreview = static_cast<IKyPreview*>(preview);
  // The global is a plain pointer to the local command. It is set after the last setup ASSERT and
  // reset before the next one, so an early return cannot leave it pointing at a destroyed command.
  gpActiveRoutingCommand = command.get();
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m_reactor->OnNotification(4));
  gpActiveRoutingCommand = nullptr;
  const std::vector<kytyp::HostCall> updates = CallsNamed(kytyp::TakeHostCalls(), "IKyPreview::update");
  ASSERT_FALSE(updates.empty());
  // Only the last update is checked, so earlier redraws during the flash are allowed.
  EXPECT_EQ(updates.back().args, (std::vector<std::u16string>{u"0x0", u"1"}));
  // Segment 4 was drawn in the highlight colour and keeps it; its flag is cleared again.
  // Segment 2, not listed, keeps the route colour; segment 99 does not exist.
  const KyRouteSegment* flashed = m.FindSegment(4);
  const KyRouteSegment* plain = m.FindSegment(2);
  ASSERT_TRUE(flashed && plain && flashed->m_pGraphics && plain->m_pGraphics);
  EXPECT_EQ(flashed->m_dwFlags & KYRROUTE_HIGHLIGHT, 0u);
  EXPECT_EQ(flashed->m_pGraphics->geometry(false)[0].getColor(),
            static_cast<DWORD>(PipeDisplaySettings.routeFlag8Color));
  EXPECT_EQ(plain->m_pGraphics->geometry(false)[0].getColor(), static_cast<DWORD>(PipeDisplaySettings.routeColor));
}

} // namespace routereactor
