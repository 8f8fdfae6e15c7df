/*
 * Holds one set of layout values for the whole module, so a change made by one wizard is seen by
 * every later reader until it is set again or reset.
 */
#include "RouteDlg/RoutePageMetrics.h"

namespace {

int gMargin = 4;
int gDoubleMargin = 8;
SIZE gMinimumSize{200, 200};

} // namespace

int RoutePageMargin() { return gMargin; }
int RoutePageDoubleMargin() { return gDoubleMargin; }

void SetRoutePageMargins(int margin, int doubleMargin) {
  gMargin = margin;
  gDoubleMargin = doubleMargin;
}

SIZE RoutePageMinimumSize() { return gMinimumSize; }

void SetRoutePageMinimumSize(int width, int height) { gMinimumSize = {width, height}; }

void ResetRoutePageMetrics() {
  gMargin = 4;
  gDoubleMargin = 8;
  gMinimumSize = {200, 200};
}
