#include "Frame/CogwiseModule.h"

HINSTANCE gCogwiseModule = nullptr;

KyrStringW LoadKyrString(UINT id) {
  KyrStringW text;
  text.LoadString(gCogwiseModule, id);
  return text;
}
