/*
 * Runs the script commands that add, print, edit, move, erase and draw objects of the active
 * document, many of them aimed at position leaders, and also sets object states and adds project
 * tree nodes. The commands that name an object resolve their first word through ObjectId, check
 * the word count, then act through the entity, a kytyp call or an export of Tabulon. Property,
 * grip and move changes are followed by a notification, so the host's sinks hear of them. Bad
 * input and missing objects end as a ScriptError, while a result code from the entity is printed
 * as part of the output.
 */
#include "LeaderActions.h"

#include "ScriptReader.h"
#include "SpcActions.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KyDrawTarget.h>
#include <KyEntity.h>
#include <KyGeVector3d.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <KyrStream.h>
#include <KyGeMatrix3d.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <vector>

namespace kyhost {

namespace {

using script::Word;

// {00000001-0012-AAAA-AAAA-050B00000000}: the position leader's class.
constexpr CLSID kLeaderClass = {0x00000001, 0x0012, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

std::string Text(double v) { return script::NumberText(v); }
std::string Point(const KyGePoint3d& p) { return "(" + Text(p.x) + ", " + Text(p.y) + ", " + Text(p.z) + ")"; }
// The sub-id follows the guid after a slash, so two ids that share a guid still print differently.
std::string Id(const kyrWorkID& id) {
  return kyrIsNullWorkID(id) ? std::string("null")
                             : kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)) + "/" + std::to_string(id.subId);
}
std::string Value(const KYRVariant& value) { return kywin::Utf16ToUtf8(kytyp::ArgVariant(value)); }

// A braced id, or #N: the N-th position leader of the active document (from 1), for a leader the
// host gave a new id (one placed by a command).
kyrWorkID ObjectId(const std::vector<Word>& words, const char* action) {
  if (words.empty())
    throw ScriptError(std::string(action) + " needs an object id");
  if (!kytyp::ActiveDocument())
    throw ScriptError(std::string(action) + " needs an open document");
  const std::string& text = words[0].text;
  if (!text.empty() && text[0] == '#') {
    // The leaders are numbered in the order the query returns them, counted from 1: #2 gives
    // ids[1]. Without an object manager the array stays empty, so any number is refused below just
    // like one past the end.
    ObjectQuery query;
    query.m_classIds.Add(kLeaderClass);
    kyrWorkIDArray ids;
    if (gpKyObjManager)
      gpKyObjManager->queryObjects(query, ids);
    const int n = script::Int32(text.substr(1), "leader number");
    if (n < 1 || n > ids.GetSize())
      throw ScriptError("the document has no position leader " + text);
    return ids[n - 1];
  }
  // A braced id is only parsed here. Whether the document holds such an object is for the caller
  // to find out, which lets leader-new pass an id that is not in use yet.
  return kyrWorkID(script::Guid(text, "object id"));
}

// The entity of the active document with that id, with a reference.
MComQIPtr<IKyEntity, &IID_IKyEntity> EntityOf(const kyrWorkID& id, const std::string& text) {
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || gpKyObjManager->getObject(object, id) != S_OK || !object)
    throw ScriptError("the document has no object " + text);
  // Asks the object for its entity interface. The host's own objects may lack it, and the pointer
  // then stays empty, which is reported apart from a missing object.
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity(object.GetInterfacePtr());
  if (!entity)
    throw ScriptError(text + " is no plug-in entity");
  return entity;
}

// The fields of a stream, each on a line, chunks indented; reads each field by trying the
// stream's reads, which refuse a field of another kind without moving.
void DumpFields(std::ostream& out, IKyrStream* s, const std::string& indent, int depth) {
  while (!s->isEnd()) {
    WORD major = 0, minor = 0;
    LONG n = 0;
    double d = 0;
    KyGePoint3d p;
    BYTE b = 0;
    KyrStringW text;
    kyrWorkID id;
    GUID guid{};
    KYRVariant value;
    // Chunks are opened at depths 0 to 7. At depth 8 this read is no longer tried, the other reads
    // refuse the chunk, and it prints as an unreadable field, which bounds the recursion on deeply
    // nested data. The inner call runs until isEnd holds within the open chunk, and endReadChunk
    // must follow it before the next field at this level is read.
    if (depth < 8 && s->readChunk(&major, &minor, nullptr) == S_OK) {
      out << indent << "chunk " << major << '.' << minor << '\n';
      DumpFields(out, s, indent + "  ", depth + 1);
      s->endReadChunk();
    } else if (s->readInt(&n) == S_OK) {
      out << indent << "int " << n << '\n';
    } else if (s->readDouble(&d) == S_OK) {
      out << indent << "double " << Text(d) << '\n';
    } else if (s->readPoint(&p) == S_OK) {
      out << indent << "point " << Point(p) << '\n';
    } else if (s->readByte(&b) == S_OK) {
      out << indent << "byte " << int(b) << '\n';
    } else if (s->readKyrString(&text) == S_OK) {
      out << indent << "text " << kywin::Utf16ToUtf8(kytyp::ArgText(text)) << '\n';
    } else if (s->readWorkId(&id) == S_OK) {
      out << indent << "id " << Id(id) << '\n';
    } else if (s->readObjectId(&id) == S_OK) {
      out << indent << "reference " << Id(id) << '\n';
    } else if (s->readGuid(&guid) == S_OK) {
      out << indent << "guid " << kywin::Utf16ToUtf8(kytyp::ArgGuid(guid)) << '\n';
    } else if (s->readVariant(&value) == S_OK) {
      out << indent << "value " << Value(value) << '\n';
    } else if (s->readByteArray(&value) == S_OK) {
      out << indent << "bytes " << value.GetCount() << '\n';
    } else {
      // No read has moved the stream, so going on would try the same field forever. Within a chunk
      // the return only leaves that chunk: the outer call closes it and goes on with the field
      // after it.
      out << indent << "(unreadable field)\n";
      return;
    }
  }
}

// A module that is not loaded and a missing export end in the same error, so callers get a usable
// address or an exception. They cast it to a PFN type, which must match the signature of the
// export, as the compiler cannot check that.
FARPROC TabulonExport(HMODULE tabulon, const char* name) {
  FARPROC proc = tabulon ? GetProcAddress(tabulon, name) : nullptr;
  if (!proc)
    throw ScriptError(std::string("leader needs the loaded Tabulon with its export ") + name);
  return proc;
}

} // namespace

void LeaderNew(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "leader-new");
  if (words.size() != 1)
    throw ScriptError("leader-new needs ID");
  // A null id back means nothing was added. The appended event is raised after this check, so
  // sinks that look the object up on hearing it find it in the document.
  if (kyrIsNullWorkID(kytyp::AddPluginObject(id, kLeaderClass)))
    throw ScriptError("no leader was added (is Tabulon loaded, is " + words[0].text + " taken?)");
  kytyp::RaiseObjectAppended(id);
  out << "leader: added " << words[0].text << '\n';
}

void LeaderPrint(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "leader-print");
  if (words.size() != 1)
    throw ScriptError("leader-print needs ID");
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity = EntityOf(id, words[0].text);
  // The image is what the entity stores of itself: class, layer, scale, parameters and stream. The
  // properties and grips further down are asked of the live entity instead, so the print shows
  // both sides and a difference between them can be seen.
  const std::optional<kytyp::EntityImage> image = kytyp::ObjectImage(id);
  if (!image)
    throw ScriptError(words[0].text + " cannot store itself");
  out << "entity " << kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)) << " class "
      << kywin::Utf16ToUtf8(kytyp::ArgGuid(image->classId)) << '\n';
  out << "  layer " << kywin::Utf16ToUtf8(kytyp::ArgText(image->layer.c_str())) << ", scale "
      << Text(image->drawingScale) << '\n';
  for (const auto& [param, value] : image->entityParams)
    out << "  parameter " << param << ": " << Value(value) << '\n';
  KyrArray<KyrStringW, const WCHAR*> names;
  entity->getPropertyNames(names, nullptr);
  for (int i = 0; i < names.GetSize(); ++i) {
    KYRVariant value;
    // A property that cannot be read prints its result code in parentheses in place of a value,
    // and the listing goes on with the next name.
    const HRESULT hr = entity->GetProperty(names[i], value);
    out << "  property " << kywin::Utf16ToUtf8(std::u16string(names[i])) << " = "
        << (hr == S_OK ? Value(value) : "(" + kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr))) + ")") << '\n';
  }
  KyrArray<KyGePoint3d, const KyGePoint3d&> grips;
  entity->getGripPoints(grips, false);
  out << "  grips";
  for (int i = 0; i < grips.GetSize(); ++i)
    out << ' ' << Point(grips[i]);
  out << '\n';
  IKyrStream* stream = nullptr;
  // The image's bytes are put into a fresh stream so that DumpFields can read them field by field.
  // If no stream can be made, the data section is left out and the rest of the print stands. The
  // pointer is a raw one, hence the Release at the end.
  if (SUCCEEDED(kyrCreateStream(&stream, 0)) && stream) {
    kytyp::StreamSetBytes(stream, image->stream.data(), image->stream.size());
    out << "  data\n";
    DumpFields(out, stream, "    ", 0);
    stream->Release();
  }
}

// The second word picks the branch, and each branch checks its own word count. The entity is
// fetched before that, so an id that is no plug-in entity is refused even for link, attach, owner
// and paste, which hand just the id to a Tabulon export.
void LeaderAction(std::ostream& out, const std::string& args, HMODULE tabulon) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "leader");
  if (words.size() < 2)
    throw ScriptError(std::string("usage: ") + kLeaderUsage);
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity = EntityOf(id, words[0].text);
  const std::string& what = words[1].text;
  if (what == "prop") {
    if (words.size() != 4)
      throw ScriptError("leader ID prop needs NAME VALUE");
    // The value is read from the unsplit args by word index, counted from 0: the id, prop, the
    // name, then the value at 3.
    const KYRVariant value = script::Value(args, 3);
    const HRESULT hr = entity->SetProperty(kywin::Utf8ToUtf16(words[2].text).c_str(), value);
    kytyp::RaiseObjectModified(id, false);
    out << "leader: prop " << words[2].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr)))
        << '\n';
  } else if (what == "grip") {
    if (words.size() != 4)
      throw ScriptError("leader ID grip needs I DX,DY");
    KyrIntArray indices;
    indices.Add(script::Int32(words[2].text, "grip index"));
    // Equal first and last comma positions mean at most one comma, so a flat offset gets a zero z:
    // "5,2" becomes "5,2,0", while "5,2,1" stays as it is.
    const std::string offset = words[3].text + (words[3].text.find(',') == words[3].text.rfind(',') ? ",0" : "");
    const KyGePoint3d d = script::Point(offset, "offset");
    const HRESULT hr = entity->moveGripPointsAt(indices, KyGeVector3d(d.x, d.y, d.z));
    kytyp::RaiseObjectModified(id, false);
    out << "leader: grip " << words[2].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr)))
        << '\n';
  } else if (what == "link") {
    if (words.size() != 3 || (words[2].text != "1" && words[2].text != "0"))
      throw ScriptError("leader ID link needs 1 or 0");
    // The specification comes from an earlier spc command, so a script has to run that one first.
    // The pointer is checked here because the export is handed it directly.
    ISpcBase* specification = HeldSpecification();
    if (!specification)
      throw ScriptError("leader ID link needs a held specification: spc doc or spc entity first");
    auto link = reinterpret_cast<PFN_LeaderLinkToSpecification>(TabulonExport(tabulon, "LeaderLinkToSpecification"));
    out << "leader: link " << words[2].text << " -> " << link(id, specification, words[2].text == "1" ? 1 : 0) << '\n';
  } else if (what == "attach") {
    if (words.size() != 3)
      throw ScriptError("leader ID attach needs OBJ");
    const kyrWorkID object(script::Guid(words[2].text, "object id"));
    auto attach = reinterpret_cast<PFN_LeaderAttachToObject>(TabulonExport(tabulon, "LeaderAttachToObject"));
    out << "leader: attach " << words[2].text << " -> " << attach(id, object) << '\n';
  } else if (what == "owner") {
    if (words.size() != 3)
      throw ScriptError("leader ID owner needs an entity (#N or {ID}) or null");
    // The word null passes a default-made id in place of an owner. A #N goes to
    // SpecificationEntityId and not to ObjectId, so it must not be read as a leader number.
    const kyrWorkID owner = words[2].text == "null" ? kyrWorkID() : SpecificationEntityId(words[2].text);
    auto set = reinterpret_cast<PFN_LeaderSetOwner>(TabulonExport(tabulon, "LeaderSetOwner"));
    out << "leader: owner " << words[2].text << " -> " << set(id, owner) << '\n';
  } else if (what == "edit") {
    if (words.size() != 3)
      throw ScriptError("leader ID edit needs FLAGS");
    const HRESULT hr = entity->EditInteractive(script::Int32(words[2].text, "edit flags"));
    out << "leader: edit " << words[2].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr)))
        << '\n';
  } else if (what == "paste") {
    if (words.size() != 2)
      throw ScriptError("leader ID paste takes nothing more");
    auto pasted = reinterpret_cast<PFN_LeaderPasted>(TabulonExport(tabulon, "LeaderPasted"));
    out << "leader: paste -> " << pasted(id) << '\n';
  } else {
    throw ScriptError(std::string("usage: ") + kLeaderUsage);
  }
}

void ObjectMove(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "object-move");
  if (words.size() != 2)
    throw ScriptError("object-move needs ID DX,DY");
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || gpKyObjManager->getObject(object, id) != S_OK || !object)
    throw ScriptError("the document has no object " + words[0].text);
  // As with a grip, an offset with a single comma gets ",0" added for z.
  const std::string offset = words[1].text + (words[1].text.find(',') == words[1].text.rfind(',') ? ",0" : "");
  const KyGePoint3d d = script::Point(offset, "offset");
  // A plug-in entity moves itself; the host's own objects keep no position here.
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity(object.GetInterfacePtr());
  // Stays S_OK for an object that is no entity: nothing is moved, yet the notifications below
  // still go out and the command reports success. They follow the transform so that listeners who
  // read the entity find it in its new place.
  HRESULT hr = S_OK;
  if (entity)
    hr = entity->transformBy(KyGeMatrix3d::translation(KyGeVector3d(d.x, d.y, d.z)));
  kytyp::NotifyObjectEvent(id, 1);
  kytyp::RaiseObjectModified(id, false);
  out << "object-move " << words[0].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr))) << '\n';
}

void ObjectErase(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "object-erase");
  if (words.size() != 1)
    throw ScriptError("object-erase needs ID");
  // The sinks hear that the object leaves (its state without 0x10), then of its erasure.
  kytyp::RaiseObjectModified(id, true);
  {
    // The object must still be in the document here, as the erased event is given the object
    // itself and not its id. The inner block lets go of this reference before EraseObjectNotifying
    // runs, so the command does not keep the object alive through its own erasure.
    MObjPtr<IKyObject> object;
    if (gpKyObjManager)
      gpKyObjManager->getObject(object, id);
    kytyp::RaiseObjectErased(object);
  }
  if (!kytyp::EraseObjectNotifying(id))
    throw ScriptError("the document has no object " + words[0].text);
  out << "object-erase " << words[0].text << '\n';
}

void PrjNodeAction(const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  // The path is one word and the rest come in pairs of name and value, so a valid count is odd.
  if (words.empty() || words.size() % 2 != 1)
    throw ScriptError(std::string("usage: ") + kPrjNodeUsage);
  const std::optional<kyrWorkID> document = kytyp::ActiveDocument();
  if (!document)
    throw ScriptError("prj-node needs an open document");
  std::vector<std::pair<std::u16string, int>> path;
  const std::string& text = words[0].text;
  // Splits the path at slashes into names with a child number, 1 when none is given: "A/B:2" gives
  // (A, 1) and (B, 2). The bound includes text.size() so that a trailing slash yields one more,
  // empty step, which is refused below like "A//B". The min turns a slash not found into the end
  // of the text.
  for (size_t at = 0; at <= text.size();) {
    const size_t slash = std::min(text.find('/', at), text.size());
    std::string step = text.substr(at, slash - at);
    int number = 1;
    // The first colon ends the name and what follows must be a number, so a node name cannot hold
    // a colon itself.
    if (const size_t colon = step.find(':'); colon != std::string::npos) {
      number = script::Int32(step.substr(colon + 1), "child number");
      step.resize(colon);
    }
    if (step.empty() || number < 1)
      throw ScriptError("'" + text + "' is no project tree path");
    path.emplace_back(kywin::Utf8ToUtf16(step), number);
    at = slash + 1;
  }
  kyrWorkID object;
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  for (size_t i = 1; i + 1 < words.size(); i += 2) {
    // The name object is reserved: its value is the id the node stands for and does not become a
    // property. Given twice, the last one counts. Other names are kept in the order written,
    // repeats included.
    if (words[i].text == "object")
      object = kyrWorkID(script::Guid(words[i + 1].text, "object id"));
    else
      properties.emplace_back(kywin::Utf8ToUtf16(words[i].text), script::Value(args, i + 1));
  }
  if (!kytyp::AddProjectNode(*document, path, object, properties))
    throw ScriptError("cannot add project node '" + text + "'");
}

void ObjectStateAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "object-state");
  if (words.size() != 2)
    throw ScriptError(std::string("usage: ") + kObjectStateUsage);
  const std::vector<BYTE> bytes =
      script::Hex(words[1].text.rfind("0x", 0) == 0 ? words[1].text.substr(2) : words[1].text);
  // Four bytes fill a DWORD; with a fifth, the shifts below would push the first one out
  // unnoticed.
  if (bytes.empty() || bytes.size() > 4)
    throw ScriptError("object-state needs up to 8 hexadecimal digits");
  DWORD state = 0;
  // The first byte ends up highest: 0x0110 gives the bytes 01 and 10, and the state goes from 0 to
  // 0x01 to 0x0110.
  for (BYTE b : bytes)
    state = (state << 8) | b;
  if (!kytyp::SetObjectState(id, state))
    throw ScriptError("the document has no object " + words[0].text);
  out << "object-state " << words[0].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(state)) << '\n';
}

void DrawEntity(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "draw");
  if (words.size() != 1)
    throw ScriptError("draw needs ID");
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity = EntityOf(id, words[0].text);
  // Its numbers as kyhost prints every number it formats (12 significant digits, or --exact).
  IKyDrawTarget* target =
      kytyp::NewRecordingTarget({[](double v) { return script::NumberText(v); },
                                 [](double x, double y, double z) { return script::PointText(x, y, z); }});
  // A failing draw does not end the command: its code is printed, then whatever the target had
  // recorded up to that point. The lines are fetched from the target, so its Release has to come
  // after the loop.
  const HRESULT hr = entity->draw(target);
  out << "draw " << words[0].text << " -> " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<DWORD>(hr))) << '\n';
  for (const std::string& line : kytyp::RecordedLines(target))
    out << "  " << line << '\n';
  target->Release();
}

} // namespace kyhost
