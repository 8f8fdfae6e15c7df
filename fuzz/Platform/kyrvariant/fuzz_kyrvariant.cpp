// Records keep their values as texts and GUIDs are read through the variant, so any text may
// reach KYRVariant::FromString with any type code. A text that is refused leaves the variant
// as it was; one that is taken gives a value of that type whose own text reads back to the same
// value, and every conversion of it answers.
//
// Input: byte 0 is the type code (any byte, so unknown codes too); the rest is UTF-16LE text,
// which a zero ends as it would in a buffer.
//
// KY_WRITE_SEEDS=FOLDER writes the seed corpus through ToString and exits.

#include <KYRVariant.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kyrvariant {

namespace {

bool Same(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && std::isnan(a.GetDouble()))
    return std::isnan(b.GetDouble());
  if (a.GetType() == KYRVT_DOUBLE_ARRAY && b.GetType() == KYRVT_DOUBLE_ARRAY) {
    // NaN elements compare by their texts.
    return a.ToString() == b.ToString();
  }
  return a.GetType() == b.GetType() && a == b;
}

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void WriteSeed(const std::string& folder, const char* name, const KYRVariant& value) {
  const KyrStringW text = value.ToString();
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file.put(static_cast<char>(value.GetType()));
  file.write(reinterpret_cast<const char*>(static_cast<const WCHAR*>(text)),
             static_cast<std::streamsize>(text.GetLength()) * 2);
  Check(static_cast<bool>(file));
}

void WriteSeeds(const std::string& folder) {
  KYRVariant v;
  WriteSeed(folder, "empty", v);
  WriteSeed(folder, "int", KYRVariant(static_cast<LONG>(-2147483647 - 1)));
  WriteSeed(folder, "double", KYRVariant(0.1));
  WriteSeed(folder, "double_exponent", KYRVariant(-1.5e-300));
  WriteSeed(folder, "double_inf", KYRVariant(HUGE_VAL));
  WriteSeed(folder, "bool", KYRVariant(true));
  WriteSeed(folder, "string", KYRVariant(u"Болт М12; ГОСТ 7798-70"));
  GUID guid{0x3E1B1D00, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
  WriteSeed(folder, "workid", KYRVariant(kyrWorkID(guid)));
  const LONG ints[] = {7, -8, 2147483647};
  v.SetIntArray(ints, 3);
  WriteSeed(folder, "ints", v);
  const double doubles[] = {0.5, -1e300, 2.5e-8};
  v.SetDoubleArray(doubles, 3);
  WriteSeed(folder, "doubles", v);
  const KyrStringW texts[] = {KyrStringW(u"a"), KyrStringW(u""), KyrStringW(u"Ж")};
  v.SetStringArray(texts, 3);
  WriteSeed(folder, "strings", v);
  const BYTE bytes[] = {0, 1, 0xAB, 0xFF};
  v.SetByteArray(bytes, 4);
  WriteSeed(folder, "bytes", v);
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_kyrvariant) {
  if (const char* folder = std::getenv("KY_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_kyrvariant, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 1)
    return 0;
  const int type = data[0];
  std::u16string text((size - 1) / 2, u'\0');
  if (!text.empty())
    std::memcpy(text.data(), data + 1, text.size() * 2);

  const KYRVariant before(u"unchanged");
  KYRVariant value(before);
  if (!value.FromString(type, text.c_str())) {
    Check(Same(value, before));
    return 0;
  }
  Check(value.GetType() == type);

  // Every conversion answers (a string is read as a number or an id here).
  (void)value.GetInt();
  (void)value.GetDouble();
  (void)value.GetBool();
  (void)value.GetWorkId();

  // Its own text reads back to the same value.
  KYRVariant again;
  Check(again.FromString(type, value.ToString()));
  Check(Same(again, value));
  return 0;
}

} // namespace fuzz_kyrvariant
