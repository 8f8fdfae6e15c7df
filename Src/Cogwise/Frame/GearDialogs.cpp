#include "Frame/GearDialogs.h"

namespace {

GearsResultBrowser gResultBrowser = nullptr;

} // namespace

void SetGearsResultBrowser(GearsResultBrowser browser) { gResultBrowser = browser; }

GearsResultBrowser GetGearsResultBrowser() { return gResultBrowser; }

int ShowGearsResultDialog(IKyGearCalculator* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  const GearsResultBrowser browser = gResultBrowser;
  return browser ? browser(calculator, parent) : E_FAIL;
}
