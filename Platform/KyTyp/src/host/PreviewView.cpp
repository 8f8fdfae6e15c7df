// The host's preview views, 3D images and the model's preview entities: recorded, kept and
// printed for kyhost's `view print`; nothing is drawn.
#include "HostState.h"
#include "PartServices.h"

#include <kywin/utf8.h>
#include <KyPreviewView.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kytyp::host {
namespace {

std::string Num(double value) { return kywin::Utf16ToUtf8(ArgDouble(value)); }

std::string Point(const KyGePoint3d& p) { return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ")"; }
std::string Vector(const KyGeVector3d& v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

std::string Hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lX", value);
  return text;
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class Image3d final : public Counted<IKyImage3d, &IID_IKyImage3d> {
public:
  Image3d(std::vector<KyGePoint3d> points, bool revolved, const KyGePoint3d& axisPoint, const KyGeVector3d& axis,
          int flag, double scale)
      : m_points(std::move(points)), m_revolved(revolved), m_axisPoint(axisPoint), m_axis(axis), m_flag(flag),
        m_scale(scale) {}

  HRESULT setColor(DWORD color) override {
    m_color = color;
    return S_OK;
  }
  DWORD getColor() override { return m_color; }
  HRESULT transformBy(const KyGeMatrix3d& matrix) override {
    m_transform.preMultBy(matrix);
    return S_OK;
  }
  HRESULT getBounds(KyGePoint3d* lower, KyGePoint3d* upper) override {
    if (!lower || !upper)
      return E_POINTER;
    std::vector<KyGePoint3d> corners;
    Corners(corners);
    if (corners.empty())
      return E_FAIL;
    *lower = *upper = corners[0];
    for (const KyGePoint3d& p : corners) {
      lower->x = std::min(lower->x, p.x);
      lower->y = std::min(lower->y, p.y);
      lower->z = std::min(lower->z, p.z);
      upper->x = std::max(upper->x, p.x);
      upper->y = std::max(upper->y, p.y);
      upper->z = std::max(upper->z, p.z);
    }
    return S_OK;
  }
  HRESULT copy(IKyImage3d** out) override {
    if (!out)
      return E_POINTER;
    auto* image = new Image3d(m_points, m_revolved, m_axisPoint, m_axis, m_flag, m_scale);
    image->m_color = m_color;
    image->m_transform = m_transform;
    *out = image;
    return S_OK;
  }

  std::string Describe() {
    std::string line = std::to_string(m_points.size()) + (m_revolved ? " points revolved about " : " points along ") +
                       (m_revolved ? Point(m_transform * m_axisPoint) + " " : "") + Vector(m_transform * m_axis) +
                       ", flag " + std::to_string(m_flag) + ", scale " + Num(m_scale) + ", colour " + Hex(m_color);
    KyGePoint3d lower, upper;
    if (SUCCEEDED(getBounds(&lower, &upper)))
      line += ", bounds " + Point(lower) + " " + Point(upper);
    return line;
  }

private:
  // The points of the image's outline (and, revolved, the outline turned by quarter turns
  // about the axis: the box of a solid of revolution), where the transformations put them.
  void Corners(std::vector<KyGePoint3d>& corners) const {
    for (const KyGePoint3d& p : m_points) {
      if (!m_revolved) {
        corners.push_back(m_transform * p);
        continue;
      }
      const KyGeVector3d axis = m_axis.isZeroLength() ? KyGeVector3d(1, 0, 0) : m_axis;
      for (int quarter = 0; quarter < 4; ++quarter) {
        KyGeMatrix3d turn;
        turn.setToRotation(quarter * 1.5707963267948966, axis, m_axisPoint);
        corners.push_back(m_transform * (turn * p));
      }
    }
  }

  std::vector<KyGePoint3d> m_points;
  bool m_revolved;
  KyGePoint3d m_axisPoint;
  KyGeVector3d m_axis;
  int m_flag;
  double m_scale;
  DWORD m_color = 0;
  KyGeMatrix3d m_transform;
};

class PreviewView;
std::vector<PreviewView*>& LiveViews() {
  static std::vector<PreviewView*> views;
  return views;
}
int& LiveWindows() {
  static int count = 0;
  return count;
}

void DumpView(HWND hwnd, std::u16string& out);

LRESULT CALLBACK PreviewWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case kywin::WM_KY_DUMP:
    if (lParam)
      DumpView(hwnd, *reinterpret_cast<std::u16string*>(lParam));
    return 0;
  case WM_NCDESTROY: --LiveWindows(); break;
  case WM_GETDLGCODE: return DLGC_WANTARROWS;
  case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
  default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registered when first needed, and again after a test has reset the windows.
bool RegisterPreviewClass() {
  WNDCLASSW wc{};
  if (GetClassInfoW(nullptr, kPreviewViewClass, &wc))
    return true;
  wc.lpfnWndProc = PreviewWindowProc;
  wc.lpszClassName = kPreviewViewClass;
  return RegisterClassW(&wc) != 0;
}

class PreviewView final : public IKyObject, public IKyPreviewView {
public:
  PreviewView() { LiveViews().push_back(this); }
  ~PreviewView() override {
    Clear();
    if (m_window && IsWindow(m_window))
      DestroyWindow(m_window);
    auto& views = LiveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyPreviewView) {
      *out = static_cast<IKyPreviewView*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyPreviewView; }

  HRESULT attach(HWND window, int first, int second) override {
    Record("IKyPreviewView::attach", {ArgPointer(window), ArgInt(first), ArgInt(second)});
    return Attach(window, first, second);
  }
  HRESULT attach(HWND window, int first, int second, int third) override {
    Record("IKyPreviewView::attach", {ArgPointer(window), ArgInt(first), ArgInt(second), ArgInt(third)});
    const HRESULT hr = Attach(window, first, second);
    if (SUCCEEDED(hr)) {
      m_third = third;
      m_imageView = true;
    }
    return hr;
  }
  HRESULT setPicture(const CxImage& picture) override {
    Record("IKyPreviewView::setPicture", {ArgInt(picture.GetWidth()), ArgInt(picture.GetHeight())});
    m_picture = picture;
    m_imageView = true;
    return S_OK;
  }
  HRESULT fitPicture() override {
    Record("IKyPreviewView::fitPicture", {});
    ++m_fits;
    return S_OK;
  }
  HRESULT setViewMode(int mode, int first, int second) override {
    Record("IKyPreviewView::setViewMode", {ArgInt(mode), ArgInt(first), ArgInt(second)});
    m_viewMode[0] = mode;
    m_viewMode[1] = first;
    m_viewMode[2] = second;
    m_imageView = true;
    return S_OK;
  }
  HRESULT redraw(int flags, bool now) override {
    Record("IKyPreviewView::redraw", {ArgInt(flags), ArgInt(now ? 1 : 0)});
    ++m_redraws;
    return S_OK;
  }

  HRESULT Attach(HWND window, int first, int second) {
    if (const HRESULT failure = TakeCallFailure("IKyPreviewView::attach"); FAILED(failure))
      return failure;
    if (!window || !IsWindow(window))
      return E_INVALIDARG;
    if (m_window && IsWindow(m_window))
      return E_FAIL;
    if (!RegisterPreviewClass())
      return E_FAIL;
    RECT client{};
    GetClientRect(window, &client);
    m_window = CreateWindowExW(0, kPreviewViewClass, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, client.right,
                               client.bottom, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewViewWindowId)), nullptr, nullptr);
    if (!m_window)
      return E_FAIL;
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ++LiveWindows();
    m_first = first;
    m_second = second;
    return S_OK;
  }
  HWND getWindow() override { return m_window && IsWindow(m_window) ? m_window : nullptr; }
  HRESULT setColors(DWORD background, DWORD foreground) override {
    Record("IKyPreviewView::setColors", {ArgHex(background), ArgHex(foreground)});
    m_background = background;
    m_foreground = foreground;
    return S_OK;
  }
  HRESULT clear() override {
    Record("IKyPreviewView::clear", {});
    Clear();
    return S_OK;
  }
  HRESULT setMode(int mode) override {
    Record("IKyPreviewView::setMode", {ArgInt(mode)});
    m_mode = mode;
    return S_OK;
  }
  HRESULT addImage(IKyImage3d* image) override {
    if (!image)
      return E_POINTER;
    image->AddRef();
    m_images.push_back(image);
    return S_OK;
  }
  HRESULT addGeometry(const KyrEntityGeometry& dimension, const WCHAR* text, DWORD color, double textSize) override {
    std::string line = dimension.isDimArc() ? "arc" : "line";
    line += " \"" + kywin::Utf16ToUtf8(text ? std::u16string(text) : std::u16string(), kywin::BadText::Keep) +
            "\", colour " + Hex(color) + ", size " + Num(textSize);
    m_dimensions.push_back(line);
    return S_OK;
  }
  HRESULT fit(double marginX, double marginY, double marginZ) override {
    Record("IKyPreviewView::fit", {ArgDouble(marginX), ArgDouble(marginY), ArgDouble(marginZ)});
    // The box around every image, centred in the view and scaled so that its largest side
    // with the margin fills one unit.
    bool any = false;
    KyGePoint3d lower, upper;
    for (IKyImage3d* image : m_images) {
      KyGePoint3d l, u;
      if (FAILED(image->getBounds(&l, &u)))
        continue;
      if (!any) {
        lower = l;
        upper = u;
        any = true;
        continue;
      }
      lower = KyGePoint3d(std::min(lower.x, l.x), std::min(lower.y, l.y), std::min(lower.z, l.z));
      upper = KyGePoint3d(std::max(upper.x, u.x), std::max(upper.y, u.y), std::max(upper.z, u.z));
    }
    m_matrix.setToIdentity();
    if (!any)
      return S_OK;
    const double sides[3] = {(upper.x - lower.x) * (1 + marginX / 100), (upper.y - lower.y) * (1 + marginY / 100),
                             (upper.z - lower.z) * (1 + marginZ / 100)};
    const double side = std::max({sides[0], sides[1], sides[2]});
    const double scale = side > 1e-12 && std::isfinite(side) ? 1 / side : 1;
    const KyGePoint3d centre((lower.x + upper.x) / 2, (lower.y + upper.y) / 2, (lower.z + upper.z) / 2);
    for (int i = 0; i < 3; ++i)
      m_matrix(i, i) = scale;
    m_matrix(0, 3) = -centre.x * scale;
    m_matrix(1, 3) = -centre.y * scale;
    m_matrix(2, 3) = -centre.z * scale;
    return S_OK;
  }
  HRESULT redraw() override {
    ++m_redraws;
    return S_OK;
  }
  HRESULT getViewMatrix(KyGeMatrix3d* matrix) override {
    if (!matrix)
      return E_POINTER;
    *matrix = m_matrix;
    return S_OK;
  }
  HRESULT setViewMatrix(const KyGeMatrix3d& matrix) override {
    Record("IKyPreviewView::setViewMatrix", {});
    m_matrix = matrix;
    return S_OK;
  }

  void Print(std::vector<std::string>& lines, size_t number) {
    std::string head = "preview view " + std::to_string(number) + ": ";
    if (HWND w = getWindow()) {
      RECT r{};
      GetClientRect(w, &r);
      head += "window " + std::to_string(r.right) + "x" + std::to_string(r.bottom) + " (attached " +
              std::to_string(m_first) + ", " + std::to_string(m_second) +
              (m_imageView ? ", " + std::to_string(m_third) : std::string()) + ")";
    } else {
      head += "no window";
    }
    head += ", colours " + Hex(m_background) + " " + Hex(m_foreground) + ", mode " + std::to_string(m_mode) + ", " +
            std::to_string(m_images.size()) + " images, " + std::to_string(m_dimensions.size()) + " dimensions";
    lines.push_back(head);
    if (m_imageView) {
      // What the view shows as an image view.
      lines.push_back("  picture " +
                      (m_picture.IsValid()
                           ? std::to_string(m_picture.GetWidth()) + "x" + std::to_string(m_picture.GetHeight())
                           : std::string("none")) +
                      ", fitted " + std::to_string(m_fits) + ", view mode " + std::to_string(m_viewMode[0]) + " " +
                      std::to_string(m_viewMode[1]) + " " + std::to_string(m_viewMode[2]) + ", redraws " +
                      std::to_string(m_redraws));
      return;
    }
    std::string matrix = "  matrix";
    for (int row = 0; row < 3; ++row) {
      matrix += row ? " |" : "";
      for (int column = 0; column < 4; ++column)
        matrix += " " + Num(m_matrix(row, column));
    }
    lines.push_back(matrix);
    for (size_t i = 0; i < m_images.size(); ++i)
      lines.push_back("  image " + std::to_string(i + 1) + ": " + static_cast<Image3d*>(m_images[i])->Describe());
    for (size_t i = 0; i < m_dimensions.size(); ++i)
      lines.push_back("  dimension " + std::to_string(i + 1) + ": " + m_dimensions[i]);
  }

private:
  void Clear() {
    for (IKyImage3d* image : m_images)
      image->Release();
    m_images.clear();
    m_dimensions.clear();
  }

  HWND m_window = nullptr;
  int m_first = 0;
  int m_second = 0;
  DWORD m_background = 0;
  DWORD m_foreground = 0;
  int m_mode = 0;
  int m_redraws = 0;
  bool m_imageView = false; // used as an image view: printed as one
  int m_third = 0;
  CxImage m_picture;
  int m_fits = 0;
  int m_viewMode[3] = {0, 0, 0};
  std::vector<IKyImage3d*> m_images;
  std::vector<std::string> m_dimensions;
  KyGeMatrix3d m_matrix;
};

// `ui print` of a dialog shows what its preview view holds, and the model's preview entities.
void DumpView(HWND hwnd, std::u16string& out) {
  auto* view = reinterpret_cast<PreviewView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const auto& views = LiveViews();
  const auto found = std::find(views.begin(), views.end(), view);
  if (found == views.end())
    return;
  std::vector<std::string> lines;
  view->Print(lines, static_cast<size_t>(found - views.begin()) + 1);
  // What the model shows meanwhile.
  for (const std::string& line : kytyp::PreviewViewLines())
    if (line.rfind("model ", 0) == 0)
      lines.push_back(line);
  for (const std::string& line : lines)
    out += kywin::Utf8ToUtf16(line) + u"\n";
}

class ModelPreviewEntity;
std::vector<ModelPreviewEntity*>& LiveEntities() {
  static std::vector<ModelPreviewEntity*> entities;
  return entities;
}

class ModelPreviewEntity final : public Counted<IKyModelPreviewEntity, &IID_IKyModelPreviewEntity> {
public:
  explicit ModelPreviewEntity(DWORD flags) : m_flags(flags) { LiveEntities().push_back(this); }
  ~ModelPreviewEntity() override {
    if (m_image)
      m_image->Release();
    auto& entities = LiveEntities();
    entities.erase(std::remove(entities.begin(), entities.end(), this), entities.end());
  }

  HRESULT setImage(IKyImage3d* image) override {
    IKyImage3d* copy = nullptr;
    if (image && FAILED(image->copy(&copy)))
      return E_FAIL;
    if (m_image)
      m_image->Release();
    m_image = copy;
    return S_OK;
  }
  HRESULT setVisible(bool visible) override {
    m_visible = visible;
    return S_OK;
  }
  bool isVisible() override { return m_visible; }

  std::string Describe() const {
    return "flags " + Hex(m_flags) + (m_visible ? ", visible" : ", hidden") +
           (m_image ? ", image " + static_cast<Image3d*>(m_image)->Describe() : ", no image");
  }

private:
  DWORD m_flags;
  bool m_visible = false;
  IKyImage3d* m_image = nullptr;
};

class ModelObject final : public ServiceBase<IKyModelObject, &IID_IKyModelObject> {
public:
  HRESULT createPreviewEntity(DWORD flags, IKyModelPreviewEntity** out) override {
    Record("IKyModelObject::createPreviewEntity", {ArgHex(flags)});
    if (!out)
      return E_POINTER;
    *out = new ModelPreviewEntity(flags);
    return S_OK;
  }
  HRESULT redraw() override {
    Record("IKyModelObject::redraw", {});
    return S_OK;
  }
};

std::vector<KyGePoint3d> Points(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline) {
  std::vector<KyGePoint3d> points;
  for (int i = 0; i < outline.GetSize(); ++i)
    points.push_back(outline[i]);
  return points;
}

} // namespace

HRESULT CreatePreviewView(IKyObject** out) {
  *out = new PreviewView;
  return S_OK;
}

IKyModelObject* ModelObjectService() {
  static ModelObject service;
  return &service;
}

HRESULT MakeImage3d(const KyrArray<KyGePoint3d, const KyGePoint3d&>& outline, bool revolved,
                    const KyGePoint3d& axisPoint, const KyGeVector3d& axis, int flag, double scale, IKyImage3d** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (outline.GetSize() < 3 || !std::isfinite(scale) || !Finite(axisPoint) ||
      !Finite(KyGePoint3d(axis.x, axis.y, axis.z)))
    return E_INVALIDARG;
  std::vector<KyGePoint3d> points = Points(outline);
  if (!std::all_of(points.begin(), points.end(), Finite))
    return E_INVALIDARG;
  *out = new Image3d(std::move(points), revolved, axisPoint, axis, flag, scale);
  return S_OK;
}

} // namespace kytyp::host

namespace kytyp {

std::vector<std::string> PreviewViewLines() {
  std::vector<std::string> lines;
  const auto& views = host::LiveViews();
  for (size_t i = 0; i < views.size(); ++i)
    views[i]->Print(lines, i + 1);
  const auto& entities = host::LiveEntities();
  for (size_t i = 0; i < entities.size(); ++i)
    lines.push_back("model preview entity " + std::to_string(i + 1) + ": " + entities[i]->Describe());
  return lines;
}

int LivePreviewViewCount() { return static_cast<int>(host::LiveViews().size()); }
int LivePreviewWindowCount() { return host::LiveWindows(); }
int LiveModelPreviewEntityCount() { return static_cast<int>(host::LiveEntities().size()); }

} // namespace kytyp
