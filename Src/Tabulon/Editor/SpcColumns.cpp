/*
 * Translates between a specification's style and the columns of the grid that shows it.
 * BuildColumns reads the style's field order and widths, takes default looks from GetColumnInfo
 * and fills the rows again; SaveColumnWidths carries the widths back by matching captions to field
 * names. Both use the same per-dialog index, so leader mode and the other modes keep separate
 * widths. Apart from these, IsWholeNumberText checks typed numbers without touching grid or
 * record.
 */
#include "Editor/SpcColumns.h"

#include "Editor/SpcGridValues.h"

#include "Editor/SpecificationTable.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <ISpecificationStyle.h>

namespace {

constexpr UINT IDS_SPECIAL_SYMBOL = 57753;
constexpr UINT IDS_HIDE_COLUMN = 57754;
constexpr UINT IDS_COUNT_FOR_LEADER = 28;

struct FieldLook {
  int id;
  short image;
  int width;
};
// A field not listed here keeps image -2 and the width GetColumnInfo derives from its type, such
// as 50 for a number.
constexpr FieldLook kFieldLooks[] = {
    {0, 10, 85}, {1, 2, 30},  {2, 3, 30},   {3, 4, 30},    {4, 5, 160},   {5, 6, 240},  {6, 7, 50},   {7, 8, 60},
    {8, 9, 90},  {9, 19, 25}, {10, -2, 35}, {11, -2, 100}, {12, 20, 150}, {14, 21, 25}, {25, 26, 24},
};

// Which of the style's per-dialog values the grid uses: the position editor's in leader mode.
int WhichDialog(CSpecificationTable* table) { return table->GetMode() == SPC_GRID_LEADER ? 0 : 1; }

} // namespace

bool GetColumnInfo(CSpecification* specification, int fieldId, ColumnDescriptor* out) {
  if (!specification || !out)
    return false;
  int type = 0;
  if (!specification->GetFieldType(fieldId, &type))
    return false;
  KyrStringW name;
  specification->GetFieldName(&name, fieldId);
  CString caption = static_cast<const WCHAR*>(name);
  // With its terminator, the cut caption fits the 256-character buffer in which SaveColumnWidths
  // reads column names back.
  if (caption.GetLength() > 255)
    caption = caption.Left(255);
  out->strCaption = caption;
  out->nImage = -2;
  out->nWidth = type == KYRVT_INT || type == KYRVT_DOUBLE ? 50
                : type == KYRVT_BOOL                      ? 25
                : type == KYRVT_STRING                    ? 80
                                                          : 10;
  out->pEditor = nullptr;
  for (const FieldLook& look : kFieldLooks)
    if (look.id == fieldId) {
      out->nImage = look.image;
      out->nWidth = look.width;
    }
  return true;
}

// Answers 0 without a specification, leaving the grid untouched, and also without a style, when
// the fixed leading columns are already in place.
int BuildColumns(CSpecificationTable* table) {
  CSpecification* specification = table ? table->GetSpecification() : nullptr;
  if (!specification)
    return 0;
  const bool leader = table->GetMode() == SPC_GRID_LEADER;
  const int which = WhichDialog(table);
  // The grid's per-column editors go with their columns, so the columns are laid out afresh; the
  // fixed leading ones come back as they were.
  table->RemoveHeader();
  table->AddColumn(16, spc_grid::Loaded(IDS_SPECIAL_SYMBOL), 32, nullptr, 0);
  if (leader)
    table->AddColumn(21, spc_grid::Loaded(IDS_HIDE_COLUMN), 24, table->BoolEditor(), SPC_COLUMN_HIDE);
  ISpecificationStyle* style = specification->GetStyle();
  if (!style)
    return 0;
  for (int i = 0, n = style->GetFieldCount(); i < n; ++i) {
    const int id = style->GetFieldId(i);
    // Two widths are at work: a GetFieldWidth of 0 leaves the column out, while GetFieldWidth2
    // holds the stored width. A negative stored width means the default, so field 5 with -1 stored
    // becomes 240 wide.
    if (!style->GetFieldWidth(id, which))
      continue;
    ColumnDescriptor look;
    if (!GetColumnInfo(specification, id, &look))
      continue;
    const int stored = style->GetFieldWidth2(id, which);
    const int width = stored >= 0 ? stored : look.nWidth;
    // In this mode the count field is spread over one column per performance, told apart by its
    // index added to the column key. Performances numbered 0, 1 and 12 get the captions "00", "01"
    // and "12". With no performances, the field falls through to an ordinary single column.
    if (table->GetMode() == SPC_GRID_GROUP_B && id == SPC_FIELD_COUNT && style->GetPerformanceCount() > 0) {
      for (int p = 0, count = style->GetPerformanceCount(); p < count; ++p) {
        StylePerformance performance{};
        style->GetPerformance(p, &performance);
        CString caption;
        caption.Format(u"%i", performance.nNumber);
        if (caption.GetLength() == 1)
          caption.Insert(0, u'0');
        table->AddColumn(p == 0 ? 7 : -555, caption, width, table->GeneralEditor(),
                         SPC_COLUMN_PERFORMANCE_COUNT + static_cast<unsigned long>(p));
      }
      continue;
    }
    table->AddColumn(look.nImage, look.strCaption, width, table->GeneralEditor(), static_cast<unsigned long>(id));
  }
  style->release();
  if (leader)
    table->AddColumn(-1, spc_grid::Loaded(IDS_COUNT_FOR_LEADER), 50, table->GeneralEditor(), SPC_COLUMN_LEADER_COUNT);
  // Removing the header took the cell texts with the columns, so existing rows are filled again
  // once the last column is in place.
  for (int row = 0, rows = table->GetItemCount(); row < rows; ++row)
    table->FillRow(row);
  return 1;
}

void SaveColumnWidths(CSpecificationTable* table) {
  CSpecification* specification = table ? table->GetSpecification() : nullptr;
  if (!specification)
    return;
  ISpecificationStyle* style = specification->GetStyle();
  if (!style)
    return;
  const int which = WhichDialog(table);
  for (int c = 0, n = table->CountColumns(); c < n; ++c) {
    WCHAR name[256] = {};
    table->GetColumnName(c, name, 256);
    // A column whose caption matches no field name, as a fixed one may, has no width to store and
    // is skipped.
    const int id = specification->FindFieldByName(name);
    if (id < 0)
      continue;
    style->SetFieldWidth2(id, which, table->GetColumnWidth(c));
  }
  style->release();
}

bool IsWholeNumberText(const WCHAR* text, bool real) {
  if (!text)
    return false;
  auto blank = [](WCHAR c) { return c == u' ' || c == u'\t'; };
  auto digit = [](WCHAR c) { return c >= u'0' && c <= u'9'; };
  const WCHAR* at = text;
  while (blank(*at))
    ++at;
  if (*at == u'-' || *at == u'+')
    ++at;
  // Digits are counted across the separator, so for a real ",5" and "5," both pass while "," alone
  // does not. " -1,5e3 " passes as a real; as a whole number it stops at the comma and is refused
  // by the end check.
  int digits = 0;
  while (digit(*at)) {
    ++at;
    ++digits;
  }
  if (real && (*at == u'.' || *at == u',')) {
    ++at;
    while (digit(*at)) {
      ++at;
      ++digits;
    }
  }
  // Checked before the exponent, so that "e5" is not taken for a number.
  if (!digits)
    return false;
  if (real && (*at == u'e' || *at == u'E')) {
    ++at;
    if (*at == u'-' || *at == u'+')
      ++at;
    if (!digit(*at))
      return false;
    while (digit(*at))
      ++at;
  }
  while (blank(*at))
    ++at;
  if (*at != 0)
    return false;
  // It must also read as a value the record holds: a number past the type's range is refused by
  // the write, which would leave the cell's hand-set marks behind for a value never stored.
  CString typed(text);
  // The separator is changed in a copy, because the check accepts a comma where the conversion is
  // given a point.
  if (real)
    typed.Replace(u',', u'.');
  KYRVariant value;
  return value.FromString(real ? KYRVT_DOUBLE : KYRVT_INT, typed);
}
