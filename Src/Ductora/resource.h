// String-table ids of the pipe plug-in (texts in Resources/DuctoraStrings.cpp).
#pragma once

#include <windows.h>

// Display name of the route entity class.
constexpr UINT IDS_ROUTE = 57794;
