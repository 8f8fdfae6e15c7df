// IRichEditOleCallback: what a rich edit control asks its client (EM_SETOLECALLBACK). The
// headless control asks only GetContextMenu (on a right click or WM_CONTEXTMENU); it keeps one
// reference to the callback while it is set.
#pragma once

#include <richedit.h>
#include <unknwn.h>

// {00020D03-0000-0000-C000-000000000046}
inline constexpr IID IID_IRichEditOleCallback = {
    0x00020D03, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IStorage;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;
struct IOleObject;
struct IDataObject;
typedef IStorage* LPSTORAGE;
typedef IOleInPlaceFrame* LPOLEINPLACEFRAME;
typedef IOleInPlaceUIWindow* LPOLEINPLACEUIWINDOW;
typedef OLEINPLACEFRAMEINFO* LPOLEINPLACEFRAMEINFO;
typedef IOleObject* LPOLEOBJECT;
typedef IDataObject* LPDATAOBJECT;
typedef WORD CLIPFORMAT;

#define GCM_RIGHTMOUSEDROP 0x8000

// Slot order after IUnknown's three.
struct IRichEditOleCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* lplpstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME* lplpFrame, LPOLEINPLACEUIWINDOW* lplpDoc,
                                                      LPOLEINPLACEFRAMEINFO lpFrameInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL fShow) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID lpclsid, LPSTORAGE lpstg, LONG cp) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT lpoleobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT lpdataobj, CLIPFORMAT* lpcfFormat, DWORD reco,
                                                    BOOL fReally, HGLOBAL hMetaPict) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* lpchrg, DWORD reco, LPDATAOBJECT* lplpdataobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL fDrag, DWORD grfKeyState, LPDWORD pdwEffect) = 0;
  // seltype: SEL_* bits of the selection; *lphmenu: the menu to show, which the control destroys.
  virtual HRESULT STDMETHODCALLTYPE GetContextMenu(WORD seltype, LPOLEOBJECT lpoleobj, CHARRANGE* lpchrg,
                                                   HMENU* lphmenu) = 0;

protected:
  ~IRichEditOleCallback() = default;
};
