// Menus and image lists.
#include "ui.h"

namespace kywin::detail {

void ResetMenus() {}
int LiveMenus() { return 0; }
int LiveImageLists() { return 0; }

}  // namespace kywin::detail
