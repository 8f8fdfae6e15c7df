#include "GearTable/GearTableFrame.h"

#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearTable/GearTableInsert.h"
#include "Resources/resource.h"

#include <KyManagers.h>
#include <KyrGeometry.h>

namespace {

constexpr int kMainLines = 1;
constexpr int kThinLines = 2;
// Border sides.
constexpr int kLeft = 1;
constexpr int kTop = 2;
constexpr int kRight = 4;
constexpr int kBottom = 8;

} // namespace

bool CGearTableFrame::Create(HWND owner) {
  // A host without an object manager makes neither object: told as any missing table is.
  if (gpKyObjManager) {
    IKyObject* object = nullptr;
    gpKyObjManager->createObject(&object, CLSID_KyTable, 0);
    m_table = object;
    m_entity = object;
    if (object)
      object->Release();
    object = nullptr;
    gpKyObjManager->createObject(&object, CLSID_KyTextBuilder, 0);
    m_builder = object;
    if (object)
      object->Release();
  }
  if (m_table && m_builder)
    return true;
  // A missing table is told as a missing builder is: nothing could be built.
  m_table.Release();
  m_entity.Release();
  m_builder.Release();
  ::MessageBoxW(owner, LoadKyrString(IDS_TABLE_CREATION_ERROR), GearMessageCaption(), MB_OK);
  return false;
}

void CGearTableFrame::Lay(int rows) {
  const int code = m_entity ? m_entity->getDraftingStandard() : 0;
  m_mainB = gpKyStyleManager->getTableMetricB(kMainLines, code);
  m_thinB = gpKyStyleManager->getTableMetricB(kThinLines, code);
  m_mainA = gpKyStyleManager->getTableMetricA(kMainLines, code);
  m_thinA = gpKyStyleManager->getTableMetricA(kThinLines, code);
  m_table->setColumnCount(3);
  m_table->setRowCount(rows);
  for (int column = 0; column < 3; ++column)
    m_table->setColumnWidth(column, kGearTableColumnWidths[column]);
  const int count = m_table->getRowCount();
  for (int row = 0; row < count; ++row) {
    m_table->setRowHeight(row, kGearTableRowHeight);
    m_table->setCellAlignment(row, 0, 4);
    m_table->setCellAlignment(row, 1, 5);
    m_table->setCellAlignment(row, 2, 4);
    // The outer left and right edges are main lines, every inner line thin.
    m_table->setCellBorder(row, 0, kLeft, m_mainB, m_mainA);
    m_table->setCellBorder(row, 0, kTop | kRight | kBottom, m_thinB, m_thinA);
    m_table->setCellBorder(row, 1, kLeft | kTop | kRight | kBottom, m_thinB, m_thinA);
    m_table->setCellBorder(row, 2, kLeft | kTop | kBottom, m_thinB, m_thinA);
    m_table->setCellBorder(row, 2, kRight, m_mainB, m_mainA);
    for (int column = 0; column < 3; ++column) {
      m_table->setCellTextHeight(row, column, kGearTableTextHeight);
      KyrStringW style;
      gpKyStyleManager->selectTextStyle(&style, 1);
      m_table->setCellTextStyle(row, column, style);
      m_table->setCellTextMetric(row, column, m_thinA);
    }
  }
}

void CGearTableFrame::Row(int row, const WCHAR* caption, const WCHAR* symbol, const WCHAR* value) {
  m_table->setCellText(row, 0, caption);
  m_table->setCellText(row, 1, symbol);
  m_table->setCellText(row, 2, value);
}

void CGearTableFrame::MainLineOver(int row) {
  for (int column = 0; column < 3; ++column)
    m_table->setCellBorder(row, column, kTop, m_mainB, m_mainA);
}

void CGearTableFrame::MainLineUnder(int row) {
  for (int column = 0; column < 3; ++column)
    m_table->setCellBorder(row, column, kBottom, m_mainB, m_mainA);
}

KyrStringW CGearTableFrame::Indexed(const WCHAR* letter, const WCHAR* index) {
  m_builder->appendText(letter);
  m_builder->appendIndex(index);
  KyrStringW text;
  m_builder->getText(&text);
  return text;
}

KyrStringW CGearTableFrame::WithDeviations(const WCHAR* nominal, const WCHAR* upper, const WCHAR* lower) {
  KyrStringW first(nominal);
  first += u" ";
  m_builder->appendText(first);
  m_builder->appendDeviations(upper, lower, 0);
  KyrStringW text;
  m_builder->getText(&text);
  return text;
}

void CGearTableFrame::HandOver(IKyTable** holder) {
  if (holder) {
    if (*holder)
      (*holder)->Release();
    *holder = m_table;
    if (*holder)
      (*holder)->AddRef();
  }
  m_table.Release();
  m_entity.Release();
  m_builder.Release();
}

HRESULT InsertGearTable(IKyTable* table) {
  if (!table)
    return E_POINTER;
  // Without the host's object manager the table can be neither stored nor regenerated.
  if (!gpKyObjManager)
    return E_FAIL;
  MComQIPtr<IKyTableEntity, &IID_IKyTableEntity> entity(table);
  MComQIPtr<IKyObject, &IID_IKyObject> object(table);
  kyrWorkID stored;
  if (entity)
    entity->getDocumentId(&stored);
  if (object && kyrIsNullWorkID(stored)) {
    const HRESULT hr = gpKyObjManager->updateObject(object, 0);
    if (FAILED(hr))
      return hr;
  }
  // A host without a context gives no input, as one whose context makes none.
  IUnknown* made = nullptr;
  if (gpKyContext)
    gpKyContext->createInput(&made);
  MComQIPtr<IEntityMonitor, &IID_IEntityMonitor> input(made);
  if (made)
    made->Release();
  if (!input)
    return E_FAIL;

  CGearTableInsert monitor;
  monitor.setTable(table);
  const PickOptions options;
  input->setSink(&monitor, &options);
  kyrWorkIDArray ignored;
  if (object)
    ignored.SetAtGrow(ignored.GetSize(), object->getWorkId());
  input->setObjectIds(ignored);
  PickResult pick;
  const HRESULT hr = input->getInput(LoadKyrString(IDS_TABLE_PLACEMENT_PROMPT), 1, &pick, 0, nullptr);
  input->setSink(nullptr, nullptr);
  monitor.releaseTable();
  // A cancelled placement leaves the table in the drawing where the cursor last put it; the
  // user erases it like any other entity.
  if (hr != S_OK)
    return 0;
  // The picked point is not used: the monitor has put the table under the cursor already.
  if (object) {
    gpKyObjManager->regenerateObject(object->getWorkId());
    gpKyObjManager->regenerateAll();
  }
  return 1;
}
