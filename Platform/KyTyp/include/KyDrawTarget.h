// IKyDrawTarget: what an entity draws itself on (IKyEntity::draw). The stand-in host's targets
// record every call; its text measure is one fixed metric: a text is 0.6 text heights wide per
// UTF-16 unit (the height of the last text settings; oblique and style do not count).
//
// The measuring object: a host object of class {0000000B-0001-AAAA-AAAA-050B00000000}, made
// through the object manager, that answers this interface and measures by the same metric.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>

// {0000001D-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyDrawTarget = {0x0000001D, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {0000000B-0001-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyTextMeasure = {0x0000000B, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// The width per UTF-16 unit of the stand-in's text measure, in text heights.
inline constexpr double KY_TEXT_WIDTH_PER_UNIT = 0.6;

struct IKyDrawTarget : IUnknown {
  virtual HRESULT setColor(DWORD color) = 0;
  virtual HRESULT selectTextStyle(const WCHAR* style) = 0;
  // The settings of the texts to come: mode, line weight, height, oblique angle in radians.
  virtual HRESULT setTextSettings(int mode, int lineWeight, double height, double oblique) = 0;
  virtual double measureText(const WCHAR* text) = 0;
  virtual HRESULT drawLine(const KyGePoint3d& from, const KyGePoint3d& to) = 0;
  virtual HRESULT drawArc(const KyGePoint3d& center, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis,
                          double radius, double startAngle, double endAngle) = 0;
  virtual HRESULT drawCircle(const KyGePoint3d& center, double radius, const KyGeVector3d& normal) = 0;
  // A text at its insertion point along direction, tagged with a number of the entity's own.
  virtual HRESULT drawText(const KyGePoint3d& point, const KyGeVector3d& direction, const WCHAR* text, int tag,
                           int alignment) = 0;
  // A leader line with a terminator at from (kind 0 none, 1 arrow, 2 dot) of a size.
  virtual HRESULT drawLeader(const KyGePoint3d& from, const KyGePoint3d& to, int terminator, double size) = 0;

protected:
  ~IKyDrawTarget() = default;
};
