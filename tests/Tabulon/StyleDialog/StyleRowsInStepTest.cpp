// Random runs of the list commands (add, delete, up, down, checks, symbols, change name) on the
// field and partition pages of an open settings dialog: after every command row i shows field or
// partition i, ids stay unique, and writing the page puts each row's checks and symbol on its own
// entry. Styles holding an id at INT_MAX are among the starts.

#include "StyleDialogSupport.h"

#include <climits>
#include <random>
#include <set>

namespace styledlg {
namespace {

using RowsInStep = StyleDialogTest;

std::u16string Wide(const CString& text) { return text.GetString(); }

void ExpectFieldRows(CSpcStyleHeaderEmb* page, const std::string& where) {
  ISpecificationStyle* style = page->GetStyle();
  CxTreeListCtrl& list = page->List();
  ASSERT_EQ(list.GetItemCount(), style->GetFieldCount()) << where;
  std::set<int> ids;
  std::vector<std::pair<bool, bool>> checks;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const int id = style->GetFieldId(i);
    EXPECT_TRUE(ids.insert(id).second) << where << ": id " << id << " twice";
    KyrStringW name;
    style->GetFieldName(&name, id);
    EXPECT_EQ(Wide(list.GetItemText(list.GetItem(i), 0)), std::u16string(static_cast<const WCHAR*>(name)))
        << where << ": row " << i;
    checks.emplace_back(Wide(list.GetItemText(list.GetItem(i), 2)) == kSpcCheckOn,
                        Wide(list.GetItemText(list.GetItem(i), 3)) == kSpcCheckOn);
  }
  page->Exchange(1);
  for (int i = 0; i < static_cast<int>(checks.size()); ++i) {
    const int id = style->GetFieldId(i);
    EXPECT_EQ(style->GetFieldWidth(id, 1) != 0, checks[static_cast<size_t>(i)].first) << where << ": row " << i;
    EXPECT_EQ(style->GetFieldWidth(id, 0) != 0, checks[static_cast<size_t>(i)].second) << where << ": row " << i;
  }
}

void ExpectPartitionRows(CSpcStylePartitionsEmb* page, const std::string& where) {
  ISpecificationStyle* style = page->GetStyle();
  CxTreeListCtrl& list = page->List();
  ASSERT_EQ(list.GetItemCount(), style->GetPartitionCount()) << where;
  std::set<int> ids;
  std::vector<std::pair<bool, std::u16string>> rows;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const int id = style->GetPartitionId(i);
    EXPECT_TRUE(ids.insert(id).second) << where << ": id " << id << " twice";
    EXPECT_EQ(Wide(list.GetItemText(list.GetItem(i), 0)), std::u16string(style->GetPartitionName(id)))
        << where << ": row " << i;
    rows.emplace_back(Wide(list.GetItemText(list.GetItem(i), 1)) == kSpcCheckOn,
                      Wide(list.GetItemText(list.GetItem(i), 2)));
  }
  page->Exchange(1);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const int id = style->GetPartitionId(i);
    EXPECT_EQ(style->GetPartitionFlags(id) != 0, rows[static_cast<size_t>(i)].first) << where << ": row " << i;
    KyrStringW text;
    style->GetPartitionText(&text, id);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), rows[static_cast<size_t>(i)].second)
        << where << ": row " << i;
  }
  EXPECT_LE(page->UserIdCounter(), INT_MAX);
}

// One random command on a list page: the actions, with a Cancel after every sub-dialog in case it
// refused and stayed open (a Cancel for a closed dialog is only refused).
std::vector<std::string> RandomCommand(std::mt19937& random, bool fields, int rows, int serial) {
  const std::string page = fields ? "27723" : "27731";
  const std::string add = fields ? "27734" : "27732";
  std::vector<std::string> out;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  if (rows > 0 && pick(3) != 0)
    out.push_back("select " + page + "/3004 #" + std::to_string(pick(rows)));
  switch (pick(8)) {
  case 0: out.insert(out.end(), {"click " + page + "/27700", "click " + add + "/1", "click " + add + "/2"}); break;
  case 1:
    out.insert(out.end(), {"click " + page + "/27700", "click " + add + "/27716",
                           "set " + add + "/30039 N" + std::to_string(serial % 7)});
    if (fields)
      out.push_back("select 27734/30038 Real");
    else if (pick(2))
      out.push_back("click 27732/27707");
    out.insert(out.end(), {"click " + add + "/1", "click " + add + "/2"});
    break;
  case 2: out.push_back("click " + page + "/27701"); break;
  case 3: out.push_back("click " + page + "/27703"); break;
  case 4: out.push_back("click " + page + "/27704"); break;
  case 5:
    if (rows > 0)
      out.push_back("cell " + page + "/3004 " + std::to_string(pick(rows)) + " " +
                    std::to_string(fields ? 2 + pick(2) : 1));
    break;
  case 6:
    if (rows > 0 && !fields)
      out.insert(out.end(), {"cell 27731/3004 " + std::to_string(pick(rows)) + " 2",
                             "type focus s" + std::to_string(serial % 5), "key enter"});
    break;
  default:
    out.insert(out.end(), {"click " + page + "/27748",
                           "set 27737/30039 " + std::string(pick(2) ? "." : "") + "N" + std::to_string(serial % 7),
                           "click 27737/1", "click 27737/2"});
    break;
  }
  return out;
}

TEST_F(RowsInStep, RandomCommandsKeepRowsAndEntriesTogether) {
  kytyp::SetHostFlags(0);
  const struct {
    const char* what;
    int type;
    bool atIntMax;
  } starts[] = {
      {"simple", SPC_DOC_SIMPLE, false}, {"group A", SPC_DOC_GROUP_A, false}, {"ids at INT_MAX", SPC_DOC_SIMPLE, true}};
  for (const auto& start : starts) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(start.what) + ", seed " + std::to_string(seed));
      const MObjPtr<ISpecificationStyle> style = StyleOf(start.type);
      if (start.atIntMax) {
        style->AddField(2, INT_MAX, u"Top", 9, 0);
        style->AddPartition(2, INT_MAX, u"Top", 1);
      }
      CSpcStyleDlg dialog(nullptr);
      dialog.SetStyle(style, 0);
      ASSERT_TRUE(dialog.Create(IDD_SPC_STYLE, nullptr));
      dialog.ShowWindow(SW_SHOW);
      auto* fieldsPage = static_cast<CSpcStyleHeaderEmb*>(dialog.GetPage(2));
      auto* partitionsPage = static_cast<CSpcStylePartitionsEmb*>(dialog.GetPage(1));
      std::mt19937 random(seed);
      for (int step = 0; step < 60 && !HasFailure(); ++step) {
        const bool fields = (step / 10) % 2 == 0;
        if (step % 10 == 0) {
          Queue(std::string("select 27718/27708 ") + (fields ? "Header" : "Partitions"));
          kywin::PumpUi();
        }
        const int rows = fields ? fieldsPage->List().GetItemCount() : partitionsPage->List().GetItemCount();
        std::string where = "step " + std::to_string(step) + ":";
        for (const std::string& action : RandomCommand(random, fields, rows, step)) {
          Queue(action);
          where += " " + action + ";";
        }
        kywin::PumpUi();
        if (fields)
          ExpectFieldRows(fieldsPage, where);
        else
          ExpectPartitionRows(partitionsPage, where);
      }
      dialog.DestroyWindow();
      kywin::TakeLeftoverUi();
    }
  }
}

} // namespace
} // namespace styledlg
