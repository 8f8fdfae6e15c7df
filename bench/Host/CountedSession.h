// A kyhost session played as a user plays it, through kyhost's library, with one part of it
// counted: the instructions it ran in user space (the processor's counter, perf_event_open) and
// its time. Each iteration starts on a host as it starts; what the counted part and the part after
// it printed must hold a text, or the benchmark stops with what was printed.
#pragma once

#include "InstructionCounter.h"
#include "Session.h"

#include <KyTypHost.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace kybench {

// Discards what the session prints.
class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Plays setUp, counts run, plays after; what run and after printed must hold expected. The
// counters name the size (state.range(0)) and what one of it costs ("rows" and "row": rows,
// instructions, instructions/row), or, without the processor's counter, a label points to the
// callgrind script.
inline void PlayCounted(benchmark::State& state, const std::string& setUp, const std::string& run,
                        const std::string& after, const std::string& expected, const std::string& units,
                        const std::string& unit, const std::string& callgrindScript) {
  InstructionCounter counter;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kytyp::ResetHost();
    NullBuffer nothing;
    std::ostream out(&nothing);
    std::ostringstream shown;
    {
      kyhost::Session session(out);
      if (session.RunLines(setUp, "set-up") != 0) {
        state.SkipWithError("the set-up stopped");
        break;
      }
      out.rdbuf(shown.rdbuf());
      state.ResumeTiming();
      counter.Start();
      const int code = session.RunLines(run, "counted");
      instructions += counter.Stop();
      state.PauseTiming();
      if (!after.empty())
        session.RunLines(after, "after");
      out.rdbuf(&nothing);
      if (code != 0 || shown.str().find(expected) == std::string::npos) {
        state.SkipWithError(("not everything was made: " + shown.str().substr(0, 2000)).c_str());
        break;
      }
      session.UnloadAll();
    }
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.range(0));
  state.counters[units] = n;
  if (counter.Available() && state.iterations() > 0) {
    const double each = static_cast<double>(instructions) / static_cast<double>(state.iterations());
    state.counters["instructions"] = each;
    state.counters["instructions/" + unit] = each / n;
  } else {
    state.SetLabel("no instruction counter on this machine: " + callgrindScript);
  }
}

} // namespace kybench
