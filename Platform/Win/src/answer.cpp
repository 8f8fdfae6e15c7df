// The user's answers and the message boxes they answer.
#include "internal.h"
#include "machine.h"

#include <kywin/machine.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

namespace kywin::detail {
namespace {

std::mutex gMutex;
struct Queued : Answer {
  std::uint64_t mark = 0; // the user actions queued before it
};
std::deque<Queued> gAnswers;
std::vector<MessageBoxCall> gMessageBoxes;

// The buttons of each MB_TYPEMASK value, left to right.
std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  default: return {IDOK};
  }
}

// The button MB_DEFBUTTONn names; the first when there is no such button.
int DefaultButton(UINT type) {
  const std::vector<int> buttons = Buttons(type);
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

} // namespace

void ResetAnswers() {
  std::lock_guard lock(gMutex);
  gAnswers.clear();
  gMessageBoxes.clear();
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::MessageBox);
  int result = answer ? answer->value : DefaultButton(uType);
  bool answered = answer.has_value();
  // On a named machine the user's answers may wait in its folder, and what was shown is recorded
  // there, so that a program run as a child process is answered and seen the same.
  if (MachineFolderIsExplicit()) {
    if (!answer)
      if (const std::optional<std::u16string> queued = kywin::TakeMachineAnswer(u"messagebox")) {
        int value = 0;
        for (char16_t c : *queued)
          if (c >= u'0' && c <= u'9' && value < 1000)
            value = value * 10 + (c - u'0');
        result = value;
        answered = true;
      }
    char head[48];
    std::snprintf(head, sizeof head, "messagebox 0x%X %d ", uType, result);
    kywin::AppendMachineRecord(Utf8ToUtf16(head) + (lpCaption ? std::u16string(View(lpCaption)) : u"Error") + u": " +
                               std::u16string(View(lpText)));
  }
  std::lock_guard lock(gMutex);
  gMessageBoxes.push_back({hWnd, std::u16string(View(lpText)), lpCaption ? std::u16string(View(lpCaption)) : u"Error",
                           uType, result, answered});
  return result;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return MessageBoxW(hWnd, AnsiArg(lpText).get(), AnsiArg(lpCaption).get(), uType);
}

} // extern "C"

namespace kywin {

void PushAnswer(const Answer& answer) {
  std::lock_guard lock(gMutex);
  gAnswers.push_back(Queued{answer, ActionsQueued()});
}

std::optional<Answer> TakeAnswer(AnswerKind kind) {
  std::lock_guard lock(gMutex);
  auto it = std::find_if(gAnswers.begin(), gAnswers.end(), [&](const Answer& a) { return a.kind == kind; });
  if (it == gAnswers.end())
    return std::nullopt;
  Answer answer = std::move(static_cast<Answer&>(*it));
  gAnswers.erase(it);
  return answer;
}

} // namespace kywin

namespace kywin::detail {
std::optional<std::uint64_t> AnswerMark(int kind) {
  std::lock_guard lock(gMutex);
  auto it =
      std::find_if(gAnswers.begin(), gAnswers.end(), [&](const Answer& a) { return static_cast<int>(a.kind) == kind; });
  if (it == gAnswers.end())
    return std::nullopt;
  return it->mark;
}
} // namespace kywin::detail

namespace kywin {

std::size_t PendingAnswers() {
  std::lock_guard lock(gMutex);
  return gAnswers.size();
}

std::size_t PendingAnswers(AnswerKind kind) {
  std::lock_guard lock(gMutex);
  return static_cast<std::size_t>(
      std::count_if(gAnswers.begin(), gAnswers.end(), [&](const Answer& a) { return a.kind == kind; }));
}

void ClearAnswers() {
  std::lock_guard lock(gMutex);
  gAnswers.clear();
}

std::vector<MessageBoxCall> MessageBoxLog() {
  std::lock_guard lock(gMutex);
  return gMessageBoxes;
}

void ClearMessageBoxLog() {
  std::lock_guard lock(gMutex);
  gMessageBoxes.clear();
}

} // namespace kywin
