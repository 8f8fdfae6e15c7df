// The input is a host database file. When it reads and fits the host, the catalogue is
// loaded from it twice (a fresh read, then the reuse of the copy, which must agree), and
// every category's entries and every element kind's neighbours are looked up. What the
// catalogue holds must keep its rules: joint kinds 1 to 10, categories of allowed element
// kinds (and the weld joint's own 39), the first entry of a category chosen.

#include "RouteTools/TubeJointCatalogue.h"

#include "DocumentFile.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_catalogue {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Allows(const PipelineSettings& settings, int kind) {
  for (int i = 0; i < settings.m_elementKinds.GetSize(); ++i)
    if (settings.m_elementKinds[i] == kind)
      return true;
  return false;
}

void CheckSettings(const PipelineSettings& settings) {
  Check(settings.m_nPipelineType >= 1 && settings.m_nPipelineType <= 10);
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings.m_categories[c];
    Check(Allows(settings, category.m_nId) || (settings.m_nPipelineType == 4 && category.m_nId == 39));
    for (int e = 0; e < category.m_entries.GetSize(); ++e)
      Check(category.m_entries[e].m_nCategory == category.m_nId);
    for (int state = 0; state <= 2; ++state) {
      // The answer comes from one category of the kind (a kind may repeat).
      int withState = 0;
      int without = 0;
      for (int k = 0; k < settings.m_categories.GetSize(); ++k) {
        const FittingCategory& other = settings.m_categories[k];
        if (other.m_nId != category.m_nId)
          continue;
        int n = 0;
        for (int e = 0; e < other.m_entries.GetSize(); ++e)
          n += other.m_entries[e].m_nState == state;
        (n ? withState : without) += 1;
      }
      KyrArray<DbId, const DbId&> ids;
      if (FindCategoryEntries(settings, category.m_nId, state, ids))
        Check(ids.GetSize() > 0 && withState > 0);
      else
        Check(ids.GetSize() == 0 && without > 0);
    }
  }
  for (int kind = 0; kind <= 42; ++kind) {
    int before = -1;
    int after = -1;
    GetElementPorts(settings, kind, before, after);
    Check(before >= 0 && before <= 41 && after >= 0 && after <= 41);
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_catalogue, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool once = [] {
    kytyp::ResetHost();
    return true;
  }();
  (void)once;
  // What the host records of each run is let go, so that a long run keeps no more.
  kytyp::ClearHostCalls();
  kywin::ClearMessageBoxLog();
  kywin::TakeDebugOutput();
  kytyp::SetDbFolders({}, {});
  FreeProcessTubeJointCatalogue();
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<kyhost::DbNodeImage> nodes;
  kyhost::DbFolderTree tree;
  std::string error;
  if (!kyhost::ReadDatabaseFile(bytes, nodes, tree, error) || !kyhost::InstallDbFolders(tree, error))
    return 0;
  JointCatalogue first;
  JointCatalogue* holder = nullptr;
  const HRESULT hr = LoadTubeJointCatalogueChecked(&holder, &first);
  Check(hr == S_OK || hr == E_FAIL);
  if (hr != S_OK) {
    Check(first.GetSize() == 0);
    return 0;
  }
  for (int i = 0; i < first.GetSize(); ++i)
    CheckSettings(first[i]);
  JointCatalogue second;
  Check(LoadTubeJointCatalogueChecked(&holder, &second) == S_OK);
  Check(second.GetSize() == first.GetSize());
  for (int i = 0; i < first.GetSize(); ++i)
    Check(second[i].m_categories.GetSize() == first[i].m_categories.GetSize());
  return 0;
}

} // namespace fuzz_route_catalogue
