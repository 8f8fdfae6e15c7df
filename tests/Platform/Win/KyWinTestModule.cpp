// Test module: a data export and a function export, both also by ordinal, and string tables.
#include <windows.h>

extern "C" {
__declspec(dllexport) int gKyWinTestValue = 4242;
__declspec(dllexport) int KyWinTestAdd(int a, int b) { return a + b; }

// How often the layer gave this module its attach and detach calls.
__declspec(dllexport) int gKyWinTestAttaches = 0;
__declspec(dllexport) int gKyWinTestDetaches = 0;

__declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    ++gKyWinTestAttaches;
  else if (reason == DLL_PROCESS_DETACH)
    ++gKyWinTestDetaches;
  return TRUE;
}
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

// Dialog 1150 in English and Russian: OK and Cancel.
namespace {
const KyWinDialogItem kJointItems[] = {
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 351, 206, 50, 15, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 406, 206, 50, 15, nullptr},
};
const KyWinDialogTemplate kJointEn = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT,
                                      0,
                                      0,
                                      0,
                                      460,
                                      225,
                                      u"Joint of Tubes",
                                      u"MS Shell Dlg",
                                      8,
                                      kJointItems,
                                      2};
const KyWinDialogTemplate kJointRu = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT,
                                      0,
                                      0,
                                      0,
                                      460,
                                      225,
                                      u"Соединение труб",
                                      u"MS Shell Dlg",
                                      8,
                                      kJointItems,
                                      2};
} // namespace

KYWIN_DIALOG_TABLE = {{1033, 1150, &kJointEn}, {1049, 1150, &kJointRu}, {0, 0, nullptr}};

// Menu 200 in English and Russian: a bar with one popup (a sub-popup, a separator, a grey item);
// menu 201 English only.
namespace {
const KyWinMenuItem kViewItems[] = {
    {MF_STRING, 301, u"&Top", nullptr}, {MF_STRING | MF_CHECKED, 302, u"&Side", nullptr}, {0, 0, nullptr, nullptr}};
const KyWinMenuItem kEditEn[] = {{MF_STRING, 201, u"&Copy", nullptr},
                                 {MF_SEPARATOR, 0, nullptr, nullptr},
                                 {MF_STRING | MF_GRAYED, 202, u"&Paste", nullptr},
                                 {MF_POPUP, 0, u"&View", kViewItems},
                                 {0, 0, nullptr, nullptr}};
const KyWinMenuItem kEditRu[] = {{MF_STRING, 201, u"&Копировать", nullptr}, {0, 0, nullptr, nullptr}};
const KyWinMenuItem kBarEn[] = {{MF_POPUP, 0, u"&Edit", kEditEn}, {0, 0, nullptr, nullptr}};
const KyWinMenuItem kBarRu[] = {{MF_POPUP, 0, u"&Правка", kEditRu}, {0, 0, nullptr, nullptr}};
const KyWinMenuItem kContext[] = {{MF_STRING, 401, u"Delete", nullptr}, {0, 0, nullptr, nullptr}};
} // namespace

KYWIN_MENU_TABLE = {{1033, 200, kBarEn}, {1049, 200, kBarRu}, {1033, 201, kContext}, {0, 0, nullptr}};

// Bitmap 225: 14 pictures of 16 x 15; bitmap 227 narrower in Russian; icon 128 in two sizes;
// tool bar 3008: three buttons and a separator.
KYWIN_BITMAP_TABLE = {{1033, 225, 14, 16, 15}, {1033, 227, 9, 45, 60}, {1049, 227, 6, 40, 60}, {0, 0, 0, 0, 0}};
KYWIN_ICON_TABLE = {{1033, 128, 32, 32}, {1033, 128, 16, 16}, {0, 0, 0, 0}};
namespace {
const WORD kRouteButtons[] = {1700, 0, 1721, 1726};
} // namespace
KYWIN_TOOLBAR_TABLE = {{1033, 3008, 16, 15, kRouteButtons, 4}, {0, 0, 0, 0, nullptr, 0}};
