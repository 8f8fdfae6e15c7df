// The plug-in's own CKyrDialog (declared in the shared KyrDialog.h).
#include <KyrDialogImpl.h>
