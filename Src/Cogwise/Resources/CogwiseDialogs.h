// The plug-in's dialog templates, for the module's dialog table and for other modules that
// show the same dialogs.
#pragma once

#include <windows.h>

// 129: the scheme picture popup.
extern const KyWinDialogTemplate kSchemePopupTemplate;
// 119 and 152: the material list and the properties of one steel.
extern const KyWinDialogTemplate kMaterialsTemplate;
extern const KyWinDialogTemplate kMaterialPropertiesTemplate;
// 165: the strength assistant of the properties form.
extern const KyWinDialogTemplate kCreateMaterialTemplate;
// 193: the bevel strength analysis's initial data.
extern const KyWinDialogTemplate kBevelInitTemplate;
// 211: the spur design analysis's initial data.
extern const KyWinDialogTemplate kSpurCalcTemplate;
// 105, 106 and 154: the results browser, the parameter-set editor and the parameter editor.
extern const KyWinDialogTemplate kGearsResultTemplate;
extern const KyWinDialogTemplate kSetEditTemplate;
extern const KyWinDialogTemplate kEditParamTemplate;
