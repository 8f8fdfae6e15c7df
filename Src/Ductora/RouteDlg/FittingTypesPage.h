// Page 0 of the route wizard, " : Types of Fittings": the folders of the fittings catalogue
// in the host database as a tree, one item per joint-kind folder and below it one per
// element-kind folder. A right click offers the codes of the item's kind; the choice renames
// the folder in the database (the catalogue reader knows kinds by these names). The page
// changes nothing in the route.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <KyrArray.h>
#include <KyrString.h>

class RoutePartCatalogue;

// An element-kind folder below a joint-kind folder.
struct FittingElementRecord {
  KyrStringW m_strCaption;
  int m_nCode = 0; // the folder's name as a number in 0..41, else 0
  int m_nHandle = 0;
};

// A joint-kind folder of the catalogue.
struct FittingTypeRecord {
  int m_nCode = 0; // the folder's name as a number in 0..10, else 0
  KyrStringW m_strCaption;
  KyrArray<FittingElementRecord> m_elements;
  int m_nHandle = 0;
};

// The item data of a tree item: a joint-kind item carries 0xFFFF in the high 16 bits and its
// record index in the low ones, an element item its record index and its element index.
// Indices above 0xFFFE do not fit (false): such items are left out of the tree.
bool PackFittingItemData(int record, int element, LPARAM& data);
// "%s [%s]" of the caption and the kind name, cut (never past) to 254 characters.
KyrStringW FittingItemText(const WCHAR* caption, const WCHAR* kindName);
// A folder name read as a number ("%d": blanks, a sign, then digits up to the first other
// character); 0 without digits or outside int.
int ReadFittingCode(const WCHAR* name);
// Element kinds that are never shown nor offered: the virtual fitting 27 and the built
// fittings 38 to 41.
bool IsHiddenElementCode(int code);

class FittingTypesPage {
public:
  FittingTypesPage() = default;
  ~FittingTypesPage();
  FittingTypesPage(const FittingTypesPage&) = delete;
  FittingTypesPage& operator=(const FittingTypesPage&) = delete;

  // -1 without a routing command; otherwise creates dialog 1123 modeless under parent with
  // this page as its parameter and answers 0. The page reads the catalogue's folders from the
  // database itself; it keeps the command as its catalogue.
  int Create(RoutePartCatalogue* command, HWND parent);

  // Reads the catalogue's folders into the records: S_OK, or E_FAIL (records empty) without
  // "KYR System" or its fittings folder.
  HRESULT LoadReferences();
  // The records into the tree: -1 without a tree or without records, else 0.
  int FillTree();
  // The code menu of the selected item at the cursor, and the renaming of its folder.
  void ShowCodeMenu();

  HWND m_hWnd = nullptr;
  RoutePartCatalogue* m_pCommand = nullptr;
  HWND m_hTree = nullptr;
  KyrArray<FittingTypeRecord> m_records;
  HTREEITEM m_hSelected = nullptr;
  WNDPROC m_pfnTreeProc = nullptr;
  LONG_PTR m_treeUserData = 0;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK TreeProc(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnDestroy();
  void OnSize(int width, int height);
  void OnNotify(const NMHDR* header);
  void Unsubclass();
};
