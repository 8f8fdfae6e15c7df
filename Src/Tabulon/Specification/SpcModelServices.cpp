// The specification's calls into the parts above it, over the table the frame installs.

#include "Specification/SpcModelServices.h"

namespace {
const SpcModelServices* gServices = nullptr;
} // namespace

void InstallSpcModelServices(const SpcModelServices* services) { gServices = services; }

void SpcModel::RefreshLeaders(ISpcBase* specification) {
  if (gServices && gServices->refreshLeaders)
    gServices->refreshLeaders(specification);
}

void SpcModel::NoteDocumentToConvert(const kyrWorkID& document) {
  if (gServices && gServices->noteDocumentToConvert)
    gServices->noteDocumentToConvert(document);
}
