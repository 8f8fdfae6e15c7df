// Modal loops run outside the layer (kywin/modal.h).
#include "ui.h"

#include <kywin/modal.h>

#include <algorithm>

namespace kywin {

void EnterModalLoop(HWND modal) {
  if (!detail::FindWin(modal))
    return;
  detail::ModalStack().push_back(modal);
  detail::Log(u"modal " + detail::Describe(modal));
}

void LeaveModalLoop(HWND modal) {
  auto& stack = detail::ModalStack();
  // The innermost entry of that window: a window may run a loop again later.
  auto it = std::find(stack.rbegin(), stack.rend(), modal);
  if (it != stack.rend())
    stack.erase(std::next(it).base());
}

void SetNextDialogTemplateId(UINT id) { detail::SetPendingDialogId(id); }

} // namespace kywin
