// The plug-in's start-up texts and its two specification commands.
#pragma once

#include "Frame/KySpecification.h"

#include <KYRTypes.h>
#include <KyrString.h>

// Choices of the position leader's orientation and sort properties, filled by KYRInit.
extern KyrStringW g_strHorizontal;
extern KyrStringW g_strVertical;
extern KyrStringW g_strAuto;
extern KyrStringW g_strBottomRight;
extern KyrStringW g_strTopLeft;
extern KyrStringW g_strAscending;
extern KyrStringW g_strDescending;

// The host flag-word bit under which the native mode offers the style settings command.
constexpr DWORD KY_FLAG_SPC_SETTINGS = 0x400000;

class KyrSpecCmd : public kyrCmd {
public:
  using kyrCmd::kyrCmd;
  bool IsEnabled() override;
};
class KyrSpecSettingsCmd : public kyrCmd {
public:
  using kyrCmd::kyrCmd;
  bool IsEnabled() override;
};

// Whether the two commands are offered: always, unless the native mode with the settings bit
// asks for an active drawing (not a 3D model).
bool SpcCommandsEnabled();
void SpecificationCommand(KYRVariant* argument);
void SpecSettingsCommand(KYRVariant* argument);
// On the 3D modelling host: makes the sheet marked as the specification's data source active.
bool ActivateDataSourceSheet();

// The style settings dialog: IDOK with the edited style (one reference, the caller's) in edited,
// else IDCANCEL. is3D offers simple documents only.
int RunSpcStyleDialog(ISpecificationStyle* style, bool is3D, ISpecificationStyle** edited,
                      CSpecification* specification = nullptr);
// What the settings command does after OK with the edited style: host-mode defaults, the new
// style, the page sets of a changed document type, sorting after a switched-on auto sort, and
// one store.
void ApplyEditedStyle(CKySpecification* specification, ISpecificationStyle* edited, int previousType,
                      int previousAutoSort);

// KYRInit and KYRUnInit as the host calls them.
extern "C" __declspec(dllexport) LONGLONG KYRInit();
extern "C" __declspec(dllexport) LONGLONG KYRUnInit();
