// What the specification asks of the plug-in's parts above it: the leaders that show its records
// and the conversion of documents to the current form. Those parts define the routines; the frame
// hands them over in a SpcModelServices when the module attaches and takes it back when it
// detaches. While none is installed the specification does without: no leader is refreshed and no
// document is noted.
#pragma once

#include <ISpcBase.h>
#include <kyrWorkID.h>

struct SpcModelServices {
  // After numbering: every leader with an object link in the specification reloads its positions
  // and is redrawn, unless the document works with native specification objects.
  void (*refreshLeaders)(ISpcBase* specification);
  // A specification of an older layout was read while the document loaded: its specification
  // entities get their owner links repaired when it is converted.
  void (*noteDocumentToConvert)(const kyrWorkID& document);
};

// Installs the table the calls below use (null takes it back). The table is not copied: it must
// stay valid while installed.
void InstallSpcModelServices(const SpcModelServices* services);

// The specification's calls; each does nothing while no table (or no such routine) is installed.
namespace SpcModel {
void RefreshLeaders(ISpcBase* specification);
void NoteDocumentToConvert(const kyrWorkID& document);
} // namespace SpcModel
