// The command object: construction values as the host reads them, Execute with and
// without a handler, slot order, and the class-scope tracked allocation of the
// header's classes.

#include <KYRTypes.h>
#include <KyrMemTesting.h>

#include "VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The handler is a plain function with no object to write to, so it leaves its results in these
// globals; a test has to reset them before it uses them.
int gHandlerCalls = 0;
KYRVariant* gHandlerArg = nullptr;

void RecordingHandler(KYRVariant* pArg) {
  ++gHandlerCalls;
  gHandlerArg = pArg;
}

// Fields as the host reads them: after the table pointer, five string pointers, the
// flags, the 32-bit value and the handler.
struct CmdImage {
  std::u16string strings[5];
  DWORD flags;
  LONG state;
  kyrCmdHandler handler;
};

// Reads by byte offset instead of by member, to pin the layout: table pointer at 0, strings at 8,
// 16, 24, 32 and 40, flags at 48, value at 52, handler at 56. The offsets assume 8-byte pointers.
CmdImage ReadImage(const kyrCmd& cmd) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&cmd);
  CmdImage image;
  for (int i = 0; i < 5; ++i) {
    // Each string field is a single pointer to zero-terminated text. The text is copied into the
    // image, which therefore does not depend on the command afterwards.
    const WCHAR* text;
    std::memcpy(&text, bytes + 8 + 8 * i, sizeof(text));
    image.strings[i] = text;
  }
  std::memcpy(&image.flags, bytes + 48, 4);
  std::memcpy(&image.state, bytes + 52, 4);
  std::memcpy(&image.handler, bytes + 56, 8);
  return image;
}

TEST(KyrCmd, ConstructionFillsTheFieldsTheHostReads) {
  struct Case {
    kyrCmdHandler handler;
    const WCHAR* name;
    DWORD flags;
    const char16_t* expectedName;
  };
  const Case cases[] = {
      {nullptr, u"inshnode", 0, u"inshnode"},
      {RecordingHandler, u"route", 0x8001, u"route"},
      {nullptr, nullptr, 7, u""}, // a null name gives empty strings
  };
  for (const Case& c : cases) {
    // Narrows the name character by character for the trace, which works because the names in this
    // table are ASCII.
    SCOPED_TRACE(std::string(c.expectedName, c.expectedName + std::char_traits<char16_t>::length(c.expectedName)));
    kyrCmd cmd(c.handler, c.name, c.flags);
    const CmdImage image = ReadImage(cmd);
    EXPECT_EQ(image.strings[0], u"");
    EXPECT_EQ(image.strings[1], c.expectedName) << "second string: a copy of the name";
    EXPECT_EQ(image.strings[2], c.expectedName) << "third string: the name";
    EXPECT_EQ(image.strings[3], u"");
    EXPECT_EQ(image.strings[4], u"");
    EXPECT_EQ(image.flags, c.flags);
    // The value starts at -1 whatever the flags are.
    EXPECT_EQ(image.state, -1);
    EXPECT_EQ(image.handler, c.handler);
    // The copy shares the name's buffer.
    EXPECT_EQ(static_cast<const WCHAR*>(cmd.m_strNameCopy), static_cast<const WCHAR*>(cmd.m_strName));
  }
}

TEST(KyrCmd, ExecuteCallsTheHandlerOrAnswersNotImplemented) {
  struct Case {
    const char* name;
    kyrCmdHandler handler;
    HRESULT expected;
    int calls;
  };
  const Case cases[] = {
      {"with handler", RecordingHandler, S_OK, 1},
      {"without handler", nullptr, static_cast<HRESULT>(0x80004001u), 0},
  };
  int marker = 0;
  // The address merely serves as a recognisable value. The handler stores it and does not read
  // through it, so no real variant is needed.
  KYRVariant* arg = reinterpret_cast<KYRVariant*>(&marker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset the second case would still see the call and the argument of the first.
    gHandlerCalls = 0;
    gHandlerArg = nullptr;
    kyrCmd cmd(c.handler, u"inshnode", 0);
    // The handler returns nothing, so S_OK says that it was called, not that its work succeeded.
    EXPECT_EQ(cmd.Execute(arg), c.expected);
    EXPECT_EQ(gHandlerCalls, c.calls);
    EXPECT_EQ(gHandlerArg, c.calls ? arg : nullptr) << "the handler gets the host's argument";
    EXPECT_FALSE(cmd.QueryFlag());
    EXPECT_TRUE(cmd.IsEnabled());
  }
}

// A command class that does its work in Execute and hides its command.
class HiddenCmd : public kyrCmd {
public:
  // Passes no handler, as the overridden Execute does not look for one. Its answer 5 differs from
  // both results of the base, S_OK and E_NOTIMPL, so the test can tell whose body ran.
  HiddenCmd() : kyrCmd(nullptr, u"Insert node into pipe", 0) {}
  HRESULT Execute(KYRVariant*) override { return 5; }
  bool IsEnabled() override { return false; }
};

TEST(KyrCmd, ADerivedCommandOverridesThroughTheBase) {
  HiddenCmd derived;
  kyrCmd& cmd = derived;
  EXPECT_EQ(cmd.Execute(nullptr), 5);
  EXPECT_FALSE(cmd.IsEnabled());
  // Not overridden, so the base default still answers.
  EXPECT_FALSE(cmd.QueryFlag());
}

TEST(KyrCmd, SlotOrderFollowsTheDeletingDestructor) {
  // gcc and clang give a virtual destructor two entries (complete and deleting).
  EXPECT_EQ(VirtualSlot(&kyrCmd::Execute), 2);
  EXPECT_EQ(VirtualSlot(&kyrCmd::QueryFlag), 3);
  EXPECT_EQ(VirtualSlot(&kyrCmd::IsEnabled), 4);
  // IMObject also begins with a virtual destructor, so its first own method is in slot 2 as well.
  EXPECT_EQ(VirtualSlot(&IMObject::addRef), 2);
  EXPECT_EQ(VirtualSlot(&IMObject::release), 3);
}

// ---- Class-scope tracked allocation ----

class Plain : public IMObject {};

// Every class must use its own new and delete, so that the allocator sees the header's path. The
// command is deleted directly; the other two free themselves with their last release.
TEST(TrackedClassAllocation, NewAndDeleteGoThroughTheAllocatorWithTheHeadersPath) {
  struct Case {
    const char* name;
    std::function<void*()> create;
    // Takes the void* that create returned and has to cast it back to the very type it was made
    // from, as void* carries no type to adjust the address by.
    std::function<void(void*)> destroy;
  };
  const Case cases[] = {
      {"kyrCmd", [] { return static_cast<void*>(new kyrCmd(nullptr, u"inshnode", 0)); },
       [](void* p) { delete static_cast<kyrCmd*>(p); }},
      {"IMObject", [] { return static_cast<void*>(new Plain); }, [](void* p) { static_cast<Plain*>(p)->release(); }},
      {"IKyObject", [] { return static_cast<void*>(new IKyObject); },
       [](void* p) { static_cast<IKyObject*>(p)->Release(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kycore::MemResetRecords();
    const uint64_t mark = kycore::MemRequestCount();
    void* object = c.create();
    ASSERT_NE(object, nullptr);
    const auto live = kycore::MemLiveBlocks(mark);
    ASSERT_EQ(live.size(), 1u);
    // The object starts at the beginning of its block, with nothing placed before it.
    EXPECT_EQ(live[0].block, object);
    EXPECT_EQ(live[0].path, "Core/Include/KYRTypes.h");
    EXPECT_GT(live[0].line, 0);
    EXPECT_FALSE(live[0].arrayFlag);

    c.destroy(object);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark).empty());
    // Destroying must end in a free of the same address, with the path given on that side too, and
    // nothing requested after it.
    const auto last = kycore::MemLastRequest();
    EXPECT_EQ(last.op, kycore::MemOp::Free);
    EXPECT_EQ(last.block, object);
    EXPECT_EQ(last.path, "Core/Include/KYRTypes.h");
    EXPECT_FALSE(last.arrayFlag);
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
  }
  kycore::MemResetRecords();
}

// The class-scope new reports failure by null instead of an exception. The new expression then
// skips the constructor, so callers have to test the pointer before using it.
TEST(TrackedClassAllocation, NewAnswersNullWithoutMemory) {
  kycore::MemResetRecords();
  // From the first request on, each one fails, which covers both objects below. The 0 afterwards
  // switches this off again, before the checks and later tests.
  kycore::MemFailFromRequest(1);
  kyrCmd* cmd = new kyrCmd(nullptr, u"inshnode", 0);
  IKyObject* object = new IKyObject;
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(cmd, nullptr);
  EXPECT_EQ(object, nullptr);
  kycore::MemResetRecords();
}

} // namespace
