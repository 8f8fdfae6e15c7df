// The 3D pipe command: on the 3D modelling host it creates or edits a pipe in a modeless
// dialog while the user picks in the 3D view. One global instance; KYRInit registers its
// event sink part with the host. The command itself is not built yet: Run answers
// E_NOTIMPL, and the monitor and event sink parts keep their default answers.
#pragma once

#include <KYRTypes.h>

// The base of the 3D commands: one operation, the run.
class _kyrCmd4Inv {
public:
  virtual HRESULT Run() = 0;

protected:
  ~_kyrCmd4Inv() = default;
};

class kyrCmd4Inv_Pipe final : public _kyrCmd4Inv, public IUniEntMonitorSink, public IKyEventsSink {
public:
  kyrCmd4Inv_Pipe() noexcept = default;

  HRESULT Run() override;
};

// The module's 3D pipe command.
extern kyrCmd4Inv_Pipe gPipe3DCommand;
