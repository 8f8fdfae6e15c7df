// The update of the records from the drawing and back, the drawing objects' link bookkeeping, the
// refresh of a link's item texts and the check of a record's linked file.

#include "Specification/LinkedFileManager.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcStyleBlocks.h"

#include "SourceTestSupport.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHostParts.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Dereferences what GetRecord answers without a check, so the id has to name a record that is
// still stored; elsewhere in these tests a null from GetRecord is the sign that a record was
// deleted.
void Set(CSpecification* spc, int record, int field, const KYRVariant& value) {
  spc->GetRecord(record)->SetValue(field, value);
}

// Passes -1 to AddRecord and keeps the id it answers, which is what object links and source links
// store as nRecordId. The values are written one by one in list order; an empty list leaves the
// record with whatever AddRecord gave it.
int NewRecord(CSpecification* spc, std::initializer_list<FieldValue> values) {
  const int id = spc->AddRecord(-1);
  for (const FieldValue& value : values)
    Set(spc, id, value.first, value.second);
  return id;
}

// An aggregate, so that a test can write only the leading members: {id, 2} is a count of 2 with no
// source and not shown, {a, 0, nullptr, 1} is a shown item with no count. Reordering the members
// would change the meaning of these lists without a compile error in every case.
struct ItemSpec {
  int record;
  int count = 0;
  const char16_t* sourceKey = nullptr;
  int shown = 0;
};

// Builds the link in memory only; it reaches the specification through SetObjectLink or
// ResolveObjectLinkRecord. Items keep the order of the list, and the tests rely on it:
// zoneTexts[i] is set for the item at index i, and GetObjectLinkRecordId is asked by the same
// index.
ObjectLink MakeObjectLink(const char16_t* key, std::initializer_list<ItemSpec> items, int sheet = 0) {
  ObjectLink link;
  link.key = KYRVariant(key);
  link.nSheet = sheet;
  for (const ItemSpec& spec : items) {
    ObjectLinkItem item;
    item.nRecordId = spec.record;
    item.nCount = spec.count;
    item.bShown = spec.shown;
    // Without a key the item's sourceKey stays as constructed, so the item resolves through its
    // own record id and not through a source link.
    if (spec.sourceKey)
      item.sourceKey = KYRVariant(spec.sourceKey);
    link.items.Add(item);
  }
  return link;
}

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal gtest
// assertion. When the link is not found the caller still gets a default link, so a test that goes
// on to index the items checks their number first.
ObjectLink StoredObjectLink(CSpecification* spc, const char16_t* key) {
  ObjectLink out;
  EXPECT_TRUE(spc->GetObjectLink(KYRVariant(key), out)) << Utf8(key);
  return out;
}

// Answers -1.0 both when no source link has the key and when the link has no Count. No test here
// expects that value, so either case shows up as a failed comparison. The && keeps GetValue from
// running on a link that was not found.
double LinkCount(CSpecification* spc, const char16_t* key) {
  SourceLink out;
  KYRVariant count;
  return spc->GetSourceLink(KYRVariant(key), out) && out.GetValue(SPC_FIELD_COUNT, count) ? count.GetDouble() : -1.0;
}

// Reads the host's messages and leaves out those of another kind. It does not take them, so a test
// that counts lines calls kytyp::TakeHostMessages before the step it looks at, as the mass
// write-back test does.
std::vector<std::u16string> LogLines() {
  std::vector<std::u16string> lines;
  for (const kytyp::HostMessage& message : kytyp::HostMessages())
    if (message.kind == "log")
      lines.push_back(message.text);
  return lines;
}

// The broken-link questions shown since the UI log was last taken: the modal runs of dialog 27738,
// and what its path label showed when a "print" action dumped it.
struct BrokenLinkQuestions {
  int shown = 0;
  std::vector<std::u16string> dumps;
};

// Takes the log, so a second call sees only what was logged in between. A test that needs both the
// number of questions and the dumps has to read them from one result.
BrokenLinkQuestions TakeBrokenLinkQuestions() {
  BrokenLinkQuestions questions;
  for (const std::u16string& line : kywin::TakeUiLog()) {
    // rfind with position 0 looks at the start of the line only, so it is a prefix test. The last
    // six characters must be " 27738"; the space among them keeps a longer number that ends in the
    // same digits, such as 127738, from being counted.
    if (line.rfind(u"modal ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 6, 6, u" 27738") == 0)
      ++questions.shown;
    // Keeps only the print line of the path label 30037, so one dump of the whole dialog gives one
    // entry. The tests depend on that when they assert that dumps holds exactly one line.
    if (line.rfind(u"print", 0) == 0 && line.find(u"30037") != std::u16string::npos)
      questions.dumps.push_back(line);
  }
  return questions;
}

// The parse result is checked before the optional is dereferenced. ASSERT leaves only this helper,
// which is why it returns void: the test itself goes on, with the failed line reported and not
// queued.
void QueueUi(const std::string& line) {
  const kywin::UiParse parsed = kywin::ParseUi(line);
  ASSERT_TRUE(parsed.action.has_value()) << parsed.error;
  kywin::QueueUi(*parsed.action);
}

// A dump of the dialog into the UI log when it is up.
void QueueDump(UINT dialog) {
  // Names the dialog and no control, so the print covers the dialog's controls. It has to be
  // queued ahead of the click that ends the dialog, because the actions are played in the order
  // they were queued.
  kywin::UiAction print;
  print.kind = kywin::UiKind::Print;
  print.target.dialog = dialog;
  kywin::QueueUi(print);
}

void QueueBrokenLinkDump() { QueueDump(27738); }

// The user's answers in the remove question 27760, one run each: 0 to 3 check that button and OK,
// 4 is Cancel.
void AnswerRemoveQuestions(std::initializer_list<int> answers) {
  for (const int answer : answers) {
    if (answer == 4) {
      QueueUi("click 27760/2");
      continue;
    }
    // An answer takes two actions, the radio button and then OK. Answer 2, for example, becomes
    // "check 27760/27717 1" followed by "click 27760/1". The button ids run on from 27715 in the
    // order of the answers, so the sum holds for 0 to 3 only.
    QueueUi("check 27760/" + std::to_string(27715 + answer) + " 1");
    QueueUi("click 27760/1");
  }
}

// The remove questions shown since the UI log was last taken, and the dumps "print" actions made.
struct RemoveQuestions {
  int shown = 0;
  std::vector<std::u16string> dumps;
};

// Counts the modal runs of 27760 in the way TakeBrokenLinkQuestions does for 27738, and takes the
// log as well, so shown and dumps belong to the same stretch of the test.
RemoveQuestions TakeRemoveQuestions() {
  RemoveQuestions questions;
  for (const std::u16string& line : kywin::TakeUiLog()) {
    if (line.rfind(u"modal ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 6, 6, u" 27760") == 0)
      ++questions.shown;
    // Keeps every print line, whatever control it is for, since the tests look both for the
    // question's static text and for each of the four buttons.
    if (line.rfind(u"print", 0) == 0)
      questions.dumps.push_back(line);
  }
  return questions;
}

// Whether the dump line of a check box or radio button (found by its id, class and label) shows it
// checked; the focus mark may stand between.
bool DumpedChecked(const RemoveQuestions& questions, std::u16string_view control) {
  // The space in front belongs to the match: a line that ends in "unchecked" does not count as
  // checked.
  constexpr std::u16string_view kChecked = u" checked";
  // The first line that holds the control's text decides, and later lines are not looked at. The
  // size test comes before the subtraction because size() is unsigned and would wrap for a line
  // shorter than the eight characters of the mark. A control that no line names gives false, the
  // same as an unchecked one.
  for (const std::u16string& line : questions.dumps)
    if (line.find(control) != std::u16string::npos)
      return line.size() >= kChecked.size() &&
             line.compare(line.size() - kChecked.size(), kChecked.size(), kChecked) == 0;
  return false;
}

// Searches each line by itself, so a text that the dump spreads over two lines is not found.
bool Dumped(const RemoveQuestions& questions, std::u16string_view text) {
  for (const std::u16string& line : questions.dumps)
    if (line.find(text) != std::u16string::npos)
      return true;
  return false;
}

// ---- A linked-file manager that answers as a test tells it ----

struct ManagerScript {
  // Returned by ScriptedManager::Link as it stands. It also steers the rest of the call: only
  // LFM_LINKED hands out fileTime, and a negative answer makes GetPath give failedPath in place of
  // the path that was asked for.
  int linkAnswer = LFM_LINKED;
  ULONGLONG fileTime = 0;
  // Searched from the front, so the first entry of a name wins; GetPropertyNames lists the names
  // in this same order.
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  std::vector<std::pair<std::u16string, std::u16string>> propertyFields; // name -> field key name
  int leaders = 0;
  std::u16string failedPath;
  // What the manager was asked.
  int links = 0;
  int unlinks = 0;
  int managers = 0;
  // One entry for each SetMass call, so the size tells how often a mass was written and the
  // entries tell which. It is not emptied between updates: a later update that writes nothing
  // leaves the size as it was.
  std::vector<double> masses;
  std::u16string linkedPath;
  // Tells a null path from an empty one, which linkedPath cannot, since Link stores both as an
  // empty string.
  bool linkedWithNullPath = false;
  // The format id of the last Link call, or a null id when the caller passed none.
  kyrWorkID linkedFormat;
};

// Writes what it is asked through a reference into the script, so the counts remain readable after
// the manager is gone and add up over all managers made from one script. The script has to outlive
// the manager; it is a member of the specification or entity that makes the manager.
class ScriptedManager : public CLinkedFileManager {
public:
  explicit ScriptedManager(ManagerScript& script) : m_script(script) {}
  int Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID* formatId, bool, bool) override {
    ++m_script.links;
    m_script.linkedFormat = formatId ? *formatId : kyrWorkID();
    m_script.linkedWithNullPath = path == nullptr;
    m_script.linkedPath = path ? path : u"";
    // On a failure the path is the script's failedPath and not the one given, because the question
    // about a broken link shows the manager's own path: the tests store "missing.kyd" in the
    // record and expect "C:\work\missing.kyd" in the dialog.
    m_path = m_script.linkAnswer < 0 ? KyrStringW(m_script.failedPath.c_str()) : KyrStringW(path ? path : u"");
    // The caller's time is left alone for LFM_UNCHANGED and for a failure, so a test can tell
    // whether the update stored a time it was not given.
    if (m_script.linkAnswer == LFM_LINKED && fileTime)
      *fileTime = m_script.fileTime;
    return m_script.linkAnswer;
  }
  bool LinkFile(KyrStringW&) override { return false; }
  void Unlink() override {
    ++m_script.unlinks;
    m_path.Empty();
  }
  // Answers the script's time whether or not Link was called, and fails only for a null pointer.
  bool GetFileTime(ULONGLONG* out) override {
    if (out)
      *out = m_script.fileTime;
    return out != nullptr;
  }
  // Lends the text of m_path, which Link replaces and Unlink empties, so the pointer is good only
  // until the next of these calls.
  const WCHAR* GetPath() override { return m_path; }
  bool ViewFile() override { return false; }
  bool SetMass(double mass) override {
    m_script.masses.push_back(mass);
    return true;
  }
  bool GetProperty(const WCHAR* name, KYRVariant& out) override {
    // Cleared before the search, so that a name the script lacks does not leave the caller with
    // the value of the property asked for before it.
    out.Clear();
    for (const auto& [key, value] : m_script.properties)
      if (key == name) {
        out = value;
        return true;
      }
    return false;
  }
  bool GetPropertyByCaption(const WCHAR*, KYRVariant&) override { return false; }
  bool GetPropertyNames(KyrArray<KyrStringW>& out) override {
    out.RemoveAll();
    for (const auto& property : m_script.properties)
      out.Add(KyrStringW(property.first.c_str()));
    return true;
  }
  // Answers the key name of the record field that the property goes to, or an empty string when
  // propertyFields has no entry for it. "Notes" paired with "Note" is what sends that property to
  // SPC_FIELD_NOTE.
  KyrStringW GetPropertyCaption(const WCHAR* name) override {
    for (const auto& [key, field] : m_script.propertyFields)
      if (key == name)
        return KyrStringW(field.c_str());
    return KyrStringW();
  }
  int CountLeaders() override { return m_script.leaders; }
  KyrStringW GetFormatNames(bool) override { return KyrStringW(); }
  int GetStandard() override { return 0; }

private:
  ManagerScript& m_script;
  KyrStringW m_path;
};

// A specification whose owner makes scripted managers.
class ManagedSpecification : public CSpecification {
public:
  ManagerScript script;
  // Set to false by a test that wants a specification with no one to make managers;
  // GetLinkedFileManager then answers null and script.managers does not count the call.
  bool hasOwner = true;
  // Makes a new manager on each call, handed out with its creation reference, so script.managers
  // also tells how often a file or format was about to be opened. All of them report into the one
  // script of this specification.
  CLinkedFileManager* GetLinkedFileManager() override {
    if (!hasOwner)
      return nullptr;
    ++script.managers;
    return new ScriptedManager(script);
  }
};

// Repeats the steps of SpecificationWithStyle in the same order, since that helper makes a plain
// CSpecification. The pointer keeps the derived type so that a test can reach script and hasOwner.
// Type 2 gives the group B style the linked-file tests use.
MObjPtr<ManagedSpecification> NewManaged(int type = 0) {
  MObjPtr<ManagedSpecification> spc;
  spc.Attach(new ManagedSpecification());
  spc->Initialize();
  spc->SetStyle(MakeStyle(type));
  return spc;
}

using UpdateFromDrawing = RecordTest;
using ObjectLinks = RecordTest;
using LinkedFiles = RecordTest;

// Three source-made records whose sources are gone while drawing objects still show them: each
// is a candidate that is asked about.
struct OrphanedRecords {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  std::vector<int> ids; // in the store's order

  OrphanedRecords() {
    for (int i = 0; i < 3; ++i) {
      // 0x42 is 0x40, shown by a drawing object, together with 0x2, made from a source. No source
      // link is stored, so the source counts as gone, while the object link set next keeps the
      // record in use. That pair is what makes the update ask before it removes the record.
      const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Part #1#")}, {SPC_FIELD_FLAGS, Int(0x42)}});
      spc->SetObjectLink(MakeObjectLink(i == 0 ? u"o1" : i == 1 ? u"o2" : u"o3", {{id, 1}}));
    }
    // Walks the store to learn its order and does not assume that it is the order of creation. The
    // questions come in store order, so the kept lists and ids[0] in the tests below would
    // otherwise point at the wrong record.
    KYRPOSITION pos = spc->GetFirstRecordPosition();
    while (pos) {
      int id;
      spc->GetNextRecordId(pos, id);
      ids.push_back(id);
    }
  }
};

// Runs the same three orphaned records through different answers, each row on a fresh
// specification. The result is 1 for an update that ran to its end and 0 for one the user
// cancelled; what was removed before the cancel is not brought back.
TEST_F(UpdateFromDrawing, AnswersToTheRemoveQuestionDecideTheRunsCandidates) {
  struct Case {
    const char* name;
    std::vector<std::string> ui;
    int result;
    std::vector<bool> kept; // by store order
    // How many times the dialog has to open. One of the "don't ask again" answers settles all
    // three records, so it gives 1; the single answers give one question for each record.
    int asked;
  };
  // The fourth row answers 27717, 27715 and 27717 in turn, which keeps, removes and keeps, hence
  // {true, false, true} after three questions. In the third row the first record goes, the second
  // question is cancelled, and the third record is not asked about at all.
  const Case cases[] = {
      {"remove all once", {"check 27760/27716 1", "click 27760/1"}, 1, {false, false, false}, 1},
      {"keep all once", {"check 27760/27718 1", "click 27760/1"}, 1, {true, true, true}, 1},
      {"remove, then cancel: what was done stays",
       {"check 27760/27715 1", "click 27760/1", "click 27760/2"},
       0,
       {false, true, true},
       2},
      {"keep and break, then remove, then keep",
       {"check 27760/27717 1", "click 27760/1", "check 27760/27715 1", "click 27760/1", "check 27760/27717 1",
        "click 27760/1"},
       1,
       {true, false, true},
       3},
      {"OK as it opens keeps the first answer (remove)",
       {"click 27760/1", "click 27760/1", "click 27760/1"},
       1,
       {false, false, false},
       3},
      {"the close box cancels", {"close 27760/"}, 0, {true, true, true}, 1},
      {"no input: closed, so cancelled", {}, 0, {true, true, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and the messages outlast a row, so they are emptied first; otherwise the questions
    // of the row before would be counted again.
    kywin::ClearUiLog();
    kytyp::TakeHostMessages();
    OrphanedRecords fixture;
    for (const std::string& line : c.ui)
      QueueUi(line);
    // The argument gives the direction: 1 refreshes the records from the drawing and is the one
    // that asks, 0 writes the records back.
    EXPECT_EQ(fixture.spc->UpdateFromDrawing(1), c.result);
    EXPECT_EQ(TakeRemoveQuestions().shown, c.asked);
    // An empty queue shows that every scripted action was used. A dialog that opened too few times
    // would leave actions behind for the next row.
    EXPECT_EQ(kywin::PendingUi(), 0u);
    for (size_t i = 0; i < fixture.ids.size(); ++i) {
      IRecord* record = fixture.spc->GetRecord(fixture.ids[i]);
      EXPECT_EQ(record != nullptr, c.kept[i]) << "record " << i;
      // The flags are compared only for an update that ended with 1. There 0x42 has become 0x40:
      // the 0x2 bit went with the source, the 0x40 bit stays because the object link still names
      // the record.
      if (record && c.result == 1) {
        EXPECT_EQ(Field(fixture.spc, fixture.ids[i], SPC_FIELD_FLAGS).GetInt(), 0x40)
            << "kept: no longer source-made, still shown by its object";
      }
    }
  }
  // The question names the record without '#', with its position when it has one.
  OrphanedRecords named;
  // The first record in store order gets the Position because it is the first one asked about, and
  // the Cancel queued below ends the update there. The Name "Part #1#" is expected as "Part 1" and
  // the Position as "N7".
  Set(named.spc, named.ids[0], SPC_FIELD_POSITION, Int(7));
  kywin::ClearUiLog();
  QueueDump(27760);
  AnswerRemoveQuestions({4});
  named.spc->UpdateFromDrawing(1);
  const RemoveQuestions questions = TakeRemoveQuestions();
  EXPECT_EQ(questions.shown, 1);
  EXPECT_TRUE(Dumped(questions, u"27760 STATIC \"Drawing objects referred to specification item \"Part 1\", "
                                u"position N7, not found.\""));
}

TEST_F(UpdateFromDrawing, TheRemoveQuestionOpensWithThePreviousAnswerChecked) {
  // The answer's button is checked; any other previous answer checks none, and OK then answers 1
  // ("Remove same items (don't ask again)").
  const struct {
    int previous;
    int checked; // 0: none
    int answer;
  } cases[] = {{0, 27715, 0}, {1, 27716, 1}, {2, 27717, 2}, {3, 27718, 3}, {4, 0, 1}, {-1, 0, 1}, {9, 0, 1}};
  // Indexed by button id less 27715, so the order here has to follow the ids of the buttons.
  const char16_t* const labels[] = {u"\"Remove specification item\"", u"\"Remove same items (don't ask again)\"",
                                    u"\"Leave string and break link\"", u"\"Leave same strings (don't ask again)\""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    kywin::ClearUiLog();
    // Queued ahead of OK, so the dump shows the buttons as the dialog set them on opening, before
    // any input touched them.
    QueueDump(27760);
    QueueUi("click 27760/1");
    EXPECT_EQ(AskRemoveSpecItem(u"Gone.", c.previous), c.answer);
    const RemoveQuestions questions = TakeRemoveQuestions();
    EXPECT_EQ(questions.shown, 1);
    for (int id = 27715; id <= 27718; ++id) {
      // std::to_string gives narrow characters while the dump is UTF-16, so the digits are widened
      // one at a time. For 27717 the finished text is: 27717 BUTTON "Leave string and break link".
      std::u16string line;
      for (const char digit : std::to_string(id))
        line += static_cast<char16_t>(digit);
      line += u" BUTTON ";
      line += labels[id - 27715];
      // Where the row holds 0 for checked, no id from 27715 to 27718 equals it, so all four
      // buttons are expected to be unchecked.
      EXPECT_EQ(DumpedChecked(questions, line), id == c.checked) << id;
    }
    EXPECT_TRUE(Dumped(questions, u"27760 STATIC \"Gone.\""));
  }
  // Cancel and the close box answer 4 whatever was checked; the resource module is the caller's again.
  const HINSTANCE before = AfxGetResourceHandle();
  for (const char* way : {"click 27760/2", "close 27760/"}) {
    SCOPED_TRACE(way);
    // A button is checked before leaving, so that an answer of 4 shows the choice was ignored; had
    // it counted, the answer would be 1.
    QueueUi("check 27760/27716 1");
    QueueUi(way);
    EXPECT_EQ(AskRemoveSpecItem(u"Gone.", 0), 4);
    EXPECT_EQ(AfxGetResourceHandle(), before);
  }
}

TEST_F(UpdateFromDrawing, CandidatesWithoutAQuestionFollowTheModeAndTheLastAnswer) {
  // Filled from objects, linked by nothing, not source-made: deleted in 2D, kept in 3D.
  for (const bool is3D : {false, true}) {
    SCOPED_TRACE(is3D ? "3D" : "2D");
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    spc->Set3D(is3D);
    // Only 0x40 is set and no object link is stored: the record claims to be shown by an object
    // that is not there. Without the 0x2 bit no question is asked, and whether the model is 3D
    // decides alone.
    const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Left over")}, {SPC_FIELD_FLAGS, Int(0x40)}});
    EXPECT_EQ(spc->UpdateFromDrawing(1), 1);
    EXPECT_EQ(spc->GetRecord(id) != nullptr, is3D);
    if (is3D) {
      EXPECT_EQ(Field(spc, id, SPC_FIELD_FLAGS).GetInt(), 0) << "no link: both bits go";
    }
    EXPECT_EQ(kywin::PendingAnswers(), 0u);
  }
  // After "keep and break the link" a later candidate that needs no question is kept too.
  OrphanedRecords fixture;
  // The same kind of record that the 2D round above deletes. Here three questions come before it
  // and each is answered with 2, and the last answer carries over to it. Exactly three answers are
  // queued because this record uses none.
  const int unasked = NewRecord(fixture.spc, {{SPC_FIELD_FLAGS, Int(0x40)}});
  AnswerRemoveQuestions({2, 2, 2});
  fixture.spc->UpdateFromDrawing(1);
  EXPECT_NE(fixture.spc->GetRecord(unasked), nullptr);
}

TEST_F(UpdateFromDrawing, RefreshDropsTheSourcePartitionAndClearsZonesBeforeRebuildingThem) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  SpcExportSettings block;
  // With this on, a zone text is followed by its sheet when the link has a sheet number. The
  // second link below has sheet 0 and so gives a bare "B1".
  block.bShowZoneSheet = 1;
  // The block is handed over as raw bytes with its size. It goes to the style the specification
  // uses, which StyleOf reaches, and has to be set before the update that reads it.
  StyleOf(spc)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &block, sizeof(block));
  // The Zone "old" and the source partition 3 are leftovers that no link or source backs. The
  // expected zone text lacks "old", which shows that the field is emptied before the links add
  // their texts.
  const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Plate")},
                                 {SPC_FIELD_ZONE, KYRVariant(u"old")},
                                 {SPC_FIELD_SOURCE_PARTITION, Int(3)}});
  ObjectLink first = MakeObjectLink(u"o1", {{id, 1}}, 2);
  first.zoneTexts[0] = KyrStringW(u"A3");
  ObjectLink second = MakeObjectLink(u"o2", {{id, 1}});
  second.zoneTexts[0] = KyrStringW(u"B1");
  spc->SetObjectLink(first);
  spc->SetObjectLink(second);
  EXPECT_EQ(spc->UpdateFromDrawing(1), 1);
  EXPECT_TRUE(Field(spc, id, SPC_FIELD_SOURCE_PARTITION).IsEmpty());
  // Links are taken from the last to the first; the first's zone carries its sheet.
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_ZONE).ToString()), u"B1, A3 sheet 2");
  // The record started without the bit; the update sets it because object links name the record.
  EXPECT_EQ(Field(spc, id, SPC_FIELD_FLAGS).GetInt() & 0x40, 0x40);
}

// The zones take the drafting-standard mode only from a flag word that is exactly its bit; with
// another bit beside it the style's own settings hold (no sorting, the sheet shown).
TEST_F(UpdateFromDrawing, DraftingStandardModeSortsZonesWithoutSheets) {
  const struct {
    DWORD flags;
    const char16_t* zone;
  } cases[] = {{0x400000, u"A1, B2"},
               {0x400001, u"B2 sheet 2, A1 sheet 2"},
               {0x400000 | 0x80000000u, u"B2 sheet 2, A1 sheet 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    kytyp::SetHostFlags(c.flags);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    SpcExportSettings block; // sort-zones 0, show-sheet 1: the mode overrides both
    block.bShowZoneSheet = 1;
    StyleOf(spc)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &block, sizeof(block));
    const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Plate")}});
    // Both items name the same record, so one link gives two zone texts for it. Without sorting
    // they come out in item order, B2 before A1; the standard mode turns them round and drops
    // "sheet 2".
    ObjectLink link = MakeObjectLink(u"o1", {{id, 1}, {id, 1}}, 2);
    link.zoneTexts[0] = KyrStringW(u"B2");
    link.zoneTexts[1] = KyrStringW(u"A1");
    spc->SetObjectLink(link);
    spc->UpdateFromDrawing(1);
    EXPECT_EQ(S(Field(spc, id, SPC_FIELD_ZONE).ToString()), c.zone);
  }
}

TEST_F(UpdateFromDrawing, ObjectCountsAddUpIntoAnIntegerCountWhenTheHostAsks) {
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "5066 set" : "5066 not set");
    // Host parameter 5066 decides whether the counts of object link items replace the record's
    // Count. It is set for both rounds, so the second does not depend on what the first left.
    kytyp::SetHostParam(5066, KYRVariant(counted));
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    // Starts from a fraction so that the outcomes can be told apart: 2 + 3 = 5 as an integer when
    // the counts are taken, 1.5 untouched when they are not. A sum that was added to the old Count
    // would be 6.5.
    const int linked = NewRecord(spc, {{SPC_FIELD_COUNT, KYRVariant(1.5)}});
    const int alone = NewRecord(spc, {{SPC_FIELD_COUNT, KYRVariant(7.0)}});
    spc->SetObjectLink(MakeObjectLink(u"o1", {{linked, 2}}));
    spc->SetObjectLink(MakeObjectLink(u"o2", {{linked, 3}}));
    spc->UpdateFromDrawing(1);
    const KYRVariant count = Field(spc, linked, SPC_FIELD_COUNT);
    if (counted) {
      EXPECT_EQ(count.GetType(), KYRVT_INT);
      EXPECT_EQ(count.GetInt(), 5);
    } else {
      EXPECT_DOUBLE_EQ(count.GetDouble(), 1.5);
    }
    // No object link names this record, so there is nothing to sum and its 7.0 stays in both
    // rounds.
    EXPECT_DOUBLE_EQ(Field(spc, alone, SPC_FIELD_COUNT).GetDouble(), 7.0);
  }
}

TEST_F(UpdateFromDrawing, WriteBackTouchesTheMainFormatOnlyWhenAskedTo) {
  MObjPtr<ManagedSpecification> spc = NewManaged();
  NewRecord(spc, {{SPC_FIELD_MASS, KYRVariant(2.5)}, {SPC_FIELD_COUNT, KYRVariant(2.0)}});
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  EXPECT_EQ(spc->script.managers, 0) << "no \"Specification.bUpdateMass\": no format touched";
  // Named data is a block of bytes, here the four of an int. A stored 0 has to act like no entry
  // at all, which the unchanged manager count shows.
  const int zero = 0;
  spc->SetNamedData(u"Specification.bUpdateMass", &zero, 4);
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  EXPECT_EQ(spc->script.managers, 0);

  const int on = 1;
  spc->SetNamedData(u"Specification.bUpdateMass", &on, 4);
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  // The main format is opened by its id, with no path. The test with an owner entity, further
  // down, checks the id itself.
  EXPECT_TRUE(spc->script.linkedWithNullPath);
  ASSERT_EQ(spc->script.masses.size(), 1u);
  // The mass written is that of the whole record, Mass times Count: 2.5 x 2.0 = 5.0.
  EXPECT_DOUBLE_EQ(spc->script.masses[0], 5.0);
  EXPECT_EQ(spc->script.unlinks, 1) << "the format is closed again";

  // A main format that cannot be opened: still done, the mass is not written, the log says so.
  spc->script.linkAnswer = LFM_FAILED;
  // Empties the messages so that the one log line counted below comes from this update.
  kytyp::TakeHostMessages();
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  // Still the one entry of the update before; a mass written in spite of the failed open would
  // make it two.
  EXPECT_EQ(spc->script.masses.size(), 1u);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(UpdateFromDrawing, WriteBackCopiesRecordValuesButNeverCountIntoSourceLinks) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  // The second argument of MakeSource is the record the source feeds, and -1 stands for none yet.
  // MergeRecord then makes or finds the record and puts its id into link.nRecordId, so that member
  // may be read only after the merge.
  SourceLink link = MakeSource(u"s1", -1, {{SPC_FIELD_NAME, KYRVariant(u"Shaft")}, {SPC_FIELD_COUNT, KYRVariant(2.0)}});
  spc->SetSourceLink(link);
  spc->MergeRecord(link);
  Set(spc, link.nRecordId, SPC_FIELD_NOTE, KYRVariant(u"edited"));
  Set(spc, link.nRecordId, SPC_FIELD_COUNT, KYRVariant(9.0));
  spc->UpdateFromDrawing(0);
  SourceLink stored;
  ASSERT_TRUE(spc->GetSourceLink(KYRVariant(u"s1"), stored));
  KYRVariant value;
  ASSERT_TRUE(stored.GetValue(SPC_FIELD_NOTE, value));
  EXPECT_EQ(S(value.ToString()), u"edited");
  // The record's 9.0 stays out of the link because a record's Count can be the sum of several
  // sources. With the three nuts of the next test, copying the sum 9 into each link would make the
  // next refresh count 27.
  EXPECT_DOUBLE_EQ(LinkCount(spc, u"s1"), 2.0);
}

TEST_F(UpdateFromDrawing, RefreshWriteBackRefreshKeepsCountsOfAStandardItemFedByThreeSources) {
  // Host 4096: update options 3, Counts not cleared before the merge; host 8192 (native
  // specification objects): 7, Counts cleared. Either way the record's Count is the sum of its
  // sources, 2 + 3 + 4 = 9, however often the update runs.
  for (const int hostType : {4096, 8192}) {
    SCOPED_TRACE(hostType);
    kytyp::SetHostType(hostType);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    // Bit 4 of the update options is the one that clears Counts before the merge. Checking it
    // first makes sure that the two rounds really take the two ways.
    EXPECT_EQ((spc->GetUpdateOptions() & 4) != 0, hostType == 8192);
    const char16_t* keys[] = {u"nut-1", u"nut-2", u"nut-3"};
    const double counts[] = {2.0, 3.0, 4.0};
    // The three sources differ only in key and Count. The equal Name and Partition let them end up
    // in one record, so with the washer below there are two records and not four.
    for (int i = 0; i < 3; ++i)
      spc->SetSourceLink(MakeSource(keys[i], -1,
                                    {{SPC_FIELD_NAME, KYRVariant(u"Nut M8")},
                                     {SPC_FIELD_PARTITION, Int(4)},
                                     {SPC_FIELD_COUNT, KYRVariant(counts[i])}}));
    // A record no source feeds keeps the Count the user gave it.
    const int own = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Washer 8")}, {SPC_FIELD_COUNT, KYRVariant(7.0)}});
    ASSERT_EQ(spc->UpdateFromDrawing(1), 1);
    ASSERT_EQ(spc->GetRecordCount(), 2);
    SourceLink first;
    spc->GetSourceLink(KYRVariant(keys[0]), first);
    const int record = first.nRecordId;
    EXPECT_DOUBLE_EQ(Field(spc, record, SPC_FIELD_COUNT).GetDouble(), 9.0);
    // Several rounds, because a Count that is added twice or written back as a sum would grow with
    // each one: the links have to keep 2, 3 and 4 and the record 9 every time.
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      spc->UpdateFromDrawing(0);
      for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(LinkCount(spc, keys[i]), counts[i]) << "after the write-back";
      spc->UpdateFromDrawing(1);
      for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(LinkCount(spc, keys[i]), counts[i]) << "after the refresh";
      EXPECT_DOUBLE_EQ(Field(spc, record, SPC_FIELD_COUNT).GetDouble(), 9.0);
      EXPECT_DOUBLE_EQ(Field(spc, own, SPC_FIELD_COUNT).GetDouble(), 7.0);
    }
    // A source that now delivers 6 in place of 2: 6 + 3 + 4 = 13.
    spc->SetSourceLink(MakeSource(
        keys[0], record,
        {{SPC_FIELD_NAME, KYRVariant(u"Nut M8")}, {SPC_FIELD_PARTITION, Int(4)}, {SPC_FIELD_COUNT, KYRVariant(6.0)}}));
    // The new link replaces the one with the same key and already names the record, so the refresh
    // has to drop the old share of 2 and not only add the 6.
    spc->UpdateFromDrawing(1);
    EXPECT_DOUBLE_EQ(Field(spc, record, SPC_FIELD_COUNT).GetDouble(), 13.0);
    // A single merge outside a refresh still adds to what the record holds.
    SourceLink extra = MakeSource(
        u"nut-4", -1,
        {{SPC_FIELD_NAME, KYRVariant(u"Nut M8")}, {SPC_FIELD_PARTITION, Int(4)}, {SPC_FIELD_COUNT, KYRVariant(1.0)}});
    // The source finds the nuts' record by its equal values although it came with -1. Its Count is
    // added to what is there, 13 + 1 = 14, in both host types, since a merge by itself does not
    // rebuild the sum from the links.
    spc->MergeRecord(extra);
    EXPECT_EQ(extra.nRecordId, record);
    EXPECT_DOUBLE_EQ(Field(spc, record, SPC_FIELD_COUNT).GetDouble(), 14.0);
  }
}

// ---- Object links ----

TEST_F(ObjectLinks, ResolvingALinkRefreshesItsItemsFromTheirRecords) {
  struct Case {
    const char* name;
    LONG position;
    double count;
    bool showCount;
    bool ownCount;
    const char16_t* text;
  };
  const Case cases[] = {
      {"position 0: no text", 0, 2.0, true, false, u""},
      {"position and count", 4, 2.0, true, false, u"4(2)"},
      {"ShowCount clear", 4, 2.0, false, false, u"4"},
      {"own count wins under 5064", 4, 2.0, true, true, u"4(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Host parameter 5064 chooses the number in brackets: the item's own count when set, the
    // record's Count when not. The two are kept apart on purpose, 6 in the item and 2 in the
    // record, so "4(6)" and "4(2)" tell which one was used.
    kytyp::SetHostParam(5064, KYRVariant(c.ownCount));
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    const int id = NewRecord(spc, {{SPC_FIELD_POSITION, Int(c.position)},
                                   {SPC_FIELD_COUNT, KYRVariant(c.count)},
                                   {SPC_FIELD_NAME, KYRVariant(u"Bolt #M8#")},
                                   {SPC_FIELD_SHOW_COUNT, Int(c.showCount ? 1 : 0)}});
    ObjectLink link = MakeObjectLink(u"o1", {{id, 6}});
    EXPECT_EQ(spc->ResolveObjectLinkRecord(link), 1);
    const ObjectLink stored = StoredObjectLink(spc, u"o1");
    ASSERT_EQ(stored.items.GetSize(), 1);
    EXPECT_EQ(stored.items[0].nShownPosition, c.position);
    EXPECT_EQ(S(stored.items[0].strPositionText), c.text);
    // The '#' marks of the Name are left out of the item's text, as they are in the remove
    // question.
    EXPECT_EQ(S(stored.items[0].strText2), u"Bolt M8");
    EXPECT_EQ(Field(spc, id, SPC_FIELD_FLAGS).GetInt() & 0x40, 0x40);
  }
  // Items whose records are gone leave the link; the link stays, empty.
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int a = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"A")}});
  const int b = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"B")}});
  ObjectLink link = MakeObjectLink(u"o1", {{a}, {b}});
  // The records go before the link is resolved, so both items point at ids that no longer exist by
  // the time the call walks them.
  spc->DeleteRecord(a);
  spc->DeleteRecord(b);
  spc->ResolveObjectLinkRecord(link);
  EXPECT_EQ(StoredObjectLink(spc, u"o1").items.GetSize(), 0);
}

// An item may name a source as well as a record. The source's record comes first and the item's
// own id is the fallback, for a source that has no record and for a key that no source link has.
TEST_F(ObjectLinks, ItemsResolveThroughTheirSourceLinks) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int own = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Own")}});
  const int viaSource = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Source")}});
  spc->SetSourceLink(MakeSource(u"s1", viaSource, {}));
  spc->SetSourceLink(MakeSource(u"s-none", -1, {}));
  const ObjectLink link = MakeObjectLink(u"o1", {{own}, {own, 0, u"s1"}, {own, 0, u"s-none"}, {own, 0, u"missing"}});
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, 0), own);
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, 1), viaSource);
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, 2), own) << "a source without a record leaves the item's own";
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, 3), own);
  // The items have the indexes 0 to 3, so 4 is the first one past the end; it and a negative index
  // answer -1.
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, 4), -1);
  EXPECT_EQ(spc->GetObjectLinkRecordId(link, -1), -1);

  spc->SetObjectLink(link);
  kyrWorkID objectId;
  // The answer for an object without a link is 0 here, while GetObjectLinkRecordId uses -1, so the
  // results of the two calls cannot be tested for failure in the same way.
  EXPECT_EQ(spc->FindRecordByObject(objectId), 0) << "no link keyed by that id";
}

TEST_F(ObjectLinks, FindRecordByObjectAnswersTheRecordOfTheObjectsLink) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int id = NewRecord(spc, {{SPC_FIELD_POSITION, Int(3)}});
  kyrWorkID objectId;
  objectId.id.Data1 = 0x1234;
  ObjectLink link = MakeObjectLink(u"", {{id}});
  // MakeObjectLink takes text keys only. The key is replaced by the object's id before the link is
  // stored, because FindRecordByObject looks the link up by a kyrWorkID.
  link.key = KYRVariant(objectId);
  spc->SetObjectLink(link);
  EXPECT_EQ(spc->FindRecordByObject(objectId), id);
  ObjectLink stored;
  spc->GetObjectLink(KYRVariant(objectId), stored);
  EXPECT_EQ(S(stored.items[0].strPositionText), u"3") << "the link's items were refreshed on the way";
}

TEST_F(ObjectLinks, AddObjectSourceMergesTheSourceAndStoresTheLink) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  // An object that has no link answers 1 even though the source does not exist either: the link is
  // looked at first, and without one there is nothing to do.
  EXPECT_EQ(spc->AddObjectSource(KYRVariant(u"s1"), KYRVariant(u"no-object")), 1);
  spc->SetObjectLink(MakeObjectLink(u"o1", {}));
  EXPECT_EQ(spc->AddObjectSource(KYRVariant(u"s1"), KYRVariant(u"o1")), 0) << "no such source";
  EXPECT_EQ(StoredObjectLink(spc, u"o1").items.GetSize(), 0);
  spc->SetSourceLink(MakeSource(u"s1", -1, {{SPC_FIELD_NAME, KYRVariant(u"Washer")}}));
  // The source was stored with no record, so this call has to merge it, which makes the record,
  // and then add one item to the object's link. The item is read back through
  // GetObjectLinkRecordId, which resolves it to the merged record.
  EXPECT_EQ(spc->AddObjectSource(KYRVariant(u"s1"), KYRVariant(u"o1")), 1);
  const ObjectLink stored = StoredObjectLink(spc, u"o1");
  ASSERT_EQ(stored.items.GetSize(), 1);
  const int record = spc->GetObjectLinkRecordId(stored, 0);
  EXPECT_EQ(S(Field(spc, record, SPC_FIELD_NAME).ToString()), u"Washer");
  EXPECT_EQ(spc->AddObjectSource(KYRVariant(u"s1"), KYRVariant(u"o1")), 0) << "the link has that source";
}

TEST_F(ObjectLinks, DuplicatesOfAShownRecordLoseTheirShownFlag) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int a = NewRecord(spc, {});
  const int b = NewRecord(spc, {});
  spc->SetObjectLink(MakeObjectLink(u"o1", {{a, 0, nullptr, 1}}));
  // Item 0 repeats a record that o1 shows already; items 1 and 2 repeat each other within the
  // link. The two kinds of duplicate are settled by one call.
  spc->SetObjectLink(MakeObjectLink(u"o2", {{a, 0, nullptr, 1}, {b, 0, nullptr, 1}, {b, 0, nullptr, 1}}));
  // An object key without a link gives false and changes nothing.
  EXPECT_FALSE(spc->RemoveDuplicateObjectLinks(KYRVariant(u"none")));
  EXPECT_TRUE(spc->RemoveDuplicateObjectLinks(KYRVariant(u"o2")));
  const ObjectLink stored = StoredObjectLink(spc, u"o2");
  EXPECT_EQ(stored.items[0].bShown, 0) << "o1 shows a";
  // From the last item down: the last b sees the middle one shown and gives way; the middle one
  // then finds no other shown b.
  EXPECT_EQ(stored.items[1].bShown, 1);
  EXPECT_EQ(stored.items[2].bShown, 0);
  // Only the link that was named gives way. The flag in o1 stays, so record a is still shown once.
  EXPECT_EQ(StoredObjectLink(spc, u"o1").items[0].bShown, 1);
}

TEST_F(ObjectLinks, RecordCountIsTheIntegerSumOfItsItemsCounts) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int id = NewRecord(spc, {{SPC_FIELD_COUNT, KYRVariant(9.5)}});
  // The second item names a record id that does not exist and carries a count of 50, so a sum that
  // failed to compare ids would stand out at once: 55 in place of 2 + 3 = 5. The old 9.5 is
  // replaced and not added to.
  spc->SetObjectLink(MakeObjectLink(u"o1", {{id, 2}, {id + 100, 50}}));
  spc->SetObjectLink(MakeObjectLink(u"o2", {{id, 3}}));
  spc->UpdateRecordCount(id);
  EXPECT_EQ(Field(spc, id, SPC_FIELD_COUNT).GetType(), KYRVT_INT);
  EXPECT_EQ(Field(spc, id, SPC_FIELD_COUNT).GetInt(), 5);
  spc->UpdateRecordCount(id + 100); // no such record: nothing happens
  EXPECT_EQ(spc->GetRecordCount(), 1);
}

TEST_F(ObjectLinks, EqualRecordsIgnoreFormatZonePositionAndTheStandardFields) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int stored = NewRecord(
      spc, {{SPC_FIELD_NAME, KYRVariant(u"Pin")}, {SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_ZONE, KYRVariant(u"A1")}});
  struct Case {
    const char* name;
    std::vector<FieldValue> fields;
    int expected;
  };
  // The comparison covers the fields of both sides except the ignored ones. In the last row the
  // probe holds nothing but a Zone, which is ignored, so no field is left to agree on; that counts
  // as no match and not as a match with everything.
  const std::vector<Case> cases = {
      {"same name, other position and zone",
       {{SPC_FIELD_NAME, KYRVariant(u"Pin")}, {SPC_FIELD_POSITION, Int(2)}},
       stored},
      {"other name", {{SPC_FIELD_NAME, KYRVariant(u"Pin 2")}}, -1},
      {"a field the stored record lacks",
       {{SPC_FIELD_NAME, KYRVariant(u"Pin")}, {SPC_FIELD_NOTE, KYRVariant(u"x")}},
       -1},
      {"nothing in common", {{SPC_FIELD_ZONE, KYRVariant(u"A1")}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe is made outside the specification, so it is not among the records searched and
    // cannot be found as its own equal.
    MObjPtr<IRecord> probe;
    probe.Attach(CreateSpcRecord());
    for (const FieldValue& field : c.fields)
      probe->SetValue(field.first, field.second);
    EXPECT_EQ(spc->FindEqualRecord(probe), c.expected);
  }
  EXPECT_EQ(spc->FindEqualRecord(nullptr), -1);
}

TEST_F(ObjectLinks, UpdatingAnObjectLinkMergesItsSourcesAndRebuildsItsZones) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  kyrWorkID objectId;
  objectId.id.Data1 = 7;
  // A null object id is refused with false, unlike an object id that simply has no link.
  EXPECT_FALSE(spc->UpdateObjectLink(kyrWorkID(), kyrWorkID()));
  EXPECT_TRUE(spc->UpdateObjectLink(objectId, kyrWorkID())) << "no link: nothing to do";

  // The record carries what an earlier update would have left: a zone text, the 0x40 bit and a
  // source partition. The update has to clear the zone and the partition before it builds them
  // anew from the link.
  const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"Gear")},
                                 {SPC_FIELD_ZONE, KYRVariant(u"old")},
                                 {SPC_FIELD_FLAGS, Int(0x40)},
                                 {SPC_FIELD_SOURCE_PARTITION, Int(3)}});
  kyrWorkID sourceId;
  sourceId.id.Data1 = 9;
  SourceLink source = MakeSource(u"", id, {{SPC_FIELD_NOTE, KYRVariant(u"from source")}});
  source.key = KYRVariant(sourceId);
  spc->SetSourceLink(source);
  // The item names its record directly and has no source key. The source is reached through the
  // second argument of UpdateObjectLink, and its Note gets to the record because that source link
  // already holds the record's id.
  ObjectLink link = MakeObjectLink(u"", {{id}});
  link.key = KYRVariant(objectId);
  link.zoneTexts[0] = KyrStringW(u"C4");
  spc->SetObjectLink(link);
  EXPECT_TRUE(spc->UpdateObjectLink(objectId, sourceId));
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_ZONE).ToString()), u"C4") << "the old zone was cleared (option 2)";
  EXPECT_TRUE(Field(spc, id, SPC_FIELD_SOURCE_PARTITION).IsEmpty());
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NOTE).ToString()), u"from source");
}

TEST_F(ObjectLinks, UpdatingAnObjectLinkClearsCountsOfSourceMadeRecordsInNativeMode) {
  kytyp::SetHostType(8192); // update options 7: Counts of source-made records are rebuilt
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  SpcExportSettings block;
  block.bSortZones = 1;
  StyleOf(spc)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &block, sizeof(block));
  kyrWorkID objectId;
  objectId.id.Data1 = 11;
  SourceLink source = MakeSource(u"", -1, {{SPC_FIELD_NAME, KYRVariant(u"Key")}, {SPC_FIELD_COUNT, KYRVariant(2.0)}});
  kyrWorkID sourceId;
  sourceId.id.Data1 = 12;
  source.key = KYRVariant(sourceId);
  spc->SetSourceLink(source);
  // The merge is what marks the record as made from a source; only such records have their Count
  // cleared by option 4.
  spc->MergeRecord(source);
  const int id = source.nRecordId;
  // Tells clearing from adding: cleared first, the source's 2 gives 2.0, while a merge on top of
  // the old value would give 9.0.
  Set(spc, id, SPC_FIELD_COUNT, KYRVariant(7.0)); // a stale sum
  ObjectLink link = MakeObjectLink(u"", {{id}, {id}});
  link.key = KYRVariant(objectId);
  link.zoneTexts[0] = KyrStringW(u"B2");
  link.zoneTexts[1] = KyrStringW(u"A1");
  spc->SetObjectLink(link);
  EXPECT_TRUE(spc->UpdateObjectLink(objectId, sourceId));
  EXPECT_DOUBLE_EQ(Field(spc, id, SPC_FIELD_COUNT).GetDouble(), 2.0) << "cleared, then the source's count";
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_ZONE).ToString()), u"A1, B2") << "sorted";
}

TEST_F(UpdateFromDrawing, WriteBackSkipsSourcesWhoseRecordIsGone) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  // Record 42 was not created, so the write-back finds nothing to copy from. The link has to keep
  // its one field, and no record may be made to stand in for the lost one.
  spc->SetSourceLink(MakeSource(u"s1", 42, {{SPC_FIELD_NAME, KYRVariant(u"Gone")}}));
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  SourceLink stored;
  ASSERT_TRUE(spc->GetSourceLink(KYRVariant(u"s1"), stored));
  EXPECT_EQ(stored.fieldIds.GetSize(), 1);
  EXPECT_EQ(spc->GetRecordCount(), 0);
}

// ---- Linked files ----

TEST_F(LinkedFiles, AnOpenedFileFillsTheRecordFromItsProperties) {
  MObjPtr<ManagedSpecification> spc = NewManaged();
  ManagerScript& script = spc->script;
  // A value whose two halves differ, so that a swap of the halves in the stored pair would be
  // noticed.
  script.fileTime = 0x0123456789ABCDEFull;
  script.leaders = 2;
  script.properties = {{u"Designation", KYRVariant(u"АБВГ.123456.001 СБ")},
                       {u"DrawingName", KYRVariant(u"Gearbox")},
                       {u"Format", KYRVariant(u"A3")},
                       {u"Notes", KYRVariant(u"checked")},
                       {u"Blank", KYRVariant(u" \r\n\t")},
                       {u"Unknown", KYRVariant(u"x")}};
  // Designation and DrawingName are left out of this list and still have to fill Mark and Name.
  // Format is in the list and still has to leave the record's A4 alone.
  script.propertyFields = {{u"Format", u"Format"}, {u"Notes", u"Note"}};
  const int id = NewRecord(spc, {{SPC_FIELD_FILE, KYRVariant(u"parts\\gearbox.kyd")},
                                 {SPC_FIELD_FORMAT, KYRVariant(u"A4")},
                                 {SPC_FIELD_NOTE, KYRVariant(u"before")}});
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), 0);
  EXPECT_EQ(script.linkedPath, u"parts\\gearbox.kyd");
  const KYRVariant time = Field(spc, id, SPC_FIELD_FILE_TIME);
  ASSERT_EQ(time.GetType(), KYRVT_INT_ARRAY);
  ASSERT_EQ(time.GetCount(), 2);
  // The 64-bit time is stored as two ints. 0x0123456789ABCDEF splits into 0x89ABCDEF and
  // 0x01234567; the first is negative as a signed int, so both are cast to ULONG before the
  // comparison.
  EXPECT_EQ(static_cast<ULONG>(time.GetIntArray()[0]), 0x89ABCDEFu) << "low half first";
  EXPECT_EQ(static_cast<ULONG>(time.GetIntArray()[1]), 0x01234567u);
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_MARK).ToString()), u"АБВГ.123456.001 СБ") << "no style field needed";
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NAME).ToString()), u"Gearbox");
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_FORMAT).ToString()), u"A4") << "Format is never written";
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NOTE).ToString()), u"checked");
  EXPECT_EQ(Field(spc, id, SPC_FIELD_PARTITION).GetInt(), 2) << "a drawing with leaders is an assembly";
  // One check opens and closes the file once; a manager left linked would show up as a 0 here.
  EXPECT_EQ(script.unlinks, 1);

  // The stored time goes to the manager; a partition already set stays.
  script.leaders = 0;
  Set(spc, id, SPC_FIELD_PARTITION, Int(5));
  spc->CheckLinkedFiles(spc->GetRecord(id));
  EXPECT_EQ(Field(spc, id, SPC_FIELD_PARTITION).GetInt(), 5);
  // A Partition of -1 counts as not set, so the file may choose it again. With leaders now at 0
  // the choice is 3, where the first check with two leaders gave 2.
  Set(spc, id, SPC_FIELD_PARTITION, Int(-1));
  spc->CheckLinkedFiles(spc->GetRecord(id));
  EXPECT_EQ(Field(spc, id, SPC_FIELD_PARTITION).GetInt(), 3) << "no leaders: a part";
}

TEST_F(LinkedFiles, AnUnchangedFileKeepsTheRecordsValues) {
  // The file offers a new name, yet the answer LFM_UNCHANGED means that the record is up to date.
  // Neither the name nor the file time may be written, and no question may be asked.
  MObjPtr<ManagedSpecification> spc = NewManaged();
  spc->script.linkAnswer = LFM_UNCHANGED;
  spc->script.properties = {{u"DrawingName", KYRVariant(u"New name")}};
  const int id = NewRecord(spc, {{SPC_FIELD_FILE, KYRVariant(u"a.kyd")}, {SPC_FIELD_NAME, KYRVariant(u"Kept")}});
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), 0);
  EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NAME).ToString()), u"Kept");
  EXPECT_TRUE(Field(spc, id, SPC_FIELD_FILE_TIME).IsEmpty());
  EXPECT_EQ(TakeBrokenLinkQuestions().shown, 0);
}

// Group B: a linked drawing that changed names the record's whole item, "Shaft" at Position 1
// with a record for 00 (which holds the File) and one for 01, at the link check and at the refresh
// (the check filled the File's record alone, and the item fell apart into two rows of Position 1).
// Another item keeps its own values, and outside group B each record is one of its own.
TEST_F(LinkedFiles, AChangedDrawingNamesTheWholeGroupBItem) {
  // The same records under two styles. In group B, Shaft's two records make one item; with the
  // simple style they are two items, so the linked drawing renames only the record that holds the
  // File.
  const struct {
    const char* name;
    int type;
    bool whole;
  } cases[] = {{"group B", 2, true}, {"simple", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<ManagedSpecification> spc = NewManaged(c.type);
    spc->script.properties = {{u"DrawingName", KYRVariant(u"Axle")}, {u"Designation", KYRVariant(u"AX.002")}};
    const int parts = spc->GetPartitionId(0);
    // The two members share Partition, Position, Name and Mark and differ only in Performance,
    // which is what makes them one item in group B. The update has to change both, or their Names
    // would no longer agree.
    auto member = [&](int performance) {
      return NewRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                             {SPC_FIELD_POSITION, Int(1)},
                             {SPC_FIELD_NAME, KYRVariant(u"Shaft")},
                             {SPC_FIELD_MARK, KYRVariant(u"SH.001")},
                             {SPC_FIELD_PERFORMANCE, Int(performance)}});
    };
    const int linked = member(0);
    const int other = member(1);
    // Only the record of performance 0 gets the File, so a new name on the other record can come
    // only from the update spreading it over the item.
    Set(spc, linked, SPC_FIELD_FILE, KYRVariant(u"shaft.kyd"));
    const int key = NewRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                                    {SPC_FIELD_POSITION, Int(2)},
                                    {SPC_FIELD_NAME, KYRVariant(u"Key")},
                                    {SPC_FIELD_PERFORMANCE, Int(0)}});
    EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(linked)), 0);
    EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_NAME).ToString()), u"Axle");
    EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_MARK).ToString()), u"AX.002");
    EXPECT_EQ(S(Field(spc, other, SPC_FIELD_NAME).ToString()), c.whole ? u"Axle" : u"Shaft");
    EXPECT_EQ(S(Field(spc, other, SPC_FIELD_MARK).ToString()), c.whole ? u"AX.002" : u"SH.001");
    EXPECT_EQ(Field(spc, other, SPC_FIELD_POSITION).GetInt(), 1);
    EXPECT_EQ(S(Field(spc, key, SPC_FIELD_NAME).ToString()), u"Key");
    if (!c.whole)
      continue;
    // The checker returns the faults it finds, so an empty result says that the renamed item still
    // keeps the rules.
    EXPECT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
    // The drawing renamed again: the refresh's link check names both records.
    spc->script.properties = {{u"DrawingName", KYRVariant(u"Rod")}, {u"Designation", KYRVariant(u"RD.003")}};
    spc->UpdateFromDrawing(1);
    for (const int id : {linked, other}) {
      EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NAME).ToString()), u"Rod") << id;
      EXPECT_EQ(S(Field(spc, id, SPC_FIELD_MARK).ToString()), u"RD.003") << id;
    }
    EXPECT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
  }
}

// Group B: an unnumbered item (Position -1) linked through its File, the drawing saved again under
// the Name and Mark of another such item of the section. The update would make one item of the two
// with two records of 00 (the grid showed one count, the workbook another, dBASE both): it is put
// back, every value it wrote, and a box names the clash; the other item stays as it was.
TEST_F(LinkedFiles, AnUpdateThatWouldJoinTwoItemsIsPutBackAndNamed) {
  MObjPtr<ManagedSpecification> spc = NewManaged(2);
  const int parts = spc->GetPartitionId(0);
  auto item = [&](const char16_t* name, const char16_t* mark, int count) {
    return NewRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                           {SPC_FIELD_POSITION, Int(-1)},
                           {SPC_FIELD_NAME, KYRVariant(name)},
                           {SPC_FIELD_MARK, KYRVariant(mark)},
                           {SPC_FIELD_PERFORMANCE, Int(0)},
                           {SPC_FIELD_COUNT, Int(count)}});
  };
  const int linked = item(u"Shaft", u"SH.001", 3);
  const int other = item(u"Axle", u"AX.002", 7);
  Set(spc, linked, SPC_FIELD_FILE, KYRVariant(u"shaft.kyd"));
  // The starting point has to be without faults; otherwise the clash reported below could have
  // been there before the update.
  ASSERT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
  spc->script.properties = {{u"DrawingName", KYRVariant(u"Axle")},
                            {u"Designation", KYRVariant(u"AX.002")},
                            {u"Notes", KYRVariant(u"renamed")}};
  spc->script.propertyFields = {{u"Notes", u"Note"}};
  // Drops the host calls made while the records were set up, so that the box counted below belongs
  // to the link check.
  kytyp::ClearHostCalls();
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(linked)), 0);
  std::vector<std::u16string> boxes;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessageBox")
      boxes.push_back(call.args[0]);
  ASSERT_EQ(boxes.size(), 1u);
  // Each quote in the expected text follows a backslash because the recorded arguments hold their
  // quotes escaped. The box names the file and the item the two records would have joined.
  EXPECT_NE(boxes[0].find(u"The linked drawing \\\"shaft.kyd\\\" is not taken into the specification: Item "
                          u"\\\"Axle\\\" in"),
            std::u16string::npos)
      << std::string(boxes[0].begin(), boxes[0].end());
  EXPECT_NE(boxes[0].find(u"holds two records of performance 00"), std::u16string::npos);
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_NAME).ToString()), u"Shaft");
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_MARK).ToString()), u"SH.001");
  EXPECT_TRUE(Field(spc, linked, SPC_FIELD_NOTE).IsEmpty()) << "every value the update wrote goes back";
  // The file time goes back to empty together with the values, although the manager did answer
  // LFM_LINKED and hand out a time.
  EXPECT_TRUE(Field(spc, linked, SPC_FIELD_FILE_TIME).IsEmpty());
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_FILE).ToString()), u"shaft.kyd") << "the link stays";
  EXPECT_EQ(S(Field(spc, other, SPC_FIELD_NAME).ToString()), u"Axle");
  EXPECT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
  // Saved again under a Name and Mark of its own: taken.
  spc->script.properties = {{u"DrawingName", KYRVariant(u"Rod")}, {u"Designation", KYRVariant(u"RD.003")}};
  kytyp::ClearHostCalls();
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(linked)), 0);
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_NAME).ToString()), u"Rod");
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    EXPECT_NE(call.call, "IKyContext::showMessageBox");
}

// The update is put back only for a fault it makes: a specification that already holds one (two
// items under Position 2), updated by a drawing saved under a Name and Mark of its own, which joins
// nothing, takes the update without a box and holds the one fault it held.
TEST_F(LinkedFiles, AnUpdateThatJoinsNothingIsTakenBesideAFaultAlreadyHeld) {
  MObjPtr<ManagedSpecification> spc = NewManaged(2);
  const int parts = spc->GetPartitionId(0);
  auto item = [&](const char16_t* name, int position) {
    return NewRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                           {SPC_FIELD_POSITION, Int(position)},
                           {SPC_FIELD_NAME, KYRVariant(name)},
                           {SPC_FIELD_PERFORMANCE, Int(0)}});
  };
  // The linked item is unnumbered and takes no part in the fault, which lies between Key and Gear
  // under Position 2.
  const int linked = item(u"Shaft", -1);
  item(u"Key", 2);
  item(u"Gear", 2);
  Set(spc, linked, SPC_FIELD_FILE, KYRVariant(u"shaft.kyd"));
  const std::vector<SpcFault> held = CheckSpecification(*spc, SpcCheckScope{}, true);
  // Exactly one fault, of a known rule, is needed beforehand, so that the same two checks after
  // the update show it neither added a fault nor removed one.
  ASSERT_EQ(held.size(), 1u);
  ASSERT_EQ(held[0].rule, SpcRule::kItemPosition);
  spc->script.properties = {{u"DrawingName", KYRVariant(u"Rod")}, {u"Designation", KYRVariant(u"RD.003")}};
  kytyp::ClearHostCalls();
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(linked)), 0);
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    EXPECT_NE(call.call, "IKyContext::showMessageBox") << std::string(call.args[0].begin(), call.args[0].end());
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_NAME).ToString()), u"Rod");
  EXPECT_EQ(S(Field(spc, linked, SPC_FIELD_MARK).ToString()), u"RD.003");
  const std::vector<SpcFault> after = CheckSpecification(*spc, SpcCheckScope{}, true);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].rule, SpcRule::kItemPosition);
}

// Tells two cases apart: -1 is a source link that has no record, -99 is a key that no source link
// has.
int RecordOfSourceKey(CSpecification* spc, const char16_t* key) {
  SourceLink out;
  return spc->GetSourceLink(KYRVariant(key), out) ? out.nRecordId : -99;
}

// The boxes shown since the host's calls were last cleared.
std::vector<std::u16string> Boxes() {
  std::vector<std::u16string> boxes;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessageBox")
      boxes.push_back(call.args[0]);
  return boxes;
}

// Group B: item Valve (V.01) of 00 and 01 and item Gate (G.02) of 00, each unnumbered (Position
// -1) or under a Position of its own, in the style's first partition.
struct ValveAndGate {
  // Declared ahead of parts, whose initializer reads the style's partitions from it; members are
  // initialized in the order of their declaration.
  MObjPtr<CSpecification> spc = SpecificationWithStyle(2);
  int parts = spc->GetPartitionId(0);
  int valve0, valve1, gate;
  // Both records of Valve get the same Position, which keeps them one item. With the default of -1
  // both items are unnumbered and told apart by Name and Mark.
  explicit ValveAndGate(int valvePosition = -1, int gatePosition = -1) {
    valve0 = Record(u"Valve", u"V.01", 0, valvePosition);
    valve1 = Record(u"Valve", u"V.01", 1, valvePosition);
    gate = Record(u"Gate", u"G.02", 0, gatePosition);
  }
  int Record(const char16_t* name, const char16_t* mark, int performance, int position) {
    return NewRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                           {SPC_FIELD_POSITION, Int(position)},
                           {SPC_FIELD_NAME, KYRVariant(name)},
                           {SPC_FIELD_SOURCE_NAME, KYRVariant(name)},
                           {SPC_FIELD_MARK, KYRVariant(mark)},
                           {SPC_FIELD_PERFORMANCE, Int(performance)}});
  }
};

// A merge that would break a rule of the check more often than before is put back whole (the
// record it made, the source it re-pointed, every field it wrote) and named, by every caller: the
// merge itself (the platform sync's), a drawing object's new source, the update of an object's
// link and the update from the drawing. Before, a source's Partition the style lacks was stored as
// it stood, and a source renaming a record into another item of its performance made an item of
// two records of 00.
TEST_F(ObjectLinks, AMergeThatBreaksARuleIsPutBackWholeAndNamedByEveryCaller) {
  // The four callers differ in how they report a refusal. The merge and the object source answer
  // 0, the object link update still answers true, and the update from the drawing has its result
  // left unchecked, so the box is the one sign common to all.
  enum class Via { kMerge, kObjectSource, kObjectLink, kUpdate };
  struct Case {
    const char* what;
    bool toGate; // the source feeds Gate's record (else it makes a new one)
    std::initializer_list<FieldValue> values;
    const char16_t* named;
  };
  const Case cases[] = {
      {"a Partition the style lacks",
       false,
       {{SPC_FIELD_NAME, KYRVariant(u"Cover")}, {SPC_FIELD_PARTITION, Int(99)}},
       u"values of \\\"Cover\\\""},
      {"Gate renamed into Valve, a second record of 00",
       true,
       {{SPC_FIELD_NAME, KYRVariant(u"Valve")}, {SPC_FIELD_MARK, KYRVariant(u"V.01")}},
       u"values of \\\"Valve\\\""},
  };
  // Each of the four ways meets both cases, eight rounds in all, on a new ValveAndGate every time,
  // because a round that put something back wrongly would spoil the start of the next.
  for (const Via via : {Via::kMerge, Via::kObjectSource, Via::kObjectLink, Via::kUpdate})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", via " << static_cast<int>(via));
      ValveAndGate doc;
      CSpecification* spc = doc.spc;
      ASSERT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
      kyrWorkID objectId, sourceId;
      objectId.id.Data1 = 7;
      sourceId.id.Data1 = 9;
      // With -1 a merge would have to make a record, so putting it back means deleting that
      // record. With Gate's id the merge writes over an existing record, so putting it back means
      // restoring its fields.
      SourceLink source = MakeSource(u"", c.toGate ? doc.gate : -1, c.values);
      source.key = KYRVariant(sourceId);
      spc->SetSourceLink(source);
      ObjectLink link = MakeObjectLink(u"", {});
      link.key = KYRVariant(objectId);
      // MakeObjectLink starts a new link with a text key, so the object's id has to be set again
      // afterwards. The other ways keep the link empty, which lets the object source case show
      // that no item was added.
      if (via == Via::kObjectLink && c.toGate)
        link = MakeObjectLink(u"", {{doc.gate}});
      link.key = KYRVariant(objectId);
      spc->SetObjectLink(link);
      // Taken after the setup and before the call under test, so any record the merge made and did
      // not take back shows as a difference.
      const int records = spc->GetRecordCount();
      kytyp::ClearHostCalls();
      switch (via) {
      case Via::kMerge: EXPECT_EQ(spc->MergeRecord(source), 0); break;
      case Via::kObjectSource:
        EXPECT_EQ(spc->AddObjectSource(KYRVariant(sourceId), KYRVariant(objectId)), 0);
        {
          ObjectLink kept;
          ASSERT_TRUE(spc->GetObjectLink(KYRVariant(objectId), kept));
          EXPECT_EQ(kept.items.GetSize(), 0) << "the object keeps no item of the source";
        }
        break;
      case Via::kObjectLink: EXPECT_TRUE(spc->UpdateObjectLink(objectId, sourceId)); break;
      case Via::kUpdate: spc->UpdateFromDrawing(1); break;
      }
      const std::vector<std::u16string> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(u"are not taken into the specification"), std::u16string::npos);
      EXPECT_NE(boxes[0].find(c.named), std::u16string::npos) << std::string(boxes[0].begin(), boxes[0].end());
      EXPECT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
      EXPECT_EQ(spc->GetRecordCount(), records) << "no record made";
      SourceLink stored;
      ASSERT_TRUE(spc->GetSourceLink(KYRVariant(sourceId), stored));
      // The stored link is read afresh from the specification, not from the local source that was
      // passed to the merge, because it is the stored one that decides where the next update sends
      // the values.
      EXPECT_EQ(stored.nRecordId, c.toGate ? doc.gate : -1) << "the source points where it did";
      EXPECT_EQ(S(Field(spc, doc.gate, SPC_FIELD_NAME).ToString()), u"Gate");
      EXPECT_EQ(S(Field(spc, doc.gate, SPC_FIELD_MARK).ToString()), u"G.02");
      // Gate was not made from a source at the start. The 0x2 bit left behind would make a later
      // update treat it as a record whose source can vanish.
      EXPECT_EQ(Field(spc, doc.gate, SPC_FIELD_FLAGS).GetInt() & 0x2, 0) << "every field goes back";
    }
}

// The update from the drawing judges its merges together; when they break a rule, only the sources
// at fault are left out, all named in one box, and the others are taken.
TEST_F(UpdateFromDrawing, OnlyTheMergesAtFaultAreLeftOutAndOneBoxNamesThem) {
  ValveAndGate doc;
  CSpecification* spc = doc.spc;
  // Two sources with Partitions the style lacks and one with a valid Partition. Both faulty ones
  // have to be named in the same box, and the valid one has to get through although it is merged
  // in the same update.
  spc->SetSourceLink(
      MakeSource(u"cover", -1, {{SPC_FIELD_NAME, KYRVariant(u"Cover")}, {SPC_FIELD_PARTITION, Int(99)}}));
  spc->SetSourceLink(
      MakeSource(u"plate", -1, {{SPC_FIELD_NAME, KYRVariant(u"Plate")}, {SPC_FIELD_PARTITION, Int(98)}}));
  spc->SetSourceLink(
      MakeSource(u"shaft", -1, {{SPC_FIELD_NAME, KYRVariant(u"Shaft")}, {SPC_FIELD_PARTITION, Int(doc.parts)}}));
  kytyp::ClearHostCalls();
  spc->UpdateFromDrawing(1);
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"Cover"), std::u16string::npos);
  EXPECT_NE(boxes[0].find(u"Plate"), std::u16string::npos);
  EXPECT_EQ(boxes[0].find(u"Shaft"), std::u16string::npos);
  // The fixture has three records, two of Valve and one of Gate, and Shaft's is the fourth.
  EXPECT_EQ(spc->GetRecordCount(), 4) << "Shaft is taken";
  EXPECT_NE(RecordOfSourceKey(spc, u"shaft"), -1);
  // The refused source link is still stored, with no record; had it been removed, the helper would
  // answer -99.
  EXPECT_EQ(RecordOfSourceKey(spc, u"cover"), -1);
  EXPECT_TRUE(CheckSpecification(*spc, SpcCheckScope{}, true).empty());
}

// Group B: a Position a source delivers to a record of an item goes to every record of the item;
// before, the others of the item were set to 0 with the other holders of that Position and the item
// split into two rows. Another item's Position is taken from it as before.
TEST_F(ObjectLinks, AGroupBItemTakesASourcesPositionTogether) {
  // Position 3 is the one Valve has already and 5 is free. In the first round the item's other
  // record holds the very Position that is delivered and must not lose it as if it were a
  // stranger.
  for (const int position : {3, 5}) {
    SCOPED_TRACE(position);
    ValveAndGate doc(3, 4);
    CSpecification* spc = doc.spc;
    SourceLink source = MakeSource(u"v", doc.valve0, {{SPC_FIELD_POSITION, Int(position)}});
    spc->SetSourceLink(source);
    EXPECT_EQ(spc->MergeRecord(source), 1);
    EXPECT_EQ(Field(spc, doc.valve0, SPC_FIELD_POSITION).GetInt(), position);
    EXPECT_EQ(Field(spc, doc.valve1, SPC_FIELD_POSITION).GetInt(), position) << "the item stays whole";
    EXPECT_EQ(Field(spc, doc.gate, SPC_FIELD_POSITION).GetInt(), 4);
    EXPECT_EQ(SpcItemOf(*spc, doc.valve0).size(), 2u);
  }
  // The opposite case: Gate is given 3, which belongs to another item. Valve gives it up, and
  // since the item stays together both its records go to 0.
  ValveAndGate doc(3, 4);
  SourceLink source = MakeSource(u"g", doc.gate, {{SPC_FIELD_POSITION, Int(3)}});
  doc.spc->SetSourceLink(source);
  EXPECT_EQ(doc.spc->MergeRecord(source), 1);
  EXPECT_EQ(Field(doc.spc, doc.gate, SPC_FIELD_POSITION).GetInt(), 3);
  EXPECT_EQ(Field(doc.spc, doc.valve0, SPC_FIELD_POSITION).GetInt(), 0);
  EXPECT_EQ(Field(doc.spc, doc.valve1, SPC_FIELD_POSITION).GetInt(), 0);
}

TEST_F(LinkedFiles, RecordsWithoutFileOrManager) {
  MObjPtr<ManagedSpecification> spc = NewManaged();
  const int id = NewRecord(spc, {{SPC_FIELD_NAME, KYRVariant(u"No file")}});
  // A record without a File answers -2 and no manager is asked to link anything.
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), -2);
  EXPECT_EQ(spc->script.links, 0);
  spc->hasOwner = false;
  Set(spc, id, SPC_FIELD_FILE, KYRVariant(u"a.kyd"));
  // With a File but no manager to open it the answer is 0, the same as for a file that was looked
  // at.
  EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), 0);
}

TEST_F(LinkedFiles, AMissingFileIsAskedAboutUntilTheUserSaysNoMore) {
  // The user's actions in dialog 27738: a radio button and OK, or a way out without OK.
  struct Case {
    const char* name;
    std::vector<std::string> ui;
    bool fileKept;
    int askAfter; // the stored blob; -1 absent
  };
  // The buttons are 27715 to break the link, 27716 to leave it and 27717 to leave it and ask no
  // more. Only OK makes a choice count: in the Cancel row the break button is checked and the File
  // stays all the same.
  const Case cases[] = {
      {"break link", {"check 27738/27715 1", "click 27738/1"}, false, -1},
      {"leave link", {"check 27738/27716 1", "click 27738/1"}, true, 1},
      {"OK as it opens: leave link", {"click 27738/1"}, true, 1},
      {"leave link, don't ask again", {"check 27738/27717 1", "click 27738/1"}, true, 0},
      {"break link, then Cancel", {"check 27738/27715 1", "click 27738/2"}, true, 1},
      {"close box", {"close 27738/"}, true, 1},
      {"no answer: input runs out", {}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kywin::ClearUiLog();
    MObjPtr<ManagedSpecification> spc = NewManaged();
    spc->script.linkAnswer = LFM_FAILED;
    spc->script.failedPath = u"C:\\work\\missing.kyd";
    const int id = NewRecord(spc, {{SPC_FIELD_FILE, KYRVariant(u"missing.kyd")}});
    QueueBrokenLinkDump();
    for (const std::string& line : c.ui)
      QueueUi(line);
    EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), 0);
    const BrokenLinkQuestions questions = TakeBrokenLinkQuestions();
    EXPECT_EQ(questions.shown, 1);
    ASSERT_EQ(questions.dumps.size(), 1u);
    // The doubled quotes are one pair from the dump around the control's text and one pair that
    // the text itself has around the path.
    EXPECT_NE(questions.dumps[0].find(u"\"\"C:\\work\\missing.kyd\"\""), std::u16string::npos)
        << Utf8(questions.dumps[0]);
    EXPECT_EQ(kywin::PendingUi(), 0u);
    EXPECT_EQ(!Field(spc, id, SPC_FIELD_FILE).IsEmpty(), c.fileKept);
    // Preset to -1 so that a blob that was not stored can be told from a stored 0; the call leaves
    // the variable alone when the name is absent.
    int ask = -1;
    spc->GetNamedData(u"Specification.bAskBreakedLinkQuestion", &ask, 4);
    EXPECT_EQ(ask, c.askAfter);
    if (c.askAfter == 0) {
      // No more questions: the link stays.
      QueueUi("check 27738/27715 1");
      QueueUi("click 27738/1");
      spc->CheckLinkedFiles(spc->GetRecord(id));
      EXPECT_EQ(TakeBrokenLinkQuestions().shown, 0);
      EXPECT_FALSE(Field(spc, id, SPC_FIELD_FILE).IsEmpty());
      kywin::TakeLeftoverUi();
    }
  }
}

TEST_F(LinkedFiles, TheQuestionShowsALongPathShortened) {
  // 51 characters, shortened to 50: first the component at (5 + 1) / 2 - 1 = 2, "c", goes, which
  // leaves "C:\projects\...\lifting gear\assembly drawing 001.kyd" (53); then the one at
  // (4 + 1) / 2 - 1 = 1, "projects": "C:\...\lifting gear\assembly drawing 001.kyd" (44).
  MObjPtr<ManagedSpecification> spc = NewManaged();
  spc->script.linkAnswer = LFM_FAILED;
  // The folder names differ in length so that the order in which they are dropped shows: the
  // one-letter "c" saves nothing by itself, as the marker that replaces it is longer.
  spc->script.failedPath = u"C:\\projects\\c\\lifting gear\\assembly drawing 001.kyd";
  ASSERT_EQ(spc->script.failedPath.size(), 51u);
  const int id = NewRecord(spc, {{SPC_FIELD_FILE, KYRVariant(u"x.kyd")}});
  kywin::ClearUiLog();
  QueueBrokenLinkDump();
  QueueUi("click 27738/2");
  spc->CheckLinkedFiles(spc->GetRecord(id));
  const BrokenLinkQuestions questions = TakeBrokenLinkQuestions();
  ASSERT_EQ(questions.dumps.size(), 1u);
  EXPECT_NE(questions.dumps[0].find(u"\"\"C:\\...\\lifting gear\\assembly drawing 001.kyd\"\""), std::u16string::npos)
      << Utf8(questions.dumps[0]);
}

// The question in the host's language: its title, texts and answers in that language, and the
// answers work there as in English (here "Break link", which empties the File).
TEST_F(LinkedFiles, TheQuestionComesInTheHostsLanguage) {
  struct Case {
    LANGID language;
    std::vector<std::u16string> texts; // title, the two questions, the three answers, OK, Cancel
  };
  const Case cases[] = {
      {1033,
       {u"Warning", u"Can't link file", u"Break link?", u"Break link", u"Leave link", u"Leave link (don't ask again)",
        u"OK", u"Cancel"}},
      {1049,
       {u"Предупреждение", u"Не удаётся связать файл", u"Разорвать связь?", u"Разорвать связь", u"Оставить связь",
        u"Оставить связь (больше не спрашивать)", u"ОК", u"Отмена"}},
      {3082,
       {u"Advertencia", u"No se puede vincular el archivo", u"¿Romper el vínculo?", u"Romper el vínculo",
        u"Conservar el vínculo", u"Conservar el vínculo (no volver a preguntar)", u"Aceptar", u"Cancelar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Set before the link check, which opens the dialog. The control ids stay the same in every
    // language, so the queued actions need no translation.
    kywin::SetUILanguage(c.language);
    kywin::ClearUiLog();
    MObjPtr<ManagedSpecification> spc = NewManaged();
    spc->script.linkAnswer = LFM_FAILED;
    spc->script.failedPath = u"C:\\work\\missing.kyd";
    const int id = NewRecord(spc, {{SPC_FIELD_FILE, KYRVariant(u"missing.kyd")}});
    QueueBrokenLinkDump();
    QueueUi("check 27738/27715 1");
    QueueUi("click 27738/1");
    EXPECT_EQ(spc->CheckLinkedFiles(spc->GetRecord(id)), 0);
    // All print lines are joined so that each text can be looked for in any control; which control
    // shows it is not checked, apart from the caption.
    std::u16string dump;
    for (const std::u16string& line : kywin::TakeUiLog())
      if (line.rfind(u"print", 0) == 0)
        dump += line + u"\n";
    // The dialog's caption, then each control's text, each between double quotes.
    EXPECT_NE(dump.find(u"print 27738 #32770 \"" + c.texts[0] + u"\""), std::u16string::npos) << Utf8(dump);
    // Starts at 1 because the title at index 0 was compared with the dialog's caption just above.
    for (size_t i = 1; i < c.texts.size(); ++i)
      EXPECT_NE(dump.find(u"\"" + c.texts[i] + u"\""), std::u16string::npos) << Utf8(c.texts[i]) << "\n" << Utf8(dump);
    EXPECT_NE(dump.find(u"\"\"C:\\work\\missing.kyd\"\""), std::u16string::npos) << Utf8(dump);
    EXPECT_TRUE(Field(spc, id, SPC_FIELD_FILE).IsEmpty()) << "the link was broken";
    EXPECT_EQ(kywin::PendingUi(), 0u);
  }
  // The language is global to the test program. The loop uses only EXPECT, which does not leave
  // the function, so this line is reached even after a failure and later tests get English again.
  kywin::SetUILanguage(1033);
}

TEST(LinkedFilePaths, SplitPathEndsAComponentAtEverySeparator) {
  struct Case {
    const char16_t* path;
    std::vector<std::u16string> parts;
  };
  // The third row gives two empty parts for the two leading separators, while the second gives
  // none for the trailing one: what follows the last separator counts only when there is text in
  // it.
  const Case cases[] = {
      {u"C:\\a\\b.kyd", {u"C:", u"a", u"b.kyd"}},
      {u"a/b\\", {u"a", u"b"}},
      {u"\\\\server\\x", {u"", u"", u"server", u"x"}},
      {u"", {}},
      {u"name", {u"name"}},
  };
  for (const Case& c : cases) {
    KyrArray<KyrStringW> parts;
    SplitPath(KyrStringW(c.path), parts);
    std::vector<std::u16string> got;
    for (int i = 0; i < parts.GetSize(); ++i)
      got.push_back(S(parts[i]));
    EXPECT_EQ(got, c.parts) << Utf8(c.path);
  }
}

TEST(LinkedFilePaths, ShortenPathDropsMiddleFoldersBehindOneMarker) {
  struct Case {
    const char16_t* path;
    int limit;
    const char16_t* shortened;
  };
  // The second row by the numbers: 24 characters in six components, so index (6 + 1) / 2 - 1 = 2,
  // "bbb", turns into the marker and the length stays 24. Of the five left, index 2 is "ccc";
  // dropping it gives 20, which fits. The last row has a limit of 3, too small for a letter and
  // the marker, so the text is simply cut.
  const Case cases[] = {
      {u"C:\\short.kyd", 20, u"C:\\short.kyd"},
      // Six components, limit 20: the middle one goes each round, one marker where it stood.
      {u"C:\\aaa\\bbb\\ccc\\ddd\\e.kyd", 20, u"C:\\aaa\\...\\ddd\\e.kyd"},
      {u"C:\\aaaaaa\\bbbbbb\\cccccc\\dddddd\\e.kyd", 20, u"C:\\...\\dddddd\\e.kyd"},
      // A name alone longer than the limit: its first 17 characters and "...".
      {u"abcdefghijklmnopqrstuvwxyz.kyd", 20, u"abcdefghijklmnopq..."},
      // Down to the name behind the marker: the marker is cut with it.
      {u"C:\\x\\abcdefghijklmnopqrstuvwxyz.kyd", 20, u"...\\abcdefghijklm..."},
      {u"abcdefghijklmnopqrstuvwxyz", 3, u"abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(ShortenPath(KyrStringW(c.path), c.limit)), c.shortened) << Utf8(c.path);
}

class TextValues : public RecordTest {};

TEST_F(TextValues, NormalizeTextValueDropsLineBreaksAndReadsFormattedTexts) {
  struct Case {
    const char16_t* given;
    const char16_t* normalized;
  };
  // A text counts as formatted when its first character after any spaces is an opening brace and
  // its braces match to the end. That is why "no {group} first" stays as it is and the texts near
  // the end of the list come back unchanged.
  const Case cases[] = {
      {u"line 1\r\nline 2\n", u"line 1line 2"},
      {u"no {group} first", u"no {group} first"},
      // Formatted: through the host's text object, by the rule of KyTextBuilder.h.
      {u"{Lifting {\\i gear}}", u"Lifting gear"},
      {u"  {\\b Bold} text", u"  Bold text"},
      {u"{20{\\d +0.1|-0.2}}", u"20|+0.1|-0.2"},
      {u"{a \\{b\\} c\\\\}", u"a {b} c\\"},
      // Line breaks go first, so a control word may run on into the next line's letters.
      {u"{\\par\r\nx} y", u" y"},
      // Not formatted after all: left as it is.
      {u"{unclosed", u"{unclosed"},
      {u"{ends in \\", u"{ends in \\"},
      {u"{one} two}", u"{one} two}"},
  };
  for (const Case& c : cases) {
    KYRVariant value(c.given);
    NormalizeTextValue(value);
    EXPECT_EQ(S(value.ToString()), c.normalized) << Utf8(c.given);
  }
  // A value that is not text is left alone and keeps its type.
  KYRVariant number(2.5);
  NormalizeTextValue(number);
  EXPECT_EQ(number.GetType(), KYRVT_DOUBLE);
  // Without the host's text object the formatted text stays.
  kytyp::FailCall("IKyObjManager::createObject", 1, E_FAIL);
  KYRVariant formatted(u"{Lifting {\\i gear}}");
  NormalizeTextValue(formatted);
  EXPECT_EQ(S(formatted.ToString()), u"{Lifting {\\i gear}}");
}

// ---- The owning specification entity ----

// An entity that records what the specification tells it and makes scripted managers.
class FakeSpcEntity final : public IKySpecificationObject {
public:
  // The id under which the specification finds its owner: the fixture passes it to SetOwnerWorkId
  // after the entity was added to the drawing.
  kyrWorkID id;
  kyrWorkID mainFormat;
  ManagerScript script;
  std::vector<int> toldRecords;
  int refreshes = 0;

  FakeSpcEntity() {
    id.id.Data1 = 0x5E5E;
    mainFormat.id.Data1 = 0xF0F0;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Answers its own interface with a new reference, as COM asks, and leaves other ids, and a
    // null out pointer, to the base class.
    if (out && iid == IID_IKySpecificationObject) {
      *out = static_cast<IKySpecificationObject*>(this);
      AddRef();
      return S_OK;
    }
    return IKyEntity::QueryInterface(iid, out);
  }
  const kyrWorkID& getWorkId() override { return id; }
  const GUID& getKindId() override { return IID_IKySpecificationObject; }
  HRESULT SaveData(IKyrStream*) override { return S_OK; }
  HRESULT LoadData(IKyrStream*, DWORD) override { return S_OK; }

  HRESULT Edit(const KYRVariant&, int) override { return E_NOTIMPL; }
  int UpdateFromDrawing(int) override { return 0; }
  int UpdateLinks(int) override { return 0; }
  CSpecification* GetSpecification() override { return nullptr; }
  // Stands for the owner's side of GetLinkedFileManager: the specification passes the request on
  // to this entity, and the script counts it.
  CLinkedFileManager* CreateLinkedFileManager() override {
    ++script.managers;
    return new ScriptedManager(script);
  }
  bool PickLeaderForRecord(int) override { return false; }
  HRESULT EraseWithLinked(bool) override { return E_NOTIMPL; }
  kyrWorkID* GetParentId(kyrWorkID* out) override { return out; }
  void SetParentId(const kyrWorkID&) override {}
  int GetParentRecordId() override { return -1; }
  void SetParentRecordId(int) override {}
  BYTE IsActive() override { return 0; }
  void SetActive(int) override {}
  void GetDesignation(KyrStringW&) override {}
  void SetDesignation(const WCHAR*, bool, bool) override {}
  void GetName(KyrStringW&) override {}
  void SetName(const WCHAR*, bool, bool) override {}
  void GetFormat(KyrStringW&) override {}
  void SetFormat(const WCHAR*, bool, bool) override {}
  int GetCount() override { return 0; }
  void SetCount(int, bool) override {}
  void GetMainFormatId(kyrWorkID& out) override { out = mainFormat; }
  int SetMainFormatId(const kyrWorkID&, bool, int) override { return 0; }
  double GetMass() override { return 0; }
  void SetMass(double, bool) override {}
  void GetRecordFormatId(kyrWorkID& out, int) override { out.setNull(); }
  void SetRecordFormatId(int, const kyrWorkID&, bool) override {}
  void PullFromParentRecord() override {}
  void RefreshFromFormats() override { ++refreshes; }
  void ReadFromFormat(int) override {}
  void WriteToFormat(int) override {}
  HRESULT RemoveChildOfRecord(int) override { return 1; }
  HRESULT CreateChildForRecord(int recordId) override {
    // Keeps every id in the order told, so a test can see both that the owner was told and that it
    // was not told twice.
    toldRecords.push_back(recordId);
    return 1;
  }
  HRESULT OnRecordFieldChanged(int, int, int) override { return 1; }
};

class OwnerEntity : public RecordTest {
protected:
  // The base is set up first and torn down last. The entity has to be in the open document before
  // the specification is given its id, because the specification reaches its owner through that id
  // and not through a pointer.
  void SetUp() override {
    RecordTest::SetUp();
    kytyp::NewDocument(u"Owner drawing");
    entity = new FakeSpcEntity();
    ASSERT_EQ(gpKyObjManager->addObject(entity), S_OK);
    spc = SpecificationWithStyle();
    spc->SetOwnerWorkId(entity->id);
  }
  void TearDown() override {
    // Released in the reverse order of the setup: the specification before the entity that owns
    // it, then the fixture's own reference to the entity, then the documents.
    spc = nullptr;
    entity->Release();
    kytyp::CloseAllDocuments();
    RecordTest::TearDown();
  }
  // A plain pointer that holds the creation reference; TearDown gives it back with Release.
  FakeSpcEntity* entity = nullptr;
  MObjPtr<CSpecification> spc;
};

TEST_F(OwnerEntity, TheOwnerMakesTheManagerAndAnswersItsMainFormat) {
  MObjPtr<CLinkedFileManager> manager;
  // Attach takes over the reference that comes with the returned manager, so the manager is
  // released when the test ends.
  manager.Attach(spc->GetLinkedFileManager());
  EXPECT_NE(manager, nullptr);
  EXPECT_EQ(entity->script.managers, 1);
  kyrWorkID reference;
  GetSpecificationOwnerRef(&reference, spc);
  EXPECT_TRUE(reference == entity->mainFormat);

  // Nothing answers for a null owner, or for an owner id no object has.
  kyrWorkID unknown;
  unknown.id.Data1 = 0x1111;
  for (const kyrWorkID& owner : {kyrWorkID(), unknown}) {
    spc->SetOwnerWorkId(owner);
    EXPECT_EQ(spc->GetLinkedFileManager(), nullptr);
    GetSpecificationOwnerRef(&reference, spc);
    // The variable still holds the main format from the first part when the loop starts, so
    // equality with a null id shows that the call overwrites it and does not merely leave it
    // alone.
    EXPECT_TRUE(reference == kyrWorkID());
  }
}

TEST_F(OwnerEntity, WriteBackOpensTheOwnersMainFormatAndRefreshTellsTheOwner) {
  // No Count is given, and the mass arrives as 1.25, so a record without a Count is weighed once
  // and not as zero.
  NewRecord(spc, {{SPC_FIELD_MASS, KYRVariant(1.25)}});
  const int on = 1;
  spc->SetNamedData(u"Specification.bUpdateMass", &on, 4);
  EXPECT_EQ(spc->UpdateFromDrawing(0), 1);
  ASSERT_EQ(entity->script.masses.size(), 1u);
  EXPECT_DOUBLE_EQ(entity->script.masses[0], 1.25);
  EXPECT_TRUE(entity->script.linkedFormat == entity->mainFormat) << "the owner's reference names the format";
  // The write-back does not ask the entity to refresh; only the update with 1, just below, does.
  EXPECT_EQ(entity->refreshes, 0);
  EXPECT_EQ(spc->UpdateFromDrawing(1), 1);
  EXPECT_EQ(entity->refreshes, 1);
}

TEST_F(OwnerEntity, ARepointedSourceIsToldToTheOwnerOutsideNativeMode) {
  SourceLink link = MakeSource(u"s1", -1, {{SPC_FIELD_NAME, KYRVariant(u"Axle")}});
  spc->SetSourceLink(link);
  // Gives the source its first record, and that change of record is what the owner is told about.
  // The id is read from link afterwards because the merge fills it in.
  spc->MergeRecord(link);
  ASSERT_EQ(entity->toldRecords.size(), 1u);
  EXPECT_EQ(entity->toldRecords[0], link.nRecordId);
  spc->MergeRecord(link); // the same record: nothing to tell
  EXPECT_EQ(entity->toldRecords.size(), 1u);

  kytyp::SetHostType(8192); // native specification objects: the entity is not told
  SourceLink other = MakeSource(u"s2", -1, {{SPC_FIELD_NAME, KYRVariant(u"Hub")}});
  spc->SetSourceLink(other);
  spc->MergeRecord(other);
  EXPECT_EQ(entity->toldRecords.size(), 1u);
}

} // namespace
