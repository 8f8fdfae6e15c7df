// The gear plug-in's side of the calculator interfaces: the row of a calculator's parameter
// table, which the interfaces' by-name and by-id operations look up.
#pragma once

#include <kycalculator.h>

#include <array>
#include <cstddef>

#include "Calculator/KyCalcHost.h"

// One row of a calculator's parameter table.
struct KyCalcParam {
  int id;            // unique within the calculator; the key of every operation
  const WCHAR* name; // "kyr_" and the symbol; "_i" ends an input, "_f" an overridable value
  int caption;       // string id of the caption
  int image;         // picture of the symbol in the dialogs' image strips
  int paired;        // the matching pinion or gear parameter, 0 for none
};

// A calculator's table joined from runs of rows, in the order given, so that the runs two
// calculators list alike are written once.
template <std::size_t... N>
constexpr std::array<KyCalcParam, (N + ...)> JoinParamRows(const KyCalcParam (&... runs)[N]) {
  std::array<KyCalcParam, (N + ...)> rows{};
  std::size_t at = 0;
  const auto append = [&](const auto& run) {
    for (const KyCalcParam& row : run)
      rows[at++] = row;
  };
  (append(runs), ...);
  return rows;
}
