// The stand-in host for the kit tests: the pipe fixture of the engine tests, the seven kit
// templates as browser nodes of the host database, the parts of the document, the host
// calls of one operation and the traces of the debug monitor.
#pragma once

#include "DuctoraModule.h"
#include "MonitorWindow.h"
#include "PipeToolsTestUtil.h"

#include <KyTypHostParts.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kittest {

using namespace pipetest;

// The kit templates by their ids in the host database, each with a name that tells which
// one a part was made from, and the size the parts take over.
struct KitTemplate {
  ULONGLONG id;
  const char16_t* name;
};
inline constexpr KitTemplate kTemplates[7] = {
    {0x48B2D96B9840AFC7, u"Nipple 16040"}, {0x4CA4A2252B3ED749, u"Nipple 16042"}, {0x4421F95F27A1D1FA, u"Nipple 16041"},
    {0x573B92FDCF07DA68, u"Nipple 16043"}, {0x527497AEF5F5F134, u"Ring 16048"},   {0x4A5C0EEE1ECF8698, u"Nut 16046"},
    {0x49870256E4C380EB, u"Nut 16047"},
};

inline std::vector<std::string> Traces() {
  std::vector<std::string> texts;
  for (const ReceivedRecord& r : monitor::Take())
    texts.emplace_back(r.text.begin(), r.text.end());
  return texts;
}
inline bool Traced(const std::vector<std::string>& traces, const std::string& text) {
  return std::any_of(traces.begin(), traces.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// As the pipe host sets up and tears down, but the windows stay: the debug monitor is one
// of them, and the trace clients keep the window they found first.
class KitHost : public PipeHost {
protected:
  void SetUp() override {
    if (!monitor::Running())
      monitor::Start();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::NewDocument(u"pipes");
    savedModule = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    monitor::Take();
  }
  // A new host with an empty document, for the next case of a table.
  static void Fresh() {
    kytyp::ResetHost();
    InitPipeSettings();
    kytyp::NewDocument(u"pipes");
    monitor::Take();
  }
  void TearDown() override {
    ModuleInstance = savedModule;
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    kywin::TakeLeftoverUi();
  }

  // The templates, all but the one left out (-1: none).
  static void AddTemplates(int leftOut = -1) {
    for (int i = 0; i < 7; ++i)
      if (i != leftOut)
        kytyp::AddBrowserNode(kTemplates[i].name, kytyp::DbIdFromBits(kTemplates[i].id),
                              {Text(u"strTheName", kTemplates[i].name), Num(u"rDn", 20)});
  }
  // The ids of the document's objects, in the document's order.
  static std::vector<kyrWorkID> Objects() {
    const kytyp::DocumentImage image = Document();
    std::vector<kyrWorkID> ids;
    for (const kytyp::EntityImage& e : image.entities)
      ids.push_back(e.id);
    return ids;
  }
  static kytyp::DocumentImage Document() {
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return image;
  }
  // The name a part took from its template ("" for none).
  static std::u16string NameOf(const kyrWorkID& id) {
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
    if (!image)
      return u"";
    for (const kytyp::ParamImage& p : image->params)
      if (p.name == u"strTheName")
        return p.text;
    return u"";
  }
  // The recorded calls of one operation, since the last clear.
  static std::vector<kytyp::HostCall> CallsOf(const std::string& operation) {
    std::vector<kytyp::HostCall> found;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == operation)
        found.push_back(call);
    return found;
  }
  static std::u16string IdText(const kyrWorkID& id) {
    // The id as the host records it (braced GUID).
    return kytyp::ArgGuid(id.id);
  }

  HINSTANCE savedModule = nullptr;
};

} // namespace kittest
