// The merges of a sheet by row.
#pragma once

#include <kyexcel/excel.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace kyexcel {

// The merges of a sheet by row, for telling quickly whether a cell lies under one.
class MergeIndex {
public:
  explicit MergeIndex(const Sheet& sheet) {
    for (const Merge& m : sheet.merges) {
      if (static_cast<long long>(m.lastRow - m.firstRow) > 4096)
        m_tall.push_back(&m);
      else
        for (int r = m.firstRow; r <= m.lastRow; ++r)
          m_rows[r].push_back(&m);
    }
  }
  // A cell inside a merge that is not the merge's first cell.
  bool Hidden(int row, int column) const {
    const Merge* m = Find(row, column);
    return m && (m->firstRow != row || m->firstColumn != column);
  }
  const Merge* Find(int row, int column) const {
    const auto it = m_rows.find(row);
    if (it != m_rows.end())
      for (const Merge* m : it->second)
        if (m->Holds(row, column))
          return m;
    for (const Merge* m : m_tall)
      if (m->Holds(row, column))
        return m;
    return nullptr;
  }

private:
  std::unordered_map<int, std::vector<const Merge*>> m_rows;
  std::vector<const Merge*> m_tall;
};

} // namespace kyexcel
