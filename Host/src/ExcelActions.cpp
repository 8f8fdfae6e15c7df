/*
 * Carries out the excel script commands by turning their text into calls on the kyexcel library
 * and printing a short result. ExcelAction takes the first word as the verb and leaves the rest of
 * the line to that verb's branch; input a branch can't use ends as a ScriptError. The open
 * workbook and the test controls live in kyexcel, so one command sees what an earlier one left
 * there. SetFormFolders stands apart: it gives the host its template paths and registers the
 * application.
 */
#include "ExcelActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <KyTypHost.h>
#include <kyexcel/excel.h>

#include <sstream>

namespace kyhost {

const char* const kExcelUsage =
    "excel save PATH | excel print | excel creatable 0|1 | excel fail DISPID N | excel reset";
const char* const kExcelSummary =
    "save or print the workbook left open in the spreadsheet application; make it uncreatable or a member fail";

void SetFormFolders() {
  const std::string folder = KY_FORMS_DIR;
  const std::pair<int, const char*> forms[] = {
      {33, "/Simple.xlsx"}, {34, "/Form5.xlsx"}, {35, "/GroupB.xlsx"}, {101, "/Plaz.xlsx"}};
  // The file names bring their own leading slash, so id 33 becomes KY_FORMS_DIR followed by
  // /Simple.xlsx.
  for (const auto& [id, file] : forms) {
    const std::string path = folder + file;
    kytyp::SetFolderPath(id, std::u16string(path.begin(), path.end()));
  }
  kyexcel::RegisterApplication();
}

void ExcelAction(std::ostream& out, const std::string& args) {
  std::istringstream in(args);
  std::string verb;
  in >> verb;
  std::string rest;
  // Takes the remainder as one string, so a path keeps its inner spaces and "fail 12 3" leaves "12
  // 3".
  std::getline(in >> std::ws, rest);
  if (verb == "save") {
    const std::string path = script::Path(rest, "excel save", "PATH");
    const auto book = kyexcel::OpenWorkbook();
    if (!book)
      throw ScriptError("no workbook is open");
    // Keep is reached only after a successful save; a failed one throws first, and the target is
    // destroyed without it.
    script::SaveTarget target(path);
    target.Make();
    std::string error;
    if (!kyexcel::SaveWorkbook(*book, path, &error))
      throw ScriptError("the workbook was not saved: " + error);
    target.Keep();
    out << "excel: saved " << book->sheets.size() << " sheet(s)\n";
  } else if (verb == "print") {
    // Unlike save, print treats a missing workbook as a normal answer.
    const auto book = kyexcel::OpenWorkbook();
    if (!book) {
      out << "excel: no workbook\n";
      return;
    }
    out << kyexcel::PrintWorkbook(*book) << "visible " << kyexcel::ApplicationVisible() << '\n';
  } else if (verb == "creatable") {
    if (rest != "0" && rest != "1")
      throw ScriptError("excel creatable needs 0 or 1");
    kyexcel::SetCreatable(rest == "1");
    out << "excel: creatable " << rest << '\n';
  } else if (verb == "fail") {
    std::istringstream numbers(rest);
    int member = 0, nth = 0;
    // N counts from 1, so 1 makes the member's next call fail; 0 and negative numbers are refused.
    if (!(numbers >> member >> nth) || nth < 1)
      throw ScriptError("excel fail needs DISPID and N (1 or more)");
    kyexcel::FailMember(member, nth);
    out << "excel: member " << member << " fails on call " << nth << " from now\n";
  } else if (verb == "reset") {
    kyexcel::ResetApplication();
    out << "excel: reset\n";
  } else {
    throw ScriptError(std::string("excel needs an action: ") + kExcelUsage);
  }
}

} // namespace kyhost
