// The stand-in host's drawing tables, for tests: a table entity made with the column
// widths and scale a test wants, and what the plug-in did to it. Its calls are recorded
// with the host's other calls (KyTypHost.h). Not for plug-in code.
#pragma once

#include <string>
#include <vector>

#include <KyGePoint3d.h>
#include <KyTableEntity.h>
#include <KyTypApi.h>

namespace kytyp {

// A new table with those column widths and that scale, at the origin, with one
// reference for the caller. It answers the width 0 for a column it does not have.
KYTYP_API IKyTableEntity* NewTableEntity(const std::vector<double>& columnWidths, double scale);

// Where the table stands and how often it was redrawn. A table that NewTableEntity did
// not make, or that is gone, answers the origin and 0.
KYTYP_API KyGePoint3d TablePosition(const IKyTableEntity* table);
KYTYP_API int TableRefreshCount(const IKyTableEntity* table);

// A table template of the host's database under that node id (replacing one of the same id), as
// the table object's LoadTemplate copies it: rows split at ';', cells at '|' ("$A|$B;$REPEAT" is
// two rows, the second of one cell; the table is as wide as its widest row).
KYTYP_API void SetTableTemplate(ULONGLONG nodeId, const std::u16string& cells);

} // namespace kytyp
