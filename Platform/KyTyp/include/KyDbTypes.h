// The host's database element, its data table and the host image, as far as the route
// records hold them: the image is a value (copied whole), the element and its table are
// host interfaces held by pointer. Their operations come with the code that calls them.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyrString.h>
#include <KyrWorkId.h>

#include <memory>
#include <vector>

class CxImage;

// {00000030-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IDBElement = {0x30, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000031-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyDbTable = {0x31, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// {00000032-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IDBTable = {0x32, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// {00000060-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyDbItem = {0x60, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000061-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyDbItemList = {0x61, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The table of a database node: rows of a fixed number of columns addressed by number,
// each cell a number or a text. Rows are numbered from 0 and move up when one before them
// is deleted.
struct IDBTable : IUnknown {
  // Whether the object can be used.
  virtual bool isValid() = 0;
  // Readies the table for reading (the host's bookkeeping); S_OK.
  virtual HRESULT prepare(int reserved1, int reserved2, int reserved3) = 0;
  virtual int getRowCount() = 0;
  // The cell's number (0 for a text cell or a cell outside the table).
  virtual double getNumber(int row, int column) = 0;
  // The cell's text ("" for a number cell or a cell outside the table), valid until the
  // table next changes.
  virtual const WCHAR* getText(int row, int column) = 0;
  // Writes a cell: a text cell with text, a number cell with null. S_OK; E_INVALIDARG
  // outside the table; E_FAIL when the host refuses the write.
  virtual HRESULT setCell(int row, int column, double number, const WCHAR* text) = 0;
  // Appends a row of empty number cells (position -1); its number, or -1 on failure.
  virtual int insertRow(int position) = 0;
  // Removes a row; false for a row outside the table or when the host refuses.
  virtual bool deleteRow(int row) = 0;
  // Ends the use of the table (the host's bookkeeping).
  virtual void close() = 0;
  // The number of the column of that name, or -1 when no column has it (letter case counts).
  virtual int findColumn(const WCHAR* name) = 0;

protected:
  ~IDBTable() = default;
};

// The data table of a database element: its rows of named columns.
struct IKyDbTable : IUnknown {
  virtual int getRowCount() = 0;
  // The column's number, or -1 when no column has that name (letter case counts).
  virtual int findColumn(const WCHAR* name) = 0;
  // The cell's number (0 for a text cell or a cell outside the table).
  virtual double getValue(int row, int column) = 0;

protected:
  ~IKyDbTable() = default;
};

// A child of a database element: a named entry with a picture (a standard variant of it).
struct IKyDbItem : IUnknown {
  // E_POINTER for null.
  virtual HRESULT getName(KyrStringW* name) = 0;
  // The item's picture (the empty image when it has none); E_POINTER for null.
  virtual HRESULT getPicture(CxImage* picture) = 0;

protected:
  ~IKyDbItem() = default;
};

// An element's children as they were when asked, in their order.
struct IKyDbItemList : IUnknown {
  virtual int getCount() = 0;
  // The item with a reference (the caller owns it), or null outside the list.
  virtual IKyDbItem* getItem(int index) = 0;

protected:
  ~IKyDbItemList() = default;
};

// An element of the host database (a standard part, a tube type, a node with a table).
struct IDBElement : IUnknown {
  // The node's table with a reference (the caller owns it), or null when it has none.
  virtual IDBTable* getTable(int reserved1, int reserved2, int reserved3) = 0;
  // The element's name, its text (empty when it has none) and its id; E_POINTER for null.
  virtual HRESULT getName(KyrStringW* name) = 0;
  virtual HRESULT getText(KyrStringW* text) = 0;
  virtual HRESULT getId(DbId* id) = 0;
  // The element's picture (the empty image when it has none).
  virtual HRESULT getImage(CxImage* image) = 0;
  // Eight bytes that change whenever the element changes, and only then.
  virtual HRESULT getStamp(ULONGLONG* stamp) = 0;
  // The element's table of sizes (its table read by column names) with a reference (the
  // caller owns it), or null when the element has none.
  virtual IKyDbTable* getSizeTable() = 0;
  // The element's children with a reference (the caller owns the list; an element without
  // children gives an empty one), or null when the node is no element.
  virtual IKyDbItemList* getChildren() = 0;

protected:
  ~IDBElement() = default;
};

// The host's picture: width and height in pixels and 32-bit pixels by rows. An empty
// image has no size and no pixels. Copied by value; copies share their pixels until one of
// them is changed through Pixels() (a catalogue copies thousands of entries with their
// pictures). A reference from the changing Pixels() is good until the image is next copied
// or assigned.
class CxImage {
public:
  CxImage() = default;

  bool IsValid() const noexcept { return m_width > 0 && m_height > 0; }
  DWORD GetWidth() const noexcept { return m_width; }
  DWORD GetHeight() const noexcept { return m_height; }
  // A picture of that size, every pixel 0; 0 in either size gives the empty image.
  void Create(DWORD width, DWORD height) {
    if (width == 0 || height == 0) {
      Destroy();
      return;
    }
    m_pixels = std::make_shared<std::vector<DWORD>>(static_cast<size_t>(width) * height, 0);
    m_width = width;
    m_height = height;
  }
  void Destroy() {
    m_width = 0;
    m_height = 0;
    m_pixels.reset();
  }
  // The pixels for changing: this image's own from now on.
  std::vector<DWORD>& Pixels() {
    if (!m_pixels)
      m_pixels = std::make_shared<std::vector<DWORD>>();
    else if (m_pixels.use_count() > 1)
      m_pixels = std::make_shared<std::vector<DWORD>>(*m_pixels);
    return *m_pixels;
  }
  const std::vector<DWORD>& Pixels() const noexcept { return m_pixels ? *m_pixels : NoPixels(); }

  bool operator==(const CxImage& other) const noexcept {
    return m_width == other.m_width && m_height == other.m_height &&
           (m_pixels == other.m_pixels || Pixels() == other.Pixels());
  }

private:
  static const std::vector<DWORD>& NoPixels() noexcept {
    static const std::vector<DWORD> none;
    return none;
  }

  DWORD m_width = 0;
  DWORD m_height = 0;
  std::shared_ptr<std::vector<DWORD>> m_pixels; // null: none
};
