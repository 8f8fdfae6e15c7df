// The routing utilities: part type tests, the part-link key, tube wall overlap, host
// default parameters, placements, tool-bar button states and named values, against
// values worked out by hand.

#include "PipeSettings.h"
#include "RouteCmd/RouteUtils.h"

#include <KyTypHost.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Both the window layer and the host keep state outside the test object: queued dialog answers,
// host parameters, recorded calls. Resetting on both sides of a test keeps what one case sets,
// such as parameter 14155, out of the next, and TearDown runs the resets in the reverse order of
// SetUp.
class RouteUtils : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

// Three combinations pass: kind Tube with sub-kind Round, stNipple with sub-kind Tube, and Pipe
// with one of the two cone types, where the sub-kind does not matter. Null texts have to give
// false rather than be read.
TEST_F(RouteUtils, StraightTubeKinds) {
  struct Case {
    const WCHAR* type;
    const WCHAR* kind;
    const WCHAR* subKind;
    bool expected;
  } cases[] = {
      {u"", u"Tube", u"Round", true},
      {u"", u"stNipple", u"Tube", true},
      {u"PipeWithExternalCone", u"Pipe", u"", true},
      {u"PipeWithInternalCone", u"Pipe", u"x", true},
      {u"", u"Tube", u"round", false}, // exact compares
      {u"", u"tube", u"Round", false},
      {u"", u"Tube", u"Round ", false},
      {u"PipeWithCone", u"Pipe", u"", false},
      {u"PipeWithExternalCone", u"Tube", u"", false},
      {u"", u"stNipple", u"Round", false},
      {nullptr, u"Pipe", nullptr, false},
      {nullptr, nullptr, nullptr, false},
  };
  // The failure message shows text lengths, with 0 for null, because a std::u16string must not be
  // built from a null pointer.
  for (const Case& c : cases)
    EXPECT_EQ(IsStraightTubeKind(c.type, c.kind, c.subKind), c.expected)
        << (c.kind ? std::u16string(c.kind).size() : 0) << " " << (c.subKind ? std::u16string(c.subKind).size() : 0);
}

// Letter case is ignored in the value only. The whole value has to match, so one character more or
// less is refused.
TEST_F(RouteUtils, FlatFlangeIgnoresLetterCase) {
  struct Case {
    const WCHAR* name;
    const WCHAR* text;
    bool expected;
  } cases[] = {
      {u"strTheType", u"vaFlatFlange", true},
      {u"strTheType", u"VAFLATFLANGE", true},
      {u"strTheType", u"vaflatflange", true},
      {u"strTheType", u"vaFlatFlange2", false},
      {u"strTheType", u"vaFlatFlang", false},
      {u"strthetype", u"vaFlatFlange", false}, // the name is exact
      {u"strTheType", u"", false},
  };
  for (const Case& c : cases) {
    EntityParamArray params;
    EntityParam param;
    param.SetName(c.name);
    param.SetText(c.text);
    params.Add(param);
    EXPECT_EQ(IsFlatFlange(params), c.expected) << std::u16string(c.text).size();
  }
  // With no strTheType entry to find, the answer is false.
  EXPECT_FALSE(IsFlatFlange(EntityParamArray()));
}

// The numbers are separated by blanks or tabs, with extra ones allowed at both ends, and may carry
// a sign. A seventh word, a stray letter or a value outside -2147483648 to 2147483647 refuses the
// whole key. "1-2 3 4 5 6 7" does hold six words, but its first is no number.
TEST_F(RouteUtils, PartLinkKeysReadExactlySixInt32Numbers) {
  struct Case {
    const WCHAR* text;
    bool ok;
    int values[6];
  } cases[] = {
      {u"0 1 2 4 -1 0", true, {0, 1, 2, 4, -1, 0}},
      {u"  7\t8 9 10 11 12  ", true, {7, 8, 9, 10, 11, 12}},
      {u"2147483647 -2147483648 +3 0 0 0", true, {2147483647, -2147483648, 3, 0, 0, 0}},
      {u"1 2 3 4 5", false, {}},
      {u"", false, {}},
      {u"1 2 3 4 5 6 x", false, {}},
      {u"1 2 3 4 5 6 7", false, {}},
      {u"1 2 3 4 5 99999999999", false, {}},
      {u"1 2 3 4 5 2147483648", false, {}},
      {u"1 2 3 4 5 -2147483649", false, {}},
      {u"1 2 3 4 5 6x", false, {}},
      {u"1-2 3 4 5 6 7", false, {}},
      {u"1 2 3 4 5 -", false, {}},
      {u"1 2 3 4 5 0x10", false, {}},
      {u"1 2 3 4 5 99999999999999999999999999", false, {}},
  };
  for (const Case& c : cases) {
    PartLinkRecord record;
    // The marker shows whether the parser stores numbers before it has accepted the whole key: for
    // "1 2 3 4 5", a parser writing as it reads would leave 1 here instead of 42.
    record.m_nFirstPoint = 42;
    EXPECT_EQ(ParsePartLinkKey(c.text, record), c.ok) << std::u16string(c.text).size();
    if (c.ok) {
      // This is the order of the numbers in the key: both points, both segments, then both ends.
      const int got[6] = {record.m_nFirstPoint,  record.m_nLastPoint, record.m_nFirstSegment,
                          record.m_nLastSegment, record.m_nFirstEnd,  record.m_nLastEnd};
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], c.values[i]) << i;
    } else {
      EXPECT_EQ(record.m_nFirstPoint, 42) << "a refused key leaves the record alone";
    }
  }
  PartLinkRecord record;
  EXPECT_FALSE(ParsePartLinkKey(nullptr, record));
  // A fresh record has -1 in all six fields, so an unset link still formats as a key of six
  // numbers.
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(FormatPartLinkKey(PartLinkRecord()))), u"-1 -1 -1 -1 -1 -1");
  // Six different values, so that two fields swapped by the formatter change the text.
  record.m_nFirstPoint = 3;
  record.m_nLastPoint = 5;
  record.m_nFirstSegment = 4;
  record.m_nLastSegment = 6;
  record.m_nFirstEnd = 0;
  record.m_nLastEnd = -7;
  const KyrStringW key = FormatPartLinkKey(record);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(key)), u"3 5 4 6 0 -7");
  // The way back is checked too: the parsed record has to format to the same key, negative number
  // included.
  PartLinkRecord back;
  ASSERT_TRUE(ParsePartLinkKey(key, back));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(FormatPartLinkKey(back))), u"3 5 4 6 0 -7");
}

// Each tube is a ring from its outer diameter less twice its wall up to its outer diameter. They
// overlap when each ring's inner diameter is below the other's outer one. For 20x2 and 18x1.5 the
// inner diameters are 16 and 15. A margin of 1e-4 keeps touching rings apart, so 16.0001 against
// 16 does not yet count. A wall of half the diameter gives an inner diameter of 0, a solid rod.
TEST_F(RouteUtils, TubeWallsOverlapOnlyWhereTheRingsShareMoreThanAnEdge) {
  struct Case {
    double dn, s, b, s2;
    bool expected;
  } cases[] = {
      {20, 2, 18, 1.5, true},                                                 // 16 < 18 and 15 < 20
      {20, 2, 30, 2, false},                                                  // 26 is not below 20
      {20, 2, 16, 1, false},                                                  // 16 against 16: the rings only touch
      {20, 2, 16.001, 1, true},                                               // 16 < 16.001 - 1e-4
      {20, 2, 16.0001, 1, false}, {20, 2, 20, 2, true}, {10, 5, 10, 5, true}, // solid rods
  };
  for (const Case& c : cases)
    EXPECT_EQ(TubeWallsOverlap(c.dn, c.s, c.b, c.s2), c.expected) << c.dn << " " << c.s << " " << c.b << " " << c.s2;
}

TEST_F(RouteUtils, SmallTestsOnTextsHeadersAndJoints) {
  EXPECT_TRUE(IsEmptyText(KyrStringW()));
  EXPECT_FALSE(IsEmptyText(KyrStringW(u" ")));

  RouteHeader header;
  EXPECT_TRUE(IsNewRoute(header));
  header.m_timeModified.wYear = 2024; // only the creation stamp counts
  EXPECT_TRUE(IsNewRoute(header));
  // One millisecond is enough: a route is new only while its creation stamp is entirely zero.
  header.m_timeCreated.wMilliseconds = 1;
  EXPECT_FALSE(IsNewRoute(header));

  EXPECT_TRUE(AcceptIdLists(IdList(), IdList()));

  // The factor is the length times the square root of 5, sign kept: 10 gives 22.36068 and -2 gives
  // -4.472136. The expected values are rounded to six decimals at most, hence the tolerance of
  // 5e-6.
  struct Case {
    double length;
    double expected;
  } joints[] = {{10, 22.36068}, {0, 0}, {1, 2.236068}, {-2, -4.472136}};
  for (const Case& c : joints) {
    TubeJointRecord joint;
    joint.m_dValues[6] = c.length;
    // A read from this neighbouring slot would give about 221.4 for every case.
    joint.m_dValues[5] = 99; // not the length
    EXPECT_NEAR(GetJointLengthFactor(joint), c.expected, 5e-6) << c.length;
  }
}

TEST_F(RouteUtils, NamedValuesByName) {
  EntityParamArray params;
  EntityParam param;
  SetEntityParamName(param, u"B");
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(param.m_strName)), u"B");
  param.SetDouble(20);
  params.Add(param);
  // Setting a text on a parameter that held the number 20 also switches its type to text, so
  // readers that go by m_nType see the new value.
  EXPECT_TRUE(SetEntityParamTextByName(params, u"B", u"twenty"));
  EXPECT_EQ(params[0].m_nType, KYRPARAM_TEXT);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(params[0].m_strText)), u"twenty");
  // An unknown name is reported with false and is not added; the array keeps its one entry.
  EXPECT_FALSE(SetEntityParamTextByName(params, u"s", u"x"));
  EXPECT_EQ(params.GetSize(), 1);
}

TEST_F(RouteUtils, PlacementsMoveByTheMatrix) {
  KyGeMatrix3d matrix;
  matrix.setToRotation(std::acos(-1.0) / 2, KyGeVector3d(0, 0, 1)); // +90 degrees about Z
  // Multiplying from the left makes the translation act after the rotation: (1, 0, 0) turns to (0,
  // 1, 0) and then moves to (10, 1, 0). In the other order it would end at (0, 11, 0).
  matrix.preMultBy(KyGeMatrix3d().setToTranslation(KyGeVector3d(10, 0, 0)));
  KyGePoint3d point(1, 0, 0);
  KyGeVector3d first(1, 0, 0), second(0, 1, 0);
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  points.Add(KyGePoint3d(0, 2, 0));
  KyrArray<KyGeVector3d, const KyGeVector3d&> vectors;
  vectors.Add(KyGeVector3d(0, 0, 3));
  // All the arguments after the matrix are changed in place. Points take rotation and translation,
  // so (0, 2, 0) turns to (-2, 0, 0) and lands at (8, 0, 0); vectors are only rotated, since a
  // direction has no position.
  TransformPlacement(matrix, point, first, second, points, vectors);
  EXPECT_TRUE(point.isEqualTo(KyGePoint3d(10, 1, 0)));
  EXPECT_TRUE(first.isEqualTo(KyGeVector3d(0, 1, 0)));
  EXPECT_TRUE(second.isEqualTo(KyGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(points[0].isEqualTo(KyGePoint3d(8, 0, 0)));
  EXPECT_TRUE(vectors[0].isEqualTo(KyGeVector3d(0, 0, 3)));
}

TEST_F(RouteUtils, DefaultParametersAndTheSettingsPageGoThroughTheHost) {
  EXPECT_FALSE(GetDefaultParamValue(14155, 0, 0)); // unknown: false
  EXPECT_EQ(SetDefaultParamValue(14155, KYRVariant(true), 0, 0), S_OK);
  EXPECT_TRUE(GetDefaultParamValue(14155, 0, 0));
  // A nonzero integer stored by the host also reads as true.
  kytyp::SetHostParam(16008, KYRVariant(static_cast<LONG>(1)));
  EXPECT_TRUE(GetDefaultParamValue(16008, 0, 0));
  kytyp::SetHostParam(16009, KYRVariant(u"yes"));
  EXPECT_FALSE(GetDefaultParamValue(16009, 0, 0)); // a text is no bool

  // The one queued answer is used up by the first dialog, which is why the second call ends in
  // IDCANCEL.
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  EXPECT_EQ(EditDefaultParamPage(nullptr, u"15002", 0), IDOK);
  EXPECT_EQ(EditDefaultParamPage(nullptr, u"15002", 0), IDCANCEL); // no answer queued
  bool sawPage = false;
  // The call may stand anywhere in the host's list; its position and how often it occurs are not
  // checked.
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    sawPage = sawPage || kytyp::FormatHostCall(call) == "IKyDefParamManager::editParamPage(null, \"15002\", 0x0)";
  EXPECT_TRUE(sawPage);
}

TEST_F(RouteUtils, HostParameterReadsLeaveTheValueOnFailure) {
  kytyp::SetHostParam(1, KYRVariant(static_cast<LONG>(7)));
  kytyp::SetHostParam(2, KYRVariant(2.5));
  kytyp::SetHostParam(3, KYRVariant(u"text"));
  int i = -1;
  double d = -1;
  bool b = true;
  KyrStringW t(u"kept");
  EXPECT_EQ(gpKyDefParamManager->getParamInt(1, &i, 0, 0), S_OK);
  EXPECT_EQ(i, 7);
  // A failed read must not touch the output: 2.5 is not cut down to 2, and the 7 read before
  // stays.
  EXPECT_EQ(gpKyDefParamManager->getParamInt(2, &i, 0, 0), E_FAIL);
  EXPECT_EQ(i, 7);
  // The widening direction is allowed, so the integer 7 reads as 7.0.
  EXPECT_EQ(gpKyDefParamManager->getParamDouble(1, &d, 0, 0), S_OK);
  EXPECT_EQ(d, 7.0);
  EXPECT_EQ(gpKyDefParamManager->getParamDouble(2, &d, 0, 0), S_OK);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(gpKyDefParamManager->getParamDouble(9, &d, 0, 0), E_FAIL);
  EXPECT_EQ(d, 2.5);
  // b starts as true so that a failed read that wrote false would be noticed.
  EXPECT_EQ(gpKyDefParamManager->getParamBool(3, &b, 0, 0), E_FAIL);
  EXPECT_TRUE(b);
  // A number is not turned into text either; "7" must not replace "kept".
  EXPECT_EQ(gpKyDefParamManager->getParamText(1, &t, 0, 0), E_FAIL);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(t)), u"kept");
  EXPECT_EQ(gpKyDefParamManager->getParamText(3, &t, 0, 0), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(t)), u"text");
}

// A tool bar of the test's own: it answers TB_GETSTATE and TB_GETBUTTONINFOW for the
// buttons 1061 (enabled and checked) and 1062 (disabled), -1 for any other.
LRESULT CALLBACK ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const BYTE states[2] = {TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTATE_HIDDEN};
  // The command id serves as the index: 1061 gives 0, 1062 gives 1, and 1063 gives 2, which the
  // checks below turn into -1.
  const int index = static_cast<int>(wParam) - 1061;
  if (message == TB_GETSTATE)
    return index == 0 || index == 1 ? states[index] : -1;
  if (message == TB_GETBUTTONINFOW) {
    auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
    if (index != 0 && index != 1)
      return -1;
    // The state is handed over only if the caller has filled in the structure size and asked for
    // TBIF_STATE, so the helper under test has to set both.
    if (info->cbSize == sizeof(TBBUTTONINFOW) && (info->dwMask & TBIF_STATE))
      info->fsState = states[index];
    return index;
  }
  // Creation messages have to reach the default procedure: in Win32, a window whose WM_NCCREATE is
  // answered with 0 is not created.
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(RouteUtils, ToolbarButtonsAreAskedByMessage) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ToolbarProc;
  windowClass.lpszClassName = u"RouteUtilsToolbar";
  RegisterClassW(&windowClass);
  const HWND toolbar =
      CreateWindowExW(0, u"RouteUtilsToolbar", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(toolbar, nullptr);
  // Button 1063 covers the -1 answer. All bits of -1 are set, so testing the enabled bit without
  // looking for -1 first would call a missing button enabled.
  struct Case {
    int command;
    bool enabled;
    BYTE state;
  } cases[] = {{1061, true, TBSTATE_ENABLED | TBSTATE_CHECKED}, {1062, false, TBSTATE_HIDDEN}, {1063, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsToolbarButtonEnabled(toolbar, c.command), c.enabled) << c.command;
    EXPECT_EQ(GetToolbarButtonInfo(toolbar, c.command), c.state) << c.command;
  }
  DestroyWindow(toolbar);
}

// After the two writes the position is behind the data, so reading 5 and then 6 depends on the
// rewind. The second rewind has to bring back 5 while value still holds 6, which shows that the
// read really took place. A null stream gives E_POINTER.
TEST_F(RouteUtils, RewindingAStreamReadsItFromTheStart) {
  StreamPtr stream;
  ASSERT_EQ(kyrCreateStream(stream, 0), S_OK);
  stream->writeInt(5);
  stream->writeInt(6);
  LONG value = 0;
  ASSERT_EQ(RewindStream(stream), S_OK);
  stream->readInt(&value);
  stream->readInt(&value);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(RewindStream(stream), S_OK);
  stream->readInt(&value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(RewindStream(nullptr), E_POINTER);
}

} // namespace
