// kyhost plays the style settings part of the example session: edits and Cancel keep the stored
// bytes; the edits, a chosen template and Save with its questions reach the specification and
// the stored style "Mine" alike.

#include "KyhostRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The documents the section saves into the temporary folder go to folder.
std::string StyleSettingsSection(const std::filesystem::path& folder) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  const size_t start = script.find("# ---- Tabulon style settings");
  EXPECT_NE(start, std::string::npos);
  const size_t end = script.find("\nunload Tabulon", start);
  std::string section = script.substr(start, end - start);
  const std::string mine = folder.string() + "/";
  for (size_t at = section.find("/tmp/"); at != std::string::npos; at = section.find("/tmp/", at + mine.size()))
    section.replace(at, 5, mine);
  // As the whole session has it by then: the standards of the example file, standard 0 (whose
  // styles object A11CE starts empty).
  const std::string standards = (std::filesystem::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml").string();
  return "host kind 1\nhost type 32768\nhost flags 0x400000\nhost standards " + standards +
         "\nhost standard 0\nload Tabulon\n" + section + "\nunload Tabulon\n";
}

// The lines of the n-th block that starts with a line beginning with from, up to (not
// including) the next line that does not start with two blanks.
std::string Block(const std::string& out, const std::string& from, int n) {
  size_t at = std::string::npos;
  for (int i = 0, from0 = 0; i <= n; ++i, from0 = static_cast<int>(at) + 1) {
    at = out.find("\n" + from, static_cast<size_t>(from0));
    if (at == std::string::npos)
      return {};
  }
  size_t end = out.find('\n', at + 1);
  while (end != std::string::npos && out.compare(end + 1, 2, "  ") == 0)
    end = out.find('\n', end + 1);
  return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

TEST(StyleSettingsSession, TheUserEditsSavesAndTheSpecificationKeepsTheStyle) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-style-settings");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, StyleSettingsSection(dir));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // Every file the session writes lies in the test's own folder (the leaders' drawing went to /tmp).
  for (size_t at = out.find("wrote "); at != std::string::npos; at = out.find("wrote ", at + 1))
    EXPECT_EQ(out.compare(at + 6, dir.string().size() + 1, dir.string() + "/"), 0)
        << out.substr(at, out.find('\n', at) - at);
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;

  // Cancel after edits on every page: the same bytes.
  const std::string before = Block(out, "data \"KYRSpecification\"", 0);
  const std::string after = Block(out, "data \"KYRSpecification\"", 1);
  ASSERT_FALSE(before.empty()) << out;
  EXPECT_EQ(before, after);

  // "x7", then the two questions answered No and Yes.
  EXPECT_NE(out.find("box: \"Set performance number between 0 and 99.\" [kyhost] -> 1\n"
                     "box: \"Style \\\"Mine\\\" already exist.\\nOverwrite?\" [kyhost] -> 7\n"
                     "box: \"Style \\\"Mine\\\" already exist.\\nOverwrite?\" [kyhost] -> 6\n"),
            std::string::npos)
      << out;

  const std::string held = Block(out, "style: ", 0);
  const std::string stored = Block(out, "style: ", 1);
  EXPECT_EQ(held, stored);
  EXPECT_NE(held.find("style: \"Mine\", document type 1,"), std::string::npos) << held;
  EXPECT_NE(held.find("  performance 2 letter 0\n  performance 5 letter 65\n"), std::string::npos) << held;
  // Template node 1234 at offset 0 of block 0; "Group by GOST" on (4) and "Skip line after
  // group" off (24), the rest of block 4 at its defaults. The flag word 0x400001 is not the mode's
  // bit alone, so neither the new specification (16) nor the host-mode defaults (60) set theirs.
  EXPECT_NE(held.find("  block 0 (152 bytes) 0=1234 8=0 16=0 20=0 24=0 28=1 32=0 36=1 40=3 44=1 48=\"\" 148=0\n"),
            std::string::npos)
      << held;
  EXPECT_NE(held.find("  block 4 (88 bytes) 0=3 4=1 8=0 12=1 16=0 20=1 24=0 28=1 32=1 36=-1 40=1 44=1 48=1 52=0 56=1 "
                      "60=0 64=0 68=0 72=0 76=1 80=0 84=0\n"),
            std::string::npos)
      << held;
  EXPECT_NE(out.find("host: IKyBrowser::openNodeByName(kind 1, class 601)\n"), std::string::npos);

  // Parameter 5042 through the picker: "Mine" edited to Group type B and chosen; then deleted with
  // No (kept) and Yes (erased), and the picker cancelled: the parameter stays.
  EXPECT_NE(out.find("param-edit 5042: set\nparam 5042 = string:\"Mine\"\n"), std::string::npos) << out;
  EXPECT_NE(Block(out, "style: ", 2).find("style: \"Mine\", document type 2,"), std::string::npos) << out;
  EXPECT_NE(out.find("param-edit 5042: cancelled\n"
                     "box: \"Remove specification \\\"Mine\\\"?\" [kyhost] -> 7\n"
                     "box: \"Remove specification \\\"Mine\\\"?\" [kyhost] -> 6\n"
                     "param 5042 = string:\"Mine\"\n"
                     "db 0xA11CE: 0 records\n"),
            std::string::npos)
      << out;
}

// A stored style that the reader refuses (here a stream cut short) is not handed out as an empty
// style: the picker's Edit would open it and OK would save the empty style over the stored one.
TEST(StyleSettingsSession, AStoredStyleTheReaderRefusesIsNotEditedAsAnEmptyOneThatOverwritesIt) {
  const std::string standards = (std::filesystem::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml").string();
  const kytest::KyhostRun run = kytest::RunKyhost(
      "kyhost-style-refused", "host kind 1\nhost type 32768\nhost flags 0\nhost standards " + standards +
                                  "\nhost standard 0\nload Tabulon\n"
                                  "db-record A11CE Newer SpecificationStyle 0 KYSTREAM:0B0300\n"
                                  "param 5042 \"Simple\"\n"
                                  "ui select 27736/30040 Newer\n"
                                  "ui click 27736/27728\n"
                                  "ui click 27736/2\n"
                                  "param-edit 5042\n"
                                  "db-print A11CE\n"
                                  "unload Tabulon\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("param-edit 5042: cancelled\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error! Specification style doesn't contain stream data."), std::string::npos) << out;
  // Edit opened no style editor (27718): had it, the input would have run out in it.
  EXPECT_EQ(out.find("27718"), std::string::npos) << out;
  EXPECT_NE(out.find("db 0xA11CE: 1 records\n"
                     "  record \"Newer\" type \"SpecificationStyle\" standard 0x0: \"KYSTREAM:0B0300\"\n"),
            std::string::npos)
      << "the stored text as it was\n"
      << out;
}

} // namespace
