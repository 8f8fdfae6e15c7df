// The modal edit dialog of a 2D pipe (dialog 1090), as the 2D pipe command sees it. The
// dialog itself is not built yet: the module's factory makes none, and the command then
// answers E_NOTIMPL. Tests install a factory of their own.
#pragma once

#include "PipeTools/PipeTools.h"

class CPipe2DModifyDialog {
public:
  virtual ~CPipe2DModifyDialog() = default;

  // False when the path cannot be edited.
  virtual bool Initialize(const KyGeVector3d& startDirection, bool startConnected, bool endConnected) = 0;
  virtual INT_PTR DoModal() = 0;
  virtual void Show(bool shown) = 0;
  // 0 when the current segment was rebuilt by the alignment mode.
  virtual int RebuildSegment() = 0;
  // The tools' vertices to the backup and back.
  virtual void SaveVertices(KyrArray<PathArcVertex>* backup) = 0;
  virtual void RestoreVertices(void* reserved, KyrArray<PathArcVertex>* backup) = 0;
  // Checks or clears tool button 1619 "Undo last alignment".
  virtual void EnableUndo(bool enabled) = 0;

  // 0 vertical, 1 horizontal, 2 object perpendicular, 3 object parallel, 4 object parallel
  // by distance.
  int m_alignMode = 0;
  KyGePoint3d m_alignLineStart;
  KyGePoint3d m_alignLineEnd;
  double m_alignDistance = 0.0;
  KyGePoint3d m_alignPoint;
  bool m_alignPointGiven = false;
  KyrArray<PathArcVertex> m_backup;
};

// Makes the dialog over its parent; null when none can be made.
using Pipe2DModifyDialogFactory = CPipe2DModifyDialog* (*)(HWND parent);
// The factory in use; the module's own makes none. Returns the one it replaced.
Pipe2DModifyDialogFactory SetPipe2DModifyDialogFactory(Pipe2DModifyDialogFactory factory);
CPipe2DModifyDialog* CreatePipe2DModifyDialog(HWND parent);

// The open dialog, null when none is.
extern CPipe2DModifyDialog* gpPipe2DModifyDialog;
