// The host's recording drawing target and its measuring object (KyDrawTarget.h).

#include "HostState.h"

#include <kywin/utf8.h>
#include <KyDrawTarget.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kytyp::host {
namespace {

// Puts the text in double quotes for a recorded line. Null gives the same two quotes as an empty
// string, and each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair shows as two.
std::string T(const WCHAR* text) {
  std::string out = "\"";
  for (const WCHAR* c = text; c && *c; ++c)
    out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out + "\"";
}

// Each drawing or settings call appends one line of text to m_lines and returns S_OK, so the order
// of the lines is the order of the calls. NewRecordingTarget hands the object out for drawing and
// RecordedLines reads the lines back; NewTextMeasure makes the same class for measuring.
class RecordingTarget final : public IKyObject, public IKyDrawTarget {
public:
  explicit RecordingTarget(RecordingFormat format = {}) : m_format(format) {
    addInterface(IID_IKyDrawTarget, static_cast<IKyDrawTarget*>(this));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    // The cast matters: with two bases, the IKyDrawTarget part has its own address, and a caller
    // must get the pointer of the interface it asked for.
    if (iid == IID_IKyDrawTarget) {
      *out = static_cast<IKyDrawTarget*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  // Both bases share the one count of IKyObject, whichever interface pointer the caller holds.
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyTextMeasure; }

  HRESULT setColor(DWORD color) override {
    char text[16];
    // Padded to eight digits, so 255 is recorded as 0x000000FF; with the prefix and the terminator
    // that takes 11 of the 16 characters.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    m_lines.push_back(std::string("color ") + text);
    return S_OK;
  }
  HRESULT selectTextStyle(const WCHAR* style) override {
    m_lines.push_back("style " + T(style));
    return S_OK;
  }
  HRESULT setTextSettings(int mode, int lineWeight, double height, double oblique) override {
    // Kept for measureText, which scales by it. Until the first call the height is 0 and every
    // width comes out as 0.
    m_height = height;
    m_lines.push_back("text settings mode " + std::to_string(mode) + " weight " + std::to_string(lineWeight) +
                      " height " + N(height) + " oblique " + N(oblique));
    return S_OK;
  }
  double measureText(const WCHAR* text) override {
    size_t units = 0;
    for (const WCHAR* c = text; c && *c; ++c)
      ++units;
    // The width grows with the count of UTF-16 units, not with their shapes: three units at height
    // 2 give 6 times KY_TEXT_WIDTH_PER_UNIT. Null or empty text gives 0, and measuring records no
    // line.
    return static_cast<double>(units) * KY_TEXT_WIDTH_PER_UNIT * m_height;
  }
  HRESULT drawLine(const KyGePoint3d& from, const KyGePoint3d& to) override {
    m_lines.push_back("line " + P(from) + " " + P(to));
    return S_OK;
  }
  HRESULT drawArc(const KyGePoint3d& center, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis, double radius,
                  double startAngle, double endAngle) override {
    m_lines.push_back("arc " + P(center) + " x " + V(xAxis) + " y " + V(yAxis) + " r " + N(radius) + " from " +
                      N(startAngle) + " rad to " + N(endAngle) + " rad");
    return S_OK;
  }
  HRESULT drawCircle(const KyGePoint3d& center, double radius, const KyGeVector3d& normal) override {
    m_lines.push_back("circle " + P(center) + " r " + N(radius) + " n " + V(normal));
    return S_OK;
  }
  HRESULT drawText(const KyGePoint3d& point, const KyGeVector3d& direction, const WCHAR* text, int tag,
                   int alignment) override {
    m_lines.push_back("text " + P(point) + " dir " + V(direction) + " " + T(text) + " tag " + std::to_string(tag) +
                      " align " + std::to_string(alignment));
    return S_OK;
  }
  HRESULT drawLeader(const KyGePoint3d& from, const KyGePoint3d& to, int terminator, double size) override {
    m_lines.push_back("leader " + P(from) + " " + P(to) + " terminator " + std::to_string(terminator) + " size " +
                      N(size));
    return S_OK;
  }

  // Public because RecordedLines, outside the class, reads it directly.
  std::vector<std::string> m_lines;
  double m_height = 0.0;

private:
  std::string N(double v) const { return m_format.number ? m_format.number(v) : kywin::Utf16ToUtf8(ArgDouble(v)); }
  std::string Triple(double x, double y, double z) const {
    // A point formatter takes over the whole triple, so the number formatter is then not used for
    // points or vectors, only for single values such as a radius.
    return m_format.point ? m_format.point(x, y, z) : "(" + N(x) + ", " + N(y) + ", " + N(z) + ")";
  }
  std::string P(const KyGePoint3d& p) const { return Triple(p.x, p.y, p.z); }
  std::string V(const KyGeVector3d& v) const { return Triple(v.x, v.y, v.z); }

  RecordingFormat m_format;
};

} // namespace

IKyObject* NewTextMeasure() { return new RecordingTarget(); }

} // namespace kytyp::host

namespace kytyp {

IKyDrawTarget* NewRecordingTarget(RecordingFormat format) { return new host::RecordingTarget(format); }

std::vector<std::string> RecordedLines(IKyDrawTarget* target) {
  // Null, or a target of another class, fails the cast and gives an empty list. Otherwise the
  // caller gets a copy, which later drawing does not change.
  auto* recording = dynamic_cast<host::RecordingTarget*>(target);
  return recording ? recording->m_lines : std::vector<std::string>();
}

} // namespace kytyp
