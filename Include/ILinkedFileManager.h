// ILinkedFileManager: the interface of the manager of one linked drawing file, which a
// specification hands out (ISpcBase::GetLinkedFileManager). The specification plug-in implements
// it (CLinkedFileManager); the host's session drives it through this interface.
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
