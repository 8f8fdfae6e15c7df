// Matrices: products, rotations, coordinate systems and the inverse.
#include "GeTestUtil.h"

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(KyGeMatrix, TranslationRotationAndProductOrder) {
  const KyGeMatrix3d move = KyGeMatrix3d::translation({10, 0, 0});
  const KyGeMatrix3d turn = KyGeMatrix3d::rotation(std::numbers::pi / 2, KyGeVector3d::kZAxis);
  // move * turn turns first, then moves.
  EXPECT_TRUE(Near((move * turn) * KyGePoint3d(1, 0, 0), KyGePoint3d(10, 1, 0), 1e-15));
  EXPECT_TRUE(Near((turn * move) * KyGePoint3d(1, 0, 0), KyGePoint3d(0, 11, 0), 1e-14));
  KyGeMatrix3d m = turn;
  m.preMultBy(move);
  EXPECT_TRUE(m.isEqualTo(move * turn));
  m = turn;
  m.postMultBy(move);
  EXPECT_TRUE(m.isEqualTo(turn * move));
  m = turn;
  m *= move;
  EXPECT_TRUE(m.isEqualTo(turn * move));
  EXPECT_TRUE(Near(move.translation(), KyGeVector3d(10, 0, 0)));

  struct Case {
    double angle;
    KyGeVector3d axis;
    KyGePoint3d center, point, expected;
  };
  const Case cases[] = {
      {std::numbers::pi / 2, {0, 0, 1}, {1, 1, 0}, {2, 1, 5}, {1, 2, 5}},
      {std::numbers::pi, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0, -1, -1}},
      {2 * std::numbers::pi / 3, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, // cycles the axes
      {1.0, {0, 0, 0}, {3, 3, 3}, {1, 2, 3}, {1, 2, 3}},                      // no axis: identity
  };
  for (const Case& c : cases) {
    const KyGeMatrix3d r = KyGeMatrix3d::rotation(c.angle, c.axis, c.center);
    EXPECT_TRUE(Near(r * c.point, c.expected, 1e-14)) << c.axis;
    EXPECT_TRUE(Near(r * c.center, c.center, 1e-14)) << "the centre stays";
  }
  EXPECT_TRUE(KyGeMatrix3d() == KyGeMatrix3d::kIdentity);
  EXPECT_EQ(KyGeMatrix3d::kIdentity(3, 3), 1.0);
  EXPECT_EQ(KyGeMatrix3d::kIdentity(0, 3), 0.0);
}

TEST(KyGeMatrix, AlignCoordSysGivesCoordinatesInTheSystem) {
  // A system at P with axes X, Y, Z = X x Y, as a pipe's placement gives it.
  const KyGePoint3d p(10, 20, 30);
  const KyGeVector3d x = KyGeVector3d(1, 1, 0).normal();
  const KyGeVector3d y = KyGeVector3d(-1, 1, 0).normal();
  const KyGeVector3d z = x.crossProduct(y);
  const KyGeMatrix3d worldToLocal = KyGeMatrix3d::alignCoordSys(p, x, y, z, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                                                KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
  const KyGeMatrix3d localToWorld = KyGeMatrix3d::alignCoordSys(KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                                                KyGeVector3d::kYAxis, KyGeVector3d::kZAxis, p, x, y, z);
  const KyGePoint3d world = p + x * 3.0 + y * -2.0 + z * 7.0;
  EXPECT_TRUE(Near(worldToLocal * world, KyGePoint3d(3, -2, 7), 1e-12));
  EXPECT_TRUE(Near(localToWorld * KyGePoint3d(3, -2, 7), world, 1e-12));
  EXPECT_TRUE((worldToLocal * localToWorld).isEqualTo(KyGeMatrix3d::kIdentity, KyGeTol(1e-12, 1e-12)));
  EXPECT_TRUE(worldToLocal.inverse().isEqualTo(localToWorld, KyGeTol(1e-12, 1e-12)));
  EXPECT_TRUE(Near(worldToLocal * x, KyGeVector3d::kXAxis, 1e-15));

  // Axes that span no volume align only the origins.
  const KyGeMatrix3d flat = KyGeMatrix3d::alignCoordSys(p, x, x, z, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                                        KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
  EXPECT_TRUE(flat.isEqualTo(KyGeMatrix3d::translation(KyGePoint3d::kOrigin - p)));
  const KyGeMatrix3d zeroAxes = KyGeMatrix3d::alignCoordSys(p, {}, {}, {}, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                                            KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
  EXPECT_TRUE(zeroAxes.isEqualTo(KyGeMatrix3d::translation(KyGePoint3d::kOrigin - p)));
  // Small but sound axes are not mistaken for a flat system.
  const KyGeMatrix3d small =
      KyGeMatrix3d::alignCoordSys(p, x * 1e-5, y * 1e-5, z * 1e-5, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                  KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
  EXPECT_TRUE(Near(small * (p + x * 1e-5), KyGePoint3d(1, 0, 0), 1e-9));
}

TEST(KyGeMatrix, CoordSystemRoundTripDeterminantAndInverse) {
  KyGeMatrix3d m;
  m.setCoordSystem({1, 2, 3}, {0, 2, 0}, {-1, 0, 0}, {0, 0, 3});
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  m.getCoordSystem(origin, x, y, z);
  EXPECT_TRUE(Near(origin, KyGePoint3d(1, 2, 3)));
  EXPECT_TRUE(Near(x, KyGeVector3d(0, 2, 0)));
  EXPECT_TRUE(Near(y, KyGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(Near(z, KyGeVector3d(0, 0, 3)));
  EXPECT_NEAR(m.det(), 6.0, 1e-12);
  EXPECT_FALSE(m.isSingular());
  EXPECT_TRUE((m.inverse() * m).isEqualTo(KyGeMatrix3d::kIdentity, KyGeTol(1e-12, 1e-12)));
  KyGeMatrix3d inverted = m;
  inverted.invert();
  EXPECT_TRUE(Near(inverted * KyGePoint3d(1, 4, 6), KyGePoint3d(1, 0, 1), 1e-12));

  // No inverse: the identity, never NaN.
  KyGeMatrix3d flat;
  flat.setCoordSystem({1, 2, 3}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(flat.isSingular());
  EXPECT_EQ(flat.det(), 0.0);
  EXPECT_TRUE(flat.inverse().isEqualTo(KyGeMatrix3d::kIdentity, KyGeTol(0, 0)));
  KyGeMatrix3d zero;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      zero(static_cast<unsigned>(r), static_cast<unsigned>(c)) = 0.0;
  EXPECT_TRUE(zero.inverse().isEqualTo(KyGeMatrix3d::kIdentity, KyGeTol(0, 0)));
  EXPECT_TRUE(zero.isSingular());

  KyGeMatrix3d moved = KyGeMatrix3d::translation({1, 1, 1});
  EXPECT_FALSE(moved.isEqualTo(KyGeMatrix3d::kIdentity));
  EXPECT_TRUE(moved.setToIdentity() == KyGeMatrix3d::kIdentity);
  EXPECT_TRUE(moved.setToTranslation({0, 0, 2}) == KyGeMatrix3d::translation({0, 0, 2}));
}

} // namespace
