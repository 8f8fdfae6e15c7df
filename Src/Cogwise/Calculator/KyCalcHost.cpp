#include "Calculator/KyCalcHost.h"

KyrStringW HostAppTitle() {
  const WCHAR* title = gpKyContext ? gpKyContext->getAppTitle(0) : nullptr;
  return KyrStringW(title ? title : u"Cogwise.dll");
}
