#include "RouteActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <KyTypHost.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace kyhost {

namespace {

using script::Word;

// A result code (signed, or unsigned as the 32-bit word) or a bool.
long AnswerValue(const std::string& text) {
  if (text == "true")
    return 1;
  if (text == "false")
    return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN ||
      value > static_cast<long long>(UINT32_MAX))
    throw ScriptError("bad assembly answer '" + text + "' (a result code, true or false)");
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

} // namespace

void AssemblyAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.empty())
    throw ScriptError(std::string("assembly needs ") + kAssemblyUsage);
  const std::string& verb = words[0].text;
  if ((verb == "on" || verb == "off") && words.size() == 1) {
    kytyp::Set3dSiteAvailable(verb == "on");
    return;
  }
  if (verb == "sketch" && words.size() == 2) {
    if (!kytyp::AddAssemblySketch(kyrWorkID(script::Guid(words[1].text, "sketch id"))))
      throw ScriptError("assembly sketch needs an open document");
    return;
  }
  if (verb == "answer" && (words.size() == 3 || words.size() == 4)) {
    const std::string& operation = words[1].text;
    if (!kytyp::IsAssemblyOperation(operation))
      throw ScriptError("the assembly has no operation '" + operation + "'");
    std::optional<kyrWorkID> object;
    if (words.size() == 4)
      object = kyrWorkID(script::Guid(words[2].text, "object id"));
    kytyp::SetAssemblyAnswer(operation, object, AnswerValue(words.back().text));
    return;
  }
  if (verb == "print" && words.size() == 1) {
    for (const std::u16string& line : kytyp::AssemblyLines())
      out << script::ToUtf8(line) << '\n';
    return;
  }
  throw ScriptError(std::string("assembly needs ") + kAssemblyUsage + ", not '" + args + "'");
}

void PreviewAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 1 || words[0].text != "print")
    throw ScriptError(std::string("preview needs ") + kPreviewUsage);
  for (const std::string& line : kytyp::PreviewLines())
    out << line << '\n';
}

} // namespace kyhost
