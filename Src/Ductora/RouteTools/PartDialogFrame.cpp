/*
 * Answers the part dialogs' small questions from plain arguments, so the window code only has to
 * carry out the result. The one stored state is gActive, taken by BeginPartDialog and given back
 * by EndPartDialog. RunModelessInput blocks in the host's input and counts on the dialog's
 * handlers writing the same result variable meanwhile.
 */
#include "RouteTools/PartDialogFrame.h"

#include <KyrDebug.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>

#include <algorithm>

namespace {

const void* gActive = nullptr;

bool SameText(const WCHAR* a, const WCHAR* b) {
  if (!a || !b)
    return false;
  // Stops at the first difference or at the end of a; comparing the characters there also tells
  // "AB" from "ABC", since a terminator differs from 'C'.
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

} // namespace

HookAction DecideHookKey(UINT key, bool ctrlDown, bool shiftDown, bool focusInDialog, bool focusIsEdit,
                         const WCHAR* focusClass) {
  switch (key) {
  case VK_TAB:
    if (!ctrlDown && focusInDialog)
      return shiftDown ? HookAction::PrevControl : HookAction::NextControl;
    break;
  case VK_RETURN:
    if (focusIsEdit)
      return HookAction::ApplyEdit;
    break;
  case VK_ESCAPE:
    if (focusIsEdit)
      return HookAction::CancelEdit;
    break;
  case VK_HOME:
    if (SameText(focusClass, kPreviewWindowClass))
      return HookAction::RestoreView;
    break;
  default: break;
  }
  return HookAction::PassOn;
}

void ComputeColumnWidths(int clientWidth, int wwWidth, int& parameterWidth, int& valueWidth) {
  // With clientWidth 300 and wwWidth 20, rest is 260 and the columns get 156 and 104. With
  // clientWidth 50, rest is 10, and both are raised to 20.
  const int rest = clientWidth - 2 * wwWidth;
  parameterWidth = std::max(wwWidth, rest * 60 / 100);
  valueWidth = std::max(wwWidth, rest * 40 / 100);
}

int FitColumnWidth(int widestText) { return widestText + 6; }

TimerAction OnTrackActivate(bool activate, bool timerRunning) {
  if (activate)
    return timerRunning ? TimerAction::None : TimerAction::Start;
  return timerRunning ? TimerAction::Stop : TimerAction::None;
}

bool TooltipTickHides(bool cursorInTooltip, bool openedForIconColumn) {
  return !cursorInTooltip && !openedForIconColumn;
}

bool BeginPartDialog(const void* dialog) {
  // A second call by the dialog that is already active succeeds; null is refused because it means
  // "none".
  if (!dialog || (gActive && gActive != dialog))
    return false;
  gActive = dialog;
  return true;
}

void EndPartDialog(const void* dialog) {
  if (gActive == dialog)
    gActive = nullptr;
}

const void* ActivePartDialog() { return gActive; }

int RunModelessInput(IKyInput* input, const std::function<bool()>& windowAlive, int& result) {
  while (result == -1 && windowAlive()) {
    if (!input) {
      result = 2;
      break;
    }
    PickResult pick;
    const HRESULT hr = input->getInput(u"", 0, &pick, 0, nullptr);
    // OK and Cancel set the result and stop the input: what they set stands.
    if (result != -1)
      break;
    if (hr == KYRINPUT_KIND_ENTER || hr == KYRINPUT_KIND_ESCAPE) {
      result = 2;
    } else if (FAILED(hr)) {
      KyrTraceW(u"ERRBREAK : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "PartDialogFrame", __LINE__);
      result = 2;
    }
  }
  if (result == -1)
    result = 2;
  return result;
}
