// Test module: a data export and a function export, both also by ordinal, and string tables.
#include <windows.h>

extern "C" {
__declspec(dllexport) int gKyWinTestValue = 4242;
__declspec(dllexport) int KyWinTestAdd(int a, int b) { return a + b; }
}

// Ordinal 9 names a symbol the module does not have.
KYWIN_ORDINAL_TABLE = {{552, "gKyWinTestValue"}, {7, "KyWinTestAdd"}, {9, "KyWinTestMissing"}, {0, nullptr}};

KYWIN_STRING_TABLE = {
    {1033, 101, u"Pipe"},
    {1049, 101, u"Труба"},
    {3082, 101, u"Tubo"},
    {1033, 102, u"English only"},
    {1049, 103, u"Только по-русски"},
    {0, 0, nullptr},
};
