// Tables of the host database's nodes: a node that has one answers IDBElement, whose
// getTable gives the IDBTable the plug-ins read and write. The rows live here, not in the
// table objects, so every object on a node sees the same rows at once.
#include "HostState.h"

#include <KyDbTypes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace kytyp::host {
namespace {

// Both AddDbTable and SetDbTables refuse a table with fewer than one or more than this many
// columns.
constexpr int kMaxColumns = 1000;

// Injected failures of one operation: after `after` successful calls the next `count` fail.
struct Failure {
  int after = 0;
  int count = 0;
  // Called once per operation that would otherwise succeed. With after = 2 and count = 1 the first
  // two calls return false, the third returns true and the fourth returns false again. The after
  // counter runs down only while count is above zero.
  bool Trip() {
    if (count <= 0)
      return false;
    if (after > 0) {
      --after;
      return false;
    }
    --count;
    return true;
  }
};

// Every row in image.rows has exactly image.columns cells; insertRow, AddDbTableRow and
// SetDbTables keep it so, and Inside relies on it. The column names are either absent or one per
// column.
struct Table {
  DbTableImage image;
  Failure insert, erase, write;
  // image.columnNames: the names the size table reads the columns by; none: the node has no
  // size table.
};

std::map<ULONGLONG, Table>& Tables() {
  static auto* tables = new std::map<ULONGLONG, Table>();
  return *tables;
}

// The pointer stays good when other tables are added, since a std::map does not move its entries,
// but not after ResetDbTables or SetDbTables. The table objects therefore keep the id and look the
// table up on each call.
Table* FindTable(ULONGLONG id) {
  auto& tables = Tables();
  const auto it = tables.find(id);
  return it == tables.end() ? nullptr : &it->second;
}

// The column of that name in the table of that id; -1 when there is none.
int ColumnOf(ULONGLONG id, std::u16string_view name) {
  const Table* t = FindTable(id);
  if (!t)
    return -1;
  // Of two columns with the same name the first one wins. A found position is also a valid cell
  // index in each row, because there are as many names as columns.
  const auto named = std::find(t->image.columnNames.begin(), t->image.columnNames.end(), name);
  return named == t->image.columnNames.end() ? -1 : static_cast<int>(named - t->image.columnNames.begin());
}

// Checks the column against the table's column count, not the row's own size, so a row of another
// length would break the cell reads that follow this check.
bool Inside(const Table& t, int row, int column) {
  return row >= 0 && static_cast<size_t>(row) < t.image.rows.size() && column >= 0 && column < t.image.columns;
}

// The browser's node of that id, made with the name when there is none.
std::u16string NodeName(ULONGLONG id, std::u16string_view name) {
  const DbId dbId = DbIdFromBits(id);
  // An existing node keeps its name: a table added as "B" on a node already called "A" is named
  // "A". Callers must store the returned name, not the one they passed.
  for (const auto& [nodeName, nodeId] : GetState().browserNodes)
    if (nodeId == dbId)
      return nodeName;
  GetState().browserNodes.emplace_back(std::u16string(name), dbId);
  return std::u16string(name);
}

// Holds only the id of its table. When the table goes, isValid turns false and reads give zeros or
// empty text; a table made later under the same id is picked up by objects already open.
class DbTableObject final : public Counted<IDBTable, &IID_IDBTable> {
public:
  explicit DbTableObject(ULONGLONG id) : m_id(id) {}

  bool isValid() override {
    Record("IDBTable::isValid", {ArgHex(m_id)});
    return FindTable(m_id) != nullptr;
  }
  HRESULT prepare(int a, int b, int c) override {
    Record("IDBTable::prepare", {ArgInt(a), ArgInt(b), ArgInt(c)});
    return FindTable(m_id) ? S_OK : E_FAIL;
  }
  // Reads are not recorded: a list of a few thousand rows would bury every other call.
  int getRowCount() override {
    const Table* t = FindTable(m_id);
    return t ? static_cast<int>(t->image.rows.size()) : 0;
  }
  double getNumber(int row, int column) override {
    const Table* t = FindTable(m_id);
    if (!t || !Inside(*t, row, column))
      return 0.0;
    const DbCell& cell = t->image.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    return cell.isText ? 0.0 : cell.number;
  }
  const WCHAR* getText(int row, int column) override {
    const Table* t = FindTable(m_id);
    if (!t || !Inside(*t, row, column))
      return u"";
    const DbCell& cell = t->image.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    // The pointer leads into the stored cell, so it lasts only until that cell is written or the
    // rows change; a caller that needs the text longer must copy it.
    return cell.isText ? cell.text.c_str() : u"";
  }
  HRESULT setCell(int row, int column, double number, const WCHAR* text) override {
    Record("IDBTable::setCell", {ArgInt(row), ArgInt(column), ArgDouble(number), ArgText(text)});
    Table* t = FindTable(m_id);
    if (!t || !Inside(*t, row, column))
      return E_INVALIDARG;
    // Tested after the range check, so a call with a bad row or column does not use up an injected
    // failure.
    if (t->write.Trip())
      return E_FAIL;
    DbCell& cell = t->image.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    // The text pointer alone decides the kind of cell: an empty string still makes a text cell,
    // and null makes a number cell. The other half is cleared so that no old value stays behind.
    cell.isText = text != nullptr;
    cell.number = text ? 0.0 : number;
    cell.text = text ? ToU16(text) : std::u16string();
    return S_OK;
  }
  int insertRow(int position) override {
    Record("IDBTable::insertRow", {ArgInt(position)});
    Table* t = FindTable(m_id);
    // Rows can only be appended: any position but -1 is refused, and refused before Trip so that
    // it does not count as an attempt.
    if (!t || position != -1 || t->insert.Trip())
      return -1;
    // Adds a row of default cells, one per column. In a table of three rows the new row gets index
    // 3, which is returned.
    t->image.rows.emplace_back(static_cast<size_t>(t->image.columns));
    return static_cast<int>(t->image.rows.size()) - 1;
  }
  bool deleteRow(int row) override {
    Record("IDBTable::deleteRow", {ArgInt(row)});
    Table* t = FindTable(m_id);
    if (!t || row < 0 || static_cast<size_t>(row) >= t->image.rows.size() || t->erase.Trip())
      return false;
    // The rows below move up by one, so a caller deleting several rows by index should go from the
    // last to the first.
    t->image.rows.erase(t->image.rows.begin() + row);
    return true;
  }
  void close() override { Record("IDBTable::close", {ArgHex(m_id)}); }
  int findColumn(const WCHAR* name) override { return name ? ColumnOf(m_id, name) : -1; }

private:
  ULONGLONG m_id;
};

// The table read by column names, over the same rows.
class DbSizeTableObject final : public Counted<IKyDbTable, &IID_IKyDbTable> {
public:
  explicit DbSizeTableObject(ULONGLONG id) : m_id(id) {}

  int getRowCount() override {
    const Table* t = FindTable(m_id);
    return t ? static_cast<int>(t->image.rows.size()) : 0;
  }
  int findColumn(const WCHAR* name) override { return name ? ColumnOf(m_id, name) : -1; }
  double getValue(int row, int column) override {
    const Table* t = FindTable(m_id);
    if (!t || !Inside(*t, row, column))
      return 0.0;
    const DbCell& cell = t->image.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    return cell.isText ? 0.0 : cell.number;
  }

private:
  ULONGLONG m_id;
};

// A browser node with a table: a database node that is also a database element.
class TableNode final : public IKyDbNode, public IDBElement {
public:
  TableNode(std::u16string name, ULONGLONG id) : m_name(std::move(name)), m_id(id) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // Both bases derive from IUnknown, so IUnknown must be answered through the same base each
    // time; COM compares that pointer to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IKyDbNode)
      *out = static_cast<IKyDbNode*>(this);
    else if (iid == IID_IDBElement)
      *out = static_cast<IDBElement*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }

  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    // The element's current name comes first; the name given when the node was opened serves a
    // node that has a table but no element.
    const DbElementImage* element = FindDbElement(m_id);
    *name = element ? element->name.c_str() : m_name.c_str();
    return S_OK;
  }
  HRESULT getId(DbId* id) override {
    if (!id)
      return E_POINTER;
    *id = DbIdFromBits(m_id);
    return S_OK;
  }
  IDBTable* getTable(int a, int b, int c) override {
    Record("IDBElement::getTable", {ArgInt(a), ArgInt(b), ArgInt(c)});
    // The three arguments are recorded but select nothing: every combination gives the node's one
    // table, or null when it has none.
    return FindTable(m_id) ? new DbTableObject(m_id) : nullptr;
  }
  IKyDbTable* getSizeTable() override {
    Record("IDBElement::getSizeTable", {ArgHex(m_id)});
    const Table* t = FindTable(m_id);
    return t && !t->image.columnNames.empty() ? new DbSizeTableObject(m_id) : nullptr;
  }
  HRESULT getText(KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    const DbElementImage* element = FindDbElement(m_id);
    *text = element ? element->text.c_str() : u"";
    return S_OK;
  }
  HRESULT getImage(CxImage* image) override {
    if (!image)
      return E_POINTER;
    const DbElementImage* element = FindDbElement(m_id);
    if (element)
      image->Create(element->pictureWidth, element->pictureHeight);
    else
      image->Destroy();
    return S_OK;
  }
  IKyDbItemList* getChildren() override {
    Record("IDBElement::getChildren", {ArgHex(m_id)});
    // Null for a node that is not an element, such as one with only a table; an element without
    // items gives an empty list instead.
    return OpenDbItems(m_id);
  }
  // A node that is no longer an element (removed since it was opened) has no stamp.
  HRESULT getStamp(ULONGLONG* stamp) override {
    if (!stamp)
      return E_POINTER;
    const DbElementImage* element = FindDbElement(m_id);
    *stamp = element ? element->stamp : 0;
    // A node with a table but no element succeeds with stamp 0; only a node with neither fails.
    return element || FindTable(m_id) ? S_OK : E_FAIL;
  }

private:
  // Private, so that the object can only go through Release; it starts with one reference, which
  // belongs to whoever opened it.
  ~TableNode() = default;
  std::u16string m_name;
  ULONGLONG m_id;
  ULONG m_refs = 1;
};

} // namespace

// An element without a table also gets a node, whose getTable then returns null.
// ElementList::getAt opens its elements here, and IdInUse counts an id as taken when this finds a
// node.
IKyDbNode* OpenDbTableNode(const DbId& id) {
  if (const Table* t = FindTable(id.AsBits()))
    return new TableNode(t->image.name, id.AsBits());
  if (const DbElementImage* element = FindDbElement(id.AsBits()))
    return new TableNode(element->name, id.AsBits());
  return nullptr;
}

// Drops the injected failures along with the rows. Browser nodes that NodeName added are left in
// place.
void ResetDbTables() { Tables().clear(); }

TableRowMatch FindDbTableRow(ULONGLONG id, const std::u16string& name, double value,
                             std::vector<std::pair<std::u16string, DbCell>>& cells) {
  cells.clear();
  const int column = ColumnOf(id, name);
  if (column < 0)
    return TableRowMatch::NoColumn;
  // Needs no null check: ColumnOf has just found a column, so the table exists.
  const Table* t = FindTable(id);
  const size_t c = static_cast<size_t>(column);
  for (const std::vector<DbCell>& row : t->image.rows) {
    const DbCell& cell = row[c];
    // Text cells never match. For a value of 10, a cell of 10.00005 matches and one of 10.001 does
    // not; writing the test as a negated <= also rejects NaN. The first matching row wins.
    if (cell.isText || !(std::fabs(cell.number - value) <= 1e-4))
      continue;
    // Columns with an empty name are left out, so the position in cells may differ from the column
    // index.
    for (size_t k = 0; k < t->image.columnNames.size(); ++k)
      if (!t->image.columnNames[k].empty())
        cells.emplace_back(t->image.columnNames[k], row[k]);
    return TableRowMatch::Row;
  }
  return TableRowMatch::NoRow;
}

} // namespace kytyp::host

namespace kytyp {

using namespace host;

bool AddDbTable(ULONGLONG id, int columns, std::u16string_view name) {
  if (columns < 1 || columns > kMaxColumns || FindTable(id))
    return false;
  // The entry is created only after all checks, since operator[] would otherwise leave an empty
  // table behind a refused call.
  Table& t = Tables()[id];
  t.image.id = id;
  t.image.name = NodeName(id, name);
  t.image.columns = columns;
  return true;
}

bool AddDbTableRow(ULONGLONG id, const std::vector<DbCell>& row) {
  Table* t = FindTable(id);
  if (!t || row.size() != static_cast<size_t>(t->image.columns))
    return false;
  t->image.rows.push_back(row);
  return true;
}

bool SetDbTableColumns(ULONGLONG id, const std::vector<std::u16string>& names) {
  Table* t = FindTable(id);
  // An empty list is refused too, as a table has at least one column, so names once set can be
  // replaced here but not taken away.
  if (!t || names.size() != static_cast<size_t>(t->image.columns))
    return false;
  t->image.columnNames = names;
  return true;
}

std::optional<DbTableImage> DbTable(ULONGLONG id) {
  const Table* t = FindTable(id);
  return t ? std::optional<DbTableImage>(t->image) : std::nullopt;
}

std::optional<int> DbTableColumns(ULONGLONG id) {
  const Table* t = FindTable(id);
  return t ? std::optional<int>(t->image.columns) : std::nullopt;
}

std::vector<DbTableImage> DbTables() {
  std::vector<DbTableImage> images;
  // Tables come out in ascending order of id, whatever order they were added in.
  for (const auto& [id, t] : Tables())
    images.push_back(t.image);
  return images;
}

bool SetDbTables(const std::vector<DbTableImage>& tables) {
  // Everything is built and checked aside, so a bad image leaves the present tables and browser
  // nodes untouched. The new tables start without injected failures.
  std::map<ULONGLONG, Table> made;
  for (const DbTableImage& image : tables) {
    if (image.columns < 1 || image.columns > kMaxColumns || made.count(image.id))
      return false;
    for (const auto& row : image.rows)
      if (row.size() != static_cast<size_t>(image.columns))
        return false;
    if (!image.columnNames.empty() && image.columnNames.size() != static_cast<size_t>(image.columns))
      return false;
    made[image.id].image = image;
  }
  Tables() = std::move(made);
  // Runs only once the whole set is accepted, because NodeName may add browser nodes.
  for (auto& [id, t] : Tables())
    t.image.name = NodeName(id, t.image.name);
  return true;
}

bool FailDbTable(ULONGLONG id, DbTableOp op, int count, int after) {
  Table* t = FindTable(id);
  if (!t)
    return false;
  Failure& f = op == DbTableOp::Insert ? t->insert : op == DbTableOp::Delete ? t->erase : t->write;
  // Replaces the earlier setting instead of adding to it; a count of zero or less turns the
  // failures off.
  f.count = count < 0 ? 0 : count;
  f.after = after < 0 ? 0 : after;
  return true;
}

} // namespace kytyp
