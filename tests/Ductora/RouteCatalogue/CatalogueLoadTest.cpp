// Loading the catalogue from the host database: which folders are read and in what order,
// the weld joint's own category, the process-wide copy and when it is reused, and the
// failures (no root folder, no fittings folder, an empty one).
#include "PipeVocabulary.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The joint-kind folders are added directly under this path and named by their number, so
// kFittings + u"/1" is joint kind 1 and kFittings + u"/1/4" is element kind 4 within it.
const std::u16string kFittings = u"KYR System/Pipe_Route_Fittings_References";

// The cast yields a terminated string, so the copy ends at the first null; it lets gtest compare
// characters instead of pointers.
std::u16string U16(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// The value is what the loader puts into m_nReserved for a joint kind and m_nTrailing for a
// category. ASSERT_TRUE returns from this helper only, so after a failure the calling test still
// goes on.
void Folder(const std::u16string& path, const std::u16string& caption, int value = 0) {
  ASSERT_TRUE(kytyp::AddDbFolder(path, caption, value)) << std::string(path.begin(), path.end());
}

// The loaded entry shows these fields again: the text as m_strSecond, the stamp as m_ullHandle and
// the picture as 4 x 3. Tests that expect a handle of 1 rely on the default stamp.
void Element(const std::u16string& folder, ULONGLONG id, const std::u16string& name, ULONGLONG stamp = 1) {
  kytyp::DbElementImage element;
  element.id = id;
  element.folder = folder;
  element.name = name;
  element.text = name + u" text";
  element.stamp = stamp;
  element.pictureWidth = 4;
  element.pictureHeight = 3;
  ASSERT_TRUE(kytyp::AddDbElement(element));
}

// Joint kinds 1 (with an element-kind folder "12" it does not allow), 11, "abc", 2 (where
// 12 is allowed), 4 (one database category before its own), and an element-kind folder
// with no elements under 8.
void SmallDatabase() {
  // The order in which the kinds are added matters: the tests take index 0 as kind 1, index 1 as
  // kind 2, index 2 as kind 4 and index 3 as kind 8.
  Folder(u"KYR System", u"System");
  Folder(kFittings, u"Fittings");
  const std::u16string one = kFittings + u"/1";
  Folder(one, u"External cone", 17);
  Folder(one + u"/4", u"Elbows", 5);
  Element(one + u"/4", 101, u"Elbow 10");
  Element(one + u"/4", 102, u"Elbow 12");
  Folder(one + u"/12", u"Stop rings");
  // Element 103 must never reach the catalogue, so it is also left out of the count of entries
  // opened on reuse.
  Element(one + u"/12", 103, u"Ring");
  Folder(one + u"/7", u"Nipples");
  Element(one + u"/7", 104, u"Nipple");
  Folder(kFittings + u"/11", u"Eleven");
  Folder(kFittings + u"/abc", u"Letters");
  const std::u16string two = kFittings + u"/2";
  Folder(two, u"Internal cone");
  Folder(two + u"/12", u"Stop rings");
  Element(two + u"/12", 201, u"Ring 2");
  const std::u16string four = kFittings + u"/4";
  Folder(four, u"Weld");
  Folder(four + u"/26", u"Bends");
  Element(four + u"/26", 401, u"Bend 90");
  const std::u16string eight = kFittings + u"/8";
  Folder(eight, u"Conic nipple");
  // A category without elements is still loaded, with no entries, and an element added here later
  // must be noticed.
  Folder(eight + u"/33", u"Rubber rings");
}

// The process-wide copy outlives a single test, so the fixture frees it before and after each one.
// Without that, a first Load could reuse what an earlier test had read.
class CatalogueLoad : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    FreeProcessTubeJointCatalogue();
  }
  void TearDown() override { FreeProcessTubeJointCatalogue(); }

  // Only the holder is reset, so a holder that points at the catalogue was set by this call. The
  // catalogue keeps its content on purpose: a second Load has to replace what is already there.
  HRESULT Load() {
    holder = nullptr;
    return LoadTubeJointCatalogueChecked(&holder, &catalogue);
  }
  // Counts from the last ClearHostCalls or ResetHost, so a test clears the log right before the
  // load it wants to measure.
  int CallCount(const std::string& call) const {
    int n = 0;
    for (const kytyp::HostCall& c : kytyp::HostCalls())
      n += c.call == call;
    return n;
  }

  JointCatalogue catalogue;
  JointCatalogue* holder = nullptr;
};

TEST_F(CatalogueLoad, ReadsJointKindsInFolderOrderAndSkipsWhatIsNoKind) {
  SmallDatabase();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(holder, &catalogue);
  ASSERT_EQ(catalogue.GetSize(), 4);
  // Folders "11" and "abc" give no record at all, not an empty one, which is why kind 8 follows
  // kind 4 directly.
  const int types[4] = {1, 2, 4, 8};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(catalogue[i].m_nPipelineType, types[i]);

  const PipelineSettings& external = catalogue[0];
  EXPECT_EQ(U16(external.m_strName), u"External cone");
  EXPECT_EQ(external.m_nReserved, 17);
  EXPECT_EQ(external.m_dDiameter, 10.0);         // the joint kind's defaults
  ASSERT_EQ(external.m_categories.GetSize(), 2); // "12" is no element kind of joint kind 1
  const FittingCategory& elbows = external.m_categories[0];
  EXPECT_EQ(elbows.m_nId, 4);
  EXPECT_EQ(U16(elbows.m_strName), u"Elbows");
  EXPECT_EQ(elbows.m_nTrailing, 5);
  ASSERT_EQ(elbows.m_entries.GetSize(), 2);
  const FittingEntry& first = elbows.m_entries[0];
  EXPECT_EQ(U16(first.m_strName), u"Elbow 10");
  EXPECT_EQ(U16(first.m_strSecond), u"Elbow 10 text");
  EXPECT_EQ(first.m_idReference, kytyp::DbIdFromBits(101));
  EXPECT_EQ(first.m_nCategory, 4);
  // The first entry of a category starts with state 1 and the others with 0. State 1 is what
  // FindCategoryEntries is asked for when the chosen entry is wanted.
  EXPECT_EQ(first.m_nState, 1);
  EXPECT_EQ(first.m_ullHandle, 1u);
  EXPECT_EQ(first.m_picture.GetWidth(), 4u);
  EXPECT_EQ(first.m_picture.GetHeight(), 3u);
  EXPECT_EQ(elbows.m_entries[1].m_nState, 0);
  EXPECT_EQ(external.m_categories[1].m_nId, 7);

  // The same folder number that is skipped under joint kind 1 is read here, because the allowed
  // element kinds depend on the joint kind.
  ASSERT_EQ(catalogue[1].m_categories.GetSize(), 1);
  EXPECT_EQ(catalogue[1].m_categories[0].m_nId, 12);

  const PipelineSettings& conic = catalogue[3];
  ASSERT_EQ(conic.m_categories.GetSize(), 1);
  EXPECT_EQ(conic.m_categories[0].m_entries.GetSize(), 0);
}

TEST_F(CatalogueLoad, WeldJointGetsItsJointsOfTubesAfterTheDatabaseCategories) {
  SmallDatabase();
  ASSERT_EQ(Load(), S_OK);
  const PipelineSettings& weld = catalogue[2];
  // One category comes from folder 4/26 and one is added by the loader; no folder 39 exists in the
  // database.
  ASSERT_EQ(weld.m_categories.GetSize(), 2);
  EXPECT_EQ(weld.m_categories[0].m_nId, 26);
  const FittingCategory& joints = weld.m_categories[1];
  EXPECT_EQ(joints.m_nId, 39);
  EXPECT_EQ(U16(joints.m_strName), u"Joints of Tubes");
  const char16_t* names[4] = {u"Simple joint", u"Joint with butt strap", u"Joint with insert", u"Joint with flaring"};
  ASSERT_EQ(joints.m_entries.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(U16(joints.m_entries[i].m_strName), names[i]);
    // The joint kinds' names are the plug-in's strings 59916 to 59919.
    KyrStringW text;
    LoadResString(text, 59916 + static_cast<UINT>(i));
    EXPECT_EQ(U16(text), names[i]);
    // These entries have no database element behind them. Their references are the plain numbers 1
    // to 4, so index 3, "Joint with flaring", has reference 4.0.
    EXPECT_EQ(joints.m_entries[i].m_idReference.AsDouble(), i + 1.0);
    EXPECT_EQ(joints.m_entries[i].m_nState, i == 0 ? 1 : 0);
    EXPECT_EQ(joints.m_entries[i].m_nCategory, 39);
  }
  KyrArray<DbId, const DbId&> chosen;
  // Only the first of the four has state 1, so the simple joint is the one found until another is
  // chosen.
  ASSERT_TRUE(FindCategoryEntries(weld, 39, 1, chosen));
  EXPECT_EQ(chosen[0].AsDouble(), 1.0);
}

TEST_F(CatalogueLoad, ReuseOpensEntriesByIdAndNoFolderPath) {
  SmallDatabase();
  ASSERT_EQ(Load(), S_OK);
  // Drops the calls of the first load, so the counts below belong to the second one alone.
  kytyp::ClearHostCalls();
  JointCatalogue second;
  JointCatalogue* secondHolder = nullptr;
  ASSERT_EQ(LoadTubeJointCatalogueChecked(&secondHolder, &second), S_OK);
  // A full read opens the fittings folder by its path, so a count of zero is the sign that the
  // copy was reused.
  EXPECT_EQ(CallCount("IKyBrowser::openPath"), 0);
  // Five database entries (the one under 1/12 was not read) and five category folders, each
  // opened by id.
  EXPECT_EQ(CallCount("IKyBrowser::openNodeById"), 10);
  // The ten are entries 101, 102, 104, 201 and 401 and folders 1/4, 1/7, 2/12, 4/26 and 8/33. The
  // weld joint's category 39 adds none.
  ASSERT_EQ(second.GetSize(), 4);
  EXPECT_EQ(second[0].m_categories[0].m_entries.GetSize(), 2);
}

// A command's catalogue loaded again from the process-wide copy is that copy whole, whatever
// the command changed in it meanwhile (the reuse assigns into the records it holds).
TEST_F(CatalogueLoad, AReuseIntoALoadedCatalogueReplacesWhatItHeld) {
  SmallDatabase();
  ASSERT_EQ(Load(), S_OK);
  ASSERT_EQ(catalogue.GetSize(), 4);
  ASSERT_EQ(catalogue[0].m_categories[0].m_entries.GetSize(), 2);
  // This reference points into the entry array. It must not be used after the Add below, which may
  // move the entries.
  FittingEntry& entry = catalogue[0].m_categories[0].m_entries[0];
  entry.m_strName = u"Changed";
  entry.m_nState = 2;
  entry.m_ullHandle = 99;
  // Writing through the pointer shows whether the command's entry shares its parameters with the
  // process-wide copy; if it did, the isEmpty check below would fail.
  entry.m_pParams->writeInt(7);
  entry.m_picture.Create(3, 3);
  catalogue[0].m_categories[0].m_entries.Add(FittingEntry());
  catalogue[0].m_dDiameter = 123.0;
  catalogue[1].m_categories.RemoveAll();
  // A fifth record and a third elbow entry make the held arrays longer than the copy's, while kind
  // 2 has lost its category, so the reuse must both shrink and grow them.
  catalogue.Add(PipelineSettings());
  kytyp::ClearHostCalls();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(CallCount("IKyBrowser::openPath"), 0) << "reused";
  // Loaded into an empty catalogue, so nothing left over can hide in it. A change that had leaked
  // into the copy would show in both catalogues, hence the checks against fixed values at the end.
  JointCatalogue fresh;
  JointCatalogue* freshHolder = nullptr;
  ASSERT_EQ(LoadTubeJointCatalogueChecked(&freshHolder, &fresh), S_OK);
  ASSERT_EQ(catalogue.GetSize(), fresh.GetSize());
  for (int i = 0; i < fresh.GetSize(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(catalogue[i].m_nPipelineType, fresh[i].m_nPipelineType);
    EXPECT_EQ(catalogue[i].m_dDiameter, fresh[i].m_dDiameter);
    ASSERT_EQ(catalogue[i].m_categories.GetSize(), fresh[i].m_categories.GetSize());
    for (int c = 0; c < fresh[i].m_categories.GetSize(); ++c) {
      const FittingCategory& got = catalogue[i].m_categories[c];
      const FittingCategory& want = fresh[i].m_categories[c];
      EXPECT_EQ(got.m_nId, want.m_nId);
      ASSERT_EQ(got.m_entries.GetSize(), want.m_entries.GetSize());
      for (int e = 0; e < want.m_entries.GetSize(); ++e) {
        EXPECT_EQ(U16(got.m_entries[e].m_strName), U16(want.m_entries[e].m_strName));
        EXPECT_EQ(got.m_entries[e].m_nState, want.m_entries[e].m_nState);
        EXPECT_EQ(got.m_entries[e].m_ullHandle, want.m_entries[e].m_ullHandle);
        EXPECT_EQ(got.m_entries[e].m_idReference, want.m_entries[e].m_idReference);
        EXPECT_TRUE(got.m_entries[e].m_picture == want.m_entries[e].m_picture);
        ASSERT_TRUE(got.m_entries[e].m_pParams);
        EXPECT_TRUE(got.m_entries[e].m_pParams->isEmpty());
      }
    }
  }
  // By hand: the first kind's first entry is the database's first elbow again, with its stamp
  // and its 4 x 3 picture.
  const FittingEntry& first = catalogue[0].m_categories[0].m_entries[0];
  EXPECT_EQ(U16(first.m_strName), u"Elbow 10");
  EXPECT_EQ(first.m_nState, 1);
  EXPECT_EQ(first.m_ullHandle, 1u);
  EXPECT_EQ(first.m_picture.GetWidth(), 4u);
  EXPECT_EQ(first.m_picture.GetHeight(), 3u);
  EXPECT_EQ(catalogue[0].m_categories[0].m_entries.GetSize(), 2);
}

TEST_F(CatalogueLoad, AChangedRemovedOrAddedElementMakesTheNextLoadReadAgain) {
  const struct Case {
    const char* name;
    // A callable without a result, since ASSERT_TRUE inside the lambdas can only return from a
    // void function.
    std::function<void()> change;
  } cases[] = {
      {"new stamp", [] { ASSERT_TRUE(kytyp::SetDbElementStamp(104, 2)); }},
      {"removed", [] { ASSERT_TRUE(kytyp::RemoveDbElement(201)); }},
      {"added", [] { Element(kFittings + u"/1/7", 105, u"Nipple 2"); }},
      {"added to an empty category", [] { Element(kFittings + u"/8/33", 801, u"Ring"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the unchanged database and no copy, or the edit of the case before would
    // still be there.
    kytyp::ResetHost();
    FreeProcessTubeJointCatalogue();
    SmallDatabase();
    ASSERT_EQ(Load(), S_OK);
    c.change();
    kytyp::ClearHostCalls();
    ASSERT_EQ(Load(), S_OK);
    // One opening by path means the copy was found out of date and the folders were read again.
    EXPECT_EQ(CallCount("IKyBrowser::openPath"), 1);
    // Removing element 201 empties category 2/12 but leaves its folders, so there are four joint
    // kinds in each case.
    ASSERT_EQ(catalogue.GetSize(), 4);
    // Read again, the catalogue holds the database as it is now.
    kytyp::ClearHostCalls();
    ASSERT_EQ(Load(), S_OK);
    EXPECT_EQ(CallCount("IKyBrowser::openPath"), 0);
  }
}

TEST_F(CatalogueLoad, AnEmptyFittingsFolderGivesAnEmptyCatalogueAndEmptiesTheCopy) {
  SmallDatabase();
  ASSERT_EQ(Load(), S_OK);
  ASSERT_EQ(GetProcessTubeJointCatalogue().GetSize(), 4);
  // Leaves just the two upper folders and no elements, so the copy still holds four kinds that the
  // database no longer has.
  ASSERT_TRUE(kytyp::SetDbFolders({{u"KYR System", u"System", 0}, {kFittings, u"Fittings", 0}}, {}));
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(catalogue.GetSize(), 0);
  EXPECT_EQ(GetProcessTubeJointCatalogue().GetSize(), 0);
  kytyp::ClearHostCalls();
  ASSERT_EQ(Load(), S_OK);
  // An empty copy is not reused: the folder is opened by path again, so joint kinds added later
  // are found.
  EXPECT_EQ(CallCount("IKyBrowser::openPath"), 1);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
}

TEST_F(CatalogueLoad, MissingFoldersFail) {
  // No root: a trace only.
  EXPECT_EQ(Load(), E_FAIL);
  EXPECT_EQ(catalogue.GetSize(), 0);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  // A root without the fittings folder: the user is told which folder is missing.
  Folder(u"KYR System", u"System");
  EXPECT_EQ(Load(), E_FAIL);
  const auto boxes = kywin::MessageBoxLog();
  // The earlier failure without a root added no box, so the single box comes from the missing
  // fittings folder.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"There is not special folder <Pipe_Route_Fittings_References> in connected database!");
  // A stale copy is emptied before the read fails.
  Folder(kFittings, u"Fittings");
  Folder(kFittings + u"/9", u"Thread");
  Folder(kFittings + u"/9/1", u"Pipes");
  Element(kFittings + u"/9/1", 901, u"Tube");
  ASSERT_EQ(Load(), S_OK);
  // Makes sure there is something to empty before the fittings folder is taken away.
  ASSERT_EQ(GetProcessTubeJointCatalogue().GetSize(), 1);
  ASSERT_TRUE(kytyp::SetDbFolders({{u"KYR System", u"System", 0}}, {}));
  EXPECT_EQ(Load(), E_FAIL);
  EXPECT_EQ(catalogue.GetSize(), 0);
  EXPECT_EQ(GetProcessTubeJointCatalogue().GetSize(), 0);
  // No catalogue or no holder.
  JointCatalogue* none = nullptr;
  // Both pointers are required, and a missing one is told apart from a failed read by E_INVALIDARG
  // instead of E_FAIL.
  EXPECT_EQ(LoadTubeJointCatalogueChecked(&none, nullptr), E_INVALIDARG);
  EXPECT_EQ(LoadTubeJointCatalogueChecked(nullptr, &catalogue), E_INVALIDARG);
  EXPECT_EQ(LoadTubeJointCatalogue(&none), E_FAIL);
}

TEST_F(CatalogueLoad, FolderNumbersReadAsDecimalIntegers) {
  Folder(u"KYR System", u"System");
  Folder(kFittings, u"Fittings");
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a valid joint kind, so the row shows
  // that overflow is not wrapped. "-1" is a number but no kind, and "x7" has no leading digits.
  const struct {
    const char16_t* name;
    bool read;
  } folders[] = {
      {u"7x", true},          // 7: read as far as the digits go
      {u" 3", true},          // blanks first
      {u"+5", true},          //
      {u"4294967297", false}, // overflows an int: 0
      {u"-1", false},         {u"x7", false},
  };
  for (const auto& f : folders)
    Folder(kFittings + u"/" + f.name, f.name);
  ASSERT_EQ(Load(), S_OK);
  ASSERT_EQ(catalogue.GetSize(), 3);
  // 7, 3, 5 is the order in which the folders were added; the loader does not sort by number.
  EXPECT_EQ(catalogue[0].m_nPipelineType, 7);
  EXPECT_EQ(catalogue[1].m_nPipelineType, 3);
  EXPECT_EQ(catalogue[2].m_nPipelineType, 5);
}

} // namespace
