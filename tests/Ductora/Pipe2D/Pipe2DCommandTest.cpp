// The 2D pipe command: a pipe drawn by typed lengths and angles, the typed values each
// state takes or ignores, the keyword lists, the minimum first straight and the ends of
// a drawing; and ExecuteCreatePipeDialog around it.
#include "Commands/PipeScriptFunctions.h"
#include "Commands/kyrCmd4Acad_Pipe.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "Pipe2DTestUtil.h"
#include "Pipe2DDlg/Pipe2DModifyDialog.h"

#include <cmath>
#include <stdexcept>

namespace {

using namespace pipe2dtest;

// ---- A drawing from start to end ----

TEST_F(Pipe2D, DrawingByTypedValuesSavesThePathAndAnswersItsEnds) {
  const kyrWorkID id = NewPipe();
  Queue({TextAnswer(u"100"), TextAnswer(u"90"), TextAnswer(u"150"), KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);

  // The stored block: header and four version-3 records (the manager's size of it).
  const std::vector<BYTE> bytes = Bytes(id);
  EXPECT_EQ(bytes.size(), 324u);
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->m_version, 3);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 4);
  const PathArcVertex* v = saved->m_arcVertices.GetData();
  ExpectPoint({v[0].x, v[0].y, v[0].z}, 0, 0, 0, 1e-9);
  ExpectPoint({v[1].x, v[1].y, v[1].z}, 100, 0, 0, 1e-9);
  EXPECT_NEAR(double(v[1].radius), 50, 1e-9);
  EXPECT_NEAR(double(v[1].bulge), std::tan(kPi / 8), 1e-12); // a quarter turn
  ExpectPoint({v[1].cx, v[1].cy, v[1].cz}, 100, 50, 0, 1e-9);
  EXPECT_EQ(double(v[0].bulge), 0.0);
  ExpectPoint({v[2].x, v[2].y, v[2].z}, 150, 50, 0, 1e-9);
  EXPECT_EQ(double(v[2].bulge), 0.0);
  ExpectPoint({v[3].x, v[3].y, v[3].z}, 150, 200, 0, 1e-9);

  ExpectPoint(args.a[0].m_point, 0, 0, 0);
  ExpectVector(args.a[1].m_vector, 1, 0, 0);
  ExpectPoint(args.a[2].m_point, 150, 200, 0, 1e-9);
  ExpectVector(args.a[3].m_vector, 0, -1, 0, 1e-9);
  EXPECT_EQ(args.a[4].m_dValue, 0.0);
  EXPECT_NEAR(args.a[5].m_dValue, 100 + 50 * kPi / 2 + 150, 1e-6); // 328.539816
  const int types[6] = {KYRPARAM_POINT,  KYRPARAM_VECTOR, KYRPARAM_POINT,
                        KYRPARAM_VECTOR, KYRPARAM_NUMBER, KYRPARAM_NUMBER};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(args.a[i].m_nType, types[i]) << i;
}

// A finish whose rebuild or store fails is a refusal the user is told of, never a drawing done: a
// start raised to 20 below the drawing's reach (along X, so that typed lengths are laid along it),
// drawn 400 (the first straight of a raised start is at least 3 Lmin + 4 R = 320), a quarter turn,
// 150 and Enter: the riser down from the start first rises past the reach, so the rebuild refuses,
// nothing is stored, the reach's box says why and the drawing is answered as dropped (2). Before,
// the command saved from the records the rebuild had emptied, which the store refused, and still
// answered 0, done. (This case started along Z, where no typed length has a direction: Enter's
// straight of no length made the rebuild fail; that Enter is now refused at the prompt, below.)
TEST_F(Pipe2D, AFinishThatCannotBeStoredIsRefused) {
  const kyrWorkID id = NewPipe({0, 0, 1e11 - 20});
  kytyp::ClearHostCalls();
  Queue({TextAnswer(u"400"), TextAnswer(u"90"), TextAnswer(u"150"), KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_EQ(args.a[4].m_dValue, 2.0);
  EXPECT_TRUE(Bytes(id).empty());
  EXPECT_EQ(Shown(),
            std::vector<std::u16string>{u"\"The point would lie more than 100000000000 from the origin on an axis.\""});
}

TEST_F(Pipe2D, CancelAtTheLengthPromptSavesNothing) {
  const kyrWorkID id = NewPipe();
  Queue({TextAnswer(u"100"), TextAnswer(u"90"), KindAnswer(kytyp::PickAnswer::Cancel)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_TRUE(Bytes(id).empty());
  EXPECT_EQ(args.a[4].m_dValue, 2.0);
}

TEST_F(Pipe2D, EnterAtTheLengthPromptEndsWithAStraightOfLmin) {
  const kyrWorkID id = NewPipe();
  Queue({TextAnswer(u"100"), TextAnswer(u"90"), KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 4);
  ExpectPoint({saved->m_arcVertices[3].x, saved->m_arcVertices[3].y, 0}, 150, 90, 0, 1e-9); // 50 + Lmin 40
  EXPECT_EQ(args.a[4].m_dValue, 0.0);
}

// Enter at "Select length" ends the pipe with a last straight of Lmin. Where that straight cannot
// be drawn, its refusal is the pipe's: the box says why, nothing is stored and the drawing is
// answered as dropped (2). Before, the refusal went unheeded: the pipe was stored with a last
// straight of no length, the rows (0,0,0) and (0,0,0) where the minimum straight itself lay beyond
// the reach, and after a bend an end whose direction was (0,0,0). The pipe is Dn 20 (Lmin 40,
// bend axis radius 50) unless said.
TEST_F(Pipe2D, EnterWhereTheLastStraightCannotBeDrawnIsRefused) {
  const std::u16string beyond = u" here: its end would lie more than 100000000000 from the origin on an axis.\"";
  const std::u16string along = u" here: the straight has no direction in the drawing's plane before a point is "
                               u"picked.\"";
  struct Case {
    const char* name;
    double dn, ratio;
    KyGePoint3d origin;
    KyGeVector3d x, y;
    bool linked;
    std::vector<const char16_t*> typed; // before Enter
    std::u16string message;
  } cases[] = {
      {"minimum straight 6e9 x Dn",
       20,
       6e9,
       {0, 0, 0},
       {1, 0, 0},
       {0, 1, 0},
       false,
       {},
       u"\"The pipe cannot end with a straight of 120000000000.0000" + beyond},
      {"Dn 6.1e10 (minimum straight 1.22e11)",
       6.1e10,
       2,
       {0, 0, 0},
       {1, 0, 0},
       {0, 1, 0},
       false,
       {},
       u"\"The pipe cannot end with a straight of 122000000000.0000" + beyond},
      {"started 20 short of the reach",
       20,
       2,
       {1e11 - 20, 0, 0},
       {1, 0, 0},
       {0, 1, 0},
       false,
       {},
       u"\"The pipe cannot end with a straight of 40.0000" + beyond},
      // Up 100 from x = 1e11 - 70, a quarter turn clockwise about (1e11 - 20, 100): the bend ends
      // at (1e11 - 20, 150) heading +X, 20 short of the reach.
      {"after a bend that ends 20 short of the reach",
       20,
       2,
       {1e11 - 70, 0, 0},
       {0, 1, 0},
       {-1, 0, 0},
       false,
       {u"100", u"-90"},
       u"\"The pipe cannot end with a straight of 40.0000" + beyond},
      // A start linked along Z takes its first straight's direction from the first pick; its first
      // straight is at least 2 Lmin + 3 R = 230.
      {"a start along Z before a pick",
       20,
       2,
       {0, 0, 0},
       {0, 0, 1},
       {1, 0, 0},
       true,
       {},
       u"\"The pipe cannot end with a straight of 230.0000" + along},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    PipeDisplaySettings.minStraightRatio = c.ratio;
    const kyrWorkID id = AddPart(InternalConePipe(c.dn, 2));
    Place(id, c.origin, c.x, c.y);
    if (c.linked)
      Links(id, {AddPart({Text(u"strTheType", u"X")})});
    for (const char16_t* text : c.typed)
      Queue({TextAnswer(text)});
    Queue({KindAnswer(kytyp::PickAnswer::Enter)});
    kytyp::ClearHostCalls();
    Args args;
    EXPECT_EQ(Execute(id, args), 1);
    EXPECT_EQ(args.a[4].m_dValue, 2.0);
    EXPECT_TRUE(Bytes(id).empty());
    EXPECT_EQ(Shown(), std::vector<std::u16string>{c.message});
  }
  // Escape there cancels the pipe as anywhere else, without a word on the straight.
  FreshDrafting();
  const kyrWorkID id = NewPipe({1e11 - 20, 0, 0});
  Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
  kytyp::ClearHostCalls();
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_EQ(args.a[4].m_dValue, 2.0);
  EXPECT_TRUE(Bytes(id).empty());
  EXPECT_TRUE(Shown().empty());
}

// The same ends where the last straight fits: 40 short of the reach it ends on the reach itself,
// and after the bend of the case above begun 30 further back it ends at (1e11 - 10, 150), entered
// along -X.
TEST_F(Pipe2D, EnterEndsWithTheLastStraightWhereItFits) {
  struct Case {
    const char* name;
    KyGePoint3d origin;
    KyGeVector3d x, y;
    std::vector<const char16_t*> typed;
    std::vector<KyGePoint3d> rows;
    KyGeVector3d end;
  } cases[] = {
      {"started 40 short", {1e11 - 40, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, {{1e11 - 40, 0, 0}, {1e11, 0, 0}}, {-1, 0, 0}},
      {"after a bend",
       {1e11 - 100, 0, 0},
       {0, 1, 0},
       {-1, 0, 0},
       {u"100", u"-90"},
       {{1e11 - 100, 0, 0}, {1e11 - 100, 100, 0}, {1e11 - 50, 150, 0}, {1e11 - 10, 150, 0}},
       {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    const kyrWorkID id = NewPipe(c.origin, c.x, c.y);
    for (const char16_t* text : c.typed)
      Queue({TextAnswer(text)});
    Queue({KindAnswer(kytyp::PickAnswer::Enter)});
    kytyp::ClearHostCalls();
    Args args;
    EXPECT_EQ(Execute(id, args), 1);
    EXPECT_EQ(args.a[4].m_dValue, 0.0);
    EXPECT_TRUE(Shown().empty());
    MObjPtr<CManipulationTools> saved = Ready(id);
    ASSERT_EQ(saved->LoadPath(), S_OK);
    ASSERT_EQ(saved->m_arcVertices.GetSize(), static_cast<int>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i)
      ExpectPoint({saved->m_arcVertices[i].x, saved->m_arcVertices[i].y, saved->m_arcVertices[i].z}, c.rows[i].x,
                  c.rows[i].y, c.rows[i].z, 1e-4);
    ExpectVector(args.a[3].m_vector, c.end.x, c.end.y, c.end.z, 1e-9);
  }
}

// Enter at the first "Select length" of a start off the drawing's plane (at z = 100) ends the pipe
// with the shortest first straight such a start may have, 3 Lmin + 4 R = 3 * 40 + 4 * 50 = 320, as
// a typed length must be: the riser down to the plane needs that room. Departure: Enter's straight
// is Lmin; with Lmin the rebuilt path's last straight ran back through the riser's bends, and the
// store refused the pipe naming a bend the user never drew.
TEST_F(Pipe2D, EnterOffThePlaneEndsWithTheShortestFirstStraight) {
  const kyrWorkID id = NewPipe({0, 0, 100});
  Queue({KindAnswer(kytyp::PickAnswer::Enter)});
  kytyp::ClearHostCalls();
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_EQ(args.a[4].m_dValue, 0.0);
  EXPECT_TRUE(Shown().empty());
  ExpectPoint(args.a[2].m_point, 320, 0, 0, 1e-6);
  ExpectVector(args.a[3].m_vector, -1, 0, 0, 1e-9);
  EXPECT_FALSE(Bytes(id).empty());
}

// Leaving the view prompt ends the drawing as leaving the prompt it came from does, so that the
// pipe ends on a straight: from the turn prompt the pending bend is dropped (the path ends at
// (100, 0)); from the length prompt after a quarter turn the pending straight is drawn at its
// shortest, Lmin 40 (to (150, 90), as Enter there draws it). Before, the pending row was stored
// as it stood: a row on the point before it, a straight of no length the drawing cannot draw.
TEST_F(Pipe2D, LeavingTheViewPromptEndsOnAStraight) {
  const struct {
    const char* name;
    std::vector<kytyp::PickAnswer> answers;
    int rows;
    KyGePoint3d last;
  } cases[] = {
      {"from the turn prompt",
       {TextAnswer(u"100"), KindAnswer(kytyp::PickAnswer::Keyword, u"V"), KindAnswer(kytyp::PickAnswer::Keyword, u"S"),
        KindAnswer(kytyp::PickAnswer::Enter)},
       2,
       {100, 0, 0}},
      {"from the length prompt",
       {TextAnswer(u"100"), TextAnswer(u"90"), KindAnswer(kytyp::PickAnswer::Keyword, u"V"),
        KindAnswer(kytyp::PickAnswer::Keyword, u"F"), KindAnswer(kytyp::PickAnswer::Enter)},
       4,
       {150, 90, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on its own (a failed assertion ends only its case).
    [&] {
      const kyrWorkID id = NewPipe();
      for (const kytyp::PickAnswer& a : c.answers)
        kytyp::PushPick(a);
      Args args;
      EXPECT_EQ(Execute(id, args), 1);
      EXPECT_EQ(args.a[4].m_dValue, 0.0);
      MObjPtr<CManipulationTools> saved = Ready(id);
      ASSERT_EQ(saved->LoadPath(), S_OK);
      ASSERT_EQ(saved->m_arcVertices.GetSize(), c.rows);
      const PathArcVertex last = saved->m_arcVertices[c.rows - 1];
      ExpectPoint({last.x, last.y, last.z}, c.last.x, c.last.y, c.last.z, 1e-9);
    }();
    TearDown();
    SetUp();
  }
}

// ---- Typed values by state ----

// A length is taken when it is at least Lmin and its end stays within 1e11 of the origin;
// beyond that no pipe can be drawn (1e308 overflowed the distance of the length check into
// its message, 1e30 drew a pipe 1e30 long). A length not taken is ignored: no message, no
// change, the prompt asks again.
TEST_F(Pipe2D, TypedLengths) {
  struct Case {
    const char16_t* text;
    bool accepted;
    double length;
  } cases[] = {{u"39.9", false, 0},
               {u"40", true, 40},
               {u"40,5", true, 40.5},
               {u"abc", false, 0},
               {u"inf", false, 0},
               {u"nan", false, 0},
               {u"1e400", false, 0},
               {u"1e308", false, 0},
               {u"1e30", false, 0},
               {u"1e14", false, 0},
               {u"1.0001e11", false, 0},
               {u"1e11", true, 1e11},
               {u"123456789", true, 123456789},
               // Read as "%lf" reads a leading decimal number: what follows it is ignored, but a
               // hexadecimal text is none (before, 0x100 drew a straight of 256).
               {u"100abc", true, 100},
               {u"100mm", true, 100},
               {u"0x100", false, 0},
               {u" 0X28", false, 0},
               {u"-0x28", false, 0},
               // Read by ToDoubleAnySeparator with ".,": a text may begin with its separator
               // (",5e3" was refused), but one that holds no number is none.
               {u",5e3", true, 500},
               {u"  ,5e2", true, 50},
               {u"-,5e3", false, 0},
               {u",", false, 0},
               {u"", false, 0},
               {u"   ", false, 0},
               {u",0x100", false, 0},
               // Short of Lmin by no more than the tolerance the confirmation allows.
               {u"39.99995", true, 39.99995},
               {u"39.9998", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    FreshDrafting();
    Drawing d;
    Begin(d, NewPipe());
    kytyp::TakeHostCalls();
    EXPECT_TRUE(Type(d, c.text));
    EXPECT_TRUE(Shown().empty());
    if (c.accepted) {
      EXPECT_EQ(d.cmd.state, 3);
      EXPECT_EQ(d.cmd.restart, 1);
      ASSERT_EQ(d.tools->m_sections.GetSize(), 3);
      EXPECT_NEAR(double(d.tools->m_sections[1].x), c.length, 1e-12);
    } else {
      EXPECT_EQ(d.cmd.state, 2);
      EXPECT_EQ(d.cmd.restart, 0);
      ASSERT_EQ(d.tools->m_sections.GetSize(), 2);
      EXPECT_EQ(double(d.tools->m_sections[1].x), 0.0);
    }
  }
}

TEST_F(Pipe2D, TypedAngles) {
  struct Case {
    const char16_t* text;
    bool accepted;
    double degrees; // the bend made, signed
  } cases[] = {{u"90", true, 90},   {u"725", true, 5},  {u"-90", true, -90},   {u"360", false, 0},
               {u"-360", false, 0}, {u"0.5", false, 0}, {u"359.5", false, 0},  {u"abc", false, 0},
               {u"inf", false, 0},  {u"nan", false, 0}, {u"1e308", true, 296}, {u"-725", true, -5},
               {u"720", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    FreshDrafting();
    Drawing d;
    Begin(d, NewPipe());
    ASSERT_TRUE(Type(d, u"100"));
    ASSERT_EQ(d.cmd.state, 3);
    d.cmd.restart = 0;
    EXPECT_TRUE(Type(d, c.text));
    if (!c.accepted) {
      EXPECT_EQ(d.cmd.state, 3);
      ASSERT_EQ(d.tools->m_sections.GetSize(), 3);
      EXPECT_EQ(double(d.tools->m_sections[1].bulge), 0.0);
      ExpectPoint({d.tools->m_sections[2].x, d.tools->m_sections[2].y, 0}, 100, 0, 0);
      continue;
    }
    EXPECT_EQ(d.cmd.state, 2);
    ASSERT_EQ(d.tools->m_sections.GetSize(), 4);
    const double a = c.degrees * kPi / 180;
    // tan(sweep / 4), negative for a clockwise bend.
    EXPECT_NEAR(double(d.tools->m_sections[1].bulge), std::tan(a / 4), 1e-8);
    EXPECT_NEAR(double(d.tools->m_sections[1].radius), 50, 1e-12);
    // The centre 50 to the bend's side of (100, 0); the end on the circle at the angle.
    const double side = a >= 0 ? 1 : -1;
    ExpectPoint({d.tools->m_sections[1].cx, d.tools->m_sections[1].cy, 0}, 100, 50 * side, 0, 1e-9);
    ExpectPoint({d.tools->m_sections[2].x, d.tools->m_sections[2].y, 0}, 100 + 50 * std::sin(std::fabs(a)),
                side * 50 * (1 - std::cos(a)), 0, 1e-8);
    ExpectVector(d.cmd.direction, std::cos(a), std::sin(a), 0, 1e-9);
  }
}

TEST_F(Pipe2D, TypedAngleBulgesOfTheExamples) {
  Drawing d;
  Begin(d, NewPipe());
  ASSERT_TRUE(Type(d, u"100"));
  ASSERT_TRUE(Type(d, u"725"));
  EXPECT_NEAR(double(d.tools->m_sections[1].bulge), 0.02182008, 1e-8);
  FreshDrafting();
  Drawing e;
  Begin(e, NewPipe());
  ASSERT_TRUE(Type(e, u"100"));
  ASSERT_TRUE(Type(e, u"-90"));
  EXPECT_NEAR(double(e.tools->m_sections[1].bulge), -0.41421356, 1e-8);
}

// A fillet radius is taken only when every bend of it stays within 1e11 of the origin: from the
// straight's end at the origin the bend's end lies up to two axis radii (Dn/2 + the typed radius)
// away, so 5e10 - 10 is the largest radius taken. A radius of 1e30 drew, after a 90 degree turn,
// a bend 1.57e30 long with its centre at 1e30; it is ignored as one below Rmin is.
TEST_F(Pipe2D, TypedRadiiBeyondTheDrawingsReach) {
  struct Case {
    const char16_t* text;
    double axisRadius; // Dn/2 + the radius when taken; the default 50 when not
  } cases[] = {{u"1e30", 50}, {u"1e308", 50}, {u"49999999991", 50}, {u"49999999990", 5e10}, {u"1e9", 1e9 + 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    FreshDrafting();
    Drawing d;
    Begin(d, NewPipe());
    d.cmd.state = 4;
    kytyp::TakeHostCalls();
    EXPECT_TRUE(Type(d, c.text));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(d.cmd.state, c.axisRadius == 50 ? 4 : 3);
    EXPECT_EQ(d.cmd.bendRadius, c.axisRadius);
  }
}

TEST_F(Pipe2D, TypedRadiiAndDistances) {
  Drawing d;
  Begin(d, NewPipe());
  d.cmd.state = 4;
  EXPECT_TRUE(Type(d, u"39"));
  EXPECT_EQ(d.cmd.state, 4);
  EXPECT_EQ(d.cmd.bendRadius, 50.0);
  EXPECT_TRUE(Type(d, u"inf"));
  EXPECT_EQ(d.cmd.bendRadius, 50.0);
  // Neither a blank text, a separator alone nor a hexadecimal one is a radius.
  for (const char16_t* none : {u"", u" ", u",", u",x", u"0x30"}) {
    EXPECT_TRUE(Type(d, none));
    EXPECT_EQ(d.cmd.state, 4);
    EXPECT_EQ(d.cmd.bendRadius, 50.0);
  }
  // Read by ToDoubleAnySeparator with ".,": a text may begin with its separator (",5e2" was
  // refused); an inner radius of 50 is an axis radius of Dn/2 + 50.
  EXPECT_TRUE(Type(d, u",5e2"));
  EXPECT_EQ(d.cmd.state, 3);
  EXPECT_EQ(d.cmd.bendRadius, 60.0);
  d.cmd.state = 4;
  EXPECT_TRUE(Type(d, u"45"));
  EXPECT_EQ(d.cmd.state, 3);
  EXPECT_EQ(d.cmd.bendRadius, 55.0); // Dn/2 + 45

  d.cmd.state = 10;
  EXPECT_FALSE(Type(d, u"abc")); // the only text left to the host
  EXPECT_FALSE(Type(d, u",5"));  // the distance keeps "%lf" as its filter
  EXPECT_TRUE(Type(d, u""));
}

// ---- The minimum first straight ----

TEST_F(Pipe2D, MinimumFirstStraight) {
  struct Case {
    const char* name;
    KyGePoint3d origin;
    KyGeVector3d x, y;
    double minimum; // by the formulas with Lmin 40 and R 50
  } cases[] = {
      {"in the plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 40},
      {"along Z", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2 * 40 + 3 * 50},  // 230
      {"raised", {0, 0, 100}, {1, 0, 0}, {0, 1, 0}, 3 * 40 + 4 * 50}, // 320
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kytyp::ClearHostCalls();
    Drawing d;
    Begin(d, NewPipe(c.origin, c.x, c.y));
    if (d.cmd.direction.length() < 1e-9)
      d.cmd.direction = KyGeVector3d(1, 0, 0);
    const double shorter = c.minimum - 0.5;
    d.cmd.ApplySegmentLength(false, &shorter);
    EXPECT_EQ(d.cmd.ConfirmSegmentLength(), 0);
    EXPECT_EQ(d.cmd.state, 2);
    char expected[96];
    std::snprintf(expected, sizeof expected, "\"The length of segment must be not less than %.4f .\"", c.minimum);
    const std::vector<std::u16string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The host records the text quoted.
    EXPECT_EQ(std::string(shown[0].begin(), shown[0].end()), expected);
    d.cmd.ApplySegmentLength(false, &c.minimum);
    d.cmd.ConfirmSegmentLength();
    EXPECT_EQ(d.cmd.state, 3);
  }
}

// A straight is too short only when it falls below the minimum by more than 1e-4, the tolerance
// the pipe tools tell lengths apart by. Compared exactly, the minimum typed after a turn was
// refused at 63 of the 359 whole angles ("The length of segment must be not less than 40.0000
// ."): put on the turned direction and measured back it came out a last digit short, though
// Enter at the same prompt draws that straight. The answers queued after it then took other
// roles: the turn of 90 became a straight of 90. Each run here types 100, the angle, 40 and 90,
// then Enter ends the pipe with a straight of Lmin; the points are worked out from the angle.
TEST_F(Pipe2D, TheMinimumStraightTypedAfterEveryWholeTurnIsTaken) {
  int refused = 0;
  for (int angle = 1; angle <= 359; ++angle) {
    SCOPED_TRACE(angle);
    FreshDrafting();
    const kyrWorkID id = NewPipe();
    const std::u16string turn = [&] {
      const std::string digits = std::to_string(angle);
      return std::u16string(digits.begin(), digits.end());
    }();
    Queue({TextAnswer(u"100"), TextAnswer(turn.c_str()), TextAnswer(u"40"), TextAnswer(u"90"),
           KindAnswer(kytyp::PickAnswer::Enter)});
    Args args;
    kytyp::ClearHostCalls();
    ASSERT_EQ(Execute(id, args), 1);
    if (!Shown().empty()) {
      ++refused;
      ADD_FAILURE() << "refused: " << Narrow(Shown()[0]);
      continue;
    }
    MObjPtr<CManipulationTools> saved = Ready(id);
    ASSERT_EQ(saved->LoadPath(), S_OK);
    ASSERT_EQ(saved->m_arcVertices.GetSize(), 6);
    const PathArcVertex* v = saved->m_arcVertices.GetData();
    const double a = angle * kPi / 180;
    // The bend about (100, 50) ends on its circle at the angle; the straight of 40 runs on along
    // the angle and its end begins the quarter turn.
    const double ex = 100 + 50 * std::sin(a), ey = 50 * (1 - std::cos(a));
    ExpectPoint({v[2].x, v[2].y, v[2].z}, ex, ey, 0, 1e-9);
    ExpectPoint({v[3].x, v[3].y, v[3].z}, ex + 40 * std::cos(a), ey + 40 * std::sin(a), 0, 1e-9);
    EXPECT_NEAR(double(v[1].bulge), std::tan(a / 4), 1e-9);
    EXPECT_NEAR(double(v[3].bulge), std::tan(kPi / 8), 1e-9);
    EXPECT_NEAR(args.a[5].m_dValue, 100 + 50 * a + 40 + 50 * kPi / 2 + 40, 1e-6);
  }
  EXPECT_EQ(refused, 0);
}

// The same rule at its edge: a straight 2e-4 short of the minimum is refused with the message,
// one 0.5e-4 short is taken.
TEST_F(Pipe2D, AStraightIsTooShortOnlyBeyondTheTolerance) {
  struct Case {
    double shortBy;
    bool taken;
  } cases[] = {{2e-4, false}, {1.01e-4, false}, {0.5e-4, true}, {0.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortBy);
    FreshDrafting();
    kytyp::ClearHostCalls();
    Drawing d;
    Begin(d, NewPipe());
    const double length = 40 - c.shortBy;
    ASSERT_EQ(d.cmd.ApplySegmentLength(false, &length), 0);
    EXPECT_EQ(d.cmd.ConfirmSegmentLength(), 0);
    EXPECT_EQ(d.cmd.state, c.taken ? 3 : 2);
    EXPECT_EQ(Shown().size(), c.taken ? 0u : 1u);
  }
}

// A mend: with the ratio 3 and Dn 21.1 the command's minimum straight is 3 x 21.1 =
// 63.300000000000004, which Enter draws, but the typed 63.3 was compared with it exactly and not
// taken, first straight or after a turn; the answers queued after it then changed roles (the turn
// of 90 became a straight of 90). Typed 63.3, 90, 63.3 and Enter now draw two straights of 63.3
// with a quarter bend between them.
TEST_F(Pipe2D, TheMinimumStraightOfARatioIsTakenWhenTyped) {
  PipeDisplaySettings.minStraightRatio = 3.0;
  const kyrWorkID id = AddPart(InternalConePipe(21.1, 2));
  Place(id, {}, {1, 0, 0}, {0, 1, 0});
  ASSERT_EQ(Ready(id)->m_minStraight, 63.300000000000004);
  Queue({TextAnswer(u"63.3"), TextAnswer(u"90"), TextAnswer(u"63.3"), KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  kytyp::ClearHostCalls();
  ASSERT_EQ(Execute(id, args), 1);
  EXPECT_TRUE(Shown().empty());
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 4);
  const PathArcVertex* v = saved->m_arcVertices.GetData();
  const auto point = [&](int i) { return KyGePoint3d(v[i].x, v[i].y, v[i].z); };
  EXPECT_NEAR(point(0).distanceTo(point(1)), 63.3, 1e-9);
  EXPECT_NEAR(double(v[1].bulge), std::tan(kPi / 8), 1e-9);
  EXPECT_NEAR(point(2).distanceTo(point(3)), 63.3, 1e-9);
}

// ---- ExecuteCreatePipeDialog's refusals ----

TEST_F(Pipe2D, ExecuteRefusals) {
  const kyrWorkID id = NewPipe();
  Args args;
  args.a[4].SetDouble(7);
  EXPECT_EQ(Execute(id, args, 5), 0);
  EXPECT_EQ(args.a[4].m_dValue, 7.0);
  EXPECT_TRUE(Bytes(id).empty());
}

TEST_F(Pipe2D, ThreeDimensionalHostLeavesTheRunCancelled) {
  HostSubtype = 0x2000;
  Host(1, 0x2000);
  const kyrWorkID id = NewPipe();
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_EQ(args.a[4].m_dValue, 2.0);
  // The 3D command keeps its preview for the next run; the plug-in clears it when it unloads.
  EXPECT_TRUE(SUCCEEDED(gPipe3DCommand.ClearGraphics()));
}

TEST_F(Pipe2D, EditModeWithoutAnyPathBetweenTheEndsIsRefused) {
  // Both ends at the origin running along +X: the edit dialog finds no path between them.
  const kyrWorkID id = NewPipe();
  const kyrWorkID a = NewPipe(), b = NewPipe();
  Links(id, {a, b});
  Drawing d;
  d.tools = Ready(id);
  d.cmd.tools = d.tools;
  kytyp::ClearHostCalls();
  EXPECT_EQ(d.cmd.Run(), 0);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{u"\"Automatic connection impossible.\""});
  EXPECT_EQ(d.tools->m_editMode, 0);
  EXPECT_TRUE(Bytes(id).empty());
  EXPECT_EQ(gpPipe2DModifyDialog, nullptr);
}

} // namespace

namespace {

using namespace pipe2dtest;

class Pipe2DInput : public Pipe2D {};

TEST_F(Pipe2DInput, KeywordListsAndViews) {
  const kyrWorkID id = NewPipe();
  kytyp::ClearHostCalls();
  // A view chosen keeps the view prompt; leaving it without a keyword ends the drawing.
  Queue({TextAnswer(u"100"), KindAnswer(kytyp::PickAnswer::Keyword, u"R"), TextAnswer(u"45"),
         KindAnswer(kytyp::PickAnswer::Keyword, u"V"), KindAnswer(kytyp::PickAnswer::Keyword, u"S"),
         KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  std::vector<std::string> lists;
  for (const kytyp::HostCall& c : CallsOf("IEntityMonitor::setKeywords"))
    lists.push_back(Narrow(c.args.at(0)) + " " + Narrow(c.args.at(1)));
  ASSERT_EQ(lists.size(), 6u);
  EXPECT_EQ(lists[0], "0x280 \"1;301;303\\nC-Connect\\nC;304\\nV-View\\nV\"");
  EXPECT_EQ(lists[1], "0x280 \"1;302;305\\nR-Radius\\nR;303\\nC-Connect\\nC;304\\nV-View\\nV\"");
  EXPECT_EQ(lists[2], "0x280 \"1;309\"");
  EXPECT_EQ(lists[3], lists[1]);
  EXPECT_EQ(lists[4], "0x80 \"1;304;306\\nV-FRONT\\nV;307\\nS-Section\\nS;308\\nF-Filling\\nF\"");
  EXPECT_EQ(lists[5], lists[4]);
  const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
  ASSERT_TRUE(image && image->part);
  EXPECT_EQ(Narrow(image->part->viewName), "Section view");
  EXPECT_TRUE(image->part->flags & 0x2000);
  EXPECT_EQ(args.a[4].m_dValue, 0.0); // saved
  EXPECT_FALSE(Bytes(id).empty());
}

// Leaving the view prompt ends the drawing as Enter ends it at the prompt the view was chosen
// from: at the turn prompt without the pending bend, at the length prompt with a last straight of
// Lmin, refused with the reach's box where that straight cannot be drawn. Before, the path was
// stored as it stood, ending in the pending straight or bend: the rows (0,0,0), (0,0,0) at the
// first length prompt, and (100,0,0) twice after a straight of 100, each with an end direction of
// (0,0,0). Escape leaves the view prompt as Enter does.
TEST_F(Pipe2DInput, LeavingTheViewPromptEndsTheDrawingAsEnterThere) {
  struct Case {
    const char* name;
    KyGePoint3d origin;
    std::vector<const char16_t*> typed; // before V
    kytyp::PickAnswer::Kind leave;
    std::vector<double> xs; // the stored rows along X; none: refused
  } cases[] = {
      {"at the turn prompt", {0, 0, 0}, {u"100"}, kytyp::PickAnswer::Enter, {0, 100}},
      {"at the first length prompt", {0, 0, 0}, {}, kytyp::PickAnswer::Enter, {0, 40}},
      {"at the turn prompt, by Escape", {0, 0, 0}, {u"100"}, kytyp::PickAnswer::Cancel, {0, 100}},
      {"20 short of the reach", {1e11 - 20, 0, 0}, {}, kytyp::PickAnswer::Enter, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    const kyrWorkID id = NewPipe(c.origin);
    for (const char16_t* text : c.typed)
      Queue({TextAnswer(text)});
    Queue({KindAnswer(kytyp::PickAnswer::Keyword, u"V"), KindAnswer(kytyp::PickAnswer::Keyword, u"F"),
           KindAnswer(c.leave)});
    kytyp::ClearHostCalls();
    Args args;
    EXPECT_EQ(Execute(id, args), 1);
    if (c.xs.empty()) {
      EXPECT_EQ(args.a[4].m_dValue, 2.0);
      EXPECT_TRUE(Bytes(id).empty());
      EXPECT_EQ(Shown(),
                std::vector<std::u16string>{u"\"The pipe cannot end with a straight of 40.0000 here: its end "
                                            u"would lie more than 100000000000 from the origin on an axis.\""});
      continue;
    }
    EXPECT_EQ(args.a[4].m_dValue, 0.0);
    EXPECT_TRUE(Shown().empty());
    MObjPtr<CManipulationTools> saved = Ready(id);
    ASSERT_EQ(saved->LoadPath(), S_OK);
    ASSERT_EQ(saved->m_arcVertices.GetSize(), static_cast<int>(c.xs.size()));
    for (size_t i = 0; i < c.xs.size(); ++i)
      ExpectPoint({saved->m_arcVertices[i].x, saved->m_arcVertices[i].y, saved->m_arcVertices[i].z}, c.xs[i], 0, 0);
    ExpectVector(args.a[3].m_vector, -1, 0, 0);
  }
}

TEST_F(Pipe2DInput, EnterAtTheTurnPromptDropsThePendingBend) {
  const kyrWorkID id = NewPipe();
  Queue({TextAnswer(u"100"), KindAnswer(kytyp::PickAnswer::Enter)});
  Args args;
  kytyp::ClearHostCalls();
  EXPECT_EQ(Execute(id, args), 1);
  // The pipe is opened for writing before the bend goes.
  const std::vector<kytyp::HostCall> opened = CallsOf("IKyPartObject::writeEnabled");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(Narrow(opened[0].args.at(1)), "0x0");
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 2);
  ExpectPoint({saved->m_arcVertices[1].x, saved->m_arcVertices[1].y, 0}, 100, 0, 0, 1e-9);
  EXPECT_NEAR(args.a[5].m_dValue, 100, 1e-9);
}

TEST_F(Pipe2DInput, NoConnectKeywordOnTheFirstStraightAlongZ) {
  const kyrWorkID id = NewPipe({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  kytyp::ClearHostCalls();
  Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  const std::vector<kytyp::HostCall> lists = CallsOf("IEntityMonitor::setKeywords");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(Narrow(lists[0].args.at(1)), "\"1;301;304\\nV-View\\nV\"");
}

TEST_F(Pipe2DInput, PickedLengthsAndTurns) {
  Drawing d;
  Begin(d, NewPipe());
  // Behind the start: one unit forward.
  d.cmd.cursor = KyGePoint3d(-30, 5, 0);
  EXPECT_EQ(d.cmd.ApplySegmentLength(true, nullptr), 0);
  ExpectPoint({d.tools->m_sections[1].x, d.tools->m_sections[1].y, 0}, 1, 0, 0);
  // Ahead: projected onto the straight.
  d.cmd.cursor = KyGePoint3d(120, 33, 0);
  EXPECT_EQ(d.cmd.ApplySegmentLength(true, nullptr), 0);
  ExpectPoint({d.tools->m_sections[1].x, d.tools->m_sections[1].y, 0}, 120, 0, 0);
  d.cmd.ConfirmSegmentLength();
  ASSERT_EQ(d.cmd.state, 3);
  // Inside the bend circle (centre (120, 50), radius 50): refused, path unchanged.
  d.cmd.cursor = KyGePoint3d(130, 40, 0);
  EXPECT_EQ(d.cmd.ApplyTurnAngle(true, nullptr), 1);
  EXPECT_EQ(double(d.tools->m_sections[1].bulge), 0.0);
  // Far up and to the right: the bend ends where the line to the cursor touches the circle.
  d.cmd.cursor = KyGePoint3d(170, 300, 0);
  EXPECT_EQ(d.cmd.ApplyTurnAngle(true, nullptr), 0);
  const PathArcVertex& end = d.tools->m_sections[2];
  const KyGeVector3d toCursor = KyGePoint3d(170, 300, 0) - KyGePoint3d(end.x, end.y, 0);
  const KyGeVector3d radius = KyGePoint3d(end.x, end.y, 0) - KyGePoint3d(120, 50, 0);
  EXPECT_NEAR(radius.length(), 50, 1e-9);
  EXPECT_NEAR(toCursor.dotProduct(radius), 0, 1e-6); // tangent
  EXPECT_GT(double(d.tools->m_sections[1].bulge), 0.0);
}

// A picked point beyond the drawing's reach (1e11 from the origin on an axis) is not taken, as a
// typed length beyond it is not: the sink clears the host's accept byte, the preview keeps its
// last shape and the prompt stays. A pick at 1e30 at the length prompt drew a pipe 1e30 long.
TEST_F(Pipe2DInput, PicksBeyondTheDrawingsReach) {
  struct Case {
    const char* name;
    int state; // 2 the length prompt (after a preview at 120), 3 the turn prompt after a straight of 120
    KyGePoint3d point;
    bool accepted;
  } cases[] = {
      {"length at 1e30", 2, {1e30, 0, 0}, false},
      {"length at -1e30 (projected behind the start)", 2, {-1e30, 0, 0}, false},
      {"length cursor beside the straight at 1e12", 2, {200, 1e12, 0}, false},
      {"length at the reach", 2, {1e11, 0, 0}, true},
      {"turn at 1e30", 3, {170, 1e30, 0}, false},
      {"turn within the reach", 3, {170, 300, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    Drawing d;
    Begin(d, NewPipe());
    d.cmd.cursor = KyGePoint3d(120, 0, 0);
    ASSERT_EQ(d.cmd.ApplySegmentLength(true, nullptr), 0);
    if (c.state == 3) {
      d.cmd.ConfirmSegmentLength();
      ASSERT_EQ(d.cmd.state, 3);
    }
    const int rows = d.tools->m_sections.GetSize();
    PickResult pick;
    pick.m_pntPick = pick.m_pntCursor = c.point;
    BYTE accept = 1;
    d.cmd.OnMonitorInput(&pick, &accept);
    EXPECT_EQ(accept, c.accepted ? 1 : 0);
    ASSERT_EQ(d.tools->m_sections.GetSize(), rows);
    const PathArcVertex& last = d.tools->m_sections[rows - 1];
    if (c.state == 2) {
      // Taken: the straight's end on the line along X; refused: still at 120.
      EXPECT_EQ(double(last.x), c.accepted ? c.point.x : 120.0);
      EXPECT_EQ(double(last.y), 0.0);
    } else {
      EXPECT_EQ(double(d.tools->m_sections[rows - 2].bulge) != 0.0, c.accepted);
      EXPECT_LT(std::fabs(double(last.y)), 1e3);
    }
  }
}

// A pick the bend or the straight cannot follow is not taken either: at the turn prompt after 100,
// one straight ahead (a bend of less than a degree) and one inside the bend's circle about
// (100, 50) are refused and noted, and the turn typed next is taken; Enter then ends the pipe with
// a straight of 40 after the quarter bend, at (150, 90). Before, the first was taken with the bend
// it refused: the straight after it had no direction, no length typed there was taken, and Enter
// stored that straight with no length. At a start along Z that is not linked (no pick gives its
// first straight a direction), a pick at the length prompt is refused too; it was taken, and the
// confirmation then said a straight of no length was short.
TEST_F(Pipe2DInput, PicksTheBendOrTheStraightCannotFollowAreNotTaken) {
  const kyrWorkID id = NewPipe();
  kytyp::PickAnswer ahead, inside;
  ahead.point = KyGePoint3d(300, 0, 0);
  inside.point = KyGePoint3d(110, 40, 0);
  Queue({TextAnswer(u"100"), ahead, inside, TextAnswer(u"90"), KindAnswer(kytyp::PickAnswer::Enter)});
  kytyp::TakeHostMessages();
  kytyp::ClearHostCalls();
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  EXPECT_TRUE(Shown().empty());
  std::vector<std::string> notes;
  for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
    if (m.kind == "note")
      notes.push_back(Narrow(m.text));
  EXPECT_EQ(notes, (std::vector<std::string>{"pick refused: p=300,0,0 (prompt \"Select turn angle\")",
                                             "pick refused: p=110,40,0 (prompt \"Select turn angle\")"}));
  EXPECT_EQ(args.a[4].m_dValue, 0.0);
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 4);
  ExpectPoint({saved->m_arcVertices[1].x, saved->m_arcVertices[1].y, 0}, 100, 0, 0, 1e-9);
  EXPECT_NEAR(double(saved->m_arcVertices[1].bulge), std::tan(kPi / 8), 1e-12);
  ExpectPoint({saved->m_arcVertices[2].x, saved->m_arcVertices[2].y, 0}, 150, 50, 0, 1e-9);
  ExpectPoint({saved->m_arcVertices[3].x, saved->m_arcVertices[3].y, 0}, 150, 90, 0, 1e-9);

  FreshDrafting();
  Drawing d;
  Begin(d, NewPipe({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
  PickResult pick;
  pick.m_pntPick = pick.m_pntCursor = KyGePoint3d(300, 0, 0);
  BYTE accept = 1;
  d.cmd.OnMonitorInput(&pick, &accept);
  EXPECT_EQ(accept, 0);
  ExpectPoint({d.tools->m_sections[1].x, d.tools->m_sections[1].y, 0}, 0, 0, 0);
}

// Through the host's queue: the pick at 1e30 is refused and noted at its prompt, the length typed
// next is taken at the same prompt, and Enter at the turn prompt ends the pipe: one straight of 500.
TEST_F(Pipe2DInput, APickBeyondTheReachIsNotedAndTheNextAnswerTaken) {
  const kyrWorkID id = NewPipe();
  kytyp::PickAnswer far;
  far.point = KyGePoint3d(1e30, 0, 0);
  Queue({far, TextAnswer(u"500"), KindAnswer(kytyp::PickAnswer::Enter)});
  kytyp::TakeHostMessages();
  Args args;
  EXPECT_EQ(Execute(id, args), 1);
  std::vector<std::string> notes;
  for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
    if (m.kind == "note")
      notes.push_back(Narrow(m.text));
  EXPECT_EQ(notes, std::vector<std::string>{"pick refused: p=1e+30,0,0 (prompt \"Select length\")"});
  MObjPtr<CManipulationTools> saved = Ready(id);
  ASSERT_EQ(saved->LoadPath(), S_OK);
  ASSERT_EQ(saved->m_arcVertices.GetSize(), 2);
  ExpectPoint({saved->m_arcVertices[1].x, saved->m_arcVertices[1].y, 0}, 500, 0, 0, 1e-9);
  EXPECT_NEAR(args.a[5].m_dValue, 500, 1e-9);
}

} // namespace

namespace {

using namespace pipe2dtest;

// A scripted edit dialog: what Initialize answers, whether it throws, the rebuild answers
// in turn, and what was asked of it.
struct DialogScript {
  bool initialize = true;
  bool throws = false;
  std::vector<int> rebuilds;
  std::vector<std::string> log;
};
DialogScript* gScript = nullptr;

class ScriptedDialog final : public CPipe2DModifyDialog {
public:
  bool Initialize(const KyGeVector3d&, bool, bool) override {
    gScript->log.push_back("Initialize");
    if (gScript->throws)
      throw std::runtime_error("dialog");
    return gScript->initialize;
  }
  INT_PTR DoModal() override {
    gScript->log.push_back("DoModal");
    return IDOK;
  }
  void Show(bool shown) override { gScript->log.push_back(shown ? "Show" : "Hide"); }
  int RebuildSegment() override {
    gScript->log.push_back("RebuildSegment " + std::to_string(m_alignMode));
    if (gScript->rebuilds.empty())
      return 0;
    const int r = gScript->rebuilds.front();
    gScript->rebuilds.erase(gScript->rebuilds.begin());
    return r;
  }
  void SaveVertices(KyrArray<PathArcVertex>*) override { gScript->log.push_back("SaveVertices"); }
  void RestoreVertices(void*, KyrArray<PathArcVertex>*) override { gScript->log.push_back("RestoreVertices"); }
  void EnableUndo(bool on) override { gScript->log.push_back(on ? "EnableUndo 1" : "EnableUndo 0"); }
};

CPipe2DModifyDialog* MakeScripted(HWND) { return new ScriptedDialog; }

class Pipe2DDialog : public Pipe2D {
protected:
  void SetUp() override {
    Pipe2D::SetUp();
    gScript = &script;
    previous = SetPipe2DModifyDialogFactory(&MakeScripted);
  }
  void TearDown() override {
    SetPipe2DModifyDialogFactory(previous);
    delete gpPipe2DModifyDialog;
    gpPipe2DModifyDialog = nullptr;
    gScript = nullptr;
    Pipe2D::TearDown();
  }
  // A pipe with both ends connected: the run goes to the dialog.
  kyrWorkID ConnectedPipe() {
    const kyrWorkID id = NewPipe();
    Links(id, {NewPipe(), NewPipe()});
    return id;
  }
  DialogScript script;
  Pipe2DModifyDialogFactory previous = nullptr;
};

TEST_F(Pipe2DDialog, RefusedOrFailingDialog) {
  struct Case {
    const char* name;
    bool initialize, throws;
    int result;
    const char* message;
  } cases[] = {{"refused", false, false, 0, "\"Automatic connection impossible.\""},
               {"throws", true, true, 1, "\"Initialization dialog error.\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kytyp::ClearHostCalls();
    script = DialogScript{};
    script.initialize = c.initialize;
    script.throws = c.throws;
    Drawing d;
    const kyrWorkID id = ConnectedPipe();
    d.tools = Ready(id);
    d.cmd.tools = d.tools;
    EXPECT_EQ(d.cmd.Run(), c.result);
    EXPECT_EQ(gpPipe2DModifyDialog, nullptr);
    const std::vector<std::u16string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Narrow(shown[0]), c.message);
    EXPECT_TRUE(Bytes(id).empty());
  }
}

TEST_F(Pipe2DDialog, DialogRunsModally) {
  Drawing d;
  const kyrWorkID id = ConnectedPipe();
  d.tools = Ready(id);
  d.cmd.tools = d.tools;
  d.tools->m_dialogResult = 7; // the dialog sets it; the command leaves it
  EXPECT_EQ(d.cmd.Run(), 0);
  EXPECT_EQ(script.log, (std::vector<std::string>{"Initialize", "DoModal"}));
  EXPECT_EQ(d.tools->m_dialogResult, 7);
  EXPECT_EQ(gpPipe2DModifyDialog, nullptr);
}

TEST_F(Pipe2DDialog, AlignmentByDistance) {
  Drawing d;
  Begin(d, NewPipe());
  EXPECT_EQ(d.cmd.ApplyAlignmentDistance(5, nullptr), E_POINTER); // no dialog open
  gpPipe2DModifyDialog = new ScriptedDialog;
  const KyGePoint3d at(3, 4, 0);
  EXPECT_EQ(d.cmd.ApplyAlignmentDistance(-12.5, &at), S_OK);
  EXPECT_EQ(script.log,
            (std::vector<std::string>{"RebuildSegment 3", "RebuildSegment 4", "RebuildSegment 3", "EnableUndo 1"}));
  EXPECT_EQ(gpPipe2DModifyDialog->m_alignDistance, -12.5);
  EXPECT_TRUE(gpPipe2DModifyDialog->m_alignPointGiven);
  ExpectPoint(gpPipe2DModifyDialog->m_alignPoint, 3, 4, 0);

  script.log.clear();
  script.rebuilds = {0, 5};
  EXPECT_EQ(d.cmd.ApplyAlignmentDistance(2, nullptr), 5);
  EXPECT_EQ(script.log, (std::vector<std::string>{"RebuildSegment 3", "RebuildSegment 4", "RestoreVertices"}));
  EXPECT_FALSE(gpPipe2DModifyDialog->m_alignPointGiven);

  // A typed distance in state 10 goes the same way; the answer is true.
  script.log.clear();
  d.cmd.state = 10;
  EXPECT_TRUE(d.cmd.OnMonitorCommand(-1, u"7,5"));
  EXPECT_EQ(gpPipe2DModifyDialog->m_alignDistance, 7.5);
  EXPECT_EQ(script.log.size(), 4u);
}

// Every prompt reads a typed value as one reader does, its hexadecimal filter included, and the
// filter skips the white space the reader skips: a vertical tab or a form feed before "0x1AB" hid
// it from a filter that skipped only blanks, tabs and line ends, and the length, angle, radius and
// distance prompts all took 427. The reader skips that white space before a decimal number, so
// "\v427" is 427 (the angle after its whole turn off, 67; the radius's axis 10 + 427).
TEST_F(Pipe2DDialog, WhiteSpaceBeforeAHexadecimalTextHidesItAtNoPrompt) {
  struct Typed {
    const char* name;
    const char16_t* text;
    bool decimal;
  } texts[] = {{"vertical tab, 427", u"\v427", true},
               {"vertical tab", u"\v0x1AB", false},
               {"form feed", u"\f0x1AB", false},
               {"all blanks", u" \v\f0X1ab", false},
               {"vertical tab, minus", u"\v-0x1AB", false},
               {"form feed, plus", u"\f+0x1AB", false}};
  struct Prompt {
    const char* name;
    int state;
  } prompts[] = {{"length", 2}, {"angle", 3}, {"radius", 4}, {"distance", 10}};
  for (const Prompt& p : prompts) {
    for (const Typed& t : texts) {
      SCOPED_TRACE(std::string(p.name) + ": " + t.name);
      const bool decimal = t.decimal;
      FreshDrafting();
      Drawing d;
      Begin(d, NewPipe());
      if (p.state == 3) {
        ASSERT_TRUE(Type(d, u"100"));
        d.cmd.restart = 0;
      }
      d.cmd.state = p.state;
      delete gpPipe2DModifyDialog;
      gpPipe2DModifyDialog = new ScriptedDialog;
      gpPipe2DModifyDialog->m_alignDistance = -1;
      const int rows = d.tools->m_sections.GetSize();
      // Only the distance prompt answers false, for a text that reads as no number.
      EXPECT_EQ(Type(d, t.text), p.state != 10 || decimal);
      EXPECT_EQ(d.cmd.restart, decimal && p.state != 10 ? 1 : 0);
      switch (p.state) {
      case 2:
        EXPECT_EQ(d.tools->m_sections.GetSize(), decimal ? 3 : 2);
        EXPECT_EQ(double(d.tools->m_sections[1].x), decimal ? 427.0 : 0.0);
        break;
      case 3:
        EXPECT_EQ(d.tools->m_sections.GetSize(), decimal ? 4 : rows);
        EXPECT_NEAR(double(d.tools->m_sections[1].bulge), decimal ? std::tan(67 * kPi / 180 / 4) : 0.0, 1e-12);
        break;
      case 4: EXPECT_EQ(d.cmd.bendRadius, decimal ? 437.0 : 50.0); break;
      default: EXPECT_EQ(gpPipe2DModifyDialog->m_alignDistance, decimal ? 427.0 : -1.0); break;
      }
    }
  }
}

} // namespace

namespace {

using namespace pipe2dtest;

class ExecuteChecks : public Pipe2D {};

TEST_F(ExecuteChecks, VersionOnePathAnswersZero) {
  const kyrWorkID id = NewPipe();
  PathInput in;
  in.diameter = 20, in.wall = 2;
  in.vertices = {V(0, 0, 0), V(100, 0, 0)};
  const std::vector<BYTE> block = Block(1, in);
  SetBytes(id, block);
  Args args;
  EXPECT_EQ(Execute(id, args), 0);
  EXPECT_EQ(args.a[4].m_dValue, 1.0);
  EXPECT_EQ(Bytes(id), block);
}

// A pipe no one can make is refused by name before anything is drawn: the status 2, no path, the
// box naming Dn and wall. Before, Dn 0 and walls of half Dn or more were drawn and stored without a
// word and a negative Dn answered a bare failure code. A wall just below half of Dn is a pipe.
TEST_F(ExecuteChecks, PipesWithoutABoreAreRefusedByName) {
  const struct {
    double dn, wall;
    const char16_t* shown; // nullptr: the pipe is drawn
  } cases[] = {
      {0, 2,
       u"\"No pipe can be made of Dn 0 and wall 2: Dn must be above 0, and the wall from 0 to below half of Dn.\""},
      {-20, 2,
       u"\"No pipe can be made of Dn -20 and wall 2: Dn must be above 0, and the wall from 0 to below half of Dn.\""},
      {20, 10,
       u"\"No pipe can be made of Dn 20 and wall 10: Dn must be above 0, and the wall from 0 to below half of Dn.\""},
      {20, 50,
       u"\"No pipe can be made of Dn 20 and wall 50: Dn must be above 0, and the wall from 0 to below half of Dn.\""},
      {20, -1,
       u"\"No pipe can be made of Dn 20 and wall -1: Dn must be above 0, and the wall from 0 to below half of Dn.\""},
      {20, 9.99, nullptr},
      {20, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dn) + " " + std::to_string(c.wall));
    FreshDrafting();
    const kyrWorkID id = AddPart(InternalConePipe(c.dn, c.wall));
    Place(id, {}, {1, 0, 0}, {0, 1, 0});
    Queue({TextAnswer(u"100"), KindAnswer(kytyp::PickAnswer::Enter)});
    Args args;
    kytyp::ClearHostCalls();
    const int result = Execute(id, args);
    const std::vector<std::u16string> shown = Shown();
    if (c.shown) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(args.a[4].m_dValue, 2.0);
      EXPECT_EQ(shown, std::vector<std::u16string>{c.shown});
      EXPECT_TRUE(Bytes(id).empty());
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(args.a[5].m_dValue, 100.0);
    }
  }
}

TEST_F(ExecuteChecks, RefusedConnections) {
  struct Case {
    const char* name;
    bool external;   // external cone, both ends on one node
    double dn1, dn2; // the fittings' sizes
    double scale2;   // the second fitting's scale
    const char* message;
  } cases[] = {
      {"same port of one node", true, 20, 20, 1, "\"Disable connect pipe to the same port of the one node.\""},
      {"diameters", false, 20, 25, 1, "\"The nodes to connect have different diameters.\""},
      {"scales", false, 20, 20, 2, "\"The node to connect has different scale.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kytyp::ClearHostCalls();
    std::vector<kytyp::ParamImage> pipeParams = c.external ? ExternalConePipe(20, 24, 2) : InternalConePipe(20, 2);
    pipeParams.push_back(Num(u"rIOitem1", 1));
    pipeParams.push_back(Num(u"rIOitem2", 1));
    const kyrWorkID id = AddPart(pipeParams);
    const kyrWorkID f1 = AddPart({Text(u"strTheName", u"Node"), Num(u"rDn", c.dn1), Num(u"rDnE1", c.dn1)});
    const kyrWorkID f2 = AddPart({Text(u"strTheName", u"Node"), Num(u"rDn", c.dn2), Num(u"rDnE1", c.dn2)});
    Edit(f2, [&](kytyp::EntityImage& image) { image.part->scale = c.scale2; });
    Links(id, {f1, c.external ? f1 : f2});
    Args args;
    EXPECT_EQ(Execute(id, args), 0);
    EXPECT_EQ(args.a[4].m_dValue, 2.0);
    const std::vector<std::u16string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Narrow(shown[0]), c.message);
    EXPECT_TRUE(Bytes(id).empty());
  }
}

} // namespace

namespace {

using namespace pipe2dtest;

// A new internal-cone pipe whose kit connections are the third and fourth ids: the kit is
// chosen for them first; without the kit templates that fails and nothing is drawn.
TEST_F(ExecuteChecks, KitConnectionsFailWithoutTemplates) {
  const kyrWorkID id = NewPipe();
  Links(id, {kyrWorkID(), kyrWorkID(), NewPipe()});
  Args args;
  EXPECT_EQ(Execute(id, args), 0);
  EXPECT_TRUE(Traced(Traces(), "InernalCone Pipe : connection to Armature FAILED!"));
  EXPECT_TRUE(CallsOf("IEntityMonitor::getInput").empty());
  EXPECT_TRUE(Bytes(id).empty());
}

} // namespace

namespace {

using namespace pipe2dtest;

kytyp::PickAnswer LinePick() {
  kytyp::PickAnswer a;
  a.kind = kytyp::PickAnswer::Point;
  a.point = KyGePoint3d(10, 10, 0);
  a.geometryType = 256;
  a.lineStart = KyGePoint3d(0, 100, 0);
  a.lineEnd = KyGePoint3d(200, 100, 0);
  return a;
}

TEST_F(Pipe2DDialog, AlignmentLinePicks) {
  struct Case {
    const char* name;
    int mode;
    std::vector<int> rebuilds;
    std::vector<std::string> log;
    int state;
  } cases[] = {
      {"perpendicular", 2, {}, {"Hide", "SaveVertices", "RebuildSegment 2", "EnableUndo 1", "Show"}, 9},
      {"rebuild fails", 3, {4}, {"Hide", "SaveVertices", "RebuildSegment 3", "RestoreVertices", "Show"}, 9},
      {"by distance", 4, {}, {"Hide", "SaveVertices", "Hide", "Show"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    script = DialogScript{};
    script.rebuilds = c.rebuilds;
    Drawing d;
    Begin(d, NewPipe());
    delete gpPipe2DModifyDialog;
    gpPipe2DModifyDialog = new ScriptedDialog;
    gpPipe2DModifyDialog->m_alignMode = c.mode;
    d.cmd.state = 9;
    Queue({LinePick(), KindAnswer(kytyp::PickAnswer::Cancel)});
    d.cmd.RunPromptLoop();
    EXPECT_EQ(script.log, c.log);
    EXPECT_EQ(d.cmd.state, c.state);
    ExpectPoint(gpPipe2DModifyDialog->m_alignLineStart, 0, 100, 0);
    ExpectPoint(gpPipe2DModifyDialog->m_alignLineEnd, 200, 100, 0);
  }
}

} // namespace
