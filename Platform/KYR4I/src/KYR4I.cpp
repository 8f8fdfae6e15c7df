// The transaction flag of the 3D bridge library, exported by name.
#include <KYR4I.h>

extern "C" {
KYR4I_DATA BYTE g_fInTransactionReactor = 0;
}
