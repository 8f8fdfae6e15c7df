// The pages of the settings dialog.

#include "StyleDialogSupport.h"
