// The stand-in host's calculator registry in process, on a drawing with two bevel strength
// analyses around a geometric one: the class filter and the order of the list, unknown ids, and
// the user's pick answered, refused, cancelled or left unanswered.
#include "BevelGear/KyBevelGearCalc.h"
#include "BevelGear/KyBevelGearGeom.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the first field differs: 5 gives {44440005-0000-0000-0000-000000000000}. The fixture adds 1
// to 3, so higher numbers are ids the drawing does not know.
kyrWorkID RegistryId(unsigned n) {
  GUID g{};
  g.Data1 = 0x44440000u + n;
  return kyrWorkID(g);
}

// The caller owns the one reference returned: the query adds its own and the first is released.
// Null means that either the creation or the query failed.
template <class C> IKyObject* NewAnalysisCalculator() {
  IUnknown* object = nullptr;
  if (C::CreateInstance(&object) != S_OK)
    return nullptr;
  IKyObject* calc = nullptr;
  object->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&calc));
  object->Release();
  return calc;
}

class AnalysisRegistryInProcess : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    document_ = kytyp::NewDocument(u"Gears");
    IKyObject* calcs[] = {NewAnalysisCalculator<CKyBevelGearCalc>(), NewAnalysisCalculator<CKyBevelGearGeom>(),
                          NewAnalysisCalculator<CKyBevelGearCalc>()};
    // Calculator k gets the id k + 1, so the geometry is 2, between the strength analyses 1 and 3.
    for (unsigned k = 0; k < 3; ++k) {
      ASSERT_NE(calcs[k], nullptr);
      kyrWorkID id = RegistryId(k + 1);
      ASSERT_EQ(kytyp::AddAnalysis(calcs[k], KyGePoint3d(k, 0, 0), id), S_OK);
      calcs_.push_back(calcs[k]);
    }
    // After the query the creating reference is dropped, which leaves `registry_` as the fixture's
    // only hold on the object.
    IKyObject* object = nullptr;
    ASSERT_EQ(gpKyObjManager->createObject(&object, CLSID_KyCalculatorRegistry, 0), S_OK);
    object->QueryInterface(IID_IKyCalculatorRegistry, reinterpret_cast<void**>(&registry_));
    object->Release();
    ASSERT_NE(registry_, nullptr);
    // Leaves the call log to the test itself, without the calls made here.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at an assertion, so the registry may still be null.
    if (registry_)
      registry_->Release();
    kytyp::CloseDocument(document_);
    for (IKyObject* calc : calcs_)
      calc->Release();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // Copied into a vector so that contents and order are compared at once.
  std::vector<kyrWorkID> List() {
    KyrArray<kyrWorkID> ids;
    EXPECT_EQ(registry_->listAnalyses(ids), S_OK);
    std::vector<kyrWorkID> list;
    for (int i = 0; i < ids.GetSize(); ++i)
      list.push_back(ids[i]);
    return list;
  }

  kyrWorkID document_;
  // One reference for each, released in TearDown; `calcs_[1]` is the analysis with id 2.
  std::vector<IKyObject*> calcs_;
  IKyCalculatorRegistry* registry_ = nullptr;
};

TEST_F(AnalysisRegistryInProcess, ClassFilterAndOrder) {
  // With no class added the list is empty, not the whole drawing.
  EXPECT_TRUE(List().empty());
  registry_->addCalculatorClass(IID_IKyBevelGearCalc, true);
  EXPECT_EQ(List(), (std::vector<kyrWorkID>{RegistryId(1), RegistryId(3)}));
  registry_->addCalculatorClass(IID_IKyBevelGearGeom, true);
  registry_->addCalculatorClass(IID_IKyBevelGearCalc, true); // twice is once
  // The order is the drawing's, not that of the classes added, which would give 1, 3, 2.
  EXPECT_EQ(List(), (std::vector<kyrWorkID>{RegistryId(1), RegistryId(2), RegistryId(3)}));
  // One removal is enough although the class was added twice: the filter does not count.
  registry_->addCalculatorClass(IID_IKyBevelGearCalc, false);
  EXPECT_EQ(List(), (std::vector<kyrWorkID>{RegistryId(2)}));
  // Another registry object has a filter of its own.
  IKyObject* other = nullptr;
  gpKyObjManager->createObject(&other, CLSID_KyCalculatorRegistry, 0);
  MComQIPtr<IKyCalculatorRegistry, &IID_IKyCalculatorRegistry> second(other);
  other->Release();
  KyrArray<kyrWorkID> ids;
  second->listAnalyses(ids);
  EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(AnalysisRegistryInProcess, AnalysesByIdAndUnknownIds) {
  IKyObject* got = nullptr;
  // No class has been added here, so finding an analysis by id does not depend on the filter.
  EXPECT_EQ(registry_->getAnalysis(&got, RegistryId(2)), S_OK);
  EXPECT_EQ(got, calcs_[1]);
  if (got)
    got->Release();
  for (const kyrWorkID& unknown : {RegistryId(9), kyrWorkID(), document_}) {
    // Starts from a pointer that is not null and is never followed, so the null below must have
    // been written by the call.
    got = reinterpret_cast<IKyObject*>(1);
    EXPECT_EQ(registry_->getAnalysis(&got, unknown), S_FALSE);
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(registry_->getAnalysis(nullptr, RegistryId(2)), E_POINTER);
}

TEST_F(AnalysisRegistryInProcess, ThePick) {
  registry_->addCalculatorClass(IID_IKyBevelGearCalc, true);
  auto object = [](unsigned n) {
    kytyp::PickAnswer a;
    a.kind = kytyp::PickAnswer::Object;
    a.object = RegistryId(n);
    return a;
  };
  kytyp::PickAnswer cancel, enter, move;
  cancel.kind = kytyp::PickAnswer::Cancel;
  enter.kind = kytyp::PickAnswer::Enter;
  move.kind = kytyp::PickAnswer::Move;
  struct Case {
    const char* what;
    std::vector<kytyp::PickAnswer> answers;
    int result;
    unsigned chosen; // 0: the id stays the one given
    size_t refused;
  };
  // In the second case 2 is refused because its class is not in the filter, and the same pick goes
  // on to take 1. In the third, 7 is refused but the move is not counted, hence one refusal.
  const Case cases[] = {
      {"a listed analysis", {object(3)}, 0, 3, 0},
      {"the geometry is not listed, then one that is", {object(2), object(1)}, 0, 1, 1},
      {"no analysis at all, then a move, then one", {object(7), move, object(3)}, 0, 3, 1},
      {"cancelled", {cancel}, 1, 0, 0},
      {"Enter", {enter}, 1, 0, 0},
      {"refused, then cancelled", {object(2), cancel}, 1, 0, 1},
      {"nobody answers", {}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taking empties both lists, so the counts below belong to this case alone.
    kytyp::TakeHostMessages();
    kytyp::TakePrompts();
    for (const kytyp::PickAnswer& a : c.answers)
      kytyp::PushPick(a);
    // An id that no case picks, so an untouched one can be told from a chosen one.
    kyrWorkID id = RegistryId(5);
    EXPECT_EQ(registry_->selectAnalysis(&id, nullptr), c.result);
    EXPECT_EQ(id, c.chosen ? RegistryId(c.chosen) : RegistryId(5));
    size_t refused = 0;
    // `rfind` from position 0 tests for the beginning of the text only.
    for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
      refused += m.text.rfind(u"pick refused: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, c.refused);
    // One prompt for the whole pick, even when an object was refused on the way.
    EXPECT_EQ(kytyp::TakePrompts(), std::vector<std::u16string>{u"Select analysis"});
    EXPECT_EQ(kywin::PendingAnswers(), 0u);
  }
  // Taken before the null calls below, so the last entry is the final case's, with the id as it
  // was given.
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(kytyp::FormatHostCall(calls.back()),
            "IKyCalculatorRegistry::selectAnalysis({44440005-0000-0000-0000-000000000000}, null)");
  kyrWorkID id;
  // Without an id to fill, the result is the same 1 as for a cancelled pick.
  EXPECT_EQ(registry_->selectAnalysis(nullptr, nullptr), 1);
  EXPECT_EQ(registry_->addAnalysis(nullptr, &id), E_POINTER);
}

} // namespace
