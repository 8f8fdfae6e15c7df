// The host's table object: a table template copied from the host's database and searched by
// cell text (KyTable.h). The templates themselves come from the host program (KyTableHost.h).
#include "HostState.h"

#include <KyTable.h>
#include <KyTableHost.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kytyp::host {
namespace {

using Rows = std::vector<std::vector<std::u16string>>;

Rows SplitTemplate(const std::u16string& cells) {
  Rows rows(1);
  rows.back().emplace_back();
  for (const char16_t c : cells) {
    if (c == u';') {
      rows.emplace_back();
      rows.back().emplace_back();
    } else if (c == u'|') {
      rows.back().emplace_back();
    } else {
      rows.back().back() += c;
    }
  }
  return rows;
}

class Table final : public IKyObject, public IKyTable {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyTable) {
      *out = static_cast<IKyTable*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyTable; }

  int LoadTemplate(ULONGLONG templateId) override {
    Record("IKyTable::LoadTemplate", {ArgHex(templateId)});
    const auto& templates = GetState().tableTemplates;
    const auto found = templates.find(templateId);
    if (found == templates.end())
      return 0;
    m_rows = SplitTemplate(found->second);
    m_columns = 0;
    for (const auto& row : m_rows)
      m_columns = std::max(m_columns, row.size());
    for (auto& row : m_rows)
      row.resize(m_columns);
    return 1;
  }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() override { return static_cast<int>(m_columns); }
  HRESULT GetCellText(int row, int column, KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    *text = KyrStringW();
    if (!Inside(row, column))
      return E_INVALIDARG;
    *text = KyrStringW(Cell(row, column).c_str());
    return S_OK;
  }
  HRESULT FindNextText(const WCHAR* text, int afterRow, int afterColumn, int* row, int* column) override {
    Record("IKyTable::FindNextText", {ArgText(text), ArgInt(afterRow), ArgInt(afterColumn)});
    if (!row || !column)
      return E_POINTER;
    *row = -1;
    *column = -1;
    const std::u16string wanted = text ? std::u16string(text) : std::u16string();
    // The cell after the given one in row order; (-1, -1) and anything before the table start at
    // the first cell.
    long long at =
        afterRow < 0 ? 0 : static_cast<long long>(afterRow) * static_cast<long long>(m_columns) + afterColumn + 1;
    if (at < 0)
      at = 0;
    const long long cells = static_cast<long long>(m_rows.size()) * static_cast<long long>(m_columns);
    for (; at < cells; ++at) {
      const int r = static_cast<int>(at / static_cast<long long>(m_columns));
      const int c = static_cast<int>(at % static_cast<long long>(m_columns));
      if (Cell(r, c).compare(0, wanted.size(), wanted) == 0) {
        *row = r;
        *column = c;
        return S_OK;
      }
    }
    return S_FALSE;
  }

private:
  bool Inside(int row, int column) const {
    return row >= 0 && column >= 0 && static_cast<size_t>(row) < m_rows.size() &&
           static_cast<size_t>(column) < m_columns;
  }
  const std::u16string& Cell(int row, int column) const {
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }

  Rows m_rows;
  size_t m_columns = 0;
};

} // namespace

HRESULT CreateTable(IKyObject** out) {
  Table* table = new Table;
  *out = table; // null when the allocator had no memory
  return table ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host

namespace kytyp {

void SetTableTemplate(ULONGLONG nodeId, const std::u16string& cells) {
  host::GetState().tableTemplates[nodeId] = cells;
}

} // namespace kytyp
