// Any bytes as an ini file read through GetPrivateProfileString (W and A), Int and Section:
// every answer fits the buffer it was given, however small, ends in its terminators and is the
// start of the answer a large buffer gets. The names asked for are those the file holds (as
// the profile parser finds them) and one it does not.
//
// Input: the file.

#include "ini.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_profile {

namespace fs = std::filesystem;
namespace ini = kywin::ini;

namespace {

void Check(bool ok) {
  if (!ok)
    __builtin_trap();
}

const std::u16string& FilePath() {
  static const std::u16string path = [] {
    std::string name = (fs::temp_directory_path() / "ky-profile-XXXXXX").string();
    Check(::mkdtemp(name.data()) != nullptr);
    static const std::string folder = name;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder, ec);
    });
    const std::string file = name + "/fuzz.ini";
    return std::u16string(file.begin(), file.end());
  }();
  return path;
}

constexpr const WCHAR* kDefault = u"fallback  ";

// One call into a buffer of exactly `size` characters; the text up to the answer.
struct Answer {
  DWORD count;
  std::u16string text;
};

template <class Call> Answer Into(DWORD size, Call call) {
  std::unique_ptr<WCHAR[]> buffer(new WCHAR[size]);
  std::fill_n(buffer.get(), size, u'#');
  const DWORD count = call(buffer.get(), size);
  return {count, std::u16string(buffer.get(), std::min<DWORD>(count + 2, size))};
}

// A single text: at most size - 1 characters and its terminator.
void CheckText(const Answer& full, DWORD size, const Answer& cut) {
  Check(cut.count == std::min<DWORD>(full.count, size - 1));
  Check(cut.text.size() > cut.count && cut.text[cut.count] == u'\0');
  Check(full.text.compare(0, cut.count, cut.text, 0, cut.count) == 0);
}

// A list of terminated texts and one more terminator; cut to size - 2 with two terminators.
void CheckList(const Answer& full, DWORD size, const Answer& cut) {
  if (full.count + 1 < size) {
    Check(cut.count == full.count && cut.text.size() > cut.count && cut.text[cut.count] == u'\0');
  } else if (size >= 2) {
    Check(cut.count == size - 2 && cut.text.size() == size && cut.text[size - 2] == u'\0' &&
          cut.text[size - 1] == u'\0');
  } else {
    Check(cut.count == 0 && cut.text[0] == u'\0');
  }
  Check(full.text.compare(0, cut.count, cut.text, 0, cut.count) == 0);
}

// The sizes that matter: the smallest ones and those around an exact fit.
std::vector<DWORD> Sizes(DWORD exact) {
  std::vector<DWORD> sizes = {1, 2};
  for (DWORD s : {exact - 1, exact, exact + 1})
    if (s > 2 && s < 0x10000)
      sizes.push_back(s);
  return sizes;
}

void AskString(const WCHAR* app, const WCHAR* key, DWORD large, bool list) {
  const WCHAR* file = reinterpret_cast<const WCHAR*>(FilePath().c_str());
  auto call = [&](WCHAR* out, DWORD size) { return GetPrivateProfileStringW(app, key, kDefault, out, size, file); };
  const Answer full = Into(large, call);
  Check(full.count + 2 < large);
  for (DWORD size : Sizes(full.count + (list ? 2 : 1))) {
    const Answer cut = Into(size, call);
    if (list)
      CheckList(full, size, cut);
    else
      CheckText(full, size, cut);
  }
}

void AskSection(const WCHAR* app, DWORD large) {
  const WCHAR* file = reinterpret_cast<const WCHAR*>(FilePath().c_str());
  auto call = [&](WCHAR* out, DWORD size) { return GetPrivateProfileSectionW(app, out, size, file); };
  const Answer full = Into(large, call);
  for (DWORD size : Sizes(full.count + 2))
    CheckList(full, size, Into(size, call));
}

// The ANSI form answers no more than fits, and terminates it.
void AskAnsi(const std::u16string& app, const std::u16string& key) {
  std::string narrowFile(FilePath().begin(), FilePath().end());
  std::string narrowApp, narrowKey;
  for (char16_t c : app)
    narrowApp += c < 0x80 ? static_cast<char>(c) : '?';
  for (char16_t c : key)
    narrowKey += c < 0x80 ? static_cast<char>(c) : '?';
  for (DWORD size : {1u, 2u, 64u}) {
    std::unique_ptr<char[]> buffer(new char[size]);
    const DWORD count =
        GetPrivateProfileStringA(narrowApp.c_str(), narrowKey.c_str(), "x", buffer.get(), size, narrowFile.c_str());
    Check(count < size && buffer[count] == '\0');
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_profile, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size > 1 << 16)
    return 0;
  {
    std::string path(FilePath().begin(), FilePath().end());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(static_cast<bool>(file));
  }
  // Every text of the file fits twice its bytes in characters, with room for the terminators.
  const DWORD large = static_cast<DWORD>(2 * size + 64);
  const ini::Profile profile = ini::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const WCHAR* file = reinterpret_cast<const WCHAR*>(FilePath().c_str());

  AskString(nullptr, nullptr, large, true); // the section names
  AskString(u"no such section", u"key", large, false);
  AskSection(u"no such section", large);
  int sections = 0;
  for (const ini::Section& section : profile.sections) {
    if (!section.header)
      continue;
    if (++sections > 4)
      break;
    const WCHAR* app = section.name.c_str();
    // Its key names; a section without any (as the lookup finds it) answers the default text.
    const ini::Section* found = ini::FindSection(profile, app);
    AskString(app, nullptr, large, found && !ini::KeyNames(*found).empty());
    AskSection(app, large);
    int keys = 0;
    for (const ini::Line& line : section.lines) {
      if (!line.value)
        continue;
      if (++keys > 3)
        break;
      AskString(app, line.key.c_str(), large, false);
      (void)GetPrivateProfileIntW(app, line.key.c_str(), -1, file);
      AskAnsi(section.name, line.key);
    }
  }
  return 0;
}

} // namespace fuzz_profile
