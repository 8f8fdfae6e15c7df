/*
 * Builds a dialog's tool bar inside a placeholder control and manages its buttons and pictures.
 * Create must succeed first: it reads the button commands from the resource, sets the sizes and
 * remembers the placeholder. LoadIDR then cuts the bitmaps by the picture width set there, and
 * Reposition fits placeholder and bar to the buttons' current size, so it belongs after changes to
 * the buttons. The image lists are members of the bar, and the control is made to let go of them
 * before they are freed.
 */
#include <CxToolBar.h>
#include <VelmCtlTesting.h>

#include <vector>

namespace {
int gFailCreates = 0; // the next Create calls that fail, for tests
} // namespace

void velmctl::FailToolBarCreate(int count) { gFailCreates = count > 0 ? count : 0; }

CxToolBar::CxToolBar() noexcept = default;

CxToolBar::~CxToolBar() {
  // The pictures go first: the window, if it is still there, must not show freed lists.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    SendMessage(TB_SETIMAGELIST, 0, 0);
    SendMessage(TB_SETDISABLEDIMAGELIST, 0, 0);
  }
  FreeImages();
}

BOOL CxToolBar::Create(CWnd* pParentWnd, UINT nID, UINT nIDResource) {
  if (m_hWnd || !pParentWnd || !pParentWnd->GetSafeHwnd())
    return FALSE;
  if (gFailCreates > 0) {
    // Used up only by calls with a valid parent on a bar without a window; calls refused earlier
    // do not count.
    --gFailCreates;
    return FALSE;
  }
  CWnd* placeholder = pParentWnd->GetDlgItem(static_cast<int>(nID));
  if (!placeholder)
    return FALSE;
  // The resource: version 1, picture width and height, the count, then the commands.
  const LPCWSTR name = MAKEINTRESOURCEW(nIDResource);
  HINSTANCE module = AfxFindResourceHandle(name, RT_TOOLBAR);
  HRSRC found = ::FindResourceW(module, name, RT_TOOLBAR);
  const auto* words = found ? static_cast<const WORD*>(::LockResource(::LoadResource(module, found))) : nullptr;
  const DWORD bytes = found ? ::SizeofResource(module, found) : 0;
  // The order of the tests matters: the size must cover the four header words before words[3] is
  // read. A resource with 3 commands needs 7 words, 14 bytes.
  if (!words || bytes < 4 * sizeof(WORD) || words[0] != 1 || bytes < (4u + words[3]) * sizeof(WORD))
    return FALSE;
  const CSize image(words[1], words[2]);
  std::vector<UINT> commands(words + 4, words + 4 + words[3]);

  if (!CreateEx(placeholder, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED,
                CRect(0, 0, 0, 0), nID))
    return FALSE;
  // A 16 x 15 picture gives a 23 x 22 button.
  SetSizes(CSize(image.cx + 7, image.cy + 7), image);
  if (!SetButtons(commands.data(), static_cast<int>(commands.size()))) {
    // Without this the window would remain, and another Create would be refused because m_hWnd is
    // set.
    DestroyWindow();
    return FALSE;
  }
  // Commands and tip requests go to the dialog, not to the placeholder.
  SetOwner(pParentWnd);
  m_hWndPlaceholder = placeholder->m_hWnd;
  return TRUE;
}

void CxToolBar::FreeImages() {
  m_images.DeleteImageList();
  m_disabledImages.DeleteImageList();
}

BOOL CxToolBar::LoadIDR(UINT nIDBitmap, COLORREF crMask, UINT nIDDisabled, COLORREF crDisabledMask) {
  if (!m_hWnd)
    return FALSE;
  // The control must drop the old lists before FreeImages destroys them, or it would draw from
  // dead handles.
  SendMessage(TB_SETIMAGELIST, 0, 0);
  SendMessage(TB_SETDISABLEDIMAGELIST, 0, 0);
  FreeImages();
  const int cx = static_cast<int>(m_sizeImage.cx);
  // Both bitmaps must load; if the disabled one fails, the normal list is freed too and the bar
  // shows no pictures.
  if (!m_images.Create(nIDBitmap, cx, 1, crMask) ||
      (nIDDisabled && !m_disabledImages.Create(nIDDisabled, cx, 1, crDisabledMask))) {
    FreeImages();
    return FALSE;
  }
  SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images.GetSafeHandle()));
  if (m_disabledImages.GetSafeHandle())
    SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_disabledImages.GetSafeHandle()));
  return TRUE;
}

void CxToolBar::Reposition() {
  if (!m_hWnd || !m_hWndPlaceholder || !::IsWindow(m_hWndPlaceholder))
    return;
  const CSize size = GetBarSize();
  ::SetWindowPos(m_hWndPlaceholder, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CxToolBar::DeleteButton(UINT nIDCommand) {
  const int index = m_hWnd ? CommandToIndex(nIDCommand) : -1;
  return index >= 0 && DeleteButtonAt(index);
}

BOOL CxToolBar::DeleteButtonAt(int nIndex) {
  if (!m_hWnd || nIndex < 0 || nIndex >= GetCount())
    return FALSE;
  return static_cast<BOOL>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex)));
}

BOOL CxToolBar::MoveButton(UINT nIDCommand, UINT nIDAfter) {
  const int from = m_hWnd ? CommandToIndex(nIDCommand) : -1;
  if (from < 0 || nIDCommand == nIDAfter || CommandToIndex(nIDAfter) < 0)
    return FALSE;
  TBBUTTON button{};
  // The button's data has to be read before the deletion, which discards it.
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&button)))
    return FALSE;
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(from));
  // Looked up after the deletion, because removing an earlier button shifts the later ones down.
  // Moving A behind C in A B C leaves B C, finds C at 1 and inserts at 2, giving B C A.
  const int after = CommandToIndex(nIDAfter);
  return static_cast<BOOL>(
      SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(after + 1), reinterpret_cast<LPARAM>(&button)));
}
