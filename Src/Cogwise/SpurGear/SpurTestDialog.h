// CdlgSpurTest: the initial data of the spur validation analysis (dialog 213): the shared
// initial-data dialog with the pair's geometry, a link to a spur design analysis of the drawing
// whose values it copies and locks, popups of the standard modules and centre distances, and a
// check on "Analysis" that the centre distance agrees with the geometry (CdlgSpurInitTest, 221,
// lets the user correct the helix angle or the centre distance, or go on).
#pragma once

#include "Dialogs/AnalysisLink.h"
#include "Dialogs/StandardMenu.h"
#include "InputDialog/GearInitDialog.h"
#include "SpurGear/KySpurGearTest.h"

#include <KyManagers.h>

extern const GearInitLayout kSpurTestLayout;

// The standard centre distances of the popup, from command 26200.
constexpr double kCentreSeries[] = {40,  50,   63,   80,   100,  125,  140,  160,  180,  200, 225,
                                    250, 280,  315,  355,  400,  450,  500,  560,  630,  710, 800,
                                    900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500};

// The centre distance of a spur pair (20-degree rack) with teeth z1, z2, module m, helix angle
// beta (radians) and displacements x1, x2.
double SpurCentreDistance(double z1, double z2, double m, double beta, double x1, double x2);
// The centre distance to a hundredth, as the correction writes it.
double RoundCentreDistance(double a);
// The helix angle (radians, 8 to 40 degrees) at which the pair's centre distance is a, by
// bisection from beta; false when none is found (the interval closes or the step limit is
// reached).
bool CorrectHelixAngle(double a, double z1, double z2, double m, double beta, double x1, double x2, double& corrected);

class CdlgSpurTest : public CGearInitDialog {
public:
  CdlgSpurTest(IKySpurGearTest* calculator, CWnd* parent);
  ~CdlgSpurTest() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool Mirrors() const override { return false; }
  bool Linked() override;
  bool CheckInitialData() override;
  HRESULT StoreMore() override;

private:
  kyrWorkID SelectedAnalysis();
  void SelectAnalysisById(const kyrWorkID& id);
  void OnSelchangeAnalysis();
  void OnPickAnalysis();
  void OnHeadModification();
  bool CheckCentreDistance();
  void Enable(UINT id, bool on);

  CAnalysisLink m_link; // the link combo's analyses
  CString m_savedHeight;
  CToolBar m_pickBar;
  CStandardMenu m_moduleMenu;
  CStandardMenu m_centreMenu;
  UINT m_popupEdit = 0; // the edit whose popup is open: the centre distance, the module or none
};

// The question when the centre distance does not agree: its choice is 0 (correct the helix
// angle), 1 (correct the centre distance) or 2 (go on with the entered data).
class CdlgSpurInitTest : public CDialog {
public:
  CdlgSpurInitTest(double entered, double computed, bool straight, CWnd* parent);

  BOOL OnInitDialog() override;
  int Choice() const { return m_choice; }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  double m_entered;
  double m_computed;
  bool m_straight;
  int m_choice = 0;
  CToolBar m_helpBar;
};
