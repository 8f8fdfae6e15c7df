#include "Calculator/CalculatorDebugMode.h"

#include <KyManagers.h>

bool IsCalculatorDebugMode() {
  if (!gpKyContext)
    return false;
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"Cogwise.dll");
  if (!section)
    return false;
  int value = 0;
  bool on = false;
  if (SUCCEEDED(section->getInt(u"CalculatorDebugMode", &value)))
    on = value != 0;
  else
    section->setInt(u"CalculatorDebugMode", 0); // the plug-in never switches it on itself
  section->release();
  return on;
}
