// The 3D pipe command's dialog factory: empty until the dialogs' side fills it at start-up.
#include "Pipe3DDlg/Pipe3DDialogs.h"

Pipe3DDialogFactory gPipe3DDialogFactory = {nullptr, nullptr};
