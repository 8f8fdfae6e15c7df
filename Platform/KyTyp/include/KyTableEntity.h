// The host's drawing table as a drawing entity: the part of the table object that knows
// its column widths, its scale and where it stands. The same object offers the table's
// rows and cells (IKyTable) and the generic entity; those interfaces come with the code
// that needs them.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyGePoint3d.h>

// {0002001D-0004-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyTableEntity = {
    0x0002001D, 0x0004, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// What every drawing entity of the host answers about its record in the drawing.
struct IKyEntityRecord : IUnknown {
  // Redraws the entity where it stands now.
  virtual HRESULT refresh() = 0;

protected:
  ~IKyEntityRecord() = default;
};

struct IKyTableEntity : IKyEntityRecord {
  virtual int getColumnCount() = 0;
  // The width of a column in the table's own units (millimetres at scale 1).
  virtual double getColumnWidth(int column) = 0;
  virtual double getScale() = 0;
  // Sets the table's insertion point; reserved is 0.
  virtual HRESULT setPosition(int reserved, const KyGePoint3d& point) = 0;

protected:
  ~IKyTableEntity() = default;
};
