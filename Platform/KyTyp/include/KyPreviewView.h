// The host's small 3D preview views (the part dialogs show their parts in one), the 3D
// images the 3D site makes from a closed outline, and the model object whose preview
// entities show images in the model while a dialog is open.
//
// A preview view is made by IKyObjManager::createObject with CLSID_KyPreviewView, then
// QueryInterface for IID_IKyPreviewView. attach makes a child window of class
// "KYR_GL_PREVIEW" (kPreviewViewClass) filling the given window. The stand-in keeps what it
// is given (images, dimensions, colours, mode, view matrix) so that kyhost's `view print`
// can show it; nothing is drawn.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyDbTypes.h>
#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyTypApi.h>
#include <KyrArray.h>
#include <KyrEntityGeometry.h>
#include <KyrString.h>

#include <string>
#include <vector>

// {0000000E-0001-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyPreviewView = {0x0000000E, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyPreviewView = {0x0000000E, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyImage3d = {0x00000051, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyModelObject = {0x00000052, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyModelPreviewEntity = {0x00000053, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The window class of a preview view's window.
inline constexpr const WCHAR* kPreviewViewClass = u"KYR_GL_PREVIEW";
// The control id of that window inside the window it was attached to.
inline constexpr int kPreviewViewWindowId = 0xE900;

// A 3D image made from a closed outline: what the site was given (points, axis, display flag,
// scale), its colour and its bounds, which follow every transformation.
struct IKyImage3d : IUnknown {
  virtual HRESULT setColor(DWORD color) = 0;
  virtual DWORD getColor() = 0;
  // Moves, turns or scales the image.
  virtual HRESULT transformBy(const KyGeMatrix3d& matrix) = 0;
  // The corners of the box around it; E_FAIL for an image without points.
  virtual HRESULT getBounds(KyGePoint3d* lower, KyGePoint3d* upper) = 0;
  // A copy of its own (one reference).
  virtual HRESULT copy(IKyImage3d** out) = 0;

protected:
  ~IKyImage3d() = default;
};

// The host's preview view.
struct IKyPreviewView : IUnknown {
  // Makes the view's window over `window` (filling its client area); first and second are
  // the host's frame and anchor codes (the part dialogs pass 3 and 6). E_INVALIDARG for a
  // window that does not exist, E_FAIL when the view is attached already.
  virtual HRESULT attach(HWND window, int first, int second) = 0;
  // Its window (null before attach).
  virtual HWND getWindow() = 0;
  virtual HRESULT setColors(DWORD background, DWORD foreground) = 0;
  // Drops every image and dimension.
  virtual HRESULT clear() = 0;
  virtual HRESULT setMode(int mode) = 0;
  // Shows an image (the view keeps a reference); E_POINTER for null.
  virtual HRESULT addImage(IKyImage3d* image) = 0;
  // Shows a dimension: its geometry (a dimension line or arc), its text, colour and text size.
  virtual HRESULT addGeometry(const KyrEntityGeometry& dimension, const WCHAR* text, DWORD color, double textSize) = 0;
  // Sets the view matrix so that everything shown fits, with margins (percent) on the three axes.
  virtual HRESULT fit(double marginX, double marginY, double marginZ) = 0;
  virtual HRESULT redraw() = 0;
  virtual HRESULT getViewMatrix(KyGeMatrix3d* matrix) = 0;
  virtual HRESULT setViewMatrix(const KyGeMatrix3d& matrix) = 0;

  // The view as an image view (a picture instead of images; the fitting preview window):
  // attach with a third code (the window passes 3, 6, 0), the picture shown (a copy; the
  // empty picture clears it), the picture fitted to the window, the view mode and its two
  // values (2, -1, -1), and a redraw with flags, at once or later.
  virtual HRESULT attach(HWND window, int first, int second, int third) = 0;
  virtual HRESULT setPicture(const CxImage& picture) = 0;
  virtual HRESULT fitPicture() = 0;
  virtual HRESULT setViewMode(int mode, int first, int second) = 0;
  virtual HRESULT redraw(int flags, bool now) = 0;

protected:
  ~IKyPreviewView() = default;
};

// One entity of the model's preview: shows images in the model until hidden.
struct IKyModelPreviewEntity : IUnknown {
  // Replaces what it shows by a copy of the image (null: nothing).
  virtual HRESULT setImage(IKyImage3d* image) = 0;
  virtual HRESULT setVisible(bool visible) = 0;
  virtual bool isVisible() = 0;

protected:
  ~IKyModelPreviewEntity() = default;
};

// The model object of the active document's 3D model (IKy3dSite::getModelObject).
struct IKyModelObject : IUnknown {
  // A new preview entity (one reference), hidden and empty; flags as the host defines them
  // (0x200000: drawn over the model).
  virtual HRESULT createPreviewEntity(DWORD flags, IKyModelPreviewEntity** out) = 0;
  virtual HRESULT redraw() = 0;

protected:
  ~IKyModelObject() = default;
};

namespace kytyp {

// The live preview views and model preview entities, for kyhost's `view print`.
KYTYP_API std::vector<std::string> PreviewViewLines();
// How many preview views, their windows and model preview entities are alive (tests check
// that a dialog leaves nothing behind).
KYTYP_API int LivePreviewViewCount();
KYTYP_API int LivePreviewWindowCount();
KYTYP_API int LiveModelPreviewEntityCount();

} // namespace kytyp
