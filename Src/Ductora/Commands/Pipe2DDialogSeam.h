// The edit dialog of the 2D pipe command as the command sees it. The dialog
// (CPipe2DModifyDialog, Pipe2DDlg) is built on the command, so the command does not include
// it: it makes the dialog through the maker below, which the dialog's side installs at
// start-up (InstallPipe2DModifyDialog, Pipe2DDlg), and reads and writes the alignment through
// this interface. Test programs put scripted doubles
// in the dialog's place, so the operations are virtual.
#pragma once

#include <windows.h>

#include "PipeTools/PipeTools.h"

class Pipe2DDialogSeam {
public:
  virtual ~Pipe2DDialogSeam() = default;

  // Prepares the plan path; false when no path can be made.
  virtual bool Initialize(const KyGeVector3d& startDirection, bool startConnected, bool endConnected) = 0;
  // Aligns the current inner straight by m_alignMode: 0 aligned (or already aligned), 1
  // refused (the caller restores its backup), or a failing code.
  virtual int RebuildSegment() = 0;
  // All rows of the plan path into the backup (emptied first), and back.
  virtual void SaveVertices(KyrArray<PathArcVertex>* backup) = 0;
  virtual void RestoreVertices(void* reserved, KyrArray<PathArcVertex>* backup) = 0;
  virtual INT_PTR DoModal() = 0;
  virtual void Show(bool shown) = 0;
  // Enables or disables "Undo last alignment".
  virtual void EnableUndo(bool enabled) = 0;
  // The engine whose plan path the dialog edits.
  virtual void SetTools(CManipulationTools* tools) = 0;

  // 0 vertical, 1 horizontal, 2 object perpendicular, 3 object parallel, 4 object parallel
  // by distance.
  int m_alignMode = 0;
  double m_alignDistance = 0.0;
  KyGePoint3d m_alignLineStart;
  KyGePoint3d m_alignLineEnd;
  KyGePoint3d m_alignPoint;
  bool m_alignPointGiven = false;
  // Why the last alignment by distance was refused: the string that says it (0: no reason
  // known beyond the refusal itself).
  UINT m_alignRefusal = 0;
  // With the refusal of a last straight too short: the length it would keep and its shortest.
  double m_alignKept = 0.0;
  double m_alignShortest = 0.0;
  // An alignment asked for in this run was refused: the run counts an edit as dropped.
  bool m_editDropped = false;
  // The undo backup (before each alignment).
  KyrArray<PathArcVertex> m_backup;
};

// Makes the dialog over its parent; null when none can be made.
using Pipe2DDialogMaker = Pipe2DDialogSeam* (*)(HWND parent);
// The maker in use (null: none, then the command has no edit dialog). Returns the one it
// replaced.
Pipe2DDialogMaker SetPipe2DDialogMaker(Pipe2DDialogMaker maker);

// Makes the dialog over its parent with the maker in use; null when none is installed or it
// can make none.
Pipe2DDialogSeam* CreatePipe2DModifyDialog(HWND parent);

// The open dialog, null when none is.
extern Pipe2DDialogSeam* gpPipe2DModifyDialog;
