// The document-header dialog's data part (SpecNameDlg.h).

#include "Export/SpecNameDlg.h"

#include "Specification/SpcHost.h"
#include "Specification/SpcTextUtils.h"

#include <kywin/testing.h>

namespace {

constexpr UINT kDialogId = 30025;

constexpr const WCHAR* kStandardFields[] = {u"DrawingName",       u"Designation",       u"Author",
                                            u"Control",           u"TechControl",       u"NormControl",
                                            u"Add.subject",       u"Add.text",          u"Approve",
                                            u"Enterprise",        u"Reference#",        u"First use",
                                            u"Original#",         u"Instead#",          u"Duplicate#",
                                            u"Author(date)",      u"Control(date)",     u"TechControl(date)",
                                            u"NormControl(date)", u"Add.subject(date)", u"Approve(date)",
                                            u"Sign&date 1",       u"Sign&date 2"};

} // namespace

CSpecNameDlg::CSpecNameDlg(HWND parent) : m_parent(parent) {
  for (const WCHAR* key : kStandardFields) {
    SpcProperty property;
    MakeSpcProperty(property, key, u"");
    m_fields.Add(property);
    m_checked.insert(KyrStringW(key));
  }
}

int CSpecNameDlg::AddField(const SpcProperty& property, bool checked) {
  bool found = false;
  for (int i = 0; i < m_fields.GetSize() && !found; ++i)
    if (m_fields[i].strKey == property.strKey) {
      m_fields[i].strValue = property.strValue;
      found = true;
    }
  if (!found)
    m_fields.Add(property);
  SetFieldChecked(property.strKey, checked);
  return 1;
}

void CSpecNameDlg::SetFieldChecked(const WCHAR* key, bool checked) {
  const KyrStringW text(key ? key : u"");
  if (checked)
    m_checked.insert(text);
  else
    m_checked.erase(text);
}

LONGLONG CSpecNameDlg::GetFirstFieldPosition() const { return m_fields.GetSize() > 0 ? 1 : 0; }

void CSpecNameDlg::GetNextField(LONGLONG& position, SpcProperty& out, int& checked) const {
  out = SpcProperty();
  checked = 0;
  if (position <= 0)
    return;
  const LONGLONG count = m_fields.GetSize();
  if (position > count) {
    position = 0;
    return;
  }
  out = m_fields[static_cast<int>(position - 1)];
  checked = m_checked.count(out.strKey) ? 1 : 0;
  position = position < count ? position + 1 : 0;
}

int CSpecNameDlg::DoModal() {
  KyrStringW line;
  line.Format(u"Dialog %u", kDialogId);
  SpcHostLog(line);
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
  return answer ? answer->value : IDCANCEL;
}
