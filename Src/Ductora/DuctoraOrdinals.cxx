// The module's exports by ordinal. Only the shared library carries this table: the test
// programs that link the plug-in's objects must not export a second table of this name
// beside the core library's.
#include <kywin/module.h>

KYWIN_ORDINAL_TABLE = {{1, "CreateIExDataManager"}, {2, "KYRInit"}, {3, "KYRUnInit"}, {0, nullptr}};
