// What the specification asks of the plug-in's parts above it: the leaders that show its records,
// the plug-in's own library (for its exports) and the conversion of documents to native
// specification objects. Those parts define them; the specification sees only these
// declarations.
#pragma once

#include <windows.h>

#include <ISpcBase.h>
#include <kyrWorkID.h>

// After numbering: every leader with an object link in the specification reloads its positions
// and is redrawn, unless the document works with native specification objects.
void RefreshSpecificationLeaders(ISpcBase* specification);

// The plug-in library: the one already in the process, else the one in the folder of module
// (loaded by its full path). Never a library found by its bare name or in the current folder.
HMODULE FindTabulonLibrary(HINSTANCE module);

// A specification of an older layout was read while the document loaded: its specification
// entities get their owner links repaired when it is converted.
void NoteDocumentToConvert(const kyrWorkID& document);
