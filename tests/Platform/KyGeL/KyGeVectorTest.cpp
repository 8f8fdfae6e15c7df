// Vectors, points, tolerances and the element operations of the geometry library.
#include "GeTestUtil.h"

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

TEST(KyGeTolerance, DefaultsAndTheGlobalTolerance) {
  const KyGeTol tol;
  EXPECT_EQ(tol.equalPoint(), 1e-10);
  EXPECT_EQ(tol.equalVector(), 1e-12);
  EXPECT_EQ(KyGeContext::gTol.equalPoint(), 1e-10);
  EXPECT_EQ(KyGeContext::gTol.equalVector(), 1e-12);
  KyGeTol set;
  set.setEqualPoint(1e-4);
  set.setEqualVector(1e-8);
  EXPECT_EQ(set.equalPoint(), 1e-4);
  EXPECT_EQ(set.equalVector(), 1e-8);
}

// The executable and the library work on one global tolerance: the library's own
// symbol (no copy of it in the executable), and a change made here is what the
// library's own operations use.
TEST(KyGeTolerance, GlobalToleranceIsTheLibrarysOwn) {
  void* library = dlopen("KyGeL.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  void* symbol = dlsym(library, "_ZN11KyGeContext4gTolE");
  dlclose(library);
  EXPECT_EQ(symbol, static_cast<void*>(&KyGeContext::gTol));

  const KyGeTol saved = KyGeContext::gTol;
  KyGeContext::gTol.setEqualPoint(1.0);
  KyGeCircArc3d arc;
  KyGe::ErrorCondition error = KyGe::kOk;
  arc.set(KyGePoint3d(0, 0, 0), KyGePoint3d(0.5, 0.5, 0), KyGePoint3d(3, 0, 0), error);
  KyGeContext::gTol = saved;
  EXPECT_EQ(error, KyGe::kEqualArg1Arg2);
}

TEST(KyGeVector, LengthsAndUnitVectors) {
  struct Case {
    KyGeVector3d v;
    double length;
    KyGeVector3d unit;
  };
  const Case cases[] = {
      {{3, 4, 0}, 5, {0.6, 0.8, 0}},
      {{0, 0, -2}, 2, {0, 0, -1}},
      {{0, 0, 0}, 0, {0, 0, 0}},             // no direction: stays zero, no NaN
      {{1e-13, 0, 0}, 1e-13, {1e-13, 0, 0}}, // within equalVector: left as it is
      {{1e-11, 0, 0}, 1e-11, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.v.length(), c.length);
    EXPECT_TRUE(Near(c.v.normal(), c.unit, 1e-15));
    KyGeVector3d w = c.v;
    EXPECT_TRUE(Near(w.normalize(), c.unit, 1e-15));
  }
  EXPECT_TRUE(KyGeVector3d(0, 0, 0).isZeroLength());
  EXPECT_TRUE(KyGeVector3d(0, 1e-5, 0).isZeroLength(KyGeTol(1e-4, 1e-4)));
  EXPECT_TRUE(KyGeVector3d(0, 0.6, 0.8).isUnitLength());
  EXPECT_FALSE(KyGeVector3d(0, 0.6, 0.81).isUnitLength());
  EXPECT_EQ(KyGeVector3d(1, 2, 3).crossProduct({4, 5, 6}).x, -3.0);
  EXPECT_EQ(KyGeVector3d(1, 2, 3).dotProduct({4, 5, 6}), 32.0);
  EXPECT_EQ(KyGeVector3d(1, 2, 3)[2], 3.0);
  EXPECT_EQ(KyGeVector3d(1, 2, 3)[7], 3.0); // beyond 2 reads z, never out of the object
}

TEST(KyGeVector, AnglesWithAndWithoutReference) {
  struct Case {
    KyGeVector3d a, b, reference;
    double unsignedAngle, referencedAngle;
  };
  const KyGeVector3d z = KyGeVector3d::kZAxis;
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, z, std::numbers::pi / 2, std::numbers::pi / 2},
      {{1, 0, 0}, {0, -1, 0}, z, std::numbers::pi / 2, 3 * std::numbers::pi / 2},
      {{1, 0, 0}, {0, -1, 0}, -z, std::numbers::pi / 2, std::numbers::pi / 2},
      {{1, 0, 0}, {-1, 0, 0}, z, std::numbers::pi, std::numbers::pi},
      {{1, 0, 0}, {2, 0, 0}, z, 0, 0},
      {{1, 0, 0}, {1, -1e-9, 0}, z, 1e-9, 2 * std::numbers::pi - 1e-9},
      {{0, 0, 0}, {1, 0, 0}, z, 0, 0}, // a zero vector: 0, no NaN
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, std::numbers::pi / 2, std::numbers::pi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b << " about " << c.reference);
    EXPECT_NEAR(c.a.angleTo(c.b), c.unsignedAngle, 1e-15);
    const double referenced = c.a.angleTo(c.b, c.reference);
    EXPECT_NEAR(referenced, c.referencedAngle, 1e-15);
    EXPECT_GE(referenced, 0.0);
    EXPECT_LT(referenced, 2 * std::numbers::pi);
  }
}

TEST(KyGeVector, PerpVectorIsUnitAndPerpendicular) {
  EXPECT_TRUE(Near(KyGeVector3d::kXAxis.perpVector(), KyGeVector3d::kYAxis));
  EXPECT_TRUE(Near(KyGeVector3d::kZAxis.perpVector(), KyGeVector3d::kXAxis));
  EXPECT_TRUE(Near(KyGeVector3d(0, 0, -3).perpVector(), -KyGeVector3d::kXAxis));
  EXPECT_TRUE(Near(KyGeVector3d(0, 0, 0).perpVector(), KyGeVector3d(0, 0, 0)));
  const KyGeVector3d samples[] = {{1, 2, 3}, {0.001, 0.001, 1}, {0, 1, 0}, {-5, 0.2, 1e-3}, {1e-100, 0, 0}};
  for (const KyGeVector3d& v : samples) {
    const KyGeVector3d p = v.perpVector();
    EXPECT_NEAR(p.length(), 1.0, 1e-12) << v;
    EXPECT_NEAR(p.dotProduct(v.normal(KyGeTol(0, 0))), 0.0, 1e-12) << v;
  }
}

TEST(KyGeVector, RotateAndTransform) {
  struct Case {
    KyGeVector3d v;
    double angle;
    KyGeVector3d axis, expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, std::numbers::pi / 2, {0, 0, 1}, {0, 1, 0}},
      {{1, 0, 0}, std::numbers::pi / 2, {0, 0, -5}, {0, -1, 0}}, // axis length does not matter
      {{1, 1, 0}, std::numbers::pi, {1, 0, 0}, {1, -1, 0}},
      {{0, 0, 2}, std::numbers::pi / 2, {0, 1, 0}, {2, 0, 0}},
      {{1, 2, 3}, 1.0, {0, 0, 0}, {1, 2, 3}}, // no axis: unchanged
  };
  for (const Case& c : cases) {
    KyGeVector3d v = c.v;
    EXPECT_TRUE(Near(v.rotateBy(c.angle, c.axis), c.expected, 1e-15)) << c.v << " about " << c.axis;
  }
  // Vectors ignore translations.
  KyGeVector3d v(1, 2, 3);
  EXPECT_TRUE(Near(v.transformBy(KyGeMatrix3d::translation({10, 20, 30})), KyGeVector3d(1, 2, 3)));
  EXPECT_TRUE(
      Near(KyGeMatrix3d::rotation(std::numbers::pi / 2, KyGeVector3d::kZAxis, {5, 5, 5}) * KyGeVector3d(1, 0, 0),
           KyGeVector3d(0, 1, 0), 1e-15));
}

TEST(KyGeVector, DirectionTestsWithinTolerance) {
  struct Case {
    KyGeVector3d a, b;
    bool equal, parallel, codirectional, perpendicular;
  };
  const KyGeTol tol(1e-4, 1e-4);
  const Case cases[] = {
      {{1, 0, 0}, {1, 0, 0}, true, true, true, false},
      {{1, 0, 0}, {5, 0, 0}, false, true, true, false}, // lengths do not matter
      {{1, 0, 0}, {-2, 0, 0}, false, true, false, false},
      {{1, 0, 0}, {1, 5e-5, 0}, true, true, true, false},    // 5e-5 rad: within 1e-4
      {{1, 0, 0}, {1, 2e-4, 0}, false, false, false, false}, // 2e-4 rad: beyond
      {{1, 0, 0}, {5e-5, 1, 0}, false, false, false, true},
      {{1, 0, 0}, {2e-4, 1, 0}, false, false, false, false},
      {{0, 0, 0}, {1, 0, 0}, false, false, false, false}, // no direction: no test holds
      {{0, 0, 0}, {0, 0, 0}, true, false, false, false},
      {{1e-5, 0, 0}, {0, 1, 0}, false, false, false, false}, // within equalVector of zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(c.a.isEqualTo(c.b, tol), c.equal);
    EXPECT_EQ(c.a.isParallelTo(c.b, tol), c.parallel);
    EXPECT_EQ(c.b.isParallelTo(c.a, tol), c.parallel);
    EXPECT_EQ(c.a.isCodirectionalTo(c.b, tol), c.codirectional);
    EXPECT_EQ(c.a.isPerpendicularTo(c.b, tol), c.perpendicular);
  }
  // The global tolerance is strict.
  EXPECT_FALSE(KyGeVector3d(1, 0, 0).isParallelTo({1, 1e-9, 0}));
  EXPECT_TRUE(KyGeVector3d(1, 0, 0) == KyGeVector3d(1, 1e-13, 0));
  EXPECT_TRUE(KyGeVector3d(1, 0, 0) != KyGeVector3d(1, 1e-11, 0));
}

TEST(KyGePoint, DistancesTransformsProjections) {
  const KyGePoint3d p(1, 2, 3);
  EXPECT_DOUBLE_EQ(p.distanceTo({4, 6, 3}), 5.0);
  EXPECT_TRUE(p.isEqualTo({1, 2, 3 + 5e-5}, KyGeTol(1e-4, 1e-4)));
  EXPECT_FALSE(p.isEqualTo({1 + 1e-4, 2 + 1e-4, 3}, KyGeTol(1e-4, 1e-4))); // distance, not per coordinate
  EXPECT_TRUE(p == KyGePoint3d(1, 2, 3));
  EXPECT_TRUE(Near((p - KyGePoint3d(1, 1, 1)) + KyGeVector3d(1, 1, 1), KyGeVector3d(1, 2, 3)));
  EXPECT_TRUE(Near((p + p.asVector()) * 0.5, p));
  EXPECT_EQ(p[0] + p[1] + p[2], 6.0);

  KyGePoint3d q(2, 1, 7);
  EXPECT_TRUE(Near(q.rotateBy(std::numbers::pi / 2, KyGeVector3d::kZAxis, {1, 1, 0}), KyGePoint3d(1, 2, 7), 1e-15));
  KyGePoint3d r(2, 1, 7);
  EXPECT_TRUE(Near(r.rotateBy(1.0, {0, 0, 0}, {1, 1, 0}), KyGePoint3d(2, 1, 7)));
  EXPECT_TRUE(Near(KyGePoint3d(3, 4, 5).orthoProject(KyGePlane({0, 0, 1}, {0, 0, 2})), KyGePoint3d(3, 4, 1)));
  KyGePoint3d t(1, 0, 0);
  EXPECT_TRUE(Near(t.transformBy(KyGeMatrix3d::translation({1, 2, 3})), KyGePoint3d(2, 2, 3)));
  EXPECT_TRUE(Near(KyGePoint3d::kOrigin, KyGePoint3d(0, 0, 0)));
}

// Raw slots as an array holds them before construction.
template <class T, int N> struct Slots {
  alignas(T) unsigned char bytes[N * sizeof(T)];
  Slots() { std::memset(bytes, 0xAB, sizeof(bytes)); }
  T* get() { return reinterpret_cast<T*>(bytes); }
};

TEST(KyGeElements, PointsAndVectorsConstructCopyDestruct) {
  Slots<KyGePoint3d, 3> points;
  KyrConstructElements(points.get(), 2);
  EXPECT_TRUE(Near(points.get()[0], KyGePoint3d::kOrigin, 0));
  EXPECT_TRUE(Near(points.get()[1], KyGePoint3d::kOrigin, 0));
  EXPECT_EQ(points.bytes[2 * sizeof(KyGePoint3d)], 0xAB) << "construction stays within the count";
  const KyGePoint3d source[2] = {{1, 2, 3}, {4, 5, 6}};
  KyrCopyElements(points.get(), source, 2);
  EXPECT_EQ(points.get()[1].z, 6.0);
  KyrDestructElements(points.get(), 2);

  Slots<KyGeVector3d, 2> vectors;
  KyrConstructElements(vectors.get(), 0);
  KyrConstructElements(vectors.get(), -5);
  EXPECT_EQ(vectors.bytes[0], 0xAB);
  KyrConstructElements(vectors.get(), 2);
  EXPECT_TRUE(Near(vectors.get()[1], KyGeVector3d(), 0));
  const KyGeVector3d axes[2] = {KyGeVector3d::kXAxis, KyGeVector3d::kZAxis};
  KyrCopyElements(vectors.get(), axes, -1);
  EXPECT_EQ(vectors.get()[0].x, 0.0);
  KyrCopyElements(vectors.get(), axes, 2);
  EXPECT_EQ(vectors.get()[1].z, 1.0);
  KyrDestructElements(vectors.get(), 2);
}

} // namespace
