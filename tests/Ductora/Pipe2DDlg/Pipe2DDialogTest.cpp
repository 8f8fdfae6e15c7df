// Dialog 1090 as the user works it, its window made in process: the controls of each
// segment, the numbering, Enter in the number edits (the minimum applied, commas read,
// refusals), the undo tool, Enter and Escape outside them, and the main bar's commands.

#include "Pipe2DDialogTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"

namespace {

using namespace p2dtest;

class Pipe2DDialog : public Pipe2DDialogHost {
protected:
  bool AlignToolsOn() const {
    for (int command : {ID_P2D_VERTICAL, ID_P2D_HORIZONTAL, ID_P2D_PERPENDICULAR, ID_P2D_PARALLEL, ID_P2D_DISTANCE})
      if (ToolEnabled(dialog->m_alignBar, command))
        return true;
    return Enabled(IDC_P2D_FIX_BEGIN) || Enabled(IDC_P2D_FIX_END);
  }
  static std::u16string IdText(const kyrWorkID& id) { return kytyp::ArgGuid(id.id); }
};

TEST_F(Pipe2DDialog, SegmentsOfF) {
  Open(PlanF(), true);
  EXPECT_EQ(dialog->m_segment, 0);
  EXPECT_EQ(TextOf(IDC_P2D_NUMBER), u"0");
  EXPECT_EQ(TextOf(IDC_P2D_LENGTH), u"100.000");
  EXPECT_TRUE(Enabled(IDC_P2D_LENGTH));
  EXPECT_EQ(TextOf(IDC_P2D_RADIUS), u"");
  EXPECT_FALSE(Enabled(IDC_P2D_RADIUS));
  EXPECT_FALSE(AlignToolsOn());
  EXPECT_EQ(tools->m_selFirst, 0);

  Command(ID_P2D_NEXT);
  EXPECT_EQ(dialog->m_segment, 1);
  EXPECT_EQ(TextOf(IDC_P2D_RADIUS), u"40.000");
  EXPECT_TRUE(Enabled(IDC_P2D_RADIUS));
  EXPECT_EQ(TextOf(IDC_P2D_LENGTH), u"");
  EXPECT_FALSE(Enabled(IDC_P2D_LENGTH));
  EXPECT_FALSE(AlignToolsOn());
  EXPECT_EQ(tools->m_selFirst, 1);

  Command(ID_P2D_NEXT);
  EXPECT_EQ(TextOf(IDC_P2D_LENGTH), u"150.000");
  EXPECT_FALSE(AlignToolsOn());
  // The numbering wraps both ways; a number past the end shows segment 0.
  Command(ID_P2D_NEXT);
  EXPECT_EQ(dialog->m_segment, 0);
  EXPECT_EQ(TextOf(IDC_P2D_NUMBER), u"0");
  Command(ID_P2D_PREVIOUS);
  EXPECT_EQ(dialog->m_segment, 2);
  EXPECT_EQ(TextOf(IDC_P2D_NUMBER), u"2");
  SetText(IDC_P2D_NUMBER, u"9");
  EXPECT_EQ(dialog->m_segment, 0);
  EXPECT_EQ(TextOf(IDC_P2D_NUMBER), u"0");
  // Empty text changes nothing.
  Command(ID_P2D_NEXT);
  SetText(IDC_P2D_NUMBER, u"");
  EXPECT_EQ(dialog->m_segment, 1);
}

TEST_F(Pipe2DDialog, OpeningState) {
  Open(PlanS());
  const kyrWorkID other = AddPart(InternalConePipe(20, 2));
  Links(id, {kyrWorkID(), other});
  ASSERT_TRUE(dialog->Create(IDD_PIPE2D_MODIFY, nullptr));
  CString caption;
  dialog->GetWindowText(caption);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(caption)), u"Edit Pipe");
  EXPECT_FALSE(ToolEnabled(dialog->m_mainBar, ID_P2D_EXTEND));
  EXPECT_TRUE(ToolEnabled(dialog->m_mainBar, ID_P2D_COPY));
  EXPECT_FALSE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
  EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_P2D_FIX_BEGIN), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_P2D_FIX_END), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(GetToolbarButtonCount(dialog->m_alignBar), 7);
  EXPECT_EQ(GetToolbarButtonCount(dialog->m_mainBar), 5);
  // Segment 2 of S is an inner straight: the alignment tools come on.
  SetText(IDC_P2D_NUMBER, u"2");
  EXPECT_TRUE(ToolEnabled(dialog->m_alignBar, ID_P2D_VERTICAL));
  EXPECT_TRUE(Enabled(IDC_P2D_FIX_END));
  // The host's main window stays usable for picks.
  EXPECT_TRUE(::IsWindowEnabled(gpKyContext->getMainWindow()));
}

// Enter in the length or radius edit applies the value, raised to the pipe's minimum as the dialog
// always did, or leaves the path as it was; what is not applied as typed is said in a box that
// names the value and why, and a value not applied at all counts the run's edit as dropped (before,
// each of these changed or kept the path without a word).
TEST_F(Pipe2DDialog, EnterInTheNumberEdits) {
  const std::u16string notFitted = u"is not applied to segment 0: the bends and straights beside it cannot be refitted "
                                   u"to it.";
  struct Case {
    const char* name;
    int edit;
    int segment;
    const char16_t* typed;
    std::vector<Plan> rows;     // rows 1 and 2; empty: F unchanged
    const char16_t* shown = {}; // when given, the edit's text after Enter
    std::u16string box = {};    // the box, quoted as the host records it; empty: none
    bool dropped = false;
  } cases[] = {
      {"length 80", IDC_P2D_LENGTH, 0, u"80", {{80, 0, kT, 80, 70}, {150, 70}}},
      {"length 30 raised to 40",
       IDC_P2D_LENGTH,
       0,
       u"30",
       {{40, 0, kT, 40, 110}, {150, 110}},
       {},
       u"\"The length 30 is below the shortest straight of this pipe, 40: segment 0 is made 40 long.\""},
      {"comma as separator", IDC_P2D_LENGTH, 0, u"40,5", {{40.5, 0, kT, 40.5, 109.5}, {150, 109.5}}},
      {"length 120 would leave radius 30",
       IDC_P2D_LENGTH,
       0,
       u"120",
       {},
       {},
       u"\"The length 120 " + notFitted + u"\"",
       true},
      {"not a number",
       IDC_P2D_LENGTH,
       0,
       u"abc",
       {},
       u"abc",
       u"\"The length \\\"abc\\\" is no number: segment 0 keeps its length.\"",
       true},
      {"not finite",
       IDC_P2D_LENGTH,
       0,
       u"inf",
       {},
       {},
       u"\"The length \\\"inf\\\" is no number: segment 0 keeps its length.\"",
       true},
      // A number beyond a double reads as infinite: no number, its text left as typed, as any
      // other text the dialog cannot read (an infinite length refused later would show the old one).
      {"a length beyond a double",
       IDC_P2D_LENGTH,
       0,
       u"1e999",
       {},
       u"1e999",
       u"\"The length \\\"1e999\\\" is no number: segment 0 keeps its length.\"",
       true},
      {"a radius beyond a double",
       IDC_P2D_RADIUS,
       1,
       u"1e999",
       {},
       u"1e999",
       u"\"The bend radius \\\"1e999\\\" is no number: segment 1 keeps its radius.\"",
       true},
      {"the whole text is read", IDC_P2D_LENGTH, 0, u"60.0000000001", {{60, 0, kT, 60, 90}, {150, 90}}},
      // Read as the command's prompts read a typed value: a hexadecimal text is no number (0x50 and
      // 0x3C were taken as 80 and 60), whatever white space comes before it.
      {"hexadecimal length",
       IDC_P2D_LENGTH,
       0,
       u"0x50",
       {},
       {},
       u"\"The length \\\"0x50\\\" is no number: segment 0 keeps its length.\"",
       true},
      {"hexadecimal length after a vertical tab",
       IDC_P2D_LENGTH,
       0,
       u"\v0x50",
       {},
       {},
       u"\"The length \\\"\v0x50\\\" is no number: segment 0 keeps its length.\"",
       true},
      {"hexadecimal radius",
       IDC_P2D_RADIUS,
       1,
       u"0x3C",
       {},
       {},
       u"\"The bend radius \\\"0x3C\\\" is no number: segment 1 keeps its radius.\"",
       true},
      {"radius 60", IDC_P2D_RADIUS, 1, u"60", {{80, 0, kT, 80, 70}, {150, 70}}},
      {"radius 100", IDC_P2D_RADIUS, 1, u"100", {{40, 0, kT, 40, 110}, {150, 110}}},
      {"radius 101 leaves 39 of straight",
       IDC_P2D_RADIUS,
       1,
       u"101",
       {},
       {},
       u"\"The bend radius 101 is not applied to segment 1: the bend of that radius does not fit between its "
       u"straights.\"",
       true},
      // The inner minimum is 40 (the axis radius 50 less Dn/2): the bend keeps the radius it has.
      {"radius 30 raised to the minimum",
       IDC_P2D_RADIUS,
       1,
       u"30",
       {},
       {},
       u"\"The bend radius 30 is below the smallest of this pipe, 40: segment 1 is bent with 40.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(PlanF(), true);
    KyrStringW number;
    number.Format(u"%d", c.segment);
    SetText(IDC_P2D_NUMBER, number);
    SetToolbarButtonEnabled(dialog->m_alignBar, ID_P2D_UNDO, true);
    SetText(c.edit, c.typed);
    kytyp::ClearHostCalls();
    EXPECT_TRUE(Key(c.edit, VK_RETURN));
    ExpectRows(Rows(), c.rows.empty() ? std::vector<Plan>{PlanF()[1], PlanF()[2]} : c.rows);
    if (c.shown) {
      EXPECT_EQ(TextOf(c.edit), c.shown);
    }
    EXPECT_EQ(Shown(), c.box.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.box});
    EXPECT_EQ(dialog->m_editDropped, c.dropped);
    EXPECT_FALSE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
    // Nothing written and the dialog still open.
    EXPECT_TRUE(Bytes(id).empty());
    EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
    TearDown();
    SetUp();
  }
}

// A straight beside a sharp corner (a plan path whose bend row holds no bend, as the store keeps
// it): the refit round a new length of the first straight bends that corner, and the straight
// comes out 100 - 20 / sqrt 2 = 85.858 long, not 80; the box says what was made (before, nothing
// was said), and the value counts as applied.
TEST_F(Pipe2DDialog, ALengthTheRefitDoesNotKeepIsSaid) {
  Open({{0, 0}, {100, 0}, {150, 50}, {150, 200}}, true);
  SetText(IDC_P2D_NUMBER, u"0");
  SetText(IDC_P2D_LENGTH, u"80");
  kytyp::ClearHostCalls();
  EXPECT_TRUE(Key(IDC_P2D_LENGTH, VK_RETURN));
  ASSERT_EQ(Rows().size(), 4u);
  EXPECT_NEAR(Rows()[1].x, 100 - 20 / std::sqrt(2.0), 1e-9);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{u"\"The length 80 is not kept as typed: refitting the bends beside it "
                                                 u"made segment 0 85.858 long.\""});
  EXPECT_FALSE(dialog->m_editDropped);
}

// The refusals that lie in the pipe's shape, each with its reason and the path kept: the middle
// straight of a pipe with two bends (S: segment 2 keeps its length whatever is typed, -100 as
// much as 300), the one straight of a pipe whose end is connected to an existing object, and a
// straight whose new length puts the pipe beyond the drawing's reach.
TEST_F(Pipe2DDialog, LengthsTheShapeRefusesAreNamedWithTheirReason) {
  struct Case {
    const char* name;
    std::vector<Plan> plan;
    bool endConnected;
    int segment;
    const char16_t* typed;
    std::u16string box;
  } cases[] = {
      {"S, middle, 300", PlanS(), false, 2, u"300",
       u"\"The length 300 is not applied: segment 2, the straight between the two bends of this pipe, keeps its "
       u"length here; align it, or change the straights at the ends.\""},
      {"S, middle, -100 (raised to 40, then refused)", PlanS(), false, 2, u"-100",
       u"\"The length -100 is not applied: segment 2, the straight between the two bends of this pipe, keeps its "
       u"length here; align it, or change the straights at the ends.\""},
      {"one straight, end connected",
       {{0, 0}, {100, 0}},
       true,
       0,
       u"250",
       u"\"The length 250 is not applied: the pipe's end is connected to an object, so its one straight keeps its "
       u"length.\""},
      {"one straight, beyond the reach",
       {{0, 0}, {100, 0}},
       false,
       0,
       u"1e12",
       u"\"The length 1e+12 is not applied to segment 0: a point of the pipe would lie more than 100000000000 from "
       u"the origin on an axis.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.plan, true);
    if (c.endConnected)
      Links(id, {AddPart(InternalConePipe(20, 2)), AddPart(InternalConePipe(20, 2))});
    const std::vector<PathArcVertex> before = Rows();
    KyrStringW number;
    number.Format(u"%d", c.segment);
    SetText(IDC_P2D_NUMBER, number);
    SetText(IDC_P2D_LENGTH, c.typed);
    kytyp::ClearHostCalls();
    EXPECT_TRUE(Key(IDC_P2D_LENGTH, VK_RETURN));
    std::vector<Plan> kept;
    for (const PathArcVertex& r : before)
      kept.push_back({r.x, r.y, r.bulge, r.cx, r.cy});
    ExpectRows(Rows(), kept, 0);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{c.box});
    EXPECT_TRUE(dialog->m_editDropped);
    TearDown();
    SetUp();
  }
}

// A segment number typed beyond the last segment wraps to segment 0 (the dialog's numbering), and a
// box says so: the length typed next then goes to segment 0 knowingly (before, without a word). A
// text that is no number leaves the segment shown and says so. The previous and next tools step
// round the ends without a box.
TEST_F(Pipe2DDialog, ASegmentNumberThatIsNotShownAsTypedIsSaid) {
  Open(PlanS(), true);
  const struct {
    const char16_t* typed;
    int segment;
    std::vector<std::u16string> box;
  } cases[] = {
      {u"2", 2, {}},
      {u"99", 0, {u"\"There is no segment 99: the pipe has segments 0 to 4, and segment 0 is shown.\""}},
      {u"3", 3, {}},
      {u"-1", 3, {u"\"\\\"-1\\\" is no segment number: segment 3 stays shown.\""}},
      {u"5", 0, {u"\"There is no segment 5: the pipe has segments 0 to 4, and segment 0 is shown.\""}},
  };
  for (const auto& c : cases) {
    kytyp::ClearHostCalls();
    SetText(IDC_P2D_NUMBER, c.typed);
    EXPECT_EQ(dialog->m_segment, c.segment) << static_cast<int>(c.typed[0]);
    EXPECT_EQ(Shown(), c.box);
  }
  kytyp::ClearHostCalls();
  Command(ID_P2D_PREVIOUS);
  EXPECT_EQ(dialog->m_segment, 4);
  Command(ID_P2D_NEXT);
  EXPECT_EQ(dialog->m_segment, 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(TextOf(IDC_P2D_NUMBER), u"0");
}

TEST_F(Pipe2DDialog, LongTextIsReadWhole) {
  Open({{0, 0}, {100, 0}}, true);
  SetText(IDC_P2D_LENGTH, u"100000.125");
  EXPECT_TRUE(Key(IDC_P2D_LENGTH, VK_RETURN));
  EXPECT_DOUBLE_EQ(Rows()[1].x, 100000.125);
}

TEST_F(Pipe2DDialog, VerticalAndUndo) {
  Open(PlanS(), true);
  SetText(IDC_P2D_NUMBER, u"2");
  Command(ID_P2D_VERTICAL);
  ExpectRows(Rows(), {{100, 0, kT, 100, 50}, {150, 50}, {150, 150, -kT, 200, 150}, {200, 200}}, 1, 1e-6);
  EXPECT_TRUE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
  EXPECT_EQ(tools->m_selFirst, 2);
  Command(ID_P2D_UNDO);
  ExpectRows(Rows(), PlanS(), 0);
  EXPECT_FALSE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
  // A refused alignment restores at once and leaves undo off.
  Command(ID_P2D_HORIZONTAL);
  ExpectRows(Rows(), PlanS(), 0);
  EXPECT_FALSE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
  // Typing a length turns undo off.
  Command(ID_P2D_VERTICAL);
  ASSERT_TRUE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
  SetText(IDC_P2D_NUMBER, u"0");
  SetText(IDC_P2D_LENGTH, u"abc");
  Key(IDC_P2D_LENGTH, VK_RETURN);
  EXPECT_FALSE(ToolEnabled(dialog->m_alignBar, ID_P2D_UNDO));
}

TEST_F(Pipe2DDialog, AcceptWritesAVersion3Block) {
  Open(PlanF(), true);
  SetText(IDC_P2D_LENGTH, u"80");
  Key(IDC_P2D_LENGTH, VK_RETURN);
  // Enter on the segment number: the accept actions, the dialog stays.
  EXPECT_TRUE(Key(IDC_P2D_NUMBER, VK_RETURN));
  EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
  EXPECT_FALSE(Bytes(id).empty());
  EXPECT_EQ(tools->m_selFirst, -1);
  EXPECT_EQ(tools->m_dialogResult, 1);
  EXPECT_EQ(kytyp::HostObjectImage(id)->part->flags & KYPART_FLAG_CHANGED, KYPART_FLAG_CHANGED);
  MObjPtr<CManipulationTools> again = Ready(id);
  EXPECT_EQ(again->m_version, 3);
  ASSERT_EQ(again->LoadPath(), S_OK);
  ASSERT_EQ(again->m_arcVertices.GetSize(), 4);
  EXPECT_NEAR(again->m_arcVertices[1].x, 80, 1e-9);
  EXPECT_NEAR(again->m_arcVertices[1].radius, 70, 1e-9);
  // The end point and direction follow the last rows.
  EXPECT_NEAR(tools->m_endPoint.y, 200, 1e-9);
  EXPECT_NEAR(tools->m_endDir.y, -1, 1e-9);
}

TEST_F(Pipe2DDialog, CancelAfterEnterPutsTheOpeningBytesBack) {
  Open(PlanF());
  tools->m_arcVertices.RemoveAll();
  for (const Plan& p : PlanF())
    tools->m_arcVertices.Add(RowOf(p));
  ASSERT_EQ(tools->SavePath(3, 1), S_OK);
  const std::vector<BYTE> opening = Bytes(id);
  ASSERT_FALSE(opening.empty());
  tools->m_sections.RemoveAll();
  ASSERT_TRUE(dialog->Initialize(tools->m_startDir, false, false));
  ASSERT_TRUE(dialog->Create(IDD_PIPE2D_MODIFY, nullptr));
  SetText(IDC_P2D_LENGTH, u"80");
  Key(IDC_P2D_LENGTH, VK_RETURN);
  Key(IDC_P2D_NUMBER, VK_RETURN);
  ASSERT_NE(Bytes(id), opening);
  EXPECT_TRUE(Key(IDC_P2D_NUMBER, VK_ESCAPE));
  EXPECT_EQ(Bytes(id), opening);
  ExpectRows(Rows(), PlanF(), 0);
  EXPECT_EQ(tools->m_dialogResult, 2);
  EXPECT_EQ(tools->m_selFirst, -1);
}

TEST_F(Pipe2DDialog, MainBarCommands) {
  Open(PlanF(), true);
  const kyrWorkID a = AddPart(InternalConePipe(20, 2)), b = AddPart(InternalConePipe(20, 2));
  const kyrWorkID c = AddPart(InternalConePipe(20, 2)), e = AddPart(InternalConePipe(20, 2));
  const kyrWorkID f = AddPart(InternalConePipe(20, 2));
  const kyrWorkID d(GUID{0x3E1B1D00, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xAB}}); // not in the drawing
  Links(id, {a, b});
  dialog->m_startConnected = dialog->m_endConnected = 1;
  Edit(id, [&](kytyp::EntityImage& image) { image.part->linkRecords = {{1, a, c}, {2, d, b}, {3, id, e}}; });
  Edit(c, [&](kytyp::EntityImage& image) { image.part->linkRecords = {{0, f, a}}; });
  kytyp::ClearHostCalls();
  Command(ID_P2D_COPY);
  std::vector<kytyp::HostCall> calls;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyNativeGate::convertEntity")
      calls.push_back(call);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.at(0),
            u"[" + IdText(id) + u" " + IdText(c) + u" " + IdText(d) + u" " + IdText(e) + u" " + IdText(f) + u"]");
  EXPECT_EQ(calls[0].args.at(3), u"1");
  EXPECT_EQ(calls[0].args.at(5), u"0x10100");
  EXPECT_EQ(tools->m_selFirst, 0);

  kytyp::ClearHostCalls();
  Command(ID_P2D_HELP);
  bool helped = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    helped = helped || (call.call == "IKyContext::showHelp" && call.args.at(0) == u"\"KYR_HELP_PIPENT_DLG\"");
  EXPECT_TRUE(helped);

  Command(ID_P2D_EXTEND);
  EXPECT_EQ(tools->m_editMode, 2);
}

TEST_F(Pipe2DDialog, BaseParametersReloadTheStoredPath) {
  Open(PlanF());
  tools->m_arcVertices.RemoveAll();
  for (const Plan& p : PlanF())
    tools->m_arcVertices.Add(RowOf(p));
  ASSERT_EQ(tools->SavePath(3, 1), S_OK);
  ASSERT_TRUE(dialog->Initialize(tools->m_startDir, false, false));
  ASSERT_TRUE(dialog->Create(IDD_PIPE2D_MODIFY, nullptr));
  Command(ID_P2D_NEXT);
  kytyp::ClearHostCalls();
  Command(ID_P2D_BASE);
  bool fired = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    fired = fired || (call.call == "IKyPartObject::fireScriptEvent" && call.args.at(1) == u"\"OnScriptDialog\"" &&
                      call.args.at(2) == u"null" && call.args.at(3) == u"0x1FF");
  EXPECT_TRUE(fired);
  EXPECT_EQ(kytyp::HostObjectImage(id)->part->flags & KYPART_FLAG_CHANGED, KYPART_FLAG_CHANGED);
  EXPECT_EQ(tools->m_selFirst, 1);
  EXPECT_EQ(tools->m_selCount, 1);
  ExpectRows(Rows(), PlanF(), 0);
}

} // namespace

namespace {

using namespace p2dtest;

class Pipe2DAccept : public Pipe2DDialogHost {};

// A path that cannot be rebuilt (no rows at all) is not saved over the stored bytes, and the
// edit does not count as accepted.
TEST_F(Pipe2DAccept, NothingToSaveIsNoAcceptedEdit) {
  Open({});
  SetBytes(id, {1, 2, 3});
  dialog->AcceptActions();
  EXPECT_EQ(Bytes(id), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(tools->m_dialogResult, 2);
}

} // namespace

namespace {

using namespace p2dtest;

class Pipe2DUndo : public Pipe2DDialogHost {};

// Undo before any alignment (the command sent while the tool is still off) keeps the path.
TEST_F(Pipe2DUndo, NothingToUndoKeepsThePath) {
  Open(PlanF(), true);
  Command(ID_P2D_UNDO);
  ExpectRows(Rows(), PlanF(), 0);
}

} // namespace
