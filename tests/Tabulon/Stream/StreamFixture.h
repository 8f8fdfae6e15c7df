// The set-up of the stream and legacy tests: the plug-in's string table in this program, English
// texts, a 2D drafting host (type 4096), the stand-in style's knobs at rest. The windows are left
// alone: the debug monitor of these tests runs from the start of the program.
#pragma once

#include "StreamTestSupport.h"

#include "RecordTestSupport.h"

class StreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    kytyp::ResetHost();
    kytyp::SetHostType(4096);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    spctest::StreamStyle::ResetKnobs();
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    kytyp::StreamFailFromCreation(0);
    spctest::StreamStyle::ResetKnobs();
    kytyp::ResetHost();
  }
};
