// What both specification fuzz targets share: a specification whose loaders take a style that
// reads any nested stream and any legacy style bytes without looking at them, so that the
// inputs reach the specification's own items.
#pragma once

#include "StreamTestSupport.h"

#include <KyManagers.h>
#include <afx.h>

#include <cstdlib>
#include <string>

namespace spcfuzz {

inline void Check(bool ok) {
  if (!ok)
    std::abort();
}

class FuzzStyle : public spctest::StreamStyle {
public:
  // The stand-in's own chunk when it is there (without building the fields and partitions of the
  // document type, which costs more than the whole load); anything else is taken as it is.
  HRESULT Read(IKyrStream* stream) override {
    KyrStringW name;
    LONG type = 0;
    BYTE flag = 0;
    if (SUCCEEDED(stream->readChunk(nullptr, nullptr, nullptr)) && SUCCEEDED(stream->readKyrString(&name)) &&
        SUCCEEDED(stream->readInt(&type)) && SUCCEEDED(stream->readByte(&flag))) {
      SetName(name);
      SetDocumentType(type);
      SetStyleFlag(flag);
    }
    return S_OK;
  }
  int ReadLegacy(const BYTE*, int) override { return 1; }
};

class FuzzSpecification : public spctest::StreamSpecification {
protected:
  ISpecificationStyle* NewStyle() override { return new FuzzStyle(); }
};

// A specification with a value in every member, so that a load that changes anything shows.
// Its style is bare: building a full one for every input would cost more than the load.
inline MObjPtr<FuzzSpecification> NewFilledSpecification() {
  MObjPtr<FuzzSpecification> spc;
  spc.Attach(new FuzzSpecification());
  MObjPtr<ISpecificationStyle> style;
  style.Attach(new spctest::StreamStyle());
  spc->SetStyle(style);
  spctest::Fill(*spc);
  return spc;
}

// What the specification holds saves and loads back to the same; answers its dump.
inline std::string CheckRoundTrip(FuzzSpecification& spc) {
  spctest::Stream saved;
  Check(spc.Save(saved) == S_OK);
  MObjPtr<FuzzSpecification> again;
  again.Attach(new FuzzSpecification());
  Check(again->Load(saved, nullptr, nullptr) == S_OK);
  std::string dump = spc.Dump();
  Check(again->Dump() == dump);
  return dump;
}

// The filled specification the loads go into, made once and kept while the runs leave it as it
// was: a failed load must not change it (and is checked for that), so only a load that
// succeeded costs a new one. Its dump is taken once.
class Fixture {
public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  // A reference of its own: the run may drop the fixture's.
  MObjPtr<FuzzSpecification> Specification() { return m_spc; }
  const std::string& FilledDump() const { return m_filledDump; }
  // The specification was changed: the next run gets a new one, made in this run, so that a run
  // frees no more and allocates no more than it did (libFuzzer takes a run that allocates more
  // than it frees for a leak and scans the heap).
  void Changed() { m_spc = NewFilledSpecification(); }

private:
  Fixture() : m_spc(NewFilledSpecification()), m_filledDump(m_spc->Dump()) {}
  MObjPtr<FuzzSpecification> m_spc;
  std::string m_filledDump;
};

// The plug-in's string table; no host context, so that no host call is recorded (and kept) for
// every input: the specification asks the host only for its mode, and a missing host is the
// plain 2D mode.
inline void SetUpOnce() {
  static const bool ready = [] {
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    gpKyContext = nullptr;
    return true;
  }();
  (void)ready;
}

} // namespace spcfuzz
