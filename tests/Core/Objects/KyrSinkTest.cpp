// Default bodies and slot orders of the host's sink interfaces and of the queued
// notification reactor.

#include <KYRTypes.h>
#include <KYRVariant.h>

#include "VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The answer expected from default bodies that do nothing; QueryState, with its 1, is the
// exception among the event sink's slots.
constexpr HRESULT kNotImpl = static_cast<HRESULT>(0x80004001u);

// A sink that overrides only OnEntityEvent (slot 2), like the 3D pipe command's.
class EntityEventSink : public IKyEventsSink {
public:
  // The 7 differs from both default answers, 1 and kNotImpl, so the test can tell that the call
  // reached this override.
  HRESULT OnEntityEvent(IKyObject*, LONG_PTR, LONG_PTR) override { return 7; }
  bool Valid() const { return m_bValid; }
};

// Handed out by reference, so the value is a function static: it is built on the first call and
// stays alive while the sinks use it.
const KYRVariant& SomeVariant() {
  static const KYRVariant value(1.5);
  return value;
}

// One row of the table: the slot read from the member pointer and a call of the same operation, so
// that position and behaviour are checked together.
struct SinkSlot {
  const char* name;
  std::ptrdiff_t slot;
  // Takes the sink by its interface, so the call is dispatched through the table and finds the
  // override where there is one.
  std::function<LONG(IKyEventsSink&)> call;
};

// A row's place in the list is its expected slot. The rows must stay in table order, and an
// operation inserted into the interface needs its row at the same place, or all later rows fail.
std::vector<SinkSlot> EventSinkSlots() {
  // The two lambdas that need the id capture it by value, because they are called after this
  // function has returned.
  const kyrWorkID id = gNullWorkId;
  std::vector<SinkSlot> slots = {
      {"QueryState", VirtualSlot(&IKyEventsSink::QueryState), [](IKyEventsSink& s) { return s.QueryState(); }},
      {"1", VirtualSlot(&IKyEventsSink::_sinkOp1), [](IKyEventsSink& s) { return s._sinkOp1(); }},
      {"OnEntityEvent", VirtualSlot(&IKyEventsSink::OnEntityEvent),
       [](IKyEventsSink& s) { return s.OnEntityEvent(nullptr, 1, 2); }},
      {"3", VirtualSlot(&IKyEventsSink::_sinkOp3), [](IKyEventsSink& s) { return s._sinkOp3(); }},
      {"4", VirtualSlot(&IKyEventsSink::_sinkOp4), [](IKyEventsSink& s) { return s._sinkOp4(); }},
      {"5", VirtualSlot(&IKyEventsSink::_sinkOp5), [](IKyEventsSink& s) { return s._sinkOp5(); }},
      {"OnHostCommand", VirtualSlot(&IKyEventsSink::OnHostCommand),
       [](IKyEventsSink& s) { return s.OnHostCommand(u"update", 0); }},
      {"7", VirtualSlot(&IKyEventsSink::_sinkOp7), [](IKyEventsSink& s) { return s._sinkOp7(); }},
      {"8", VirtualSlot(&IKyEventsSink::_sinkOp8), [](IKyEventsSink& s) { return s._sinkOp8(); }},
      {"9", VirtualSlot(&IKyEventsSink::_sinkOp9), [](IKyEventsSink& s) { return s._sinkOp9(); }},
      {"10", VirtualSlot(&IKyEventsSink::_sinkOp10), [](IKyEventsSink& s) { return s._sinkOp10(); }},
      {"OnObjectAppended", VirtualSlot(&IKyEventsSink::OnObjectAppended),
       [id](IKyEventsSink& s) { return s.OnObjectAppended(id); }},
      {"12", VirtualSlot(&IKyEventsSink::_sinkOp12), [](IKyEventsSink& s) { return s._sinkOp12(); }},
      {"OnObjectModified", VirtualSlot(&IKyEventsSink::OnObjectModified),
       [id](IKyEventsSink& s) { return s.OnObjectModified(id); }},
      {"14", VirtualSlot(&IKyEventsSink::_sinkOp14), [](IKyEventsSink& s) { return s._sinkOp14(); }},
      {"15", VirtualSlot(&IKyEventsSink::_sinkOp15), [](IKyEventsSink& s) { return s._sinkOp15(); }},
      {"16", VirtualSlot(&IKyEventsSink::_sinkOp16), [](IKyEventsSink& s) { return s._sinkOp16(); }},
      {"17", VirtualSlot(&IKyEventsSink::_sinkOp17), [](IKyEventsSink& s) { return s._sinkOp17(); }},
      {"OnHostEvent", VirtualSlot(&IKyEventsSink::OnHostEvent),
       [](IKyEventsSink& s) { return s.OnHostEvent(3, 0, 0); }},
      {"19", VirtualSlot(&IKyEventsSink::_sinkOp19), [](IKyEventsSink& s) { return s._sinkOp19(); }},
      {"20", VirtualSlot(&IKyEventsSink::_sinkOp20), [](IKyEventsSink& s) { return s._sinkOp20(); }},
      {"21", VirtualSlot(&IKyEventsSink::_sinkOp21), [](IKyEventsSink& s) { return s._sinkOp21(); }},
      {"22", VirtualSlot(&IKyEventsSink::_sinkOp22), [](IKyEventsSink& s) { return s._sinkOp22(); }},
      {"OnParamChanging", VirtualSlot(&IKyEventsSink::OnParamChanging),
       [](IKyEventsSink& s) {
         // Gives the operation a valid place for its result during the call. Only the returned
         // value is checked, not what is left here.
         HRESULT result = S_OK;
         return s.OnParamChanging(nullptr, 16003, 0, &result, SomeVariant());
       }},
      {"OnParamChanged", VirtualSlot(&IKyEventsSink::OnParamChanged),
       [](IKyEventsSink& s) { return s.OnParamChanged(nullptr, 16003, SomeVariant()); }},
      {"25", VirtualSlot(&IKyEventsSink::_sinkOp25), [](IKyEventsSink& s) { return s._sinkOp25(); }},
      {"26", VirtualSlot(&IKyEventsSink::_sinkOp26), [](IKyEventsSink& s) { return s._sinkOp26(); }},
      {"27", VirtualSlot(&IKyEventsSink::_sinkOp27), [](IKyEventsSink& s) { return s._sinkOp27(); }},
      {"28", VirtualSlot(&IKyEventsSink::_sinkOp28), [](IKyEventsSink& s) { return s._sinkOp28(); }},
      {"29", VirtualSlot(&IKyEventsSink::_sinkOp29), [](IKyEventsSink& s) { return s._sinkOp29(); }},
  };
  return slots;
}

TEST(IKyEventsSink, EverySlotButTheOverriddenOneKeepsItsDefault) {
  EntityEventSink sink;
  const std::vector<SinkSlot> slots = EventSinkSlots();
  // Stops the test when a row is missing or extra, before the comparisons by index would report a
  // shift in each later row.
  ASSERT_EQ(slots.size(), 30u);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SCOPED_TRACE(slots[i].name);
    // Catches an operation that is no longer virtual as well: VirtualSlot answers -1 for it, which
    // equals no index.
    EXPECT_EQ(slots[i].slot, static_cast<std::ptrdiff_t>(i)) << "slot order";
    // For example, row 0 expects 1, row 2 expects the 7 of the override, and row 3 expects
    // kNotImpl.
    const LONG expected = i == 0 ? 1 : i == 2 ? 7 : kNotImpl;
    EXPECT_EQ(slots[i].call(sink), expected);
  }
  EXPECT_TRUE(sink.Valid()) << "the constructor sets the boolean";
  // With 8-byte pointers the boolean takes byte 8 and alignment pads the object to 16. A further
  // small member could hide in that padding without changing the size.
  EXPECT_EQ(sizeof(IKyEventsSink), 16u) << "table pointer and one boolean";
}

// ---- IUniEntMonitorSink ----

class QuietMonitorSink : public IUniEntMonitorSink {};

// QuietMonitorSink overrides nothing, so that it can be created at all shows that no operation is
// pure, and each call below runs a default body.
TEST(IUniEntMonitorSink, DefaultsHandleNothingAndAcceptEverything) {
  QuietMonitorSink sink;
  // Neither 0 nor 1, so a default that wrote either flag value would be noticed.
  BYTE draw = 9;
  sink.OnMonitorInput(nullptr, &draw);
  EXPECT_EQ(draw, 9) << "the default leaves the byte alone";
  sink.OnMonitorIdle();
  sink.OnMonitorEnd();
  EXPECT_FALSE(sink.OnMonitorCommand(-1, u"12.5"));
  // The default must cope with a null text, as it refuses the command whatever it is given.
  EXPECT_FALSE(sink.OnMonitorCommand(3, nullptr));
  EXPECT_EQ(sink.QueryValue(), 0);
  EXPECT_EQ(sink.QueryObject(), kNotImpl);
  // The two accept questions default to true, unlike the command above, so a sink that overrides
  // nothing turns no point or object away.
  EXPECT_TRUE(sink.AcceptPoint());
  EXPECT_TRUE(sink.AcceptObject());
  // The size of the table pointer alone; a data member added to the interface would shift the
  // members of the classes derived from it.
  EXPECT_EQ(sizeof(IUniEntMonitorSink), sizeof(void*)) << "no data members";
}

TEST(IUniEntMonitorSink, SlotOrder) {
  // The first operation sits in slot 0, so no virtual destructor and no inherited operation comes
  // before it, unlike in IKyNotifyReactor below.
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::OnMonitorInput), 0);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::OnMonitorIdle), 1);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::OnMonitorCommand), 2);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::QueryValue), 3);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::QueryObject), 4);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::OnMonitorEnd), 5);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::AcceptPoint), 6);
  EXPECT_EQ(VirtualSlot(&IUniEntMonitorSink::AcceptObject), 7);
}

// ---- IKyNotifyReactor ----

class QuietReactor : public IKyNotifyReactor {
public:
  // Reads the counter inherited through the reactor from IMObject, without changing it.
  LONG Count() const { return m_nRefCount; }
};

TEST(IKyNotifyReactor, DefaultsInSlotOrderAfterTheIMObjectOperations) {
  struct Case {
    const char* name;
    std::ptrdiff_t slot;
    // The byte pointer is passed to each row's call, but only the operations that take one use it;
    // the other lambdas leave it unnamed.
    std::function<bool(IKyNotifyReactor&, BYTE*)> call;
    // Stands for two things at once: the default returns true and it writes 1 to the byte. The
    // rows without it return false and leave the byte alone.
    bool setsByte;
  };
  const Case cases[] = {
      {"0", VirtualSlot(&IKyNotifyReactor::_notifyOp0), [](IKyNotifyReactor& r, BYTE* b) { return r._notifyOp0(1, b); },
       true},
      {"OnNotification", VirtualSlot(&IKyNotifyReactor::OnNotification),
       [](IKyNotifyReactor& r, BYTE*) { return r.OnNotification(1); }, false},
      {"2", VirtualSlot(&IKyNotifyReactor::_notifyOp2), [](IKyNotifyReactor& r, BYTE*) { return r._notifyOp2(1); },
       false},
      {"3", VirtualSlot(&IKyNotifyReactor::_notifyOp3), [](IKyNotifyReactor& r, BYTE*) { return r._notifyOp3(1); },
       false},
      {"4", VirtualSlot(&IKyNotifyReactor::_notifyOp4),
       [](IKyNotifyReactor& r, BYTE* b) { return r._notifyOp4(1, 2, b); }, true},
      {"5", VirtualSlot(&IKyNotifyReactor::_notifyOp5), [](IKyNotifyReactor& r, BYTE*) { return r._notifyOp5(1); },
       false},
      {"6", VirtualSlot(&IKyNotifyReactor::_notifyOp6), [](IKyNotifyReactor& r, BYTE*) { return r._notifyOp6(1); },
       false},
      {"7", VirtualSlot(&IKyNotifyReactor::_notifyOp7), [](IKyNotifyReactor& r, BYTE*) { return r._notifyOp7(1); },
       false},
  };
  // Created on the heap because it is reference counted: the release at the end drops the last
  // reference and deletes it.
  QuietReactor* reactor = new QuietReactor;
  EXPECT_EQ(reactor->Count(), 1) << "the IMObject base starts with the creator's reference";
  // The deleting destructor (two entries), addRef and release come first.
  EXPECT_EQ(VirtualSlot(&IKyNotifyReactor::addRef), 2);
  // The destructor's entries take slots 0 and 1 and the two counting operations 2 and 3, so the
  // reactor's own operations start at 4.
  EXPECT_EQ(VirtualSlot(&IKyNotifyReactor::release), 3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // OnNotification, for instance, is row 1 and must be found in slot 5.
    EXPECT_EQ(cases[i].slot, static_cast<std::ptrdiff_t>(4 + i));
    // Cleared for each row, so a 1 written by an earlier operation cannot pass for this one's.
    BYTE done = 0;
    EXPECT_EQ(cases[i].call(*reactor, &done), cases[i].setsByte);
    EXPECT_EQ(done, cases[i].setsByte ? 1 : 0);
    if (cases[i].setsByte) {
      // The operation still returns true without a place to write to, so its answer does not
      // depend on the byte.
      EXPECT_TRUE(cases[i].call(*reactor, nullptr)) << "a null byte pointer is skipped";
    }
  }
  // The calls above took no references, so the creator's is the last one and the count returned is
  // 0.
  EXPECT_EQ(reactor->release(), 0);
}

} // namespace
