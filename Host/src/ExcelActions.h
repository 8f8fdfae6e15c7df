// kyhost's spreadsheet actions: what the user does with the workbook an export leaves open in
// the spreadsheet application, and the test controls of that application.
//
//   excel save PATH          saves the open workbook as .xlsx
//   excel print              prints the open workbook's model
//   excel creatable 0|1      whether the application can be started
//   excel fail DISPID N      the member fails on its N-th call from now
//   excel reset              forgets the application and clears the controls
#pragma once

#include <ostream>
#include <string>

namespace kyhost {

extern const char* const kExcelUsage;
extern const char* const kExcelSummary;
void ExcelAction(std::ostream& out, const std::string& args);
// Host folder paths 33, 34, 35 and 101: the specification form templates.
void SetFormFolders();

} // namespace kyhost
