// kyhost's object-list actions (ObjectInfoActions.h).

#include "ObjectInfoActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KySpcObjectInfo.h>
#include <KyrGeometry.h>

#include <ostream>

namespace kyhost {
namespace {

// Serves both for the OWNER word that selects a list and for the id a list reports. The word null
// gives a default-constructed id; other text has to parse as a GUID.
kyrWorkID OwnerId(const std::string& text) {
  if (text == "null")
    return kyrWorkID();
  return kyrWorkID(script::Guid(text, "owner id"));
}

} // namespace

// The words are OWNER, the action and its arguments. The minimum of three lets the branches read
// words[2] unchecked; a branch that needs a fixed place beyond it tests its own count.
void ObjInfo(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() < 3)
    throw ScriptError("objinfo needs OWNER and an action");
  // A reference, so the branches below write straight into the host's list and no store step
  // follows.
  kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(OwnerId(words[0].text));
  const std::string& verb = words[1].text;
  if (verb == "item") {
    const int index = script::Int32(words[2].text, "item number");
    // Tested before the casts to size_t, where a negative number would turn huge. The upper limit
    // bounds the growth below to 100001 items.
    if (index != -100 && (index < 0 || index > 100000))
      throw ScriptError("an item number is 0 to 100000, or -100 for the title block");
    kytyp::ObjectInfoAttributes* attributes = &list.titleBlock;
    if (index >= 0) {
      // Items count from 0: item 5 on an empty list makes six, with 0 to 4 left at their defaults.
      // The pointer is taken after the resize, which may move the items.
      if (static_cast<size_t>(index) >= list.items.size())
        list.items.resize(static_cast<size_t>(index) + 1);
      attributes = &list.items[static_cast<size_t>(index)].attributes;
    }
    for (size_t i = 3; i < words.size(); ++i) {
      const std::string& word = words[i].text;
      // Splits at the first equals sign, so the text may hold more of them: 3=a=b sets attribute 3
      // to a=b.
      const size_t equals = word.find('=');
      if (equals == std::string::npos)
        throw ScriptError("an attribute needs A=TEXT, not '" + word + "'");
      const int attribute = script::Int32(word.substr(0, equals), "attribute number");
      (*attributes)[attribute] = kywin::Utf8ToUtf16(word.substr(equals + 1));
    }
  } else if (verb == "partition") {
    if (words.size() != 5)
      throw ScriptError("objinfo OWNER partition N KIND \"TEXT\"");
    const int index = script::Int32(words[2].text, "item number");
    // The list does not grow here as it does for item; the item has to exist already.
    if (index < 0 || static_cast<size_t>(index) >= list.items.size())
      throw ScriptError("the list has no item " + words[2].text);
    list.items[static_cast<size_t>(index)].partitionKind = script::Int32(words[3].text, "partition kind");
    list.items[static_cast<size_t>(index)].partitionText = kywin::Utf8ToUtf16(words[4].text);
  } else if (verb == "performances") {
    list.performances = script::Int32(words[2].text, "performance count");
  } else if (verb == "path") {
    if (words.size() != 4)
      throw ScriptError("objinfo OWNER path OBJ \"PATH\"");
    // Appends, so a second path for the same object is added beside the first instead of replacing
    // it.
    list.filePaths.emplace_back(kyrWorkID(script::Guid(words[2].text, "object id")), kywin::Utf8ToUtf16(words[3].text));
  } else if (verb == "objects") {
    if (words.size() < 4)
      throw ScriptError("objinfo OWNER objects \"KEY\" ID...");
    // The ids are gathered before the list is touched, so a bad one throws without leaving a
    // half-filled entry.
    std::vector<kyrWorkID> ids;
    for (size_t i = 3; i < words.size(); ++i)
      ids.emplace_back(script::Guid(words[i].text, "object id"));
    list.keyObjects.emplace_back(kywin::Utf8ToUtf16(words[2].text), std::move(ids));
  } else if (verb == "owner") {
    // Sets the id the list reports, which may differ from the OWNER word that selected the list.
    list.ownerId = OwnerId(words[2].text);
  } else {
    throw ScriptError("unknown objinfo action '" + verb + "'");
  }
}

void ObjInfoPrint(std::ostream& out, const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() != 1)
    throw ScriptError("objinfo-print needs OWNER");
  // An owner without a list is an ordinary answer here, printed as none instead of thrown as an
  // error.
  const std::optional<kytyp::ObjectInfoList> list = kytyp::FindObjectInfo(OwnerId(words[0].text));
  if (!list) {
    out << "objinfo: none\n";
    return;
  }
  // The string object from kyrWorkIDToString lasts until the end of the statement, so the pointer
  // taken from it stays good during the conversion.
  out << "objinfo owner " << kywin::Utf16ToUtf8(kyrWorkIDToString(list->ownerId).operator const WCHAR*())
      << " performances " << list->performances << " updates " << list->updatesBegun << '/' << list->updatesEnded
      << '\n';
  // Prints the same numbers, from 0, that the item and partition actions take.
  for (size_t i = 0; i < list->items.size(); ++i) {
    const kytyp::ObjectInfoItem& item = list->items[i];
    out << "  item " << i << " partition " << item.partitionKind << " \"" << kywin::Utf16ToUtf8(item.partitionText)
        << "\"";
    for (const auto& [attribute, text] : item.attributes)
      out << ' ' << attribute << "=\"" << kywin::Utf16ToUtf8(text) << '"';
    out << '\n';
  }
  if (!list->titleBlock.empty()) {
    out << "  title block";
    for (const auto& [attribute, text] : list->titleBlock)
      out << ' ' << attribute << "=\"" << kywin::Utf16ToUtf8(text) << '"';
    out << '\n';
  }
  for (const auto& [key, ids] : list->keyObjects) {
    out << "  objects \"" << kywin::Utf16ToUtf8(key) << '"';
    for (const kyrWorkID& id : ids)
      out << ' ' << kywin::Utf16ToUtf8(kyrWorkIDToString(id).operator const WCHAR*());
    out << '\n';
  }
  for (const auto& [id, path] : list->filePaths)
    out << "  path " << kywin::Utf16ToUtf8(kyrWorkIDToString(id).operator const WCHAR*()) << " \""
        << kywin::Utf16ToUtf8(path) << "\"\n";
}

} // namespace kyhost
