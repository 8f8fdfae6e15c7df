// State shared by the sources of the MFC stand-in; not exported.
#pragma once

#include <afxcmn.h>

#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace kymfc::detail {

// The UI runs on one thread; the maps and the creation hook belong to it.
struct ThreadState {
  MSG lastSent{};                // the message being handled (CWnd::Default)
  CWnd* pWndInit = nullptr;      // the object the next created window is attached to
  HHOOK hHookCbt = nullptr;      // the creation hook while one is wanted
  CException* pending = nullptr; // thrown by a handler, waiting for its modal loop
  HWND lockoutNotify = nullptr;  // a window exchanging data with its controls (UpdateData)
  std::unordered_map<HWND, CWnd*> permanent;
  // Recent answers of CWnd::FromHandlePermanent (misses too), in slots by handle: the messages
  // of a dialog being filled go to the same few windows thousands of times. Attach and Detach
  // empty it.
  struct CachedWnd {
    HWND hWnd = nullptr;
    CWnd* pWnd = nullptr;
  };
  static constexpr size_t kCachedWnds = 16;
  CachedWnd cachedWnds[kCachedWnds];
  CachedWnd& CachedWndSlot(HWND hWnd) { return cachedWnds[(reinterpret_cast<uintptr_t>(hWnd) >> 2) % kCachedWnds]; }
  void ForgetCachedWnds() {
    for (CachedWnd& c : cachedWnds)
      c = {};
  }
  // Temporary objects by handle, at most one per class (a header seen as CHeaderCtrl and as CWnd).
  std::unordered_map<HWND, std::vector<std::unique_ptr<CWnd>>> tempWnd;
  std::unordered_map<HDC, std::unique_ptr<CDC>> tempDC;
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> tempMenu;
  std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>> tempImageList;
  // The objects CDC::SelectObject gave back for the handles it put out of the DC, at most one
  // per class (a pen seen as CPen and as CGdiObject); they never delete what they show.
  std::unordered_map<HGDIOBJ, std::vector<std::unique_ptr<CGdiObject>>> tempGdi;
  std::vector<BOOL> modelessLog;
  std::vector<std::u16string> exceptionLog;

  ThreadState() = default;
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;
  ~ThreadState() { ForgetTempGdi(); }
  void ForgetTempGdi() {
    for (auto& [h, objects] : tempGdi)
      for (auto& o : objects)
        o->m_hObject = nullptr;
    tempGdi.clear();
  }
};
ThreadState& State();
// CWnd::FromHandlePermanent with the state at hand: the recent answer inline, else the map.
CWnd* PermanentWndInMap(ThreadState& s, HWND hWnd);
inline CWnd* PermanentWnd(ThreadState& s, HWND hWnd) {
  const ThreadState::CachedWnd& slot = s.CachedWndSlot(hWnd);
  return slot.hWnd == hWnd && hWnd ? slot.pWnd : PermanentWndInMap(s, hWnd);
}

// The object of that class for the handle: the permanent one when it is of the class, else a
// temporary one of the class (freed by AfxUnlockTempMaps); nullptr for null.
template <class T> T* WindowOf(HWND hWnd) {
  if (!hWnd)
    return nullptr;
  if (CWnd* permanent = CWnd::FromHandlePermanent(hWnd)) {
    if (T* typed = dynamic_cast<T*>(permanent))
      return typed;
  }
  auto& objects = State().tempWnd[hWnd];
  for (auto& o : objects) {
    CWnd& object = *o;
    if (typeid(object) == typeid(T))
      return static_cast<T*>(o.get());
  }
  auto made = std::make_unique<T>();
  made->m_hWnd = hWnd;
  T* out = made.get();
  objects.push_back(std::move(made));
  return out;
}

// Keeps an exception a handler threw for the modal loop that runs, or frees it when none runs.
void KeepException(CException* e, UINT message);
// Takes the kept exception (nullptr when none).
CException* TakeException();

} // namespace kymfc::detail
