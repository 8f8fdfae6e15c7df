// Any bytes as a profile file: parsing ends, every parsed key is found again, and writing the
// profile back and parsing that gives the same profile.
#include "ini.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_ini {

namespace ini = kywin::ini;

KY_FUZZ_TEST_ONE_INPUT(fuzz_ini, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ini::Profile profile = ini::Parse(bytes);

  for (const ini::Section& section : profile.sections) {
    if (!section.header)
      continue;
    if (!ini::FindSection(profile, section.name))
      __builtin_trap();
    for (const ini::Line& line : section.lines)
      if (line.value && !ini::FindKey(section, line.key))
        __builtin_trap();
    (void)ini::KeyNames(section);
    (void)ini::SectionLines(section);
  }
  (void)ini::SectionNames(profile);

  // Text that begins like a byte-order mark once its leading blanks are trimmed reads back in
  // another encoding, as on Windows; the round trip holds for everything else.
  const ini::Profile again = ini::Parse(ini::Serialize(profile));
  if (again.encoding == profile.encoding && again.sections != profile.sections)
    __builtin_trap();

  if (!profile.sections.empty() && profile.sections.back().header) {
    const std::u16string name = profile.sections.back().name;
    ini::SetValue(profile, name, u"fuzz", u"1");
    if (!ini::DeleteKey(profile, name, u"fuzz"))
      __builtin_trap();
    if (!ini::DeleteSection(profile, name))
      __builtin_trap();
    if (ini::FindSection(profile, name))
      __builtin_trap();
  }
  return 0;
}

} // namespace fuzz_ini
