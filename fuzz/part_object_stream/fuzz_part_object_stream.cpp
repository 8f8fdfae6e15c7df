// The input is the content of a host stream handed to a part object's LoadData. The reader
// must stay inside the data; a refused load leaves the part exactly as it was, and a taken
// one writes back (SaveData) to a state that loads again to the same part.

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using PartPtr = MComQIPtr<IKyPartObject, &IID_IKyPartObject>;
using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kyrWorkID gPart;

void Setup() {
  kytyp::ResetHost();
  kytyp::NewDocument(u"fuzz");
  kytyp::ParamImage name;
  name.name = u"strTheName";
  name.type = 16;
  name.text = u"Nipple";
  gPart = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {name});
  kytyp::EditHostObject(gPart, [](kytyp::EntityImage& image) {
    image.extData = {1, 2, 3};
    image.connections = {kyrGenerateWorkID()};
  });
}

PartPtr Part(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  return PartPtr(static_cast<IKyObject*>(object));
}

std::vector<BYTE> Saved() {
  StreamPtr stream;
  Check(kyrCreateStream(stream, 0) == S_OK);
  Check(Part(gPart)->SaveData(stream) == S_OK);
  std::vector<BYTE> bytes;
  Check(kytyp::StreamGetBytes(stream, bytes) == S_OK);
  return bytes;
}

bool SameState(const kytyp::EntityImage& a, const kytyp::EntityImage& b) {
  return a.params == b.params && a.connections == b.connections && a.extData == b.extData && a.part == b.part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  // Each input starts from the same part.
  kytyp::EditHostObject(gPart, [](kytyp::EntityImage& image) {
    kytyp::ParamImage name;
    name.name = u"strTheName";
    name.type = 16;
    name.text = u"Nipple";
    image.params = {name};
    image.extData = {1, 2, 3};
    image.part = kytyp::PartImage();
  });
  const kytyp::EntityImage before = *kytyp::HostObjectImage(gPart);
  StreamPtr stream;
  Check(kyrCreateStream(stream, 0) == S_OK);
  Check(kytyp::StreamSetBytes(stream, data, size) == S_OK);
  const HRESULT hr = Part(gPart)->LoadData(stream, 0);
  const kytyp::EntityImage after = *kytyp::HostObjectImage(gPart);
  if (FAILED(hr)) {
    Check(SameState(before, after));
    return 0;
  }
  // Taken: what it saves loads again and saves to the same bytes (compared as bytes, so
  // that numbers that are not numbers compare too).
  const std::vector<BYTE> first = Saved();
  StreamPtr again;
  Check(kyrCreateStream(again, 0) == S_OK);
  Check(kytyp::StreamSetBytes(again, first.data(), first.size()) == S_OK);
  Check(Part(gPart)->LoadData(again, 0) == S_OK);
  Check(Saved() == first);
  return 0;
}
