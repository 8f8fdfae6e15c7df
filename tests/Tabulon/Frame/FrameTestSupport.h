// Shared set-up of the frame tests: the plug-in's string table in this program (standing in for
// the plug-in's module), English texts, a drafting host of kind 1 without special modes.
#pragma once

#include "TabulonModule.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <afx.h>

#include <string>
#include <vector>

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  static std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      lines.push_back(kytyp::FormatHostCall(call));
    return lines;
  }
  // The host's log lines, but for the line of a new style that finds no stored style of its
  // type (the style storage is empty in these tests; its own tests check that line).
  static std::vector<std::u16string> LogLines() {
    std::vector<std::u16string> lines;
    for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
      if (message.kind == "log" && message.text != u"Error! Specification style doesn't contain stream data.")
        lines.push_back(message.text);
    return lines;
  }
};
