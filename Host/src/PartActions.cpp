/*
 * Changes and prints the part objects of the active document, working on the images the host keeps
 * of them. An action first resolves its object id and makes sure the image has a part. The
 * changing actions parse their words completely before they hand the host a function that edits
 * the stored image, so a bad word leaves the object as it was. Path blocks are built and read back
 * through the loaded plug-in's manager, and the finished bytes are stored as the object's extended
 * data. Printing works on a copy of the image and falls back to plain hexadecimal when the manager
 * can't read the data.
 */
#include "PartActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KyTypHost.h>

#include <IDuctoraExDataManager.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

namespace kyhost {

namespace {

using script::Word;

std::string Text(double v) { return script::NumberText(v); }
std::string Triple(const double* v) { return script::PointText(v[0], v[1], v[2]); }

// Upper-case digits without leading zeros: 31 prints as 0x1F. An unsigned long has 32 bits on
// Windows, so at most 11 characters with the terminator are needed.
std::string Hex32(unsigned long v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", v);
  return text;
}

// Reads the first word as the object; action only names the command in the messages. An open
// document is required for a GUID as well as for a number.
kyrWorkID ObjectId(const std::vector<Word>& words, const char* action) {
  if (words.empty())
    throw ScriptError(std::string(action) + " needs an object id");
  if (!kytyp::ActiveDocument())
    throw ScriptError(std::string(action) + " needs an open document");
  const std::string& text = words[0].text;
  if (!text.empty() && text[0] == '#') {
    // #N: the N-th object of the active document, from 1 (ids made by the host differ per run).
    const kyrWorkID id = kytyp::DocumentObjectId(script::Int32(text.substr(1), "object number"));
    // A number that matches no object comes back as a null id; stopping here keeps that id from
    // reaching the callers.
    if (kyrIsNullWorkID(id))
      throw ScriptError(std::string(action) + ": the active document has no object " + text);
    return id;
  }
  // Only the form is checked here. Whether the document has such an object shows in PartImageOf.
  return kyrWorkID(script::Guid(text, "object id"));
}

// Returns a copy, so changing it does not reach the document; changes go through
// kytyp::EditHostObject. On return the image has a part, which callers rely on when they
// dereference image.part. The text is the id as typed, used in the messages.
kytyp::EntityImage PartImageOf(const kyrWorkID& id, const std::string& text) {
  const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
  if (!image)
    throw ScriptError("the document has no host object " + text);
  if (!image->part)
    throw ScriptError(text + " is no part object");
  return *image;
}

void Edit(const kyrWorkID& id, const std::string& text, const std::function<void(kytyp::EntityImage&)>& edit) {
  PartImageOf(id, text);
  kytyp::EditHostObject(id, edit);
}

// The target must have room for three doubles.
void Put(double* target, const KyGePoint3d& p) {
  target[0] = p.x;
  target[1] = p.y;
  target[2] = p.z;
}

// The numbers of a row, separated by commas.
std::vector<double> RowNumbers(const std::string& text) {
  // For 10,20,5 the commas cut off 10 and 20, and the last piece, with no comma after it, ends the
  // loop. The result holds at least one number, and an empty piece, as in 1,,2, still goes to
  // script::Number.
  std::vector<double> numbers;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    numbers.push_back(script::Number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                                     "row number"));
    if (comma == std::string::npos)
      return numbers;
    start = comma + 1;
  }
}

// The loaded pipe plug-in's path block manager, released at the end.
class Manager {
public:
  // Does not throw: without a module or the export, m_manager stays null. Callers have to test the
  // object before they use the arrow operator.
  explicit Manager(HMODULE ductora) {
    // Called through the type the plug-in declares it with.
    using Create = decltype(&CreateIExDataManager);
    const auto create = ductora ? reinterpret_cast<Create>(GetProcAddress(ductora, "CreateIExDataManager")) : nullptr;
    if (create)
      create(&m_manager);
  }
  // This object owns the reference that the create function handed out and gives it back on every
  // way out, including a ScriptError thrown halfway.
  ~Manager() {
    if (m_manager)
      m_manager->release();
  }
  // A copy would hold the same pointer and release it a second time.
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  IDuctoraExDataManager* operator->() const { return m_manager; }
  explicit operator bool() const { return m_manager != nullptr; }

private:
  IDuctoraExDataManager* m_manager = nullptr;
};

std::string G(double v) { return script::NumberText(v); }
std::string P(const KyGePoint3d& p) { return script::PointText(p.x, p.y, p.z); }

// Gives closed or open, then each vertex followed by its bulge after the letter b.
std::string PolylineText(const kyrPline3d& pline) {
  std::string text = pline.isClosed() ? "closed" : "open";
  for (int i = 0; i < pline.numVerts(); ++i)
    text += " " + P(pline.vertexAt(i)) + " b " + G(pline.bulgeAt(i));
  // The bulges turn about the normal: one other than +Z is said, as it changes every arc's side.
  const KyGeVector3d normal = pline.normal();
  // The comparison is exact, so a normal that is off by the last bit is printed too. Adding it to
  // the origin turns the vector into the point that P takes.
  if (!(normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0))
    text += " normal " + P(KyGePoint3d::kOrigin + normal);
  return text;
}

// The getters are tried in turn and the first that succeeds decides the wording, so only the local
// it filled is read. An item that none of them accepts is still listed, by its type number. Colour
// and attributes follow for every kind.
std::string ItemText(const KyrEntityGeometry& item) {
  std::string text;
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  kyrHatch hatch;
  kyrPline3d pline;
  if (item.getLine(a, b)) {
    text = "line " + P(a) + " " + P(b);
  } else if (item.getArc(arc)) {
    text = "arc centre " + P(arc.center()) + " r " + G(arc.radius()) + " normal " +
           P(KyGePoint3d::kOrigin + arc.normal()) + " from " + P(arc.startPoint()) + " to " + P(arc.endPoint());
  } else if (item.getHatch(hatch)) {
    text = hatch.isSolid() ? "hatch solid"
                           : "hatch angle " + script::AngleText(hatch.angle()) + " scale " + G(hatch.scale());
    text += " " + PolylineText(hatch.boundary());
  } else if (item.getPolyline(pline)) {
    text = "polyline " + PolylineText(pline);
  } else if (item.getPoint(a)) {
    text = "point " + P(a);
  } else {
    text = "type " + std::to_string(item.getType());
  }
  text += " colour " + Hex32(item.getColor()) + " attributes " + Hex32(item.getAttributes());
  // A property whose getter reports failure is left out, so it can't be mistaken for one with the
  // value 0.
  for (int property : {256, KYRGEOM_PROP_TRANSPARENCY}) {
    int value = 0;
    if (item.getIProperty(property, &value))
      text += " property " + std::to_string(property) + "=" + std::to_string(value);
  }
  return text;
}

// An empty list prints nothing, not even its heading. Items are numbered from 1.
void PrintList(std::ostream& out, const char* name, const std::vector<KyrEntityGeometry>& items) {
  if (items.empty())
    return;
  out << "  " << name << ' ' << items.size() << '\n';
  for (size_t i = 0; i < items.size(); ++i)
    out << "    " << (i + 1) << ": " << ItemText(items[i]) << '\n';
}

// Only failure codes throw; other success codes such as S_FALSE pass. The code is printed as eight
// digits, so E_FAIL reads 0x80004005.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    throw ScriptError(std::string("part-path: ") + what + " failed (" + code + ")");
  }
}

} // namespace

// The branches only parse and leave a function in edit; the single call at the end applies it. An
// unknown field or a bad value throws before that call.
void PartSet(const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "part-set");
  if (words.size() < 2)
    throw ScriptError("part-set needs ID FIELD VALUES");
  const std::string& field = words[1].text;
  // The size test above must come first, as this unsigned subtraction would wrap with fewer than
  // two words.
  const size_t values = words.size() - 2;
  const auto need = [&](size_t count) {
    if (values != count)
      throw ScriptError("part-set " + field + " needs " + std::to_string(count) + " value(s), not " +
                        std::to_string(values));
  };
  // The functions stored here capture their values by copy, so they don't depend on variables of
  // the branch that made them, which are gone when edit runs.
  std::function<void(kytyp::EntityImage&)> edit;
  if (field == "placement") {
    need(3);
    const KyGePoint3d origin = script::Point(words[2].text, "insertion point");
    const KyGePoint3d direction = script::Point(words[3].text, "direction");
    const KyGePoint3d normal = script::Point(words[4].text, "normal");
    edit = [=](kytyp::EntityImage& image) {
      Put(image.part->origin, origin);
      Put(image.part->direction, direction);
      Put(image.part->normal, normal);
    };
  } else if (field == "links") {
    // The new list replaces the old one as a whole, and no values at all clears it. The word none
    // keeps a place in the list with a null id.
    std::vector<kyrWorkID> links;
    for (size_t i = 2; i < words.size(); ++i)
      links.push_back(words[i].text == "none" ? kyrWorkID() : kyrWorkID(script::Guid(words[i].text, "linked id")));
    edit = [=](kytyp::EntityImage& image) { image.connections = links; };
  } else if (field == "records") {
    // LEAD:ID:ID per record, the ids as GUIDs or none.
    std::vector<KyPartLinkRecord> records;
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string& w = words[i].text;
      // In 3:none:ID the colons are at 1 and 6, which gives lead 3, first none and second ID.
      // Without a first colon b takes over npos from a, so the one test below catches both missing
      // colons.
      const size_t a = w.find(':');
      const size_t b = a == std::string::npos ? a : w.find(':', a + 1);
      if (b == std::string::npos)
        throw ScriptError("part-set records needs LEAD:ID:ID, not '" + w + "'");
      const auto id = [](const std::string& text) {
        return text == "none" ? kyrWorkID() : kyrWorkID(script::Guid(text, "linked id"));
      };
      KyPartLinkRecord r;
      // The lead word is read as a signed 32-bit number and then widened, so -1 sets all 64 bits.
      r.lead = static_cast<ULONGLONG>(script::Int32(w.substr(0, a), "lead word"));
      r.first = id(w.substr(a + 1, b - a - 1));
      r.second = id(w.substr(b + 1));
      records.push_back(r);
    }
    edit = [=](kytyp::EntityImage& image) { image.part->linkRecords = records; };
  } else if (field == "view") {
    need(1);
    const std::u16string view = kywin::Utf8ToUtf16(words[2].text);
    edit = [=](kytyp::EntityImage& image) { image.part->viewName = view; };
  } else if (field == "scale") {
    need(1);
    const double scale = script::Number(words[2].text, "scale");
    edit = [=](kytyp::EntityImage& image) { image.part->scale = scale; };
  } else if (field == "marker" || field == "flags") {
    need(1);
    const DWORD word = static_cast<DWORD>(script::Int32(words[2].text, field + " word"));
    const bool marker = field == "marker";
    // The conditional picks the field itself, not its value, so one assignment serves both names.
    edit = [=](kytyp::EntityImage& image) { (marker ? image.part->endMarker : image.part->flags) = word; };
  } else if (field == "matrix") {
    need(16);
    // The entries keep the order they were typed in. Capturing by copy takes the whole array
    // along, not a pointer into this block.
    double matrix[16];
    for (int i = 0; i < 16; ++i)
      matrix[i] = script::Number(words[2 + i].text, "matrix entry");
    edit = [=](kytyp::EntityImage& image) { std::copy(matrix, matrix + 16, image.part->matrix); };
  } else if (field == "type") {
    // The 64-bit type identifier as 16 hexadecimal digits, most significant first.
    need(1);
    const std::vector<BYTE> bytes = script::Hex(words[2].text);
    if (bytes.size() != 8)
      throw ScriptError("part-set type needs 16 hexadecimal digits, not '" + words[2].text + "'");
    // Each byte moves the earlier ones up by eight bits: after 01 and 02 the value is 0x0102.
    // Eight bytes fill the 64 bits exactly, which is why the length is checked first.
    ULONGLONG type = 0;
    for (BYTE b : bytes)
      type = type << 8 | b;
    edit = [=](kytyp::EntityImage& image) { image.part->partType = type; };
  } else if (field == "display") {
    need(1);
    if (words[2].text != "on" && words[2].text != "off")
      throw ScriptError("part-set display needs on or off, not '" + words[2].text + "'");
    const bool on = words[2].text == "on";
    edit = [=](kytyp::EntityImage& image) { image.part->display = on; };
  } else {
    throw ScriptError(
        "part-set needs placement, links, records, view, scale, marker, flags, matrix, type or display, not '" + field +
        "'");
  }
  Edit(id, words[0].text, edit);
}

// Replaces the object's extended data with the given bytes as they are. They are not checked as a
// path block, so data that part-print can only show as hexadecimal can be stored too.
void PartData(const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "part-data");
  if (words.size() != 2)
    throw ScriptError("part-data needs ID HEX");
  const std::vector<BYTE> bytes = script::Hex(words[1].text);
  Edit(id, words[0].text, [&](kytyp::EntityImage& image) { image.extData = bytes; });
}

// Collects the rows and options, lets the plug-in fill a buffer of the size it asks for, and
// stores that buffer on the object as the last step. A call that fails on the way throws and
// leaves the object's earlier data in place.
void PartPath(const std::string& args, HMODULE ductora) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "part-path");
  if (words.size() < 2)
    throw ScriptError("part-path needs ID VERSION ROW...");
  // Called for its checks alone. The store at the end goes straight to EditHostObject, so a wrong
  // object has to be refused here.
  PartImageOf(id, words[0].text);
  Manager manager(ductora);
  if (!manager)
    throw ScriptError("part-path needs the Ductora plug-in loaded (its CreateIExDataManager)");
  const int version = script::Int32(words[1].text, "path block version");
  // These values go into the block when the matching option is missing. If an option is given
  // twice, the later one counts.
  int startCode = 1, endCode = 1;
  double diameter = 0.0, wall = 0.0;
  std::vector<std::vector<double>> rows;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i].text;
    // A word without an equals sign is a row, so options and rows may be mixed; the rows keep
    // their order among themselves.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
      rows.push_back(RowNumbers(word));
      const size_t n = rows.back().size();
      // A version 3 row is x,y,z, then radius, then bulge with the three centre coordinates, then
      // the ucs link. Bulge and centre come only together, so 5 to 7 numbers are refused. Other
      // versions take x,y,z, then radius, then the ucs link.
      const bool fits = version == 3 ? (n == 3 || n == 4 || n == 8 || n == 9) : (n >= 3 && n <= 5);
      if (!fits)
        throw ScriptError("'" + word + "' is no row of a version " + std::to_string(version) + " block");
      continue;
    }
    const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    if (key == "start")
      startCode = script::Int32(value, "start code");
    else if (key == "end")
      endCode = script::Int32(value, "end code");
    else if (key == "dn")
      diameter = script::Number(value, "diameter");
    else if (key == "wall")
      wall = script::Number(value, "wall thickness");
    else
      throw ScriptError("part-path takes start=, end=, dn= and wall=, not '" + key + "='");
  }
  int size = 0;
  // The size depends on the version and the number of rows, so the rows must be complete before
  // the buffer is made. No rows at all is passed on as a count of 0.
  Check(manager->GetBlockSize(version, static_cast<UINT>(rows.size()), &size), "GetBlockSize");
  std::vector<BYTE> block(static_cast<size_t>(size), 0);
  BYTE* bytes = block.data();
  SYSTEMTIME now{};
  // The time is in UTC. It becomes part of the block, so the same command run twice gives
  // different bytes.
  GetSystemTime(&now);
  // From here on the manager works in this buffer, so the vector must not be resized until the
  // block is finished.
  Check(manager->SetExDataPtr(&bytes, version, block.size()), "SetExDataPtr");
  Check(manager->SetVersion(version), "SetVersion");
  // End 1 takes the start code and end 2 the end code; part-print reads them back by the same
  // numbers.
  Check(manager->SetEndCode(1, startCode), "SetEndCode");
  Check(manager->SetEndCode(2, endCode), "SetEndCode");
  Check(manager->SetCount(static_cast<UINT>(rows.size())), "SetCount");
  Check(manager->SetDiameter(diameter), "SetDiameter");
  Check(manager->SetWallThickness(wall), "SetWallThickness");
  Check(manager->SetTimeStamp(now), "SetTimeStamp");
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<double>& r = rows[i];
    // Numbers left out of a row count as 0: the version 3 row 0,0,0,50 gets radius 50, bulge 0 and
    // its centre at the origin. The first three are read directly, as the row check made sure of
    // them.
    const auto at = [&](size_t k) { return k < r.size() ? r[k] : 0.0; };
    if (version == 3) {
      PathArcVertex record;
      record.x = r[0], record.y = r[1], record.z = r[2], record.radius = at(3);
      record.bulge = at(4), record.cx = at(5), record.cy = at(6), record.cz = at(7);
      // The number was parsed as a double; the cast drops any fraction.
      record.ucsLink = static_cast<int32_t>(at(8));
      Check(manager->SetArcVertex(static_cast<UINT>(i), record), "SetArcVertex");
    } else {
      PathVertex vertex;
      vertex.x = r[0], vertex.y = r[1], vertex.z = r[2], vertex.radius = at(3);
      vertex.ucsLink = static_cast<int32_t>(at(4));
      Check(manager->SetVertex(static_cast<UINT>(i), vertex), "SetVertex");
    }
  }
  // Comes after the last row and before the block is stored, so the stored copy includes what this
  // call changes.
  Check(manager->UpdateSize(), "UpdateSize");
  kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) { image.extData = block; });
}

// Prints from a copy of the image and changes nothing. Parts that are empty or don't apply are
// skipped, and the extended data comes last because it can end the printing early.
void PartPrint(std::ostream& out, const std::string& args, HMODULE ductora) {
  const std::vector<Word> words = script::Words(args);
  const kyrWorkID id = ObjectId(words, "part-print");
  if (words.size() != 1)
    throw ScriptError("part-print needs ID");
  const kytyp::EntityImage image = PartImageOf(id, words[0].text);
  const kytyp::PartImage& part = *image.part;
  out << "part " << kywin::Utf16ToUtf8(kytyp::ArgGuid(image.id.id)) << '\n';
  out << "  placement " << Triple(part.origin) << " direction " << Triple(part.direction) << " normal "
      << Triple(part.normal) << '\n';
  if (part.display)
    out << "  display object, value " << Text(part.displayValue) << '\n';
  out << "  links";
  // A null link prints as none, the word that part-set links reads back as a null id.
  for (const kyrWorkID& link : image.connections)
    out << ' ' << (kyrIsNullWorkID(link) ? std::string("none") : kywin::Utf16ToUtf8(kytyp::ArgGuid(link.id)));
  out << "\n  view " << kywin::Utf16ToUtf8(kytyp::ArgText(part.viewName.c_str())) << ", end marker "
      << Hex32(part.endMarker) << ", flags " << Hex32(part.flags) << ", scale " << Text(part.scale) << '\n';
  // A type of 0 counts as no type, and the name is then left out as well. The 16 digits stand in
  // the order that part-set type expects.
  if (part.partType) {
    char type[24];
    std::snprintf(type, sizeof type, "0x%016llX", static_cast<unsigned long long>(part.partType));
    out << "  type " << type << ", name " << kywin::Utf16ToUtf8(kytyp::ArgText(part.partName.c_str())) << '\n';
  }
  out << "  matrix";
  for (double v : part.matrix)
    out << ' ' << Text(v);
  out << '\n';
  // The stored parameter is copied into the host's own value type so that script::ValueText can
  // format it. Every value slot is filled, whatever the type, so no case distinction is needed
  // here.
  for (const kytyp::ParamImage& p : image.params) {
    EntityParam param;
    param.m_nType = p.type;
    param.m_point.set(p.point[0], p.point[1], p.point[2]);
    param.m_vector.set(p.vector[0], p.vector[1], p.vector[2]);
    param.m_dValue = p.number;
    param.m_strText = p.text.c_str();
    out << "  " << kywin::Utf16ToUtf8(p.name) << ": " << script::ValueText(param) << '\n';
  }
  PrintList(out, "entity geometry", part.entityGeometry);
  PrintList(out, "geometry", part.geometry);
  PrintList(out, "outlines", part.outlines);
  if (!part.grips.empty()) {
    out << "  grips " << part.grips.size() << ':';
    for (const KyGePoint3d& g : part.grips)
      out << ' ' << P(g);
    out << '\n';
  }
  if (image.extData.empty()) {
    out << "  no extended data\n";
    return;
  }
  Manager manager(ductora);
  // The manager takes a pointer to writable bytes, so it gets a copy and the image stays as it was
  // for the hexadecimal fallback.
  std::vector<BYTE> bytes = image.extData;
  BYTE* block = bytes.data();
  int version = 0;
  UINT count = 0;
  // The order matters: the manager is tested before its first use, and the block is attached
  // before it is validated and read. Here only S_OK counts as success, stricter than Check.
  // Anything else prints the raw bytes, so data of another kind is still shown.
  if (!manager || manager->SetExDataPtr(&block, -1, bytes.size()) != S_OK || !manager->IsValid() ||
      manager->GetVersion(&version) != S_OK || manager->GetCount(&count) != S_OK) {
    out << "  extended data " << script::HexText(image.extData) << '\n';
    return;
  }
  // The results of these getters are not tested; the zeros stand in for a value that a getter does
  // not write.
  int start = 0, end = 0;
  double diameter = 0.0, wall = 0.0;
  manager->GetEndCode(1, &start);
  manager->GetEndCode(2, &end);
  manager->GetDiameter(&diameter);
  manager->GetWallThickness(&wall);
  out << "  path version " << version << ", end codes " << start << ' ' << end << ", diameter " << Text(diameter)
      << ", wall " << Text(wall);
  SYSTEMTIME stamp{};
  // A block whose stamp can't be read is still printed, just without the stamp.
  if (manager->GetTimeStamp(&stamp) == S_OK) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", stamp.wYear, stamp.wMonth, stamp.wDay,
                  stamp.wHour, stamp.wMinute, stamp.wSecond);
    out << ", stamp " << text;
  }
  out << '\n';
  // The manager counts vertices from 0, the printed rows from 1. The record type is chosen by
  // version as in PartPath: version 3 has bulge and centre, the others only radius and ucs link.
  for (UINT i = 0; i < count; ++i) {
    if (version == 3) {
      PathArcVertex r;
      manager->GetArcVertex(i, &r);
      const double p[3] = {r.x, r.y, r.z}, c[3] = {r.cx, r.cy, r.cz};
      out << "    " << (i + 1) << ": " << Triple(p) << " r " << Text(r.radius) << " bulge " << Text(r.bulge)
          << " centre " << Triple(c) << " ucs " << r.ucsLink << '\n';
    } else {
      PathVertex v;
      manager->GetVertex(i, &v);
      const double p[3] = {v.x, v.y, v.z};
      out << "    " << (i + 1) << ": " << Triple(p) << " r " << Text(v.radius) << " ucs " << v.ucsLink << '\n';
    }
  }
}

} // namespace kyhost
