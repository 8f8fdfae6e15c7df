// The script parser's registry of named functions and constants. Every call of the
// entries is recorded with the host's other services (KyTypHost.h).
#include <KyTypHost.h>
#include <kyrparser.h>
#include <kyrparserHost.h>

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <map>
#include <vector>

namespace {

// Process-wide state behind the exported entries and the host-side calls, with no locking of its
// own. Function and constant names stay unique because registering and defining search the vector
// before they append.
struct Registry {
  std::vector<kyrparser::Registration> functions; // in the order of first registration
  std::vector<std::pair<std::u16string, double>> constants;
  std::deque<std::optional<std::u16string>> materialAnswers; // the user's picks; none: cancelled
};

// Never destroyed: the host may still call in while the process ends.
Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

class Parser final : public IKyParser {
public:
  // The requested interface is answered with this object and one more reference, which the caller
  // must release. An unsupported iid leaves null in out, so no stale pointer survives the failure.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = (iid == IID_IUnknown || iid == IID_IKyParser) ? static_cast<IKyParser*>(this) : nullptr;
    if (!*out)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count goes into a local because the member is gone once the object has deleted
    // itself.
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }
  HRESULT defineConstant(const WCHAR* name, double value) override {
    // Recorded before the name is checked, so rejected calls show up in the record too.
    kytyp::RecordHostCall("IKyParser::defineConstant", {kytyp::ArgText(name), kytyp::ArgDouble(value)});
    if (!name || !*name)
      return E_INVALIDARG;
    // Constants live in the shared registry, not in this object: two parsers see the same set, and
    // it outlives the last Release.
    auto& constants = GetRegistry().constants;
    for (auto& constant : constants)
      if (constant.first == name) {
        constant.second = value;
        return S_OK;
      }
    constants.emplace_back(name, value);
    return S_OK;
  }

private:
  ~Parser() = default;
  // Starts at 1, the reference handed to whoever created the object; a matching Release deletes
  // it.
  ULONG m_refs = 1;
};

class Material final : public IKyMaterial {
public:
  explicit Material(std::u16string name) : m_name(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = (iid == IID_IUnknown || iid == IID_IKyMaterial) ? static_cast<IKyMaterial*>(this) : nullptr;
    if (!*out)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0)
      delete this;
    return refs;
  }
  // Hands out a material's name by assigning its text to the caller's string; a null target gives
  // E_POINTER.
  HRESULT getName(KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = m_name.c_str();
    return S_OK;
  }

private:
  ~Material() = default;
  std::u16string m_name;
  ULONG m_refs = 1;
};

} // namespace

extern "C" {

void* RegisterStdFunction2(KyrStdFunction2 callback, const WCHAR* name) {
  kytyp::RecordHostCall("RegisterStdFunction2",
                        {kytyp::ArgPointer(reinterpret_cast<const void*>(callback)), kytyp::ArgText(name)});
  if (!callback || !name || !*name)
    return nullptr;
  // The handle is the registration's place from 1: non-null, and no address to use.
  auto& functions = GetRegistry().functions;
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].name == name) {
      // Replacing the callback in place keeps the first registration's position and handle. With A
      // and B registered as 1 and 2, registering A again answers 1.
      functions[i].callback = callback;
      return reinterpret_cast<void*>(i + 1);
    }
  functions.push_back(kyrparser::Registration{name, callback});
  return reinterpret_cast<void*>(functions.size());
}

HRESULT CreateIParser(IKyParser** out) {
  kytyp::RecordHostCall("CreateIParser", {kytyp::ArgPointer(out)});
  if (!out)
    return E_POINTER;
  *out = new Parser;
  return S_OK;
}

HRESULT KyCreateMaterial(IKyMaterial** material, HWND parent) {
  kytyp::RecordHostCall("KyCreateMaterial", {kytyp::ArgPointer(material), kytyp::ArgPointer(parent)});
  if (!material)
    return E_POINTER;
  *material = nullptr;
  // An empty queue and a queued empty choice both end as cancelled with a null material, but only
  // the second uses up an entry.
  auto& answers = GetRegistry().materialAnswers;
  if (answers.empty())
    return 1;
  // Copied, not referenced, since pop_front destroys the element that front refers to.
  const std::optional<std::u16string> answer = answers.front();
  answers.pop_front();
  if (!answer)
    return 1;
  *material = new Material(*answer);
  return 0;
}

} // extern "C"

namespace kyrparser {

std::vector<Registration> Functions() { return GetRegistry().functions; }

std::optional<int> CallFunction(std::u16string_view name, int argc, EntityParam* args, const kyrWorkID& object,
                                void* extra) {
  // The callback is picked out before it is called, so a script function that itself registers
  // others cannot disturb the loop over the vector.
  KyrStdFunction2 callback = nullptr;
  for (const Registration& function : GetRegistry().functions)
    if (function.name == name)
      callback = function.callback;
  // An unknown name gives nullopt, which keeps it apart from a function that ran and answered 0
  // for not handled.
  if (!callback)
    return std::nullopt;
  return callback(argc, args, object, extra);
}

std::optional<double> Constant(std::u16string_view name) {
  for (const auto& constant : GetRegistry().constants)
    if (constant.first == name)
      return constant.second;
  return std::nullopt;
}

// dladdr finds the loaded image holding a callback's code, and its base address is compared with
// the module handle. This has to run while the module is still mapped. Callbacks that dladdr
// cannot place stay registered, and the survivors keep their order.
int ForgetModule(HMODULE module) {
  auto& functions = GetRegistry().functions;
  const size_t before = functions.size();
  functions.erase(std::remove_if(functions.begin(), functions.end(),
                                 [&](const Registration& function) {
                                   Dl_info info{};
                                   return dladdr(reinterpret_cast<const void*>(function.callback), &info) &&
                                          info.dli_fbase == static_cast<void*>(module);
                                 }),
                  functions.end());
  return static_cast<int>(before - functions.size());
}

// Choices queue up at the back and KyCreateMaterial takes them from the front, so they are used in
// the order pushed.
void PushMaterialAnswer(const std::optional<std::u16string>& name) { GetRegistry().materialAnswers.push_back(name); }

size_t PendingMaterialAnswers() { return GetRegistry().materialAnswers.size(); }

// Queued material choices are dropped as well, so a following KyCreateMaterial reports a cancel
// until a new one is pushed.
void Reset() {
  GetRegistry().functions.clear();
  GetRegistry().constants.clear();
  GetRegistry().materialAnswers.clear();
}

} // namespace kyrparser
