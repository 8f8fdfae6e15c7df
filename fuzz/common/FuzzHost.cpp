#include "FuzzHost.h"

#include <KyTypHost.h>
#include <VelmCtlTesting.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

namespace kyfuzz {

void ClearHostRecords() {
  kytyp::ClearHostCalls();
  (void)kytyp::TakeHostMessages();
  (void)kytyp::TakeMeasureCalls();
  (void)kytyp::TakePrompts();
  (void)kytyp::TakePreviewEraseBytes();
  kywin::ClearUiLog();
  kywin::ClearMessageBoxLog();
  kywin::ClearDebugOutput();
  kywin::ForgetParsedFiles();
  (void)kymfc::TakeEnableModelessLog();
  (void)kymfc::TakeExceptionLog();
  velmctl::ResetEntityCalls();
}

} // namespace kyfuzz
