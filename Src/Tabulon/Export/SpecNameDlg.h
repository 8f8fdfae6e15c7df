// CSpecNameDlg: the document-header dialog (dialog 30025) of the export: the title-block fields
// with their values, each checked (exported) or not, a check box and an edit per known field.
#pragma once

#include <afxwin.h>

#include <KyrString.h>
#include <SpcTypes.h>
#include <kyrtempl.h>

#include <set>

class CSpecNameDlg : public CDialog {
public:
  // Starts with the standard title-block fields, each with an empty value and checked.
  explicit CSpecNameDlg(CWnd* parent);

  // The entry with the property's key takes its value (keeping its own captions); a new key is
  // appended. Then the key is marked as asked. 1.
  int AddField(const SpcProperty& property, bool checked);
  // Marks a key as checked or not; the key need not have an entry.
  void SetFieldChecked(const WCHAR* key, bool checked);
  // 1 when there is an entry, else 0.
  LONGLONG GetFirstFieldPosition() const;
  // The entry at the position (from 1) and whether it is checked; the next position, 0 after the
  // last. A position of 0 or past the entries gives four empty texts, unchecked, and 0.
  void GetNextField(LONGLONG& position, SpcProperty& out, int& checked) const;

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

private:
  KyrArray<SpcProperty> m_fields;
  std::set<KyrStringW> m_checked;
};

// The edit (edit true) or check box of a title-block field's system name; -1 (and a host log
// line) for a name without controls.
int GetStampControlId(const WCHAR* systemName, bool edit);
// The system name of a title-block check box or edit; empty (and a host log line) for any other id.
KyrStringW GetStampSystemName(int controlId);
