// Element operations, the text hash and the node-block chain.

#include <KyrElements.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Raw slots as a container holds them: bytes with no element constructed yet.
template <class T, int N> struct Slots {
  // A plain byte array may start at any address, so alignas is what makes the cast in get() valid
  // for T. No T is constructed or destroyed here, so each test must do both itself.
  alignas(T) unsigned char bytes[N * sizeof(T)];
  // The fill is not zero, so both a missed zeroing and a write past the count show up.
  Slots() { std::memset(bytes, 0xAB, sizeof(bytes)); }
  T* get() { return reinterpret_cast<T*>(bytes); }
  bool Untouched() const {
    for (unsigned char b : bytes)
      if (b != 0xAB)
        return false;
    return true;
  }
};

// The body is empty because the suite only carries the type: each TYPED_TEST below runs once for
// every entry of PlainTypes.
template <class T> class PlainElements : public testing::Test {};
using PlainTypes = testing::Types<int, unsigned int, BYTE, double, LONGLONG, ULONGLONG>;
TYPED_TEST_SUITE(PlainElements, PlainTypes);

TYPED_TEST(PlainElements, ConstructZeroesCopyAssignsDestructKeepsValues) {
  using T = TypeParam;
  Slots<T, 4> slots;
  KyrConstructElements<T>(slots.get(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(slots.get()[i], T(0));
  // The fourth slot lies just past the count of 3. It is compared as bytes, since no T has been
  // made there.
  unsigned char fourth[sizeof(T)];
  std::memcpy(fourth, slots.get() + 3, sizeof(T));
  for (unsigned char b : fourth)
    EXPECT_EQ(b, 0xAB) << "construction stays within the count";

  const T source[3] = {T(1), T(2), T(100)};
  KyrCopyElements<T>(slots.get(), source, 3);
  EXPECT_EQ(slots.get()[0], T(1));
  EXPECT_EQ(slots.get()[2], T(100));

  KyrDestructElements<T>(slots.get(), 3);
  EXPECT_EQ(slots.get()[2], T(100)) << "plain types are left as they are";
}

TYPED_TEST(PlainElements, CountOfZeroOrLessDoesNothing) {
  using T = TypeParam;
  // A negative count taken as unsigned would become a huge length, so the test needs the signed
  // check to come before any size is worked out.
  for (LONGLONG count : std::vector<LONGLONG>{0, -1, -0x7FFFFFFFFFFFFFFF}) {
    Slots<T, 2> slots;
    KyrConstructElements<T>(slots.get(), count);
    const T source[2] = {T(5), T(6)};
    KyrCopyElements<T>(slots.get(), source, count);
    KyrDestructElements<T>(slots.get(), count);
    EXPECT_TRUE(slots.Untouched()) << count;
  }
}

TEST(KyrWorkIdElements, ConstructMakesNullIdsCopyCopiesAllFields) {
  Slots<kyrWorkID, 3> slots;
  KyrConstructElements(slots.get(), 2);
  for (int i = 0; i < 2; ++i) {
    const kyrWorkID& id = slots.get()[i];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&id.id);
    for (int b = 0; b < 16; ++b)
      EXPECT_EQ(bytes[b], 0);
    // A null id is not all zero bytes: subId is -1, so a plain memset to zero would fail here.
    EXPECT_EQ(id.subId, -1);
  }
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(slots.get() + 2)[0], 0xAB);

  kyrWorkID source[2] = {};
  source[0].id.Data1 = 0x11223344;
  source[0].subId = 7;
  source[1].id.Data4[7] = 9;
  source[1].subId = -1;
  KyrCopyElements(slots.get(), static_cast<const kyrWorkID*>(source), 2);
  EXPECT_EQ(slots.get()[0].id.Data1, 0x11223344u);
  EXPECT_EQ(slots.get()[0].subId, 7);
  EXPECT_EQ(slots.get()[1].id.Data4[7], 9);
  KyrDestructElements(slots.get(), 2);
}

TEST(KyrWorkId, EqualityLooksAtTheSixteenBytesOnly) {
  kyrWorkID a = {};
  kyrWorkID b = {};
  a.subId = 1;
  b.subId = 2;
  EXPECT_TRUE(a == b);
  b.id.Data4[7] = 1;
  EXPECT_TRUE(a != b);
  b = a;
  // Data1 opens the id and Data4[7] ends it, so the two changes show that the comparison reaches
  // both ends.
  b.id.Data1 = 1;
  EXPECT_FALSE(a == b);
}

TEST(KyrStringElements, ConstructCopyAndDestruct) {
  Slots<KyrStringW, 3> slots;
  KyrStringW* s = slots.get();
  KyrConstructElements(s, 3);
  for (int i = 0; i < 3; ++i) {
    // Comparing pointers, not text, shows that a constructed string uses the shared empty buffer.
    EXPECT_EQ(static_cast<const WCHAR*>(s[i]), static_cast<const WCHAR*>(KyrStringW::GetEmptyString()));
    EXPECT_EQ(s[i].GetLength(), 0);
  }

  const KyrStringW source[3] = {KyrStringW(u"один"), KyrStringW(u"два"), KyrStringW()};
  KyrCopyElements(s, source, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<const WCHAR*>(s[i]), static_cast<const WCHAR*>(source[i])) << "copies share the buffer";

  auto refs = [](const KyrStringW& str) {
    int32_t r;
    // The reference count is a 32-bit field 12 bytes before the first character. After the copy it
    // is 2, one for source[0] and one for s[0].
    std::memcpy(&r, reinterpret_cast<const BYTE*>(static_cast<const WCHAR*>(str)) - 12, sizeof(r));
    return r;
  };
  EXPECT_EQ(refs(source[0]), 2);
  // Slots runs no destructors, so without this call the copies would keep their references.
  KyrDestructElements(s, 3);
  EXPECT_EQ(refs(source[0]), 1) << "destruction released the copies";
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(source[1])), u"два");
}

TEST(KyrHashKey, MultiplyBy33OverUtf16Units) {
  struct Case {
    const WCHAR* text;
    UINT expected;
  };
  const std::vector<Case> cases = {
      {u"", 0u}, {nullptr, 0u}, {u"a", 97u}, {u"ab", 97u * 33u + 98u}, {u"Ж", 0x416u}, {u"Жa", 0x416u * 33u + 97u},
  };
  // For "ab" the hash is 97 * 33 + 98 = 3299. Null hashes to 0 like the empty text.
  for (const auto& c : cases)
    EXPECT_EQ(KyrHashKey(c.text), c.expected);
  // The arithmetic wraps at 32 bits.
  const std::u16string longText(100, u'z');
  // The same sum in unsigned arithmetic, which drops the carry; with 'z' (122) it first passes 32
  // bits at the sixth character.
  UINT h = 0;
  for (char16_t ch : longText)
    h = h * 33u + ch;
  EXPECT_EQ(KyrHashKey(longText.c_str()), h);
  EXPECT_NE(KyrHashKey(u"abc"), KyrHashKey(u"acb"));
}

TEST(KyrPlex, BlocksChainInFrontAndNodesFollowTheLink) {
  KyrPlex* head = nullptr;
  struct Node {
    Node* next;
    int key;
    double value;
  };
  // Create takes head by reference and puts the new block in front, so the first block ends the
  // chain with a null link.
  KyrPlex* first = KyrPlex::Create(head, 10, sizeof(Node));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(head, first);
  EXPECT_EQ(first->pNext, nullptr);
  EXPECT_EQ(first->data(), reinterpret_cast<BYTE*>(first) + sizeof(void*));

  KyrPlex* second = KyrPlex::Create(head, 10, sizeof(Node));
  EXPECT_EQ(head, second);
  EXPECT_EQ(second->pNext, first);

  // Every node of both blocks is usable (the sanitizer build checks the bounds).
  for (KyrPlex* block = head; block; block = block->pNext) {
    Node* nodes = static_cast<Node*>(block->data());
    for (int i = 0; i < 10; ++i) {
      nodes[i].next = nullptr;
      nodes[i].key = i;
      nodes[i].value = i * 0.5;
    }
  }
  // The links run from newer to older blocks, so freeing must start at head; starting at first
  // would miss second. Afterwards head dangles until it is cleared.
  head->FreeDataChain(); // frees both; the leak checker of the sanitizer build would see a lost one
  head = nullptr;
}

TEST(KyrPlex, ImpossibleSizeThrowsOutOfMemory) {
  KyrPlex* head = nullptr;
  try {
    // Half the address range times 16 bytes cannot fit in a size, so Create must notice this
    // rather than allocate a wrapped, smaller amount. The error is thrown as a plain HRESULT.
    KyrPlex::Create(head, ~UINT_PTR(0) / 2, 16);
    FAIL() << "no exception";
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_OUTOFMEMORY);
  }
  // A failed Create leaves the caller's chain as it was.
  EXPECT_EQ(head, nullptr);
}

} // namespace
