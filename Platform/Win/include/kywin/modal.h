// Modal loops that are not the layer's own (the MFC stand-in runs its dialogs' loops itself):
// they join the layer's modal stack, so input running out closes them by their Cancel path as it
// closes DialogBox loops, and EndDialog hides them at once.
#pragma once

#include <windows.h>

namespace kywin {

// Around a loop that waits for `modal` to end; pairs may nest (innermost last).
KYWIN_API void EnterModalLoop(HWND modal);
KYWIN_API void LeaveModalLoop(HWND modal);
// The template id the next CreateDialogIndirectParamW gives its dialog (for FindDialog, the UI
// log and `ui` targets), as CreateDialogParamW does for a template found by id.
KYWIN_API void SetNextDialogTemplateId(UINT id);

} // namespace kywin
