// "PosAlign" (KYRSpcLeaderAlign.h).

#include "KYRSpcLeader/KYRSpcLeaderAlign.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyGeLine3d.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <afx.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using LeaderPtr = MComQIPtr<IKySpcLeader, &IID_IKySpcLeader>;

// The host default of the leaders' head shape; 3 lets the command set number order and
// balloon orientation too.
constexpr int kHeadShapeParam = 5055;
// Has to match the LEADER_DEFAULT_PARAM_FLAGS value that the leader's own default reads use.
constexpr DWORD kDefaultParamFlags = 0x8000;
constexpr int kAdjustingHeadShape = 3;

CString ResText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

struct Extents {
  double width = 0.0;
  double height = 0.0;
};

// The result code is ignored. The zero defaults stand for whatever the leader does not fill in, so
// such a leader takes up no length in a row or column.
Extents ExtentsOf(IKySpcLeader* leader) {
  Extents extents;
  leader->GetExtents(extents.width, extents.height);
  return extents;
}

KyGePoint3d Origin(IKySpcLeader* leader) {
  KyGePoint3d point;
  leader->GetOriginPoint(point);
  return point;
}

KyGePoint3d Balloon(IKySpcLeader* leader) {
  KyGePoint3d point;
  leader->GetBalloonPoint(point);
  return point;
}

double DrawingScale(IKySpcLeader* leader) {
  // The scale is not part of IKySpcLeader, so it needs the concrete class. Any other
  // implementation counts as unscaled.
  auto* own = dynamic_cast<CKySpcLeader*>(leader);
  return own ? own->GetDrawingScale() : 1.0;
}

void Redraw(IKySpcLeader* leader) {
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(leader, &record) == S_OK && record) {
    record->redraw();
    record->Release();
  }
}

// Number order and orientation, when the host's default head shape asks for them.
void Adjust(bool adjust, IKySpcLeader* leader, int numberOrder, int orientation) {
  // Callers run this before they arrange, because PosAlignOffset reads the orientation set here. A
  // numberOrder of 0 leaves the leader's order alone, and the redraw is spent only on a changed
  // orientation.
  if (!adjust)
    return;
  if (numberOrder > 0)
    leader->SetNumberOrder(numberOrder);
  if (leader->GetBalloonOrientation() != orientation) {
    leader->SetBalloonOrientation(orientation);
    Redraw(leader);
  }
}

// Inserts each leader before the first listed one that it precedes; equal keys keep the order
// of selection.
PosAlignList SortedBy(const PosAlignList& leaders, const std::function<bool(IKySpcLeader*, IKySpcLeader*)>& before) {
  // An insertion sort whose strict comparison puts an equal key behind those already listed. With
  // HighestFirst, origins at y 5, 9 and 5 come out as 9, first 5, second 5.
  PosAlignList sorted;
  for (IKySpcLeader* leader : leaders) {
    auto at = sorted.begin();
    while (at != sorted.end() && !before(leader, *at))
      ++at;
    sorted.insert(at, leader);
  }
  return sorted;
}

PosAlignList HighestFirst(const PosAlignList& leaders) {
  // The key is the origin, not the balloon, so the balloons end up in the order of the points they
  // refer to and their lines have less reason to cross.
  return SortedBy(leaders, [](IKySpcLeader* a, IKySpcLeader* b) { return Origin(b).y < Origin(a).y; });
}
PosAlignList LeftmostFirst(const PosAlignList& leaders) {
  return SortedBy(leaders, [](IKySpcLeader* a, IKySpcLeader* b) { return Origin(b).x > Origin(a).x; });
}

double SumOfWidths(const PosAlignList& leaders) {
  double sum = 0.0;
  for (IKySpcLeader* leader : leaders)
    sum += ExtentsOf(leader).width;
  return sum;
}
double SumOfHeights(const PosAlignList& leaders) {
  double sum = 0.0;
  for (IKySpcLeader* leader : leaders)
    sum += ExtentsOf(leader).height;
  return sum;
}

bool Inside(const KyGePoint3d& p, const KyGePoint3d& a, const KyGePoint3d& b) {
  // The borders count as inside, so lines that merely touch at an end point are taken as crossing.
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

// Whether the two leader lines cross within both their boxes.
bool LinesCross(IKySpcLeader* a, IKySpcLeader* b) {
  const KyGePoint3d a1 = Origin(a);
  const KyGePoint3d a2 = Balloon(a);
  const KyGePoint3d b1 = Origin(b);
  const KyGePoint3d b2 = Balloon(b);
  KyGePoint3d crossing;
  if (!KyGeLine3d(a1, a2).intersectWith(KyGeLine3d(b1, b2), crossing))
    return false;
  return Inside(crossing, a1, a2) && Inside(crossing, b1, b2);
}

// The user's two ends of a line or corners of a rectangle, the preview following from the first;
// false when either prompt is cancelled.
bool AskTwoPoints(IEntityMonitor* input, KyrBoxSink& sink, KyGePoint3d& p1, KyGePoint3d& p2) {
  PickResult first;
  if (input->getInput(ResText(IDS_SELECT_FIRST_POINT), 0, &first, 0, nullptr) != S_OK)
    return false;
  p1 = first.m_pntPick;
  // The first point must be in the sink before the second prompt starts, since the preview is
  // drawn from it. On a cancelled second prompt p1 is already written and p2 is untouched.
  sink.m_first = p1;
  sink.m_bActive = 1;
  PickResult second;
  if (input->getInput(ResText(IDS_SELECT_NEXT_POINT), 0, &second, 0, nullptr) != S_OK)
    return false;
  p2 = second.m_pntPick;
  return true;
}

} // namespace

// ---- Arranging ----

KyGeVector3d PosAlignOffset(const KyGePoint3d& target, IKySpcLeader* leader, bool vertical) {
  // Gives the shift from a slot's upper left start to the balloon point. It is zero while the
  // block grows right or down from that point, and for head shapes outside 0 to 3. With text
  // position 0 the side depends on where the origin lies relative to the target, so the offset
  // holds for that target only.
  KyGeVector3d offset(0.0, 0.0, 0.0);
  if (!leader)
    return offset;
  const int head = leader->GetHeadShape();
  const int textPosition = leader->GetTextPosition();
  const double diameter = leader->GetHeadDiameter();
  const KyGePoint3d origin = Origin(leader);
  const Extents extents = ExtentsOf(leader);
  const bool framed = head == 1 || head == 3;
  const bool round = head == 0 || head == 2;
  if (!vertical) {
    // The block extends to the left here, so the balloon point moves to the right end of the slot.
    // A round head keeps its own diameter inside the slot: width 30 and diameter 8 give 22.
    const bool farSide = (textPosition == 0 && origin.x > target.x) || textPosition == 2;
    if (farSide && framed)
      offset.x = extents.width;
    else if (farSide && round && diameter < extents.width)
      offset.x = extents.width - diameter;
  } else if (leader->GetBalloonOrientation() == 1) {
    // The block grows upwards here, so the balloon point drops to the last row of the slot. For a
    // framed head of height 30 with margin 2, text height 5 and scale 1, the row is 9 high and the
    // offset is -21.
    const bool farSide = (textPosition == 0 && target.y > origin.y) || textPosition == 2;
    if (farSide && framed)
      offset.y = -(extents.height - (2.0 * leader->GetTextMarginY() + leader->GetTextHeight()) * DrawingScale(leader));
    else if (farSide && round)
      offset.y = -(extents.height - diameter);
  }
  return offset;
}

void ArrangeLeaders(const PosAlignList& list, size_t first, KyGePoint3d point, double gap, bool vertical) {
  // The by-value point is the running slot start, and entries before first keep their places. In a
  // row from x 0 with gap 5, widths 10 and 20 give slots at 0 and 15; a column runs towards
  // smaller y.
  for (size_t i = first; i < list.size(); ++i) {
    IKySpcLeader* leader = list[i];
    const Extents extents = ExtentsOf(leader);
    leader->SetBalloonPoint(point + PosAlignOffset(point, leader, vertical));
    if (vertical)
      point.y -= extents.height + gap;
    else
      point.x += extents.width + gap;
  }
}

bool UntangleLeaders(PosAlignList& list, double gap) {
  bool any = false;
  // A swap can create new crossings, so passes repeat until one makes no swap. The limit of one
  // pass per leader ends the loop even if swaps keep turning up.
  for (size_t pass = 0; pass < list.size(); ++pass) {
    bool swapped = false;
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = 0; j < list.size(); ++j) {
        if (i == j || !LinesCross(list[i], list[j]))
          continue;
        IKySpcLeader* a = list[i];
        IKySpcLeader* b = list[j];
        const KyGePoint3d balloonA = Balloon(a);
        const KyGePoint3d balloonB = Balloon(b);
        // Offsets only shift along the row, so a column keeps its x in the balloon points.
        const bool vertical = balloonA.x == balloonB.x;
        // Subtracting the offset recovers the bare slot starts. They can be exchanged between
        // leaders, whereas the balloon points also contain each leader's own width, head and text
        // side.
        const KyGePoint3d pointA = balloonA - PosAlignOffset(balloonA, a, vertical);
        const KyGePoint3d pointB = balloonB - PosAlignOffset(balloonB, b, vertical);
        a->SetBalloonPoint(pointB + PosAlignOffset(pointB, a, vertical));
        b->SetBalloonPoint(pointA + PosAlignOffset(pointA, b, vertical));
        std::swap(list[i], list[j]);
        const size_t from = std::min(i, j);
        // The swapped leaders may differ in size, so everything from the lower index on is laid
        // out again. That index keeps its slot start: pointA if it was i, otherwise pointB.
        ArrangeLeaders(list, from, from == i ? pointA : pointB, gap, vertical);
        swapped = true;
        any = true;
      }
    if (!swapped)
      break;
  }
  return any;
}

// ---- The command ----

void PosAlignCommand(KYRVariant* /*argument*/) {
  const TabulonResourceScope resources;
  if (!gpKyObjManager || !gpKyContext)
    return;
  kyrWorkIDArray selected;
  gpKyObjManager->selectObjects(selected, 0, ResText(IDS_SELECT_ENTITIES), CLSID_KySpcLeader);
  if (selected.GetSize() == 0)
    return;

  KyrBoxSink sink;
  MObjPtr<IEntityMonitor> input;
  sink.StartMonitor(input);
  if (!input)
    return;
  // The sink is a local object, so the monitor has to let go of it before the command returns.
  // Each path from here on calls this once.
  auto finish = [&] {
    input->setSink(nullptr, nullptr);
    input.Release();
  };

  int mode = 1;
  PickResult picked;
  // Modes 1 and 2 prompt again with the new mode shown and end on a picked point. Modes 3 and 4
  // leave at once without one, because they ask for their two points later.
  for (;;) {
    CString options;
    options.Format(ResText(IDS_POSALIGN_OPTIONS), mode);
    input->setKeywords(0, options);
    const HRESULT answer = input->getInput(ResText(IDS_SELECT_FIRST_POINT), 0, &picked, 0, nullptr);
    if (answer == KYRINPUT_OPTION) {
      const int chosen = input->getOption();
      if (chosen >= 1 && chosen <= 4)
        mode = chosen;
      if (mode >= 3)
        break;
      continue;
    }
    if (answer != S_OK) {
      finish();
      return;
    }
    break;
  }

  // The list passes raw pointers around, and these references keep the leaders alive after the
  // loop's smart pointers are gone. Selected objects without the leader interface are skipped.
  std::vector<MObjPtr<IKySpcLeader>> held;
  PosAlignList leaders;
  for (int i = 0; i < selected.GetSize(); ++i) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, selected[i]);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader)
      continue;
    IKySpcLeader* raw = leader;
    held.emplace_back(raw);
    leaders.push_back(raw);
  }
  int headShape = 0;
  // The host default decides this for the whole selection, whatever head shape the single leaders
  // have. Without a parameter manager or a readable value nothing is adjusted.
  const bool adjust = gpKyDefParamManager &&
                      SUCCEEDED(gpKyDefParamManager->getParamInt(kHeadShapeParam, &headShape, kDefaultParamFlags, 0)) &&
                      headShape == kAdjustingHeadShape;

  if (mode == 1 || mode == 2) {
    double tallest = 0.0;
    for (IKySpcLeader* leader : leaders)
      tallest = std::max(tallest, leader->GetTextHeight());
    // One gap serves all leaders, taken from the tallest text: heights 3.5 and 5 give 10.
    const double gap = 2.0 * tallest;
    const bool vertical = mode == 1;
    PosAlignList sorted = vertical ? HighestFirst(leaders) : LeftmostFirst(leaders);
    for (IKySpcLeader* leader : sorted)
      Adjust(adjust, leader, 0, vertical ? 1 : 0);
    ArrangeLeaders(sorted, 0, picked.m_pntPick, gap, vertical);
    UntangleLeaders(sorted, gap);
    finish();
    return;
  }

  sink.m_bRectangle = mode == 4 ? 1 : 0;
  KyGePoint3d p1;
  KyGePoint3d p2;
  if (!AskTwoPoints(input, sink, p1, p2)) {
    finish();
    return;
  }
  finish();
  // The corners are normalised, so the two points may be picked in any order. Y grows upwards,
  // which makes the larger y the top.
  const KyGePoint3d topLeft(std::min(p1.x, p2.x), std::max(p1.y, p2.y), p1.z);
  const KyGePoint3d bottomRight(std::max(p1.x, p2.x), std::min(p1.y, p2.y), p2.z);
  const double boxWidth = bottomRight.x - topLeft.x;
  const double boxHeight = topLeft.y - bottomRight.y;

  if (mode == 3) {
    // The longer axis of the picked line decides, and equal lengths give a row. The leaders are
    // laid out straight from topLeft even when the line is slanted.
    const bool vertical = std::fabs(p1.y - p2.y) > std::fabs(p2.x - p1.x);
    PosAlignList sorted = vertical ? HighestFirst(leaders) : LeftmostFirst(leaders);
    const double free = vertical ? boxHeight - SumOfHeights(sorted) : boxWidth - SumOfWidths(sorted);
    // The drawing direction affects the number order, not the starting end: 1 for a line drawn
    // down or to the right, 2 for the opposite.
    const int order = (vertical ? p1.y >= p2.y : p2.x >= p1.x) ? 1 : 2;
    for (IKySpcLeader* leader : sorted)
      Adjust(adjust, leader, order, vertical ? 1 : 0);
    // A single leader has no spaces to share the free length: it goes to the start point.
    const double gap = sorted.size() > 1 ? free / static_cast<double>(sorted.size() - 1) : 0.0;
    // The last slot ends at the far end of the length: with 100 and three widths of 20, the gap is
    // 20 and the slots start at 0, 40 and 80.
    ArrangeLeaders(sorted, 0, topLeft, gap, vertical);
    UntangleLeaders(sorted, gap);
    return;
  }

  // Rectangle: each leader to the edge nearest its origin, to each of them on a tie.
  PosAlignList top, bottom, left, right;
  for (IKySpcLeader* leader : leaders) {
    const KyGePoint3d origin = Origin(leader);
    const double distances[4] = {std::fabs(origin.y - topLeft.y), std::fabs(origin.y - bottomRight.y),
                                 std::fabs(origin.x - topLeft.x), std::fabs(origin.x - bottomRight.x)};
    // In a box 100 wide and 50 high, an origin at (20, 45) from the lower left is 5 from the top,
    // 45 from the bottom, 20 from the left and 80 from the right, so it joins the top group.
    const double nearest = *std::min_element(distances, distances + 4);
    PosAlignList* groups[4] = {&top, &bottom, &left, &right};
    for (int edge = 0; edge < 4; ++edge)
      if (distances[edge] == nearest)
        groups[edge]->push_back(leader);
  }
  struct Edge {
    PosAlignList* group;
    bool vertical;
    int order;
  };
  // The orders follow the mode 3 rule for a clockwise walk: right and down are 1, left and up are
  // 2. The sequence matters on a tie, as a leader in two groups finally stands where the later
  // edge puts it.
  const Edge edges[4] = {{&top, false, 1}, {&bottom, false, 2}, {&left, true, 2}, {&right, true, 1}};
  for (const Edge& edge : edges) {
    if (edge.group->empty())
      continue;
    PosAlignList sorted = edge.vertical ? HighestFirst(*edge.group) : LeftmostFirst(*edge.group);
    const double free = edge.vertical ? boxHeight - SumOfHeights(sorted) : boxWidth - SumOfWidths(sorted);
    // Unlike mode 3, there is also a gap before the first and after the last leader, which keeps
    // the corners free. Width 100 with two leaders of 20 gives a gap of 20 and slots at 20 and 60.
    const double gap = free / static_cast<double>(sorted.size() + 1);
    for (IKySpcLeader* leader : sorted)
      Adjust(adjust, leader, edge.order, edge.vertical ? 1 : 0);
    KyGePoint3d start;
    if (edge.group == &top)
      start = KyGePoint3d(topLeft.x + gap, topLeft.y, topLeft.z);
    else if (edge.group == &bottom)
      start = KyGePoint3d(topLeft.x + gap, bottomRight.y, topLeft.z);
    else if (edge.group == &left)
      start = KyGePoint3d(topLeft.x, topLeft.y - gap, topLeft.z);
    else
      start = KyGePoint3d(bottomRight.x, topLeft.y - gap, topLeft.z);
    ArrangeLeaders(sorted, 0, start, gap, edge.vertical);
    UntangleLeaders(sorted, gap);
  }
}
