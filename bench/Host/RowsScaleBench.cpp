// Adding a row to the host database (db-row) and exporting a specification to a drawing table
// (spc export 0), each played as a user plays it in kyhost, at 1 000, 5 000 and 20 000 rows. Each
// row costs the same at any size: a db-row at 20 000 rows costs what one at 1 000 does, and so does
// a record of an export of 20 000 records. Counted: the instructions of the counted lines in user
// space (the processor's counter, perf_event_open), which the load on a shared machine does not
// blur, each divided by its rows; every ratio of 20 000 to 1 000 may be at most 1.2. Where the
// machine gives no counter, bench/Host/rows_callgrind.sh counts them under callgrind, in kyhost
// with the sessions this program plays:
//   bench/Host/rows_callgrind.sh 1000 5000 20000
// Counted so (callgrind 3.19, the default build, RelWithDebInfo; instructions a row, the counted
// action alone: db-row with --toggle-collect='kyhost::Session::DbRow*', the export with
// --toggle-collect='CSpecification::Export*'):
//   rows        db-row a row     export a record
//    1 000             5 676              96 988
//    5 000             5 853              97 380
//   20 000             5 973              94 344
//   against 1 000: 1.031 and 1.052; 1.004 and 0.973
// The tree before, counted the same way: db-row 425 800 a row at 1 000 and 2 291 031 at 5 000
// (each row copied the whole table to read its column count); the export 437 840 a record at
// 1 000 and 1 810 300 at 5 000 (every template cell walked all the lines above each line it wrote
// again, each step asking the host table for the cell's merged block, which it found by scanning
// every block). Times of a whole kyhost run on the loaded machine: 20 000 db-row lines 24.8 s
// before, 0.29 s after; the session of 20 000 records and their export 7.3 s before, 1.7 s after.

#include "BenchRatios.h"
#include "CountedSession.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The rows of a db-table of three columns: a number, a number and a text.
std::string DbRows(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += "db-row A1 " + std::to_string(i) + " " + std::to_string(i) + ".5 \"part " + std::to_string(i) + "\"\n";
  return lines;
}

// A specification of n records of one partition, each with a Position, a Name and a Count, on a
// drawing whose table template repeats its data row, with the table's place answered.
std::string Records(int n) {
  std::string lines = "host kind 1\nhost type 4096\nhost flags 0\ndoc-new Export drawing\nload Tabulon\n"
                      "table-template 63 \"$HEADER_Position|$HEADER_Name|$HEADER_Count;$REPEAT\"\n"
                      "spc entity new\nspc entity #1\n";
  for (int i = 1; i <= n; ++i) {
    const std::string id = std::to_string(i);
    lines += "spc record " + id + "\nspc set " + id + " Partition 3\nspc set " + id + " Position " + id + "\nspc set " +
             id + " Name \"Part " + id + "\"\nspc set " + id + " Count 1\n";
  }
  // The table's place, which the export asks for before it writes (unanswered, no sheet is placed).
  return lines + "spc table-settings 63 63\nanswer pick p=10,300,0\n";
}

void BM_DbRow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The table is read after the counted lines.
  kybench::PlayCounted(state, "db-table A1 3\n", DbRows(n), "db-print A1\n",
                       "table 0xA1 \"Table\": 3 columns, " + std::to_string(n) + " rows\n", "rows", "row",
                       "bench/Host/rows_callgrind.sh");
}

void BM_TableExport(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kybench::PlayCounted(state, Records(n), "spc export 0\n", "spc release\ndoc-close\n", "spc: export 0 result 1\n",
                       "rows", "row", "bench/Host/rows_callgrind.sh");
}

BENCHMARK(BM_DbRow)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TableExport)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
  const std::string c = "instructions/row";
  return kybench::RunWithRatios(
      argc, argv,
      {{"db-row a row, 20 000 against 1 000", "BM_DbRow/20000", "BM_DbRow/1000", 1.2, "", c},
       {"db-row a row, 5 000 against 1 000", "BM_DbRow/5000", "BM_DbRow/1000", 1.2, "", c},
       {"export a record, 20 000 against 1 000", "BM_TableExport/20000", "BM_TableExport/1000", 1.2, "", c},
       {"export a record, 5 000 against 1 000", "BM_TableExport/5000", "BM_TableExport/1000", 1.2, "", c}});
}
