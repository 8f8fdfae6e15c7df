// The route services: a command's route stored in a new route entity, the route display
// settings reloaded from the host, the free part file name, and the dialogs' drawing helpers.

#include "RouteCommandsTestUtil.h"

#include "PipeSettings.h"
#include "RouteTools/RouteServices.h"
#include "kyrCmdPipingTestAccess.h"

#include <KYRPropNames.h>
#include <KyTypHostParts.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace routeservices {

using namespace routecmdtest;

class RouteServicesTest : public CommandsHost {};

// ---- SaveRouteToEntity ----

TEST_F(RouteServicesTest, SaveStoresTheWritersBytesTheNameAndShowsTheEntity) {
  // The sketch added to the assembly has the id that SteelPipeline writes into the route's header;
  // the setSketchShown check at the end depends on the two being the same.
  kytyp::Set3dSiteAvailable(true);
  ASSERT_TRUE(kytyp::AddAssemblySketch(SketchId()));
  std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
  BuildLBL(TestFields(command).m_routeManager);
  SteelPipeline(TestFields(command).m_routeManager);
  // What the writers make of the same route, by a manager of its own.
  KyRouteManager reference;
  // The reference manager gets the same two build calls as the command's manager, so its five
  // chunks must equal the stored ones byte for byte.
  BuildLBL(reference);
  SteelPipeline(reference);
  kyrGeomEntArray shown;
  const std::vector<std::vector<BYTE>> expected = ChunksOf(reference, &shown);
  // Host calls made while the routes were built are dropped here, so the counts of one below
  // belong to the save alone.
  kytyp::ClearHostCalls();

  ASSERT_EQ(SaveRouteToEntity(command.get()), S_OK);
  ASSERT_TRUE(TestFields(command).m_pRouteEntity);
  const kyrWorkID id = static_cast<IKyRouteEntity*>(TestFields(command).m_pRouteEntity)->getWorkId();
  ASSERT_FALSE(kyrIsNullWorkID(id)) << "committed into the active document";
  EXPECT_EQ(StoredChunks(id), expected);
  IKyRouteEntity* entity = TestFields(command).m_pRouteEntity;
  KYRVariant name;
  ASSERT_EQ(entity->GetProperty(kyrPropName, name), S_OK);
  EXPECT_EQ(std::u16string(name.ToString()), u"Steel tube");
  EXPECT_EQ(entity->getDisplayedGeometry().GetSize(), 3);
  const auto display = kytyp::EntityDisplayState(entity);
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(display->factor, 1.0);
  EXPECT_EQ(display->redraws, 1);

  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  const auto updated = CallsNamed(calls, "IKyObjManager::updateObject");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0].args[1], kytyp::ArgHex(0));
  const auto shownSketch = CallsNamed(calls, "IKy3dAssembly::setSketchShown");
  ASSERT_EQ(shownSketch.size(), 1u);
  EXPECT_EQ(shownSketch[0].args[0], kytyp::ArgGuid(SketchId().id));
  EXPECT_EQ(shownSketch[0].args[1], kytyp::ArgInt(1));
}

// SteelPipeline is left out on purpose: it is the step that puts SketchId() into the header, and
// with no sketch named there the save has nothing to show.
TEST_F(RouteServicesTest, SaveWithoutASketchShowsNone) {
  std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
  BuildL(TestFields(command).m_routeManager);
  ASSERT_EQ(SaveRouteToEntity(command.get()), S_OK);
  EXPECT_TRUE(CallsNamed(kytyp::TakeHostCalls(), "IKy3dAssembly::setSketchShown").empty());
}

TEST_F(RouteServicesTest, SaveFailuresAreTracedAndAnsweredTheEntityKept) {
  EXPECT_EQ(SaveRouteToEntity(nullptr), E_FAIL);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));

  // The second stream of the five cannot be made.
  std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
  BuildL(TestFields(command).m_routeManager);
  // The entity's own five streams come first; the save's first stream then fails.
  kytyp::StreamFailFromCreation(2);
  const HRESULT hr = SaveRouteToEntity(command.get());
  // The stream failure is switched off right after the call, so that it cannot reach the checks
  // and the third case below.
  kytyp::StreamFailFromCreation(0);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
  EXPECT_TRUE(TestFields(command).m_pRouteEntity) << "the new entity stays in the command's holder";
  // The save stops before it updates the object in the document, so a partly filled entity is not
  // reported as changed.
  EXPECT_TRUE(CallsNamed(kytyp::TakeHostCalls(), "IKyObjManager::updateObject").empty());

  // No route entity class: nothing to hold.
  kytyp::ResetHost();
  // The reset drops the class registration made in SetUp, and a new document does not bring it
  // back. The command still holds the entity of the failed save above, so the empty holder below
  // also shows that an old entity is not kept when no new one can be made.
  kytyp::NewDocument(u"Model");
  EXPECT_EQ(SaveRouteToEntity(command.get()), E_FAIL);
  EXPECT_FALSE(TestFields(command).m_pRouteEntity);
}

// The failure is armed before the save runs, and the redraw's result must come back as the save's
// own result.
TEST_F(RouteServicesTest, SaveAnswersAFailingRedraw) {
  kytyp::FailCall("IKyGraphicsObject::redraw", 1, E_FAIL);
  std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
  BuildL(TestFields(command).m_routeManager);
  EXPECT_EQ(SaveRouteToEntity(command.get()), E_FAIL);
}

// ---- ReloadRouteSettings ----

TEST_F(RouteServicesTest, ReloadCountsOnlyTheTwelveDisplaySettings) {
  // A reference to the global settings, so each reload is seen through it without fetching them
  // again.
  PipeDisplaySettingsData& s = PipeDisplaySettings;
  ASSERT_FALSE(ReloadRouteSettings()) << "nothing differs from the defaults yet";

  ASSERT_EQ(kytyp::SetHostParam(PIPEPRM_ROUTE_FLAG8_COLOR, KYRVariant(0x123456)), S_OK);
  EXPECT_TRUE(ReloadRouteSettings());
  EXPECT_EQ(s.routeFlag8Color, 0x123456);
  EXPECT_FALSE(ReloadRouteSettings()) << "read again, it is the same";

  // The step and the switch are read into the settings like the rest, as the two values below
  // show, but a change in them alone does not make the answer true.
  ASSERT_EQ(kytyp::SetHostParam(PIPEPRM_ROUTING_STEP, KYRVariant(7.5)), S_OK);
  ASSERT_EQ(kytyp::SetHostParam(PIPEPRM_ROUTING_SWITCH, KYRVariant(true)), S_OK);
  EXPECT_FALSE(ReloadRouteSettings());
  EXPECT_EQ(s.routingStep, 7.5);
  EXPECT_TRUE(s.routingSwitch);
}

// A text cannot be read as a colour, so the old colour stays. The new text height, set for the
// same reload, shows that one unreadable value does not stop the others, and it alone accounts for
// the true answer.
TEST_F(RouteServicesTest, ReloadKeepsAValueItCannotRead) {
  PipeDisplaySettingsData& s = PipeDisplaySettings;
  KYRVariant text;
  text.SetString(u"red");
  ASSERT_EQ(kytyp::SetHostParam(PIPEPRM_ROUTE_COLOR, text), S_OK);
  ASSERT_EQ(kytyp::SetHostParam(PIPEPRM_ROUTE_TEXT_HEIGHT, KYRVariant(40)), S_OK);
  const int before = s.routeColor;
  EXPECT_TRUE(ReloadRouteSettings());
  EXPECT_EQ(s.routeColor, before);
  EXPECT_EQ(s.routeTextHeight, 40);
}

// ---- MakeUniquePartFileName ----

class PartFileNameTest : public RouteServicesTest {
protected:
  // The base SetUp must come first, since it makes the document whose path is set here. The
  // process id in the folder's name keeps parallel runs apart, and the removal clears what an
  // earlier run with the same id left.
  void SetUp() override {
    RouteServicesTest::SetUp();
    m_folder = std::filesystem::temp_directory_path() /
               ("kyroute-parts-" + std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    const std::string doc = (m_folder / "Plant.kyd").string();
    ASSERT_TRUE(kytyp::SetDocumentPath(m_document, std::u16string(doc.begin(), doc.end())));
    KYRVariant parts;
    parts.SetString(u"Parts");
    // This parameter gives the name of the part folder, which is looked for beside the document:
    // here Parts next to Plant.kyd.
    ASSERT_EQ(kytyp::SetHostParam(22608, parts), S_OK);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    RouteServicesTest::TearDown();
  }
  // A file takes its number just by existing, so the content is arbitrary. The folder is made on
  // demand, and a test that touches nothing starts without it.
  void Touch(const std::string& name) {
    std::filesystem::create_directories(m_folder / "Parts");
    std::ofstream(m_folder / "Parts" / name) << "x";
  }
  std::filesystem::path m_folder;
};

// With 001, 002 and 004 taken, the answer is the gap at 003, not 005 after the highest. The name
// comes back without its folder and replaces the old text.
TEST_F(PartFileNameTest, TheFirstFreeNumberIsChosenWithoutTheFolder) {
  Touch("Tube_001.ipt");
  Touch("Tube_002.ipt");
  Touch("Tube_004.ipt");
  KyrStringW name(u"old");
  ASSERT_TRUE(MakeUniquePartFileName(u"Tube", u"ipt", name));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), u"Tube_003.ipt");
  // Another base has its own numbers; the folder was made when missing.
  std::filesystem::remove_all(m_folder / "Parts");
  ASSERT_TRUE(MakeUniquePartFileName(u"Bend", u"ipt", name));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), u"Bend_001.ipt");
  EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Parts"));
}

// The number has three digits, so 999 is the last one tried. When all are taken the name is
// emptied, and the caller is not left with the old one.
TEST_F(PartFileNameTest, AllNumbersTakenIsFalse) {
  for (int i = 1; i <= 999; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "Tube_%03d.ipt", i);
    Touch(file);
  }
  KyrStringW name(u"old");
  EXPECT_FALSE(MakeUniquePartFileName(u"Tube", u"ipt", name));
  EXPECT_TRUE(name.IsEmpty());
}

// An empty path stands for a document that was never saved; the reset then takes away the document
// itself. MonitorTraces removes the records it reads, so the second trace check cannot be met by
// the first failure.
TEST_F(PartFileNameTest, NoDocumentOrNoStoredPathIsFalse) {
  KyrStringW name;
  ASSERT_TRUE(kytyp::SetDocumentPath(m_document, u""));
  EXPECT_FALSE(MakeUniquePartFileName(u"Tube", u"ipt", name));
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
  kytyp::ResetHost();
  EXPECT_FALSE(MakeUniquePartFileName(u"Tube", u"ipt", name));
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
}

// A part folder name from the settings may not lead out of the document's folder.
TEST_F(PartFileNameTest, RefusedFolderNamesCreateNothing) {
  // The list covers the empty name, both dot names, a step upwards, either separator, a drive
  // prefix and an absolute path. Only a plain single folder name is left to pass.
  const char16_t* refused[] = {u"", u".", u"..", u"../elsewhere", u"a/b", u"a\\b", u"C:parts", u"/tmp"};
  for (const char16_t* folder : refused) {
    KYRVariant value;
    value.SetString(folder);
    ASSERT_EQ(kytyp::SetHostParam(22608, value), S_OK);
    KyrStringW name;
    EXPECT_FALSE(MakeUniquePartFileName(u"Tube", u"ipt", name))
        << std::string(folder, folder + std::char_traits<char16_t>::length(folder));
    EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
  }
  // The document's path was only set and its file never written, so the count must be zero: not
  // even a part folder was made.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 0);
  EXPECT_FALSE(std::filesystem::exists(m_folder.parent_path() / "elsewhere"));
}

// ---- The drawing helpers ----

class DrawingTest : public RouteServicesTest {
protected:
  void SetUp() override {
    RouteServicesTest::SetUp();
    m_window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_dc = GetDC(m_window);
  }
  // The device context is released while its window still exists, and both go before the base
  // TearDown resets the host.
  void TearDown() override {
    ReleaseDC(m_window, m_dc);
    DestroyWindow(m_window);
    RouteServicesTest::TearDown();
  }
  HWND m_window = nullptr;
  HDC m_dc = nullptr;
};

// Narrowing character by character is enough here, as the paint records compared are plain ASCII.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(DrawingTest, TheOutlineRunsClockwiseAndTheOldPenComesBack) {
  const HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // SelectObject answers the object it replaces, so putting in a stock pen and taking it out again
  // is a way to learn the current pen.
  const HGDIOBJ before = SelectObject(m_dc, GetStockObject(BLACK_PEN));
  SelectObject(m_dc, before);
  const RECT rect = {10, 20, 110, 70};
  EXPECT_EQ(DrawRectangleOutline(m_dc, rect, pen), 0);
  const std::vector<std::u16string> lines = kywin::LastPaint(m_window);
  ASSERT_EQ(lines.size(), 4u);
  const std::string ends[] = {"line 10,20 110,20", "line 110,20 110,70", "line 110,70 10,70", "line 10,70 10,20"};
  // A search from the end limited to position 0 is a prefix test. Only the coordinates are
  // compared here; the pen follows them as the record's last word.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Narrow(lines[i]).rfind(ends[i], 0), 0u) << Narrow(lines[i]);
  EXPECT_EQ(lines[0].substr(lines[0].rfind(u' ') + 1), lines[3].substr(lines[3].rfind(u' ') + 1)) << "one pen";
  // The answer is the pen that was selected until now, so it equals the old pen only if the helper
  // put it back.
  EXPECT_EQ(SelectObject(m_dc, before), before) << "the old pen is selected again";
  DeleteObject(pen);
}

TEST_F(DrawingTest, TheFramesEdgesSwapWithTheSunkenFlagAndNoPenStaysAlive) {
  // The count is taken before any drawing, so a pen left over from either pass would raise it.
  const int alive = kywin::Live().gdiObjects;
  const RECT rect = {0, 0, 50, 30};
  std::vector<std::u16string> drawn[2];
  for (int sunken = 0; sunken < 2; ++sunken) {
    GetDC(m_window); // starts a new paint record
    EXPECT_EQ(DrawPreviewFrame(m_dc, sunken, rect), 0);
    drawn[sunken] = kywin::LastPaint(m_window);
    EXPECT_EQ(kywin::Live().gdiObjects, alive) << "both pens deleted";
  }
  for (const auto& lines : drawn) {
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Narrow(lines[0]).rfind("line 1,29 1,1", 0), 0u) << Narrow(lines[0]);
    EXPECT_EQ(Narrow(lines[1]).rfind("line 1,1 49,1", 0), 0u);
    EXPECT_EQ(Narrow(lines[2]).rfind("line 49,1 49,29", 0), 0u);
    EXPECT_EQ(Narrow(lines[3]).rfind("line 49,29 1,29", 0), 0u);
  }
  auto pen = [](const std::u16string& line) { return line.substr(line.rfind(u' ') + 1); };
  // Raised: left and top in the highlight; sunken: in the shadow; the other pair swaps.
  EXPECT_EQ(pen(drawn[0][0]), pen(drawn[1][2]));
  EXPECT_EQ(pen(drawn[0][2]), pen(drawn[1][0]));
  // Without this check the two equalities above would also hold for a frame drawn in a single
  // colour.
  EXPECT_NE(pen(drawn[0][0]), pen(drawn[0][2]));
}

// A window that answers LVM_GETSUBITEMRECT as a list view would and keeps what it was asked.
struct CellAsk {
  WPARAM item = 0;
  // Minus one is neither LVIR_BOUNDS nor LVIR_LABEL, so a case fails if the message never arrives.
  LONG code = -1;
  LONG subItem = -1;
  LRESULT answer = TRUE;
};
// A window procedure gets no pointer to the test, so the question and the prepared answer pass
// through this global.
CellAsk gCellAsk;

LRESULT CALLBACK CellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LVM_GETSUBITEMRECT) {
    // The rectangle carries the question in as well as the answer out: on entry left holds the
    // LVIR code and top the sub-item. Both must be read before anything is written to it.
    RECT* rect = reinterpret_cast<RECT*>(lParam);
    gCellAsk.item = wParam;
    gCellAsk.code = rect->left;
    gCellAsk.subItem = rect->top;
    return gCellAsk.answer;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(DrawingTest, TheCellRectangleAsksLabelForIndexZeroElseBounds) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = CellProc;
  cls.lpszClassName = u"KyCellProbe";
  RegisterClassW(&cls);
  const HWND list = CreateWindowExW(0, u"KyCellProbe", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  const struct {
    int first, second;
    WPARAM item;
    LONG code;
  } cases[] = {{0, 0, 0, LVIR_LABEL}, {0, 4, 0, LVIR_LABEL}, {2, 3, 2, LVIR_BOUNDS}, {7, 0, 7, LVIR_BOUNDS}};
  for (const auto& c : cases) {
    // Each case starts from the defaults, so what the previous one recorded cannot make it pass.
    gCellAsk = CellAsk();
    RECT rect{};
    EXPECT_TRUE(GetListCellRect(list, c.first, c.second, rect));
    EXPECT_EQ(gCellAsk.item, c.item);
    EXPECT_EQ(gCellAsk.code, c.code);
    EXPECT_EQ(gCellAsk.subItem, c.second);
  }
  // The window's refusal must reach the caller as false.
  gCellAsk.answer = FALSE;
  RECT rect{};
  EXPECT_FALSE(GetListCellRect(list, 1, 1, rect));
  DestroyWindow(list);
}

} // namespace routeservices
