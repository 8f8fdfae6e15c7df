// Shared set-up of the style tests: the plug-in's string table in this program, English texts,
// a 2D drafting host without special modes.
#pragma once

#include <KyTypHost.h>
#include <KyrMemTesting.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <afx.h>

#include <string>

inline std::u16string S(const KyrStringW& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
inline std::u16string S(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

class StyleTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostType(4096);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};
