// Named styles in the host's database: the styles object of the current drafting standard, its
// records (a name, a type name, a standard and a text that holds the style), and the plug-in's
// export LoadStyle.
#pragma once

#include <ISpecificationStyle.h>

#include <KyManagers.h>
#include <KyrArray.h>
#include <KyrString.h>

// Node id of the styles object of the 3D modelling host, and of the one taken when nothing
// else names an object.
inline constexpr const WCHAR* kStylesObject3d = u"50739F31B606BC92";
inline constexpr const WCHAR* kStylesObjectFallback = u"4EB7C0045C6353C2";

// The id of the styles object: the 3D modelling host's own; else the UID that the current
// drafting standard's description names; else the fallback.
void GetStylesNodeId(ULONGLONG* id);

// The record of that name (case-sensitive) in the styles object, with a reference the caller
// gives back; with create, a new record of that name and the current standard when there is
// none (stored by its first commit). Null without a styles object or a name.
IKyDbRecord* FindStyleRecord(const WCHAR* name, bool create);

// The names of the stored styles in their order (records that are no styles, nameless ones
// and, unless all, those of another drafting standard left out), and the default name
// "Simple". Always 0.
int ListStyleNames(KyrArray<KyrStringW>& names, KyrStringW& defaultName, bool all);

// Stores the style under the name in the text form "KYSTREAM:" (replacing the text of a
// record of that name, which keeps its standard); without a style, erases the record. False
// when nothing was stored or erased.
bool SaveStyleToStorage(const WCHAR* name, ISpecificationStyle* style);

// Export of the plug-in: the stored style of that name with one reference the caller owns,
// not yet through ApplyHostModeDefaults; null, after the host log line "Error! Specification
// style doesn't contain stream data.", when there is none or its text cannot be read.
extern "C" __declspec(dllexport) ISpecificationStyle* LoadStyle(const WCHAR* name);
