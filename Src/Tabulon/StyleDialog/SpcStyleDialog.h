// The style settings dialog (27718): a copy of one specification style edited on pages in a tab
// control, saved under a name on request and handed back on OK; its pages (document 27720,
// export 27726) and the small dialogs they open: a new name (27737), a performance (30031) and a
// partition of a wiring document (27778); the field (27723) and partition (27731) lists with their
// add dialogs (27734, 27732), numbering (27729) and the column mapping (27777).
#pragma once

#include <ISpecificationStyle.h>
#include "Specification/SpcStyleBlocks.h"

#include <CxToolBar.h>
#include <CxTreeListCtrl.h>
#include <afxcmn.h>
#include <afxwin.h>

#include <KyrArray.h>
#include <KyrString.h>

#include <map>
#include <set>
#include <vector>

// The list, combo and edit controls of a dialog by message: GetDlgItem answers a plain CWnd for a
// control no object holds, which must not be taken for a CListBox, CComboBox or CEdit.
template <class T> class DlgControl;

class DlgControlBase {
public:
  DlgControlBase(const CWnd* parent, int id) : m_hwnd(::GetDlgItem(parent->GetSafeHwnd(), id)) {}
  DlgControlBase* operator->() { return this; }
  void EnableWindow(BOOL enable) { ::EnableWindow(m_hwnd, enable); }

protected:
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hwnd, message, wParam, lParam);
  }
  HWND m_hwnd;
};

template <> class DlgControl<CListBox> : public DlgControlBase {
public:
  using DlgControlBase::DlgControlBase;
  DlgControl* operator->() { return this; }
  int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(Send(LB_SETCURSEL, static_cast<WPARAM>(index))); }
  int AddString(const WCHAR* text) { return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int DeleteString(UINT index) { return static_cast<int>(Send(LB_DELETESTRING, index)); }
  void ResetContent() { Send(LB_RESETCONTENT); }
  void GetText(int index, CString& text) const {
    const int length = static_cast<int>(Send(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
    text = CString();
    if (length <= 0)
      return;
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text = buffer.data();
  }
};

template <> class DlgControl<CComboBox> : public DlgControlBase {
public:
  using DlgControlBase::DlgControlBase;
  DlgControl* operator->() { return this; }
  int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int AddString(const WCHAR* text) { return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Send(CB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  void SetItemData(int index, DWORD_PTR data) {
    Send(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void GetLBText(int index, CString& text) const {
    const int length = static_cast<int>(Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    text = CString();
    if (length <= 0)
      return;
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text = buffer.data();
  }
};

template <> class DlgControl<CEdit> : public DlgControlBase {
public:
  using DlgControlBase::DlgControlBase;
  DlgControl* operator->() { return this; }
  void SetLimitText(UINT count) { Send(EM_LIMITTEXT, count); }
};

// A new name that must differ (case-sensitively) from the names in use.
class ChangeNameDlg : public CDialog {
public:
  explicit ChangeNameDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strCaption; // empty: the template's
  CString m_strLabel;   // empty: "Description:"
  CString m_strName;    // in and out
  std::vector<CString> m_namesInUse;
  // Field names are stored without a leading '.', so ".Name" is the name "Name" in use.
  bool m_bWithoutLeadingDot = false;
  int m_nMaxChars = 0; // the edit's limit; 0: none
};

// One page of the settings dialog: a child dialog over the edited style. A page without a window
// neither fills nor writes, so a caller reading the style after the dialog closed gets the copy as
// it was at the close.
class CSpcStylePage : public CDialog {
public:
  CSpcStylePage(UINT templateId, CWnd* parent);
  ~CSpcStylePage() override;

  // Takes a reference to the edited style (null: none), after filling the controls from the one held.
  virtual void SetStyle(ISpecificationStyle* style);
  // 0: the controls from the style; 1: the controls into the style.
  void Exchange(int save);
  ISpecificationStyle* GetStyle() const { return m_style; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  virtual void Fill() = 0;
  virtual void Write() = 0;
  void OnOK() override {}
  void OnCancel() override {}
  bool Hidden(int id) const;

  ISpecificationStyle* m_style = nullptr;
};

// The document type and either the performances or the header items of a wiring document.
class CSpcStyleDocEmb : public CSpcStylePage {
public:
  explicit CSpcStyleDocEmb(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

protected:
  void Fill() override;
  void Write() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void RebuildList();
  void Refresh();
  void Add();
  void Delete();
  void EditLine(int line);
};

class CInsertPerformanceDlg : public CDialog {
public:
  explicit CInsertPerformanceDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::vector<int> m_numbersInUse;
  CString m_strNumber; // non-empty on entry: edit mode
  CString m_strLetter;

private:
  bool m_bEdit = false;
};

class WiringPartitionDialog : public CDialog {
public:
  explicit WiringPartitionDialog(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::set<int> m_numbersInUse;
  CString m_strNumber; // non-empty on entry: edit mode
  CString m_strText;

private:
  bool m_bEdit = false;
};

// Export block 4.
class CSpcStyleExportEmb : public CSpcStylePage {
public:
  explicit CSpcStyleExportEmb(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  const SpcExportSettings& Settings() const { return m_settings; }

protected:
  void Fill() override;
  void Write() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void UpdateDependent();

  SpcExportSettings m_settings;
};

// Export block 0: the table templates of the sheets, sheet placement, the Excel form, the
// cutting of designations and the font.
class CSpcStyleTablesEmb : public CSpcStylePage {
public:
  explicit CSpcStyleTablesEmb(CWnd* parent = nullptr);
  void SetStyle(ISpecificationStyle* style) override { SetStyle(style, m_bSimpleOnly); }
  void SetStyle(ISpecificationStyle* style, int simpleOnly);
  BOOL OnInitDialog() override;

protected:
  void Fill() override;
  void Write() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void Refresh();
  void Browse(bool first);

  int m_bSimpleOnly = 0;
  CString m_strFirstName;
  CString m_strNextName;
};

// A list page's check column: the cell shows its state and toggles on a click.
extern const WCHAR* const kSpcCheckOn;
extern const WCHAR* const kSpcCheckOff;

// The base of the two list pages (fields, partitions): the rows follow the style's list, and every
// command first writes the rows into the style and then rebuilds them from it, so row i always
// shows entry i.
class CSpcStyleListPage : public CSpcStylePage {
public:
  CSpcStyleListPage(UINT templateId, CWnd* parent);
  BOOL OnInitDialog() override;
  CxTreeListCtrl& List() { return m_list; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Fill() override;

  virtual void AddColumns() = 0;
  virtual int EntryCount() = 0;
  virtual void ShowRow(CxTreeListItem* row, int index) = 0;
  virtual bool IsCheckColumn(int column) const = 0;
  // The commands; each answers the row to select afterwards (-1: none).
  virtual int Add(int selected) = 0;
  virtual void Remove(int index) = 0;
  virtual void Move(int to, int from) = 0;
  virtual void Rename(int index) = 0;

  int Selected() const;
  bool Checked(int row, int column) const;
  void Rebuild(int select);
  void UpdateButtons();

  CxTreeListCtrl m_list;
};

// The fields of the style: order, names and the two shown flags.
class CSpcStyleHeaderEmb : public CSpcStyleListPage {
public:
  explicit CSpcStyleHeaderEmb(CWnd* parent = nullptr);

protected:
  void Write() override;
  void AddColumns() override;
  int EntryCount() override;
  void ShowRow(CxTreeListItem* row, int index) override;
  bool IsCheckColumn(int column) const override { return column == 2 || column == 3; }
  int Add(int selected) override;
  void Remove(int index) override;
  void Move(int to, int from) override;
  void Rename(int index) override;
};

// One candidate or chosen entry of the field dialog.
struct InsertFieldEntry {
  int nId = -1; // -1: a new user field
  CString strName;
  int nType = 0;
  int nFlags = 0;
  int bInUse = 0;
  int bShownSpec = 0;
  int bShownLeader = 0;
  int nWidthSpec = 100;
  int nWidthLeader = 100;
};

class CInsertField : public CDialog {
public:
  static constexpr int kMaxNameChars = 255;
  static constexpr int kMaxChosen = 100;

  explicit CInsertField(CWnd* parent);
  // A field of the style: its candidate is in use (a field without one becomes a candidate in use).
  void MarkField(int id, const WCHAR* name, int type, int flags);
  int GetChosenCount() const { return static_cast<int>(m_chosen.size()); }
  const InsertFieldEntry& GetChosen(int index) const { return m_chosen[static_cast<size_t>(index)]; }
  const std::vector<InsertFieldEntry>& Candidates() const { return m_candidates; }

  BOOL OnInitDialog() override;
  void OnOK() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void FollowRadio();
  bool NameInUse(const CString& name) const;

  std::vector<InsertFieldEntry> m_candidates;
  std::vector<InsertFieldEntry> m_chosen;
};

// The partitions of the style: order, names, leaders and quantity symbols.
class CSpcStylePartitionsEmb : public CSpcStyleListPage {
public:
  explicit CSpcStylePartitionsEmb(CWnd* parent = nullptr);
  void SetStyle(ISpecificationStyle* style) override;
  int UserIdCounter() const { return m_nLastUserId; }
  // The records of the specification the style is edited for, by partition id: a partition that
  // holds some is not deleted (they would stand in a partition the style lacks).
  void SetRecordsByPartition(std::map<int, int> records) { m_records = std::move(records); }

protected:
  void Write() override;
  void AddColumns() override;
  int EntryCount() override;
  void ShowRow(CxTreeListItem* row, int index) override;
  bool IsCheckColumn(int column) const override { return column == 1; }
  int Add(int selected) override;
  void Remove(int index) override;
  void Move(int to, int from) override;
  void Rename(int index) override;

private:
  int m_nLastUserId = 100;
  std::map<int, int> m_records;
};

class CInsertPartitionDlg : public CDialog {
public:
  static constexpr int kMaxNameChars = 127;

  struct PartitionEx {
    int nId;
    WCHAR szName[kMaxNameChars + 1];
    int nFlags;
    int bInUse;
  };

  explicit CInsertPartitionDlg(CWnd* parent);
  void MarkPartition(int id, const WCHAR* name, int flags);
  const std::vector<PartitionEx>& Candidates() const { return m_candidates; }

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nId = -1;
  CString m_strName;
  int m_bHasLeaders = 0;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void FollowRadio();

  std::vector<PartitionEx> m_candidates;
};

// Sheet and position numbering, and the three numbering values of each partition.
class CSpcStyleNumberingEmb : public CSpcStylePage {
public:
  static constexpr int kMaxChars = 7;

  explicit CSpcStyleNumberingEmb(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

protected:
  void Fill() override;
  void Write() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void ShowPartition();
  void CommitPartition();
  int StoredValue(int id);

  int m_nPartition = -1;
};

// The columns of an outside CAD's part list: host settings "Gate", not style data.
class CSpcStyleMappingEmb : public CSpcStylePage {
public:
  explicit CSpcStyleMappingEmb(CWnd* parent = nullptr);

protected:
  void Fill() override;
  void Write() override;
};

class CSpcStyleDlg : public CDialog {
public:
  explicit CSpcStyleDlg(CWnd* parent);
  ~CSpcStyleDlg() override;

  // A new copy of style (an empty style for null) for the pages; simpleOnly leaves the document
  // page out.
  void SetStyle(ISpecificationStyle* style, int simpleOnly);
  // The copy with a reference for the caller (after writing the open pages into it); null when
  // there is none.
  ISpecificationStyle* GetStyle();
  // The records of the specification the style is edited for, by partition id (none: a style alone).
  void SetRecordsByPartition(std::map<int, int> records) { m_partitionsPage.SetRecordsByPartition(std::move(records)); }

  BOOL OnInitDialog() override;

  // The page of that number (0-6), created or not.
  CSpcStylePage* GetPage(int number) { return Page(number); }
  // Page numbers of the tabs, in order (for tests and the session printer).
  const std::vector<int>& TabPages() const { return m_tabPages; }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  // The pages by number.
  CSpcStylePage* Page(int number);
  // Whether the page takes the copy in this host mode.
  bool TakesStyle(int number) const;
  void WriteAll();
  void FillAll();
  void ShowTab(int tab);
  void Save();

  CTabCtrl m_tabs;
  CxToolBar m_helpBar;
  CSpcStyleDocEmb m_docPage;
  CSpcStylePartitionsEmb m_partitionsPage;
  CSpcStyleHeaderEmb m_headerPage;
  CSpcStyleNumberingEmb m_numberingPage;
  CSpcStyleExportEmb m_exportPage;
  CSpcStyleTablesEmb m_tablesPage;
  CSpcStyleMappingEmb m_mappingPage;
  std::vector<int> m_tabPages;
  ISpecificationStyle* m_style = nullptr;
  int m_nShownPage = -1;
  int m_bSimpleOnly = 0;
};

// The host's mode flag word (0 without a host).
DWORD SpcHostFlags();
// Answers a tool-bar tip request (TTN_NEEDTEXTW) with the string of the button's command, cut to
// the tip's 79 characters; FALSE for any other notification.
BOOL SpcToolTipText(NMHDR* header);
