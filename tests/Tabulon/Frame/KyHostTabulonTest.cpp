// kyhost plays the Tabulon part of the example session: the plug-in loads, a drawing's
// specification is stored as named data, saved, reopened and found the same; the 3D data is kept
// apart; the editor, once closed, stores it; old and newer data are reported and left as they are.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The Tabulon section of the kyhost tour (tests/data/Host/tour.kys), saving into dir.
std::string TabulonSection(const fs::path& dir) {
  std::string script = kytest::ReadWholeFile(fs::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  const size_t start = script.find("# ---- Tabulon");
  EXPECT_NE(start, std::string::npos);
  script = script.substr(start);
  const std::pair<std::string, std::string> paths[] = {
      {"/tmp/kyhost-tabulon-example.kyd", (dir / "tabulon.kyd").string()},
      {"/tmp/kyhost-tabulon-related.kyd", (dir / "related.kyd").string()},
      {"/tmp/kyhost-tabulon-entities.kyd", (dir / "entities.kyd").string()},
      {"/tmp/kyhost-tabulon-leaders.kyd", (dir / "leaders.kyd").string()},
      {"/tmp/kyhost-tabulon-parts.kyd", (dir / "parts.kyd").string()},
      {"/tmp/kyhost-tabulon-leader-links.kyd", (dir / "leader-links.kyd").string()},
      {"/tmp/kyhost-tabulon-workbook.xlsx", (dir / "workbook.xlsx").string()},
      {"/tmp/kyhost-tabulon-old.kyd", (dir / "old.kyd").string()},
      {"examples/drafting-standards.xml", (fs::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml").string()},
      {"examples/tables/", (fs::path(KY_SOURCE_DIR) / "examples" / "tables").string() + "/"},
  };
  for (const auto& [example, mine] : paths)
    for (size_t at = script.find(example); at != std::string::npos; at = script.find(example, at + mine.size()))
      script.replace(at, example.size(), mine);
  return script;
}

// The lines between the n-th line that starts with from (counted from 0) and the next line that
// starts with to.
std::string Between(const std::string& out, const std::string& from, int n, const std::string& to) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = out.find("\n" + from, at ? at + 1 : 0);
    if (at == std::string::npos)
      return {};
  }
  const size_t end = out.find("\n" + to, at + 1);
  return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// The session's specification of a new drawing, with a record 1, and the lines after it.
kytest::KyhostRun SetSession(const std::string& lines) {
  return kytest::RunKyhost("kyhost-tabulon-set", "host kind 1\n"
                                                 "host type 32768\n"
                                                 "doc-new Set drawing\n"
                                                 "load Tabulon\n"
                                                 "spc doc\n"
                                                 "spc record 1\n" +
                                                     lines + "spc release\n");
}

// spc fields lists the style's fields as the standard field table has them: id, key (the name
// scripts and exports use), caption (here the English one, the key without its dot) and the type
// of their values. A new drawing's style has the first eight.
TEST(KyHostTabulon, SpcFieldsListsIdKeyCaptionAndType) {
  const kytest::KyhostRun run = SetSession("spc fields\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: fields 8\n"
                         "  0 key Partition caption \"Partition\" int\n"
                         "  1 key Format caption \"Format\" string\n"
                         "  2 key Zone caption \"Zone\" string\n"
                         "  3 key Position caption \"Position\" int\n"
                         "  4 key Mark caption \"Mark\" string\n"
                         "  5 key Name caption \"Name\" string\n"
                         "  6 key Count caption \"Count\" double\n"
                         "  7 key Note caption \"Note\" string\n"),
            std::string::npos)
      << run.out;
}

// spc set keeps the type of what is typed (0.75 stays a double 0.75 and is never rounded to 1; a
// whole number is an int, TYPE:TEXT takes its type, "text" and a bare word are texts). A field the
// style does not have is set by its id, whatever the value: the record keeps any field.
TEST(KyHostTabulon, SpcSetKeepsTheTypeOfWhatIsTyped) {
  const kytest::KyhostRun run = SetSession("spc set 1 Count 0.75\n"
                                           "spc set 1 8 int:3\n"
                                           "spc set 1 Note \"0.75\"\n"
                                           "spc set 1 Mark string:12\n"
                                           "spc set 1 Position 2\n"
                                           "spc set 1 Name Bolt\n"
                                           "spc set 1 9 bool:1\n"
                                           "spc set 1 12 \"a.kyd\"\n"
                                           "spc print\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // KYRVariant types: 1 int, 3 double, 8 bool, 9 text.
  // In the order they were set.
  EXPECT_NE(run.out.find("  record 1\n"
                         "    field 6: type 3 \"0.75\"\n"
                         "    field 8: type 1 \"3\"\n"
                         "    field 7: type 9 \"0.75\"\n"
                         "    field 4: type 9 \"12\"\n"
                         "    field 3: type 1 \"2\"\n"
                         "    field 5: type 9 \"Bolt\"\n"
                         "    field 9: type 8 \"1\"\n"
                         "    field 12: type 9 \"a.kyd\"\n"),
            std::string::npos)
      << run.out;
}

// A value its field cannot hold is refused, naming the value and the field; so is a key the style
// does not have. Nothing is set: the script ends there.
TEST(KyHostTabulon, SpcSetRefusesAValueItsFieldCannotHold) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"spc set 1 Position 0.75\n", "spc set: double:0.75 does not fit field 3 (Position), which takes int values"},
      {"spc set 1 3 \"2\"\n", "spc set: string:\"2\" does not fit field 3 (Position), which takes int values"},
      {"spc set 1 Name 12\n", "spc set: int:12 does not fit field 5 (Name), which takes string values"},
      {"spc set 1 Count \"many\"\n",
       "spc set: string:\"many\" does not fit field 6 (Count), which takes double values"},
      {"spc set 1 Partition 1.5\n", "spc set: double:1.5 does not fit field 0 (Partition), which takes int values"},
      {"spc set 1 Diameter 5\n", "the style has no field with the key 'Diameter' (spc fields lists them)"},
      // Mass is a key of the standard table, but this style has no such field: only its id sets it.
      {"spc set 1 Mass 5\n", "the style has no field with the key 'Mass' (spc fields lists them)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = SetSession(std::string(c.line) + "spc print\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("spc: set"), std::string::npos) << run.out;
  }
}

// A field's key sets the same field as its id: the key is the name of the standard field table,
// not a position among the style's fields.
TEST(KyHostTabulon, SpcSetByKeyAndByIdSetTheSameField) {
  const kytest::KyhostRun byKey =
      SetSession("spc set 1 Partition 3\nspc set 1 Mark \"A.01\"\nspc set 1 Count 2.5\nspc set 1 Zone B2\nspc print\n");
  const kytest::KyhostRun byId =
      SetSession("spc set 1 0 3\nspc set 1 4 \"A.01\"\nspc set 1 6 2.5\nspc set 1 2 B2\nspc print\n");
  ASSERT_EQ(byKey.exitCode, 0) << byKey.err;
  ASSERT_EQ(byId.exitCode, 0) << byId.err;
  EXPECT_EQ(byKey.out, byId.out);
  EXPECT_NE(byKey.out.find("    field 4: type 9 \"A.01\"\n"
                           "    field 6: type 3 \"2.5\"\n"
                           "    field 2: type 9 \"B2\"\n"),
            std::string::npos)
      << byKey.out;
}

// spc set names the record that took the value (the specification answers 1 for every value it
// takes, which told the user nothing); a value it does not take, under the field id -1 that no
// record may hold, is refused by name and no longer printed as "set 0".
TEST(KyHostTabulon, SpcSetNamesTheRecordThatTookTheValue) {
  const kytest::KyhostRun run = SetSession("spc record 7\nspc set 7 Name \"Gear\"\nspc set 1 Name \"Shaft\"\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: record 7\nspc: set 7\nspc: set 1\n"), std::string::npos) << run.out;
  const kytest::KyhostRun refused = SetSession("spc set 1 -1 x\n");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find(":7: spc set: record 1 took no value for field -1: the specification refused it\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("spc: set"), std::string::npos) << refused.out;
}

TEST(KyHostTabulon, EqualStandardItemsFromTwoSourcesMergeIntoOneRecord) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-merge");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, "host kind 1\n"
                                                         "host type 32768\n"
                                                         "doc-new Merge drawing\n"
                                                         "load Tabulon\n"
                                                         "spc doc\n"
                                                         "spc source bolt-1 Name=\"Bolt M8\" Partition=4 Count=2\n"
                                                         "spc source bolt-2 Name=\"Bolt M8\" Partition=4 Count=3\n"
                                                         "spc merge bolt-1\n"
                                                         "spc merge bolt-2\n"
                                                         "spc print\n"
                                                         "spc release\n");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: source 1\nspc: source 1\nspc: merge 1 record 1\nspc: merge 1 record 1\n"),
            std::string::npos)
      << run.out;
  // One record: the two counts add up to 5.
  EXPECT_NE(run.out.find("  record 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("  record 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    field 6: type 3 \"5\"\n"), std::string::npos) << run.out;
}

// A source whose Partition the style lacks is not merged: the box names the record and the
// partition, no record is made (merge answers 0), and a source of the style's partition is taken.
TEST(KyHostTabulon, AMergeThatBreaksARuleIsRefusedAndNamed) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-merge-refused");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, "host kind 1\n"
                                                         "host type 32768\n"
                                                         "doc-new Merge drawing\n"
                                                         "load Tabulon\n"
                                                         "spc doc\n"
                                                         "spc source cover Name=Cover Partition=99\n"
                                                         "spc merge cover\n"
                                                         "spc source shaft Name=Shaft Partition=3\n"
                                                         "spc merge shaft\n"
                                                         "spc print\n"
                                                         "spc release\n");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("box: \"The values of \\\"Cover\\\" are not taken into the specification: Record "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("stands in partition 99, which the style does not have. The records keep their values.\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("spc: merge 0 record -1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Cover\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    field 5: type 9 \"Shaft\"\n"), std::string::npos) << run.out;
}

// A field given twice in one source is listed once with the later value (the link's SetValue):
// listed twice, the merge would take the first value and the later one would be lost.
TEST(KyHostTabulon, ASourceFieldGivenTwiceKeepsTheLaterValue) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-source-twice");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, "host kind 1\n"
                                                         "host type 32768\n"
                                                         "doc-new Twice drawing\n"
                                                         "load Tabulon\n"
                                                         "spc doc\n"
                                                         "spc source bolt-1 Name=\"Bolt M8\" Partition=4 Count=2 "
                                                         "Name=\"Bolt M10\" 6=3\n"
                                                         "spc merge bolt-1\n"
                                                         "spc print\n"
                                                         "spc release\n");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: source 1\nspc: merge 1 record 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    field 5: type 9 \"Bolt M10\"\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Bolt M8"), std::string::npos) << run.out;
  // The count given by name and then by id is one field, its later value 3.
  EXPECT_NE(run.out.find("    field 6: type 3 \"3\"\n"), std::string::npos) << run.out;
}

TEST(KyHostTabulon, UpdateFromTheDrawingCountsObjectsAndKeepsCountsAcrossTheWriteBack) {
  // 32768 uses native specification objects (Counts cleared before each refresh), 4096 does not.
  for (const char* hostType : {"32768", "4096"}) {
    SCOPED_TRACE(hostType);
    const fs::path dir = kytest::TestFolder("kyhost-tabulon-update");
    fs::create_directories(dir);
    const kytest::KyhostRun run = kytest::RunKyhostIn(dir, std::string("host kind 1\n"
                                                                       "host type ") +
                                                               hostType +
                                                               "\n"
                                                               "doc-new Update drawing\n"
                                                               "load Tabulon\n"
                                                               "spc doc\n"
                                                               "spc source nut-1 Name=\"Nut M8\" Partition=4 Count=2\n"
                                                               "spc source nut-2 Name=\"Nut M8\" Partition=4 Count=3\n"
                                                               "spc update 1\n"
                                                               "spc print\n"
                                                               "param 5066 bool:1\n"
                                                               "spc object leader-1 sheet=2 1:2:A3 1:4:B1\n"
                                                               "spc update 1\n"
                                                               "spc print\n"
                                                               "spc update 0\n"
                                                               "param 5066 bool:0\n"
                                                               "spc update 1\n"
                                                               "spc update 0\n"
                                                               "spc update 1\n"
                                                               "spc print\n"
                                                               "spc release\n");
    fs::remove_all(dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_NE(out.find("spc: object 1\nspc: update 1\n"), std::string::npos) << out;
    // The two sources' counts add up; then the objects' counts give an integer Count.
    const std::string merged = Between(out, "spc: style", 0, "spc: object");
    EXPECT_NE(merged.find("    field 6: type 3 \"5\"\n"), std::string::npos) << merged;
    const std::string counted = Between(out, "spc: style", 1, "spc: update 0");
    EXPECT_NE(counted.find("    field 6: type 1 \"6\"\n"), std::string::npos) << counted;
    EXPECT_NE(counted.find("    field 2: type 9 \"A3, B1\"\n"), std::string::npos) << counted;
    // Written back and refreshed from the sources twice: still their sum 2 + 3, neither grown by
    // it nor added to the objects' 6.
    const std::string again = Between(out, "spc: style", 2, "spc: released");
    EXPECT_NE(again.find("    field 6: type 3 \"5\"\n"), std::string::npos) << again;
  }
}

// The file time a record keeps of a linked file, from the file system: 100 ns ticks since 1601.
std::string FileTimeText(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
    return {};
  const unsigned long long ticks = (static_cast<unsigned long long>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                                   static_cast<unsigned long long>(st.st_mtim.tv_nsec) / 100;
  return std::to_string(static_cast<int>(static_cast<unsigned>(ticks & 0xFFFFFFFFu))) + ";" +
         std::to_string(static_cast<int>(static_cast<unsigned>(ticks >> 32)));
}

TEST(KyHostTabulon, RecordsFollowTheirLinkedDrawingsAndTheMassGoesBackToTheTitleBlock) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-linked");
  fs::create_directories(dir / "sub");
  const std::string folder = dir.string() + "/";
  const kytest::KyhostRun run = kytest::RunKyhostIn(
      dir, "host kind 1\n"
           "host type 4096\n"
           // The assembly drawing: a title block with its designation and its name as a formatted text
           // (the host's text object reads "{Lifting {\i gear}}" as "Lifting gear"), two leaders.
           "doc-new Lifting gear assembly\n"
           "format-add {0000000A-0000-0000-0000-000000000001} A3 fields=Author,Control "
           "Designation=\"АБВГ.123456.001 СБ\" DrawingName=\"{Lifting {\\\\i gear}}\" Format=\"A3\"\n"
           "format-add {0000000A-0000-0000-0000-000000000002} A4\n"
           "object-add {0000000B-0000-0000-0000-000000000001} {00000001-0012-AAAA-AAAA-050B00000000}\n"
           "object-add {0000000B-0000-0000-0000-000000000002} {00000001-0012-AAAA-AAAA-050B00000000}\n"
           "doc-save " +
               folder +
               "sub/asm.kyd\n"
               "doc-close\n"
               // The specification's drawing names it by a path relative to itself.
               "doc-new Specification drawing\n"
               "doc-save " +
               folder +
               "main.kyd\n"
               "load Tabulon\n"
               "spc doc\n"
               "spc record 1\n"
               "spc set 1 12 \"sub\\\\asm.kyd\"\n"
               "calls-clear\n"
               "spc update 1\n"
               "calls\n"
               "spc print\n"
               "calls-clear\n"
               "spc update 1\n"
               "calls\n"
               "echo second update done\n"
               // A record whose file is gone: leave the link and ask no more.
               "spc record 2\n"
               "spc set 2 12 \"gone.kyd\"\n"
               "ui print 27738\n"
               "ui check 27738/27717 1\n"
               "ui click 27738/1\n"
               "spc check 2\n"
               "spc print\n"
               "spc check 2\n"
               "echo no second question\n"
               "spc release\n"
               // A native host writes the total mass onto the active document's main format.
               "host type 32768\n"
               "doc-new Native drawing\n"
               "format-add {0000000A-0000-0000-0000-000000000003} A3 fields=Author,Approve\n"
               "spc doc\n"
               "spc record 1\n"
               "spc set 1 0 3\n"
               "spc set 1 8 4\n"
               "spc set 1 6 2\n"
               "spc blob Specification.bUpdateMass 01000000\n"
               "spc update 0\n"
               "format-print\n"
               "spc release\n");
  const std::string time = FileTimeText(dir / "sub" / "asm.kyd");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;

  // The first refresh opens the changed file once, hidden, and closes it again.
  const std::string first = Between(out, "spc: update 1", 0, "spc: style");
  const std::string linked = folder + "sub\\\\asm.kyd";
  EXPECT_NE(first.find("host: IKyDocManager::openDocument(\"" + linked + "\", 0, 1)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("host: IKyDocument::close(\"" + linked + "\")\n"), std::string::npos) << first;
  const std::string filled = Between(out, "spc: style", 0, "host:");
  ASSERT_FALSE(time.empty());
  EXPECT_NE(filled.find("    field 17: type 5 \"" + time + "\"\n"), std::string::npos) << filled << time;
  EXPECT_NE(filled.find("    field 4: type 9 \"АБВГ.123456.001 СБ\"\n"), std::string::npos) << filled;
  EXPECT_NE(filled.find("    field 5: type 9 \"Lifting gear\"\n"), std::string::npos) << filled;
  EXPECT_NE(filled.find("    field 0: type 1 \"2\"\n"), std::string::npos) << "leaders: an assembly";
  EXPECT_EQ(filled.find("    field 1:"), std::string::npos) << "Format is never written";

  // The file has not changed: nothing is opened the second time.
  const std::string second = Between(out, "spc: update 1", 1, "second update done");
  EXPECT_EQ(second.find("openDocument"), std::string::npos) << second;

  // The missing file: one question, answered "leave, ask no more".
  const std::string missing = Between(out, "spc: check", 0, "no second question");
  // The question names the file's full path, made from the drawing's own and shortened to 50
  // characters for its label; "Leave link" is checked as it opens.
  const size_t asked = missing.find("ui: print 27738 #32770 \"Warning\"\n");
  ASSERT_NE(asked, std::string::npos) << missing;
  const size_t label = missing.find("ui: print   30037 STATIC \"\"", asked);
  ASSERT_NE(label, std::string::npos) << missing;
  EXPECT_EQ(missing.find("gone.kyd\"\"\n", label), missing.find('\n', label) - 10) << missing;
  EXPECT_NE(missing.find("ui: print   27716 BUTTON \"Leave link\" checked\n", asked), std::string::npos) << missing;
  EXPECT_EQ(missing.find("ui: print 27738", asked + 1), std::string::npos) << "asked once: " << missing;
  EXPECT_EQ(missing.find("note: ui action left over"), std::string::npos) << missing;
  EXPECT_NE(missing.find("    field 12: type 9 \"gone.kyd\"\n"), std::string::npos) << missing;
  EXPECT_NE(missing.find("  blob Specification.bAskBreakedLinkQuestion: 00000000\n"), std::string::npos) << missing;

  // 4 kg twice.
  EXPECT_NE(out.find("format \"A3\" standard 0\n  fields Author,Approve\n  Mass: double:8\n"), std::string::npos)
      << out;
}

// Records whose drawing objects are gone: the remove question 27760, played in the dialog. Keep
// and break the first, then remove all; in a second specification Cancel stops the update.
TEST(KyHostTabulon, TheRemoveQuestionIsAnsweredInItsDialog) {
  std::string records;
  int number = 0;
  for (const char* name : {"Bolt", "Nut", "Washer"}) {
    const std::string n = std::to_string(++number);
    records += "spc record " + n + "\nspc set " + n + " 5 " + name + "\nspc set " + n + " 19 66\nspc object o" + n +
               " " + n + ":1\n";
  }
  const kytest::KyhostRun run =
      kytest::RunKyhost("kyhost-tabulon-remove", "host kind 1\n"
                                                 "host type 4096\n"
                                                 "doc-new Drawing\n"
                                                 "format-add {0000000A-0000-0000-0000-000000000001} A3\n"
                                                 "object-name {0000000A-0000-0000-0000-000000000001}\n"
                                                 "table-template 51 \"$Position|$Name;$REPEAT|\"\n"
                                                 "load Tabulon\n"
                                                 "spc doc\n" +
                                                     records +
                                                     "ui print 27760\n"
                                                     "ui check 27760/27717 1\n"
                                                     "ui click 27760/1\n"
                                                     "ui check 27760/27716 1\n"
                                                     "ui click 27760/1\n"
                                                     "spc update 1\n"
                                                     "spc print\n"
                                                     "spc release\n"
                                                     "echo cancel\n"
                                                     "doc-new Other\n"
                                                     "spc doc\n"
                                                     "spc record 1\n"
                                                     "spc set 1 5 Pin\n"
                                                     "spc set 1 19 66\n"
                                                     "spc object p1 1:1\n"
                                                     "ui click 27760/2\n"
                                                     "spc update 1\n"
                                                     "spc print\n"
                                                     "spc release\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("object-name: \"A3\"\n"), std::string::npos) << out;
  const std::string kept = Between(out, "spc: update", 0, "echo cancel");
  EXPECT_NE(kept.find("spc: update 1\n"), std::string::npos) << kept;
  EXPECT_NE(out.find("ui: print   27760 STATIC \"Drawing objects referred to specification item \"Bolt\", not "
                     "found.\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ui: print   27715 BUTTON \"Remove specification item\" focus checked\n"), std::string::npos)
      << out;
  EXPECT_NE(kept.find("\"Bolt\""), std::string::npos) << kept;
  EXPECT_EQ(kept.find("\"Nut\""), std::string::npos) << kept;
  EXPECT_EQ(kept.find("\"Washer\""), std::string::npos) << kept;
  const size_t cancel = out.find("cancel\n");
  ASSERT_NE(cancel, std::string::npos);
  EXPECT_NE(out.find("spc: update 0\n", cancel), std::string::npos) << out;
  EXPECT_NE(out.find("\"Pin\"", cancel), std::string::npos) << out;
  EXPECT_EQ(out.find("note: ui action left over"), std::string::npos) << out;
}

TEST(KyHostTabulon, TheExampleSessionStoresSavesAndFindsTheSpecificationAgain) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;

  EXPECT_NE(out.find("debug: TABULON.DLL process attach\n"
                     "host: IKyContext::addEventsSink(ptr, 0x0, module:Tabulon)\n"
                     "host: IKyObjManager::registerClass({CF4A0C7D-316F-4387-9CE7-EF6D6CBFB578}, ptr, null, -1, "
                     "null, 0x0)\n"
                     "host: IKyObjManager::registerClass({00000001-0012-AAAA-AAAA-050B00000000}, ptr, "
                     "\"Specification leader\", 240, \"SpcLeader\", 0x0)\n"
                     "host: IKyObjManager::registerClass({54126939-D289-4148-91A6-9A04DA071315}, ptr, "
                     "\"Specification entity\", -1, \"SpcEntity\", 0x0)\n"
                     "host: IKyContext::addCommand(\"Specification\", 0x4)\n"
                     "host: IKyContext::getHostType()\n"
                     "host: IKyContext::getHostFlags()\n"
                     "host: IKyContext::addCommand(\"specsettings\", 0x4)\n"
                     "host: IKyContext::addCommand(\"Position\", 0x4)\n"
                     "host: IKyContext::addCommand(\"PosAlign\", 0x4)\n"
                     "host: IKyContext::getHostKind()\n"),
            std::string::npos)
      << out;

  // Stored, saved, closed, reopened: the same print.
  const std::string stored = Between(out, "spc: style", 0, "spc: released");
  const std::string reopened = Between(out, "spc: style", 1, "spc: released");
  EXPECT_NE(stored.find("  record 1\n    field 5: type 9 \"Bolt M8\"\n    field 6: type 1 \"4\"\n"), std::string::npos)
      << stored;
  EXPECT_NE(stored.find("  property Version = \"A\"\n"), std::string::npos);
  EXPECT_NE(stored.find("  blob Specification.bUpdateMass: 01000000\n"), std::string::npos);
  EXPECT_EQ(stored, reopened);

  // Outside the native mode the stored specification is old data.
  EXPECT_NE(out.find("ui: input ran out: close #32770 3001\n"
                     "log: Error: old specification is stored in document!\n"),
            std::string::npos);
  // Erase leaves the 3D data.
  // (A new specification's style finds no stored "Simple" and says so in the log.)
  EXPECT_NE(out.find("spc: erase 0x00000000\nspc: none\nspc: a specification\n"
                     "log: Error! Specification style doesn't contain stream data.\n"
                     "spc: style Simple, document type 0, 3D\n  record 7\n"),
            std::string::npos)
      << out;
  // The editor opens; closed when the input runs out, it confirms, and the command stores the
  // specification: the calls of that run read it, run the dialog and write it back.
  const size_t shown = out.find("host: IKyContext::enterModalDialog(0)\n");
  ASSERT_NE(shown, std::string::npos) << out;
  const size_t runStart = out.rfind("ui: input ran out: close #32770 3001\n", shown);
  ASSERT_NE(runStart, std::string::npos) << out;
  const std::string calls = out.substr(runStart, out.find("spc:", shown) - runStart);
  EXPECT_NE(calls.find("IKyDocument::readNamedData(\"KYRSpecification\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("IKyContext::leaveModalDialog()"), std::string::npos) << calls;
  EXPECT_NE(calls.find("writeNamedData(\"KYRSpecification\""), std::string::npos) << calls;
  // The data source sheet is made active on the 3D modelling host.
  EXPECT_NE(out.find("sheet \"Layout\"\nsheet \"Notes\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sheet \"Data\" (active)\n  Specification data source sheet: int:1\n"), std::string::npos) << out;
  // Newer data: neither getter takes it, both say so, and it stays.
  const size_t newer = out.find("spc: none\nlog: Error! Specification style doesn't contain stream data.\n"
                                "log: Error: the specification stored in document {");
  ASSERT_NE(newer, std::string::npos) << out;
  EXPECT_NE(out.find("cannot be read (0x8004BA1C); it is left as it is.\nspc: none\nlog: Error:", newer),
            std::string::npos);
  EXPECT_NE(out.find("data \"KYRSpecification\": 0B0800000000000000\n", newer), std::string::npos);

  // A "Simple" style stored in the older hex form in the fallback styles object (the current
  // standard names none) is taken by a new specification: no log line about missing data.
  EXPECT_NE(out.find("db 0x4EB7C0045C6353C2: 2 records\n  record \"Simple\" type \"SpecificationStyle\" standard 0x0: "
                     "\"xyz43 0A000000"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  record \"Notes\" type \"DataStorage\" standard 0x0: \"not a style\"\n"
                     "spc: a specification\nspc: style Simple, document type 0\nspc: released\n"),
            std::string::npos)
      << out;
  // Standards from a file: standard 0's object is empty, so the defaults are built and the log says so.
  EXPECT_NE(out.find("db 0xA11CE: 0 records\nspc: a specification\n"
                     "log: Error! Specification style doesn't contain stream data.\n"),
            std::string::npos)
      << out;
  // The relation and the sheets come back from the document file.
  const size_t reopened2 = out.find("document \"Platform drawing\"\n  related {");
  ASSERT_NE(reopened2, std::string::npos) << out;
  EXPECT_NE(out.find("} kind 1\n  sheet \"Data\" (active), 1 properties\nsheet \"Data\" (active)\n"
                     "  Specification data source sheet: int:1\n",
                     reopened2),
            std::string::npos)
      << out;
}

TEST(KyHostTabulon, TheExampleSessionViewsALinkedDrawingThroughItsFormatsViewObject) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-view");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string viewing = Between(run.out, "== Tabulon: viewing", 0, "== Tabulon: specification entities");
  ASSERT_FALSE(viewing.empty()) << run.out;
  // The format with a view object: one edit request, at the origin with the flag 0x80000000, and
  // no message; the format without one: the message and no edit request.
  const size_t viewed = viewing.find("spc: view link 0, view 1\nspc: view onEdit at 0,0,0 flags 0x80000000\n"
                                     "spc: released\n");
  EXPECT_NE(viewed, std::string::npos) << viewing;
  const size_t refused = viewing.find("spc: view link 0, view 0\nbox: \"Can't view file\"");
  EXPECT_NE(refused, std::string::npos) << viewing;
  EXPECT_EQ(viewing.find("onEdit", viewed + 40), std::string::npos) << viewing;
  EXPECT_EQ(viewing.find("box: "), refused + 25) << "only the format without a view object asks";
}

TEST(KyHostTabulon, ExportKindsRunTheirRoutines) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-export");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t start = run.out.find("== Tabulon: export dispatch\n");
  ASSERT_NE(start, std::string::npos) << run.out;
  // Kind 0 runs the drawing-table exporter, which finds no template in this style.
  EXPECT_NE(run.out.find("spc: export 0 result 0 last error 0x00000000\n"
                         "box: \"KyTable need for export not defined\"",
                         start),
            std::string::npos)
      << run.out.substr(start);
  EXPECT_NE(run.out.find("spc: export 1 result 1\n"
                         "spc: released\n",
                         start),
            std::string::npos)
      << run.out.substr(start);
}

// The example's drawing-table export: hand-worked sheets of the two templates (eight and five
// data lines, the markers' row the first), numbered, with the title block, the first placed at
// the pick and the others right of it; then the refresh in place that drops the third sheet.
TEST(KyHostTabulon, TheExampleSessionExportsToDrawingTablesAndRefreshesThem) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-tables");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string first = Between(run.out, "== Tabulon: drawing-table export", 0, "== Tabulon: the second export");
  ASSERT_FALSE(first.empty()) << run.out;
  EXPECT_NE(first.find("spc: export 0 result 1\n"
                       "table 1\n"
                       "  10 rows x 5 columns, 145 x 87 at (10, 300)\n"
                       "  widths 10 45 60 10 20\n"
                       "  0 [8]  |  |  |  | \n"),
            std::string::npos)
      << first;
  // The partition title is written underlined (the host's formatted-text marks around it).
  EXPECT_NE(first.find("  1 [8]  |  | \xEE\x80\x82Parts\xEE\x80\x83 |  | \n"
                       "  2 [8]  |  |  |  | \n"
                       "  3 [8]  | AB.001 | Housing | 1 | \n"
                       "  4 [8]  | AB.002 | Cover | 1 | \n"
                       "  5 [8]  | AB.003 | Shaft | 2 | \n"),
            std::string::npos)
      << first;
  // The title block: sheet 1 of 3, the designation, the drawing's name.
  EXPECT_NE(first.find("  9 [15] 1 | AB.000 | Gear box |  | 3\n  merge 2 9 3 9\n"), std::string::npos) << first;
  // Parameter 5062 = 1: each later sheet stands right of the one before (145 wide).
  EXPECT_NE(first.find("table 2\n  6 rows x 5 columns, 145 x 48 at (155, 300)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("table 3\n  6 rows x 5 columns, 145 x 48 at (300, 300)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("  5 [8] 3 | AB.000 |  |  | \n"), std::string::npos) << first;
  EXPECT_NE(first.find("  \"Specification table template UID\" = node 0x61\n"), std::string::npos) << first;
  EXPECT_NE(first.find("  \"Specification Sheet Number\" = 3\n"), std::string::npos) << first;
  EXPECT_NE(first.find("  \"Table was exported from specification\" = 1\n"), std::string::npos) << first;

  const std::string second = Between(run.out, "== Tabulon: the second export", 0, "spc: released");
  ASSERT_FALSE(second.empty()) << run.out;
  // Same places without a pick, the texts of this run, two sheets; the third table is gone. No
  // record has a SortOrder, so the parts keep the specification's order, the standard items
  // behind them (the first export stored no order of its own).
  EXPECT_NE(second.find("table 1\n  10 rows x 5 columns, 145 x 87 at (10, 300)\n"), std::string::npos) << second;
  EXPECT_NE(second.find("  3 [8]  | AB.001 | Housing | 1 | \n"
                        "  4 [8]  | AB.002 | Cover plate | 1 | \n"
                        "  5 [8]  | AB.003 | Shaft | 2 | \n"
                        "  6 [8]  |  | Bolt M8x40 GOST 7798-70 | 8 | \n"
                        "  7 [8]  |  | Nut M8 GOST 5915-70 | 8 | \n"),
            std::string::npos)
      << second;
  EXPECT_NE(second.find("  9 [15] 1 | AB.000 | Gear box |  | 2\n"), std::string::npos) << second;
  EXPECT_NE(second.find("table 2\n  6 rows x 5 columns, 145 x 48 at (155, 300)\n"), std::string::npos) << second;
  EXPECT_NE(second.find("  1 [8]  |  | Washer 8 GOST 11371-78 | 8 | \n"), std::string::npos) << second;
  EXPECT_EQ(second.find("table 3"), std::string::npos) << second;
  EXPECT_EQ(second.find("Cover |"), std::string::npos) << "no text of the first run stays: " << second;
}

// The example's sheet areas: the keyword TopPoint and the top of area 0 give a sheet 30 high;
// the growing table takes three rows there (24) and goes on in area 1, each sheet's lower-right
// corner on its area's (60, 0) and (160, 0).
TEST(KyHostTabulon, TheExampleSessionFillsTheSheetAreasOfTheMainFormat) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-areas");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string out = Between(run.out, "== Tabulon: sheet areas", 0, "spc: released");
  ASSERT_FALSE(out.empty()) << run.out;
  EXPECT_NE(out.find("table 1\n  3 rows x 2 columns, 40 x 24 at (20, 24)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  \"Specification Sheet Height\" = 30\n"), std::string::npos) << out;
  EXPECT_NE(out.find("table 2\n  5 rows x 2 columns, 40 x 40 at (120, 40)\n  widths 20 20\n  0 [8]  | \n"
                     "  1 [8]  | Housing\n  2 [8]  | Cover\n  3 [8]  | Shaft\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  \"Specification Sheet Height\" = 1e+07\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("note:"), std::string::npos) << out;
}

// The example's separate sheets: each sheet's table in a drawing sheet "Sp N" of its own, sized to
// it (145 wide: columns 10, 45, 60, 10, 20; 87 high: nine rows of 8 and one of 15; later sheets six
// rows of 8, 48) with its lower-left corner on the origin; the second resize fails and is logged.
// The shorter second export refreshes "Sp 1" and "Sp 2" in place and deletes "Sp 3".
TEST(KyHostTabulon, TheExampleSessionExportsToSeparateSheets) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-separate");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string first =
      Between(run.out, "== Tabulon: separate sheets", 0, "== Tabulon: separate sheets, a shorter");
  ASSERT_FALSE(first.empty()) << run.out;
  EXPECT_NE(first.find("spc: export 0 result 1\n"
                       "log: Error! Can't change size of specification document sheet!\n"
                       "sheet \"Layout\"\n"
                       "sheet \"Sp 1\" size 145 x 87 objects 1\n"
                       "  Specification Sheet Number: int:1\n"
                       "sheet \"Sp 2\" objects 1\n"
                       "  Specification Sheet Number: int:2\n"
                       "sheet \"Sp 3\" (active) size 145 x 48 objects 1\n"
                       "  Specification Sheet Number: int:3\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("table 1\n  10 rows x 5 columns, 145 x 87 at (0, 87)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("table 2\n  6 rows x 5 columns, 145 x 48 at (0, 48)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("table 3\n  6 rows x 5 columns, 145 x 48 at (0, 48)\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("IKyTable::placeInteractive"), std::string::npos) << first;

  const std::string second = Between(run.out, "== Tabulon: separate sheets, a shorter", 0, "spc: released");
  ASSERT_FALSE(second.empty()) << run.out;
  EXPECT_NE(second.find("sheet \"Layout\"\n"
                        "sheet \"Sp 1\" size 145 x 87 objects 1\n"
                        "  Specification Sheet Number: int:1\n"
                        "sheet \"Sp 2\" (active) size 145 x 48 objects 1\n"
                        "  Specification Sheet Number: int:2\n"
                        "table 1\n"),
            std::string::npos)
      << second;
  EXPECT_EQ(second.find("Sp 3"), std::string::npos) << second;
  EXPECT_EQ(second.find("table 3"), std::string::npos) << second;
  EXPECT_EQ(second.find("Nut M8"), std::string::npos) << second;
  EXPECT_NE(second.find("  9 [15] 1 |  |  |  | 2\n"), std::string::npos) << second;
}

// The example's exports: the dBASE file read back by dbfread, the PDM product's document and the
// document tree as the host prints them, and the failures.
TEST(KyHostTabulon, TheExampleSessionExportsToAFileThePdmProductAndTheTree) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-dbf");
  fs::create_directories(dir);
  std::string script =
      kytest::ReadWholeFile(fs::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tabulon-export.kys");
  const std::string example = "/tmp/kyhost-tabulon-export.dbf";
  ASSERT_NE(script.find(example), std::string::npos);
  script.replace(script.find(example), example.size(), (dir / "export.dbf").string());
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  std::string read;
  if (FILE* pipe =
          popen((kytest::ShellWords({KY_PYTHON3, std::string(KY_SOURCE_DIR) + "/tests/Tabulon/Export/read_dbf.py",
                                     (dir / "export.dbf").string()}) +
                 " 2>&1")
                    .c_str(),
                "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
      read.append(buffer, n);
    pclose(pipe);
  }
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;

  // The title row, 23 title-block rows (the header dialog's fields), the two items and the PAR rows.
  EXPECT_EQ(read.substr(0, read.find('\n')).substr(0, 6), "28 28 ") << read;
  EXPECT_NE(read.find("\n|ZGL|СБ||||D-1|Pump|||шт||||||\n|AWT|||||Name|Pump|"), std::string::npos) << read;
  EXPECT_NE(read.find("\n|AWT|||||Утвердил|Ivanov|||||||||\n"), std::string::npos) << read;
  EXPECT_NE(read.find("\n|RZD|ДЕ|||1|M-1|Плита||2|шт||||||\n|RZD|ДЕ|||||Болт|||||||||\n"
                      "|PAR|ДЕ||||KYR_GOST|Гост программы Velmara||7798|||||||Velmara\n"
                      "|PAR|ДЕ||||KYR_KOD|Код геометрии Velmara||42|||||||Velmara\n"),
            std::string::npos)
      << read;

  const std::string items =
      "  document 100 key 5000 \"D-1\" \"Pump\"\n"
      "    item 1 \"M-1\" \"Плита\" saved 2 Partition=\"Parts\" Format=\"\" Zone=\"\" Count=\"2\" "
      "Note=\"\" Mass=\"0\" Position=\"1\" Standard=\"\" Code=\"\" Material=\"\"\n";
  EXPECT_NE(out.find("spc: export 2 result 1\n"
                     "box: \"Specification exported successfully\" [kyhost] -> 1\npdm:\n" +
                     items),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("tree:\n  attributes \"Mark\"\n  _SPECIFICATION_ \"Pump\" order 0 "
                     "{D0C7EE00-0000-4000-8000-000000000001}\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      _POSITION_ \"Плита\" order 0 {D0C7EE00-0000-4000-8000-000000000003}\n"
                     "          Mark = string:\"M-1\" flag 1\n"),
            std::string::npos)
      << out;
  // Failures: the cancelled Save As shows no box (kyhost names the cancel); the item that cannot be
  // added is reported, the export fails and the old item stays; the locked tree says nothing; No
  // keeps the tree.
  EXPECT_NE(out.find("spc: export 3 result 0: the save file dialog was cancelled: the answer queued was cancel (answer "
                     "file cancel)\nspc: export 2 result 0 last error 0x00000000\n"
                     "box: \"Create record in document failed.\" [kyhost] -> 1\n"
                     "box: \"Error exporting specification\" [kyhost] -> 1\npdm:\n" +
                     items),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("spc: export 5 result 0 last error 0x00000000\nspc: export 5 result 0 last error 0x00000000\n"
                     "box: \"Спецификация уже существует в дереве документов.\\nПерезаписать?\" [kyhost] -> 7\n"),
            std::string::npos)
      << out;
}

TEST(KyHostTabulon, SpecificationEntitiesKeepTheirTreeAcrossSaveAndOpen) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-entities");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t start = run.out.find("== Tabulon: specification entities\n");
  ASSERT_NE(start, std::string::npos) << run.out;
  const std::string out = run.out.substr(start);

  // The partition "Assembly" made a child with the record's values.
  EXPECT_NE(out.find("entity: field-changed 0x00000000\n"
                     "entity #2\n"
                     "  parent #1, record 1\n"
                     "  designation \"M.001\"\n"
                     "  name \"Gear box\"\n"
                     "  format \"\"\n"
                     "  count 3, mass 0\n"
                     "  main format none\n"),
            std::string::npos)
      << out;
  // The first sheet carries the child's title block, with "СБ"; the others are untouched.
  EXPECT_NE(out.find("format \"A3\" standard 0\n"
                     "  fields Author,Control\n"
                     "  Designation: string:\"АБВГ.123456.001 СБ\"\n"
                     "  DrawingName: string:\"Pump\"\n"
                     "  Format: string:\"A3\"\n"
                     "format \"A4\" standard 0\n"
                     "  fields Author,Control\n"
                     "  Designation: string:\"D-1\"\n"),
            std::string::npos)
      << out;
  // The parent record: the designation without "СБ", the Format of a specification sheet.
  const std::string record = "  record 1\n"
                             "    field 4: type 9 \"АБВГ.123456.001\"\n"
                             "    field 5: type 9 \"Gear box\"\n"
                             "    field 6: type 1 \"3\"\n"
                             "    field 0: type 1 \"2\"\n"
                             "    field 1: type 9 \"A4\"\n";
  const size_t before = out.find(record);
  ASSERT_NE(before, std::string::npos) << out;
  // Saved and opened again: both entities, the tree, the main format and the parent's record.
  EXPECT_NE(out.find("entity #1 (active)\n"
                     "  parent none, record -1\n",
                     before),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("entity #2\n"
                     "  parent #1, record 1\n"
                     "  designation \"АБВГ.123456.001 СБ\"\n"
                     "  name \"Gear box\"\n"
                     "  format \"A3,A4\"\n"
                     "  count 3, mass 0\n"
                     "  main format {F0000000-0000-4000-8000-000000000001}\n",
                     before),
            std::string::npos)
      << out;
  // The update from the drawing gave the child's specification its document record from the
  // title block, and the child and its parent record the sheet chain's formats.
  EXPECT_NE(out.find("entity: update 1\n"
                     "spc: a specification\n"
                     "spc: style , document type -1\n"
                     "  property Designation = \"АБВГ.123456.001\"\n"
                     "  property DrawingName = \"Pump\"\n"
                     "  record 1\n"
                     "    field 0: type 1 \"0\"\n"
                     "    field 3: type 1 \"-1\"\n"
                     "    field 18: type 1 \"0\"\n"
                     "    field 19: type 1 \"32\"\n"
                     "    field 4: type 9 \"АБВГ.123456.001 СБ\"\n"
                     "    field 5: type 9 \"Assembly Drawing\"\n"
                     "    field 1: type 9 \"A3,A4\"\n"),
            std::string::npos)
      << out;
  const std::string reopened = "  record 1\n"
                               "    field 4: type 9 \"АБВГ.123456.001\"\n"
                               "    field 5: type 9 \"Gear box\"\n"
                               "    field 6: type 1 \"3\"\n"
                               "    field 0: type 1 \"2\"\n"
                               "    field 1: type 9 \"A3,A4\"\n";
  EXPECT_NE(out.find(reopened, before + record.size()), std::string::npos) << out;
}

TEST(KyHostTabulon, StandardPartsFillSourceLinks) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-parts");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t start = run.out.find("== Tabulon: standard parts\n");
  ASSERT_NE(start, std::string::npos) << run.out;
  std::string out;
  // Without the host's call lines.
  for (size_t at = start; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (line.rfind("host: ", 0) != 0 && line.rfind("debug: ", 0) != 0)
      out += line;
    at = end == std::string::npos ? run.out.size() : end + 1;
  }

  // Every source of the bolt, in the order it is taken; the id's bits carry 42.
  EXPECT_NE(out.find("spc: source-from {B0000000-0000-4000-8000-000000000001} filled\n"
                     "  field 4: type 9 \"ГОСТ 7798-70\"\n"
                     "  field 5: type 9 \"Болт М8-6gx30\"\n"
                     "  field 14: type 3 \"42\"\n"
                     "  field 15: type 1 \"0\"\n"
                     "  field 16: type 1 \"7\"\n"
                     "  field 8: type 3 \"0.0123\"\n"
                     "  field 10: type 9 \"Ст3\"\n"
                     "  field 1: type 9 \"A4\"\n"
                     "  field 7: type 9 \"Покрытие Ц6\"\n"
                     "  field 0: type 1 \"4\"\n"
                     "spc: source 1\n"
                     "spc: merge 1 record 1\n"),
            std::string::npos)
      << out;
  // The assembly flag gives partition 3; the part's own partition wins over it.
  EXPECT_NE(out.find("  field 5: type 9 \"Редуктор\"\n"
                     "  field 14: type 3 \"0\"\n"
                     "  field 15: type 1 \"0\"\n"
                     "  field 16: type 1 \"0\"\n"
                     "  field 0: type 1 \"3\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  field 5: type 9 \"Корпус\"\n"
                     "  field 14: type 3 \"0\"\n"
                     "  field 15: type 1 \"0\"\n"
                     "  field 16: type 1 \"0\"\n"
                     "  field 0: type 9 \"Details\"\n"),
            std::string::npos)
      << out;
  // Hidden, shown again by bit 2 of the second word, and of another class.
  EXPECT_NE(out.find("spc: source-from {B0000000-0000-4000-8000-000000000004} nothing: no listed standard part\n"
                     "spc: source-from {B0000000-0000-4000-8000-000000000005} filled\n"
                     "  field 5: type 9 \"Шайба 10\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("spc: source-from {B0000000-0000-4000-8000-000000000006} nothing: no listed standard part\n"),
            std::string::npos)
      << out;
  // Saved and opened again, the bolt fills the same list and the hidden washer stays hidden.
  const size_t reopened =
      out.find("spc: source-from {B0000000-0000-4000-8000-000000000001} filled\n", out.find("spc: released\n"));
  ASSERT_NE(reopened, std::string::npos) << out;
  EXPECT_EQ(out.find("  field 4: type 9 \"ГОСТ 7798-70\"\n"
                     "  field 5: type 9 \"Болт М8-6gx30\"\n"
                     "  field 14: type 3 \"42\"\n"
                     "  field 15: type 1 \"0\"\n"
                     "  field 16: type 1 \"7\"\n"
                     "  field 8: type 3 \"0.0123\"\n"
                     "  field 10: type 9 \"Ст3\"\n"
                     "  field 1: type 9 \"A4\"\n"
                     "  field 7: type 9 \"Покрытие Ц6\"\n"
                     "  field 0: type 1 \"4\"\n"
                     "spc: source 1\n"
                     "spc: source-from {B0000000-0000-4000-8000-000000000004} nothing: no listed standard part\n",
                     reopened),
            reopened + std::string("spc: source-from {B0000000-0000-4000-8000-000000000001} filled\n").size())
      << out;
  // The merged record holds the bolt's values.
  EXPECT_NE(out.find("  record 1\n"
                     "    field 5: type 9 \"Болт М8-6gx30\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    field 8: type 3 \"0.0123\"\n"
                     "    field 10: type 9 \"Ст3\"\n"
                     "    field 7: type 9 \"Покрытие Ц6\"\n"
                     "    field 1: type 9 \"A4\"\n"),
            std::string::npos)
      << out;
}

} // namespace

TEST(KyHostTabulon, APositionLeaderKeepsItsDataAndParametersThroughTheDrawingFile) {
  const fs::path dir = kytest::TestFolder("kyhost-leaders");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = "load Tabulon\n" + script.substr(script.find("# ---- Tabulon position leaders"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("leader: prop Items orientation -> 0x80070057\n"), std::string::npos) << out;
  // Head shape 0, no positions: the line ends a radius (3.75) short of the balloon (30, 20), along
  // (-30, -20) / 36.0555 (30 - 3.75 * 30 / sqrt(1300) and 20 - 3.75 * 20 / sqrt(1300)), then the
  // stroke of 2 margins and a text height (6.5).
  EXPECT_NE(out.find("draw {4C000000-0000-4000-8000-000000000001} -> 0x0\n"
                     "  text settings mode 2 weight -3 height 2.5 oblique 0\n"
                     "  color 0xFF000000\n"
                     "  style \"\"\n"
                     "  leader (0, 0, 0) (26.879811396233087, 17.91987426415539, 0) terminator 0 size 0\n"
                     "  line (26.879811396233087, 17.91987426415539, 0) (26.879811396233087, 24.41987426415539, 0)\n"),
            std::string::npos)
      << out;
  // The print before the save and after the opening.
  const size_t first = out.find("entity {4C000000");
  const size_t second = out.find("entity {4C000000", first + 1);
  const size_t end = out.find("draw {4C000000");
  ASSERT_NE(second, std::string::npos) << out;
  ASSERT_NE(end, std::string::npos) << out;
  const std::string printedBeforeSave = out.substr(first, second - first);
  // The save names the drawing and the run's own files after the print.
  const size_t wrote = printedBeforeSave.find("wrote ");
  const std::string saved = printedBeforeSave.substr(0, wrote);
  const std::string opened = out.substr(second, end - second);
  EXPECT_EQ(printedBeforeSave.substr(wrote), "wrote " + (dir / "leaders.kyd").string() + "\nwrote " +
                                                 (dir / "kyhost.settings").string() + "\nwrote " +
                                                 (dir / "kyhost.db").string() + "\n");
  EXPECT_EQ(saved, opened);
  for (const char* line : {"  parameter 5044: double:2.5\n", "  parameter 5057: int:1\n",
                           "  property Baloon orientation = string:\"Vertical\"\n", "  grips (0, 0, 0) (30, 20, 0)\n",
                           "    chunk 4.17\n      reference null\n      point (0, 0, 0)\n      point (30, 20, 0)\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
}

TEST(KyHostTabulon, PositionLeadersLinkPartsIntoTheEntitysSpecification) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-leader-links");
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, TabulonSection(dir));
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t start = run.out.find("== Tabulon: position leaders and the specification\n");
  ASSERT_NE(start, std::string::npos) << run.out;
  std::string out;
  for (size_t at = start; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (line.rfind("host: ", 0) != 0 && line.rfind("debug: ", 0) != 0)
      out += line;
    at = end == std::string::npos ? run.out.size() : end + 1;
  }
  // The update links both leaders: each part is a record of its own with its name (and the bolt's
  // description as its Mark), in partition 4 (standard parts).
  const size_t update = out.find("entity: update 1\n");
  const size_t number = out.find("spc: number 1\n");
  ASSERT_NE(update, std::string::npos) << out;
  ASSERT_NE(number, std::string::npos) << out;
  const std::string linked = out.substr(update, number - update);
  EXPECT_NE(linked.find("  record 1\n    field 5: type 9 \"Гайка М8\"\n"), std::string::npos) << linked;
  EXPECT_NE(linked.find("  record 2\n    field 5: type 9 \"Болт М8\"\n"), std::string::npos) << linked;
  EXPECT_NE(linked.find("    field 4: type 9 \"ГОСТ 7798-70\"\n"), std::string::npos) << linked;
  // The bolt's leader starts at (10, 290): zone A1 of the 400 x 300 sheet in 8 x 4 zones (rows of
  // 75 from the top, columns of 50 from the left). The nut's starts off the sheet: no zone.
  const size_t bolt = linked.find("  record 2\n");
  EXPECT_NE(linked.find("    field 2: type 9 \"A1\"\n", bolt), std::string::npos) << linked;
  EXPECT_EQ(linked.substr(0, bolt).find("field 2:"), std::string::npos) << linked;
  // Numbered in their order (record 1 first), the leaders show the numbers: the bolt's 2, the nut's
  // 1 (where the texts go is the drawing's, checked by hand in the leader's drawing tests).
  EXPECT_NE(out.find("  text (29.25, 18.75, 0) dir (1, 0, 0) \"2\" tag 2 align 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  text (29.25, -21.25, 0) dir (1, 0, 0) \"1\" tag 1 align 2\n"), std::string::npos) << out;
  // The nut's erasure takes its record (linked nowhere else) and its leader with it.
  const size_t erased = out.find("object-erase {B1000000-0000-4000-8000-000000000002}\n");
  ASSERT_NE(erased, std::string::npos) << out;
  // Up to the next part of the session.
  const std::string after = out.substr(erased, out.find("== Tabulon: the Position command") - erased);
  EXPECT_EQ(after.find("record 1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("  record 2\n    field 5: type 9 \"Болт М8\"\n"), std::string::npos) << after;
  EXPECT_NE(after.find("    field 3: type 1 \"2\"\n"), std::string::npos) << after;
  // Saved and opened again: the record and the leader with its position are back.
  const size_t reopened = after.find("spc: a specification\n");
  ASSERT_NE(reopened, std::string::npos) << after;
  EXPECT_NE(after.find("  record 2\n    field 5: type 9 \"Болт М8\"\n", reopened), std::string::npos) << after;
  EXPECT_NE(after.find("entity {4C100000-0000-4000-8000-000000000001}", reopened), std::string::npos) << after;
  EXPECT_NE(after.find("  property KyPropLeaderPos2 = string:\"2\"\n", reopened), std::string::npos) << after;
}

TEST(KyHostTabulon, PositionPlacesALeaderOnEachPickedPart) {
  const fs::path dir = kytest::TestFolder("kyhost-position");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: the Position command"));
  // Up to the next part of the session.
  script = script.substr(0, script.find("\n# ---- ", 1));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // Two placed leaders opened the position editor; the cancelled third placed nothing; the leader
  // on the composite (below) opened it too.
  size_t editors = 0;
  for (size_t at = out.find("ui: input ran out: close #32770 3000"); at != std::string::npos;
       at = out.find("ui: input ran out: close #32770 3000", at + 1))
    ++editors;
  EXPECT_EQ(editors, 3u) << out;
  const std::string first = Between(out, "entity {", 0, "entity {");
  const std::string second = Between(out, "entity {", 1, "draw #1");
  // Origin at the picked point on the part, balloon at the second pick; attached to the part.
  EXPECT_NE(first.find("  grips (10, 10, 0) (40, 30, 0)\n"), std::string::npos) << first;
  EXPECT_NE(first.find("      id {B1000000-0000-4000-8000-000000000001}/-1\n"), std::string::npos) << first;
  EXPECT_NE(second.find("  grips (60, 10, 0) (80, 30, 0)\n"), std::string::npos) << second;
  EXPECT_NE(second.find("      id {B1000000-0000-4000-8000-000000000002}/-1\n"), std::string::npos) << second;
  EXPECT_EQ(out.find("leader-print #3"), std::string::npos);
  EXPECT_NE(out.find("draw #1 -> 0x0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  leader (10, 10, 0) (40, 30, 0) terminator 0 size 0\n"), std::string::npos) << out;
  // Placed again by the interactive edit, without the editor (the box count above stays two).
  EXPECT_NE(out.find("leader: edit 2 -> 0x0\n"), std::string::npos) << out;
  const std::string edited = Between(out, "leader: edit", 0, "leader: paste");
  EXPECT_NE(edited.find("  grips (12, 12, 0) (45, 35, 0)\n"), std::string::npos) << edited;
  EXPECT_NE(out.find("leader: paste -> 1\n"), std::string::npos) << out;
  // Picked inside the composite, the leader went to the assembly's level 1: the shaft.
  const std::string composite = out.substr(out.rfind("\nentity {"));
  EXPECT_NE(composite.find("  grips (100, 10, 0) (120, 30, 0)\n"), std::string::npos) << composite;
  // The attached object (the path's own ids follow the geometry's object id further down).
  EXPECT_NE(composite.find("      id {B1000000-0000-4000-8000-000000000006}/-1\n      int 1\n"), std::string::npos)
      << composite;
}

TEST(KyHostTabulon, TheNativeSpecificationFollowsThe3dPlatformsObjectList) {
  const fs::path dir = kytest::TestFolder("kyhost-platform");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: the 3D platform's object list"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  const std::string printed = Between(out, "spc: style", 0, "spc: set");
  // The title block, the shaft for both performances (Parts, -1), the wheel per performance with
  // its counts, the bolt a standard item with its '#'.
  EXPECT_NE(printed.find("  property Designation = \"АБВ.000\"\n  property Author = \"Иванов\"\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("  record 1\n    field 5: type 9 \"Вал\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("    field 0: type 1 \"3\"\n    field 12: type 9 \"shaft.part\"\n    field 19: type 1 "
                         "\"66\"\n    field 11: type 1 \"-1\"\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("    field 12: type 9 \"wheel.part\"\n    field 19: type 1 \"66\"\n    field 11: type 1 "
                         "\"0\"\n    field 3: type 1 \"2\"\n    field 26: type 1 \"3\"\n    field 6: type 3 \"1\"\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("    field 11: type 1 \"1\"\n    field 6: type 3 \"2\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("    field 5: type 9 \"Болт М8#30\"\n"), std::string::npos) << printed;
  // The edited name went back to both items of the shaft; one update opened and committed.
  EXPECT_NE(out.find("updates 1/1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  item 0 partition 2 \"\" 0=\"shaft.part\" 1=\"1\" 2=\"1\" 3=\"Вал ступенчатый\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  item 1 partition 2 \"\" 0=\"shaft.part\" 1=\"1\" 2=\"1\" 3=\"Вал ступенчатый\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  item 4 partition 1 \"\" 0=\"bolt.part\" 1=\"3\" 2=\"4\" 3=\"Болт М8#30\""), std::string::npos)
      << out;
}

TEST(KyHostTabulon, APartListSpecificationFollowsItsRows) {
  const fs::path dir = kytest::TestFolder("kyhost-part-list");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: a part list"));
  script = script.substr(0, script.find("# ---- Tabulon: the editor reactor"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("log: Error! PartList rows have same FileName and performance.\nFileName: shaft.part\n"
                     "Performance: 0\nPartList row indexes: 0, 1\n"),
            std::string::npos)
      << out;
  // One record per file and performance, the later shaft row's name.
  EXPECT_NE(out.find("  record 1\n    field 29: type 9 \"nut.part\"\n    field 5: type 9 \"Гайка М8\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  record 2\n    field 29: type 9 \"shaft.part\"\n    field 5: type 9 \"Вал длинный\"\n    "
                     "field 4: type 9 \"АБВ.001\"\n"),
            std::string::npos)
      << out;
  // The nut's row went with its record; the shadowed shaft row stayed as it was, the other took the
  // new name.
  const std::string list = out.substr(out.find("objinfo owner"));
  EXPECT_NE(list.find("  item 0 partition 0 \"\" 0=\"shaft.part\" 2=\"1\" 3=\"АБВ.001\" 4=\"Вал\" 8=\"0\"\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("  item 1 partition 0 \"\" 0=\"shaft.part\" 2=\"1\" 3=\"АБВ.001\" 4=\"Вал ступенчатый\""),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("nut.part"), std::string::npos) << list;
}

namespace {

// The lines of out that neither the host's call log nor the debug monitor wrote.
std::string SessionLines(const std::string& out, size_t start) {
  std::string lines;
  for (size_t at = start; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (line.rfind("host: ", 0) != 0 && line.rfind("debug: ", 0) != 0)
      lines += line;
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

} // namespace

TEST(KyHostTabulon, AnOlderDrawingIsConvertedToSpecificationEntities) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-old");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: an older drawing converted"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string out = SessionLines(run.out, 0);
  // Opened and converted: the stored specification is the active entity, the assembly unit's
  // record has an entity below it.
  const size_t converted = out.find("spc: convert 1\n");
  ASSERT_NE(converted, std::string::npos) << out;
  const size_t active = out.find("spc: active {", converted);
  ASSERT_NE(active, std::string::npos) << out;
  const std::string activeId = out.substr(active + 12, 38);
  EXPECT_NE(out.find("entity #1 (active)\n", active), std::string::npos) << out;
  EXPECT_NE(out.find("entity #2\n  parent #1, record 9\n  designation \"АБВ.100\"\n  name \"Редуктор\"\n", active),
            std::string::npos)
      << out;
  const size_t print = out.find("spc: style Simple", active);
  ASSERT_NE(print, std::string::npos) << out;
  EXPECT_NE(out.find("  record 7\n    field 5: type 9 \"Болт М8\"\n    field 0: type 1 \"4\"\n", print),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  record 9\n    field 5: type 9 \"Редуктор\"\n    field 4: type 9 \"АБВ.100\"\n", print),
            std::string::npos)
      << out;
  // The orphan leader now belongs to the active entity; the named data is gone; a second
  // conversion changes nothing.
  const size_t leader = out.find("entity {4C410000-0000-4000-8000-000000000001}", print);
  ASSERT_NE(leader, std::string::npos) << out;
  EXPECT_NE(out.find("      reference " + activeId + "/-1\n", leader), std::string::npos) << activeId << out;
  EXPECT_NE(out.find("spc: none\nspc: convert 1\nspc: entity #1 added\n", leader), std::string::npos) << out;
  // The project tree.
  const size_t tree = out.find("spc: active {E4100000-0000-4000-8000-000000000001}\n", leader);
  ASSERT_NE(tree, std::string::npos) << out;
  EXPECT_NE(out.find("entity #1 (active)\n  parent none, record -1\n  designation \"АБВ.100\"\n  name \"Редуктор\"\n"
                     "  format \"A3\"\n  count 2, mass 12.5\n  main format {F4100000-0000-4000-8000-000000000001}\n"
                     "entity #2\n  parent #1, record 3\n",
                     tree),
            std::string::npos)
      << out;
  // "Position" made the active entity of a drawing that had none.
  const size_t none = out.find("spc: active none\n", tree);
  ASSERT_NE(none, std::string::npos) << out;
  EXPECT_NE(out.find("spc: active {", none), std::string::npos) << out;
}

namespace {

TEST(KyHostTabulon, PosAlignLinesUpTheBalloonsAlongALine) {
  const fs::path dir = kytest::TestFolder("kyhost-posalign");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: PosAlign"));
  script = script.substr(0, script.find("# ---- Tabulon: the 3D platform's object list"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // Origins kept; balloons on the line x = 100: the top at 60, the other 4 + 52 lower.
  EXPECT_NE(out.find("  grips (10, 40, 0) (100, 60, 0)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  grips (30, 10, 0) (100, 4, 0)\n"), std::string::npos) << out;
}

TEST(KyHostTabulon, TheEditorReactorShowsAPartListRecordsModelObjectsInTurn) {
  const fs::path dir = kytest::TestFolder("kyhost-reactor");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: the editor reactor"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  std::vector<std::string> zooms;
  for (size_t at = out.find("IKyView::zoomToObject("); at != std::string::npos;
       at = out.find("IKyView::zoomToObject(", at + 1))
    zooms.push_back(out.substr(at + 22, out.find('\n', at) - at - 22));
  EXPECT_EQ(zooms, (std::vector<std::string>{"{B3000000-0000-4000-8000-000000000001}, 0.4)",
                                             "{B3000000-0000-4000-8000-000000000002}, 0.4)",
                                             "{B3000000-0000-4000-8000-000000000001}, 0.4)"}))
      << out;
  EXPECT_NE(out.find("IKyNativeHandle::findObjects({00000000-0000-0000-0000-000000000000}, \"row-a\")"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("spc: reactor parts -2\nspc: reactor refresh -1\nspc: reactor end 0\n"), std::string::npos) << out;
}

TEST(KyHostTabulon, TheHostEventSinkFollowsMovedErasedAndPastedLeaders) {
  const fs::path dir = kytest::TestFolder("kyhost-events");
  fs::create_directories(dir);
  std::string script = TabulonSection(dir);
  script = script.substr(script.find("# ---- Tabulon: host events"));
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // Moved and edited leaders (modified reports with bit 0x10) keep both records.
  const size_t moved = out.find("object-move {4C420000-0000-4000-8000-000000000002} -> 0x0\n");
  ASSERT_NE(moved, std::string::npos) << out;
  const size_t erased = out.find("object-erase {4C420000-0000-4000-8000-000000000002}\n", moved);
  ASSERT_NE(erased, std::string::npos) << out;
  const std::string before = out.substr(moved, erased - moved);
  EXPECT_NE(before.find("field 5: type 9 \"Гайка М8\""), std::string::npos) << before;
  EXPECT_NE(before.find("field 5: type 9 \"Болт М8\""), std::string::npos) << before;
  // The erased leader's nut is still in the drawing and links its record, which stays.
  const size_t pasted = out.find("paste: {", erased);
  ASSERT_NE(pasted, std::string::npos) << out;
  const std::string after = out.substr(erased, pasted - erased);
  EXPECT_NE(after.find("field 5: type 9 \"Гайка М8\""), std::string::npos) << after;
  // Each paste answers a new id; pasted into the second drawing, an active entity is made there.
  const std::string copy = out.substr(pasted + 7, 38);
  EXPECT_NE(copy, "{4C420000-0000-4000-8000-000000000001}");
  const size_t second = out.find("paste: {", pasted + 1);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.substr(second + 7, 38), copy);
  EXPECT_NE(out.find("spc: active {", second), std::string::npos) << out;
}

// A drawing whose leader was stored in the old layout with an origin shape of the lowest int (the
// reported input, a seed of the leader's fuzz target) opens with that leader refused as corrupt
// (0x80030109) and kept as stored; the leader saved first opens as it was.
TEST(KyHostTabulon, AStoredLeaderWithAnOldShapeChoiceItDoesNotKnowIsRefused) {
  const fs::path dir = kytest::TestFolder("kyhost-tabulon-old-leader");
  fs::create_directories(dir);
  const std::string leader = "{0000ABCD-0000-0000-0000-000000000001}";
  const fs::path saved = dir / "leader.kyd";
  const kytest::KyhostRun save = kytest::RunKyhostIn(dir, "host kind 1\n"
                                                          "doc-new Leader drawing\n"
                                                          "load Tabulon\n"
                                                          "leader-new " +
                                                              leader + "\ndoc-save " + saved.string() + "\n");
  ASSERT_EQ(save.exitCode, 0) << save.err;
  // The leader's bytes in the file: a byte block (tag 5, its length) holding a leader chunk of
  // version 4.17, inside the object's chunk (major 2, minor 4) of the file's body.
  std::string file = kytest::ReadWholeFile(saved);
  const std::string chunk("\x0B\x04\x00\x11\x00", 5);
  const size_t at = file.find(chunk);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 5u);
  ASSERT_EQ(file[at - 5], '\x05');
  const size_t object = file.rfind(std::string("\x0B\x02\x00\x04\x00", 5), at);
  ASSERT_NE(object, std::string::npos);
  auto u32 = [&](size_t pos) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(file[pos + k])) << (8 * k);
    return v;
  };
  auto put = [&](size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k)
      file[pos + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  const std::string hostile = kytest::ReadWholeFile(fs::path(KY_SOURCE_DIR) / "fuzz" / "corpus" /
                                                    "fuzz_tabulon_leader" / "old_origin_shape_int_min.bin");
  ASSERT_EQ(hostile.size(), 326u);
  const uint32_t length = u32(at - 4);
  const uint32_t grown = static_cast<uint32_t>(hostile.size()) - length;
  file.replace(at, length, hostile);
  put(at - 4, static_cast<uint32_t>(hostile.size()));
  put(object + 5, u32(object + 5) + grown);
  put(12, u32(12) + grown); // the body's length in the file's header
  std::ofstream(dir / "old.kyd", std::ios::binary) << file;
  const kytest::KyhostRun open = kytest::RunKyhostIn(dir, "host kind 1\n"
                                                          "load Tabulon\n"
                                                          "doc-open " +
                                                              (dir / "old.kyd").string() +
                                                              "\ndoc-print\ndoc-close\n"
                                                              "doc-open " +
                                                              saved.string() + "\nleader-print " + leader + "\n");
  fs::remove_all(dir);
  ASSERT_EQ(open.exitCode, 0) << open.err;
  EXPECT_NE(
      open.out.find("note: object " + leader +
                    " of class {00000001-0012-AAAA-AAAA-050B00000000} did not load: 0x80030109 (kept as stored)\n"),
      std::string::npos)
      << open.out;
  EXPECT_NE(open.out.find("  object " + leader +
                          " class {00000001-0012-AAAA-AAAA-050B00000000} state 0x0, plug-in object, 326 bytes\n"),
            std::string::npos)
      << open.out;
  // The leader as saved loads: one refusal only.
  EXPECT_EQ(open.out.find("did not load"), open.out.rfind("did not load")) << open.out;
}

} // namespace
