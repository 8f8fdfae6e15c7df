// The gear-steel table is the host's: any row it holds (numbers of any value, texts of any
// length, indexes outside their lists) must read, be searched for and described without a
// crash or a read past a list, and a row read must be found again by findMaterial.
#include "Frame/CogwiseModule.h"
#include "Materials/GearMaterialManager.h"

#include <KyTypHost.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_gear_materials {

namespace {

constexpr ULONGLONG kNode = 0x42B1EA0DCFE18300ull;

// Takes bytes from the front of the input; zeros once it runs out.
struct Bytes {
  const uint8_t* data;
  size_t size;
  template <class T> T Take() {
    T value{};
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_gear_materials, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp::ResetHost();
  gCogwiseModule = ::GetModuleHandleW(nullptr);
  kytyp::AddDbTable(kNode, 18);
  Bytes in{data, size};
  const int rows = in.Take<uint8_t>() % 5;
  for (int r = 0; r < rows; ++r) {
    std::vector<kytyp::DbCell> row(18);
    for (kytyp::DbCell& cell : row) {
      const uint8_t kind = in.Take<uint8_t>();
      cell.isText = kind & 1;
      if (cell.isText) {
        const size_t length = (kind >> 1) % 64;
        for (size_t k = 0; k < length; ++k)
          cell.text += static_cast<char16_t>(in.Take<uint16_t>());
      } else {
        cell.number = in.Take<double>();
      }
    }
    kytyp::AddDbTableRow(kNode, row);
  }
  IUnknown* object = nullptr;
  CKyGearMaterialManager::CreateInstance(&object);
  void* p = nullptr;
  object->QueryInterface(IID_IKyGearMaterialManager, &p);
  object->Release();
  auto* manager = static_cast<IKyGearMaterialManager*>(p);
  if (manager->open() != S_OK)
    std::abort();
  for (int r = 0; r < manager->getCount(); ++r) {
    GearMaterial m;
    if (manager->getMaterial(&m, r) != S_OK)
      std::abort();
    KyrStringW text;
    m.FormatDescription(text, true);
    m.FormatDescription(text, false);
    int found = -1;
    // A row with a NaN number equals no record; any other row is found at or before itself.
    if (manager->findMaterial(&found, &m, 0) == S_OK && (found < 0 || found > r))
      std::abort();
  }
  manager->Release();
  return 0;
}

} // namespace fuzz_gear_materials
