// The specification grid's columns from the style, their widths back into the style, and the
// check a typed cell text passes before it reaches a record.
#pragma once

#include <afxwin.h>

class CSpecification;
class CSpecificationTable;

// What a field's column looks like by default. The caption is the descriptor's own copy.
struct ColumnDescriptor {
  short nImage = -2; // -2: none
  CString strCaption;
  int nWidth = 10;
  void* pEditor = nullptr; // the grid chooses the editor
};

// False when the field has no type in the specification's style.
bool GetColumnInfo(CSpecification* specification, int fieldId, ColumnDescriptor* out);
int BuildColumns(CSpecificationTable* table);
void SaveColumnWidths(CSpecificationTable* table);

// Whether a typed text reads whole as a number: blanks, one sign, digits and, for reals, one ','
// or '.' and an exponent; blanks may close it. The value must fit the type (a 32-bit whole number,
// a real that neither overflows nor underflows a double).
bool IsWholeNumberText(const WCHAR* text, bool real);
