// The linked-file manager, the main format of a document, the text helpers of linked files and
// the two questions the link bookkeeping asks.

#include "Specification/LinkedFileManager.h"

#include "TabulonModule.h"
#include "Specification/BreakedLinkDlg.h"
#include "Specification/RemoveSpcItemDlg.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcTextUtils.h"
#include "resource.h"

#include <KyEntity.h>
#include <KyGePoint3d.h>
#include <KyManagers.h>
#include <KyTextBuilder.h>
#include <KyrDebug.h>
#include <KyrGeometry.h>

// Cuts at both kinds of separator and keeps the empty parts of leading or doubled ones, but not
// one after a trailing separator: "\\srv\a\" gives "", "", "srv", "a". Joining the parts with
// backslashes thus restores a share's start. An empty path gives no parts.
void SplitPath(const KyrStringW& path, KyrArray<KyrStringW>& out) {
  out.RemoveAll();
  KyrStringW part;
  for (const WCHAR* at = path; *at; ++at) {
    if (*at == u'\\' || *at == u'/') {
      out.Add(part);
      part.Empty();
    } else {
      part += *at;
    }
  }
  if (!part.IsEmpty())
    out.Add(part);
}

// Drops parts from the middle until the text fits, keeping the file name longest. With limit 14,
// "C:\one\two\a.spc" (16 characters) loses "one" and becomes "C:\...\two\a.spc", still 16, then
// loses "two" and becomes "C:\...\a.spc", 12.
KyrStringW ShortenPath(const KyrStringW& path, int limit) {
  if (path.GetLength() <= limit)
    return path;
  KyrArray<KyrStringW> parts;
  SplitPath(path, parts);
  // Only an empty path has no parts, and it gets this far only with a negative limit.
  if (parts.GetSize() == 0)
    return path;
  // The whole path first: a name that fits must not stand for the whole path.
  KyrStringW text = path;
  while (text.GetLength() > limit) {
    if (parts.GetSize() > 1) {
      // The middle part, rounded down: index 1 of four or three parts, 0 of two. Successive
      // removals lie next to each other, so a single "...\" before the part now at this index
      // stands for the whole gap.
      const int removed = (parts.GetSize() + 1) / 2 - 1;
      parts.RemoveAt(removed);
      text.Empty();
      for (int i = 0; i < parts.GetSize(); ++i) {
        if (i > 0)
          text += u'\\';
        if (i == removed)
          text += u"...\\";
        text += parts[i];
      }
    } else {
      // Only the name is left and is still too long, so it is cut hard. From limit 4 on, the last
      // three characters become dots; below that there would be no room for any of the name.
      text = text.Left(limit < 0 ? 0 : limit);
      if (limit >= 4)
        text = text.Left(limit - 3) + KyrStringW(u"...");
      break;
    }
  }
  return text;
}

namespace {

// A formatted text read as plain text by the host's text object; false when the object cannot
// be made or refuses the text.
bool PlainThroughHostText(const KyrStringW& formatted, KyrStringW& plain) {
  if (!gpKyObjManager)
    return false;
  IKyObject* object = nullptr;
  if (gpKyObjManager->createObject(&object, CLSID_KyTextBuilder, 0) != S_OK || !object)
    return false;
  IKyTextBuilder* builder = nullptr;
  // The chain stops at the first step that fails; the releases below run either way, since builder
  // and object are separate references.
  const bool read = object->QueryInterface(IID_IKyTextBuilder, reinterpret_cast<void**>(&builder)) == S_OK && builder &&
                    builder->setText(formatted) == S_OK && builder->getPlainText(&plain) == S_OK;
  if (builder)
    builder->Release();
  object->Release();
  return read;
}

} // namespace

// Changes strings only. Line breaks are removed, not replaced, so "A\r\nB" becomes "AB"; this
// happens before the test for '{', which may therefore follow a line break.
void NormalizeTextValue(KYRVariant& value) {
  if (value.GetType() != KYRVT_STRING)
    return;
  const KyrStringW text = value.ToString();
  KyrStringW plain;
  for (const WCHAR* at = text; *at; ++at)
    if (*at != u'\r' && *at != u'\n')
      plain += *at;
  // Formatted text (its first non-blank character is '{'). The export's own converter comes first
  // once it exists; until then the host's text object reads it.
  const WCHAR* first = plain;
  while (*first == u' ')
    ++first;
  if (*first == u'{') {
    // A string of its own, so that a refusal halfway leaves the unconverted text in place.
    KyrStringW converted;
    if (PlainThroughHostText(plain, converted))
      plain = converted;
  }
  value.SetString(plain);
}

// DoModal's result is not needed: m_result holds kLeave after a cancel and stays -1 if the dialog
// never opened.
int RunBrokenLinkDialog(const WCHAR* path) {
  // Must outlive DoModal, which looks up the dialog template in the current resource module.
  TabulonResourceScope resources;
  CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
  CBreakedLinkDlg dialog(parent);
  dialog.m_path = path ? path : u"";
  dialog.DoModal();
  return dialog.m_result;
}

int AskRemoveSpecItem(const WCHAR* text, int previousAnswer) {
  TabulonResourceScope resources;
  CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
  CRemoveSpcItemDlg dialog(parent);
  dialog.m_message = text ? text : u"";
  // Set before the dialog opens, so that it can start from the answer given last time.
  dialog.m_answer = previousAnswer;
  // A question that cannot be shown cancels the update rather than deciding for the user.
  if (dialog.DoModal() == -1)
    return CRemoveSpcItemDlg::kCancel;
  return dialog.m_answer;
}

// ---- The host-bound manager ----

namespace {

// The position leader's class: a drawing with leaders is an assembly drawing.
constexpr CLSID kLeaderClassId = {0x00000001, 0x0012, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// Used for reading values and for listing names alike, so that both ask the document with the same
// flags.
constexpr DWORD kNamedParamFlags = 0x2000;
constexpr int kLeaderQueryKind = 24;

// One of these field names is enough for IsMainFormat.
const WCHAR* const kTitleBlockFields[] = {u"Author", u"Control", u"TechControl", u"NormControl", u"Approve"};

// Reads from the current resource module, so the caller must have the plug-in's resources in
// place. An id without a text gives an empty string.
KyrStringW LoadMessage(UINT id) {
  CString text;
  text.LoadString(AfxGetResourceHandle(), id);
  return KyrStringW(static_cast<const WCHAR*>(text));
}

void ShowMessage(UINT id, const WCHAR* path = nullptr) {
  // The texts are the plug-in's own, whoever called the manager.
  const TabulonResourceScope resources;
  KyrStringW text = LoadMessage(id);
  // The file the user chose, where there is one: the box says which could not be linked.
  if (path && *path)
    text = KyrStringW((std::u16string(static_cast<const WCHAR*>(text)) + u": \"" + path + u"\"").c_str());
  if (gpKyContext)
    gpKyContext->showMessageBox(text, 48);
}

// Takes the pointer by reference and nulls it, so a second call does nothing.
template <class T> void ReleaseAndClear(T*& object) {
  if (object)
    object->Release();
  object = nullptr;
}

// The document the host's native gate names as current, with a reference; null for none.
IKyDocument* NativeCurrentDocument() {
  kyrWorkID id;
  if (!gpKyNativeGate || !gpKyDocManager || FAILED(gpKyNativeGate->getCurrentDocumentId(&id)) || kyrIsNullWorkID(id))
    return nullptr;
  IKyDocument* document = nullptr;
  if (FAILED(gpKyDocManager->getDocumentById(id, &document)))
    return nullptr;
  return document;
}

// A drive's path, a share's, or on this host one from the root ("/home/..."), which no folder
// of the active document's prefixes.
bool IsAbsoluteLinkPath(const WCHAR* path) {
  // "C:\a", "\\srv\a" and "/home/a" are absolute; "\a" and "a\b" are not. Testing path[0] first
  // means path[1] is at worst the terminator.
  return path && path[0] && (path[1] == u':' || (path[0] == u'\\' && path[1] == u'\\') || path[0] == u'/');
}

} // namespace

bool ReadLinkedFileTime(const WCHAR* path, ULONGLONG* time) {
  if (!path || !*path)
    return false;
  // Sharing for reading and writing lets the time be read while another program has the file open
  // for writing.
  const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  FILETIME written{};
  // Only a regular file counts: the stored path must not reach a device or a pipe.
  const bool ok = ::GetFileType(file) == FILE_TYPE_DISK && !(::GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY) &&
                  ::GetFileTime(file, nullptr, nullptr, &written);
  ::CloseHandle(file);
  // The cast comes before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5
  // give 0x100000005. On failure *time keeps its value.
  if (ok && time)
    *time = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return ok;
}

// Empty without an active document. The link code uses it as the base for relative paths.
KyrStringW GetActiveDocumentName() {
  KyrStringW name;
  IKyDocument* document = nullptr;
  if (gpKyDocManager && SUCCEEDED(gpKyDocManager->getActiveDocument(&document)) && document) {
    document->getPathName(&name);
    document->Release();
  }
  return name;
}

KyrStringW GetObjectName(IKyObject* object) {
  KyrStringW name;
  IKyHostRecord* record = nullptr;
  if (object && SUCCEEDED(kyGetHostRecord(object, &record)) && record) {
    record->getName(&name);
    record->Release();
  }
  return name;
}

// On success path holds the found file, relative or absolute as *relative then says. On failure
// *relative is untouched, but path may already have been made absolute.
bool ResolveLinkPath(KyrStringW& path, int* relative, bool* cancelled) {
  if (cancelled)
    *cancelled = false;
  if (!gpKyDocManager)
    return false;
  const KyrStringW active = GetActiveDocumentName();
  int isRelative = relative ? *relative : 0;
  // A path that is given decides for itself; the caller's flag counts only for an empty one.
  if (!path.IsEmpty())
    isRelative = IsAbsoluteLinkPath(path) ? 0 : 1;
  if (!isRelative) {
    CString full;
    MakeAbsolutePath(full, path, active);
    path = static_cast<const WCHAR*>(full);
  }
  int request[4] = {0, 0, isRelative, active.IsEmpty() ? 2 : 3};
  const HRESULT found = gpKyDocManager->findDocument(&path, request);
  // S_FALSE passes SUCCEEDED, so the test is against S_OK: S_FALSE is reported as cancelled,
  // anything else as a failure.
  if (found != S_OK) {
    if (cancelled)
      *cancelled = found == S_FALSE;
    return false;
  }
  // Read back because the search may have changed it; the path is shortened only if it is still
  // set.
  isRelative = request[2];
  if (isRelative) {
    CString shortened;
    MakeRelativePath(shortened, path, active);
    path = static_cast<const WCHAR*>(shortened);
  }
  if (relative)
    *relative = isRelative;
  return true;
}

bool IsMainFormat(IKyFormat* format) {
  if (!format)
    return false;
  format->AddRef();
  KyrArray<KyrStringW> names;
  bool found = false;
  if (SUCCEEDED(format->getFieldNames(names)))
    for (int i = 0; i < names.GetSize() && !found; ++i)
      for (const WCHAR* field : kTitleBlockFields)
        found = found || names[i] == field;
  format->Release();
  return found;
}

// Tries start, then the formats before it, then the document's whole list. The answer carries a
// reference the caller must release; start's own reference stays with the caller.
extern "C" __declspec(dllexport) IKyFormat** GetMainFormat(IKyFormat** out, IKyDocument* document, IKyFormat* start) {
  if (!out)
    return out;
  *out = nullptr;
  if (start && IsMainFormat(start)) {
    start->AddRef();
    *out = start;
    return out;
  }
  IKyFormat* current = start;
  // getPrevFormat is given this reference and puts the next one in its place, so the walk needs
  // one apart from the caller's. A null start skips the walk, and the list decides.
  if (current)
    current->AddRef();
  if (gpKyFormatManager) {
    while (current && SUCCEEDED(gpKyFormatManager->getPrevFormat(&current, document, 0))) {
      if (current && IsMainFormat(current)) {
        *out = current;
        return out;
      }
    }
    KyrArray<IKyFormat*> formats;
    if (SUCCEEDED(gpKyFormatManager->getFormats(formats, document, 0, 1))) {
      for (int i = 0; i < formats.GetSize(); ++i) {
        if (!*out && formats[i] && IsMainFormat(formats[i])) {
          *out = formats[i];
          continue; // the list's reference goes with the answer
        }
        if (formats[i])
          formats[i]->Release();
      }
    }
  }
  // The answer came from the list, so the reference left over from the walk is dropped.
  if (*out) {
    ReleaseAndClear(current);
    return out;
  }
  // No main format anywhere: the answer is the format where the walk stopped, or start if it ran
  // off the beginning. Without a start it is null.
  if (!current && start) {
    start->AddRef();
    current = start;
  }
  *out = current;
  return out;
}

// Finds the function by name at run time, so the string must match the exported name; otherwise
// the result is null. The caller owns the format returned.
IKyFormat* CallGetMainFormat(IKyDocument* document, int start, HINSTANCE module) {
  // Called through the type it is defined with.
  using GetMainFormatProc = decltype(&GetMainFormat);
  HMODULE library = FindTabulonLibrary(module);
  if (!library)
    return nullptr;
  const auto proc = reinterpret_cast<GetMainFormatProc>(::GetProcAddress(library, "GetMainFormat"));
  if (!proc)
    return nullptr;
  (void)start; // the walk starts at no format
  IKyFormat* format = nullptr;
  proc(&format, document, nullptr);
  return format;
}

// True means the format's view was handed over for editing; each other way out shows the message.
bool ViewFormat(IKyFormat* format) {
  IKyObject* view = nullptr;
  if (format && SUCCEEDED(format->getViewObject(&view)) && view) {
    void* entity = nullptr;
    if (SUCCEEDED(view->QueryInterface(IID_IKyEntity, &entity)) && entity) {
      IKyEntity* shown = static_cast<IKyEntity*>(entity);
      shown->IKyEntity::onEdit(KyGePoint3d(), static_cast<long>(0x80000000));
      shown->Release();
      view->Release();
      return true;
    }
    view->Release();
  }
  ShowMessage(IDS_CANT_VIEW_FILE);
  return false;
}

// The qualified call names this class's Unlink, the only one that can run once a derived part is
// gone.
CLinkedFileManager::~CLinkedFileManager() { CLinkedFileManager::Unlink(); }

// With a path, links that file; with null, the native or active document. *fileTime brings in the
// time the caller knows and takes back the new one: with 500 stored and 500 on disk the answer is
// LFM_UNCHANGED, with 700 on disk the file is opened and 700 stored. The early returns leave the
// present link alone; later failures have already dropped it.
int CLinkedFileManager::Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID* formatId, bool useMainFormat,
                             bool useNativeDocument) {
  KyrStringW fullPath;
  ULONGLONG time = 0;
  IKyDocument* document = nullptr;
  bool openedHere = false;
  int provisional = LFM_FAILED;
  if (path) {
    if (UsesNativeSpecification(true))
      return LFM_UNCHANGED;
    CString full;
    MakeAbsolutePath(full, path, GetActiveDocumentName());
    fullPath = static_cast<const WCHAR*>(full);
    // Already linked to this file at this time: answered without touching the disk.
    if (!m_path.IsEmpty() && m_path == fullPath && fileTime && *fileTime == m_time && m_pDocument && m_pFormat)
      return LFM_LINKED;
    if (!fullPath.IsEmpty() && ReadLinkedFileTime(fullPath, &time)) {
      if (fileTime && *fileTime == time)
        return LFM_UNCHANGED;
      if (gpKyDocManager) {
        const HRESULT hr = gpKyDocManager->openDocument(fullPath, 0, 1, &document);
        if (FAILED(hr))
          ReleaseAndClear(document);
        // Only S_OK counts as opened here. After any other success code the document is left open
        // when the link goes.
        openedHere = hr == S_OK;
      }
    }
  } else {
    if (useNativeDocument)
      document = NativeCurrentDocument();
    if (!document && gpKyDocManager && FAILED(gpKyDocManager->getActiveDocument(&document)))
      document = nullptr;
    // The answer if no format turns up below: without a path, a document and a wish for its main
    // format still count as linked, though nothing is kept.
    provisional = document && useMainFormat ? LFM_LINKED : LFM_FAILED;
  }
  // The document this manager opened before and links again stays open: the mark moves to the
  // new link, so that dropping the old one does not close it.
  if (document && document == m_pDocument && m_openedHere) {
    openedHere = true;
    m_openedHere = false;
  }
  // Comes after the new document is open and holds its own reference, so linking the same document
  // again does not lose it.
  Unlink();
  if (!document)
    return LFM_FAILED;

  IKyFormat* format = nullptr;
  // A format named by id goes first. An unknown id, or an object that is no format, falls through
  // to the main format.
  if (formatId && !kyrIsNullWorkID(*formatId) && gpKyObjManager) {
    IKyObject* object = nullptr;
    if (SUCCEEDED(gpKyObjManager->getObject(&object, *formatId)) && object) {
      void* asFormat = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_IKyFormat, &asFormat)))
        format = static_cast<IKyFormat*>(asFormat);
      object->Release();
    }
  }
  if (!format && useMainFormat)
    format = CallGetMainFormat(document, 0, nullptr);

  // Both references pass to the members, and Unlink releases them.
  if (format) {
    if (fileTime)
      *fileTime = time;
    m_path = fullPath;
    m_time = time;
    m_pDocument = document;
    m_pFormat = format;
    m_openedHere = openedHere;
    return LFM_LINKED;
  }
  // Under a native specification the document alone is enough; GetProperty then reads its named
  // parameters.
  if (!path && UsesNativeSpecification(true)) {
    m_pDocument = document;
    m_openedHere = openedHere;
    return LFM_LINKED;
  }
  // Nothing is kept: a document opened for this link is closed again.
  if (openedHere)
    document->close();
  document->Release();
  return provisional;
}

bool CLinkedFileManager::LinkFile(KyrStringW& path) {
  // The user asked for a link: a refusal without a word would look like a link that did nothing.
  if (UsesNativeSpecification(false)) {
    ShowMessage(IDS_NO_FILE_LINKS_HERE);
    return false;
  }
  int relative = 0;
  bool cancelled = false;
  if (!ResolveLinkPath(path, &relative, &cancelled)) {
    // A file chosen that cannot be found is named; a cancelled choice wants no word.
    if (!cancelled)
      ShowMessage(IDS_CANT_LINK_FILE, path);
    return false;
  }
  // Link makes a relative path absolute again with the active document's name.
  if (Link(path, nullptr, nullptr, true, false) >= 0)
    return true;
  ShowMessage(IDS_CANT_LINK_FILE, path);
  return false;
}

// Closing comes before the release, while the pointer still holds its reference. A repeated call
// finds everything cleared and does nothing.
void CLinkedFileManager::Unlink() {
  if (m_openedHere && m_pDocument)
    m_pDocument->close();
  m_openedHere = false;
  m_path.Empty();
  m_time = 0;
  ReleaseAndClear(m_pFormat);
  ReleaseAndClear(m_pDocument);
}

// Gives the time noted when the link was made, not the file's present one; 0 without a linked
// file.
bool CLinkedFileManager::GetFileTime(ULONGLONG* out) {
  if (!out)
    return false;
  *out = m_time;
  return true;
}

// Points into m_path, so copy it before the next Link or Unlink. Empty when the link is to an open
// document without a path.
const WCHAR* CLinkedFileManager::GetPath() { return m_path; }

bool CLinkedFileManager::ViewFile() {
  RETERRIF3(!m_pFormat, E_FAIL, false);
  return ViewFormat(m_pFormat);
}

bool CLinkedFileManager::SetMass(double mass) {
  RETERRIF3(!m_pFormat, E_FAIL, false);
  m_pFormat->setProperty(u"Mass", KYRVariant(mass));
  return true;
}

// A linked format answers first; the document's named parameters are asked only without one. Text
// comes back normalized.
bool CLinkedFileManager::GetProperty(const WCHAR* name, KYRVariant& out) {
  out.Clear();
  HRESULT hr = E_FAIL;
  if (m_pFormat) {
    hr = m_pFormat->getProperty(name, &out);
  } else if (m_pDocument) {
    if (UsesNativeSpecification(false)) {
      const bool designation = name && KyrStringW(name) == u"Assembly Designation";
      // This one name is read from the host's current document, as "Designation". If there is
      // none, hr stays E_FAIL; the linked document is not asked instead.
      if (IKyDocument* current = designation ? NativeCurrentDocument() : nullptr) {
        hr = current->getNamedParam(u"Designation", &out, kNamedParamFlags);
        current->Release();
      } else if (!designation) {
        hr = m_pDocument->getNamedParam(name, &out, kNamedParamFlags);
      }
    } else {
      hr = m_pDocument->getNamedParam(name, &out, kNamedParamFlags);
    }
  } else {
    return false;
  }
  if (FAILED(hr))
    return false;
  NormalizeTextValue(out);
  return true;
}

// The first property with this caption decides: if its value cannot be read, later ones are not
// tried.
bool CLinkedFileManager::GetPropertyByCaption(const WCHAR* caption, KYRVariant& out) {
  if (!m_pFormat || !caption)
    return false;
  KyrArray<KyrStringW> names;
  if (FAILED(m_pFormat->getPropertyNames(names)))
    return false;
  for (int i = 0; i < names.GetSize(); ++i) {
    KyrStringW text;
    if (FAILED(m_pFormat->getPropertyCaption(names[i], &text)) || !(text == caption))
      continue;
    out.Clear();
    if (FAILED(m_pFormat->getProperty(names[i], &out)))
      return false;
    NormalizeTextValue(out);
    return true;
  }
  return false;
}

bool CLinkedFileManager::GetPropertyNames(KyrArray<KyrStringW>& out) {
  if (m_pFormat)
    return SUCCEEDED(m_pFormat->getPropertyNames(out));
  if (m_pDocument)
    return SUCCEEDED(m_pDocument->getNamedParamNames(out, kNamedParamFlags));
  return false;
}

KyrStringW CLinkedFileManager::GetPropertyCaption(const WCHAR* name) {
  KyrStringW caption;
  if (m_pFormat && FAILED(m_pFormat->getPropertyCaption(name, &caption)))
    caption.Empty();
  return caption;
}

// Zero also stands for no document or a failed query.
int CLinkedFileManager::CountLeaders() {
  if (!m_pDocument)
    return 0;
  ObjectQuery query;
  query.m_nKind = kLeaderQueryKind;
  query.m_classIds.Add(kLeaderClassId);
  kyrWorkIDArray ids;
  if (FAILED(m_pDocument->queryObjects(query, ids)))
    return 0;
  return ids.GetSize();
}

// Gives the names joined by commas, each once: "A3", "A4", "A4" become "A3,A4". Without allFormats
// only the chain around the linked format counts.
KyrStringW CLinkedFileManager::GetFormatNames(bool allFormats) {
  KyrStringW joined;
  if (!m_pDocument || !gpKyFormatManager)
    return joined;
  KyrArray<IKyFormat*> formats;
  if (allFormats) {
    gpKyFormatManager->getFormats(formats, m_pDocument, 0, 1);
  } else if (m_pFormat) {
    IKyFormat* first = m_pFormat;
    first->AddRef();
    // Steps back to the start of the chain. The extra reference is for getPrevFormat to replace,
    // so first stays valid when there is nothing before it.
    for (;;) {
      IKyFormat* previous = first;
      previous->AddRef();
      if (FAILED(gpKyFormatManager->getPrevFormat(&previous, m_pDocument, 1)) || !previous) {
        ReleaseAndClear(previous);
        break;
      }
      first->Release();
      first = previous;
    }
    IKyFormat* current = first;
    while (current) {
      // One reference goes into the list, the other is passed on to getNextFormat.
      current->AddRef();
      formats.Add(current);
      if (gpKyFormatManager->getNextFormat(&current, m_pDocument, 1) != S_OK) {
        ReleaseAndClear(current);
        break;
      }
    }
  }
  KyrArray<KyrStringW> seen;
  for (int i = 0; i < formats.GetSize(); ++i) {
    KyrStringW name;
    if (formats[i] && SUCCEEDED(formats[i]->getName(&name))) {
      bool known = false;
      for (int k = 0; k < seen.GetSize() && !known; ++k)
        known = seen[k] == name;
      if (!known) {
        if (seen.GetSize() > 0)
          joined += u',';
        joined += name;
        seen.Add(name);
      }
    }
    // Outside the name test, so that a format whose name cannot be read is released too.
    if (formats[i])
      formats[i]->Release();
  }
  return joined;
}

// The format's own standard, else the host's current one, else 0 without a style manager.
int CLinkedFileManager::GetStandard() {
  if (m_pFormat)
    return m_pFormat->getStandard();
  return gpKyStyleManager ? gpKyStyleManager->getCurrentStandard() : 0;
}
