// The template picker (27736), which chooses a stored style by name and edits or deletes stored
// styles, and the plug-in's host event sink, which opens it when the host edits parameter 5042
// (the specification template of new documents).
#pragma once

#include <CxToolBar.h>
#include <KYRTypes.h>
#include <afxwin.h>

class CSelectSpecTemplate : public CDialog {
public:
  explicit CSelectSpecTemplate(CWnd* parent);
  ~CSelectSpecTemplate() override;

  void SetSelectedName(const WCHAR* name) { m_strSelected = name; }
  const WCHAR* GetSelectedName() const { return m_strSelected; }

  BOOL OnInitDialog() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

private:
  void Fill(bool all);
  void UpdateButtons();
  CString Selected() const; // empty without a selection
  void Delete();
  void Edit();

  CxToolBar m_helpBar;
  CString m_strSelected;
};

// True for the names of the system styles, which cannot be deleted.
bool IsSystemStyleName(const WCHAR* name);

class KyParamEvents : public IKyEventsSink {
public:
  KyParamEvents();
  // IKyEventsSink::OnHostEvent: code 22 for parameter 5042 opens the picker over the window of
  // the second parameter with the record's value as preset; OK gives the record the chosen name
  // and status 0 (answered), Cancel answers 1. Anything else answers 0.
  HRESULT OnHostEvent(int code, LONG_PTR record, LONG_PTR parent) override;
  int OnParamEvent(int code, struct KyHostParamEvent* record, HWND parent);
};

extern KyParamEvents gKyParamEvents;

// Registers the global sink with the host (1); removes it again.
int RegisterParamEvents();
void UnregisterParamEvents();
