// Any text as a kyhost session script: words, quoted texts, values of every type, hex bytes,
// points, GUIDs, answers and calc values. Every input ends in a clean run (exit code 0) or in a
// script error (exit code 2) reported as "FILE:LINE: message".
//
// No plug-in is loaded and no file is touched: lines whose action loads a module or opens or
// saves a document are left out (as comments) before the script runs. The test calculator is
// registered as a host class, so "calc new" finds one.

#include "CalculatorActions.h"
#include "Frame/CogwiseModule.h"
#include "Session.h"
#include "TestCalculator.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kyhost_script {

namespace {

constexpr const char* kName = "fuzz.kys";

// The line without the actions that reach outside the process, found as the session finds a
// line's action: the first word after the blanks.
std::string WithoutOutsideActions(std::string_view text) {
  std::string script;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t\r\n");
    const std::string_view rest = first == std::string_view::npos ? std::string_view() : line.substr(first);
    const std::string_view verb = rest.substr(0, rest.find_first_of(" \t\r\n"));
    if (verb == "load" || verb == "doc-open" || verb == "doc-save")
      script += '#';
    else
      script.append(line);
    if (end < text.size())
      script += '\n';
    start = end + 1;
  }
  return script;
}

// "kyhost.kys:12: ..." with a line number of the script.
bool IsScriptError(const std::string& message, size_t lines) {
  const std::string prefix = std::string(kName) + ':';
  if (message.rfind(prefix, 0) != 0)
    return false;
  size_t i = prefix.size();
  size_t line = 0;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9' && line <= lines)
    line = line * 10 + static_cast<size_t>(message[i++] - '0');
  return line >= 1 && line <= lines && message.compare(i, 2, ": ") == 0 && message.back() == '\n';
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kyhost_script, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size > 1 << 16)
    return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The session drops a leading byte-order mark before it reads the first line's action, so
  // the filter does too: "\xEF\xBB\xBFload NAME" is a load like any other.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    text.remove_prefix(3);
  const std::string script = WithoutOutsideActions(text);
  const size_t lines = static_cast<size_t>(std::count(script.begin(), script.end(), '\n')) + 1;

  kywin::ResetAll();
  kytyp::ResetHost();
  gCogwiseModule = ::GetModuleHandleW(nullptr);
  gpKyObjManager->registerClass(IID_ITestGearCalc, CTestGearCalc::CreateInstance, nullptr, -1, nullptr, 0);

  std::ostringstream out;
  std::ostringstream errors;
  std::streambuf* const cerr = std::cerr.rdbuf(errors.rdbuf());
  int code = 0;
  {
    kyhost::Session session(out);
    code = session.RunText(script, kName);
  }
  kyhost::ReleaseCalculator();
  std::cerr.rdbuf(cerr);
  // The host database's tables as the host keeps them: column names none or one a column.
  for (const kytyp::DbTableImage& table : kytyp::DbTables())
    if (!table.columnNames.empty() && table.columnNames.size() != static_cast<size_t>(table.columns))
      std::abort();

  if (code == 0 ? !errors.str().empty() : code != 2 || !IsScriptError(errors.str(), lines))
    std::abort();
  return 0;
}

} // namespace fuzz_kyhost_script
