// The modal edit dialog of a 2D pipe (dialog 1090): the user steps through the segments of
// the plan path of the 2D pipe command's engine, types a straight's length or a bend's inner
// radius, aligns an inner straight (vertical, horizontal, or perpendicular, parallel or
// parallel at a distance to a picked line), undoes, accepts or discards. The geometry of
// every edit works on the engine's plan path (m_sections) and refits the bends through
// CManipulationTools::MoveSegment.
//
// The 2D pipe command reaches the dialog through the factory below and the interface and
// global pointer of Commands/Pipe2DDialogSeam.h; its tests put scripted doubles in its place,
// so the operations the command calls are virtual.
#pragma once

#include <afxwin.h>

#include <commctrl.h>

#include "Commands/Pipe2DDialogSeam.h"
#include "PipeTools/PipeTools.h"

class CPipe2DModifyDialog : public CDialog, public Pipe2DDialogSeam {
public:
  explicit CPipe2DModifyDialog(CWnd* parent = nullptr);
  ~CPipe2DModifyDialog() override;
  CPipe2DModifyDialog(const CPipe2DModifyDialog&) = delete;
  CPipe2DModifyDialog& operator=(const CPipe2DModifyDialog&) = delete;

  // ---- Segment edits (the engine of the 2D pipe command, or the one SetTools gave) ----

  // Prepares the plan path: a new pipe without a path block between two connected ends gets
  // an automatic path between the engine's ends (startDirection is the engine's own start
  // direction); a stored pipe loads its path. False when no path can be made.
  bool Initialize(const KyGeVector3d& startDirection, bool startConnected, bool endConnected) override;
  // The current straight to the length: 0 done, 1 refused, or a failing code of the move.
  int SetSegmentLength(double length);
  // The current bend to the axis radius: 0 done, 1 refused, or a failing code.
  int SetBendRadius(double radius);
  // Aligns the current inner straight by m_alignMode: 0 aligned (or already aligned), 1
  // refused (the caller restores its backup), or a failing code.
  int RebuildSegment() override;
  // All rows of the plan path into the backup (emptied first), and back.
  void SaveVertices(KyrArray<PathArcVertex>* backup) override;
  void RestoreVertices(void* reserved, KyrArray<PathArcVertex>* backup) override;
  // Writes the accepted edit into the pipe: path rebuilt, end point and direction, end
  // codes, a version-3 block. False when nothing could be saved (the stored path stays).
  bool WriteBack();

  // ---- The window ----

  INT_PTR DoModal() override;
  void Show(bool shown) override;
  // Enables or disables "Undo last alignment".
  void EnableUndo(bool enabled) override;
  // The controls for the current segment; with redraw the pipe is drawn with it lit.
  void ShowSegment(bool redraw);
  // What OK and Enter outside the number edits do, and what Cancel and Escape do, without
  // closing. AcceptActions is false, nothing stored, when the pipe's own Dn and wall make no
  // pipe (a box names them; the dialog stays open on OK).
  bool AcceptActions();
  void DiscardActions();

  void SetTools(CManipulationTools* tools) override { m_tools = tools; }
  CManipulationTools* Tools() const { return m_tools; }

  // The alignment fields and the undo backup are the seam's (Commands/Pipe2DDialogSeam.h);
  // the initial backup is made by Initialize.
  KyrArray<PathArcVertex> m_initialBackup;
  // The pipe's extended data as the dialog found it: Cancel puts it back.
  KyrArray<BYTE> m_initialExData;
  bool m_initialExDataKept = false;
  CEdit m_numberEdit;
  CEdit m_radiusEdit;
  CEdit m_lengthEdit;
  HWND m_alignBar = nullptr;
  HWND m_mainBar = nullptr;
  HWND m_previousBar = nullptr;
  HWND m_nextBar = nullptr;
  HIMAGELIST m_alignImages = nullptr;
  HIMAGELIST m_mainImages = nullptr;
  HIMAGELIST m_previousImages = nullptr;
  HIMAGELIST m_nextImages = nullptr;
  int m_segment = 0;
  BYTE m_startConnected = 0;
  BYTE m_endConnected = 0;
  BYTE m_endFree = 1;
  // Whether "Fix beginning of segment" is on; the dialog's radio sets it while open.
  bool m_fixBeginning = true;
  // Why the last SetSegmentLength or SetBendRadius refused its value: the string that says it.
  UINT m_editRefusal = 0;

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

private:
  int Rows() const;
  KyGePoint3d Row(int i) const;
  void Refresh(bool redraw);
  bool AutomaticPath();
  int FindGrip(const KyGePoint3d& point, int& grip);
  int AlignAtDistance();
  void ReadSegmentNumber();
  void StepSegment(int by);
  void RunAlignment(int mode);
  void AlignNow(int mode);
  void BaseParameters();
  void CopyToFile();
  void EnterNumber(bool length);
  // A box that names a typed value the dialog did not take as typed, and why.
  void SayTyped(const KyrStringW& text) const;
  bool FixBeginning() const;

  CManipulationTools* m_tools = nullptr;
};

// Makes the dialog over its parent; null when none can be made.
using Pipe2DModifyDialogFactory = CPipe2DModifyDialog* (*)(HWND parent);
// The factory in use; the module's own makes the dialog above. Returns the one it replaced.
// CreatePipe2DModifyDialog (Commands/Pipe2DDialogSeam.h) makes it with the factory in use
// while the dialog is installed.
Pipe2DModifyDialogFactory SetPipe2DModifyDialogFactory(Pipe2DModifyDialogFactory factory);

// Installs the dialog as the 2D pipe command's edit dialog (SetPipe2DDialogMaker), or with
// false takes it away when it is the one installed. The module does it at load and unload.
void InstallPipe2DModifyDialog(bool install);
