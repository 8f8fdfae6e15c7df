// Host queries of the specification and its style.

#include "Specification/SpcHost.h"

#include <KYRVariant.h>
#include <KyManagers.h>

// Answers questions about the host through its global context and parameter manager, testing the
// pointer on each call, so that without them the answer is false or 0 and logging does nothing.
bool IsDraftingStandardMode() {
  if (!gpKyContext)
    return false;
  const DWORD* flags = gpKyContext->getHostFlags();
  return flags && (*flags & KY_MODE_DRAFTING_STANDARD) != 0;
}

bool IsDraftingStandardOnly() {
  if (!gpKyContext)
    return false;
  const DWORD* flags = gpKyContext->getHostFlags();
  // A word of 0x400001 passes IsDraftingStandardMode but fails this equality.
  return flags && *flags == KY_MODE_DRAFTING_STANDARD;
}

int SpcHostType() { return gpKyContext ? gpKyContext->getHostType() : 0; }

bool ReadDefaultParamText(int id, KyrStringW& out) {
  out.Empty();
  if (!gpKyDefParamManager)
    return false;
  KYRVariant value;
  if (gpKyDefParamManager->getParam(value, id, 0, 0) != S_OK)
    return false;
  out = value.ToString();
  return true;
}

void SpcHostLog(const WCHAR* text) {
  if (gpKyContext)
    gpKyContext->logMessage(text);
}
