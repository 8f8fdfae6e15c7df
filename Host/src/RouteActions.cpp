/*
 * Runs script lines against the host: drives a pipeline commander, prints, sets and edits single
 * objects, feeds the assembly its sketches and answers, prints preview and view state, and raises
 * host events. Each action splits its line into words and picks a branch by verb and word count; a
 * malformed line ends in a ScriptError, while the result code of the requested operation is
 * printed, failure or not. ObjectOf turns an id or #N into an object of the active document and
 * hands over a reference, and EntityOf adds a separate one, so both must be released. Stream
 * arguments are held by OwnedStream, which gives them back even when a later word throws.
 */
#include "RouteActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <3dRoute.h>
#include <KyEntity.h>
#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyTypHost.h>
#include <KyrEntityGeometry.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstring>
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
  // strtoll sets errno only on failure, so a stale ERANGE from an earlier call would otherwise
  // reject a good number.
  errno = 0;
  // Base 0 takes decimal, 0x hexadecimal and, with a leading 0, octal: 010 is read as 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // The accepted range joins the signed and the unsigned 32-bit ranges, so a code may be written
  // either way; trailing characters and an empty text are refused.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN ||
      value > static_cast<long long>(UINT32_MAX))
    throw ScriptError("bad assembly answer '" + text + "' (a result code, true or false)");
  // Going through the 32-bit word folds both spellings into one value: 0x80004005 is read as
  // 2147500037 and becomes -2147467259, the same as typing that negative number.
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

std::string Num(double value) { return script::NumberText(value); }

std::string Pt(const KyGePoint3d& p) { return script::PointText(p.x, p.y, p.z); }
std::string Vec(const KyGeVector3d& v) { return script::PointText(v.x, v.y, v.z); }

// Callers pass an HRESULT through DWORD first, so that a negative code is not sign-extended where
// long has 64 bits. The buffer holds the longest case: 0x, 16 digits and the terminator make 19
// characters.
std::string HexWord(unsigned long value) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "0x%lX", value);
  return buffer;
}

// Builds one line per geometry item: the shape by its type, then the colour in hex, then the word
// hidden for an invisible item only. A type without a case of its own is printed by number, so the
// item still shows up in the output.
std::string ItemText(const KyrEntityGeometry& item) {
  KyGePoint3d p, q;
  KyGeCircArc3d arc;
  std::string shape;
  switch (item.getType()) {
  case KYRGEOM_LINE:
    item.getLine(p, q);
    shape = "line " + Pt(p) + " " + Pt(q);
    break;
  case KYRGEOM_ARC:
    item.getArc(arc);
    shape = "arc centre " + Pt(arc.center()) + " normal " + Vec(arc.normal()) + " radius " + Num(arc.radius()) +
            " from " + Pt(arc.startPoint()) + " to " + Pt(arc.endPoint());
    break;
  case KYRGEOM_POINT:
    item.getPoint(p);
    shape = "point " + Pt(p);
    break;
  default: shape = "type " + HexWord(static_cast<unsigned long>(item.getType())); break;
  }
  return shape + " colour " + HexWord(item.getColor()) + (item.isVisible() ? "" : " hidden");
}

// The object of the active document with the line's first word as its id, with a
// reference; a script error when there is none.
IKyObject* ObjectOf(const std::vector<Word>& words, const char* action) {
  // The caller must have checked that there is at least one word, since words[0] is read without a
  // test. The action text only serves as the prefix of the error messages.
  if (!gpKyObjManager)
    throw ScriptError(std::string(action) + " needs the host");
  kyrWorkID id;
  const std::string& text = words[0].text;
  if (!text.empty() && text[0] == '#') {
    // #N: the N-th object of the active document, from 1 (ids made by the host differ per run).
    const int n = script::Int32(text.substr(1), "object number");
    kyrWorkIDArray ids;
    // The numbering is the order in which this query returns the objects, so #N can mean another
    // object once the document's contents change.
    gpKyObjManager->queryObjects(ObjectQuery(), ids);
    // Script numbers start at 1 and the array at 0: with three objects #1 to #3 are valid and #3
    // reads ids[2], while #0 and #4 are script errors.
    if (n < 1 || n > ids.GetSize())
      throw ScriptError(std::string(action) + ": the active document has no object " + text);
    id = ids[n - 1];
  } else {
    id = kyrWorkID(script::Guid(text, "object id"));
  }
  IKyObject* object = nullptr;
  // A success code with a null object counts as not found too, so callers can use the result
  // without a null test.
  if (FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    throw ScriptError(std::string(action) + ": the active document has no object " + words[0].text);
  return object;
}

// QueryInterface adds a reference of its own, so the entity must be released separately and stays
// usable after the object is released. Null means that the object is no entity; the object's own
// reference is untouched in both cases.
IKyEntity* EntityOf(IKyObject* object) {
  void* entity = nullptr;
  if (FAILED(object->QueryInterface(IID_IKyEntity, &entity)))
    return nullptr;
  return static_cast<IKyEntity*>(entity);
}

// The id of a route: braced, or #N for the N-th object of the active document.
kyrWorkID RouteIdOf(const Word& word) {
  // ObjectOf reads the first word of a list, so the single word is wrapped in one. An id without
  // an object therefore throws here, before the commander sees it.
  std::vector<Word> words{word};
  IKyObject* object = ObjectOf(words, "commander");
  // The id is copied out before Release, as the object may not outlive its last reference.
  const kyrWorkID id = object->getWorkId();
  object->Release();
  return id;
}

std::string StartText(const RouteStartParameters& p) {
  char key[24];
  // The key is printed as its 64-bit pattern, padded to 16 digits, since a decimal number could
  // hide differences between bit patterns.
  std::snprintf(key, sizeof key, "0x%016llX", static_cast<unsigned long long>(p.m_tubeKey.AsBits()));
  return "type " + std::to_string(p.m_nPipelineType) + " d " + Num(p.m_dDiameter) + " s " + Num(p.m_dWall) +
         " length " + Num(p.m_dFirstLength) + " key " + key + " start " + Pt(p.m_start) + " x " +
         Vec(p.m_firstDirection) + " y " + Vec(p.m_secondDirection) + " ref " +
         kywin::Utf16ToUtf8(kytyp::ArgGuid(p.m_idReference.id));
}

// FIELD=VALUE words from `first` on into the record; other NAME=VALUE words go to `extra`.
void ReadStartFields(const std::vector<Word>& words, size_t first, RouteStartParameters& p,
                     std::vector<std::pair<std::string, std::string>>* extra) {
  // Fields that the line does not name keep what the record already held, which lets update change
  // a few of them; when a field is named twice the last one wins. With a null extra list an
  // unknown name is a script error, otherwise it is left to the caller to judge.
  for (size_t n = first; n < words.size(); ++n) {
    const std::string& word = words[n].text;
    // The split is at the first equals sign, so a value may itself contain one.
    const size_t eq = word.find('=');
    if (eq == std::string::npos)
      throw ScriptError("commander: '" + word + "' is no FIELD=VALUE");
    const std::string name = word.substr(0, eq), value = word.substr(eq + 1);
    if (name == "type")
      p.m_nPipelineType = script::Int32(value, "pipeline type");
    else if (name == "d")
      p.m_dDiameter = script::Number(value, "diameter");
    else if (name == "s")
      p.m_dWall = script::Number(value, "wall");
    else if (name == "length")
      p.m_dFirstLength = script::Number(value, "length");
    else if (name == "key") {
      const std::vector<BYTE> bytes = script::Hex(value);
      if (bytes.size() != 8)
        throw ScriptError("commander: key needs 16 hexadecimal digits");
      // The digits are read with the most significant byte first, whatever the machine's byte
      // order: 3FF0000000000000 gives 3F, then 3FF0, and after eight bytes the pattern of the
      // double 1.0.
      unsigned long long bits = 0;
      for (BYTE b : bytes)
        bits = bits << 8 | b;
      double key = 0.0;
      // Copying the bytes keeps the bit pattern; an assignment would convert the integer's numeric
      // value instead.
      std::memcpy(&key, &bits, sizeof key);
      p.m_tubeKey.SetFromDouble(key);
    } else if (name == "start")
      p.m_start = script::Point(value, "start");
    else if (name == "x" || name == "y") {
      // Directions are written as X,Y,Z like a point and go into the record as given, without
      // being normalised here.
      const KyGePoint3d v = script::Point(value, name);
      (name == "x" ? p.m_firstDirection : p.m_secondDirection) = KyGeVector3d(v.x, v.y, v.z);
    } else if (name == "ref")
      p.m_idReference = kyrWorkID(script::Guid(value, "reference"));
    else if (extra)
      extra->emplace_back(name, value);
    else
      throw ScriptError("commander: unknown field '" + name + "'");
  }
}

// One reference to a stream, given back at the end of the scope.
struct OwnedStream {
  IKyrStream* p = nullptr;
  OwnedStream() = default;
  // A copy would hold the same pointer without a reference of its own, and both destructors would
  // then release it.
  OwnedStream(const OwnedStream&) = delete;
  OwnedStream& operator=(const OwnedStream&) = delete;
  ~OwnedStream() { Reset(nullptr); }
  // Takes over the caller's reference without adding one, so pass a stream that the caller owns,
  // such as the result of StreamOf. The stream held before is released first; null just empties
  // the holder.
  void Reset(IKyrStream* stream) {
    if (p)
      p->Release();
    p = stream;
  }
};

// A stream with the bytes, or none for "none".
IKyrStream* StreamOf(const std::string& hex) {
  // The result carries one reference that the caller has to give back. Null stands for the
  // explicit word none, not for a failure, which throws.
  if (hex == "none")
    return nullptr;
  // The bytes first: a bad text is a script error before anything is made.
  const std::vector<BYTE> bytes = script::Hex(hex);
  IKyrStream* stream = nullptr;
  kyrCreateStream(&stream, 0);
  if (!stream)
    throw ScriptError("commander: no stream");
  kytyp::StreamSetBytes(stream, bytes.data(), bytes.size());
  return stream;
}

} // namespace

void CommanderAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.empty() || !gpKyObjManager)
    throw ScriptError(std::string("commander needs ") + kCommanderUsage);
  // The verb is a reference into words and is also used by the answer lambda, so words must stay
  // unchanged until the action ends.
  const std::string& verb = words[0].text;
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, CLSID_KyPipelineCommander, 0);
  void* found = nullptr;
  // A missing commander class is an ordinary outcome that is printed, not a script error. The
  // object may exist without the interface, so it is released on this path too.
  if (!object || FAILED(object->QueryInterface(IID_IKyPipelineCommander, &found)) || !found) {
    if (object)
      object->Release();
    out << "commander: none\n";
    return;
  }
  // The interface pointer holds its own reference, so the one from createObject can go at once.
  object->Release();
  IKyPipelineCommander* commander = static_cast<IKyPipelineCommander*>(found);
  // Releases the commander on every return below and also when a word parser throws in the middle
  // of a branch.
  struct Holder {
    IKyPipelineCommander* p;
    ~Holder() { p->Release(); }
  } holder{commander};
  // Prints the code of the commander call whatever it is; going through DWORD shows a failure such
  // as E_FAIL as 0x80004005.
  auto answer = [&](HRESULT hr) {
    out << "commander " << verb << " -> " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr))) << '\n';
  };
  // Leaves the holder as it was when the name is not given. If it is given twice the last value
  // wins, and Reset releases the stream made for the earlier one.
  auto streamArg = [](const std::vector<std::pair<std::string, std::string>>& extra, const char* name,
                      OwnedStream& stream) {
    for (const auto& [key, value] : extra)
      if (key == name)
        stream.Reset(StreamOf(value));
  };
  // Here the first match wins, unlike for streams and the segment number: second=A second=B uses
  // A. Without a match the default id is passed on.
  auto idArg = [](const std::vector<std::pair<std::string, std::string>>& extra, const char* name) {
    for (const auto& [key, value] : extra)
      if (key == name)
        return kyrWorkID(script::Guid(value, name));
    return kyrWorkID();
  };
  if (verb == "info" && words.size() == 2) {
    RouteStartParameters info;
    const HRESULT hr = commander->getRouteInfo(RouteIdOf(words[1]), info);
    answer(hr);
    // The record is printed only on success, since a failed call need not have filled it.
    if (SUCCEEDED(hr))
      out << "  " << StartText(info) << '\n';
    return;
  }
  if (verb == "update" && words.size() >= 2) {
    const kyrWorkID route = RouteIdOf(words[1]);
    RouteStartParameters params;
    // The record is filled from the route first, so that the fields the line leaves out go back to
    // updateRoute as they were read.
    commander->getRouteInfo(route, params);
    ReadStartFields(words, 2, params, nullptr);
    answer(commander->updateRoute(route, params));
    return;
  }
  if (verb == "start") {
    RouteStartParameters params;
    // Fields start at word 1 here, because a new route has no id on the line; update and
    // start-pipe have an id there and start at word 2.
    ReadStartFields(words, 1, params, nullptr);
    answer(commander->startRoute(params));
    return;
  }
  if (verb == "start-pipe" && words.size() >= 2) {
    const kyrWorkID tube(script::Guid(words[1].text, "tube id"));
    RouteStartParameters params;
    std::vector<std::pair<std::string, std::string>> extra;
    ReadStartFields(words, 2, params, &extra);
    OwnedStream settings;
    bool given = false;
    // Settings is the one extra name allowed, so a mistyped field stops the line before the
    // commander is called.
    for (const auto& [key, value] : extra) {
      if (key != "settings")
        throw ScriptError("commander start-pipe: unknown field '" + key + "'");
      given = true;
    }
    // The flag is needed because settings=none also leaves a null pointer: none passes a null
    // stream on, while leaving the word out passes a stream made from an empty text.
    if (given)
      streamArg(extra, "settings", settings);
    else
      settings.Reset(StreamOf(""));
    // The stream is only lent to the call; the holder gives back this function's reference at the
    // end of the branch.
    answer(commander->startRouteFromPipe(params, tube, settings.p));
    return;
  }
  // Both verbs share the parsing, but their words 3 and 4 are swapped: connect has the kind and
  // then the target, cut has the target and then the value. NAME=VALUE words follow from word 5
  // on.
  if ((verb == "connect" && words.size() >= 5) || (verb == "cut" && words.size() >= 5)) {
    const kyrWorkID route = RouteIdOf(words[1]);
    const int point = script::Int32(words[2].text, "point id");
    std::vector<std::pair<std::string, std::string>> extra;
    for (size_t n = 5; n < words.size(); ++n) {
      const size_t eq = words[n].text.find('=');
      if (eq == std::string::npos)
        throw ScriptError("commander: '" + words[n].text + "' is no NAME=VALUE");
      extra.emplace_back(words[n].text.substr(0, eq), words[n].text.substr(eq + 1));
    }
    // Stays -1 when the line names no segment. Only setConnection receives it; setCuttingIn has no
    // such argument.
    int segment = -1;
    for (const auto& [key, value] : extra)
      if (key == "segment")
        segment = script::Int32(value, "segment id");
    const kyrWorkID second = idArg(extra, "second"), third = idArg(extra, "third");
    // For connect the number is word 3 and the target word 4; for cut it is the other way round.
    // The label in the error message follows the verb as well.
    const int number = script::Int32(words[verb == "connect" ? 3 : 4].text, verb == "connect" ? "kind" : "value");
    const kyrWorkID target(script::Guid(words[verb == "connect" ? 4 : 3].text, "object id"));
    OwnedStream data;
    streamArg(extra, "data", data);
    // The two calls take the shared values in different orders, so check each argument against its
    // own method when changing one.
    const HRESULT hr = verb == "connect"
                           ? commander->setConnection(route, number, target, second, point, segment, third, data.p)
                           : commander->setCuttingIn(route, point, target, number, second, third, data.p);
    answer(hr);
    return;
  }
  if ((verb == "disconnect" || verb == "uncut") && words.size() == 3) {
    const kyrWorkID route = RouteIdOf(words[1]);
    const int point = script::Int32(words[2].text, "point id");
    answer(verb == "disconnect" ? commander->removeConnection(route, point) : commander->removeCuttingIn(route, point));
    return;
  }
  // Reached by unknown verbs and also by known ones with the wrong number of words.
  throw ScriptError(std::string("commander needs ") + kCommanderUsage + ", not '" + args + "'");
}

void ObjectPrint(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.empty())
    throw ScriptError(std::string("object-print needs ") + kObjectPrintUsage);
  IKyObject* object = ObjectOf(words, "object-print");
  IKyEntity* entity = EntityOf(object);
  out << "object " << words[0].text << " class " << kywin::Utf16ToUtf8(kytyp::ArgGuid(object->getClassId())) << '\n';
  for (size_t n = 1; n < words.size(); ++n) {
    KYRVariant value;
    const std::u16string name = kywin::Utf8ToUtf16(words[n].text);
    // For an object that is no entity no property is asked for; each name then prints as failing
    // with E_NOINTERFACE, 0x80004002, and the rest of the output goes on.
    const HRESULT hr = entity ? entity->GetProperty(name.c_str(), value) : E_NOINTERFACE;
    out << "  " << words[n].text << ": ";
    if (SUCCEEDED(hr))
      out << kywin::Utf16ToUtf8(kytyp::ArgVariant(value)) << '\n';
    else
      out << "fails " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr))) << '\n';
  }
  if (entity) {
    // This is a reference to an array reached through the entity, so the entity is released only
    // after the items have been printed.
    const kyrGeomEntArray& shown = entity->getDisplayedGeometry();
    out << "  displayed geometry: " << shown.GetSize() << " items\n";
    for (int i = 0; i < shown.GetSize(); ++i)
      out << "    " << ItemText(shown[i]) << '\n';
    // The display line is left out when the host has no display state for this entity.
    if (const std::optional<kytyp::EntityDisplay> display = kytyp::EntityDisplayState(entity))
      out << "  display factor " << Num(display->factor) << ", redrawn " << display->redraws << " times\n";
    entity->Release();
  }
  object->Release();
}

void ObjectSet(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 3)
    throw ScriptError(std::string("object-set needs ") + kObjectSetUsage);
  // The value is read before the object is fetched, so an error in it leaves no reference to give
  // back.
  const KYRVariant value = script::Value(args, 2);
  IKyObject* object = ObjectOf(words, "object-set");
  IKyEntity* entity = EntityOf(object);
  // The entity has its own reference by now, and releasing here covers the throw below as well.
  object->Release();
  if (!entity)
    throw ScriptError("object-set: " + words[0].text + " is no entity");
  const std::u16string name = kywin::Utf8ToUtf16(words[1].text);
  const HRESULT hr = entity->SetProperty(name.c_str(), value);
  entity->Release();
  out << "object-set " << words[1].text << " -> " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr)))
      << '\n';
}

void ObjectEdit(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 1)
    throw ScriptError(std::string("object-edit needs ") + kObjectEditUsage);
  IKyObject* object = ObjectOf(words, "object-edit");
  IKyEntity* entity = EntityOf(object);
  object->Release();
  if (!entity)
    throw ScriptError("object-edit: " + words[0].text + " is no entity");
  // A failing edit is printed as a code like any other result; only a bad line, an unknown object
  // or one that is no entity is a script error.
  const HRESULT hr = entity->onEdit(KyGePoint3d(), 0);
  entity->Release();
  out << "object-edit -> " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr))) << '\n';
}

namespace {

// "X,Y,Z" into a point; false for anything else.
bool ReadCoordinates(const std::string& text, KyGePoint3d& point) {
  double v[3];
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', from);
    // A comma must follow the first two numbers and must not follow the third: 1,2 fails on the
    // second pass and 1,2,3,4 on the third.
    if ((i < 2) != (comma != std::string::npos))
      return false;
    const std::string number = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    char* end = nullptr;
    errno = 0;
    v[i] = std::strtod(number.c_str(), &end);
    // The whole piece has to be a number, so an empty piece, as in 1,,3, or trailing characters
    // are refused.
    if (number.empty() || errno != 0 || end != number.c_str() + number.size())
      return false;
    // On the last pass comma is npos and this wraps to 0, which does no harm because the loop ends
    // there.
    from = comma + 1;
  }
  // The point is written only after all three numbers are good, so a failed read leaves the
  // caller's value unchanged.
  point.set(v[0], v[1], v[2]);
  return true;
}

// Decimal only, with a sign allowed. The int limits matter where long is wider than int; elsewhere
// errno reports the overflow. The id is not touched on failure.
bool ReadId(const std::string& text, int& id) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX)
    return false;
  id = static_cast<int>(value);
  return true;
}

// assembly sketch-geometry ID x=... y=... point=... line=... arc=...
void SketchGeometry(const std::vector<Word>& words) {
  const kyrWorkID sketch(script::Guid(words[1].text, "sketch id"));
  // These axes hold unless the line gives x= or y=. Points and segments are likewise collected
  // first and handed over in one call, so a bad field further on leaves the sketch unchanged.
  KyGePoint3d x(1, 0, 0), y(0, 1, 0);
  std::vector<kytyp::SketchGeometryPoint> points;
  std::vector<kytyp::SketchGeometrySegment> segments;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& field = words[i].text;
    const size_t equals = field.find('=');
    const std::string key = field.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
    bool good = equals != std::string::npos;
    if (good && (key == "x" || key == "y")) {
      good = ReadCoordinates(value, key == "x" ? x : y);
    } else if (good && key == "point") {
      const size_t colon = value.find(':');
      kytyp::SketchGeometryPoint point;
      // A point is ID:X,Y,Z, so point=3:10,20,0 gives id 3 at 10,20,0.
      good = colon != std::string::npos && ReadId(value.substr(0, colon), point.id) &&
             ReadCoordinates(value.substr(colon + 1), point.position);
      points.push_back(point);
    } else if (good && (key == "line" || key == "arc")) {
      // A line is ID:START-END and an arc ID:START-END:X,Y,Z with its middle point. In 7:1-2:5,5,0
      // the colon is at 1, the dash at 3 and the second colon at 5, giving id 7 from point 1 to
      // point 2 through 5,5,0.
      const size_t colon = value.find(':');
      // Each search starts behind the previous separator and passes npos along when that one is
      // missing. The first dash after the colon separates the ids, so a start id cannot be
      // negative.
      const size_t dash = colon == std::string::npos ? colon : value.find('-', colon + 1);
      const size_t second = dash == std::string::npos ? dash : value.find(':', dash + 1);
      kytyp::SketchGeometrySegment segment;
      // The position tests come first, so the pieces are cut only when both separators exist. The
      // last condition demands a second colon for an arc and forbids it for a line.
      good = colon != std::string::npos && dash != std::string::npos && ReadId(value.substr(0, colon), segment.id) &&
             ReadId(value.substr(colon + 1, dash - colon - 1), segment.start) &&
             ReadId(value.substr(dash + 1, second == std::string::npos ? second : second - dash - 1), segment.end) &&
             ((key == "line") == (second == std::string::npos));
      if (good && key == "arc") {
        KyGePoint3d middle;
        good = ReadCoordinates(value.substr(second + 1), middle);
        segment.middle = middle;
      }
      // A bad segment may be added here, but the check below throws before the list is used.
      segments.push_back(segment);
    } else {
      good = false;
    }
    if (!good)
      throw ScriptError("assembly sketch-geometry: bad field '" + field + "'");
  }
  // The sketch has to be known to the assembly beforehand, which the verb sketch of AssemblyAction
  // does.
  if (!kytyp::SetSketchGeometry(sketch, x, y, points, segments))
    throw ScriptError("assembly sketch-geometry needs a sketch of the active document (assembly sketch ID)");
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
  if (verb == "sketch-geometry" && words.size() >= 2) {
    SketchGeometry(words);
    return;
  }
  if (verb == "answer" && (words.size() == 3 || words.size() == 4)) {
    const std::string& operation = words[1].text;
    // The name is checked first, so a misspelt operation is reported as such and not as a bad id
    // or value.
    if (!kytyp::IsAssemblyOperation(operation))
      throw ScriptError("the assembly has no operation '" + operation + "'");
    // Stays empty in the three-word form, answer OPERATION VALUE; with four words the object id
    // stands between the two.
    std::optional<kyrWorkID> object;
    if (words.size() == 4)
      object = kyrWorkID(script::Guid(words[2].text, "object id"));
    // The value is the last word in both forms, so back() needs no case for the word count.
    kytyp::SetAssemblyAnswer(operation, object, AnswerValue(words.back().text));
    return;
  }
  if (verb == "print" && words.size() == 1) {
    // The assembly's lines get their coordinates formatted by this callback, so that their numbers
    // are written by the script module like the other output here.
    const kytyp::TripleText triple = [](double x, double y, double z) {
      return kywin::Utf8ToUtf16(script::Components(x, y, z, " "));
    };
    for (const std::u16string& line : kytyp::AssemblyLines(triple))
      out << kywin::Utf16ToUtf8(line) << '\n';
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

void ViewAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 1 || words[0].text != "print")
    throw ScriptError(std::string("view needs ") + kViewUsage);
  std::vector<std::string> lines = kytyp::View3dLines();
  // The preview view's lines follow those of the 3D view, and the notice below appears only when
  // both lists are empty.
  for (std::string& line : kytyp::PreviewViewLines())
    lines.push_back(std::move(line));
  if (lines.empty())
    out << "no 3D view\n";
  for (const std::string& line : lines)
    out << line << '\n';
}

namespace {

// One code for each answer, each with a space in front, so the text can follow the arrow directly;
// no answers at all is shown as having no sink.
std::string AnswersText(const std::vector<HRESULT>& answers) {
  if (answers.empty())
    return " (no sink)";
  std::string text;
  for (HRESULT hr : answers)
    text += " " + HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr)));
  return text;
}

} // namespace

void EventAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() >= 2 && words.size() <= 3 && words[0].text == "command") {
    // A command without a flag word is raised with 0.
    const int flag = words.size() == 3 ? script::Int32(words[2].text, "command flag") : 0;
    const std::vector<HRESULT> answers = kytyp::RaiseHostCommand(kywin::Utf8ToUtf16(words[1].text), flag);
    out << "event command " << words[1].text << " ->" << AnswersText(answers) << '\n';
    return;
  }
  if (words.size() == 2 && words[0].text == "entity") {
    IKyObject* object = ObjectOf({words[1]}, "event entity");
    // The id is enough to raise the event, so the reference is given back first and this function
    // does not hold the object while the sinks run.
    const kyrWorkID id = object->getWorkId();
    object->Release();
    const std::optional<std::vector<HRESULT>> answers = kytyp::RaiseEntityEvent(id);
    // No value means that the object is not live and is a script error; an empty list means that
    // the event was raised without a sink and is printed.
    if (!answers)
      throw ScriptError("event entity: " + words[1].text + " is no live object of the active document");
    out << "event entity " << words[1].text << " ->" << AnswersText(*answers) << '\n';
    return;
  }
  throw ScriptError(std::string("event needs ") + kEventUsage + ", not '" + args + "'");
}

void NotifyAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 2 || words[0].text != "select")
    throw ScriptError(std::string("notify needs ") + kNotifyUsage);
  char* end = nullptr;
  errno = 0;
  const long long handle = std::strtoll(words[1].text.c_str(), &end, 10);
  // The handle must be a complete decimal number within 64 bits; a leftover character, an empty
  // word or an overflow is a script error.
  if (words[1].text.empty() || *end || errno == ERANGE)
    throw ScriptError("notify select needs a message handle, not '" + words[1].text + "'");
  // There are three outcomes: no value for an unknown message, which is printed and not thrown, or
  // the answer true or false.
  const std::optional<bool> answer = kytyp::SelectNotification(handle);
  out << "notify select " << handle << " -> " << (!answer ? "no such message" : *answer ? "true" : "false") << '\n';
}

} // namespace kyhost
