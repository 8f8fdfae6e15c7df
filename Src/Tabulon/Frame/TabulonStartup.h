// The module's start and end: what the frame hands to the specification when the module attaches
// and takes back when it detaches.
#pragma once

#include <windows.h>

// The body of the module's entry routine; always TRUE. The attach keeps the module handle and
// installs the plug-in's services; the detach takes them back and releases what lives as long as
// the module.
BOOL TabulonModuleEntry(HINSTANCE instance, DWORD reason);

// Hands the specification its services from the folders above it (install) or takes them back:
// the styles (SpcStyleSource.h), the leaders' refresh and the documents' conversion
// (SpcModelServices.h) and the export (SpcExportService.h). A program that links the plug-in's
// objects without loading its module installs them itself.
void InstallTabulonServices(bool install);
