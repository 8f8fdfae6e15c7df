// Any bytes as pg_hba.conf: the rewrite counts the header lines, puts one block after each, and
// rewriting its own output changes nothing (earlier blocks are taken out, never stacked).
#include "PostgreSql.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_pghba {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_pghba, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  // The first bytes up to a zero name the product; the rest is the file.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string product = cut == std::string::npos ? std::string() : input.substr(0, cut);
  const std::string text = cut == std::string::npos ? input : input.substr(cut + 1);
  int headers = 0;
  const std::string once = RewritePgHba(text, "11.12.2022", product, headers);
  int again = 0;
  const std::string twice = RewritePgHba(once, "11.12.2022", product, again);
  if (again != headers || twice != once)
    __builtin_trap();
  if (headers == 0 && once.size() > text.size() * 2 + 2)
    __builtin_trap();
  size_t rules = 0;
  for (size_t at = 0; (at = once.find("reject", at)) != std::string::npos; at += 6)
    ++rules;
  if (rules < static_cast<size_t>(headers) * 136)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_pghba
