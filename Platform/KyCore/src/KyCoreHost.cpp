// The system-library versions the core reports, the layout service global and the recorder
// of the core's host calls.
#include <KyCore.h>
#include <KyCoreHost.h>
#include <KyDialogLayout.h>

#include <map>
#include <string>

extern "C" {
KYCORE_DATA IKyDialogLayout* gKyDialogLayout = nullptr;
}

namespace {

// File names compare without case, as the system compares them.
std::u16string FoldedName(const WCHAR* name) {
  std::u16string folded;
  for (const WCHAR* p = name; p && *p; ++p)
    folded += (*p >= u'A' && *p <= u'Z') ? static_cast<char16_t>(*p - u'A' + u'a') : *p;
  return folded;
}

std::map<std::u16string, ULONGLONG>& Versions() {
  static auto* versions = new std::map<std::u16string, ULONGLONG>{{u"comctl32.dll", MAKEDLLVERULL(6, 0, 0, 0)}};
  return *versions;
}

kycore::CallRecorder gRecorder = nullptr;

std::map<std::u16string, int>& Profile() {
  static auto* profile = new std::map<std::u16string, int>;
  return *profile;
}

std::u16string ProfileKey(const WCHAR* section, const WCHAR* key) {
  return FoldedName(section) + u'\n' + FoldedName(key);
}

} // namespace

int KyCoreGetProfileInt(const WCHAR* section, const WCHAR* key, int def) {
  const auto found = Profile().find(ProfileKey(section, key));
  const int value = found == Profile().end() ? def : found->second;
  if (gRecorder) {
    const std::u16string s = section ? u"\"" + std::u16string(section) + u"\"" : u"null";
    const std::u16string k = key ? u"\"" + std::u16string(key) + u"\"" : u"null";
    std::u16string d;
    for (const char c : std::to_string(def))
      d += static_cast<char16_t>(c);
    const char16_t* args[] = {s.c_str(), k.c_str(), d.c_str()};
    gRecorder("KyCoreGetProfileInt", args, 3);
  }
  return value;
}

ULONGLONG KyCoreGetDllVersion(const WCHAR* fileName) {
  const auto found = Versions().find(FoldedName(fileName));
  const ULONGLONG version = found == Versions().end() ? 0 : found->second;
  if (gRecorder) {
    const std::u16string name = fileName ? u"\"" + std::u16string(fileName) + u"\"" : u"null";
    const char16_t* args[] = {name.c_str()};
    gRecorder("KyCoreGetDllVersion", args, 1);
  }
  return version;
}

namespace kycore {

void SetDllVersion(const WCHAR* fileName, ULONGLONG version) {
  if (version)
    Versions()[FoldedName(fileName)] = version;
  else
    Versions().erase(FoldedName(fileName));
}

void ResetDllVersions() { Versions() = {{u"comctl32.dll", MAKEDLLVERULL(6, 0, 0, 0)}}; }

void SetProfileInt(const WCHAR* section, const WCHAR* key, int value) { Profile()[ProfileKey(section, key)] = value; }

void ResetProfile() { Profile().clear(); }

void SetCallRecorder(CallRecorder recorder) { gRecorder = recorder; }

} // namespace kycore
