// Measures of the drawing area (Varnedit.h).

#include "Varnedit.h"

#include <KyTypHost.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// One object's outline in one document. VarneditSetObjectBox is the only writer, so the list holds
// at most one entry per pair of document and object, with left <= right and bottom <= top.
struct Outline {
  kyrWorkID document;
  kyrWorkID object;
  double left, bottom, right, top;
};

std::mutex gMutex;
std::vector<Outline>& Outlines() {
  static std::vector<Outline> outlines;
  return outlines;
}

} // namespace

double CalcBottomFreeSpace(const KyGePoint3d* first, const KyGePoint3d* second, const kyrWorkID* excluded) {
  const std::optional<kyrWorkID> document = kytyp::ActiveDocument();
  if (!first || !second || !document)
    return 0.0;
  const double left = std::min(first->x, second->x);
  const double right = std::max(first->x, second->x);
  const double bottom = std::min(first->y, second->y);
  const double top = std::max(first->y, second->y);
  double free = top;
  std::lock_guard lock(gMutex);
  for (const Outline& o : Outlines()) {
    if (!(o.document == *document) || (excluded && o.object == *excluded))
      continue;
    // The comparisons are strict, so an outline that merely touches the area's edge still counts
    // as lying in it.
    if (o.right < left || o.left > right || o.top < bottom || o.bottom > top)
      continue;
    // A bottom below the area is raised to the area's own. With an area from y 10 to 100, an
    // outline with bottom 40 gives 40, and one from -5 to 20 gives 10.
    free = std::min(free, std::max(o.bottom, bottom));
  }
  return free;
}

void VarneditSetObjectBox(const kyrWorkID* document, const kyrWorkID* object, double left, double bottom, double right,
                          double top) {
  if (!document || !object)
    return;
  std::lock_guard lock(gMutex);
  std::vector<Outline>& outlines = Outlines();
  // Erasing first makes a second call for the same object replace its outline, and an empty
  // outline a plain removal.
  outlines.erase(std::remove_if(outlines.begin(), outlines.end(),
                                [&](const Outline& o) { return o.document == *document && o.object == *object; }),
                 outlines.end());
  if (left <= right && bottom <= top)
    outlines.push_back({*document, *object, left, bottom, right, top});
}
