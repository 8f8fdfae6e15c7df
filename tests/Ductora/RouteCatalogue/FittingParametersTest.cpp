// The routing command's fitting parameters (the pipeline's options and the port sizes
// written into a placed part) and its pipeline size match, against a part of the stand-in
// host.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The type has to be set along with the value: Txt in PartDescriptionsTest.cpp fills the text
// field of the same struct under KYRPARAM_TEXT.
kytyp::ParamImage Number(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

// Each test gets a fresh host, document and command. A test that needs several parts calls
// MakePart again and releases part and holder in between.
class FittingParameters : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    command = std::make_unique<kyrCmdPiping>();
  }
  void TearDown() override {
    part.Release();
    holder.Release();
    command.reset();
  }

  // A part with those parameters, and that second list.
  void MakePart(const std::vector<kytyp::ParamImage>& params, const std::vector<kytyp::ParamImage>& second = {}) {
    // The first list goes in with the new object. The second has no argument there, so it is
    // written into the stored part image, which is created if the object has none yet.
    id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, params);
    ASSERT_TRUE(kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
      if (!image.part)
        image.part = kytyp::PartImage();
      image.part->secondParams = second;
    }));
    ASSERT_EQ(gpKyObjManager->getObject(holder, id), S_OK);
    IKyPartObject* raw = nullptr;
    ASSERT_EQ(holder->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&raw)), S_OK);
    // QueryInterface already counted a reference for the caller, so the pointer is attached and
    // takes over that count.
    part.Attach(raw);
  }
  // Fills the command's live settings, not a copy. A test that wants its own diameter or passage
  // has to set it after this call, as the mode 2 tests do.
  void Settings(int type) {
    PipelineSettings& s = TestFields(command).m_routeManager.GetPipelineSettings();
    FillJointDefaults(type, s);
  }
  // The argument picks the list to read: 0 is the first, 1 the second. A missing parameter gives
  // -999, which no test here expects, so absence shows up as a failed comparison.
  double Value(const char16_t* name, int which = 0) {
    EntityParamArray list;
    EXPECT_EQ(part->getParameters(list, which), S_OK);
    EntityParam param;
    return list.Lookup(name, param) ? param.m_dValue : -999.0;
  }
  // Reads the call log without emptying it. Tests clear the log after MakePart, so that the count
  // covers the command's own writes.
  int Writes() {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == "IKyPartObject::setParameters";
    return n;
  }

  std::unique_ptr<kyrCmdPiping> command;
  kyrWorkID id;
  MObjPtr<IKyObject> holder;
  MObjPtr<IKyPartObject> part;
};

TEST_F(FittingParameters, ModeOneWritesTheOptionRowsThatDiffer) {
  // Type and kind together select the option row, and each part starts with a value that differs
  // from it. For the ball nipple, 3.7 counts as 3, which is not the 2 wanted, so 2 is written.
  const struct Case {
    const char* name;
    int type;
    int kind;
    std::vector<kytyp::ParamImage> params;
    const char16_t* param;
    double expected;
  } cases[] = {
      {"cutting ring group", 5, 4, {Number(u"Grup", 1)}, u"Grup", 2},
      {"cutting ring mounting", 5, 4, {Number(u"mount", 2)}, u"mount", 1},
      {"ball nipple group", 7, 36, {Number(u"Grup", 3.7)}, u"Grup", 2},
      {"conic nipple with groove", 8, 35, {Number(u"Tip_k", 1)}, u"Tip_k", 2},
      {"conic nipple ring", 8, 33, {Number(u"Type", 0)}, u"Type", 2},
      {"cylinder thread design", 9, 4, {Number(u"Isp", 2)}, u"Isp", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.type);
    MakePart(c.params);
    kytyp::ClearHostCalls();
    EntityParamArray params;
    EXPECT_TRUE(command->SetFittingParameters(part, params, c.kind, 1));
    EXPECT_EQ(Value(c.param), c.expected);
    EXPECT_EQ(Writes(), 1);
    // All three bits of this mask must be set after a write. The test below, where nothing is
    // written, expects none of them.
    EXPECT_EQ(part->getFlags() & 0x2003u, 0x2003u);
    // The list was read back after the write.
    EntityParam written;
    ASSERT_TRUE(params.Lookup(c.param, written));
    EXPECT_EQ(written.m_dValue, c.expected);
    // Both pointers are emptied before the next case, because MakePart fills them again.
    part.Release();
    holder.Release();
  }
}

TEST_F(FittingParameters, ModeOneWritesNothingWhenValuesAgreeAsIntegersOrAreAbsent) {
  // Values are compared with the fraction cut off: a group of 2.9 counts as 2 and agrees. Missing
  // rows are not added to the part. The third case has the same Type 0 that kind 33 turns into 2
  // above, but kind 34 leaves it alone.
  const struct Case {
    const char* name;
    int type;
    int kind;
    std::vector<kytyp::ParamImage> params;
  } cases[] = {
      {"same group as an integer", 5, 4, {Number(u"Grup", 2.9), Number(u"mount", 1)}},
      {"none of the rows", 8, 35, {Number(u"Dtr", 10)}},
      {"conic nipple type on another kind", 8, 34, {Number(u"Type", 0), Number(u"Grup", 2)}},
      {"external cone has no option rows", 1, 4, {Number(u"Grup", 0), Number(u"Isp", 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.type);
    MakePart(c.params);
    kytyp::ClearHostCalls();
    EntityParamArray params;
    EXPECT_TRUE(command->SetFittingParameters(part, params, c.kind, 1));
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(part->getFlags() & 0x2003u, 0u);
    part.Release();
    holder.Release();
  }
}

TEST_F(FittingParameters, NotifiedFlagGoesToTheSecondList) {
  Settings(2);
  // Both lists hold the same name with a value other than 1, so the checks below show which of the
  // two was written.
  MakePart({Number(u"bNotified", 0)}, {Number(u"bNotified", 0.5)});
  EntityParamArray params;
  EXPECT_TRUE(command->SetFittingParameters(part, params, 17, 1));
  EXPECT_EQ(Value(u"bNotified", 1), 1.0);
  EXPECT_EQ(Value(u"bNotified", 0), 0.0);
  // Within 1e-4 of 1 it stays.
  part.Release();
  holder.Release();
  // 1.00005 is 0.00005 away from 1, inside the tolerance, so no write is expected.
  MakePart({}, {Number(u"bNotified", 1.00005)});
  kytyp::ClearHostCalls();
  EntityParamArray again;
  EXPECT_TRUE(command->SetFittingParameters(part, again, 12, 1));
  EXPECT_EQ(Writes(), 0);
}

TEST_F(FittingParameters, ModeTwoSetsEveryPortSizeTheKindHas) {
  Settings(1);
  // Set after Settings, which fills in the type's defaults.
  TestFields(command).m_routeManager.GetPipelineSettings().m_dDiameter = 57;
  // The part has four port parameters but kind 3 has three ports, so the fourth must keep its 10.
  MakePart({Number(u"rDnE1", 10), Number(u"rDnE2", 10), Number(u"rDnE3", 10), Number(u"rDnE4", 10)});
  EntityParamArray params;
  EXPECT_TRUE(command->SetFittingParameters(part, params, 3, 2)); // a T-joint: three ports
  EXPECT_EQ(Value(u"rDnE1"), 57.0);
  EXPECT_EQ(Value(u"rDnE3"), 57.0);
  EXPECT_EQ(Value(u"rDnE4"), 10.0);
  // The cylinder thread takes the passage.
  part.Release();
  holder.Release();
  Settings(9);
  // For type 9 the port parameters are DN1 and DN2, and the value comes from the reference pipe's
  // passage instead of m_dDiameter.
  TestFields(command).m_routeManager.GetPipelineSettings().m_referencePipe.m_dPassage = 25;
  MakePart({Number(u"DN1", 0), Number(u"DN2", 0)});
  EntityParamArray thread;
  EXPECT_TRUE(command->SetFittingParameters(part, thread, 4, 2));
  EXPECT_EQ(Value(u"DN2"), 25.0);
}

TEST_F(FittingParameters, ModeTwoWithoutKeyOrPortsWritesNothingAndAFailedWriteIsFalse) {
  Settings(0); // no port size name
  MakePart({Number(u"rDnE1", 10)});
  kytyp::ClearHostCalls();
  EntityParamArray params;
  EXPECT_TRUE(command->SetFittingParameters(part, params, 3, 2));
  Settings(1);
  EntityParamArray nipple;
  EXPECT_TRUE(command->SetFittingParameters(part, nipple, 7, 2)); // a nipple has no ports
  EXPECT_TRUE(command->SetFittingParameters(part, nipple, 3, 7)); // no such mode
  // Covers the three calls above together: a type without a port size name, a kind without ports
  // and an unknown mode. All of them return true, since having nothing to do is not a failure.
  EXPECT_EQ(Writes(), 0);
  // Mode 2 counts as a write even when no port parameter exists.
  EntityParamArray none;
  EXPECT_TRUE(command->SetFittingParameters(part, none, 26, 2));
  EXPECT_EQ(Writes(), 1);
  // The next setParameters call is made to fail. Kind 3 under type 1 does have ports, so the
  // command reaches that write and must pass the failure on.
  kytyp::FailCall("IKyPartObject::setParameters", 1, E_FAIL);
  EntityParamArray failing;
  EXPECT_FALSE(command->SetFittingParameters(part, failing, 3, 2));
}

TEST_F(FittingParameters, PartListsRefuseOtherListsModesAndNamelessParameters) {
  MakePart({Number(u"Grup", 1)}, {Number(u"bNotified", 0)});
  EntityParamArray list;
  // Reading and writing number the lists differently: getParameters takes 0 and 1, setParameters
  // takes 1 and 2. What is written as 2 is read back as 1.
  EXPECT_EQ(part->getParameters(list, 2), E_INVALIDARG);
  EXPECT_EQ(part->setParameters(list, 0), E_INVALIDARG);
  EntityParam nameless;
  nameless.SetDouble(3);
  list.Add(nameless);
  EXPECT_EQ(part->setParameters(list, 1), E_INVALIDARG);
  EXPECT_EQ(Value(u"Grup"), 1.0); // nothing was written
  // The two lists are apart: a write to the second leaves the first alone.
  EntityParamArray second;
  EntityParam flag;
  flag.SetName(u"Grup");
  flag.SetDouble(7);
  second.Add(flag);
  EXPECT_EQ(part->setParameters(second, 2), S_OK);
  EXPECT_EQ(Value(u"Grup", 1), 7.0);
  EXPECT_EQ(Value(u"Grup", 0), 1.0);
  // Writing Grup to the second list added it there and kept bNotified, so a write merges by name
  // and does not replace the list.
  EXPECT_EQ(Value(u"bNotified", 1), 0.0);
}

TEST_F(FittingParameters, PipelineSizeMatch) {
  // Sizes match within 1e-4. Type 1 compares with the diameter 57, type 9 with the passage 32.
  // Type 4 compares wall rings, which must overlap by more than 1e-4: the pipeline's ring runs
  // from 51 to 57. Size 60 with wall 3 covers 54 to 60 and matches; 40 with wall 2 covers 36 to 40
  // and does not. Size 51.00005 overlaps by 0.00005, too little, while 51.0002 overlaps by 0.0002.
  const struct Case {
    int type;
    double size;
    double wall;
    bool match;
  } cases[] = {
      {1, 57.00005, 0, true}, {1, 57.0002, 0, false},  {1, 56.99995, 3, true}, {4, 60, 3, true},
      {4, 40, 2, false},      {4, 51.00005, 3, false}, {4, 51.0002, 3, true},  {4, 62.99995, 3, false},
      {4, 62.9998, 3, true},  {9, 57, 0, false},       {9, 32.00001, 0, true},
  };
  for (const Case& c : cases) {
    PipelineSettings& s = TestFields(command).m_routeManager.GetPipelineSettings();
    // The defaults come first, so that the three values below replace them.
    FillJointDefaults(c.type, s);
    s.m_dDiameter = 57;
    s.m_dWall = 3;
    s.m_referencePipe.m_dPassage = 32;
    EXPECT_EQ(command->MatchesPipelineDiameter(c.size, c.wall), c.match)
        << "type " << c.type << " size " << c.size << " wall " << c.wall;
  }
}

} // namespace
