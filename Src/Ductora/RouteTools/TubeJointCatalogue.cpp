// The port table of the element kinds.
#include "RouteTools/TubeJointCatalogue.h"

int GetElementPortCount(int kind) {
  switch (kind) {
  case 2: return 4;
  case 3:
  case 28: return 3;
  case 4:
  case 5:
  case 6:
  case 25:
  case 26:
  case 29:
  case 38:
  case 39:
  case 40: return 2;
  case 30: return 1;
  default: return 0;
  }
}

bool IsMultiPortElement(int kind) {
  switch (kind) {
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 25:
  case 26:
  case 28:
  case 29:
  case 30:
  case 38:
  case 39:
  case 40: return true;
  default: return false;
  }
}
