// Windows, dialogs, controls, input, timers, hooks, menus and the clipboard of the Windows
// stand-in (included by windows.h). Headless: see kywin/testing.h for the user that drives them.
#pragma once

// Included at the end of windows.h, after the window class, message and creation records.
#include <kywin/types.h>

struct HHOOK__;
typedef HHOOK__* HHOOK;
struct HDC__;
typedef HDC__* HDC;
typedef void* HGDIOBJ;
struct HFONT__;
typedef HFONT__* HFONT;
struct HPEN__;
typedef HPEN__* HPEN;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef HANDLE HGLOBAL;
typedef HANDLE HRGN;
typedef DWORD COLORREF;
typedef UINT* PUINT;

#define RGB(r, g, b)                                                                             \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>(static_cast<WORD>(c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<short>(HIWORD(w)))
#define WHEEL_DELTA 120

// ---- Messages ----
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGED 0x007D
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Scroll-bar codes of WM_HSCROLL and WM_VSCROLL (LOWORD of wParam).
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define WM_INITMENUPOPUP 0x0117
#define WM_ENTERIDLE 0x0121
#define WM_UNINITMENUPOPUP 0x0125
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020E
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_KICKIDLE 0x036A
#define WM_APP 0x8000

#define MSGF_DIALOGBOX 0
#define QS_ALLINPUT 0x04FF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED 0xFFFFFFFFu

// WM_SIZE kinds and WM_SIZING edges.
#define SIZE_RESTORED 0
#define WMSZ_BOTTOMRIGHT 8

// ---- Window styles ----
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L

// ---- Window data ----
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// ---- Show, position ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define ICON_SMALL 0
#define ICON_BIG 1

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};
struct HELPINFO {
  UINT cbSize;
  int iContextType; // HELPINFO_WINDOW
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
#define HELPINFO_WINDOW 0x0001
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// ---- Dialogs ----
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define WC_DIALOG (MAKEINTRESOURCEW(0x8002))

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// A dialog template in code. The layer keeps its dialogs as these records rather than as the
// packed DLGTEMPLATE bytes: DialogBoxIndirectParamW takes a pointer to one.
struct KyWinDialogItem {
  const char16_t* className; // "BUTTON", "EDIT", "COMBOBOX", "SysListView32"...
  const char16_t* text;      // may be nullptr
  WORD id;
  DWORD style; // WS_CHILD | WS_VISIBLE are added
  DWORD exStyle;
  short x, y, cx, cy;           // dialog units
  const char16_t* const* items; // initial combo/list items, ended by nullptr; may be nullptr
};
struct KyWinDialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy; // dialog units
  const char16_t* caption;
  const char16_t* fontName; // with DS_SETFONT
  WORD fontSize;
  const KyWinDialogItem* items;
  int itemCount;
};
typedef const KyWinDialogTemplate* LPCDLGTEMPLATEW;
typedef const KyWinDialogTemplate DLGTEMPLATE;

// One dialog resource of a module: FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG).
struct KyWinDialogResource {
  LANGID language;
  UINT id;
  const KyWinDialogTemplate* dialog;
};
// Defines the module's dialog resources, ended by {0, 0, nullptr}.
#define KYWIN_DIALOG_TABLE extern "C" KYWIN_TABLE_API const KyWinDialogResource KyWinDialogs[]

// A menu in code: the items of one level, ended by {0, 0, nullptr, nullptr}; an MF_POPUP item
// opens `popup` (id unused), MF_SEPARATOR items have no text. LoadMenuW makes the top level a
// menu bar.
struct KyWinMenuItem {
  UINT flags; // MF_STRING, MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_MENUBREAK...
  UINT id;
  const char16_t* text;
  const KyWinMenuItem* popup;
};
// One menu resource of a module: FindResourceW(module, MAKEINTRESOURCEW(id), RT_MENU).
struct KyWinMenuResource {
  LANGID language;
  UINT id;
  const KyWinMenuItem* menu;
};
// Defines the module's menu resources, ended by {0, 0, nullptr}.
#define KYWIN_MENU_TABLE extern "C" KYWIN_TABLE_API const KyWinMenuResource KyWinMenus[]

// A bitmap resource in code: a strip of `images` pictures of imageWidth x height side by side
// (one picture: images 1). Pixels are not kept.
struct KyWinBitmapResource {
  LANGID language;
  UINT id;
  WORD images;
  WORD imageWidth;
  WORD height;
};
// Defines the module's bitmap resources, ended by {0, 0, 0, 0, 0}.
#define KYWIN_BITMAP_TABLE extern "C" KYWIN_TABLE_API const KyWinBitmapResource KyWinBitmaps[]

// An icon resource in code: one entry per size of the icon (ids repeat for more sizes).
struct KyWinIconResource {
  LANGID language;
  UINT id;
  WORD width;
  WORD height;
};
// Defines the module's icon resources, ended by {0, 0, 0, 0}.
#define KYWIN_ICON_TABLE extern "C" KYWIN_TABLE_API const KyWinIconResource KyWinIcons[]

// A tool-bar resource in code: button size and the commands of the buttons in order (0: a
// separator). LockResource gives it in the resource's layout: WORD version (1), width, height,
// count, then the count command ids.
struct KyWinToolbarResource {
  LANGID language;
  UINT id;
  WORD width;
  WORD height;
  const WORD* commands;
  WORD count;
};
// Defines the module's tool-bar resources, ended by {0, 0, 0, 0, nullptr, 0}.
#define KYWIN_TOOLBAR_TABLE extern "C" KYWIN_TABLE_API const KyWinToolbarResource KyWinToolbars[]

#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)

#define LR_DEFAULTCOLOR 0x00000000
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

// ---- Buttons ----
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_3STATE 0x5L
#define BS_AUTO3STATE 0x6L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_OWNERDRAW 0xBL
#define BS_TYPEMASK 0xFL
#define BS_MULTILINE 0x2000L
#define BS_NOTIFY 0x4000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0
#define BN_DBLCLK 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---- Edit ----
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETREADONLY 0x00CF
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5
#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// ---- Combo box ----
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9

// ---- List box ----
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- Static ----
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004L
#define SBS_SIZEGRIP 0x0010L

// Owner drawing.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

// ---- Keys ----
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define MAPVK_VK_TO_VSC 0
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// ---- Hooks ----
#define WH_KEYBOARD 2
#define WH_CBT 5
#define HC_ACTION 0
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_SETFOCUS 9
struct CBT_CREATEWNDW {
  CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};

// ---- Menus ----
#define MF_APPEND 0x00000100L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

// ---- Metrics, colours ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CXHSCROLL 21
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SPI_GETBEEP 0x0001
#define SPI_SETBEEP 0x0002
#define SPI_GETWORKAREA 0x0030
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20

// ---- Clipboard and global memory ----
#define CF_TEXT 1
#define CF_UNICODETEXT 13
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

extern "C" {

// ---- Windows ----
KYWIN_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass);
KYWIN_API BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass);
KYWIN_API HWND WINAPI CreateWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                                    int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
KYWIN_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
KYWIN_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KYWIN_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
KYWIN_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
KYWIN_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
KYWIN_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
KYWIN_API HWND WINAPI GetParent(HWND hWnd);
KYWIN_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
KYWIN_API HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
KYWIN_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
KYWIN_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
KYWIN_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
KYWIN_API BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
KYWIN_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);   // the previous visibility
KYWIN_API BOOL WINAPI IsWindowVisible(HWND hWnd);            // it and all its parents
KYWIN_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable); // TRUE when it was disabled
KYWIN_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
KYWIN_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
KYWIN_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
KYWIN_API int WINAPI GetWindowTextLengthW(HWND hWnd);
KYWIN_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
KYWIN_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// Rectangles: the window rectangle in screen coordinates; the client area is the window less
// the frame of its styles (kywin::FrameSize).
KYWIN_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
KYWIN_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
KYWIN_API BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
KYWIN_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
KYWIN_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
KYWIN_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
KYWIN_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
KYWIN_API HWND WINAPI WindowFromPoint(POINT Point);
KYWIN_API HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
KYWIN_API HWND WINAPI SetActiveWindow(HWND hWnd);
KYWIN_API HWND WINAPI GetActiveWindow();
KYWIN_API BOOL WINAPI SetForegroundWindow(HWND hWnd);
KYWIN_API HWND WINAPI GetForegroundWindow();
// The desktop: a fixed handle, no window. It owns no window (a top-level window made with it as
// parent has no owner) and keeps only whether it is enabled (EnableWindow, IsWindowEnabled):
// while it is disabled, every user action is refused.
KYWIN_API HWND WINAPI GetDesktopWindow();
KYWIN_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
KYWIN_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
KYWIN_API BOOL WINAPI UpdateWindow(HWND hWnd);
KYWIN_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
KYWIN_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
KYWIN_API HWND WINAPI SetFocus(HWND hWnd);
KYWIN_API HWND WINAPI GetFocus();
KYWIN_API HWND WINAPI SetCapture(HWND hWnd);
KYWIN_API BOOL WINAPI ReleaseCapture();
KYWIN_API HWND WINAPI GetCapture();
KYWIN_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask);

// ---- Screen ----
KYWIN_API int WINAPI GetSystemMetrics(int nIndex);
KYWIN_API BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
KYWIN_API DWORD WINAPI GetSysColor(int nIndex);
KYWIN_API HBRUSH WINAPI GetSysColorBrush(int nIndex);
KYWIN_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
KYWIN_API BOOL WINAPI SetCursorPos(int X, int Y);
KYWIN_API BOOL WINAPI MessageBeep(UINT uType); // recorded
KYWIN_API DWORD WINAPI GetTickCount();         // the test clock (kywin::AdvanceClock)

// ---- Dialogs ----
KYWIN_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
KYWIN_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                 DLGPROC lpDialogFunc, LPARAM dwInitParam);
KYWIN_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
KYWIN_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                 DLGPROC lpDialogFunc, LPARAM dwInitParam);
KYWIN_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
KYWIN_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
KYWIN_API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
KYWIN_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
KYWIN_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
KYWIN_API int WINAPI GetDlgCtrlID(HWND hWnd);
KYWIN_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
KYWIN_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
KYWIN_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
KYWIN_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
KYWIN_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
KYWIN_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
KYWIN_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
KYWIN_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
KYWIN_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
KYWIN_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// ---- Resources ----
// RT_DIALOG and RT_MENU resources from the module's KYWIN_DIALOG_TABLE and KYWIN_MENU_TABLE in the UI
// language, else English; LockResource gives the KyWinDialogTemplate or the first KyWinMenuItem.
// RT_BITMAP (a BITMAPINFOHEADER, no pixels), RT_GROUP_ICON and RT_ICON (the first
// KyWinIconResource of the id) and RT_TOOLBAR (the packed WORDs) from the other tables alike.
KYWIN_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
KYWIN_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
KYWIN_API LPVOID WINAPI LockResource(HGLOBAL hResData);
KYWIN_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// A new bitmap of the resource's size (a GDI object: DeleteObject it); NULL when the module has none.
KYWIN_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// The module's icon, shared (never destroyed); a system icon (IDI_*) with no module.
KYWIN_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// IMAGE_BITMAP or IMAGE_ICON from the module (cx, cy: 0 for the resource's own size, or
// LR_DEFAULTSIZE for the system size of icons). A new icon is live until DestroyIcon, unless
// LR_SHARED; file names (LR_LOADFROMFILE) are not supported.
KYWIN_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
KYWIN_API BOOL WINAPI DestroyIcon(HICON hIcon); // TRUE for a shared icon too, which stays

// ---- Input ----
KYWIN_API SHORT WINAPI GetKeyState(int nVirtKey);
// Queues a key event for the focus window (else the active one) as the keyboard would: the scan
// code in bits 16-23 of lParam, KEYEVENTF_EXTENDEDKEY as bit 24; recorded in the UI log.
KYWIN_API void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
// MAPVK_VK_TO_VSC: the scan code (set 1, US layout) of a virtual key; 0 for one without, and for
// the other map types.
KYWIN_API UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType);
KYWIN_API HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
KYWIN_API BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
KYWIN_API LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
KYWIN_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
KYWIN_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- Clipboard and global memory ----
KYWIN_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
KYWIN_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
KYWIN_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
KYWIN_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
KYWIN_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
KYWIN_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
KYWIN_API BOOL WINAPI CloseClipboard();
KYWIN_API BOOL WINAPI EmptyClipboard();
// The clipboard takes the memory; CF_UNICODETEXT and CF_TEXT are each offered as the other.
KYWIN_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
KYWIN_API HANDLE WINAPI GetClipboardData(UINT uFormat);
KYWIN_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);

} // extern "C"

extern "C" {

// ---- Menus ----
KYWIN_API HMENU WINAPI CreateMenu();
KYWIN_API HMENU WINAPI CreatePopupMenu();
KYWIN_API BOOL WINAPI DestroyMenu(HMENU hMenu); // with its submenus
// The module's RT_MENU resource in the UI language, else English; NULL (ERROR_RESOURCE_NAME_NOT_FOUND)
// when it has none.
KYWIN_API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
KYWIN_API HMENU WINAPI LoadMenuIndirectW(const KyWinMenuItem* lpMenuTemplate);
KYWIN_API BOOL WINAPI IsMenu(HMENU hMenu);
// MF_OWNERDRAW items keep lpNewItem as their item data.
KYWIN_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
KYWIN_API BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
KYWIN_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
KYWIN_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
KYWIN_API int WINAPI GetMenuItemCount(HMENU hMenu);
KYWIN_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
KYWIN_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
KYWIN_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
KYWIN_API UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
KYWIN_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
KYWIN_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
KYWIN_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
KYWIN_API HMENU WINAPI GetMenu(HWND hWnd);
KYWIN_API BOOL WINAPI DrawMenuBar(HWND hWnd);
// The choice is the next user action when it is a `menu` action (by command or item text);
// anything else cancels (0). A grey item or one that is not there is refused (0), recorded.
KYWIN_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, const void* lptpm);
KYWIN_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                     const RECT* prcRect);

} // extern "C"
