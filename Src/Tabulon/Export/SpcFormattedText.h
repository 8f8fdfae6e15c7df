// The formatted-text services of the exports: the stacked-index notation turned into the host's
// formatted text (and two fields of such a text read back), underlined text, all through one hidden
// formatted-text edit; and the host's measure of the free space below the drawing's objects.
#pragma once

#include <windows.h>

#include <KyrString.h>

class CxFtEdit;
class KyGePoint3d;
struct kyrWorkID;

// The process-wide hidden edit, made on first use as a hidden child of the host main window. Its
// window handle is null when it could not be made; callers test it.
CxFtEdit& GetHiddenFormattedEdit();
// Destroys the hidden edit (when the plug-in unloads); the next use makes a new one.
void ReleaseHiddenFormattedEdit();
// Empties the edit and gives its selection the default character format.
void ResetHiddenEdit(CxFtEdit& edit);
// The notation base|upper|lower|tail in the host's formatted text: a single index as an upper or
// lower index, both parts as one stacked pair. Empty without window or converter.
KyrStringW ConvertStackedText(const WCHAR* text);
// The text underlined, in the host's formatted text; the text itself without window.
KyrStringW UnderlineText(const WCHAR* text);
// Reads an upper and a lower field out of a formatted text: prefix|upper|lower when both are
// there, else the edit's visible text; line breaks removed. False when the edit or its converter is
// missing or the text has no field.
bool ConvertFormattedText(const WCHAR* text, KyrStringW& result);
// The host's CalcBottomFreeSpace (the shared library "Varnedit"): the y of the top of the free
// space below the objects in the area the two points bound. 0.0 when the library or its entry is
// missing.
double CallCalcBottomFreeSpace(const KyGePoint3d& first, const KyGePoint3d& second, const kyrWorkID& excluded);
