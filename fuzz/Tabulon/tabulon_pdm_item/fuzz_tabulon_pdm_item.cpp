// The input is a PDM item: its first byte chooses the document type, the rest is UTF-16LE text cut
// into lines at line feeds: the name, the designation, then one attribute a line, "FIELD=VALUE"
// (a line whose first unit is below 32 names a field of the style by that number). The item goes
// into a record. Name and Mark must then hold the item's texts exactly, and Position keeps its old
// value, 0 or a number its attribute's text spells; and the whole specification's check
// (SpcSoundness.h) finds it sound.

#include "Editor/SpcItemFill.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_pdm_item {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void SetUpOnce() {
  static const bool done = [] {
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

class Item final : public IFbvItem {
public:
  std::u16string name, designation;
  std::vector<std::pair<std::u16string, std::u16string>> attributes; // field name, value
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out)
      *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT getName(KyrStringW* out) override {
    *out = name.c_str();
    return S_OK;
  }
  HRESULT getDesignation(KyrStringW* out) override {
    *out = designation.c_str();
    return S_OK;
  }
  int getAttributeCount() override { return static_cast<int>(attributes.size()); }
  HRESULT getAttribute(int index, KyrStringW* value, KyrStringW* field) override {
    if (index < 0 || static_cast<size_t>(index) >= attributes.size())
      return E_INVALIDARG;
    *value = attributes[static_cast<size_t>(index)].second.c_str();
    *field = attributes[static_cast<size_t>(index)].first.c_str();
    return S_OK;
  }
};

// The leading integer an integer field may take from a text (digits after blanks and a sign).
bool SpellsNumber(const std::u16string& text, LONG value) {
  const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  return text.find(std::u16string(digits.begin(), digits.end())) != std::u16string::npos;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_pdm_item, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size < 1)
    return 0;
  static const int kTypes[] = {0, 1, 2, 4};
  const int type = kTypes[data[0] % 4];
  std::u16string units((size - 1) / 2, u'\0');
  if (!units.empty())
    std::memcpy(units.data(), data + 1, units.size() * 2);
  // A zero ends a text as it would in a stored string.
  units.resize(std::char_traits<char16_t>::length(units.c_str()));

  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  spc->SetStyle(style);

  Item item;
  std::vector<std::u16string> lines;
  for (size_t start = 0;;) {
    const size_t end = units.find(u'\n', start);
    lines.push_back(units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos)
      break;
    start = end + 1;
  }
  item.name = lines[0];
  item.designation = lines.size() > 1 ? lines[1] : std::u16string();
  for (size_t i = 2; i < lines.size() && i < 66; ++i) {
    const std::u16string& line = lines[i];
    if (!line.empty() && line[0] < 32 && spc->GetFieldCount() > 0) {
      KyrStringW name;
      spc->GetFieldName(&name, spc->GetFieldId(line[0] % spc->GetFieldCount()));
      item.attributes.emplace_back(static_cast<const WCHAR*>(name), line.substr(1));
      continue;
    }
    const size_t equals = line.find(u'=');
    item.attributes.emplace_back(line.substr(0, equals),
                                 equals == std::u16string::npos ? std::u16string() : line.substr(equals + 1));
  }

  const int id = spc->AddRecord(-1);
  CRecord* record = dynamic_cast<CRecord*>(spc->GetRecord(id));
  Check(record != nullptr);
  record->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{5}));
  Check(FillRecordFromFbvItem(spc, record, &item));

  KYRVariant value;
  record->GetValue(SPC_FIELD_NAME, value);
  Check(std::u16string(static_cast<const WCHAR*>(value.ToString())) == item.name);
  record->GetValue(SPC_FIELD_MARK, value);
  Check(std::u16string(static_cast<const WCHAR*>(value.ToString())) == item.designation);
  // Position keeps 5 unless an attribute for it spelled the number it holds now (a negative one
  // stores 0).
  Check(record->GetValue(SPC_FIELD_POSITION, value) && value.GetType() == KYRVT_INT);
  if (value.GetInt() != 5 && value.GetInt() != 0) {
    KyrStringW positionName;
    spc->GetFieldName(&positionName, SPC_FIELD_POSITION);
    bool spelled = false;
    for (const auto& [field, text] : item.attributes)
      if (spc->FindFieldByName(field.c_str()) == SPC_FIELD_POSITION && SpellsNumber(text, value.GetInt()))
        spelled = true;
    Check(spelled);
  }
  // The item's attributes may name any field, Partition among them: what the fill stores is sound,
  // read as the editor reads it (group type B's item rules for that document type).
  Check(CheckSpecification(*spc, SpcCheckScope{}, type == SPC_DOC_GROUP_B).empty());
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_pdm_item
