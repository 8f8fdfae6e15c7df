// The plug-in's module hands its specification the services of the folders above it as it
// attaches. A program that links the plug-in's objects has no module to attach: linking this
// installs them as the program starts, so its specifications get styles, leaders and exports as
// they do in the host.

#include "Frame/TabulonStartup.h"

namespace {

[[maybe_unused]] const bool kInstalled = [] {
  InstallTabulonServices(true);
  return true;
}();

} // namespace
