// The records the plug-ins hand to the host (picks, browser queries, object queries), the
// pipe connection task, and the preview text's setters that mark a change.

#include <KyHostRecords.h>
#include <KyrGeometry.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pins the values that records hold right after construction, then fills some and checks that
// copies carry everything over. Most records are checked field by field, while the pipe task is
// compared as raw bytes. The preview text is driven through its setters with one flags word as
// shared state, which the test clears between steps to see whether the next call marks a change.
TEST(Records, PickOptionsAndPickResultStartAsTheHostExpects) {
  const PickOptions options;
  EXPECT_EQ(options.m_wFlags, 0x100);
  // The check macro takes its arguments by reference, and a reference to a misaligned field is not
  // allowed; the braces make an aligned temporary.
  EXPECT_EQ(LONGLONG{options.m_llReserved}, 0) << "read by value: the field is not 8-byte aligned";
  EXPECT_EQ(options.m_nMode, 1);
  EXPECT_EQ(options.m_nOptions, 257);
  EXPECT_EQ(options.m_nLevel, 3);

  const PickResult result;
  EXPECT_EQ(result.m_nGeomType, KYRGEOM_NONE) << "the constructed geometry's type";
  EXPECT_TRUE(result.m_geometry.isNull());
  EXPECT_EQ(result.m_idObject, kyrWorkID());
  EXPECT_EQ(result.m_idObject.subId, -1);
  EXPECT_EQ(result.m_idItem.subId, -1);
  EXPECT_EQ(result.m_llReserved, 0);
  EXPECT_TRUE(result.m_geomParam.isEmpty());
  EXPECT_EQ(result.m_bFlag, 0);
  PickResult copy;
  // Geometry and path sit in nested members, and the target starts with no geometry, so the line
  // type and the one path entry below can only come from the assignment.
  copy.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1, 1, 1));
  copy.m_geomParam.m_path.getPath().Add(kyrWorkID());
  PickResult assigned;
  assigned = copy;
  EXPECT_EQ(assigned.m_geometry.getType(), KYRGEOM_LINE);
  EXPECT_EQ(assigned.m_geomParam.m_path.getPath().GetSize(), 1);
}

TEST(Records, BrowserAndObjectQueriesStartEmpty) {
  const BrowserFolderQuery folder;
  EXPECT_EQ(folder.m_llFolder, 0);
  EXPECT_EQ(folder.m_ids.GetSize(), 0);
  EXPECT_EQ(folder.m_id.AsBits(), 0u);
  EXPECT_EQ(folder.m_nFlags, 0);

  const BrowserRequest request;
  for (BYTE b : request.m_reserved)
    EXPECT_EQ(b, 0);
  EXPECT_EQ(request.m_nFirstIndex, -1);
  EXPECT_EQ(request.m_nSecondIndex, -1);
  // The OR is zero only if all three words are zero.
  EXPECT_EQ(request.m_wFirst | request.m_wSecond | request.m_wThird, 0);
  EXPECT_EQ(request.m_wFlags, 0x100);
  EXPECT_EQ(request.m_id.AsDouble(), 0.0);
  EXPECT_EQ(request.m_selected.GetSize(), 0);
  EXPECT_TRUE(request.m_strName.IsEmpty());
  EXPECT_EQ(sizeof(request.m_reserved), 108u);

  ObjectQuery query;
  EXPECT_EQ(query.m_nKind, 32);
  EXPECT_EQ(query.m_classIds.GetSize(), 0);
  EXPECT_EQ(query.m_bFirst, 1);
  EXPECT_EQ(query.m_bSecond, 1);
  EXPECT_TRUE(query.m_box.isEmpty());
  // Sizes are not negative, so a zero sum means that each of the three arrays is empty.
  EXPECT_EQ(query.m_firstIds.GetSize() + query.m_secondIds.GetSize() + query.m_moreClassIds.GetSize(), 0);
  EXPECT_EQ(query.m_llReserved, 0);
  query.m_nKind = 19;
  query.m_box.set(KyGePoint3d(-1, -1, -1), KyGePoint3d(1, 1, 1));
  EXPECT_TRUE(query.m_box.contains(KyGePoint3d(0, 0, 0)));
}

TEST(Records, PipeConnectionIsZeroedAndCopiedWhole) {
  const PipeConnection zero;
  // memcmp looks at every byte, including any padding, so the reference is wiped with memset
  // rather than field by field. A constructor that left some bytes unset would fail the
  // comparison.
  const PipeConnection reference = [] {
    PipeConnection c;
    std::memset(static_cast<void*>(&c), 0, sizeof(c));
    return c;
  }();
  EXPECT_EQ(std::memcmp(&zero, &reference, sizeof(zero)), 0);
  PipeConnection task;
  task.m_vecStartDir.set(1, 0, 0);
  task.m_pntEnd.set(5, 5, 0);
  task.m_dStartRadius = 30;
  task.m_dEndBulge = 0.25;
  PipeConnection copy(task);
  PipeConnection assigned;
  assigned = task;
  EXPECT_EQ(std::memcmp(&copy, &task, sizeof(task)), 0);
  EXPECT_EQ(std::memcmp(&assigned, &task, sizeof(task)), 0);
  PipeConnection& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.m_dEndBulge, 0.25);
}

// The preview text's setters: the change bit by the table of the record's fields.
TEST(Records, PreviewTextSettersCompareBeforeTheyStore) {
  constexpr DWORD kChanged = kyrText::kChanged;
  kyrText text;
  EXPECT_EQ(text.getFlags(), 0u);
  text.SetStringIfChanged(KyrStringW(u""));
  EXPECT_EQ(text.getFlags(), 0u) << "an equal text changes nothing";
  text.SetStringIfChanged(KyrStringW(u"21"));
  EXPECT_EQ(text.getFlags(), kChanged);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text.getText())), u"21");

  // The change bit stays once set, so it is cleared before each new step; otherwise an earlier
  // change would satisfy the next check.
  text.setFlags(0);
  text.SetPointIfChanged(KyGePoint3d(0, 0, 0));
  EXPECT_EQ(text.getFlags(), 0u);
  text.SetPointIfChanged(KyGePoint3d(1, 0, 0));
  EXPECT_EQ(text.getFlags(), kChanged);
  // With the bit set, an equal point is stored anyway (the bit stays).
  text.SetPointIfChanged(KyGePoint3d(1, 0, 0));
  EXPECT_EQ(text.getFlags(), kChanged);

  text.setFlags(0);
  // This equals the direction a new text starts with, so nothing is marked; (0, 1, 0) then differs
  // and sets the bit.
  text.SetVectorIfChanged(KyGeVector3d(1, 0, 0));
  EXPECT_EQ(text.getFlags(), 0u);
  text.SetVectorIfChanged(KyGeVector3d(0, 1, 0));
  EXPECT_EQ(text.getFlags(), kChanged);
  EXPECT_EQ(text.getDirection().y, 1);

  text.setFlags(0);
  text.SetStyleNameIfChanged(KyrStringW(u"GOST"));
  EXPECT_EQ(text.getFlags(), kChanged);

  // Heights: within 1e-4 nothing is stored, whatever the bit; otherwise stored and marked.
  text.setFlags(0);
  // The result is true when the height already matches and false when a new one is stored, the
  // reverse of what the name suggests.
  EXPECT_FALSE(text.SetDoubleIfChanged(2.5));
  EXPECT_EQ(text.getFlags(), kChanged);
  text.setFlags(0);
  // The difference of 0.00005 is half the tolerance of 0.0001, so 2.50005 counts as equal and the
  // height stays exactly 2.5.
  EXPECT_TRUE(text.SetDoubleIfChanged(2.5 + 5e-5));
  EXPECT_EQ(text.getHeight(), 2.5);
  EXPECT_EQ(text.getFlags(), 0u);
  // Unlike the point setter, this one does not store an equal value when the bit is already set;
  // the flags come back unchanged, the extra 1 included.
  text.setFlags(kChanged | 1);
  EXPECT_TRUE(text.SetDoubleIfChanged(2.5));
  EXPECT_EQ(text.getFlags(), kChanged | 1);
}

} // namespace
