// The tracked allocator: recording, reallocation, flag checks and failure injection.

#include <KyrMem.h>
#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

using kycore::MemBlock;
using kycore::MemOp;

class KyrMemTest : public testing::Test {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "the test left blocks behind";
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
    kycore::MemResetRecords();
  }
  std::vector<MemBlock> Live() const { return kycore::MemLiveBlocks(mark_); }
  uint64_t Requests() const { return kycore::MemRequestCount() - mark_; }

  KyrMem* mem_ = gKyrMem;
  uint64_t mark_ = 0;
};

TEST_F(KyrMemTest, AllocationsAreRecordedWithPathLineSizeAndFlag) {
  ASSERT_NE(mem_, nullptr);
  void* a = mem_->Allocate(24, "Core/Include/kyrtempl", 120, false);
  void* b = mem_->Allocate(64, "Core/Include/KyrMap", 77, true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::memset(a, 1, 24);
  std::memset(b, 2, 64);

  const auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].block, a);
  EXPECT_EQ(live[0].size, 24u);
  EXPECT_EQ(live[0].path, "Core/Include/kyrtempl");
  EXPECT_EQ(live[0].line, 120);
  EXPECT_FALSE(live[0].arrayFlag);
  EXPECT_EQ(live[1].block, b);
  EXPECT_EQ(live[1].path, "Core/Include/KyrMap");
  EXPECT_EQ(live[1].line, 77);
  EXPECT_TRUE(live[1].arrayFlag);
  EXPECT_EQ(Requests(), 2u);

  const auto last = kycore::MemLastRequest();
  EXPECT_EQ(last.op, MemOp::Allocate);
  EXPECT_EQ(last.result, b);
  EXPECT_EQ(last.size, 64u);
  EXPECT_TRUE(last.arrayFlag);
  EXPECT_FALSE(last.failed);

  mem_->Free(a, "Core/Include/kyrtempl", 130, false);
  mem_->Free(b, "Core/Include/KyrMap", 90, true);
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(Requests(), 2u) << "frees are not requests";
  EXPECT_EQ(kycore::MemLastRequest().op, MemOp::Free);
  EXPECT_EQ(kycore::MemLastRequest().line, 90);
}

TEST_F(KyrMemTest, ZeroSizeAllocationGivesADistinctBlock) {
  void* a = mem_->Allocate(0, "p", 1, false);
  void* b = mem_->Allocate(0, "p", 2, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  mem_->Free(a, "p", 3, false);
  mem_->Free(b, "p", 4, false);
}

TEST_F(KyrMemTest, FreeWithAnotherFlagIsRecordedAsMismatch) {
  void* a = mem_->Allocate(8, "alloc.h", 10, true);
  mem_->Free(a, "free.h", 20, false);
  EXPECT_TRUE(Live().empty()) << "the block is released all the same";
  const auto mismatches = kycore::MemFlagMismatches();
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(mismatches[0].op, MemOp::Free);
  EXPECT_EQ(mismatches[0].block, a);
  EXPECT_EQ(mismatches[0].allocPath, "alloc.h");
  EXPECT_EQ(mismatches[0].allocLine, 10);
  EXPECT_TRUE(mismatches[0].allocFlag);
  EXPECT_EQ(mismatches[0].path, "free.h");
  EXPECT_EQ(mismatches[0].line, 20);
  EXPECT_FALSE(mismatches[0].flag);

  void* b = mem_->Allocate(8, "array.h", 30, true);
  void* c = mem_->Reallocate(b, 16, "array.h", 31);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(kycore::MemFlagMismatches().size(), 2u) << "reallocating an array-form block";
  EXPECT_EQ(kycore::MemFlagMismatches()[1].op, MemOp::Reallocate);
  mem_->Free(c, "array.h", 32, true);
  EXPECT_EQ(kycore::MemFlagMismatches().size(), 2u) << "the block keeps its array flag";
  kycore::MemResetRecords();
  EXPECT_TRUE(kycore::MemFlagMismatches().empty());
}

TEST_F(KyrMemTest, ReallocateKeepsContentAndFollowsTheBlock) {
  auto* a = static_cast<unsigned char*>(mem_->Allocate(16, "a.h", 1, false));
  for (int i = 0; i < 16; ++i)
    a[i] = static_cast<unsigned char>(i);
  auto* b = static_cast<unsigned char*>(mem_->Reallocate(a, 4096, "a.h", 2));
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(b[i], i);
  std::memset(b + 16, 0xEE, 4096 - 16);
  auto live = Live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].block, b);
  EXPECT_EQ(live[0].size, 4096u);
  EXPECT_EQ(live[0].line, 2);
  EXPECT_FALSE(live[0].arrayFlag);

  auto* c = static_cast<unsigned char*>(mem_->Reallocate(b, 4, "a.h", 3));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c[3], 3);
  EXPECT_EQ(Live()[0].size, 4u);
  mem_->Free(c, "a.h", 4, false);
}

TEST_F(KyrMemTest, ReallocateOfNullAllocatesAndToZeroReleases) {
  void* a = mem_->Reallocate(nullptr, 32, "r.h", 5);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_FALSE(Live()[0].arrayFlag);
  EXPECT_EQ(Live()[0].path, "r.h");

  EXPECT_EQ(mem_->Reallocate(a, 0, "r.h", 6), nullptr);
  EXPECT_TRUE(Live().empty()) << "size 0 releases the block";
  EXPECT_FALSE(kycore::MemLastRequest().failed);
  EXPECT_EQ(mem_->Reallocate(nullptr, 0, "r.h", 7), nullptr);
  EXPECT_TRUE(Live().empty());
}

TEST_F(KyrMemTest, FailedReallocationLeavesTheOldBlock) {
  auto* a = static_cast<unsigned char*>(mem_->Allocate(8, "f.h", 1, false));
  std::memset(a, 0x5A, 8);
  // A size no heap can give (the containers ask for it on purpose for a negative count).
  EXPECT_EQ(mem_->Reallocate(a, ~0ull, "f.h", 2), nullptr);
  EXPECT_TRUE(kycore::MemLastRequest().failed);
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0].block, a);
  EXPECT_EQ(Live()[0].size, 8u);
  EXPECT_EQ(a[7], 0x5A);
  EXPECT_EQ(mem_->Allocate(~0ull, "f.h", 3, true), nullptr);
  mem_->Free(a, "f.h", 4, false);
}

TEST_F(KyrMemTest, FailureFromTheNthRequestOn) {
  struct Case {
    uint64_t n;
    int succeeding; // of five requests
  };
  for (const Case& c : std::vector<Case>{{1, 0}, {3, 2}, {5, 4}, {6, 5}}) {
    SCOPED_TRACE(c.n);
    kycore::MemFailFromRequest(c.n);
    std::vector<void*> got;
    void* grown = mem_->Allocate(4, "n.h", 0, false); // request 1
    got.push_back(grown);
    for (int i = 0; i < 3; ++i) // requests 2 to 4
      got.push_back(mem_->Allocate(4, "n.h", i + 1, i == 1));
    void* before = got[0];
    void* after = mem_->Reallocate(before, 64, "n.h", 9); // request 5
    int succeeded = 0;
    for (void* p : got)
      succeeded += p != nullptr;
    succeeded += after != nullptr;
    EXPECT_EQ(succeeded, c.succeeding);
    if (after)
      got[0] = after; // the block moved with the reallocation
    kycore::MemFailFromRequest(0);
    void* again = mem_->Allocate(4, "n.h", 10, false);
    EXPECT_NE(again, nullptr) << "failure is off again";
    mem_->Free(again, "n.h", 11, false);
    for (size_t i = 0; i < got.size(); ++i)
      mem_->Free(got[i], "n.h", 12, i == 2);
    EXPECT_TRUE(Live().empty());
  }
}

TEST_F(KyrMemTest, ReallocationToZeroReleasesEvenWhileFailing) {
  void* a = mem_->Allocate(8, "z.h", 1, false);
  kycore::MemFailFromRequest(1);
  EXPECT_EQ(mem_->Allocate(8, "z.h", 2, false), nullptr);
  EXPECT_EQ(mem_->Reallocate(a, 0, "z.h", 3), nullptr);
  EXPECT_TRUE(Live().empty());
}

TEST_F(KyrMemTest, UnknownBlocksAreRefused) {
  int onStack = 0;
  mem_->Free(&onStack, "u.h", 1, false);
  EXPECT_EQ(mem_->Reallocate(&onStack, 8, "u.h", 2), nullptr);
  EXPECT_EQ(kycore::MemUnknownBlockCount(), 2u);

  void* a = mem_->Allocate(8, "u.h", 3, false);
  mem_->Free(a, "u.h", 4, false);
  mem_->Free(a, "u.h", 5, false); // a second release is caught, not passed to the heap
  EXPECT_EQ(kycore::MemUnknownBlockCount(), 3u);
  mem_->Free(nullptr, "u.h", 6, true);
  EXPECT_EQ(kycore::MemUnknownBlockCount(), 3u);
}

TEST_F(KyrMemTest, NullPathIsRecordedAsEmpty) {
  void* a = mem_->Allocate(4, nullptr, 0, false);
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0].path, "");
  mem_->Free(a, nullptr, 0, false);
}

// A path is named by its text, not its address: when another text comes to lie where a
// path was seen (a plug-in unloaded, another loaded), requests from there name the new text.
TEST_F(KyrMemTest, APathAddressThatNowHoldsAnotherTextNamesTheNewText) {
  char path[] = "first.h";
  void* a = mem_->Allocate(4, path, 1, false);
  void* b = mem_->Allocate(4, path, 2, false);
  std::memcpy(path, "other.h", sizeof path);
  void* c = mem_->Allocate(4, path, 3, false);
  std::memcpy(path, "first.h", sizeof path);
  void* d = mem_->Allocate(4, path, 4, false);
  const auto live = Live();
  ASSERT_EQ(live.size(), 4u);
  EXPECT_EQ(live[0].path, "first.h");
  EXPECT_EQ(live[1].path, "first.h");
  EXPECT_EQ(live[2].path, "other.h");
  EXPECT_EQ(live[3].path, "first.h");
  for (void* block : {a, b, c, d})
    mem_->Free(block, "free.h", 5, false);
}

// Many blocks at once, released in a scrambled order: every block stays findable while others
// come and go around it (the record of live blocks grows and closes the gaps it leaves), and
// blocks already released are still refused.
TEST_F(KyrMemTest, ManyBlocksReleasedInAnyOrderStayAccountedFor) {
  constexpr int kBlocks = 20000;
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(mem_->Allocate(16 + i % 48, i % 2 ? "odd.h" : "even.h", i, i % 3 == 0));
    ASSERT_NE(blocks.back(), nullptr);
  }
  // Every third block in a scrambled order (a fixed step through the list, coprime to its length).
  std::vector<bool> released(kBlocks, false);
  for (int k = 0, i = 0; k < kBlocks; ++k, i = (i + 7919) % kBlocks)
    if (i % 3 == 1) {
      mem_->Free(blocks[i], "f.h", 1, false);
      released[i] = true;
    }
  // Half of the rest moved to new sizes.
  for (int i = 0; i < kBlocks; i += 2)
    if (!released[i] && i % 3 == 2) {
      blocks[i] = mem_->Reallocate(blocks[i], 200, "r.h", i);
      ASSERT_NE(blocks[i], nullptr);
    }

  const auto live = Live();
  size_t expected = 0;
  for (int i = 0; i < kBlocks; ++i)
    expected += released[i] ? 0 : 1;
  ASSERT_EQ(live.size(), expected);
  for (size_t k = 1; k < live.size(); ++k)
    ASSERT_LT(live[k - 1].serial, live[k].serial) << "blocks are listed in the order they were handed out";
  // Each survivor with the path, line, size and flag of the request that last sized it.
  std::unordered_map<const void*, const MemBlock*> listed;
  for (const MemBlock& b : live)
    listed[b.block] = &b;
  std::vector<const MemBlock*> byBlock(kBlocks, nullptr);
  for (int i = 0; i < kBlocks; ++i)
    if (!released[i] && listed.count(blocks[i]))
      byBlock[i] = listed[blocks[i]];
  for (int i = 0; i < kBlocks; ++i) {
    if (released[i])
      continue;
    ASSERT_NE(byBlock[i], nullptr) << "block " << i;
    const bool moved = i % 2 == 0 && i % 3 == 2;
    EXPECT_EQ(byBlock[i]->size, moved ? 200u : static_cast<uint64_t>(16 + i % 48)) << i;
    EXPECT_EQ(byBlock[i]->path, moved ? "r.h" : (i % 2 ? "odd.h" : "even.h")) << i;
    EXPECT_EQ(byBlock[i]->line, i) << i;
    EXPECT_EQ(byBlock[i]->arrayFlag, i % 3 == 0) << i;
  }

  // Releasing a released block again is refused and leaves the others alone.
  const uint64_t unknown = kycore::MemUnknownBlockCount();
  int stale = 0;
  while (!released[stale])
    ++stale;
  void* freed = blocks[stale];
  bool reused = false; // the heap may have handed the address out again
  for (int i = 0; i < kBlocks; ++i)
    reused = reused || (!released[i] && blocks[i] == freed);
  if (!reused) {
    mem_->Free(freed, "f.h", 2, false);
    EXPECT_EQ(kycore::MemUnknownBlockCount(), unknown + 1);
  }
  EXPECT_EQ(Live().size(), expected);

  for (int i = 0; i < kBlocks; ++i)
    if (!released[i])
      mem_->Free(blocks[i], "f.h", 3, i % 3 == 0);
  EXPECT_TRUE(Live().empty());
}

// Blocks that lie close together (many small ones in each KiB of the heap) next to large
// ones that each start a page, released from both ends and the middle while new ones come:
// every block the allocator holds is found, each exactly once, and the others are refused.
// A plain set of the live addresses is the reference.
TEST_F(KyrMemTest, CloseAndLargeBlocksStayFindableWhileOthersComeAndGo) {
  std::vector<void*> held;
  std::set<void*> reference;
  auto add = [&](ULONGLONG size) {
    void* block = mem_->Allocate(size, "near.h", static_cast<int>(size), false);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(reference.insert(block).second);
    held.push_back(block);
  };
  auto release = [&](size_t at) {
    void* block = held[at];
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    reference.erase(block);
    mem_->Free(block, "near.h", 0, false);
  };
  for (int i = 0; i < 6000; ++i)
    add(i % 500 == 0 ? 300000 : static_cast<ULONGLONG>(1 + i % 24));
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 800; ++k)
      release(0);
    for (int k = 0; k < 800; ++k)
      release(held.size() - 1);
    for (int k = 0; k < 800; ++k)
      release(held.size() / 2);
    for (int i = 0; i < 2400; ++i)
      add(i % 700 == 0 ? 200000 : static_cast<ULONGLONG>(8 + i % 40));
  }
  const auto live = Live();
  ASSERT_EQ(live.size(), reference.size());
  std::set<void*> listed;
  for (const MemBlock& b : live)
    listed.insert(const_cast<void*>(b.block));
  EXPECT_EQ(listed, reference);

  const uint64_t unknown = kycore::MemUnknownBlockCount();
  for (void* block : held)
    mem_->Free(block, "near.h", 1, false);
  EXPECT_EQ(kycore::MemUnknownBlockCount(), unknown) << "every held block was found";
  EXPECT_TRUE(Live().empty());
}

} // namespace
