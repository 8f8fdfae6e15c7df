// What the route wizard shares with its pages and the fitting preview window: the margins
// the pages lay out their controls with, the wizard's minimum size, and the message with
// which the preview window tells that it closed.
#pragma once

#include <windows.h>

// The fitting preview window closed (wParam 0): sent to the window it notifies.
inline constexpr UINT WM_ROUTE_PREVIEW_CLOSED = 0x0801;

// The page margin (4 at load) and the double margin (8 at load). A new wizard sets them from
// its dialog frame (twice and four times SM_CXDLGFRAME).
int RoutePageMargin();
int RoutePageDoubleMargin();
void SetRoutePageMargins(int margin, int doubleMargin);
// The wizard's minimum tracking size: 200 x 200 until a wizard window set its own.
SIZE RoutePageMinimumSize();
void SetRoutePageMinimumSize(int width, int height);
// Back to the values at load (tests).
void ResetRoutePageMetrics();
