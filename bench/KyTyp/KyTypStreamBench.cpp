// Costs of the host stream on the sizes a drawing holds: a specification of a few
// hundred records written, read back and turned into its text form.
#include <benchmark/benchmark.h>

#include <KyTypHost.h>
#include <KyrStream.h>

#include <vector>

namespace {

// Times writing, reading, skipping and text conversion of a chunked stream, and the copying of a
// variant that holds doubles. The stream benchmarks share one layout: an outer chunk with the
// record count, then a chunk per record with its number, its field count and pairs of field number
// and variant. The readers take the values in exactly the order WriteRecords puts them, so a
// change of layout has to be made on both sides. Streams are created and released outside the
// timed loops.
IKyrStream* NewStream() {
  IKyrStream* s = nullptr;
  kyrCreateStream(&s, 0);
  return s;
}

// Records of five fields each, every record in its own chunk.
void WriteRecords(IKyrStream* s, int records) {
  const KYRVariant name(u"Болт М12х60 ГОСТ 7798-70");
  const KYRVariant count(4.0);
  const KYRVariant position(LONG{12});
  s->beginChunk(7, 13, 0);
  s->writeInt(records);
  for (int r = 0; r < records; ++r) {
    s->beginChunk(1, 0, 0);
    s->writeInt(r);
    // Must equal the number of pairs written below, since BM_ReadRecords loops this many times
    // over them.
    s->writeInt(3);
    s->writeInt(5);
    s->writeVariant(name);
    s->writeInt(6);
    s->writeVariant(count);
    s->writeInt(3);
    s->writeVariant(position);
    s->endChunk();
  }
  s->endChunk();
}

void BM_WriteRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  IKyrStream* s = NewStream();
  for (auto _ : state) {
    // Without this the records of each pass would pile up on those before; the clearing is part of
    // the measured time.
    s->clear(0);
    WriteRecords(s, records);
  }
  state.SetItemsProcessed(state.iterations() * records);
  s->Release();
}
BENCHMARK(BM_WriteRecords)->Arg(10)->Arg(500);

void BM_ReadRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  IKyrStream* s = NewStream();
  WriteRecords(s, records);
  for (auto _ : state) {
    // Writing, and then each pass, leaves the position at the end, so every pass has to rewind
    // first.
    s->seek(0, KYRSTM_SEEK_START);
    s->readChunk(nullptr, nullptr, nullptr);
    LONG n = 0;
    s->readInt(&n);
    for (LONG r = 0; r < n; ++r) {
      s->readChunk(nullptr, nullptr, nullptr);
      LONG id = 0;
      LONG fields = 0;
      s->readInt(&id);
      s->readInt(&fields);
      for (LONG f = 0; f < fields; ++f) {
        LONG field = 0;
        // A new variant for each field, so its construction and destruction are timed with the
        // read.
        KYRVariant value;
        s->readInt(&field);
        s->readVariant(&value);
        benchmark::DoNotOptimize(value);
      }
      s->endReadChunk();
    }
    s->endReadChunk();
  }
  state.SetItemsProcessed(state.iterations() * records);
  s->Release();
}
BENCHMARK(BM_ReadRecords)->Arg(10)->Arg(500);

// A reader that skips every record chunk unread.
void BM_SkipRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  IKyrStream* s = NewStream();
  WriteRecords(s, records);
  for (auto _ : state) {
    s->seek(0, KYRSTM_SEEK_START);
    s->readChunk(nullptr, nullptr, nullptr);
    LONG n = 0;
    s->readInt(&n);
    for (LONG r = 0; r < n; ++r) {
      s->readChunk(nullptr, nullptr, nullptr);
      // Closing the chunk has to move past its unread content, or the next readChunk would not
      // land on the next record.
      s->endReadChunk();
    }
    s->endReadChunk();
  }
  state.SetItemsProcessed(state.iterations() * records);
  s->Release();
}
BENCHMARK(BM_SkipRecords)->Arg(500);

void BM_TextForm(benchmark::State& state) {
  IKyrStream* s = NewStream();
  IKyrStream* back = NewStream();
  WriteRecords(s, static_cast<int>(state.range(0)));
  KyrStringW text;
  for (auto _ : state) {
    s->saveToText(&text);
    back->loadFromText(text);
  }
  // Counts half the characters of the last pass's text as bytes: a text of 1000 characters adds
  // 500 per iteration.
  state.SetBytesProcessed(state.iterations() * text.GetLength() / 2);
  back->Release();
  s->Release();
}
BENCHMARK(BM_TextForm)->Arg(500);

void BM_VariantCopy(benchmark::State& state) {
  KYRVariant source;
  std::vector<double> values(static_cast<size_t>(state.range(0)), 1.5);
  source.SetDoubleArray(values.data(), static_cast<int>(values.size()));
  for (auto _ : state) {
    KYRVariant copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_VariantCopy)->Arg(1)->Arg(1000);

} // namespace
