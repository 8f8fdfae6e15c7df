// The stand-in host's preview view, 3D images and model preview entities: what they keep,
// what they refuse, and what `view print` shows of them.
#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each test gets a host with its 3D site switched on and a window for a view to attach to. The
// view is left for the test to make, because several tests check the state before attaching or
// need no view.
struct PreviewViewFixture : ::testing::Test {
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::Set3dSiteAvailable(true);
    // A popup without a border has a client area as large as the window itself, which is why a
    // view that fills it prints as 200x100.
    holder =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The view goes before the window it is attached to. A test that releases the view itself has
    // to set the pointer to null, or it would be released twice.
    if (view)
      view->Release();
    DestroyWindow(holder);
  }
  // Creating gives one reference and the query for the view's interface a second; the first is
  // dropped, so the caller owns exactly one. If creating or querying fails, the test is marked
  // failed and the result is null.
  IKyPreviewView* Make() {
    IKyObject* object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyPreviewView, 0), S_OK);
    IKyPreviewView* made = nullptr;
    if (object) {
      EXPECT_EQ(object->QueryInterface(IID_IKyPreviewView, reinterpret_cast<void**>(&made)), S_OK);
      object->Release();
    }
    return made;
  }
  // A 10 x 4 rectangle in the XY plane from (0, -2).
  static KyrArray<KyGePoint3d, const KyGePoint3d&> Rectangle() {
    KyrArray<KyGePoint3d, const KyGePoint3d&> outline;
    outline.Add(KyGePoint3d(0, -2, 0));
    outline.Add(KyGePoint3d(10, -2, 0));
    outline.Add(KyGePoint3d(10, 2, 0));
    outline.Add(KyGePoint3d(0, 2, 0));
    return outline;
  }
  // Joins the lines with a line break after each, so a test can compare the whole print or search
  // for a complete line by including the breaks on both sides.
  static std::string Printed() {
    std::string all;
    for (const std::string& line : kytyp::PreviewViewLines())
      all += line + "\n";
    return all;
  }
  HWND holder = nullptr;
  IKyPreviewView* view = nullptr;
};

TEST_F(PreviewViewFixture, AttachMakesThePreviewWindowOnce) {
  view = Make();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getWindow(), nullptr);
  // A null window is refused without using up the view: the attach that follows still succeeds.
  EXPECT_EQ(view->attach(nullptr, 3, 6), E_INVALIDARG);
  ASSERT_EQ(view->attach(holder, 3, 6), S_OK);
  HWND window = view->getWindow();
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  EXPECT_EQ(std::u16string(name), u"KYR_GL_PREVIEW");
  EXPECT_EQ(GetParent(window), holder);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200); // it fills the window it was attached to
  // A view attaches once. The second try fails and makes no second window, as the count below
  // shows.
  EXPECT_EQ(view->attach(holder, 3, 6), E_FAIL);
  EXPECT_EQ(kytyp::LivePreviewWindowCount(), 1);
  view->Release();
  // Keeps TearDown from releasing the view again.
  view = nullptr;
  EXPECT_EQ(kytyp::LivePreviewViewCount(), 0);
  EXPECT_EQ(kytyp::LivePreviewWindowCount(), 0);
  // The handle was copied before the release, so it can be checked that the window itself is gone
  // and not only the host's count of it.
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(PreviewViewFixture, AFailedAttachLeavesNoWindow) {
  view = Make();
  // The failure is set for one call, so the first attach fails and the second goes through.
  kytyp::FailCall("IKyPreviewView::attach", 1, E_FAIL);
  EXPECT_EQ(view->attach(holder, 3, 6), E_FAIL);
  EXPECT_EQ(view->getWindow(), nullptr);
  EXPECT_EQ(view->attach(holder, 3, 6), S_OK); // the next one is not failed
}

// Used as an image view: the picture, its fitting, the view mode and the redraws are kept and
// printed in place of the matrix and images; the empty picture clears it.
TEST_F(PreviewViewFixture, AnImageViewShowsItsPicture) {
  view = Make();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->attach(nullptr, 3, 6, 0), E_INVALIDARG);
  ASSERT_EQ(view->attach(holder, 3, 6, 0), S_OK);
  EXPECT_EQ(view->attach(holder, 3, 6, 0), E_FAIL);
  ASSERT_EQ(view->setColors(0xFFFFFF, 0xEE010101), S_OK);
  // With the fourth argument given, it is printed after 3 and 6, and the picture line takes the
  // place of the matrix.
  EXPECT_EQ(Printed(), "preview view 1: window 200x100 (attached 3, 6, 0), colours 0xFFFFFF 0xEE010101, mode 0, 0 "
                       "images, 0 dimensions\n  picture none, fitted 0, view mode 0 0 0, redraws 0\n");
  CxImage picture;
  picture.Create(64, 48);
  // Emptied here so that only the next four calls are recorded, which puts the redraw at index 3.
  // Printing in between adds no call.
  kytyp::ClearHostCalls();
  ASSERT_EQ(view->setPicture(picture), S_OK);
  ASSERT_EQ(view->fitPicture(), S_OK);
  ASSERT_EQ(view->setViewMode(2, -1, -1), S_OK);
  ASSERT_EQ(view->redraw(0, true), S_OK);
  EXPECT_NE(Printed().find("\n  picture 64x48, fitted 1, view mode 2 -1 -1, redraws 1\n"), std::string::npos);
  ASSERT_EQ(kytyp::HostCalls().size(), 4u);
  EXPECT_EQ(kytyp::FormatHostCall(kytyp::HostCalls()[3]), "IKyPreviewView::redraw(0, 1)");
  // An empty picture is accepted, not refused. It removes the picture only; the count of fittings
  // stays at 1.
  ASSERT_EQ(view->setPicture(CxImage()), S_OK);
  EXPECT_NE(Printed().find("\n  picture none, fitted 1,"), std::string::npos);
}

TEST_F(PreviewViewFixture, ImagesKeepTheirRecordAndBounds) {
  IKyImage3d* image = nullptr;
  // The scale of 2.5 does not enlarge the bounds: they are those of the outline's own points, x 0
  // to 10 and y -2 to 2.
  ASSERT_EQ(gp3dSite->drawImage(Rectangle(), KyGeVector3d(1, 0, 0), 1, 2.5, &image), S_OK);
  image->setColor(0xFF);
  KyGePoint3d lower, upper;
  ASSERT_EQ(image->getBounds(&lower, &upper), S_OK);
  EXPECT_EQ(lower, KyGePoint3d(0, -2, 0));
  EXPECT_EQ(upper, KyGePoint3d(10, 2, 0));
  // Moved by (100, 0, 0) and turned a quarter about Z: x in [-2, 2], y in [100, 110].
  IKyImage3d* copy = nullptr;
  ASSERT_EQ(image->copy(&copy), S_OK);
  copy->transformBy(KyGeMatrix3d::translation(KyGeVector3d(100, 0, 0)));
  // The transforms act in the order of the calls, and this one turns about the origin: (0, -2)
  // goes to (100, -2) and then to (2, 100). Turning first would give x from 98 to 102 and y from 0
  // to 10.
  copy->transformBy(KyGeMatrix3d::rotation(std::acos(-1.0) / 2, KyGeVector3d(0, 0, 1)));
  ASSERT_EQ(copy->getBounds(&lower, &upper), S_OK);
  // Compared with a tolerance because the quarter turn is computed from an inexact pi.
  EXPECT_NEAR(lower.x, -2, 1e-9);
  EXPECT_NEAR(lower.y, 100, 1e-9);
  EXPECT_NEAR(upper.x, 2, 1e-9);
  EXPECT_NEAR(upper.y, 110, 1e-9);
  EXPECT_EQ(copy->getColor(), 0xFFu);
  image->getBounds(&lower, &upper); // the original did not move
  EXPECT_EQ(upper, KyGePoint3d(10, 2, 0));
  // Revolved about X: the box of the solid, radius 2 both ways.
  IKyImage3d* revolved = nullptr;
  // The outline lies in the plane z = 0 and reaches 2 from the X axis, so turning it about that
  // axis carries the 2 into z on both sides.
  ASSERT_EQ(gp3dSite->drawImageAlongAxis(Rectangle(), KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), 0, 0.2, &revolved),
            S_OK);
  revolved->getBounds(&lower, &upper);
  EXPECT_NEAR(lower.z, -2, 1e-9);
  EXPECT_NEAR(upper.z, 2, 1e-9);
  image->Release();
  copy->Release();
  revolved->Release();
}

TEST_F(PreviewViewFixture, BadOutlinesAreRefused) {
  KyrArray<KyGePoint3d, const KyGePoint3d&> two;
  two.Add(KyGePoint3d(0, 0, 0));
  two.Add(KyGePoint3d(1, 0, 0));
  KyrArray<KyGePoint3d, const KyGePoint3d&> notFinite = Rectangle();
  // One bad coordinate is enough for the whole outline to be refused.
  notFinite.SetAt(1, KyGePoint3d(NAN, 0, 0));
  // Starts as a pointer that is not null, to show that a refused call writes null to it.
  IKyImage3d* image = reinterpret_cast<IKyImage3d*>(1);
  EXPECT_EQ(gp3dSite->drawImage(two, KyGeVector3d(1, 0, 0), 0, 1, &image), E_INVALIDARG);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(gp3dSite->drawImage(notFinite, KyGeVector3d(1, 0, 0), 0, 1, &image), E_INVALIDARG);
  EXPECT_EQ(gp3dSite->drawImage(Rectangle(), KyGeVector3d(1, 0, 0), 0, INFINITY, &image), E_INVALIDARG);
  // A missing result pointer has its own code, apart from the one for bad values.
  EXPECT_EQ(gp3dSite->drawImage(Rectangle(), KyGeVector3d(1, 0, 0), 0, 1, nullptr), E_POINTER);
}

TEST_F(PreviewViewFixture, ViewPrintShowsImagesDimensionsMatrixAndEntities) {
  view = Make();
  ASSERT_EQ(view->attach(holder, 3, 6), S_OK);
  view->setColors(0x808080, 0xEE010101);
  IKyImage3d* image = nullptr;
  ASSERT_EQ(gp3dSite->drawImage(Rectangle(), KyGeVector3d(1, 0, 0), 1, 1, &image), S_OK);
  image->setColor(0xFF00);
  view->addImage(image);
  KyrEntityGeometry line;
  line.setDimLine(KyGePoint3d(0, 0, 0), KyGePoint3d(10, 0, 0), KyGeVector3d(1, 0, 0));
  view->addGeometry(line, u"10", 0, 20);
  // Fitted: the 10 x 4 box with 10 % more, centred: scale 1/11 about (5, 0, 0).
  view->fit(10, 10, 10);
  KyGeMatrix3d matrix;
  view->getViewMatrix(&matrix);
  EXPECT_NEAR(matrix(0, 0), 1 / 11.0, 1e-12);
  // The middle of the box is at x = 5, which the scale takes to 5/11, so this offset brings it to
  // 0.
  EXPECT_NEAR(matrix(0, 3), -5 / 11.0, 1e-12);
  IKyModelObject* model = nullptr;
  ASSERT_EQ(gp3dSite->getModelObject(&model), S_OK);
  IKyModelPreviewEntity* entity = nullptr;
  ASSERT_EQ(model->createPreviewEntity(0x200000, &entity), S_OK);
  // A new entity is hidden until it is told otherwise.
  EXPECT_FALSE(entity->isVisible());
  entity->setImage(image);
  entity->setVisible(true);
  // The view and the entity both still print the image below, so neither may depend on the test's
  // reference.
  image->Release();
  EXPECT_EQ(Printed(),
            "preview view 1: window 200x100 (attached 3, 6), colours 0x808080 0xEE010101, mode 0, 1 "
            "images, 1 dimensions\n"
            // 1/11 and -5 times it, whose last digit differs from -5/11's; 0 times a negative number is -0.
            "  matrix 0.09090909090909091 0 0 -0.4545454545454546 | 0 0.09090909090909091 0 -0 | 0 0 "
            "0.09090909090909091 -0\n"
            "  image 1: 4 points along (1, 0, 0), flag 1, scale 1, colour 0xFF00, bounds (0, -2, 0) (10, 2, 0)\n"
            "  dimension 1: line \"10\", colour 0x0, size 20\n"
            "model preview entity 1: flags 0x200000, visible, image 4 points along (1, 0, 0), flag 1, "
            "scale 1, colour 0xFF00, bounds (0, -2, 0) (10, 2, 0)\n");
  // Empties the view only; the model preview entity is separate and is released on its own.
  view->clear();
  EXPECT_NE(Printed().find("0 images, 0 dimensions"), std::string::npos);
  entity->Release();
  EXPECT_EQ(kytyp::LiveModelPreviewEntityCount(), 0);
  // Without the 3D site there is no model object.
  kytyp::Set3dSiteAvailable(false);
  // The pointer still holds the earlier model object, so the check below shows that a failed call
  // sets it to null.
  EXPECT_EQ(gp3dSite->getModelObject(&model), E_FAIL);
  EXPECT_EQ(model, nullptr);
}

} // namespace
