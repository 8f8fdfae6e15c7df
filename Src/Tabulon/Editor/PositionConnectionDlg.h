// The position record picker (30032): the positions of a specification, one row per distinct
// Position above 0, and in group documents the records of the chosen position, so that one of them
// can be attached to a position leader.
#pragma once

#include <CxToolBar.h>
#include <afxcmn.h>
#include <afxwin.h>

class CSpecification;

class PositionConnectionDlg : public CDialog {
public:
  PositionConnectionDlg(CSpecification* specification, CWnd* parent);

  // In: the record whose position row is selected at the start. Out after OK: the chosen
  // position's record, and in group documents the chosen performance's record (-1 for none).
  int m_positionRecord = -1;
  int m_performanceRecord = -1;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  bool ShowsPerformances() const;
  void AddColumns(CListCtrl& list, bool withPerformance);
  void FillPositions();
  void FillPerformances();
  void Layout();
  void ShowHelp();

  // The position list left to its own window procedure, and its notifications let pass, for the
  // life of the scope.
  class RowFilling {
  public:
    explicit RowFilling(PositionConnectionDlg& dialog);
    ~RowFilling();
    RowFilling(const RowFilling&) = delete;
    RowFilling& operator=(const RowFilling&) = delete;

  private:
    PositionConnectionDlg& m_dialog;
    HWND m_list;
  };

  CSpecification* m_specification; // not counted: the caller holds it for the dialog's run
  bool m_filling = false;          // the position list is taking its rows
  CListCtrl m_positions;
  CListCtrl m_performances;
  CxToolBar m_toolBar;
  CImageList m_rowImages;
  CImageList m_headerImages;
};

// Runs the picker over the host's main window with both values as start values. On OK writes both
// back and answers true; Cancel, OK without a position and a position whose record has gone answer
// false and leave them.
extern "C" __declspec(dllexport) bool SelectPositionRecordFromDlg(CSpecification* specification, int* positionRecord,
                                                                  int* performanceRecord);
