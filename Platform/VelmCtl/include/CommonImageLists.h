// The host's shared 16 x 16 pictures: one image list of the common pictures and its twin of the
// same pictures drawn disabled (same count, same order), that dialogs take pictures from. Both
// belong to VelmCtl: made on first use from its bitmap resources, kept until it unloads; callers
// never destroy them.
#pragma once

#include <commctrl.h>

#include <VelmCtl.h>

// How many pictures each list holds.
inline constexpr int kCommonImageCount = 100;

// Null when the library's bitmap cannot be loaded.
VELMCTL_API HIMAGELIST GetCommonImageList16x16();
VELMCTL_API HIMAGELIST GetCommonImageListDisabled16x16();
