// The manager of one linked drawing file: opens the file's document when it changed and answers
// questions about its main format (properties, mass, formats, leaders). A specification asks its
// owner for a new one per request; the caller owns the reference.
#pragma once

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyrString.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

// Answers of Link.
constexpr int LFM_LINKED = 0;    // linked, or already linked and unchanged
constexpr int LFM_UNCHANGED = 1; // nothing to do
constexpr int LFM_FAILED = -2;   // the file or its document cannot be opened

class ILinkedFileManager : public IMObject {
public:
  // Opens the file (made absolute against the active document) when its last-write time differs
  // from *fileTime, which then receives the new time.
  virtual int Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID* formatId, bool useMainFormat,
                   bool useNativeDocument) = 0;
  virtual bool LinkFile(KyrStringW& path) = 0;
  // Drops the link; closes the document only when this manager opened it.
  virtual void Unlink() = 0;
  virtual bool GetFileTime(ULONGLONG* out) = 0;
  // The path of the last attempt to link; empty after Unlink.
  virtual const WCHAR* GetPath() = 0;
  virtual bool ViewFile() = 0;
  virtual bool SetMass(double mass) = 0;
  virtual bool GetProperty(const WCHAR* name, KYRVariant& out) = 0;
  virtual bool GetPropertyByCaption(const WCHAR* caption, KYRVariant& out) = 0;
  virtual bool GetPropertyNames(KyrArray<KyrStringW>& out) = 0;
  // The key name of the specification field the property fills.
  virtual KyrStringW GetPropertyCaption(const WCHAR* name) = 0;
  // Position leaders of the linked document: non-zero for an assembly.
  virtual int CountLeaders() = 0;
  virtual KyrStringW GetFormatNames(bool allFormats) = 0;
  virtual int GetStandard() = 0;
};

// The specification sees the manager by this class; the host-bound manager derives from it.
class CLinkedFileManager : public ILinkedFileManager {};

// The path shortened for display to at most limit characters: middle folders give way to one
// "...\" marker; a name alone that is still too long keeps its first limit - 3 characters and
// "...".
KyrStringW ShortenPath(const KyrStringW& path, int limit);
// The path's components: each '\' or '/' ends one (empty ones too); the text after the last
// separator is one when it is not empty.
void SplitPath(const KyrStringW& path, KyrArray<KyrStringW>& out);
// The clean-up of a property value: texts lose every CR and LF; formatted text (first non-blank
// character '{') stays as it is until a converter of it exists.
void NormalizeTextValue(KYRVariant& value);

// The broken-link question (dialog 27738) with the path: 0 break the link, 1 leave it, 2 leave it
// and ask no more; closed otherwise, 1.
int RunBrokenLinkDialog(const WCHAR* path);
// The question about a record whose drawing objects are gone: 0 remove, 1 remove all, 2 keep and
// break the link, 3 keep all, 4 cancel; the current answer when the dialog gives none.
int AskRemoveSpecItem(const WCHAR* text, int current);
