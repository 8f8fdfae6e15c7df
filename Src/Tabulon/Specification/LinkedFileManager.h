// The manager of one linked drawing file: opens the file's document when it changed and answers
// questions about its main format (properties, mass, formats, leaders). A specification asks its
// owner for a new one per request; the caller owns the reference.
#pragma once

#include <ILinkedFileManager.h>
#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyrString.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

class IKyDocument;
class IKyFormat;

// The manager bound to the host's documents: it opens a linked file as a hidden document and
// reads the document's main format. Test doubles derive from it and replace the operations.
class CLinkedFileManager : public ILinkedFileManager {
public:
  CLinkedFileManager() = default;
  ~CLinkedFileManager() override;
  CLinkedFileManager(const CLinkedFileManager&) = delete;
  CLinkedFileManager& operator=(const CLinkedFileManager&) = delete;

  int Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID* formatId, bool useMainFormat,
           bool useNativeDocument) override;
  bool LinkFile(KyrStringW& path) override;
  void Unlink() override;
  bool GetFileTime(ULONGLONG* out) override;
  const WCHAR* GetPath() override;
  bool ViewFile() override;
  bool SetMass(double mass) override;
  bool GetProperty(const WCHAR* name, KYRVariant& out) override;
  bool GetPropertyByCaption(const WCHAR* caption, KYRVariant& out) override;
  bool GetPropertyNames(KyrArray<KyrStringW>& out) override;
  KyrStringW GetPropertyCaption(const WCHAR* name) override;
  int CountLeaders() override;
  KyrStringW GetFormatNames(bool allFormats) override;
  int GetStandard() override;

private:
  KyrStringW m_path;
  ULONGLONG m_time = 0;
  IKyDocument* m_pDocument = nullptr; // one reference each
  IKyFormat* m_pFormat = nullptr;
  bool m_openedHere = false; // the manager opened m_pDocument and closes it
};

// The last-write time of an existing regular file, opened read-only and shared; false for
// anything else (a folder, a device, a pipe, a missing file).
bool ReadLinkedFileTime(const WCHAR* path, ULONGLONG* time);
// The path name of the active host document; empty without one.
KyrStringW GetActiveDocumentName();
// An object's name as the host shows it (a format's name, an entity's class name); empty for a
// null object or one the host does not hold.
KyrStringW GetObjectName(IKyObject* object);
// Prepares a path to link: the user chooses the file in the host's dialog, which starts from path
// and checks that the file exists; the chosen path comes back relative to the active document
// when the host says it may stay relative (*relative in and out). A path from the root ("/...")
// is absolute on this host, as a drive's or a share's is. False when cancelled (*cancelled then
// true) or when the file chosen is not found.
bool ResolveLinkPath(KyrStringW& path, int* relative, bool* cancelled = nullptr);
// The main format of a document through the plug-in's exported GetMainFormat, with a reference;
// null when the library or the export is missing.
IKyFormat* CallGetMainFormat(IKyDocument* document, int start, HINSTANCE module);
// Whether the format carries a title block: a field named "Author", "Control", "TechControl",
// "NormControl" or "Approve".
bool IsMainFormat(IKyFormat* format);
// Shows a format through its view object; "Can't view file" when it has none.
bool ViewFormat(IKyFormat* format);

// The main format of a document, searched from start (may be null), into *out with a reference.
extern "C" __declspec(dllexport) IKyFormat** GetMainFormat(IKyFormat** out, IKyDocument* document, IKyFormat* start);

// The path shortened for display to at most limit characters: middle folders give way to one
// "...\" marker; a name alone that is still too long keeps its first limit - 3 characters and
// "...".
KyrStringW ShortenPath(const KyrStringW& path, int limit);
// The path's components: each '\' or '/' ends one (empty ones too); the text after the last
// separator is one when it is not empty.
void SplitPath(const KyrStringW& path, KyrArray<KyrStringW>& out);
// The clean-up of a property value: texts lose every CR and LF; formatted text (first non-blank
// character '{') becomes the plain text the host's text object reads in it, and stays as it is
// when the object cannot be made or refuses it.
void NormalizeTextValue(KYRVariant& value);

// The broken-link question (dialog 27738, over the host's main window) with the path: 0 break the
// link, 1 leave it (also Cancel and the close box), 2 leave it and ask no more; -1 when the
// dialog could not open.
int RunBrokenLinkDialog(const WCHAR* path);
// The question about a record whose drawing objects are gone (dialog 27760, over the host's main
// window), opened with the previous answer's button checked (2 for any other value): 0 remove,
// 1 remove all, 2 keep and break the link, 3 keep all, 4 cancel (also the close box, and when the
// dialog could not open).
int AskRemoveSpecItem(const WCHAR* text, int previousAnswer);
