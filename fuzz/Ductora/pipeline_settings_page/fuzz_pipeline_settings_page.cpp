// The input drives the route wizard's pipeline settings page on a weld pipeline with three
// tube references: one whose tube type lists sizes, one whose type lists none and one that is
// no tube type. Each step is a byte (its value modulo 6) and what it reads: a value cell
// clicked and a menu entry chosen (or none), a value cell clicked and the bytes' own text typed
// and ended by Enter, Escape or a click elsewhere, a tube's icon or label clicked, a pipeline
// type chosen, or a reference erased (Yes or No) or added (nothing chosen). After every step
// each stored size is finite, at most one tube is the route's, and a typed size that was
// stored is at least its bound (a maximal length may be lowered to the tube type's "Lmax"
// instead); after the last one nothing is left.

#include "../../FuzzBytes.h"
#include "PipeSettings.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipeline_settings_page {

namespace {

using kyfuzz::Check;

constexpr double kTolerance = 1e-5;

void Ui(const std::string& line) {
  const kywin::UiParse p = kywin::ParseUi(line);
  Check(p.action.has_value());
  kywin::QueueUi(*p.action);
}

DbId Key(int n) { return DbId(static_cast<double>(0x101 + n)); }

EntityParam Param(const char16_t* name, double value) {
  EntityParam p;
  p.SetName(name);
  p.SetDouble(value);
  return p;
}

PipelineSettings Pipeline(int type) {
  PipelineSettings s;
  s.m_nPipelineType = type;
  s.m_dDiameter = 57;
  s.m_dWall = 3;
  s.m_dMinBendRadius = 60;
  s.m_dMinStraight = 40;
  s.m_dMinPipeLength = 100;
  s.m_dMaxPipeLength = 6000;
  s.m_dwParamFlags = 0x3FFFF;
  FittingCategory tubes;
  tubes.m_nId = 1;
  for (int i = 0; i < 3; ++i) {
    FittingEntry entry;
    entry.m_strName = i == 0 ? u"Listed" : i == 1 ? u"Unlisted" : u"Rod";
    entry.m_nCategory = 1;
    entry.m_idReference = Key(i);
    entry.m_nState = i == 0 ? 1 : 0;
    tubes.m_entries.Add(entry);
  }
  s.m_categories.Add(tubes);
  return s;
}

bool Finite(const PipelineSettings& s) {
  return std::isfinite(s.m_dDiameter) && std::isfinite(s.m_dWall) && std::isfinite(s.m_dMinBendRadius) &&
         std::isfinite(s.m_dMinStraight) && std::isfinite(s.m_dMinPipeLength) && std::isfinite(s.m_dMaxPipeLength) &&
         std::isfinite(s.m_referencePipe.m_dPassage);
}

void CheckState(kyrCmdPiping& c) {
  const PipelineSettings& s = TestFields(c).m_routeManager.GetPipelineSettings();
  Check(Finite(s));
  for (int k = 0; k < s.m_categories.GetSize(); ++k) {
    int chosen = 0;
    for (int e = 0; s.m_categories[k].m_nId == 1 && e < s.m_categories[k].m_entries.GetSize(); ++e)
      chosen += s.m_categories[k].m_entries[e].m_nState == 1 ? 1 : 0;
    Check(chosen <= 1);
  }
}

// The row of the value with that bit, or -1.
int Row(HWND list, DWORD bit) {
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    LVITEMW read{};
    read.mask = LVIF_PARAM;
    read.iItem = r;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    if (static_cast<DWORD>(read.lParam) == bit)
      return r;
  }
  return -1;
}

// The "Lmax" of the tube type that lists its sizes; the other two have none.
constexpr double kListedLmax = 9000;

// Whether the tube type that lists its sizes is the route's tube.
bool ListedChosen(const PipelineSettings& s) {
  for (int k = 0; k < s.m_categories.GetSize(); ++k)
    for (int e = 0; s.m_categories[k].m_nId == 1 && e < s.m_categories[k].m_entries.GetSize(); ++e)
      if (s.m_categories[k].m_entries[e].m_nState == 1 && s.m_categories[k].m_entries[e].m_idReference == Key(0))
        return true;
  return false;
}

// A stored typed size keeps its bound against the sizes it had before, or is what the tube
// type's limits make of it.
void CheckBound(DWORD bit, const PipelineSettings& before, const PipelineSettings& after) {
  const auto atLeast = [](double value, double bound) { return value >= bound - kTolerance; };
  switch (bit) {
  case 0x1:
    if (after.m_dDiameter != before.m_dDiameter)
      Check(atLeast(after.m_dDiameter, 0.0003));
    break;
  case 0x2:
    if (after.m_dWall != before.m_dWall)
      Check(atLeast(after.m_dWall, 0.0001));
    break;
  case 0x4:
    if (after.m_dMinBendRadius != before.m_dMinBendRadius)
      Check(atLeast(after.m_dMinBendRadius, before.m_dDiameter));
    break;
  case 0x8:
    if (after.m_dMinStraight != before.m_dMinStraight)
      Check(atLeast(after.m_dMinStraight, 0.0001));
    break;
  case 0x10:
    if (after.m_dMinPipeLength != before.m_dMinPipeLength)
      Check(atLeast(after.m_dMinPipeLength, before.m_dDiameter) &&
            atLeast(after.m_dMinPipeLength, before.m_dMinStraight));
    break;
  case 0x20:
    // After the commit the page reads the route's tube type back, and its "Lmax" lowers the
    // maximal length to it: what is stored is then that Lmax, whatever was typed.
    if (after.m_dMaxPipeLength != before.m_dMaxPipeLength)
      Check((ListedChosen(after) && std::fabs(after.m_dMaxPipeLength - kListedLmax) <= 1e-4) ||
            (atLeast(after.m_dMaxPipeLength, before.m_dDiameter) &&
             atLeast(after.m_dMaxPipeLength, before.m_dMinPipeLength) &&
             atLeast(after.m_dMaxPipeLength, before.m_dMinStraight)));
    break;
  default: break;
  }
}

constexpr DWORD kBits[] = {0x10000, 0x40,    0x4000, 0x8000, 0x1,   0x2,   0x4,    0x8,   0x10,
                           0x20,    0x20000, 0x80,   0x100,  0x400, 0x800, 0x1000, 0x2000};
constexpr DWORD kTyped[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x10000};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipeline_settings_page, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    return true;
  }();
  (void)once;
  kywin::ResetWindows();
  kywin::ClearAnswers();
  const HWND main = kytyp::HostMainWindow();
  GetCommonImageList16x16();
  GetCommonImageListDisabled16x16();
  const kywin::LiveCounts before = kywin::Live();
  {
    kyrCmdPiping c;
    TestFields(c).m_pWizard = MakeRouteWizardDialog(c);
    auto& wizard = static_cast<RouteWizardDialog&>(*TestFields(c).m_pWizard);
    Check(c.InitGraphics() == S_OK);
    TestFields(c).m_routeManager.GetPipelineSettings() = Pipeline(4);
    TestFields(c).m_catalogue.Add(Pipeline(4));
    TestFields(c).m_catalogue.Add(Pipeline(9));
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
    // The first tube type lists its sizes; the second lists none; the third key is no tube type.
    TubeTypeInfo listed;
    listed.m_key = Key(0);
    for (const double d : {57.0, 76.0, 89.0}) {
      listed.m_diameters.Add(d);
      listed.m_walls.Add(d / 20.0);
      listed.m_passages.Add(d - 7.0);
    }
    for (const EntityParam& p :
         {Param(u"B", 57), Param(u"s", 3), Param(u"Passage", 50), Param(u"R_isg", 120), Param(u"Tube_Type", 1),
          Param(u"Tube_Series", 2), Param(u"l_min", 10), Param(u"Lmax", kListedLmax)})
      listed.m_params.Add(p);
    TestFields(c).m_tubeTypes.Add(listed);
    TubeTypeInfo unlisted;
    unlisted.m_key = Key(1);
    unlisted.m_params.Add(Param(u"B", 76));
    unlisted.m_params.Add(Param(u"s", 4));
    TestFields(c).m_tubeTypes.Add(unlisted);
    gpActiveRoutingCommand = &c;
    Check(wizard.CreateWizard(main, 1));
    PipelineSettingsPage& page = wizard.SettingsPage();
    Check(page.m_hWnd != nullptr);
    const HWND params = GetDlgItem(page.m_hWnd, IDC_PSP_PARAMS);
    CheckState(c);

    kyfuzz::Bytes in{data, size};
    for (int step = 0; step < 32 && in.at < in.size; ++step) {
      const PipelineSettings was = TestFields(c).m_routeManager.GetPipelineSettings();
      DWORD typedBit = 0;
      switch (in.Byte() % 6) {
      case 0: {
        const int row = Row(params, kBits[in.Byte() % (sizeof kBits / sizeof kBits[0])]);
        const uint8_t choice = in.Byte();
        if (row < 0)
          break;
        Ui("cell 1104/1244 " + std::to_string(row) + " 1");
        if (choice % 4 != 0)
          Ui("menu " + std::to_string(choice % 2 ? 1 + choice % 5 : 1000 + choice % 5));
        Ui("key escape"); // ends an in-place edit the click may have opened, unchanged
        break;
      }
      case 1: {
        typedBit = kTyped[in.Byte() % (sizeof kTyped / sizeof kTyped[0])];
        const int row = Row(params, typedBit);
        const size_t length = in.Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length && in.at < in.size; ++i) {
          const uint8_t b = in.Byte();
          text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '0' + b % 10;
        }
        const uint8_t end = in.Byte() % 3;
        if (row < 0)
          break;
        Ui("cell 1104/1244 " + std::to_string(row) + " 1");
        Ui("set focus " + text);
        Ui(end == 0 ? "key enter" : end == 1 ? "key escape" : "click 1104/1240");
        break;
      }
      case 2: Ui("icon 1104/1281 #" + std::to_string(in.Byte() % 4)); break;
      case 3: Ui("cell 1104/1281 " + std::to_string(in.Byte() % 4) + " 0"); break;
      case 4: Ui("select 1104/1240 #" + std::to_string(in.Byte() % 3)); break;
      default: {
        const uint8_t what = in.Byte();
        if (what % 2) {
          kywin::PushAnswer(kywin::AnswerKind::MessageBox, what % 4 == 1 ? IDYES : IDNO);
          Ui("click 1104/tb:1721");
        } else {
          Ui("click 1104/tb:1700"); // nothing chosen in the browser
        }
        break;
      }
      }
      kywin::PumpUi();
      kywin::TakeLeftoverUi();
      kywin::ClearAnswers();
      CheckState(c);
      if (typedBit)
        CheckBound(typedBit, was, TestFields(c).m_routeManager.GetPipelineSettings());
    }
    gpActiveRoutingCommand = nullptr;
    wizard.DestroyWizard();
  }
  kywin::ClearAnswers();
  kywin::TakeLeftoverUi();
  Check(kywin::Live() == before);
  return 0;
}

} // namespace fuzz_pipeline_settings_page
