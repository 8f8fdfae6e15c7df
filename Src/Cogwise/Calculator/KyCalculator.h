// The gear plug-in's side of the calculator interfaces: the row of a calculator's parameter
// table, which the interfaces' by-name and by-id operations look up.
#pragma once

#include <kycalculator.h>

#include "Calculator/KyCalcHost.h"

// One row of a calculator's parameter table.
struct KyCalcParam {
  int id;            // unique within the calculator; the key of every operation
  const WCHAR* name; // "kyr_" and the symbol; "_i" ends an input, "_f" an overridable value
  int caption;       // string id of the caption
  int image;         // picture of the symbol in the dialogs' image strips
  int paired;        // the matching pinion or gear parameter, 0 for none
};
