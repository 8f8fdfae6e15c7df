// Export marker of the host's type library.
#pragma once

// Visible whatever visibility preset a user of the header compiles with, so a
// plug-in built with hidden visibility still binds to the library's symbols.
#define KYTYP_API __attribute__((visibility("default")))
