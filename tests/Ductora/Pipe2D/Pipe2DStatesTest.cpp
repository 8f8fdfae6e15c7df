// The 2D pipe command's connection states (the fitting pick, the connect way, the way back
// to the prompt it came from), the connection direction prompt, the jig's drawing
// record and colour; and the series check of ExecuteCreatePipeDialog.
#include "Pipe2DTestUtil.h"

namespace {

using namespace pipe2dtest;

class Pipe2DConnect : public Pipe2D {
protected:
  // The module's graphics, as the module's start gives them.
  void SetUp() override {
    Pipe2D::SetUp();
    graphics.Attach(gpKyContext->getGraphics());
    ModuleGraphics = &graphics;
  }
  void TearDown() override {
    ModuleGraphics = nullptr;
    graphics.Release();
    Pipe2D::TearDown();
  }
  ModuleGraphicsHolder graphics;

  // An external-cone angle fitting whose second port is at (100, 0, 0) along +X.
  static kyrWorkID AddFitting() {
    const kyrWorkID id = AddPart({Text(u"strTheType", u"2Angle"), Text(u"strTheName", u"2ExtCone"),
                                  Text(u"strTheSubType", u"S"), WorkPoint(u"WP1", {0, 0, 0}, {-1, 0, 0}),
                                  WorkPoint(u"WP2", {100, 0, 0}, {1, 0, 0}), Num(u"rDnE1", 20), Num(u"rDnE2", 20)});
    Place(id, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    return id;
  }
  static kytyp::PickAnswer ObjectPick(const kyrWorkID& id, KyGePoint3d at) {
    kytyp::PickAnswer a;
    a.kind = kytyp::PickAnswer::Object;
    a.object = id;
    a.point = at;
    return a;
  }
  static kytyp::PickAnswer PointPick(KyGePoint3d at) {
    kytyp::PickAnswer a;
    a.kind = kytyp::PickAnswer::Point;
    a.point = at;
    return a;
  }
  static std::vector<std::string> Prompts() {
    std::vector<std::string> prompts;
    for (const std::u16string& p : kytyp::TakePrompts())
      prompts.push_back(Narrow(p));
    return prompts;
  }
  static std::vector<std::string> Recorded(const std::string& operation) {
    std::vector<std::string> lines;
    for (const kytyp::HostCall& c : CallsOf(operation)) {
      std::string line;
      for (const std::u16string& arg : c.args)
        line += (line.empty() ? "" : " ") + Narrow(arg);
      lines.push_back(line);
    }
    return lines;
  }
};

// Keyword C leads to the fitting pick; a port found and a way chosen go to the connection,
// which refuses this port (it looks away from the pipe), so the drawing goes back to the prompt
// the keyword came from. No port, or no way chosen, goes back at once.
TEST_F(Pipe2DConnect, ConnectionStatesGoBackToThePromptTheyCameFrom) {
  const char* const kLength = "Select length";
  const char* const kAngle = "Select turn angle";
  const char* const kFitting = "Select fitting for connection";
  const char* const kWay = "Set connect way";
  struct Case {
    const char* name;
    bool fromTurn;       // C at the turn prompt rather than at the length prompt
    bool onFitting;      // the pick is on the fitting (else on nothing)
    const char16_t* way; // keyword at the way prompt; null: Escape
    int connectWay;
    std::vector<std::string> prompts;
  } cases[] = {
      {"way 3", false, true, u"3", 3, {kLength, kFitting, kWay, kLength}},
      {"way 5", false, true, u"5", 5, {kLength, kFitting, kWay, kLength}},
      {"way refused", false, true, nullptr, 3, {kLength, kFitting, kWay, kLength}},
      {"no port", false, false, nullptr, 3, {kLength, kFitting, kLength}},
      {"from the turn prompt", true, true, u"3", 3, {kLength, kAngle, kFitting, kWay, kAngle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    const kyrWorkID fitting = AddFitting();
    Drawing d;
    Begin(d, AddPart(ExternalConePipe(20, 24, 2)));
    kytyp::TakePrompts();
    kytyp::ClearHostCalls();
    if (c.fromTurn)
      Queue({TextAnswer(u"100")});
    Queue({KindAnswer(kytyp::PickAnswer::Keyword, u"C"),
           c.onFitting ? ObjectPick(fitting, {90, 5, 0}) : PointPick({90, 5, 0})});
    if (c.onFitting)
      Queue({c.way ? KindAnswer(kytyp::PickAnswer::Keyword, c.way) : KindAnswer(kytyp::PickAnswer::Cancel)});
    Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
    EXPECT_EQ(d.cmd.RunPromptLoop(), 1); // the last Escape cancels
    EXPECT_EQ(Prompts(), c.prompts);
    EXPECT_EQ(d.cmd.connectWay, c.connectWay);
    EXPECT_EQ(d.cmd.connectionReady, c.onFitting ? 1 : 0);
    EXPECT_EQ(d.cmd.state, c.fromTurn ? 3 : 2);

    // The fitting prompt asks for an object with option byte 1; the way prompt offers its
    // two keywords.
    const std::vector<std::string> inputs = Recorded("IEntityMonitor::getInput");
    ASSERT_GE(inputs.size(), 2u);
    EXPECT_EQ(inputs[c.fromTurn ? 2 : 1], std::string("\"") + kFitting + "\" 0x7FFF02 0 null");
    const std::vector<std::string> sinks = Recorded("IEntityMonitor::setSink");
    EXPECT_TRUE(std::any_of(sinks.begin(), sinks.end(),
                            [](const std::string& s) { return s.size() > 6 && s.substr(s.size() - 6) == " 0x101"; }));
    if (c.onFitting) {
      const std::vector<std::string> lists = Recorded("IEntityMonitor::setKeywords");
      EXPECT_TRUE(std::find(lists.begin(), lists.end(),
                            "0x280 \"1;310;311\\n3-line-arc-line\\n3;312\\n5-line-arc-line-arc-line\\n5\"") !=
                  lists.end());
    }
    // The jig shows the port found: 85.789410 is the fitting's port less the cone inset.
    const std::vector<std::string> jigs = Recorded("IKyrGraphics::drawJig");
    if (c.onFitting) {
      ASSERT_EQ(jigs.size(), 1u);
      EXPECT_EQ(jigs[0].substr(0, 9), "(85.78941");
      EXPECT_EQ(jigs[0].substr(jigs[0].find(' ')), " 0 0) (1 0 0) 0x20000000 0x80000000 0xFF");
      EXPECT_TRUE(d.tools->m_endLink == fitting);
    } else {
      EXPECT_TRUE(jigs.empty());
    }
  }
}

// The jig's colour is the host's default parameter 5, or 255 without it.
TEST_F(Pipe2DConnect, JigColourAndTheConnectionDirection) {
  struct Case {
    const char* name;
    bool hasColour;
    LONG colour;
    const char* expected;
  } cases[] = {{"default", false, 0, "0xFF"}, {"host colour", true, 0x3344AA, "0x3344AA"}, {"black", true, 0, "0x0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    if (c.hasColour)
      kytyp::SetHostParam(5, KYRVariant(c.colour));
    Drawing d;
    Begin(d, NewPipe());
    // The connection direction: the jig runs from the cursor towards the port.
    d.cmd.state = 11;
    d.cmd.anchor = KyGePoint3d(4, 20, 0);
    kytyp::PickAnswer pick;
    pick.kind = kytyp::PickAnswer::Point;
    pick.point = KyGePoint3d(1, 1, 0);
    pick.cursor = KyGePoint3d(4, 0, 7); // z is dropped
    Queue({pick});
    kytyp::TakePrompts();
    kytyp::ClearHostCalls();
    EXPECT_EQ(d.cmd.RunPromptLoop(), 0); // a given direction ends the loop
    EXPECT_EQ(d.cmd.state, 11);
    ExpectPoint(d.cmd.cursor, 4, 0, 0);
    ExpectPoint(d.cmd.pickPoint, 1, 1, 0);
    const std::vector<std::string> jigs = Recorded("IKyrGraphics::drawJig");
    ASSERT_EQ(jigs.size(), 1u);
    EXPECT_EQ(jigs[0], std::string("(4 0 0) (0 1 0) 0x20000000 0x80000000 ") + c.expected);
    EXPECT_EQ(Recorded("IKyrGraphics::clearJig").size(), 1u); // each cursor move clears first
    const std::vector<std::u16string> prompts = kytyp::TakePrompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Narrow(prompts[0]), "Set direction for pipe connection");
  }
  // Escape ends the direction prompt as cancelled, so the connection takes its default.
  FreshDrafting();
  kywin::ClearAnswers();
  Drawing d;
  Begin(d, NewPipe());
  d.cmd.state = 11;
  Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_EQ(d.cmd.RunPromptLoop(), 1);
  EXPECT_EQ(d.cmd.state, 11);
}

// ---- ExecuteCreatePipeDialog: the series of a VOSS pipe's fittings ----

class ExecuteSeries : public Pipe2D {};

TEST_F(ExecuteSeries, SeriesAndTubeDiameters) {
  struct Case {
    const char* name;
    const char16_t* series1; // null: the fitting has none
    const char16_t* series2;
    double dtr2;
    const char* message; // null: accepted, the drawing runs
  } cases[] = {
      {"different series", u"L", u"S", 20, "\"The nodes to connect have different series.\""},
      {"one without series", u"L", nullptr, 20, "\"The nodes to connect have different series.\""},
      {"same series, other tube size", u"L", u"L", 25, "\"The nodes to connect have different diameters.\""},
      {"same series and size", u"L", u"L", 20, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    kytyp::ClearHostCalls();
    std::vector<kytyp::ParamImage> pipe = PipeBase(u"PipeVOSS");
    pipe.push_back(Num(u"Dtr", 20));
    pipe.push_back(Num(u"s", 2));
    pipe.push_back(Text(u"Series", u"L"));
    pipe.push_back(Num(u"rIOitem1", 1));
    pipe.push_back(Num(u"rIOitem2", 2));
    const kyrWorkID id = AddPart(pipe);
    std::vector<kytyp::ParamImage> p1 = {Text(u"strTheName", u"Node"), Num(u"rDtr1", 20)};
    std::vector<kytyp::ParamImage> p2 = {Text(u"strTheName", u"Node"), Num(u"rDtr2", c.dtr2)};
    if (c.series1)
      p1.push_back(Text(u"Series", c.series1));
    if (c.series2)
      p2.push_back(Text(u"Series", c.series2));
    Links(id, {AddPart(p1), AddPart(p2)});
    Args args;
    const int result = Execute(id, args);
    const std::vector<std::u16string> shown = Shown();
    if (c.message) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(args.a[4].m_dValue, 2.0);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(Narrow(shown[0]), c.message);
    } else {
      // Both ends connected: the edit dialog finds no path between the two nodes.
      EXPECT_EQ(result, 1);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(Narrow(shown[0]), "\"Automatic connection impossible.\"");
      EXPECT_EQ(args.a[4].m_dValue, 2.0);
    }
    EXPECT_TRUE(Bytes(id).empty());
  }
}

} // namespace
