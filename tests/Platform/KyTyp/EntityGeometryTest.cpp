// The host's geometry records: one geometry item and its extended properties, arrays of
// items, polylines, bounding blocks, and the work id helpers.

#include <KyTypHost.h>
#include <KyrEntityGeometry.h>
#include <KyrStream.h>

#include <gtest/gtest.h>
#include <cstring>

#include <numbers>
#include <set>
#include <string>

namespace {

TEST(EntityGeometry, ANewItemIsNullVisibleAndUncoloured) {
  const KyrEntityGeometry item;
  EXPECT_TRUE(item.isNull());
  EXPECT_EQ(item.getType(), KYRGEOM_NONE);
  EXPECT_EQ(item.getColor(), 0u);
  EXPECT_EQ(item.getAttributes(), 0u);
  EXPECT_TRUE(item.isVisible());
  EXPECT_EQ(item.getExtendedProperties().getCount(), 0);
}

TEST(EntityGeometry, ShapesReadBackOnlyAsTheirOwnType) {
  KyrEntityGeometry item;
  // Nine is a marker: the line below uses 1 to 6 for its ends, so a getter that wrote to its
  // output despite returning false would be seen at once.
  KyGePoint3d a(9, 9, 9), b(9, 9, 9);
  item.setLine(KyGePoint3d(1, 2, 3), KyGePoint3d(4, 5, 6));
  EXPECT_EQ(item.getType(), KYRGEOM_LINE);
  EXPECT_FALSE(item.getPoint(a));
  EXPECT_EQ(a.x, 9) << "a getter of another type leaves its output";
  ASSERT_TRUE(item.getLine(a, b));
  EXPECT_EQ(a.z, 3);
  EXPECT_EQ(b.x, 4);

  // Colour and attributes are set while the item is a line, then the shape is replaced by a point;
  // they belong to the item and must not go with the old shape.
  item.setColor(0xFF0000);
  item.setAttributes(4);
  item.setPoint(KyGePoint3d(7, 8, 9));
  EXPECT_EQ(item.getColor(), 0xFF0000u) << "a new shape keeps colour and attributes";
  EXPECT_EQ(item.getAttributes(), 4u);
  EXPECT_FALSE(item.getLine(a, b));
  ASSERT_TRUE(item.getPoint(a));
  EXPECT_EQ(a.y, 8);

  // A quarter circle of radius 2 about (1, 1, 0), starting along x. Its end lies straight above
  // the centre at (1, 1 + 2) = (1, 3), hence y = 3, compared with a tolerance because the end
  // comes from sines and cosines.
  const KyGeCircArc3d arc(KyGePoint3d(1, 1, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 2.0, 0.0,
                          std::numbers::pi / 2);
  item.setArc(arc);
  KyGeCircArc3d back;
  ASSERT_TRUE(item.getArc(back));
  EXPECT_EQ(back.radius(), 2.0);
  EXPECT_NEAR(back.endPoint().y, 3.0, 1e-12);

  item.setText(KyGePoint3d(0, 1, 0), u"21", 2.5);
  KyrStringW text;
  double height = 0;
  ASSERT_TRUE(item.getText(a, text, height));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"21");
  EXPECT_EQ(height, 2.5);
  // By now the item has been a line, a point, an arc and a text, and was given a colour and
  // attributes on the way. After setNull it must compare equal to an item that never held
  // anything.
  item.setNull();
  EXPECT_TRUE(item == KyrEntityGeometry());
}

TEST(EntityGeometry, ExtendedPropertiesAreReplacedByNumber) {
  KyrEntityGeometry hatch;
  hatch.setType(KYRGEOM_HATCH);
  int value = -1;
  EXPECT_FALSE(hatch.getIProperty(256, &value));
  EXPECT_EQ(value, -1);
  // Three writes to two numbers: the second write to 256 replaces 101 by 103 instead of adding an
  // entry, so the count is 2 and the last value is read back.
  hatch.setIProperty(256, 101);
  hatch.setIProperty(259, 100);
  hatch.setIProperty(256, 103);
  EXPECT_EQ(hatch.getExtendedProperties().getCount(), 2);
  ASSERT_TRUE(hatch.getIProperty(256, &value));
  EXPECT_EQ(value, 103);
  KyrEntityGeometry copy = hatch;
  EXPECT_TRUE(copy == hatch);
  copy.setIProperty(259, 0);
  EXPECT_TRUE(copy != hatch) << "a copy owns its properties";
}

// Texts, styles and properties live apart from the shape: every way an item is copied,
// assigned or reset must still carry exactly them, and nothing of what the target held.
TEST(EntityGeometry, CopiesAndAssignmentsCarryTextsAndPropertiesExactly) {
  // The three sources differ in what they keep beside the shape: the label has a text, a style and
  // a property, the dimension has its own kind of text, and the line has none of these.
  KyrEntityGeometry label;
  label.setText(KyGePoint3d(1, 2, 3), u"DN 50", 3.5);
  label.setTextStyle(u"ISO");
  label.setIProperty(KYRGEOM_PROP_TRANSPARENCY, 100);
  KyrEntityGeometry dimension;
  dimension.setDimLine(KyGePoint3d(0, 0, 0), KyGePoint3d(10, 0, 0), KyGeVector3d(0, 1, 0));
  dimension.setDimText(u"10.000");
  KyrEntityGeometry line;
  line.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1, 0, 0));

  // Gives the item's text of whichever kind it has. The dimension text is asked for when getText
  // fails, and "-" stands for no text at all, so a lost text and an empty one stay
  // distinguishable.
  const auto textOf = [](const KyrEntityGeometry& item) {
    KyGePoint3d at;
    KyrStringW text;
    double height = 0;
    if (!item.getText(at, text, height) && !item.getDimText(text))
      return std::u16string(u"-");
    return std::u16string(static_cast<const WCHAR*>(text));
  };

  // Each target over each source, by copy and by assignment.
  const KyrEntityGeometry* items[] = {&label, &dimension, &line};
  for (const KyrEntityGeometry* source : items)
    for (const KyrEntityGeometry* before : items) {
      // The target starts as a full copy of another item, so the assignment has something to wipe
      // out. Over the nine pairs this covers a text put over nothing, nothing put over a text, and
      // one kind of text put over the other.
      KyrEntityGeometry target = *before;
      target = *source;
      EXPECT_TRUE(target == *source);
      EXPECT_EQ(textOf(target), textOf(*source));
      int value = -1;
      // The label alone was given a transparency. A line assigned over a label must therefore lose
      // the 100 it held, and a label assigned over a line must gain it.
      EXPECT_EQ(target.getIProperty(KYRGEOM_PROP_TRANSPARENCY, &value), source == &label);
      const KyrEntityGeometry copy(*source);
      EXPECT_TRUE(copy == *source);
    }

  // A copy changed later leaves its source as it was, and the other way round.
  KyrEntityGeometry copy = label;
  copy.setTextStyle(u"GOST");
  copy.setIProperty(KYRGEOM_PROP_TRANSPARENCY, 0);
  KyrStringW style;
  ASSERT_TRUE(label.getTextStyle(style));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(style)), u"ISO");
  EXPECT_TRUE(copy != label);

  // A new shape drops the text and properties of the old one; a moved item keeps them.
  copy.setPoint(KyGePoint3d(0, 0, 0));
  // A point made from scratch is the yardstick: if the reshaped copy still carried the label's
  // text, style or transparency, the two would not be equal.
  KyrEntityGeometry point;
  point.setPoint(KyGePoint3d(0, 0, 0));
  EXPECT_TRUE(copy == point);
  EXPECT_EQ(copy.getExtendedProperties().getCount(), 0);
  copy.setText(KyGePoint3d(0, 0, 0), u"", 1.0);
  KyrStringW text;
  ASSERT_TRUE(copy.getTextStyle(text));
  EXPECT_TRUE(text.IsEmpty()) << "the old style is not seen through a new text";
  // The label is not read after this line; what matters is that its text arrives in the new item.
  KyrEntityGeometry moved = std::move(label);
  EXPECT_EQ(textOf(moved), u"DN 50");
}

TEST(EntityGeometry, ArraysSetUpAndChangeTheirItems) {
  kyrGeomEntArray lines;
  lines.init(22, KYRGEOM_LINE);
  ASSERT_EQ(lines.GetSize(), 22);
  EXPECT_EQ(lines[21].getType(), KYRGEOM_LINE);
  lines.setColor(0xFFFF);
  lines.setVisible(false);
  lines.setTransparency(true);
  // Starts at 0 so that the 100 expected in the loop can come from the getter alone. The loop
  // leaves 100 behind, which in turn proves that the later 0 was really read.
  int transparency = 0;
  for (int i = 0; i < lines.GetSize(); ++i) {
    EXPECT_EQ(lines[i].getColor(), 0xFFFFu);
    EXPECT_FALSE(lines[i].isVisible());
    ASSERT_TRUE(lines[i].getIProperty(KYRGEOM_PROP_TRANSPARENCY, &transparency));
    EXPECT_EQ(transparency, 100);
  }
  lines.setTransparency(false);
  lines[0].getIProperty(KYRGEOM_PROP_TRANSPARENCY, &transparency);
  EXPECT_EQ(transparency, 0);
  // One item gets real end points before the whole array is shifted by 5 along y: its start goes
  // from y = 0 to 5, while the x of its end stays 1.
  lines[0].setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1, 0, 0));
  lines.transformBy(KyGeMatrix3d::translation(KyGeVector3d(0, 5, 0)));
  KyGePoint3d start, end;
  ASSERT_TRUE(lines[0].getLine(start, end));
  EXPECT_EQ(start.y, 5);
  EXPECT_EQ(end.x, 1);
  lines.init(0, KYRGEOM_ARC);
  EXPECT_EQ(lines.GetSize(), 0);
}

TEST(EntityGeometry, PolylinesTakeOneBulgePerPoint) {
  // Three points but two bulges: set must accept the shorter list and read the bulge of the third
  // vertex as 0. Valid indices are 0 to 2, so 3 and -1 test both sides of the range.
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  points.Add(KyGePoint3d(0, 0, 0));
  points.Add(KyGePoint3d(10, 0, 0));
  points.Add(KyGePoint3d(10, 10, 0));
  KyrArray<double, double> bulges;
  bulges.Add(0.0);
  bulges.Add(0.414);
  kyrPline3d outline;
  EXPECT_EQ(outline.normal().z, 1.0);
  EXPECT_FALSE(outline.isClosed());
  outline.set(points, bulges, KyGeVector3d(0, 0, 1), true);
  EXPECT_EQ(outline.numVerts(), 3);
  EXPECT_EQ(outline.bulgeAt(1), 0.414);
  EXPECT_EQ(outline.bulgeAt(2), 0.0) << "a missing bulge is a straight";
  EXPECT_EQ(outline.vertexAt(2).y, 10);
  EXPECT_EQ(outline.vertexAt(3).x, 0) << "outside the polyline: the origin";
  EXPECT_EQ(outline.bulgeAt(-1), 0.0);
  EXPECT_TRUE(outline.isClosed());
}

// Builds the outline (0,0), (10,0), (10,10) with a bulge for the first vertex; the missing ones
// read as 0. Equal arguments give equal outlines, so the hatch and polyline tests can vary one
// property at a time.
kyrPline3d Square(bool closed, double bulge = 0.0) {
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  for (const KyGePoint3d& p : {KyGePoint3d(0, 0, 0), KyGePoint3d(10, 0, 0), KyGePoint3d(10, 10, 0)})
    points.Add(p);
  KyrArray<double, double> bulges;
  bulges.Add(bulge);
  kyrPline3d pline;
  pline.set(points, bulges, KyGeVector3d(0, 0, 1), closed);
  return pline;
}

TEST(EntityGeometry, HatchesNeedAClosedBoundary) {
  kyrHatch hatch;
  EXPECT_TRUE(hatch.isSolid());
  EXPECT_EQ(hatch.boundary().numVerts(), 0);
  // The boundary is refused for being open, although the angle, scale and pattern flag would be
  // usable. None of the arguments may be taken over, so the hatch stays solid and without
  // vertices.
  EXPECT_FALSE(hatch.set(Square(false), 0.5, 2.0, true));
  EXPECT_TRUE(hatch.isSolid()) << "a refused boundary leaves the hatch as it was";
  EXPECT_EQ(hatch.boundary().numVerts(), 0);
  ASSERT_TRUE(hatch.set(Square(true), std::numbers::pi / 4, 1.0, true));
  EXPECT_FALSE(hatch.isSolid());
  EXPECT_EQ(hatch.angle(), std::numbers::pi / 4);
  EXPECT_EQ(hatch.scale(), 1.0);
  EXPECT_EQ(hatch.boundary(), Square(true));
  // With the last argument false the hatch is solid, and an angle and scale of 0 are accepted. The
  // call also has to turn the pattern hatch set just before back into a solid one.
  ASSERT_TRUE(hatch.set(Square(true), 0, 0, false));
  EXPECT_TRUE(hatch.isSolid());
}

// Hatch and polyline items keep their shapes by value and compare them exactly.
TEST(EntityGeometry, HatchAndPolylineItems) {
  kyrHatch hatch;
  ASSERT_TRUE(hatch.set(Square(true), 0.5, 1.0, true));
  KyrEntityGeometry a, b;
  a.setHatch(hatch);
  b.setHatch(hatch);
  EXPECT_EQ(a.getType(), KYRGEOM_HATCH);
  EXPECT_TRUE(a == b);
  // Boundary, angle and scale repeat those of the first hatch and the last flag alone differs. The
  // next change restores the flag and alters one bulge, so a comparison that skipped either would
  // be caught.
  kyrHatch other;
  ASSERT_TRUE(other.set(Square(true), 0.5, 1.0, false));
  b.setHatch(other);
  EXPECT_FALSE(a == b) << "solid against pattern";
  ASSERT_TRUE(other.set(Square(true, 0.25), 0.5, 1.0, true));
  b.setHatch(other);
  EXPECT_FALSE(a == b) << "a bulge differs";
  kyrHatch back;
  EXPECT_TRUE(a.getHatch(back));
  EXPECT_EQ(back, hatch);
  kyrPline3d pline;
  EXPECT_FALSE(a.getPolyline(pline));

  KyrEntityGeometry p, q;
  p.setPolyline(Square(false));
  q.setPolyline(Square(true));
  EXPECT_EQ(p.getType(), KYRGEOM_POLYLINE);
  EXPECT_FALSE(p == q) << "open against closed";
  q.setPolyline(Square(false));
  EXPECT_TRUE(p == q);
  ASSERT_TRUE(p.getPolyline(pline));
  EXPECT_EQ(pline, Square(false));
  EXPECT_FALSE(p.getHatch(back));
  p.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1, 0, 0));
  EXPECT_FALSE(p.getPolyline(pline));
}

TEST(EntityGeometry, BoundBlocksGrowFromEmpty) {
  kyrBoundBlock box;
  EXPECT_TRUE(box.isEmpty());
  EXPECT_FALSE(box.contains(KyGePoint3d(0, 0, 0)));
  box.extend(KyGePoint3d(1, 2, 3));
  EXPECT_FALSE(box.isEmpty());
  EXPECT_TRUE(box.contains(KyGePoint3d(1, 2, 3)));
  // The second point moves some sides and not others: the box now runs from (-1, 2, 0) to (1, 5,
  // 3), so each coordinate has to be compared on its own.
  box.extend(KyGePoint3d(-1, 5, 0));
  EXPECT_EQ(box.getMinPoint().x, -1);
  EXPECT_EQ(box.getMaxPoint().y, 5);
  EXPECT_EQ(box.getMinPoint().z, 0);
  // set replaces the old extent and sorts the corners, giving 2 to 4 on each axis. The point (1,
  // 3, 3) then falls outside by its x alone.
  box.set(KyGePoint3d(4, 4, 4), KyGePoint3d(2, 2, 2));
  EXPECT_EQ(box.getMinPoint().x, 2) << "corners in any order";
  EXPECT_FALSE(box.contains(KyGePoint3d(1, 3, 3)));
  box.reset();
  EXPECT_TRUE(box.isEmpty());
}

TEST(EntityGeometry, PickedGeometryParameterPurgesToEmpty) {
  KyGeometryParam param;
  EXPECT_TRUE(param.isEmpty());
  param.m_idObject = kyrGenerateWorkID();
  param.m_path.getPath().Add(kyrGenerateWorkID());
  EXPECT_FALSE(param.isEmpty());
  param.purge();
  EXPECT_TRUE(param.isEmpty());
  EXPECT_EQ(param.m_idObject.subId, -1);
}

TEST(EntityGeometry, NewWorkIdsDifferAndReadBackFromTheirText) {
  std::set<std::u16string> texts;
  for (int i = 0; i < 50; ++i) {
    const kyrWorkID id = kyrGenerateWorkID();
    EXPECT_FALSE(kyrIsNullWorkID(id));
    EXPECT_EQ(id.subId, -1);
    const std::u16string text(static_cast<const WCHAR*>(kyrWorkIDToString(id)));
    // The text is a GUID in braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38
    // characters. No sub-identifier shows, as it is -1 here.
    EXPECT_EQ(text.size(), 38u);
    texts.insert(text);
    kyrWorkID back;
    ASSERT_TRUE(back.fromString(text.c_str()));
    EXPECT_EQ(back, id);
  }
  // A set drops repeated entries, so 50 texts left after 50 rounds prove that no two ids were
  // equal.
  EXPECT_EQ(texts.size(), 50u);
  EXPECT_TRUE(kyrIsNullWorkID(kyrWorkID()));
}

TEST(EntityGeometry, PointsAndPickedGeometryReadBackWhatWasWritten) {
  IKyrStream* stream = nullptr;
  ASSERT_EQ(kyrCreateStream(&stream, 0), S_OK);
  KyGeometryParam param;
  param.m_idObject = kyrGenerateWorkID();
  param.m_path.getPath().Add(kyrGenerateWorkID());
  param.m_path.getPath().Add(kyrGenerateWorkID());
  param.m_idItem = kyrGenerateWorkID();
  param.m_idItem.subId = 7;
  // The point and the picked geometry go into one stream one after the other and must be read in
  // the same order. The extreme values show that coordinates are stored as full doubles, without
  // rounding.
  ASSERT_EQ(stream->writePoint(KyGePoint3d(1.5, -2, 1e300)), S_OK);
  ASSERT_EQ(param.write(stream), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  // Tag 0x0C and three doubles.
  ASSERT_GE(bytes.size(), 25u);
  EXPECT_EQ(bytes[0], 0x0C);
  double x = 0;
  // The first coordinate starts right behind the one-byte tag, at an odd offset, so it is copied
  // out instead of being read through a double pointer.
  std::memcpy(&x, bytes.data() + 1, 8);
  EXPECT_EQ(x, 1.5);

  // A point is not an int, nor a double.
  LONG n = 0;
  // The refused read must not consume anything: readPoint right after it still finds the whole
  // point.
  EXPECT_EQ(stream->readInt(&n), KYRSTM_E_TYPE);
  KyGePoint3d point;
  ASSERT_EQ(stream->readPoint(&point), S_OK);
  EXPECT_EQ(point.x, 1.5);
  EXPECT_EQ(point.y, -2);
  EXPECT_EQ(point.z, 1e300);
  KyGeometryParam back;
  ASSERT_EQ(back.read(stream), S_OK);
  EXPECT_EQ(back.m_idObject, param.m_idObject);
  ASSERT_EQ(back.m_path.getPath().GetSize(), 2);
  EXPECT_EQ(back.m_path.getPath()[1], param.m_path.getPath()[1]);
  EXPECT_EQ(back.m_idItem.subId, 7);

  // Cut short anywhere, neither changes what it reads into.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ASSERT_EQ(kytyp::StreamSetBytes(stream, bytes.data(), cut), S_OK);
    KyGePoint3d kept(9, 9, 9);
    // Cuts below 25 bytes break the point itself, which must leave the marker 9 in place; there is
    // nothing further to check then. From 25 bytes on the point is whole and the cut falls into
    // the picked geometry.
    if (stream->readPoint(&kept) != S_OK) {
      EXPECT_EQ(kept.x, 9);
      continue;
    }
    KyGeometryParam untouched;
    // A non-null item id serves as the marker. Since it must survive a cut at any later byte, read
    // may fill the object only once everything has been read.
    untouched.m_idItem = param.m_idObject;
    EXPECT_NE(untouched.read(stream), S_OK) << cut;
    EXPECT_EQ(untouched.m_idItem, param.m_idObject);
    EXPECT_EQ(untouched.m_path.getPath().GetSize(), 0);
  }
  stream->Release();
}

} // namespace
