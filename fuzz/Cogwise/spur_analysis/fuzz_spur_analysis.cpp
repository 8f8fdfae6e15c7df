// A spur analysis comes back from a drawing as a parameter stream and is calculated
// again, from the start or from an overridden value: whatever the stream held (any
// number, enumerations out of range, texts for grades), loading, calculating from any
// id, showing every value and saving again must stay within bounds and end. Every run is
// checked (FullRunCheck.h): a refusal names what broke, and a full run leaves nothing of an
// earlier run readable.
//
// Input: byte 0 picks the analysis (bit 0: validation), byte 1 the row whose id the
// second calculation starts from; the rest is the stream.

#include "SpurGear/KySpurGearCalc.h"
#include "SpurGear/KySpurGearTest.h"

#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>

#include "../FullRunCheck.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_spur_analysis {

namespace {

bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && a.GetDouble() != a.GetDouble())
    return b.GetDouble() != b.GetDouble();
  return a.GetType() == b.GetType() && a == b;
}

IKyGearCalculator* NewAnalysis(bool validation) {
  if (validation)
    return static_cast<IKySpurGearTest*>(new CKySpurGearTest);
  return static_cast<IKySpurGearCalc*>(new CKySpurGearCalc);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_spur_analysis, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 2)
    return 0;
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data + 2, size - 2)))
    return 0;
  const bool validation = data[0] & 1;
  IKyGearCalculator* calc = NewAnalysis(validation);
  if (SUCCEEDED(calc->load(stream))) {
    KyrArray<int> ids;
    calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
    kyfuzz::CheckedRun(calc, ids[data[1] % ids.GetSize()]);
    // The full run checked: nothing of an earlier run survives it, a refusal names what broke.
    kyfuzz::CheckedRun(calc, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
      KYRVariant display;
      calc->getValueText(&display, ids[i]);
    }
    // What the calculation left saves and loads back unchanged.
    IKyrStreamPtr saved;
    kyrCreateStream(saved, 0);
    if (saved && calc->save(saved) == S_OK && saved->seek(0, KYRSTM_SEEK_START) == S_OK) {
      IKyGearCalculator* copy = NewAnalysis(validation);
      if (copy->load(saved) != S_OK)
        std::abort();
      for (int i = 0; i < ids.GetSize(); ++i) {
        KYRVariant a, b;
        calc->getValue(&a, ids[i]);
        copy->getValue(&b, ids[i]);
        if (!SameValue(a, b))
          std::abort();
      }
      copy->Release();
    }
  }
  calc->Release();
  return 0;
}

} // namespace fuzz_spur_analysis
