#include "Calculator/CalcCommon.h"

#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

#include <cmath>

void SetDashText(KYRVariant* display) { display->SetString(LoadKyrString(IDS_VALUE_UNDEFINED)); }

bool UnusableRealText(double value, KYRVariant* display) {
  if (!std::isfinite(value)) {
    display->SetString(LoadKyrString(IDS_ERROR));
    return true;
  }
  if (value == KYRCLC_UNDEFINED) {
    SetDashText(display);
    return true;
  }
  return false;
}

void SetVersionText(KYRVariant* display, double version) {
  KyrStringW text;
  text.Format(u"%.2f", version);
  display->SetString(text);
}

bool DisplayedNumber(const KYRVariant& display, double& value) {
  value = KYRCLC_UNDEFINED;
  if (display.GetType() == KYRVT_STRING && display.ToString() == LoadKyrString(IDS_VALUE_UNDEFINED))
    return false;
  value = display.GetDouble();
  return std::isfinite(value) && value != KYRCLC_UNDEFINED;
}

KyrStringW ReportTemplate(UINT first, UINT second) {
  // The texts keep "\n", the report wants "\r\n".
  // Every report ends with its warning lines (the report list's "kyr_Warnings").
  const KyrStringW text = LoadKyrString(first) + LoadKyrString(second) + u"[kyr_Warnings]";
  KyrStringW out;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\n')
      out += u'\r';
    out += text[i];
  }
  return out;
}

void AddBuildWarning(KyrStringW& lines, bool bad, UINT format, const WCHAR* name, double value) {
  if (!bad || value == KYRCLC_UNDEFINED || !std::isfinite(value))
    return;
  KyrStringW line;
  line.Format(LoadKyrString(format), name, value);
  lines += line;
  lines += u"\r\n";
}

void AddThicknessWarning(KyrStringW& lines, const WCHAR* name, double value) {
  if (value > 0 || value == KYRCLC_UNDEFINED || !std::isfinite(value))
    return;
  KyrStringW shown;
  shown.Format(u"%.7g", value);
  KyrStringW line;
  line.Format(LoadKyrString(IDS_WARN_NO_THICKNESS), name, static_cast<const WCHAR*>(shown));
  lines += line;
  lines += u"\r\n";
}
