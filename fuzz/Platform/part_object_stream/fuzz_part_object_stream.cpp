// The input is the content of a host stream handed to a part object's LoadData. The reader
// must stay inside the data; a refused load leaves the part exactly as it was, and a taken
// one writes back (SaveData) to a state that loads again to the same part. The same content
// handed to the parameter read of a second part (IKyParamObject::readParams) is taken
// exactly when the load takes it, with the same parameters, and leaves it as it was else.

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_part_object_stream {

namespace {

using PartPtr = MComQIPtr<IKyPartObject, &IID_IKyPartObject>;
using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kyrWorkID gPart;
kyrWorkID gReader;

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
  gReader = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {name});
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

// Parameters compared field by field, numbers as bytes (a number that is not a number
// equals itself here).
bool SameParams(const std::vector<kytyp::ParamImage>& a, const std::vector<kytyp::ParamImage>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const kytyp::ParamImage& x = a[i];
    const kytyp::ParamImage& y = b[i];
    if (x.name != y.name || x.type != y.type || x.text != y.text || x.extra != y.extra ||
        std::memcmp(x.point, y.point, sizeof x.point) != 0 || std::memcmp(x.vector, y.vector, sizeof x.vector) != 0 ||
        std::memcmp(&x.number, &y.number, sizeof x.number) != 0)
      return false;
  }
  return true;
}

bool SameState(const kytyp::EntityImage& a, const kytyp::EntityImage& b) {
  return a.params == b.params && a.connections == b.connections && a.extData == b.extData && a.part == b.part;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_part_object_stream, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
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
  {
    kytyp::EditHostObject(gReader, [&](kytyp::EntityImage& image) { image.params = before.params; });
    const kytyp::EntityImage unread = *kytyp::HostObjectImage(gReader);
    MComQIPtr<IKyParamObject, &IID_IKyParamObject> reader(static_cast<IKyPartObject*>(Part(gReader)));
    Check(kytyp::StreamSetBytes(stream, data, size) == S_OK);
    const HRESULT read = reader->readParams(stream);
    const kytyp::EntityImage taken = *kytyp::HostObjectImage(gReader);
    Check(SUCCEEDED(read) == SUCCEEDED(hr));
    Check(SameParams(taken.params, SUCCEEDED(read) ? after.params : unread.params));
    Check(taken.extData == unread.extData && taken.connections == unread.connections && taken.part == unread.part);
  }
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

} // namespace fuzz_part_object_stream
