// The specification actions (SpcActions.h).

#include "SpcActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/testing.h>
#include <kywin/utf8.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrSpcExports.h>
#include <KyrStream.h>
#include <ILinkedFileManager.h>
#include <KySpecNativeCodeUtilities.h>
#include <SpcEntityObject.h>
#include <VelmCtlTesting.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <optional>
#include <vector>

namespace kyhost {

namespace {

ISpcBase* gHeld = nullptr;
// The document the held specification belongs to (the active one when it was taken), whether it is
// that document's own (spc doc, spc existing) rather than an entity's, and why the last one held
// was let go without spc release.
kyrWorkID gHeldDocument;
bool gHeldIsDocuments = false;
std::string gHeldGone;

FARPROC Export(HMODULE tabulon, const char* name) {
  if (!tabulon)
    throw ScriptError("spc needs the loaded Tabulon");
  FARPROC proc = GetProcAddress(tabulon, name);
  if (!proc)
    throw ScriptError(std::string("Tabulon has no export ") + name);
  return proc;
}

ISpcBase& Held() {
  if (!gHeld)
    throw ScriptError("spc holds no specification" + (gHeldGone.empty() ? std::string() : " (" + gHeldGone + ")") +
                      ": spc doc or spc existing first");
  return *gHeld;
}

void Hold(std::ostream& out, ISpcBase* specification, bool documents) {
  ReleaseSpc();
  gHeld = specification;
  gHeldIsDocuments = documents;
  const std::optional<kyrWorkID> active = kytyp::ActiveDocument();
  gHeldDocument = active ? *active : kyrWorkID();
  out << "spc: " << (specification ? "a specification" : "none") << '\n';
}

constexpr const char* kExportKinds =
    "the kinds are 0 drawing table, 1 workbook, 2 PDM product, 3 dBASE file and 5 project tree";

// The system's text for an error code, without its line end; empty when it has none.
std::string SystemText(DWORD error) {
  WCHAR text[512] = {};
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   512, nullptr);
  std::string result = n ? kywin::Utf16ToUtf8(std::u16string(text, n)) : std::string();
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}

// Why an export that failed with no error code stopped, when a file dialog it showed was cancelled:
// the dialog's lines in the UI log since `logged` lines, each of which took one of the `queued` file
// answers while they lasted. Empty when no dialog was cancelled.
std::string CancelledFileDialog(size_t logged, size_t queued) {
  const std::vector<std::u16string> log = kywin::UiLog();
  std::string said;
  size_t dialogs = 0;
  for (size_t i = logged; i < log.size(); ++i) {
    const std::string line = kywin::Utf16ToUtf8(log[i], kywin::BadText::Keep);
    const bool refused = line.rfind("refused file dialog ", 0) == 0;
    if (!refused && line.rfind("file dialog ", 0) != 0)
      continue;
    ++dialogs;
    // "[refused ]file dialog KIND "TITLE": WHAT": the dialog's kind and title, then what it did.
    const size_t kindAt = line.find("file dialog ") + 12, titleAt = line.find(" \"", kindAt),
                 titleEnd = titleAt == std::string::npos ? std::string::npos : line.find("\": ", titleAt + 2);
    if (titleEnd == std::string::npos)
      continue;
    const std::string kind = line.substr(kindAt, titleAt - kindAt);
    const std::string title = line.substr(titleAt + 2, titleEnd - titleAt - 2);
    const std::string what = line.substr(titleEnd + 3);
    const std::string dialog = "the " + kind + " file dialog" + (title == kind ? "" : " \"" + title + "\"");
    if (refused && what.size() > 11 && what.compare(what.size() - 11, 11, "; cancelled") == 0)
      said = dialog + " was cancelled: the answer " + what.substr(0, what.size() - 11);
    else if (what == "cancelled")
      said = dialog + " was cancelled: " +
             (dialogs > queued ? std::string("no file answer was queued (answer file PATH queues one)")
                               : std::string("the answer queued was cancel (answer file cancel)"));
  }
  return said;
}

std::string Hex32(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::string Text(const KyrStringW& text) { return kywin::Utf16ToUtf8(std::u16string(static_cast<const WCHAR*>(text))); }

std::string VariantText(const KYRVariant& value) {
  return "type " + std::to_string(value.GetType()) + " \"" + Text(value.ToString()) + "\"";
}

// The Partition field: the specification turns what it is given into a partition id, -1 when the
// style has no such partition.
constexpr int kPartitionField = 0;

// The plug-in takes a partition its style lacks without a word: the record is left with partition
// -1, which the exports leave out. The user is told, unless -1 (or nothing) was asked for.
void NoteMissingPartition(std::ostream& out, int recordId, const KYRVariant& given) {
  if (given.IsEmpty() || (given.GetType() == KYRVT_INT && given.GetInt() == -1))
    return;
  IRecord* record = Held().GetRecord(recordId);
  KYRVariant stored;
  if (!record || !record->GetValue(kPartitionField, stored) || stored.GetType() != KYRVT_INT || stored.GetInt() != -1)
    return;
  const std::string asked = given.GetType() == KYRVT_INT      ? "at index " + std::to_string(given.GetInt())
                            : given.GetType() == KYRVT_STRING ? "named \"" + Text(given.ToString()) + "\""
                                                              : "for " + VariantText(given);
  out << "note: the style has no partition " << asked << ": record " << recordId
      << " now has partition -1, which the exports leave out\n";
}

// A value as typed, keeping its type: a whole number is an int, another number a double ("0.75"
// stays 0.75), "text" or a bare word a text, TYPE:TEXT of that type, empty none.
KYRVariant Value(const script::Word& word) { return script::WordValue(word); }

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string text;
  for (BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

int IntAt(const std::vector<BYTE>& bytes, size_t offset) {
  int value = 0;
  if (offset + sizeof(value) <= bytes.size())
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// Every value of a style in one order: name and numbers, fields with all eight values,
// partitions, partition numbering by id, performances, header items, export blocks (4 and 0 by
// field, the others in hex) and named data in hex.
void PrintStyle(std::ostream& out, ISpecificationStyle* style) {
  if (!style) {
    out << "style: none\n";
    return;
  }
  out << "style: \"" << Text(KyrStringW(style->GetName())) << "\", document type " << style->GetDocumentType()
      << ", numbering start " << style->GetNumberingStart() << ", auto sort " << style->GetAutoSortOnOpen() << ", flag "
      << int(style->GetStyleFlag()) << '\n';
  for (int i = 0; i < style->GetFieldCount(); ++i) {
    const int id = style->GetFieldId(i);
    KyrStringW name;
    style->GetFieldName(&name, id);
    int type = 0, flags = 0;
    style->GetFieldType(id, &type);
    style->GetFieldFlags(id, &flags);
    out << "  field " << id << " \"" << Text(name) << "\" type " << type << " flags " << flags << " shown "
        << style->GetFieldWidth(id, 1) << ' ' << style->GetFieldWidth(id, 0) << " widths "
        << style->GetFieldWidth2(id, 1) << ' ' << style->GetFieldWidth2(id, 0) << '\n';
  }
  std::vector<int> partitionIds;
  for (int i = 0; i < style->GetPartitionCount(); ++i) {
    const int id = style->GetPartitionId(i);
    partitionIds.push_back(id);
    KyrStringW text;
    style->GetPartitionText(&text, id);
    out << "  partition " << id << " \"" << Text(KyrStringW(style->GetPartitionName(id))) << "\" flags "
        << style->GetPartitionFlags(id) << " text \"" << Text(text) << "\"\n";
  }
  std::sort(partitionIds.begin(), partitionIds.end());
  for (int id : partitionIds) {
    PartitionNumbering numbering;
    if (style->GetPartitionNumbering(id, &numbering))
      out << "  numbering " << id << ": " << numbering.nContinuousCount << ' ' << numbering.nIncrease << ' '
          << numbering.nIncreaseAfter << '\n';
  }
  for (int i = 0; i < style->GetPerformanceCount(); ++i) {
    StylePerformance performance{};
    style->GetPerformance(i, &performance);
    out << "  performance " << performance.nNumber << " letter " << int(performance.chLetter) << '\n';
  }
  for (int i = 0; i < style->GetHeaderCount(); ++i) {
    StyleHeaderItem item;
    style->GetHeaderItem(i, &item);
    out << "  header " << item.nKey << " \"" << Text(item.strText) << "\"\n";
  }
  std::vector<int> kinds;
  for (KYRPOSITION position = style->GetFirstExportBlockPosition(); position;) {
    int kind = 0;
    style->GetNextExportBlock(position, &kind);
    kinds.push_back(kind);
  }
  std::sort(kinds.begin(), kinds.end());
  for (int kind : kinds) {
    std::vector<BYTE> bytes(4096);
    bytes.resize(static_cast<size_t>(std::max(0, style->GetExportBlock(kind, bytes.data(), 4096))));
    out << "  block " << kind << " (" << bytes.size() << " bytes)";
    if (kind == 4) {
      for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
        out << ' ' << offset << '=' << IntAt(bytes, offset);
    } else if (kind == 0 && bytes.size() >= 152) {
      ULONGLONG first = 0, next = 0;
      std::memcpy(&first, bytes.data(), 8);
      std::memcpy(&next, bytes.data() + 8, 8);
      char ids[64];
      std::snprintf(ids, sizeof ids, " 0=%llX 8=%llX", static_cast<unsigned long long>(first),
                    static_cast<unsigned long long>(next));
      out << ids;
      for (size_t offset = 16; offset <= 44; offset += 4)
        out << ' ' << offset << '=' << IntAt(bytes, offset);
      std::u16string font;
      for (size_t k = 0; k < 50; ++k) {
        char16_t c = 0;
        std::memcpy(&c, bytes.data() + 48 + 2 * k, 2);
        if (!c)
          break;
        font += c;
      }
      out << " 48=\"" << Text(KyrStringW(font.c_str())) << "\" 148=" << IntAt(bytes, 148);
    } else {
      out << ' ' << Hex(bytes);
    }
    out << '\n';
  }
  for (KYRPOSITION position = style->GetFirstNamedDataPosition(); position;) {
    WCHAR name[kStyleNamedDataNameChars] = {};
    style->GetNextNamedData(position, name);
    const int length = style->GetNamedData(name, nullptr, 0);
    std::vector<BYTE> bytes(static_cast<size_t>(std::max(0, length)));
    style->GetNamedData(name, bytes.data(), length);
    out << "  data \"" << Text(KyrStringW(name)) << "\" " << Hex(bytes) << '\n';
  }
}

void Print(std::ostream& out, ISpcBase& spc) {
  out << "spc: style " << Text(KyrStringW(spc.GetStyleName())) << ", document type " << spc.GetDocumentType()
      << (spc.Is3D() ? ", 3D" : "") << '\n';
  if (spc.HasProperties()) {
    LONG_PTR position = 1;
    while (position) {
      SpcProperty property;
      spc.NextProperty(position, property);
      out << "  property " << Text(property.strKey) << " = \"" << Text(property.strValue) << "\"\n";
    }
  }
  std::vector<int> ids;
  for (KYRPOSITION pos = spc.GetFirstRecordPosition(); pos;) {
    int id = -1;
    spc.GetNextRecordId(pos, id);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    out << "  record " << id << '\n';
    IRecord* record = spc.GetRecord(id);
    if (!record)
      continue;
    int field = -1;
    KYRVariant value;
    while (record->NextField(field, value))
      out << "    field " << field << ": " << VariantText(value) << '\n';
  }
  std::vector<std::pair<std::u16string, std::vector<BYTE>>> blobs;
  for (KYRPOSITION pos = spc.GetFirstNamedDataPosition(); pos;) {
    WCHAR name[256];
    spc.GetNextNamedData(pos, name);
    const int length = spc.GetNamedData(name, nullptr, 0);
    std::vector<BYTE> bytes(static_cast<size_t>(std::max(length, 0)));
    if (length > 0)
      spc.GetNamedData(name, bytes.data(), length);
    blobs.emplace_back(name, std::move(bytes));
  }
  std::sort(blobs.begin(), blobs.end());
  for (const auto& [name, bytes] : blobs)
    out << "  blob " << kywin::Utf16ToUtf8(name) << ": " << script::HexText(bytes) << '\n';
}

// ---- Specification entities ----

std::string IdText(const kyrWorkID& id) { return kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)); }

// The ids of the active document's specification entities, in the document's order.
kyrWorkIDArray EntityIds() {
  kyrWorkIDArray ids;
  if (!gpKyObjManager)
    throw ScriptError("the host has no object manager");
  ObjectQuery query;
  query.m_nKind = 24;
  query.m_classIds.Add(IID_IKySpecificationObject);
  gpKyObjManager->queryObjects(query, ids);
  return ids;
}

// An entity named by #N (the N-th of the document, from 1) or by its braced id.
kyrWorkID EntityId(const std::string& text) {
  const kyrWorkIDArray ids = EntityIds();
  if (!text.empty() && text[0] == '#') {
    const int n = script::Int32(text.substr(1), "entity number");
    if (n < 1 || n > ids.GetSize())
      throw ScriptError("the document has no specification entity " + text);
    return ids[n - 1];
  }
  const GUID guid = script::Guid(text, "entity id");
  for (int i = 0; i < ids.GetSize(); ++i)
    if (ids[i].id == guid)
      return ids[i];
  throw ScriptError("the document has no specification entity " + text);
}

// The entity with a reference, held for one action.
struct EntityRef {
  IKySpecificationObject* p = nullptr;
  explicit EntityRef(const kyrWorkID& id) {
    IKyObject* object = nullptr;
    if (gpKyObjManager->getObject(&object, id) == S_OK && object) {
      void* entity = nullptr;
      if (object->QueryInterface(IID_IKySpecificationObject, &entity) == S_OK)
        p = static_cast<IKySpecificationObject*>(entity);
    }
    if (object)
      object->Release();
    if (!p)
      throw ScriptError("object " + IdText(id) + " is no specification entity");
  }
  ~EntityRef() {
    if (p)
      p->Release();
  }
  EntityRef(const EntityRef&) = delete;
  EntityRef& operator=(const EntityRef&) = delete;
  IKySpecificationObject* operator->() const { return p; }
};

// The entity's specification as the specification interface. The class behind it derives from
// that interface first, so the two pointers are the same.
ISpcBase* SpecificationOf(IKySpecificationObject* entity) {
  return reinterpret_cast<ISpcBase*>(entity->GetSpecification());
}

// A format's braced id as a work id.
kyrWorkID EntityIdOrFormat(const std::string& text) { return kyrWorkID(script::Guid(text, "format id")); }

std::string EntityNumber(const kyrWorkID& id) {
  const kyrWorkIDArray ids = EntityIds();
  for (int i = 0; i < ids.GetSize(); ++i)
    if (ids[i] == id)
      return "#" + std::to_string(i + 1);
  return IdText(id);
}

} // namespace

ISpcBase* HeldSpecification() { return gHeld; }

kyrWorkID SpecificationEntityId(const std::string& text) { return EntityId(text); }

namespace {

// The test seam's folder (KYHOST_KEEP_SPECIFICATIONS), or null when the seam is off.
const char* KeptFolder() {
  const char* folder = std::getenv("KYHOST_KEEP_SPECIFICATIONS");
  return folder && *folder ? folder : nullptr;
}

// A specification as it saves itself, in hexadecimal; empty when it does not save.
std::string SavedHex(ISpcBase* specification) {
  IKyrStream* stream = nullptr;
  KyrStringW hex;
  const bool saved = specification && SUCCEEDED(kyrCreateStream(&stream, 0)) && stream &&
                     SUCCEEDED(specification->Save(stream)) && SUCCEEDED(stream->saveToText(&hex));
  if (stream)
    stream->Release();
  return saved ? Text(hex) : std::string();
}

// One file of the seam's folder, numbered in the order kept.
void WriteKept(const std::string& text) {
  static int kept = 0;
  std::ofstream(std::filesystem::path(KeptFolder()) / (std::to_string(++kept) + ".spc"), std::ios::binary) << text;
}

} // namespace

// Test seam: the specifications of a closing document, written to the folder that
// KYHOST_KEEP_SPECIFICATIONS names, one file a document, as the document and its entities hold
// them: each named data of the document ("named NAME BYTES", the name's UTF-8 bytes) and the
// specification of each specification entity ("entity {ID} BYTES", as the entity saves it), all in
// hexadecimal; ReleaseSpc keeps the specification the spc actions held ("held - BYTES"), stored or
// not. A test reads them back and checks each whole. The document must be the active one for its
// entities to be found. Nothing the session prints or keeps changes.
void KeepSpecifications(const kyrWorkID& document) {
  if (!KeptFolder() || !gpKyDocManager)
    return;
  IKyDocument* held = nullptr;
  if (gpKyDocManager->getDocumentById(document, &held) != S_OK || !held) {
    if (held)
      held->Release();
    return;
  }
  std::string text;
  KyrArray<KyrStringW, const WCHAR*> names;
  if (SUCCEEDED(held->getNamedDataNames(names, 1)))
    for (int i = 0; i < names.GetSize(); ++i) {
      const std::string name = kywin::Utf16ToUtf8(std::u16string(static_cast<const WCHAR*>(names[i])));
      const std::optional<std::vector<BYTE>> bytes = kytyp::NamedData(document, static_cast<const WCHAR*>(names[i]));
      if (bytes)
        text += "named " + script::HexText(std::vector<BYTE>(name.begin(), name.end())) + " " +
                script::HexText(*bytes) + "\n";
    }
  held->Release();
  const std::optional<kyrWorkID> active = kytyp::ActiveDocument();
  if (active && *active == document && gpKyObjManager) {
    const kyrWorkIDArray ids = EntityIds();
    for (int i = 0; i < ids.GetSize(); ++i)
      try {
        EntityRef entity(ids[i]);
        const std::string hex = SavedHex(SpecificationOf(entity.p));
        if (!hex.empty())
          text += "entity " + IdText(ids[i]) + " " + hex + "\n";
      } catch (const ScriptError&) {
        // no entity after all: the others are kept
      }
  }
  WriteKept(text);
}

void ReleaseSpcOf(const kyrWorkID& document) {
  if (gHeld && gHeldDocument == document) {
    ReleaseSpc();
    gHeldGone = "the one it held went with its document";
  }
}

void ReleaseSpc() {
  gHeldGone.clear();
  if (gHeld) {
    ISpcBase* held = gHeld;
    gHeld = nullptr;
    // The test seam keeps what the spc actions made of it, stored or not.
    if (KeptFolder()) {
      const std::string hex = SavedHex(held);
      if (!hex.empty())
        WriteKept("held - " + hex + "\n");
    }
    held->release();
  }
}

void EntityAction(std::ostream& out, const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() < 2)
    throw ScriptError(std::string("entity needs an entity and an action: ") + kEntityUsage);
  const kyrWorkID id = EntityId(words[0].text);
  EntityRef entity(id);
  const std::string& verb = words[1].text;
  const size_t n = words.size();
  auto flag = [&](size_t from, const char* name) {
    for (size_t i = from; i < n; ++i)
      if (words[i].text == name && !words[i].isText)
        return true;
    return false;
  };
  auto format = [&](const std::string& text) { return text == "null" ? kyrWorkID() : EntityIdOrFormat(text); };
  if (verb == "designation" || verb == "name" || verb == "format") {
    if (n < 3)
      throw ScriptError("entity ID " + verb + " needs TEXT [parent] [format]");
    const std::u16string text = kywin::Utf8ToUtf16(words[2].text);
    const bool parent = flag(3, "parent");
    const bool toFormat = flag(3, "format");
    if (verb == "designation")
      entity->SetDesignation(text.c_str(), parent, toFormat);
    else if (verb == "name")
      entity->SetName(text.c_str(), parent, toFormat);
    else
      entity->SetFormat(text.c_str(), parent, toFormat);
    out << "entity: " << verb << " set\n";
  } else if (verb == "main-format") {
    if (n < 3)
      throw ScriptError("entity ID main-format needs FID [sync]");
    out << "entity: main-format " << entity->SetMainFormatId(format(words[2].text), flag(3, "sync"), 0) << '\n';
  } else if (verb == "record-format") {
    if (n < 4)
      throw ScriptError("entity ID record-format needs REC FID [sync]");
    entity->SetRecordFormatId(script::Int32(words[2].text, "record id"), format(words[3].text), flag(4, "sync"));
    out << "entity: record-format set\n";
  } else if (verb == "field-changed") {
    if (n != 4)
      throw ScriptError("entity ID field-changed needs REC FIELD");
    const HRESULT hr = entity->OnRecordFieldChanged(script::Int32(words[2].text, "record id"),
                                                    script::Int32(words[3].text, "field id"), 0);
    out << "entity: field-changed " << Hex32(hr) << '\n';
  } else if (verb == "erase") {
    const HRESULT hr = entity->EraseWithLinked(flag(2, "children"));
    out << "entity: erase " << Hex32(hr) << '\n';
  } else if (verb == "update") {
    if (n != 3 || (words[2].text != "0" && words[2].text != "1"))
      throw ScriptError("entity ID update needs 1 or 0");
    out << "entity: update " << entity->UpdateFromDrawing(words[2].text == "1" ? 1 : 0) << '\n';
  } else {
    throw ScriptError("unknown entity action '" + verb + "'");
  }
}

void EntityPrint(std::ostream& out, const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() != 1)
    throw ScriptError("entity-print needs an entity (#N or {ID})");
  const kyrWorkID id = EntityId(words[0].text);
  EntityRef entity(id);
  kyrWorkID other;
  KyrStringW text;
  out << "entity " << EntityNumber(id) << (entity->IsActive() ? " (active)" : "") << '\n';
  entity->GetParentId(&other);
  out << "  parent " << (kyrIsNullWorkID(other) ? std::string("none") : EntityNumber(other)) << ", record "
      << entity->GetParentRecordId() << '\n';
  entity->GetDesignation(text);
  out << "  designation \"" << Text(text) << "\"\n";
  entity->GetName(text);
  out << "  name \"" << Text(text) << "\"\n";
  entity->GetFormat(text);
  out << "  format \"" << Text(text) << "\"\n";
  out << "  count " << entity->GetCount() << ", mass " << entity->GetMass() << '\n';
  entity->GetMainFormatId(other);
  out << "  main format " << (kyrIsNullWorkID(other) ? std::string("none") : IdText(other)) << '\n';
  ISpcBase* specification = SpecificationOf(entity.p);
  if (specification) {
    std::vector<std::pair<int, std::string>> formats;
    for (KYRPOSITION pos = specification->GetFirstRecordPosition(); pos;) {
      int record = -1;
      specification->GetNextRecordId(pos, record);
      entity->GetRecordFormatId(other, record);
      if (!kyrIsNullWorkID(other))
        formats.emplace_back(record, IdText(other));
    }
    std::sort(formats.begin(), formats.end());
    for (const auto& [record, format] : formats)
      out << "  record " << record << " format " << format << '\n';
    specification->release();
  }
}

namespace {

// A field of `spc set`: its id, or its key, the name texts, scripts and exports use for it (the
// specification answers it as the field's caption; `spc fields` lists both).
int FieldOf(const std::string& field) {
  if (!field.empty() && (std::isdigit(static_cast<unsigned char>(field[0])) || field[0] == '-'))
    return script::Int32(field, "field id");
  ISpcBase& spc = Held();
  const std::u16string wanted = kywin::Utf8ToUtf16(field);
  for (int i = 0; i < spc.GetFieldCount(); ++i) {
    const int id = spc.GetFieldId(i);
    KyrStringW key;
    spc.GetFieldCaption(&key, id);
    if (std::u16string(static_cast<const WCHAR*>(key)) == wanted)
      return id;
  }
  throw ScriptError("the style has no field with the key '" + field + "' (spc fields lists them)");
}

// The name of a value type, as values are written (int, double, string, ...).
std::string TypeName(int type) {
  static const struct {
    int type;
    const char* name;
  } kNames[] = {{KYRVT_EMPTY, "empty"},
                {KYRVT_INT, "int"},
                {KYRVT_INT64, "int64"},
                {KYRVT_DOUBLE, "double"},
                {KYRVT_BOOL, "bool"},
                {KYRVT_STRING, "string"},
                {KYRVT_WORKID, "id"},
                {KYRVT_INT_ARRAY, "ints"},
                {KYRVT_DOUBLE_ARRAY, "doubles"},
                {KYRVT_STRING_ARRAY, "strings"},
                {KYRVT_BYTE_ARRAY, "bytes"}};
  for (const auto& known : kNames)
    if (known.type == type)
      return known.name;
  return "type " + std::to_string(type);
}

// Whether a field of that type takes the value as it was typed, losing nothing: an int field
// takes whole numbers only, a double field any number; the Partition an index or a name (the
// specification turns either into the partition's id); the file field (bytes) also its path as
// a text, which is how the editor keeps it. Empty clears any field.
bool Fits(int fieldId, int fieldType, const KYRVariant& value) {
  const int type = value.GetType();
  if (value.IsEmpty())
    return true;
  if (fieldId == kPartitionField)
    return type == KYRVT_INT || type == KYRVT_STRING;
  switch (fieldType) {
  case KYRVT_DOUBLE: return type == KYRVT_DOUBLE || type == KYRVT_INT;
  case KYRVT_BYTE_ARRAY: return type == KYRVT_BYTE_ARRAY || type == KYRVT_STRING;
  default: return type == fieldType;
  }
}

void SpcDoc(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon) {
  const size_t n = words.size();
  if (n > 2 || (n == 2 && words[1].text != "3d"))
    throw ScriptError("spc doc takes only 3d");
  auto get = reinterpret_cast<PFN_KYR_GetDocSpecification>(Export(tabulon, "KYR_GetDocSpecification"));
  Hold(out, get(nullptr, n == 2), true);
}

void SpcExisting(std::ostream& out, const std::vector<script::Word>&, HMODULE tabulon) {
  auto get = reinterpret_cast<PFN_KYR_GetDocSpecificationWithoutCreate>(
      Export(tabulon, "KYR_GetDocSpecificationWithoutCreate"));
  Hold(out, get(nullptr), true);
}

void SpcErase(std::ostream& out, const std::vector<script::Word>&, HMODULE tabulon) {
  auto erase = reinterpret_cast<PFN_KYR_EraseDocSpecification>(Export(tabulon, "KYR_EraseDocSpecification"));
  const HRESULT erased = erase(nullptr);
  out << "spc: erase " << Hex32(erased) << '\n';
  // The held copy of the erased specification would take records that no one saves.
  const std::optional<kyrWorkID> active = kytyp::ActiveDocument();
  if (SUCCEEDED(erased) && gHeld && gHeldIsDocuments && active && *active == gHeldDocument) {
    ReleaseSpc();
    gHeldGone = "spc erase removed the one it held";
  }
}

void SpcPickPosition(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon) {
  const size_t n = words.size();
  // The position record picker on the held specification; the dialog is played by ui lines.
  if (n > 3)
    throw ScriptError("spc pick-position takes [POSREC [PERFREC]]");
  int position = n >= 2 ? script::Int32(words[1].text, "record id") : -1;
  int performance = n >= 3 ? script::Int32(words[2].text, "record id") : -1;
  auto pick = reinterpret_cast<PFN_SelectPositionRecordFromDlg>(Export(tabulon, "SelectPositionRecordFromDlg"));
  const bool chosen = pick(PluginSpecification(&Held()), &position, &performance);
  out << "spc: pick-position " << (chosen ? 1 : 0) << " position " << position << " performance " << performance
      << '\n';
}

void SpcConvert(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const std::string& verb = words[0].text;
  const size_t n = words.size();
  if (n != 1)
    throw ScriptError("spc " + verb + " takes nothing");
  // The native-code utilities, made through the object manager as other plug-ins make them.
  const std::optional<kyrWorkID> document = kytyp::ActiveDocument();
  if (!document)
    throw ScriptError("spc " + verb + " needs an open document");
  IKyObject* made = nullptr;
  if (gpKyObjManager)
    gpKyObjManager->createObject(&made, CLSID_KySpecNativeCodeUtilities, 0);
  void* raw = nullptr;
  if (made)
    made->QueryInterface(IID_IKySpecNativeCodeUtilities, &raw);
  if (made)
    made->Release();
  IKySpecNativeCodeUtilities* utilities = static_cast<IKySpecNativeCodeUtilities*>(raw);
  if (!utilities)
    throw ScriptError("the native-code utilities are not registered");
  if (verb == "convert") {
    out << "spc: convert " << (utilities->ConvertDocument(*document) ? 1 : 0) << '\n';
  } else {
    IKySpecificationObject* active = utilities->GetActiveSpecificationObject(*document);
    out << "spc: active " << (active ? IdText(active->getWorkId()) : std::string("none")) << '\n';
    if (active)
      active->Release();
  }
  utilities->Release();
}

void SpcNumber(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 1)
    throw ScriptError("spc number takes nothing");
  // Each answer is had before its line starts: a refusal leaves no half line.
  const bool numbered = Held().DoNumbering();
  out << "spc: number " << (numbered ? 1 : 0) << '\n';
}

void SpcRecord(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n > 2)
    throw ScriptError("spc record takes one record id at most");
  const int id = n >= 2 ? script::Int32(words[1].text, "record id") : -1;
  // Records are numbered from 1; -1 is the specification's own word for "the next free id".
  if (n >= 2 && id < 1)
    throw ScriptError("spc record: " + words[1].text + " is no record id; ids are whole numbers from 1, and " +
                      "without ID the record takes the next free one");
  ISpcBase& spc = Held();
  if (n >= 2 && spc.GetRecord(id))
    throw ScriptError("spc record: the specification has a record " + words[1].text +
                      " already; give a free id or none for the next free one");
  const int added = spc.AddRecord(id);
  // -1 is the specification's refusal: past the largest id there is no next free one.
  if (added == -1)
    throw ScriptError("spc record: the specification added no record: no id is left after the largest (2147483647); "
                      "give a free id");
  out << "spc: record " << added << '\n';
}

void SpcDelete(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 2)
    throw ScriptError("spc delete needs REC");
  const bool deleted = Held().DeleteRecord(script::Int32(words[1].text, "record id"));
  if (!deleted)
    throw ScriptError("spc delete: the specification has no record " + words[1].text +
                      "; spc print lists those there are");
  out << "spc: delete 1\n";
}

void SpcSet(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  if (words.size() != 4)
    throw ScriptError("spc set needs REC FIELD VALUE");
  const int record = script::Int32(words[1].text, "record id");
  const int fieldId = FieldOf(words[2].text);
  KYRVariant value = Value(words[3]);
  const KYRVariant given = value;
  int fieldType = KYRVT_EMPTY;
  if (Held().GetFieldType(fieldId, &fieldType) && !Fits(fieldId, fieldType, value)) {
    KyrStringW key;
    Held().GetFieldCaption(&key, fieldId);
    throw ScriptError("spc set: " + kywin::Utf16ToUtf8(kytyp::ArgVariant(value)) + " does not fit field " +
                      std::to_string(fieldId) + " (" + Text(key) + "), which takes " + TypeName(fieldType) + " values");
  }
  if (!Held().GetRecord(record))
    throw ScriptError("spc set: the specification has no record " + words[1].text +
                      "; spc record adds one, spc print lists those there are");
  // The record's id says which record took the value; the specification's own answer is 1 for
  // every value it takes, and a value it does not take is refused by name.
  if (!Held().SetRecordValue(record, fieldId, value))
    throw ScriptError("spc set: record " + words[1].text + " took no value for field " + std::to_string(fieldId) +
                      ": the specification refused it");
  out << "spc: set " << record << '\n';
  if (fieldId == kPartitionField)
    NoteMissingPartition(out, record, given);
}

void SpcFields(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  if (words.size() != 1)
    throw ScriptError("spc fields takes nothing");
  ISpcBase& spc = Held();
  out << "spc: fields " << spc.GetFieldCount() << '\n';
  for (int i = 0; i < spc.GetFieldCount(); ++i) {
    const int id = spc.GetFieldId(i);
    KyrStringW key, caption;
    spc.GetFieldCaption(&key, id);
    spc.GetFieldName(&caption, id);
    int type = KYRVT_EMPTY;
    spc.GetFieldType(id, &type);
    out << "  " << id << " key " << Text(key) << " caption \"" << Text(caption) << "\" " << TypeName(type) << '\n';
  }
}

void SpcProp(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 3)
    throw ScriptError("spc prop needs KEY VALUE");
  SpcProperty property;
  property.strKey = kywin::Utf8ToUtf16(words[1].text).c_str();
  property.strCaption = property.strKey;
  property.strDisplayCaption = property.strKey;
  property.strValue = kywin::Utf8ToUtf16(words[2].text).c_str();
  const auto done = Held().SetProperty(property);
  out << "spc: prop " << done << '\n';
}

void SpcBlob(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 3)
    throw ScriptError("spc blob needs NAME HEX");
  const std::vector<BYTE> bytes = script::Hex(words[2].text);
  out << "spc: blob "
      << Held().SetNamedData(kywin::Utf8ToUtf16(words[1].text).c_str(), bytes.data(), static_cast<int>(bytes.size()))
      << '\n';
}

void SpcStore(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const std::string& verb = words[0].text;
  out << "spc: " << verb << ' ' << Hex32(Held().Store(verb == "store" ? 1 : 0)) << '\n';
}

void SpcSource(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  // KEY [rec=N] FIELD=VALUE...: FIELD a field id or key name; VALUE as for set.
  if (n < 2)
    throw ScriptError("spc source needs KEY [rec=N] FIELD=VALUE...");
  SourceLink link;
  link.key = KYRVariant(kywin::Utf8ToUtf16(words[1].text).c_str());
  for (size_t i = 2; i < n; ++i) {
    const std::string& word = words[i].text;
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0)
      throw ScriptError("spc source needs FIELD=VALUE, not '" + word + "'");
    const std::string name = word.substr(0, equals);
    const script::Word value{word.substr(equals + 1), false};
    if (name == "rec") {
      link.nRecordId = script::Int32(value.text, "record id");
      continue;
    }
    int field = -1;
    if (std::isdigit(static_cast<unsigned char>(name[0])))
      field = script::Int32(name, "field id");
    else
      field = Held().FindFieldByName(kywin::Utf8ToUtf16(name).c_str());
    if (field < 0)
      throw ScriptError("the specification has no field '" + name + "'");
    // A field given again replaces its value, as the link keeps one value a field.
    link.SetValue(field, Value(value));
  }
  const auto stored = Held().SetSourceLink(link);
  out << "spc: source " << stored << '\n';
}

void SpcSourceFrom(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon) {
  const size_t n = words.size();
  // OBJ [rec=N] [merge]: a source link filled from a standard part, stored, and merged when asked.
  if (n < 2 || n > 4)
    throw ScriptError("spc source-from needs OBJ [rec=N] [merge]");
  ISpcBase& spc = Held();
  auto fill = reinterpret_cast<PFN_FillRecordFromObject>(Export(tabulon, "FillRecordFromObject"));
  const kyrWorkID object(script::Guid(words[1].text, "object id"));
  SourceLink link;
  bool merge = false;
  for (size_t i = 2; i < n; ++i) {
    const std::string& word = words[i].text;
    if (word == "merge" && !merge)
      merge = true;
    else if (word.rfind("rec=", 0) == 0)
      link.nRecordId = script::Int32(word.substr(4), "record id");
    else
      throw ScriptError("spc source-from needs OBJ [rec=N] [merge], not '" + word + "'");
  }
  if (!fill(link, object)) {
    out << "spc: source-from " << words[1].text << " nothing: no listed standard part\n";
    return;
  }
  out << "spc: source-from " << words[1].text << " filled\n";
  for (int i = 0; i < link.fieldIds.GetSize(); ++i)
    out << "  field " << link.fieldIds[i] << ": "
        << (i < link.values.GetSize() ? VariantText(link.values[i]) : std::string("none")) << '\n';
  out << "spc: source " << spc.SetSourceLink(link) << '\n';
  if (merge) {
    const int result = spc.MergeRecord(link);
    out << "spc: merge " << result << " record " << link.nRecordId << '\n';
  }
}

void SpcMerge(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 2)
    throw ScriptError("spc merge needs KEY");
  SourceLink link;
  if (!Held().GetSourceLink(KYRVariant(kywin::Utf8ToUtf16(words[1].text).c_str()), link))
    throw ScriptError("the specification has no source '" + words[1].text + "'");
  const int result = Held().MergeRecord(link);
  out << "spc: merge " << result << " record " << link.nRecordId << '\n';
}

void SpcObject(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  // KEY [sheet=N] ITEM...: ITEM is REC:COUNT[:ZONE[:SOURCE]], "-" for an empty zone.
  if (n < 2)
    throw ScriptError("spc object needs KEY [sheet=N] REC:COUNT[:ZONE[:SOURCE]]...");
  ObjectLink link;
  link.key = KYRVariant(kywin::Utf8ToUtf16(words[1].text).c_str());
  for (size_t i = 2; i < n; ++i) {
    const std::string& word = words[i].text;
    if (word.rfind("sheet=", 0) == 0) {
      link.nSheet = script::Int32(word.substr(6), "sheet number");
      continue;
    }
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
      const size_t colon = word.find(':', from);
      parts.push_back(word.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos)
        break;
      from = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 4)
      throw ScriptError("spc object needs items REC:COUNT[:ZONE[:SOURCE]], not '" + word + "'");
    ObjectLinkItem item;
    item.nRecordId = script::Int32(parts[0], "record id");
    item.nCount = script::Int32(parts[1], "count");
    item.bShown = 1;
    if (parts.size() >= 4 && !parts[3].empty())
      item.sourceKey = KYRVariant(kywin::Utf8ToUtf16(parts[3]).c_str());
    const int index = link.items.Add(item);
    if (parts.size() >= 3 && !parts[2].empty() && parts[2] != "-")
      link.zoneTexts[index] = KyrStringW(kywin::Utf8ToUtf16(parts[2]).c_str());
  }
  const auto stored = Held().SetObjectLink(link);
  out << "spc: object " << stored << '\n';
}

void SpcCheck(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 2)
    throw ScriptError("spc check needs REC");
  IRecord* record = Held().GetRecord(script::Int32(words[1].text, "record id"));
  if (!record)
    throw ScriptError("the specification has no record " + words[1].text);
  const auto checked = Held().CheckLinkedFiles(record);
  out << "spc: check " << checked << '\n';
}

// The rest of the line after `spc view`: its path, read as the actions of paths read theirs.
void SpcView(std::ostream& out, const std::string& rest) {
  // The linked-file manager on the main format of a file (or of the active document), then its
  // view request: what the host did with the format's view object shows as the onEdit calls
  // of the host's entity base.
  // An empty path would link no file; without PATH the active document is viewed.
  if (rest == "\"\"")
    throw ScriptError("spc view takes [PATH], not an empty text (without PATH it views the active document)");
  const bool named = !rest.empty();
  const std::string file = named ? script::Path(rest, "spc view", "[PATH]") : std::string();
  ILinkedFileManager* manager = Held().GetLinkedFileManager();
  if (!manager)
    throw ScriptError("the specification gives no linked-file manager");
  velmctl::ResetEntityCalls();
  const std::u16string path = kywin::Utf8ToUtf16(file);
  ULONGLONG time = 0;
  const int linked = manager->Link(named ? path.c_str() : nullptr, &time, nullptr, true, false);
  const bool viewed = manager->ViewFile();
  manager->release();
  out << "spc: view link " << linked << ", view " << (viewed ? 1 : 0) << '\n';
  for (const velmctl::EntityCall& call : velmctl::EntityCalls())
    if (call.operation == "onEdit") {
      char line[160];
      std::snprintf(line, sizeof line, "spc: view onEdit at %g,%g,%g flags 0x%08lX\n", call.point[0], call.point[1],
                    call.point[2], static_cast<unsigned long>(call.flags) & 0xFFFFFFFFul);
      out << line;
    }
}

void SpcUpdate(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n != 2 || (words[1].text != "0" && words[1].text != "1"))
    throw ScriptError("spc update needs 1 (refresh) or 0 (write back)");
  const auto updated = Held().UpdateFromDrawing(words[1].text == "1" ? 1 : 0);
  out << "spc: update " << updated << '\n';
}

void SpcPrint(std::ostream& out, const std::vector<script::Word>&, HMODULE) { Print(out, Held()); }

void SpcEntity(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  if (n == 3 && words[1].text == "add") {
    // An entity as an older drawing holds it: under its id, neither initialised nor active.
    const kyrWorkID id(script::Guid(words[2].text, "entity id"));
    if (kyrIsNullWorkID(kytyp::AddPluginObject(id, IID_IKySpecificationObject)))
      throw ScriptError("no specification entity was added (is Tabulon loaded, is " + words[2].text + " taken?)");
    out << "spc: entity " << EntityNumber(id) << " added\n";
    return;
  }
  if (n != 2)
    throw ScriptError("spc entity needs new, add ID or an entity (#N or {ID})");
  if (words[1].text == "new") {
    IKyObject* object = nullptr;
    const HRESULT made = gpKyObjManager ? gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0) : E_FAIL;
    if (made != S_OK || !object)
      throw ScriptError("no specification entity was made: " + Hex32(made));
    const HRESULT added = gpKyObjManager->addObject(object);
    object->Release();
    if (FAILED(added))
      throw ScriptError("the specification entity was not added: " + Hex32(added));
    const kyrWorkIDArray ids = EntityIds();
    const kyrWorkID id = ids[ids.GetSize() - 1];
    EntityRef entity(id);
    // As the host tells a new entity: initialise (its specification takes its style).
    entity->onNotifyCode(256);
    entity->SetActive(1);
    out << "spc: entity " << EntityNumber(id) << " made, added, initialised and active\n";
  } else {
    EntityRef entity(EntityId(words[1].text));
    Hold(out, SpecificationOf(entity.p), false);
  }
}

void SpcStylePrint(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon) {
  const size_t n = words.size();
  // Without a name the held specification's style; with one the stored style of that name.
  ISpecificationStyle* style = nullptr;
  if (n == 1) {
    style = Held().GetStyle();
  } else if (n == 2) {
    const std::u16string name = kywin::Utf8ToUtf16(words[1].text);
    style = reinterpret_cast<PFN_LoadStyle>(Export(tabulon, "LoadStyle"))(name.c_str());
  } else {
    throw ScriptError("spc style-print takes at most a style name");
  }
  PrintStyle(out, style);
  if (style)
    style->release();
}

void SpcTableSettings(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  // The drawing-table block of the held specification's style (152 bytes, fixed offsets):
  // the two template node ids and the switches the export reads.
  if (n < 3)
    throw ScriptError("spc table-settings needs FIRST NEXT [update=0|1] [choose=0|1] [separate=0|1] "
                      "[first-number=N] [font=NAME]");
  ISpecificationStyle* style = Held().GetStyle();
  if (!style)
    throw ScriptError("spc table-settings: the specification has no style");
  BYTE block[152] = {};
  if (style->GetExportBlock(0, block, sizeof block) <= 0) {
    // A style without the block exports with its defaults: Excel form 1, cut designations on
    // with three tabs, first sheet number 1.
    block[28] = 1;
    block[36] = 1;
    block[40] = 3;
    block[44] = 1;
  }
  auto putInt = [&](size_t offset, long long value) {
    for (size_t i = 0; i < 4; ++i)
      block[offset + i] = static_cast<BYTE>((static_cast<unsigned long long>(value) >> (8 * i)) & 0xFF);
  };
  auto putNode = [&](size_t offset, const std::string& text) {
    if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      throw ScriptError("'" + text + "' is no node id (up to 16 hexadecimal digits)");
    const unsigned long long bits = std::stoull(text, nullptr, 16);
    for (size_t i = 0; i < 8; ++i)
      block[offset + i] = static_cast<BYTE>((bits >> (8 * i)) & 0xFF);
  };
  putNode(0, words[1].text);
  putNode(8, words[2].text);
  for (size_t i = 3; i < n; ++i) {
    const std::string& word = words[i].text;
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    if (key == "update")
      putInt(16, script::Int32(value, "update"));
    else if (key == "choose")
      putInt(20, script::Int32(value, "choose"));
    else if (key == "first-number")
      putInt(44, script::Int32(value, "first-number"));
    else if (key == "separate")
      putInt(148, script::Int32(value, "separate"));
    else if (key == "font") {
      const std::u16string font = kywin::Utf8ToUtf16(value);
      if (font.size() > 49)
        throw ScriptError("font name longer than 49 characters");
      for (size_t c = 0; c < 50; ++c) {
        const char16_t ch = c < font.size() ? font[c] : u'\0';
        block[48 + 2 * c] = static_cast<BYTE>(ch & 0xFF);
        block[48 + 2 * c + 1] = static_cast<BYTE>(ch >> 8);
      }
    } else {
      style->release();
      throw ScriptError("unknown table setting '" + key + "'");
    }
  }
  const int stored = style->SetExportBlock(0, block, sizeof block);
  style->release();
  out << "spc: table-settings " << stored << '\n';
}

void SpcExport(std::ostream& out, const std::vector<script::Word>& words, HMODULE) {
  const size_t n = words.size();
  // The export of a kind; the session shows what the host showed after the action.
  if (n != 2)
    throw ScriptError("spc export needs KIND");
  int kind = 0;
  try {
    kind = script::Int32(words[1].text, "export kind");
  } catch (const ScriptError&) {
    throw ScriptError("spc export: '" + words[1].text + "' is no export kind; " + kExportKinds);
  }
  const size_t queued = kywin::PendingAnswers(kywin::AnswerKind::FileDialog);
  const size_t logged = kywin::UiLog().size();
  ::SetLastError(0);
  const int result = Held().Export(kind);
  const DWORD error = ::GetLastError();
  out << "spc: export " << kind << " result " << result;
  // A cancelled file dialog stops an export with no error code: say which dialog, and why.
  if (result == 0 && error == 0)
    if (const std::string cancelled = CancelledFileDialog(logged, queued); !cancelled.empty()) {
      out << ": " << cancelled << '\n';
      return;
    }
  // The thread's last error tells something only of a failed export: a success may leave the code
  // of a step it went past (a file that existed already).
  if (result == 0) {
    out << " last error " << Hex32(static_cast<HRESULT>(error));
    if (error == SPC_ERROR_EXPORT_KIND)
      out << ": Tabulon has no export of kind " << kind << "; " << kExportKinds;
    else if (error == SPC_ERROR_EXPORT_INCOMPLETE)
      out << ": the export was written, but records were left out of it (its box names them and why)";
    else if (const std::string text = error ? SystemText(error) : std::string(); !text.empty())
      out << ": " << text;
  }
  out << '\n';
}

void SpcReactor(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon) {
  const size_t n = words.size();
  // The editor reactor of one session-wide editing run: find RECORD shows the record's next
  // object, refresh writes back, parts [OWNER] picks standard parts into the owner's link, end
  // ends the run.
  auto request = reinterpret_cast<PFN_SpcDlgReactorRequest>(Export(tabulon, "SpcDlgReactorRequest"));
  const std::string what = n >= 2 ? words[1].text : std::string();
  int answer = 0;
  if (what == "find" && n == 3) {
    answer = request(4, &Held(), script::Int32(words[2].text, "record id"), nullptr);
  } else if (what == "refresh" && n == 2) {
    answer = request(6, &Held(), -1, nullptr);
  } else if (what == "parts" && (n == 2 || n == 3)) {
    KYRVariant owner;
    if (n == 3)
      owner.SetWorkId(kyrWorkID(script::Guid(words[2].text, "owner id")));
    answer = request(8, &Held(), -1, &owner);
  } else if (what == "end" && n == 2) {
    answer = request(0, nullptr, -1, nullptr);
  } else {
    throw ScriptError("spc reactor find RECORD|refresh|parts [OWNER]|end");
  }
  out << "spc: reactor " << what << ' ' << answer << '\n';
}

void SpcRelease(std::ostream& out, const std::vector<script::Word>&, HMODULE) {
  ReleaseSpc();
  out << "spc: released\n";
}

struct SpcEntry {
  ActionHelp help;
  void (*run)(std::ostream& out, const std::vector<script::Word>& words, HMODULE tabulon);
};

// The spc actions: what dispatches them is what --help lists.
const std::vector<SpcEntry>& SpcEntries() {
  static const std::vector<SpcEntry> entries = {
      {{"doc", "spc doc [3d]",
        "hold the active document's specification, made when it has none (3d: as a 3D model keeps it)"},
       SpcDoc},
      {{"existing", "spc existing", "hold the active document's specification only when it has one"}, SpcExisting},
      {{"erase", "spc erase", "remove the active document's specification"}, SpcErase},
      {{"convert", "spc convert", "convert the active document through the native-code utilities; print the answer"},
       SpcConvert},
      {{"active", "spc active", "print the active document's active specification entity (the native-code utilities)"},
       SpcConvert},
      {{"record", "spc record [ID]", "add a record (under the next free id without ID); print its id"}, SpcRecord},
      {{"delete", "spc delete REC", "delete a record"}, SpcDelete},
      {{"set", "spc set REC FIELD VALUE",
        "set a record's field, by id or key (spc fields), to a value as typed (Values; a bare word is a text); print "
        "the record's id; a value the field cannot take is refused"},
       SpcSet},
      {{"fields", "spc fields", "list the style's fields: id, key, caption and the type of their values"}, SpcFields},
      {{"pick-position", "spc pick-position [POSREC [PERFREC]]",
        "open the position record picker; print whether a position was chosen and both answers"},
       SpcPickPosition},
      {{"prop", "spc prop KEY VALUE", "set a title-block property"}, SpcProp},
      {{"blob", "spc blob NAME HEX", "set named data"}, SpcBlob},
      {{"source", "spc source KEY [rec=N] FIELD=VALUE...",
        "store a source link (FIELD an id or a name, VALUE as for set)"},
       SpcSource},
      {{"source-from", "spc source-from OBJ [rec=N] [merge]",
        "fill a source link from a standard part of the drawing (FillRecordFromObject), print and store it, and merge "
        "it when asked"},
       SpcSourceFrom},
      {{"merge", "spc merge KEY", "merge a stored source link into its record"}, SpcMerge},
      {{"object", "spc object KEY [sheet=N] REC:COUNT[:ZONE[:SOURCE]]...",
        "store a drawing object's link (- for an empty zone)"},
       SpcObject},
      {{"update", "spc update 1|0", "the update from the drawing: refresh (1) or write back (0)"}, SpcUpdate},
      {{"check", "spc check REC", "check a record's linked file"}, SpcCheck},
      {{"view", "spc view [PATH]",
        "link the main format of a file (or of the active document) and view it; print the host's edit requests on the "
        "format's view object"},
       nullptr}, // the rest of the line is its path (SpcAction)
      {{"store", "spc store", "write the held specification to the document; print the result"}, SpcStore},
      {{"load", "spc load", "read the held specification from the document; print the result"}, SpcStore},
      {{"print", "spc print", "print everything the held specification holds"}, SpcPrint},
      {{"number", "spc number",
        "number the records (the drawing's position leaders follow, except on a host with specifications of its "
        "own: a host type with bit 0x2000, 0x8000 or 0x100000)"},
       SpcNumber},
      {{"entity", "spc entity new|add {ID}|#N|{ID}",
        "make a specification entity (new: added, initialised and active; add: as an older drawing holds it), or hold "
        "an entity's specification"},
       SpcEntity},
      {{"style-print", "spc style-print [NAME]",
        "print every value of the held specification's style, or of the stored style NAME"},
       SpcStylePrint},
      {{"table-settings",
        "spc table-settings FIRST NEXT [update=0|1] [choose=0|1] [separate=0|1] [first-number=N] [font=NAME]",
        "set the style's drawing-table export block (the template node ids in hexadecimal, the switches)"},
       SpcTableSettings},
      {{"export", "spc export KIND",
        "run the export of a kind; print its result and, after a failure, the last error with the system's text"},
       SpcExport},
      {{"reactor", "spc reactor find REC|refresh|parts [OWNER]|end",
        "the editor reactor of one editing run: a record's next object, write back, standard parts into the owner's "
        "link, end"},
       SpcReactor},
      {{"release", "spc release", "give the held specification back"}, SpcRelease},
  };
  return entries;
}

} // namespace

std::vector<ActionHelp> SpcActions() {
  std::vector<ActionHelp> help;
  for (const SpcEntry& entry : SpcEntries())
    help.push_back(entry.help);
  return help;
}

void SpcAction(std::ostream& out, const std::string& args, HMODULE tabulon) {
  const size_t blank = args.find_first_of(" \t");
  if (args.substr(0, blank) == "view") {
    const size_t path = blank == std::string::npos ? std::string::npos : args.find_first_not_of(" \t", blank);
    return SpcView(out, path == std::string::npos ? std::string() : args.substr(path));
  }
  const std::vector<script::Word> words = script::Words(args);
  if (words.empty())
    throw ScriptError("spc needs an action (see kyhost --help)");
  for (const SpcEntry& entry : SpcEntries())
    if (words[0].text == entry.help.name) {
      if (!entry.run) // only a quoted "view" comes here
        throw ScriptError("spc " + words[0].text + ": the action is written bare, not quoted");
      return entry.run(out, words, tabulon);
    }
  throw ScriptError("unknown spc action '" + words[0].text + "'");
}

} // namespace kyhost
