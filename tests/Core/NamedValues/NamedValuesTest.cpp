// Named parameters: the record's initial values and copies, the array's lookups by exact
// name from the last element down, and the named list.

#include <KyrGeometry.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds numeric records by name and passes them through the record's setters, the array's lookups
// and the named list, reading the public fields to see what changed. The type tag ties these
// together: setters write it beside the value, and a failed GetValue resets it. The lookups differ
// on a miss: FindIndex writes -1, Lookup leaves the output as it was, GetValue clears name and
// type, and the setters return false.
EntityParam Named(const WCHAR* name, double number) {
  EntityParam param;
  param.SetName(name);
  param.SetDouble(number);
  return param;
}

TEST(EntityParam, StartsAsAnUnsetNumber) {
  const EntityParam param;
  // Exact comparison of doubles holds because both sides come from the same literal, with no
  // arithmetic between.
  EXPECT_EQ(param.m_dValue, -0.12345);
  EXPECT_EQ(param.m_nType, KYRPARAM_NUMBER);
  EXPECT_TRUE(param.m_strText.IsEmpty());
  EXPECT_TRUE(param.m_strName.IsEmpty());
  EXPECT_EQ(param.m_nExtra, 0);
  EXPECT_EQ(param.m_point.x, 0);
  EXPECT_EQ(param.m_vector.z, 0);
}

// Old values stay behind the type tag: after SetDouble(0.5) the record still holds "M20" and the
// point (1, 2, 3), and m_nType tells which value is current.
TEST(EntityParam, SettersStoreTheValueAndItsType) {
  EntityParam param;
  param.SetPoint(KyGePoint3d(1, 2, 3));
  EXPECT_EQ(param.m_nType, KYRPARAM_POINT);
  EXPECT_EQ(param.m_point.y, 2);
  param.SetText(u"M20");
  EXPECT_EQ(param.m_nType, KYRPARAM_TEXT);
  EXPECT_EQ(Text(param.m_strText), u"M20");
  EXPECT_EQ(param.m_point.y, 2) << "a setter changes its own field only";
  param.SetDouble(0.5);
  EXPECT_EQ(param.m_nType, KYRPARAM_NUMBER);
  EXPECT_EQ(Text(param.m_strText), u"M20");
}

TEST(EntityParam, CopiesTakeEveryField) {
  EntityParam param;
  param.SetName(u"pntEnd");
  param.SetPoint(KyGePoint3d(4, 5, 6));
  param.m_vector.set(0, 0, 1);
  // Number and text are written straight to the fields, because SetDouble and SetText would change
  // the type that must still read as a point below.
  param.m_dValue = 2.5;
  param.m_strText = u"t";
  param.m_nExtra = 9;
  const EntityParam copy(param);
  EntityParam assigned;
  assigned = param;
  // The casts give both pointers one type; a braced list of a const and a non-const pointer would
  // not compile in this loop.
  for (const EntityParam* p : {static_cast<const EntityParam*>(&copy), static_cast<const EntityParam*>(&assigned)}) {
    EXPECT_EQ(Text(p->m_strName), u"pntEnd");
    EXPECT_EQ(p->m_nType, KYRPARAM_POINT);
    EXPECT_EQ(p->m_point.z, 6);
    EXPECT_EQ(p->m_vector.z, 1);
    EXPECT_EQ(p->m_dValue, 2.5);
    EXPECT_EQ(Text(p->m_strText), u"t");
    EXPECT_EQ(p->m_nExtra, 9);
  }
  EntityParam& self = assigned;
  assigned = self;
  EXPECT_EQ(Text(assigned.m_strName), u"pntEnd") << "self-assignment keeps the record";
  ParamValue value;
  value = param; // the value part alone
  EXPECT_EQ(value.m_nType, KYRPARAM_POINT);
  EXPECT_EQ(value.m_point.x, 4);
}

TEST(EntityParamArray, TheLastElementOfANameWinsAndCaseCounts) {
  EntityParamArray params;
  params.Add(Named(u"rDn", 10));
  params.Add(Named(u"rS", 1));
  params.Add(Named(u"rDn", 20));
  // 42 is neither a valid index here nor -1, so both checks below prove that FindIndex writes its
  // output on a hit and on a miss. With "rDn" at 0 and 2, the hit gives 2.
  int index = 42;
  EXPECT_TRUE(params.FindIndex(u"rDn", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(params.FindIndex(u"rdn", index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(params.FindIndex(u"", index)) << "no element has an empty name";
  // The empty name missed a moment ago; with this unnamed element at index 3 the same search
  // succeeds.
  params.Add(Named(u"", 5));
  EXPECT_TRUE(params.FindIndex(nullptr, index)) << "a null name is the empty name";
  EXPECT_EQ(index, 3);
}

TEST(EntityParamArray, LookupCopiesOrLeavesTheOutputAlone) {
  EntityParamArray params;
  params.Add(Named(u"rDn", 10));
  EntityParam out = Named(u"keep", 1);
  // Makes the type differ from the number type of the stored record, so a miss that touched the
  // output would show.
  out.SetPoint(KyGePoint3d(7, 7, 7));
  EXPECT_FALSE(params.Lookup(u"absent", out));
  EXPECT_EQ(Text(out.m_strName), u"keep");
  EXPECT_EQ(out.m_nType, KYRPARAM_POINT);
  EXPECT_TRUE(params.Lookup(u"rDn", out));
  EXPECT_EQ(out.m_dValue, 10);
  EXPECT_EQ(Text(out.m_strName), u"rDn");
}

TEST(EntityParamArray, GetValueOfAMissingNameClearsNameAndTypeOnly) {
  EntityParamArray params;
  params.Add(Named(u"rDn", 10));
  // The cast is needed because a bare nullptr and a text literal give the list no common type. No
  // element is unnamed, so the null name misses as well.
  for (const WCHAR* name : {static_cast<const WCHAR*>(nullptr), u"absent"}) {
    EntityParam out = Named(u"keep", 3);
    // Sets the point without its setter, so the record is still a number when GetValue turns the
    // type to none; the point and the 3 survive.
    out.m_point.set(1, 2, 3);
    EXPECT_FALSE(params.GetValue(name, out));
    EXPECT_TRUE(out.m_strName.IsEmpty());
    EXPECT_EQ(out.m_nType, KYRPARAM_NONE);
    EXPECT_EQ(out.m_point.y, 2);
    EXPECT_EQ(out.m_dValue, 3);
  }
  EntityParam out;
  EXPECT_TRUE(params.GetValue(u"rDn", out));
  EXPECT_EQ(out.m_dValue, 10);
}

TEST(EntityParamArray, SettersChangeOnlyNamesThatAreThere) {
  EntityParamArray params;
  params.Add(Named(u"pnt", 0));
  params.Add(Named(u"pnt", 0));
  EXPECT_TRUE(params.SetPoint(u"pnt", KyGePoint3d(1, 1, 1)));
  EXPECT_EQ(params[1].m_nType, KYRPARAM_POINT);
  EXPECT_EQ(params[0].m_nType, KYRPARAM_NUMBER) << "the last of the name";
  EXPECT_TRUE(params.SetVector(u"pnt", KyGeVector3d(0, 1, 0)));
  EXPECT_EQ(params[1].m_nType, KYRPARAM_VECTOR);
  EXPECT_EQ(params[1].m_point.x, 1) << "the vector setter leaves the point";
  EXPECT_TRUE(params.SetDouble(u"pnt", 4.5));
  EXPECT_EQ(params[1].m_nType, KYRPARAM_NUMBER);
  // Differs from "pnt" only in case, so it misses and the 4.5 stored above must still be there at
  // the end.
  EXPECT_FALSE(params.SetDouble(u"Pnt", 1));
  EXPECT_FALSE(params.SetPoint(u"x", KyGePoint3d()));
  EXPECT_FALSE(params.SetVector(u"x", KyGeVector3d()));
  EXPECT_EQ(params[1].m_dValue, 4.5);
}

TEST(KyrNamedValueList, CarriesANameAndCopiesWhole) {
  KyrNamedValueList list;
  list.m_strName = u"connect";
  list.Add(Named(u"rPart", 1));
  list.Add(Named(u"bConnect", 1));
  KyrNamedValueList copy(list);
  // Changed after the copy was made: if the two lists shared elements, the copy would now read 2
  // instead of 1.
  list.SetDouble(u"rPart", 2);
  EXPECT_EQ(Text(copy.m_strName), u"connect");
  ASSERT_EQ(copy.GetSize(), 2);
  EntityParam value;
  EXPECT_TRUE(copy.GetValue(u"rPart", value));
  EXPECT_EQ(value.m_dValue, 1) << "the copy owns its elements";
  copy = list;
  EXPECT_TRUE(copy.GetValue(u"rPart", value));
  EXPECT_EQ(value.m_dValue, 2);
}

} // namespace
