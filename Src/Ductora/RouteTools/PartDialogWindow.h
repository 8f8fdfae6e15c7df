// The window of the builder's part dialogs (dialog 1150): the parameter grid with its edit box,
// popups and tooltip, the 3D preview, the tool bar, OK and Cancel, the keyboard hook, and the
// modal or modeless run. What the grid shows and what an edit does is the content's (the
// assembled bend's or the joint of tubes').
#pragma once

#include <windows.h>

#include <KyManagers.h>
#include <KyPreviewView.h>

#include "RouteTypes/RouteTypes.h"

// Control ids of dialog 1150.
inline constexpr int kPartDialogId = 1150;
inline constexpr int kPartGridId = 1291;
inline constexpr int kPartPreviewId = 1292;
inline constexpr int kPartToolbarPlaceId = 1263;
// Tool bar commands.
inline constexpr int kPartHelpCommand = 57670;
inline constexpr int kPartHiddenCommand = 1705;
inline constexpr int kPartDisplayCommand = 1744;
// The edit box's id (a child of the grid).
inline constexpr int kPartEditId = 1001;

// What a part dialog shows and does; the window asks it and tells it what the user did.
class PartDialogContent {
public:
  virtual ~PartDialogContent() = default;
  virtual const WCHAR* Caption() const = 0;
  virtual const WCHAR* HelpTopic() const = 0;
  // The bend's grid has the automatic-switch icon column.
  virtual bool HasIconColumn() const = 0;
  // How many preview entities it places in the model.
  virtual int ModelEntityCount() const = 0;

  virtual void Rows(KyrIntArray& rows) const = 0;
  virtual KyrStringW Label(int row) const = 0;
  virtual KyrStringW Value(int row) const = 0;
  virtual bool ReadOnly(int row) const = 0;
  virtual bool InError(int /*row*/) const { return false; }
  // The colour swatch of the row's label cell; -1 for none.
  virtual int Swatch(int /*row*/) const { return -1; }
  // The automatic switch of the row: -1 none, 0 automatic, 1 fixed by the user.
  virtual int Switch(int /*row*/) const { return -1; }
  virtual bool Toggle(int /*row*/) { return false; }
  // The choices of a popup row (values and texts) and the current value; false for a row
  // edited as text.
  virtual bool Choices(int row, KyrIntArray& values, KyrArray<KyrStringW>& texts, int& current) const = 0;
  virtual bool Choose(int row, int value) = 0;
  virtual bool Edit(int row, const WCHAR* text) = 0;
  // OK may be pressed.
  virtual bool CanConfirm() const { return true; }
  // Opening the edit box on this row rebuilds the preview with the edited part marked.
  virtual bool MarksEditedRow(int /*row*/) const { return false; }

  // The model object and whether a placement was given.
  virtual IKyModelObject* Model() const = 0;
  // Fills the preview view (null: none) with the images and dimensions, and puts the same
  // images placed in the model on the entities (count of them, may be 0). editedRow is the
  // row whose edit box is open (0: none); display is the tool bar's display flag.
  virtual void BuildPreview(IKyPreviewView* view, bool display, int editedRow, IKyModelPreviewEntity* const* entities,
                            int count) = 0;
};

// Shows the dialog over parent: modally without input, else modeless while the host input
// runs. 1 OK, 2 Cancel; 2 without a window when another part dialog is active.
int RunPartDialog(PartDialogContent& content, HWND parent, IKyInput* input);

// The dialog window of the running part dialog (null when none): for tests.
HWND ActivePartDialogWindow();
