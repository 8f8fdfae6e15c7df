// The script functions that the start-up registers with the host's parser.
#pragma once

#include <kyrparser.h>

// "KYRSpurGearDlg" and "KYRBevelGearDlg": the object dialogs of a drawn spur or bevel gear.
// Result: the dialog's result (IDOK, IDCANCEL, -1 when the dialog cannot be made).
int KYRSpurGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int KYRBevelGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
