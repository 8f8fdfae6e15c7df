// kyhost plays the style lists part of the example session: edits on the partitions, numbering
// and mapping pages ended by Cancel keep the stored bytes; the same kind of edits ended by OK reach
// the specification's style and the host settings; outside drafting-standard mode the header page
// edits the fields of a stored style through the template picker.

#include "KyhostRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string StyleListsSection() {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  const size_t start = script.find("# ---- Tabulon style lists");
  EXPECT_NE(start, std::string::npos);
  const size_t end = script.find("# ---- Tabulon position leaders", start);
  const std::string standards = (std::filesystem::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml").string();
  return "host kind 1\nhost type 32768\nhost flags 0x400000\nhost standards " + standards +
         "\nhost standard 0\nload Tabulon\n" + script.substr(start, end - start) + "\nunload Tabulon\n";
}

// The lines that start with prefix, the n-th of them (0-based), or "".
std::string Line(const std::string& out, const std::string& prefix, int n) {
  size_t at = 0;
  for (int i = 0;; ++i) {
    at = out.find("\n" + prefix, at);
    if (at == std::string::npos)
      return {};
    if (i == n)
      return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    ++at;
  }
}

// The lines of the n-th style print (the "style:" line and its indented lines).
std::string StylePrint(const std::string& out, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = out.find("\nstyle: ", at + 1);
    if (at == std::string::npos)
      return {};
  }
  size_t end = out.find('\n', at + 1);
  while (end != std::string::npos && out.compare(end + 1, 2, "  ") == 0)
    end = out.find('\n', end + 1);
  return out.substr(at + 1, end - at);
}

TEST(StyleListsSession, ListsNumberingAndMappingReachTheStyleAndTheSettings) {
  const kytest::KyhostRun run = kytest::RunKyhost("kyhost-style-lists", StyleListsSection());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;

  // Cancel after edits: the same bytes, the same styles object.
  const std::string before = Line(out, "data \"KYRSpecification\"", 0);
  ASSERT_FALSE(before.empty()) << out;
  EXPECT_EQ(before, Line(out, "data \"KYRSpecification\"", 1));
  EXPECT_EQ(Line(out, "db 0xA11CE", 0), "db 0xA11CE: 0 records");
  EXPECT_EQ(Line(out, "db 0xA11CE", 1), "db 0xA11CE: 0 records");

  // OK: the partitions in the order of the edits (Materials first, as added back with no row
  // selected; Cables two above Parts with its leaders and symbol), the numbering, the
  // performance, "Group by GOST" on (block 4 offset 4) and "Update exported sheets" off (block 0
  // offset 16).
  const std::string held = StylePrint(out, 0);
  EXPECT_NE(held.find("style: \"Lists\", document type 1, numbering start 5,"), std::string::npos) << held;
  EXPECT_NE(held.find("  partition 6 \"Materials\" flags 1 text \"\"\n"
                      "  partition 0 \"Documentation\" flags 0 text \"\"\n"
                      "  partition 1 \"Complexes\" flags 1 text \"\"\n"
                      "  partition 101 \"Cables\" flags 1 text \"m\"\n"
                      "  partition 2 \"Assembly\" flags 1 text \"\"\n"
                      "  partition 3 \"Parts\" flags 1 text \"\"\n"),
            std::string::npos)
      << held;
  EXPECT_NE(held.find("  numbering 3: 2 10 3\n"), std::string::npos) << held;
  EXPECT_NE(held.find("  performance 7 letter 67\n"), std::string::npos) << held;
  EXPECT_NE(held.find("  block 0 (152 bytes) 0=0 8=0 16=0 "), std::string::npos) << held;
  EXPECT_NE(held.find("  block 4 (88 bytes) 0=3 4=1 "), std::string::npos) << held;
  // The reset brought back the committed 10 on the page.
  EXPECT_NE(out.find("30021 EDIT \"10\""), std::string::npos);
  EXPECT_NE(out.find("section \"Gate\"\n  SW_DescriptionColumnMapping = 1\n  SW_PartNumberColumnMapping = 4\n"),
            std::string::npos)
      << out;

  // The header page through the picker: the warning on the rename, the used name refused.
  EXPECT_NE(out.find("param-edit 5042: set\n"
                     "box: \"Warning: You have changed the field name.\\nMake sure that export tables has same column "
                     "names as name of specification fields.\" [kyhost] -> 1\n"
                     "box: \"\\\"Name\\\" already exist, please input another.\" [kyhost] -> 1\n"),
            std::string::npos)
      << out;
  const std::string stored = StylePrint(out, 1);
  EXPECT_NE(stored.find("  field 2 \"Zone\" type 9 flags 1 shown 1 1 widths 30 30\n"
                        "  field 8 \"Mass\" type 3 flags 0 shown 1 1 widths 90 90\n"
                        "  field 1001 \"Weight\" type 3 flags 0 shown 1 0 widths 100 100\n"
                        "  field 10 \"Material\" type 9 flags 0 shown 1 1 widths 150 150\n"
                        "  field 3 \"Position\" type 1 flags 0 shown 1 0 widths 30 30\n"),
            std::string::npos)
      << stored;
  EXPECT_NE(stored.find("  field 7 \"Remark\" type 9 flags 0 shown 1 1 widths 60 60\n"), std::string::npos) << stored;
  EXPECT_NE(out.find("param 5042 = string:\"Lists\"\n"), std::string::npos);
}

} // namespace
