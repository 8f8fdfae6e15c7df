// The global tolerance.
#include <KyGeTol.h>

// Constant-initialised, so it holds the defaults before any static initialiser of a
// module that loads this library runs.
constinit KyGeTol KyGeContext::gTol{};
