// The host's drawing table as a drawing entity: the part of the table object that knows
// its column widths, its scale and where it stands, followed by its entity operations
// (bounding box, move, erase, interactive placement) and its cell formats (text style, width
// factor, oblique, row copies, cell codes). The same object offers the table's rows and cells
// (IKyTable, KyTable.h). A table entity that has no cells (one made for a gear table) answers
// the appended operations with E_NOTIMPL.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrString.h>
#include <kyrWorkID.h>

// {0002001D-0004-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyTableEntity = {
    0x0002001D, 0x0004, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// What every drawing entity of the host answers about its record in the drawing.
struct IKyEntityRecord : IUnknown {
  // Redraws the entity where it stands now.
  virtual HRESULT refresh() = 0;
  // The id under which the entity is stored in its document; the null id while it is not.
  virtual HRESULT getDocumentId(kyrWorkID* id) = 0;
  // The code of the drafting standard that applies to the entity's drawing (the host's
  // current standard).
  virtual int getDraftingStandard() = 0;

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

  // The box the table covers in drawing coordinates.
  virtual HRESULT getBoundingBox(KyGePoint3d* /*min*/, KyGePoint3d* /*max*/) { return E_NOTIMPL; }
  virtual HRESULT transformBy(const KyGeVector3d& /*offset*/) { return E_NOTIMPL; }
  // Removes the table from its drawing.
  virtual HRESULT erase() { return E_NOTIMPL; }
  // Lets the user place the table with a pick (mode 2, flags 0): 0 placed, negative cancelled.
  virtual int placeInteractive(int /*mode*/, int /*flags*/) { return -1; }

  // The cell formats: the text style's name, the width factor (0: the style's), the oblique
  // angle (-10: none) and a further text metric handed to the text layout.
  virtual HRESULT getCellTextStyle(int /*row*/, int /*column*/, KyrStringW* /*name*/) { return E_NOTIMPL; }
  virtual double getCellWidthFactor(int /*row*/, int /*column*/) { return 0.0; }
  virtual double getCellOblique(int /*row*/, int /*column*/) { return -10.0; }
  virtual double getCellTextMetric(int /*row*/, int /*column*/) { return 0.0; }
  // Inserts count copies of the row above it (reserved -1, copyFormat true).
  virtual HRESULT InsertRows(int /*row*/, int /*reserved*/, int /*count*/, bool /*copyFormat*/) { return E_NOTIMPL; }
  // The two cell codes a writer sets.
  virtual HRESULT setCellCode1(int /*row*/, int /*column*/, int /*code*/) { return E_NOTIMPL; }
  virtual HRESULT setCellCode2(int /*row*/, int /*column*/, int /*code*/) { return E_NOTIMPL; }

protected:
  ~IKyTableEntity() = default;
};
