// The plug-in's dialog templates, for the module's dialog table and for other modules that
// show the same dialogs.
#pragma once

#include <windows.h>

// 129: the scheme picture popup.
extern const KyWinDialogTemplate kSchemePopupTemplate;
