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
// 199: the bevel geometric analysis's input.
extern const KyWinDialogTemplate kBevelGeomTemplate;
// 213 and 221: the spur validation's input and its centre-distance question.
extern const KyWinDialogTemplate kSpurTestTemplate;
extern const KyWinDialogTemplate kSpurInitTestTemplate;
// 105, 106 and 154: the results browser, the parameter-set editor and the parameter editor.
extern const KyWinDialogTemplate kGearsResultTemplate;
extern const KyWinDialogTemplate kSetEditTemplate;
extern const KyWinDialogTemplate kEditParamTemplate;
// 171 and 215: the spur gear's parameter table and its object dialog.
extern const KyWinDialogTemplate kSpurTableTemplate;
extern const KyWinDialogTemplate kSpurGearTemplate;
// 219, 223 and 224: the bevel gear's object dialog and its parameter tables for straight and
// circular teeth.
extern const KyWinDialogTemplate kBevelGearTemplate;
extern const KyWinDialogTemplate kBevelSTableTemplate;
extern const KyWinDialogTemplate kBevelCTableTemplate;
