#include "RouteActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <KyEntity.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrEntityGeometry.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <cstdio>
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

std::string Num(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", value == 0.0 ? 0.0 : value); // no "-0"
  return buffer;
}

std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ")"; }
std::string Vec(const KyGeVector3d& v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

std::string HexWord(unsigned long value) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "0x%lX", value);
  return buffer;
}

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
  if (!gpKyObjManager)
    throw ScriptError(std::string(action) + " needs the host");
  kyrWorkID id;
  const std::string& text = words[0].text;
  if (!text.empty() && text[0] == '#') {
    // #N: the N-th object of the active document, from 1 (ids made by the host differ per run).
    const int n = script::Int32(text.substr(1), "object number");
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(ObjectQuery(), ids);
    if (n < 1 || n > ids.GetSize())
      throw ScriptError(std::string(action) + ": the active document has no object " + text);
    id = ids[n - 1];
  } else {
    id = kyrWorkID(script::Guid(text, "object id"));
  }
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    throw ScriptError(std::string(action) + ": the active document has no object " + words[0].text);
  return object;
}

IKyEntity* EntityOf(IKyObject* object) {
  void* entity = nullptr;
  if (FAILED(object->QueryInterface(IID_IKyEntity, &entity)))
    return nullptr;
  return static_cast<IKyEntity*>(entity);
}

} // namespace

void ObjectPrint(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.empty())
    throw ScriptError(std::string("object-print needs ") + kObjectPrintUsage);
  IKyObject* object = ObjectOf(words, "object-print");
  IKyEntity* entity = EntityOf(object);
  out << "object " << words[0].text << " class " << script::ToUtf8(kytyp::ArgGuid(object->getClassId())) << '\n';
  for (size_t n = 1; n < words.size(); ++n) {
    KYRVariant value;
    const std::u16string name = script::ToUtf16(words[n].text);
    const HRESULT hr = entity ? entity->GetProperty(name.c_str(), value) : E_NOINTERFACE;
    out << "  " << words[n].text << ": ";
    if (SUCCEEDED(hr))
      out << script::ToUtf8(kytyp::ArgVariant(value)) << '\n';
    else
      out << "fails " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr))) << '\n';
  }
  if (entity) {
    const kyrGeomEntArray& shown = entity->getDisplayedGeometry();
    out << "  displayed geometry: " << shown.GetSize() << " items\n";
    for (int i = 0; i < shown.GetSize(); ++i)
      out << "    " << ItemText(shown[i]) << '\n';
    entity->Release();
  }
  object->Release();
}

void ObjectSet(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 3)
    throw ScriptError(std::string("object-set needs ") + kObjectSetUsage);
  const KYRVariant value = script::Value(args, 2);
  IKyObject* object = ObjectOf(words, "object-set");
  IKyEntity* entity = EntityOf(object);
  object->Release();
  if (!entity)
    throw ScriptError("object-set: " + words[0].text + " is no entity");
  const std::u16string name = script::ToUtf16(words[1].text);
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
  const HRESULT hr = entity->onEdit(KyGePoint3d(), 0);
  entity->Release();
  out << "object-edit -> " << HexWord(static_cast<unsigned long>(static_cast<DWORD>(hr))) << '\n';
}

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

void ViewAction(std::ostream& out, const std::string& args) {
  const std::vector<Word> words = script::Words(args);
  if (words.size() != 1 || words[0].text != "print")
    throw ScriptError(std::string("view needs ") + kViewUsage);
  const std::vector<std::string> lines = kytyp::View3dLines();
  if (lines.empty())
    out << "no 3D view\n";
  for (const std::string& line : lines)
    out << line << '\n';
}

} // namespace kyhost
