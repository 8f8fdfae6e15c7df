// The PDM and document-tree actions (PdmActions.h).

#include "PdmActions.h"
#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KyPdmHost.h>

#include <vector>

namespace kyhost {

namespace {

// The match is exact and case-sensitive, and any other word throws with the action text in front,
// so the message names the subcommand the line was for.
bool Known(const script::Word& word, const char* action) {
  if (word.text == "known")
    return true;
  if (word.text == "unknown")
    return false;
  throw ScriptError(std::string(action) + " needs known or unknown");
}

} // namespace

void PdmAction(std::ostream& out, const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  const std::string verb = words.empty() ? std::string() : words[0].text;
  // Each verb is tested together with its word count, so a known verb with a missing or surplus
  // word also ends in the usage error below, as does an empty line, whose verb is an empty text.
  if (verb == "print" && words.size() == 1) {
    out << "pdm:\n";
    for (const std::string& line : kytyp::PdmLines())
      out << "  " << line << '\n';
  } else if (verb == "class" && words.size() == 2) {
    // Known runs before the setter is called, so a bad word leaves the class state as it was.
    kytyp::SetPdmClassKnown(kytyp::PdmClass::Gateway, Known(words[1], "pdm class"));
  } else if (verb == "file-class" && words.size() == 2) {
    kytyp::SetPdmClassKnown(kytyp::PdmClass::FileObject, Known(words[1], "pdm file-class"));
  } else if (verb == "fail" && words.size() == 3) {
    // The number is parsed before the call is made; a false return is reported as a call name that
    // cannot be made to fail.
    if (!kytyp::FailPdmCall(words[1].text, script::Int32(words[2].text, "call number")))
      throw ScriptError("pdm fail needs OpenDocument or AddItem");
  } else if (verb == "item" && words.size() == 5) {
    kytyp::AddPdmItem(kywin::Utf8ToUtf16(words[1].text), kywin::Utf8ToUtf16(words[2].text),
                      kywin::Utf8ToUtf16(words[3].text), kywin::Utf8ToUtf16(words[4].text));
  } else {
    throw ScriptError(std::string("usage: ") + kPdmUsage);
  }
}

void TreeAction(std::ostream& out, const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  const std::string verb = words.empty() ? std::string() : words[0].text;
  if (verb == "print" && words.size() == 1) {
    out << "tree:\n";
    for (const std::string& line : kytyp::DocTreeLines())
      out << "  " << line << '\n';
  } else if (verb == "class" && words.size() == 2) {
    kytyp::SetPdmClassKnown(kytyp::PdmClass::DocTree, Known(words[1], "tree class"));
  } else if ((verb == "lock" || verb == "unlock") && words.size() == 1) {
    // Only these two verbs reach this line, so comparing with lock alone yields the flag: true for
    // lock, false for unlock.
    kytyp::SetDocTreeLocked(verb == "lock");
  } else if (verb == "attribute" && words.size() == 2) {
    kytyp::AddDocTreeAttribute(kywin::Utf8ToUtf16(words[1].text));
  } else {
    throw ScriptError(std::string("usage: ") + kTreeUsage);
  }
}

} // namespace kyhost
