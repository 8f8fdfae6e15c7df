// Test module without ordinal or string tables, linked against KyWinTestModule, so that the
// loader's search through its dependencies would find that module's tables and symbols.
#include <windows.h>

extern "C" int KyWinTestAdd(int a, int b);

extern "C" __declspec(dllexport) int KyWinTestPlainTwice(int a) { return KyWinTestAdd(a, a); }
