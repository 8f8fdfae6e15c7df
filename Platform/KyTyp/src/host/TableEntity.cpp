// The host's drawing table as an entity: column widths, scale, insertion point, redraw.
#include "HostState.h"

#include <KyTableHost.h>

#include <algorithm>

namespace kytyp::host {
namespace {

// Keeps drawing tables that callers hold as IKyTableEntity: widths and scale are fixed at
// construction, while setPosition and refresh change the state kept for later inspection. The
// interface calls note themselves with Record before they check or answer anything. A table enters
// the list of live tables when built and leaves it when destroyed, and the control functions at
// the end look a pointer up there before they read from it.
class TableEntity;

// The tables alive now, so that the control functions accept any pointer safely. Never
// destroyed: a plug-in may give back its last table reference while the process ends.
std::vector<TableEntity*>& LiveTables() {
  static auto* tables = new std::vector<TableEntity*>;
  return *tables;
}

class TableEntity final : public Counted<IKyTableEntity, &IID_IKyTableEntity> {
public:
  TableEntity(const std::vector<double>& widths, double scale) : m_widths(widths), m_scale(scale) {
    // The list holds a plain pointer and takes no reference, so being listed does not keep a table
    // alive.
    LiveTables().push_back(this);
  }

  HRESULT refresh() override {
    Record("IKyEntityRecord::refresh", {});
    ++m_refreshes;
    return S_OK;
  }
  HRESULT getDocumentId(kyrWorkID* id) override {
    Record("IKyEntityRecord::getDocumentId", {});
    if (!id)
      return E_POINTER;
    *id = kyrWorkID(); // these tables never join a document
    return S_OK;
  }
  int getDraftingStandard() override {
    Record("IKyEntityRecord::getDraftingStandard", {});
    return GetState().setup.currentStandard;
  }
  int getColumnCount() override {
    Record("IKyTableEntity::getColumnCount", {});
    return static_cast<int>(m_widths.size());
  }
  double getColumnWidth(int column) override {
    Record("IKyTableEntity::getColumnWidth", {ArgInt(column)});
    // The sign is tested before the cast, since -1 as size_t would be a huge index. With two
    // widths, columns 0 and 1 answer their width, and -1 or 2 answer 0.0.
    return column >= 0 && static_cast<size_t>(column) < m_widths.size() ? m_widths[static_cast<size_t>(column)] : 0.0;
  }
  double getScale() override {
    Record("IKyTableEntity::getScale", {});
    return m_scale;
  }
  HRESULT setPosition(int reserved, const KyGePoint3d& point) override {
    Record("IKyTableEntity::setPosition",
           {ArgInt(reserved), ArgDouble(point.x) + u"," + ArgDouble(point.y) + u"," + ArgDouble(point.z)});
    m_position = point;
    return S_OK;
  }

  // Public for the control functions below, which read both fields through FindTable.
  KyGePoint3d m_position;
  int m_refreshes = 0;

private:
  ~TableEntity() {
    auto& tables = LiveTables();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
  }

  std::vector<double> m_widths;
  double m_scale;
};

// Compares addresses and never dereferences the argument, so a null or released pointer is a valid
// question. The cast matters: the interface part of a table need not share the address of the
// whole object.
const TableEntity* FindTable(const IKyTableEntity* table) {
  for (const TableEntity* live : LiveTables())
    if (static_cast<const IKyTableEntity*>(live) == table)
      return live;
  return nullptr;
}

} // namespace
} // namespace kytyp::host

namespace kytyp {

IKyTableEntity* NewTableEntity(const std::vector<double>& columnWidths, double scale) {
  return new host::TableEntity(columnWidths, scale);
}

KyGePoint3d TablePosition(const IKyTableEntity* table) {
  const host::TableEntity* found = host::FindTable(table);
  return found ? found->m_position : KyGePoint3d();
}

int TableRefreshCount(const IKyTableEntity* table) {
  // An unknown table answers 0, the same as one that was never refreshed.
  const host::TableEntity* found = host::FindTable(table);
  return found ? found->m_refreshes : 0;
}

} // namespace kytyp
