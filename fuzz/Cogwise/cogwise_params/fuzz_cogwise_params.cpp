// An analysis comes back from a drawing as a parameter stream: any bytes must load
// without a crash, a read past the data or a loop the data does not bound. A load either
// fails and changes nothing, or succeeds, and then what the calculator saves loads into
// a fresh one with the same values.

#include "TestCalculator.h"

#include <KyTypHost.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_cogwise_params {

namespace {

bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && std::isnan(a.GetDouble()))
    return std::isnan(b.GetDouble());
  return a.GetType() == b.GetType() && a == b;
}

std::vector<KYRVariant> Snapshot(CTestGearCalc* calc) {
  KyrArray<int> ids;
  calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
  std::vector<KYRVariant> values;
  for (int i = 0; i < ids.GetSize(); ++i) {
    KYRVariant v;
    calc->getValue(&v, ids[i]);
    values.push_back(v);
  }
  return values;
}

bool Same(const std::vector<KYRVariant>& a, const std::vector<KYRVariant>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameValue(a[i], b[i]))
      return false;
  return true;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_cogwise_params, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;

  CTestGearCalc* calc = new CTestGearCalc;
  const std::vector<KYRVariant> before = Snapshot(calc);
  const HRESULT hr = calc->load(stream);
  if (FAILED(hr)) {
    if (!Same(before, Snapshot(calc)))
      std::abort(); // a refused stream changed values
  } else {
    // The display of every value, enumerations included, whatever the stream held.
    KyrArray<int> ids;
    calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
    for (int i = 0; i < ids.GetSize(); ++i) {
      KYRVariant display;
      calc->getValueText(&display, ids[i]);
    }
    IKyrStreamPtr saved;
    kyrCreateStream(saved, 0);
    CTestGearCalc* copy = new CTestGearCalc;
    if (saved && calc->save(saved) == S_OK && (copy->load(saved) != S_OK || !Same(Snapshot(calc), Snapshot(copy))))
      std::abort(); // what was saved does not load back
    copy->Release();
  }
  calc->Release();
  return 0;
}

} // namespace fuzz_cogwise_params
