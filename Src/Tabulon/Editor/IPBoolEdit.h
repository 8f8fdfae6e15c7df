// The grid's yes/no editor: no window; a double click, Enter or Space toggles the cell between "x"
// and a blank, any other key leaves it as it is. Exported by the plug-in.
#pragma once

#include "Editor/InPlaceEdit.h"

class __declspec(dllexport) CIPBoolEdit : public CInPlaceEdit {
public:
  CIPBoolEdit();
  ~CIPBoolEdit() override;

  // Reports the new text to the grid at once; answers 1.
  int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) override;
  int OpensWindow() override;
};
