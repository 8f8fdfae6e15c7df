// Smart pointers and reference helpers, checked through objects that count their
// references and note their destruction.

#include <KYRTypes.h>
#include <KyrPtr.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

// ---- Objects of the plug-ins' own family (IMObject) ----

class Probe : public IMObject {
public:
  // The flag is written from the destructor, so it must outlive the object. The tests declare it
  // before the holders, whose destructors may release the last reference.
  explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }
  // Reads the counter that IMObject keeps, so a test sees the count without changing it.
  LONG Count() const { return m_nRefCount; }

private:
  bool* destroyed_;
};

// ---- Objects of the COM family ----

constexpr IID IID_IFaceA = {0x6A1B0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr IID IID_IFaceB = {0x6A1B0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID IID_IFaceC = {0x6A1B0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};
constexpr IID IID_IShape = {0x6A1B0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};

// IFaceA, IFaceB and IFaceC derive from IUnknown without virtual, so a class that implements two
// of them contains two separate IUnknown parts at different addresses.
struct IFaceA : IUnknown {
  virtual int A() = 0;

protected:
  // Being protected, it stops a delete through an interface pointer from compiling. The object
  // ends through Release, where the final class deletes itself under its full type.
  ~IFaceA() = default;
};
struct IFaceB : IUnknown {
  virtual int B() = 0;

protected:
  ~IFaceB() = default;
};
struct IFaceC : IUnknown {
  virtual int C() = 0;

protected:
  ~IFaceC() = default;
};
// IUnknown as a virtual base.
struct IShape : virtual IUnknown {
  virtual int Sides() = 0;

protected:
  ~IShape() = default;
};

// The common counting of the test objects: starts at 1 (the creator's reference).
struct Counting {
  // In destroyed(destroyed) the outer name is the member and the inner one the parameter.
  explicit Counting(bool* destroyed) : destroyed(destroyed) {}
  ULONG refs = 1;
  bool* destroyed;
};

// Two interfaces on one count; IUnknown's id answers the IFaceA part.
class Widget final : public IFaceA, public IFaceB, public Counting {
public:
  explicit Widget(bool* destroyed) : Counting(destroyed) {}
  ~Widget() { *destroyed = true; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Both ids give the same address. Repeated queries for IUnknown must agree on one pointer,
    // since that is how COM tells whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IFaceA)
      *out = static_cast<IFaceA*>(this);
    else if (iid == IID_IFaceB)
      *out = static_cast<IFaceB*>(this);
    else
      return E_NOINTERFACE;
    // The reference belongs to the caller. The refusal above has already returned, so a failed
    // query leaves null in out and the count as it was.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Kept out of line: the compiler cannot follow the count and would take a later call
  // for a use after the delete below.
  [[gnu::noinline]] ULONG Release() override {
    // The remaining count is kept in a local because refs is gone once the object has deleted
    // itself, yet the result is still to be returned.
    const ULONG left = --refs;
    if (left == 0)
      delete this;
    return left;
  }
  int A() override { return 1; }
  int B() override { return 2; }
  // A plain conversion from Widget to IUnknown is ambiguous, as there are two such bases. Going
  // through IFaceA picks the same part that QueryInterface answers for IID_IUnknown, so the two
  // pointers compare equal.
  IUnknown* Unknown() { return static_cast<IFaceA*>(this); }
};

// Answers only IFaceC (and IUnknown).
class Gadget final : public IFaceC, public Counting {
public:
  explicit Gadget(bool* destroyed) : Counting(destroyed) {}
  ~Gadget() { *destroyed = true; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // The refusal comes first here: with only one interface, both accepted ids share the single
    // IFaceC part.
    if (iid != IID_IUnknown && iid != IID_IFaceC)
      return E_NOINTERFACE;
    *out = static_cast<IFaceC*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  [[gnu::noinline]] ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0)
      delete this;
    return left;
  }
  int C() override { return 3; }
};

// Has one IUnknown part, shared through the virtual base, so a Square converts to IUnknown without
// ambiguity. The offset to that part is looked up at run time, which helpers that merely
// reinterpret a pointer would get wrong.
class Square final : public IShape, public Counting {
public:
  explicit Square(bool* destroyed) : Counting(destroyed) {}
  ~Square() { *destroyed = true; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown)
      *out = static_cast<IUnknown*>(this); // the virtual base lies elsewhere in the object
    else if (iid == IID_IShape)
      *out = static_cast<IShape*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  [[gnu::noinline]] ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0)
      delete this;
    return left;
  }
  int Sides() override { return 4; }
};

// The id is passed by address as a template argument, so it has to be an object with static
// storage, as the constants above are. Each typedef must pair an interface with its own id,
// because the pointer a query returns is taken to be of that interface.
typedef MComQIPtr<IFaceA, &IID_IFaceA> FaceAPtr;
typedef MComQIPtr<IFaceB, &IID_IFaceB> FaceBPtr;
typedef MComQIPtr<IFaceC, &IID_IFaceC> FaceCPtr;
typedef MComQIPtr<IUnknown, &IID_IUnknown> UnknownPtr;
typedef MComQIPtr<IShape, &IID_IShape> ShapePtr;

// ---- The free functions ----

TEST(ReferenceHelpers, SafeAddRefAndSafeReleaseSkipNullAndAnswerTrue) {
  // The casts give the null a type; a bare nullptr would not tell which class, and so which way of
  // counting, is meant.
  EXPECT_TRUE(SafeAddRef(static_cast<Probe*>(nullptr)));
  EXPECT_TRUE(SafeRelease(static_cast<Probe*>(nullptr)));
  EXPECT_TRUE(SafeAddRef(static_cast<IFaceA*>(nullptr)));
  EXPECT_TRUE(SafeRelease(static_cast<IFaceA*>(nullptr)));

  bool probeGone = false, widgetGone = false, squareGone = false;
  auto* probe = new Probe(&probeGone);
  auto* widget = new Widget(&widgetGone);
  auto* square = new Square(&squareGone);
  // One form counts through addRef/release, the other through AddRef/Release, also
  // where IUnknown is a virtual base.
  EXPECT_TRUE(SafeAddRef(probe));
  // The call goes in through the second interface part but ends in Widget::AddRef, so it raises
  // the same refs that the IFaceA part uses.
  EXPECT_TRUE(SafeAddRef(static_cast<IFaceB*>(widget)));
  EXPECT_TRUE(SafeAddRef(static_cast<IShape*>(square)));
  EXPECT_EQ(probe->Count(), 2);
  EXPECT_EQ(widget->refs, 2u);
  EXPECT_EQ(square->refs, 2u);
  // Each count stands at 2, the creator's reference and the added one. The first pass brings it to
  // 1, the second to 0, which destroys the objects, so they must not be touched after the loop.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(SafeRelease(probe));
    EXPECT_TRUE(SafeRelease(static_cast<IFaceB*>(widget)));
    EXPECT_TRUE(SafeRelease(static_cast<IShape*>(square)));
  }
  EXPECT_TRUE(probeGone);
  EXPECT_TRUE(widgetGone);
  EXPECT_TRUE(squareGone);
}

TEST(ReferenceHelpers, QueryInterfacePtrAnswersTheInterfaceOrNullWithTheResultCode) {
  struct Case {
    const char* name;
    bool nullObject;
    const IID* iid;
    HRESULT expected;
    bool found;
  };
  // All rows ask through the IFaceA part of a Widget. The row for IFaceB therefore needs a real
  // change of address, while the one for IUnknown gets the same address back.
  const Case cases[] = {
      {"null object", true, &IID_IFaceA, E_POINTER, false},
      {"second interface", false, &IID_IFaceB, S_OK, true},
      {"IUnknown", false, &IID_IUnknown, S_OK, true},
      {"unsupported", false, &IID_IFaceC, E_NOINTERFACE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool gone = false;
    Widget* widget = c.nullObject ? nullptr : new Widget(&gone);
    // A start value that no row expects, so a call that left hr unwritten would fail the
    // comparison, also for the null object.
    HRESULT hr = 0x12345;
    void* p = QueryInterfacePtr(static_cast<IFaceA*>(widget), *c.iid, &hr);
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(p != nullptr, c.found);
    // Without a result pointer the answer is the same.
    void* q = QueryInterfacePtr(static_cast<IFaceA*>(widget), *c.iid);
    // This second query takes a reference of its own when it succeeds, so a found interface leaves
    // 1 + 2 = 3 references.
    EXPECT_EQ(q, p);
    if (widget) {
      EXPECT_EQ(widget->refs, c.found ? 3u : 1u) << "one reference per successful query";
      if (c.found) {
        // Compared as void pointers, so each side must first be cast to the right interface part.
        // The IFaceB part does not begin where the IFaceA part does, and an answer with the wrong
        // part would show here.
        EXPECT_EQ(p, *c.iid == IID_IFaceB ? static_cast<void*>(static_cast<IFaceB*>(widget))
                                          : static_cast<void*>(static_cast<IFaceA*>(widget)));
        // Two releases pay for the two successful queries; the one after this block gives back the
        // creator's reference and destroys the object.
        widget->Release();
        widget->Release();
      }
      widget->Release();
      EXPECT_TRUE(gone);
    }
  }
}

// ---- MObjPtr ----

class MObjPtrTest : public testing::Test {
protected:
  Probe* NewProbe(bool* gone) { return new Probe(gone); }
};

TEST_F(MObjPtrTest, ConstructionAddsAReferenceAndAttachTakesOneOver) {
  bool gone = false;
  Probe* probe = NewProbe(&gone);
  {
    // Constructing from a plain pointer shares the object: 1 becomes 2, and the creator still has
    // to give back its own reference.
    MObjPtr<Probe> held(probe);
    EXPECT_EQ(probe->Count(), 2);
    EXPECT_TRUE(held == probe);
  }
  EXPECT_EQ(probe->Count(), 1) << "the destructor gives back what the constructor took";
  {
    MObjPtr<Probe> held;
    // The creator's reference now belongs to the holder, so the test must not release probe
    // itself. Leaving the block takes the count from 1 to 0.
    held.Attach(probe);
    EXPECT_EQ(probe->Count(), 1) << "Attach adds nothing";
  }
  EXPECT_TRUE(gone) << "the attached reference was the last one";
}

TEST_F(MObjPtrTest, CopyAddsAReferenceAndMoveCarriesItOver) {
  bool gone = false;
  Probe* probe = NewProbe(&gone);
  {
    MObjPtr<Probe> first;
    first.Attach(probe);
    MObjPtr<Probe> copy(first);
    EXPECT_EQ(probe->Count(), 2);
    MObjPtr<Probe> moved(std::move(copy));
    // The move empties copy instead of counting. At the end of the block moved gives back one
    // reference, copy has none, and first gives back the last: 2, 1, 1, 0.
    EXPECT_EQ(probe->Count(), 2);
    EXPECT_TRUE(!copy);
    EXPECT_TRUE(moved == probe);
  }
  EXPECT_TRUE(gone);
}

TEST_F(MObjPtrTest, AssignmentTakesTheNewReferenceBeforeGivingBackTheOld) {
  bool gone = false;
  Probe* probe = NewProbe(&gone);
  MObjPtr<Probe> held;
  held.Attach(probe); // the holder's is the only reference

  // Self-assignment: releasing first would destroy the object before adding to it.
  MObjPtr<Probe>& alias = held;
  // alias names held itself, so source and target are one holder with the only reference. The
  // comparison also shows that the assignment yields the held pointer.
  EXPECT_EQ(held = alias, probe);
  EXPECT_FALSE(gone);
  EXPECT_EQ(probe->Count(), 1);

  // The object already held, from another holder.
  {
    MObjPtr<Probe> other(held);
    // Two holders share the object here, so the count must come out at 2 again whatever it passes
    // through on the way; other then drops it to 1.
    EXPECT_EQ(held = other, probe);
    EXPECT_EQ(probe->Count(), 2);
  }
  EXPECT_EQ(probe->Count(), 1);

  // Another object: the new one gains a reference, the old one loses its last.
  bool secondGone = false;
  Probe* second = NewProbe(&secondGone);
  {
    MObjPtr<Probe> other;
    other.Attach(second);
    // probe had only the reference of held and goes away at once. second had the one attached to
    // other and gains that of held, giving 2, then 1 when other ends.
    EXPECT_EQ(held = other, second);
    EXPECT_TRUE(gone);
    EXPECT_EQ(second->Count(), 2);
  }
  EXPECT_EQ(second->Count(), 1);

  // An empty holder empties.
  EXPECT_EQ(held = MObjPtr<Probe>(), nullptr);
  // The temporary holder was empty, so nothing was added and second lost its last reference.
  EXPECT_TRUE(secondGone);
}

TEST_F(MObjPtrTest, MoveAssignmentGivesBackTheOldAndLeavesTheSourceEmpty) {
  bool firstGone = false, secondGone = false;
  Probe* first = NewProbe(&firstGone);
  Probe* second = NewProbe(&secondGone);
  MObjPtr<Probe> target;
  target.Attach(first);
  MObjPtr<Probe> source;
  source.Attach(second);

  // The reference of source passes to target, so the count of second stays 1, while first loses
  // its only one.
  EXPECT_EQ(target = std::move(source), second);
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(second->Count(), 1);
  EXPECT_TRUE(!source);

  MObjPtr<Probe>& alias = target;
  // Clearing the source after the transfer, without regard to its being the target too, would lose
  // the object here; releasing the old one first would destroy it.
  EXPECT_EQ(target = std::move(alias), second) << "moving onto itself keeps the object";
  EXPECT_EQ(second->Count(), 1);
  target.Release();
  EXPECT_TRUE(secondGone);
}

TEST_F(MObjPtrTest, ReleaseGivesBackOnceAndEmpties) {
  bool gone = false;
  Probe* probe = NewProbe(&gone);
  MObjPtr<Probe> held(probe);
  // The count goes from 2 to 1 and the holder forgets its pointer. That is what makes the second
  // Release below harmless: the remaining reference is the creator's and must not be taken.
  held.Release();
  EXPECT_EQ(probe->Count(), 1);
  EXPECT_EQ(held.GetInterfacePtr(), nullptr);
  held.Release();
  EXPECT_EQ(probe->Count(), 1) << "an empty holder releases nothing";
  probe->release();
  EXPECT_TRUE(gone);
}

TEST_F(MObjPtrTest, NullIsHeldAsEmptyEverywhere) {
  MObjPtr<Probe> fromNull(static_cast<Probe*>(nullptr));
  MObjPtr<Probe> empty;
  // Both ways to an empty holder, from a null pointer and by default, have to behave alike in each
  // test and conversion.
  for (MObjPtr<Probe>* held : {&fromNull, &empty}) {
    EXPECT_TRUE(!*held);
    EXPECT_FALSE(static_cast<bool>(*held));
    EXPECT_TRUE(*held == nullptr);
    EXPECT_EQ(held->GetInterfacePtr(), nullptr);
    EXPECT_EQ(static_cast<Probe*>(*held), nullptr);
    // Only the pointer is compared, nothing is reached through it. Callers must check the holder
    // before they use the arrow.
    EXPECT_EQ(held->operator->(), nullptr) << "the accessor hands out null untested";
  }
  MObjPtr<Probe> copy(empty);
  EXPECT_TRUE(!copy);
  EXPECT_EQ(copy = fromNull, nullptr);
  // Attaching null to an empty holder leaves it empty.
  copy.Attach(nullptr);
  EXPECT_TRUE(!copy);
}

// The cast assignment from a plain IUnknown of a known class.
TEST(MObjPtrCast, HoldsTheSourceOnlyWhenItIsOfTheHeldClass) {
  struct Case {
    const char* name;
    int source; // 0 null, 1 a Widget, 2 a Gadget
    bool held;
  };
  const Case cases[] = {
      {"the held class", 1, true},
      {"another class", 2, false},
      {"null", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool oldGone = false, widgetGone = false, gadgetGone = false;
    auto* old = new Widget(&oldGone);
    MObjPtr<Widget> holder;
    holder.Attach(old);
    auto* widget = new Widget(&widgetGone);
    auto* gadget = new Gadget(&gadgetGone);
    // Gadget has a single IUnknown part, so a plain cast will do, whereas Widget needs Unknown()
    // to choose one.
    IUnknown* source = c.source == 1 ? widget->Unknown() : c.source == 2 ? static_cast<IUnknown*>(gadget) : nullptr;

    Widget* result = (holder = source);
    // The old object came in through Attach with its single reference, so replacing it destroys
    // it, even when the new source is refused or null.
    EXPECT_TRUE(oldGone) << "the old object is given back in every case";
    EXPECT_EQ(result, c.held ? widget : nullptr);
    EXPECT_EQ(holder.GetInterfacePtr(), result);
    // The cast assignment adds a reference of its own and leaves the creator's alone: 1 + 1 = 2
    // when held, still 1 otherwise.
    EXPECT_EQ(widget->refs, c.held ? 2u : 1u);
    EXPECT_EQ(gadget->refs, 1u) << "a source of another class keeps its count";

    // Takes widget from 2 to 1 in the first row and does nothing in the others. The creators'
    // releases that follow then end both objects in each row.
    holder.Release();
    widget->Release();
    gadget->Release();
    EXPECT_TRUE(widgetGone);
    EXPECT_TRUE(gadgetGone);
  }
}

TEST(MObjPtrCast, ReassigningTheHeldObjectKeepsItAlive) {
  bool gone = false;
  auto* widget = new Widget(&gone);
  MObjPtr<Widget> holder;
  holder.Attach(widget); // the only reference
  // Source and held object are the same with a count of 1, so giving back the old reference before
  // taking the new one would delete the object in the middle of the assignment.
  EXPECT_EQ(holder = widget->Unknown(), widget);
  EXPECT_FALSE(gone);
  EXPECT_EQ(widget->refs, 1u);
  holder.Release();
  EXPECT_TRUE(gone);
}

// ---- MComQIPtr ----

TEST(MComQIPtr, ConstructionQueriesTheObject) {
  bool gone = false;
  auto* widget = new Widget(&gone);
  {
    // The source is an IUnknown, so the constructor has to query for IFaceB. The reference from
    // that query is the holder's own, hence 2.
    FaceBPtr b(widget->Unknown());
    EXPECT_EQ(static_cast<IFaceB*>(b), static_cast<IFaceB*>(widget));
    EXPECT_EQ(widget->refs, 2u);
    EXPECT_EQ(b->B(), 2);
    FaceCPtr c(widget->Unknown());
    EXPECT_EQ(static_cast<IFaceC*>(c), nullptr) << "the object has no IFaceC";
    FaceAPtr none(static_cast<IUnknown*>(nullptr));
    EXPECT_EQ(static_cast<IFaceA*>(none), nullptr);
    // Neither the refused query nor the null source has added to the count.
    EXPECT_EQ(widget->refs, 2u);
    FaceBPtr copy(b);
    EXPECT_EQ(widget->refs, 3u);
    // Taking over the pointer leaves the count at 3 and copy empty. At the end of the block moved
    // and b give back one each, which leaves the creator's reference.
    FaceBPtr moved(std::move(copy));
    EXPECT_EQ(widget->refs, 3u);
    EXPECT_EQ(static_cast<IFaceB*>(copy), nullptr);
  }
  EXPECT_EQ(widget->refs, 1u) << "destruction releases";
  widget->Release();
  EXPECT_TRUE(gone);
}

TEST(MComQIPtr, AssigningWhatIsHeldChangesNoCount) {
  bool gone = false;
  auto* widget = new Widget(&gone);
  FaceBPtr b(widget->Unknown());
  EXPECT_EQ(widget->refs, 2u);
  // The plain pointer equals the held one, so the count must come out at 2 as before; a reference
  // added without giving one back would leave 3.
  EXPECT_EQ(b = static_cast<IFaceB*>(widget), static_cast<IFaceB*>(widget));
  FaceBPtr& alias = b;
  b = alias;
  EXPECT_EQ(widget->refs, 2u);

  // As IUnknown: the held object's IUnknown equals the source.
  UnknownPtr u(widget->Unknown());
  EXPECT_EQ(widget->refs, 3u);
  u = static_cast<IUnknown*>(u);
  EXPECT_EQ(widget->refs, 3u);
  // The three releases take the count from 3 to 0: the holder u, the holder b, then the creator.
  u.Release();
  b.Release();
  widget->Release();
  EXPECT_TRUE(gone);
}

TEST(MComQIPtr, AnotherInterfaceOfTheSameObjectNeverDropsTheCountToZero) {
  bool gone = false;
  auto* widget = new Widget(&gone);
  UnknownPtr holder;
  holder = widget->Unknown();
  widget->Release(); // the holder's is the only reference now
  // An assertion that stops the test, because the lines below use widget on the strength of the
  // holder's single reference.
  ASSERT_EQ(widget->refs, 1u);

  // The source is a borrowed IFaceB of the same object: its IUnknown is asked for
  // before the held reference is given back.
  EXPECT_EQ(holder = static_cast<IFaceB*>(widget), widget->Unknown());
  EXPECT_FALSE(gone);
  EXPECT_EQ(widget->refs, 1u);

  FaceBPtr b;
  // The count rises to 2, one for each holder, and the releases below bring it to 0 with no
  // creator's reference left.
  b = holder; // from another MComQIPtr: a query
  EXPECT_EQ(static_cast<IFaceB*>(b), static_cast<IFaceB*>(widget));
  EXPECT_EQ(widget->refs, 2u);
  holder.Release();
  b.Release();
  EXPECT_TRUE(gone);
}

TEST(MComQIPtr, AnUnsupportedSourceEmptiesAndReleasesWhatWasHeld) {
  bool gadgetGone = false, widgetGone = false;
  auto* gadget = new Gadget(&gadgetGone);
  auto* widget = new Widget(&widgetGone);
  FaceCPtr c(static_cast<IUnknown*>(gadget));
  // The query in the constructor had made it 2, so 1 is left and the assignment below destroys the
  // gadget.
  gadget->Release(); // the holder's is the only reference
  EXPECT_EQ(c = widget->Unknown(), nullptr);
  EXPECT_TRUE(gadgetGone);
  EXPECT_EQ(widget->refs, 1u) << "the failed query added nothing";

  EXPECT_EQ(c = static_cast<IUnknown*>(nullptr), nullptr) << "null stays empty";
  widget->Release();
  EXPECT_TRUE(widgetGone);
}

TEST(MComQIPtr, ReachesIUnknownThroughAVirtualBase) {
  bool gone = false;
  auto* square = new Square(&gone);
  IUnknown* unknown = square;
  {
    // The count grows by one with each holder in this block: shape 2, other 3, u 4, held 5.
    // Leaving the block gives back all four.
    ShapePtr shape(unknown);
    EXPECT_EQ(static_cast<IShape*>(shape), static_cast<IShape*>(square));
    EXPECT_EQ(square->refs, 2u);
    ShapePtr other;
    other = shape;
    EXPECT_EQ(square->refs, 3u);
    UnknownPtr u;
    u = static_cast<IShape*>(shape); // IShape to IUnknown: a query
    EXPECT_EQ(static_cast<IUnknown*>(u), unknown);
    EXPECT_EQ(square->refs, 4u);
    // MObjPtr needs no id and no query. It counts on the IShape pointer directly, which reaches
    // AddRef through the virtual base.
    MObjPtr<IShape> held(static_cast<IShape*>(square));
    EXPECT_EQ(square->refs, 5u);
  }
  EXPECT_EQ(square->refs, 1u);
  square->Release();
  EXPECT_TRUE(gone);
}

// ---- MComPtr ----

TEST(MComPtr, HoldsOneReferenceThroughCopyAssignmentAndDestruction) {
  bool gone = false;
  auto* widget = new Widget(&gone);
  IFaceA* a = widget;
  {
    // MComPtr names no interface id here and takes a pointer that already has the right type,
    // adding a reference of its own.
    MComPtr<IFaceA> first(a);
    EXPECT_EQ(widget->refs, 2u);
    MComPtr<IFaceA> second(first);
    EXPECT_EQ(widget->refs, 3u);
    MComPtr<IFaceA>& alias = second;
    // Assigning the holder to itself must leave the count at 3.
    second = alias;
    EXPECT_EQ(widget->refs, 3u);
    MComPtr<IFaceA> empty;
    EXPECT_EQ(static_cast<IFaceA*>(empty), nullptr);
    // Assigning an empty holder gives back the reference of second, 3 to 2, so only first still
    // has one to return at the end of the block.
    second = empty;
    EXPECT_EQ(widget->refs, 2u);
    EXPECT_EQ(static_cast<IFaceA*>(first), a);
    EXPECT_EQ(first->A(), 1);
  }
  EXPECT_EQ(widget->refs, 1u);
  widget->Release();
  EXPECT_TRUE(gone);
}

} // namespace
