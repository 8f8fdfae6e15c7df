// Plan paths whose bends do not sit where the layout wants them (a bulge on a bend's end
// row, on a straight's start row, on the last row, or an odd row count), stored as a pipe's
// block and handed straight to the dialog's edits. A stored one is refused when the path is
// loaded, with the block untouched; one that reaches the edits is left as it is by every
// edit the dialog offers, so no edit can leave half a bend behind.

#include "Pipe2DDialogTestUtil.h"

#include <cstring>
#include <limits>

namespace {

using namespace p2dtest;

// The layout, checked here on its own: an even count of at least 2 rows, and a bulge only on
// an odd row before the last (the row where a bend begins).
::testing::AssertionResult BendsWhereTheyBelong(const std::vector<PathArcVertex>& rows) {
  const size_t n = rows.size();
  if (n < 2 || n % 2 != 0)
    return ::testing::AssertionFailure() << n << " rows";
  for (size_t i = 0; i < n; ++i) {
    const double b = rows[i].bulge;
    if ((b > 1e-4 || b < -1e-4 || b != b) && (i % 2 == 0 || i == n - 1))
      return ::testing::AssertionFailure() << "a bend on row " << i << " of " << n;
  }
  return ::testing::AssertionSuccess();
}

bool SameRows(const std::vector<PathArcVertex>& a, const std::vector<PathArcVertex>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PathArcVertex)) == 0);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Malformed {
  const char* name;
  std::vector<Plan> rows;
};

// F and S (see the fixture) with their bulges moved off the bends' start rows.
std::vector<Malformed> MalformedPlans() {
  return {
      {"F, bulge on the bend's end row", {{0, 0}, {100, 0}, {150, 50, kT, 100, 50}, {150, 200}}},
      {"F, bulge on both rows of the bend", {{0, 0}, {100, 0, kT, 100, 50}, {150, 50, kT, 100, 50}, {150, 200}}},
      {"F, a bulge that is not a number on the end row",
       {{0, 0}, {100, 0, kT, 100, 50}, {150, 50, kNaN, 100, 50}, {150, 200}}},
      {"S, second bulge on its end row",
       {{0, 0}, {100, 0, kS, 100, 50}, {140, 20}, {260, 180}, {300, 200, -kS, 300, 150}, {400, 200}}},
      {"S, both bulges on the end rows",
       {{0, 0}, {100, 0}, {140, 20, kS, 100, 50}, {260, 180}, {300, 200, -kS, 300, 150}, {400, 200}}},
      {"S, a bulge on the middle straight's start",
       {{0, 0}, {100, 0, kS, 100, 50}, {140, 20, kS, 100, 50}, {260, 180, -kS, 300, 150}, {300, 200}, {400, 200}}},
      {"F with a fifth row (odd count)", {{0, 0}, {100, 0, kT, 100, 50}, {150, 50}, {150, 200}, {150, 300}}},
  };
}

class MalformedPath : public Pipe2DDialogHost {
protected:
  // The rows written as the pipe's version-3 block, as a stored drawing may hold them (the
  // store writes none of the malformed ones; the pipe lies at the origin, local is world).
  void Store(const std::vector<Plan>& plan) {
    PathInput in;
    in.diameter = 20, in.wall = 2;
    for (const Plan& p : plan)
      in.arcs.push_back(RowOf(p));
    SetBytes(id, Block(3, in));
  }
};

// Loading a stored block: refused as a whole with nothing loaded and the bytes as stored, the
// fault kept for the reader to say (its points do not pair into straights and bends); the dialog
// does not open on it. So is an odd count, a plain corner, which the store never writes either
// (before, it was read, and the edits refused it on their own). The same blocks with the bends on
// their rows load.
TEST_F(MalformedPath, StoredBlockIsRefusedUpFront) {
  std::vector<Malformed> refused = MalformedPlans();
  refused.push_back({"a plain corner", {{0, 0}, {500, 0}, {500, 500}}});
  for (const Malformed& m : refused) {
    SCOPED_TRACE(m.name);
    Open({});
    Store(m.rows);
    const std::vector<BYTE> stored = Bytes(id);
    ASSERT_FALSE(stored.empty());
    MObjPtr<CManipulationTools> fresh = Ready(id);
    fresh->m_sections.Add(RowOf({1, 2}));
    EXPECT_EQ(fresh->LoadPath(), kPathMalformed);
    EXPECT_EQ(fresh->m_loadFault.fault.code, kPathMalformed);
    EXPECT_EQ(fresh->m_sections.GetSize(), 0);
    EXPECT_EQ(fresh->m_arcVertices.GetSize(), 0);
    EXPECT_EQ(Bytes(id), stored);

    EXPECT_FALSE(dialog->Initialize(tools->m_startDir, false, false));
    EXPECT_EQ(tools->m_sections.GetSize(), 0);
    EXPECT_EQ(Bytes(id), stored);
    TearDown();
    SetUp();
  }
  for (const std::vector<Plan>& sound : {PlanF(), PlanS()}) {
    Open({});
    Store(sound);
    ASSERT_TRUE(dialog->Initialize(tools->m_startDir, false, false));
    ASSERT_EQ(tools->m_sections.GetSize(), static_cast<int>(sound.size()));
    ExpectRows(Rows(), sound, 0);
    TearDown();
    SetUp();
  }
}

// Every edit of the dialog on every segment of a path that reached the edits anyway: the rows
// stay as they were, or keep the layout.
TEST_F(MalformedPath, EveryEditLeavesNoBendOffItsRow) {
  enum Edit { Length, Radius, Vertical, Horizontal, Perpendicular, Parallel, Distance };
  static const struct {
    Edit edit;
    const char* name;
  } kEdits[] = {{Length, "typed length"},          {Radius, "typed bend radius"},
                {Vertical, "vertical alignment"},  {Horizontal, "horizontal alignment"},
                {Perpendicular, "perpendicular"},  {Parallel, "parallel"},
                {Distance, "parallel at distance"}};
  std::vector<Malformed> plans = MalformedPlans();
  plans.push_back({"straight pipe with a bulge on its first row", {{0, 0, 0.5, 50, 50}, {100, 0}}});
  for (const Malformed& m : plans) {
    for (const auto& e : kEdits) {
      for (bool fixEnd : {false, true}) {
        const int segments = static_cast<int>(m.rows.size()) - 1;
        for (int s = 0; s < segments; ++s) {
          SCOPED_TRACE(std::string(m.name) + ", " + e.name + (fixEnd ? ", fixed end" : "") + ", segment " +
                       std::to_string(s));
          Open(m.rows, true);
          if (fixEnd)
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_P2D_FIX_END, BN_CLICKED), 0);
          SetText(IDC_P2D_NUMBER, std::u16string(1, static_cast<char16_t>(u'0' + s)).c_str());
          ASSERT_EQ(dialog->m_segment, s);
          const std::vector<PathArcVertex> before = Rows();
          switch (e.edit) {
          case Length:
            SetText(IDC_P2D_LENGTH, u"80");
            Key(IDC_P2D_LENGTH, VK_RETURN);
            break;
          case Radius:
            SetText(IDC_P2D_RADIUS, u"60");
            Key(IDC_P2D_RADIUS, VK_RETURN);
            break;
          case Vertical: Command(ID_P2D_VERTICAL); break;
          case Horizontal: Command(ID_P2D_HORIZONTAL); break;
          case Perpendicular:
          case Parallel:
            // As the command's prompt runs them after a picked line.
            dialog->m_alignMode = e.edit == Perpendicular ? 2 : 3;
            dialog->m_alignLineStart = KyGePoint3d(0, -50, 0);
            dialog->m_alignLineEnd = KyGePoint3d(300, 250, 0);
            dialog->SaveVertices(&dialog->m_backup);
            if (dialog->RebuildSegment() != 0)
              dialog->RestoreVertices(nullptr, &dialog->m_backup);
            break;
          case Distance:
            dialog->m_alignLineStart = KyGePoint3d(0, -50, 0);
            dialog->m_alignLineEnd = KyGePoint3d(0, 250, 0);
            dialog->SaveVertices(&dialog->m_backup);
            gPipe2DCommand.ApplyAlignmentDistance(-30, nullptr);
            break;
          }
          const std::vector<PathArcVertex> after = Rows();
          if (!SameRows(after, before)) {
            EXPECT_TRUE(BendsWhereTheyBelong(after));
          }
          TearDown();
          SetUp();
        }
      }
    }
  }
}

} // namespace
