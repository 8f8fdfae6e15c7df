// Windows and messages, and message boxes answered from the answer queue.
#include <windows.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of the window procedure, stored as it arrived. Tests compare these in order, so the
// list shows both what was delivered and when.
struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Received> gReceived;

// Records first and decides afterwards, so a refused creation leaves its WM_CREATE in the list
// too. The reply to WM_USER is the sum of both parameters, which lets a test see that the sender
// gets the procedure's own result. The rest goes to DefWindowProcW, whose answer to WM_NCCREATE
// must be nonzero or creation would stop there.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  gReceived.push_back({hwnd, message, wParam, lParam});
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The creation parameter -1 is a marker that is only compared, never dereferenced. Returning
    // -1 from WM_CREATE refuses the window.
    return cs->lpCreateParams == reinterpret_cast<LPVOID>(-1) ? -1 : 0;
  }
  if (message == WM_USER)
    return static_cast<LRESULT>(wParam) + lParam;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers two classes that share one procedure, so messages for windows of either class land in
// the same list.
class WinWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    gReceived.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"_indebmon";
    // Registering a name twice fails, so this passes for every test only because ResetAll also
    // forgets the classes.
    ASSERT_NE(RegisterClassW(&wc), 0);
    wc.lpszClassName = u"KyTestFrame";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override { kywin::ResetAll(); }

  // A parent turns the window into a child through WS_CHILD; without one it is top-level and
  // FindWindowW can see it. The param reaches the procedure as lpCreateParams.
  HWND Create(const char16_t* cls, const char16_t* title, HWND parent = nullptr, LPVOID param = nullptr) {
    return CreateWindowExW(0, cls, title, parent ? WS_CHILD : 0, 0, 0, 100, 100, parent, nullptr, nullptr, param);
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> m;
    for (const Received& r : gReceived)
      m.push_back(r.message);
    return m;
  }
};

TEST_F(WinWindowTest, CreateSendsWmCreateAndMayBeRefused) {
  int marker = 0;
  HWND w = Create(u"KyTestFrame", u"Frame", nullptr, &marker);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(gReceived[1].hwnd, w);
  EXPECT_TRUE(IsWindow(w));

  gReceived.clear();
  EXPECT_EQ(Create(u"KyTestFrame", u"Refused", nullptr, reinterpret_cast<LPVOID>(-1)), nullptr);
  // The refused window is still torn down with both destroy messages, but never gets WM_SIZE or
  // WM_MOVE.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(FindWindowW(nullptr, u"Refused"), nullptr);

  // Cleared so that the error checked below can only come from this creation.
  SetLastError(0);
  EXPECT_EQ(Create(u"NoSuchClass", u"x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  // Class names compare without regard to case, so this collides with the KyTestFrame registered
  // in SetUp.
  wc.lpszClassName = u"KYTESTFRAME";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(WinWindowTest, FindWindowByClassAndTitle) {
  HWND monitor = Create(u"_indebmon", u"Debug monitor");
  HWND frame = Create(u"KyTestFrame", u"Main");
  HWND child = Create(u"KyTestFrame", u"Child", frame);
  struct Case {
    const char16_t* cls;
    const char16_t* title;
    HWND expected;
  };
  // A null class or title matches anything; when both are given, both must match, ignoring case.
  const Case cases[] = {
      {u"_indebmon", nullptr, monitor},   {u"_INDEBMON", u"debug MONITOR", monitor}, {u"_indebmon", u"Other", nullptr},
      {nullptr, u"Main", frame},          {u"KyTestFrame", u"Child", nullptr}, // children are not top-level
      {u"NoSuchClass", nullptr, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindWindowW(c.cls, c.title), c.expected);
  EXPECT_EQ(FindWindowA("_indebmon", nullptr), monitor);
  EXPECT_NE(child, nullptr);
  HWND newer = Create(u"_indebmon", u"Second");
  EXPECT_EQ(FindWindowW(u"_indebmon", nullptr), newer) << "the most recent window first";
}

TEST_F(WinWindowTest, SendDeliversAtOncePostWaitsForThePump) {
  HWND w = Create(u"KyTestFrame", u"Main");
  gReceived.clear();
  EXPECT_EQ(SendMessageW(w, WM_USER, 40, 2), 42);
  ASSERT_EQ(gReceived.size(), 1u);

  // These two are not WM_USER itself, so the procedure records them and hands them to
  // DefWindowProcW.
  EXPECT_TRUE(PostMessageW(w, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessageW(w, WM_USER + 2, 2, 0));
  PostQuitMessage(5);
  EXPECT_EQ(gReceived.size(), 1u) << "nothing delivered before the pump";

  MSG msg;
  std::vector<UINT> dispatched;
  BOOL got;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error. Testing for > 0 ends the loop on both,
  // and the check of got afterwards tells them apart. WM_QUIT is not dispatched, so msg still
  // holds it and its exit code 5.
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    dispatched.push_back(msg.message);
  }
  EXPECT_EQ(got, FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
}

TEST_F(WinWindowTest, EmptyQueueEndsTheLoopInsteadOfWaiting) {
  MSG msg;
  // Windows would block here until a message came. This layer reports WM_QUIT instead, so a loop
  // under test cannot hang.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(WinWindowTest, PeekFiltersByWindowAndRange) {
  HWND a = Create(u"KyTestFrame", u"A");
  HWND b = Create(u"KyTestFrame", u"B");
  PostMessageW(a, WM_USER + 1, 0, 0);
  PostMessageW(b, WM_USER + 2, 0, 0);
  PostMessageW(a, WM_USER + 3, 0, 0);
  MSG msg;
  // The window filter passes over the older message for a, and PM_NOREMOVE leaves the one for b
  // queued.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  // The range lets a later message overtake the two queued before it.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 3, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  // The message for a that is still queued, WM_USER + 1, lies below the range, and WM_USER + 3 has
  // been taken.
  EXPECT_FALSE(PeekMessageW(&msg, a, WM_USER + 3, WM_USER + 10, PM_REMOVE));
  // A range of 0 to 0 means no filter, so the remaining two come out in the order posted.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2)) << "still there after PM_NOREMOVE";
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinWindowTest, DestroyTakesChildrenAndPostedMessagesAlong) {
  HWND frame = Create(u"KyTestFrame", u"Main");
  HWND child = Create(u"KyTestFrame", u"Child", frame);
  HWND other = Create(u"KyTestFrame", u"Other");
  PostMessageW(child, WM_USER, 0, 0);
  PostMessageW(other, WM_USER, 0, 0);
  // Drops the creation messages, leaving only those of the destruction to count.
  gReceived.clear();
  EXPECT_TRUE(DestroyWindow(frame));
  // WM_DESTROY goes parent first, WM_NCDESTROY child first, as Windows orders them.
  ASSERT_EQ(gReceived.size(), 4u);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
  EXPECT_EQ(gReceived[0].hwnd, frame);
  EXPECT_EQ(gReceived[1].hwnd, child);
  EXPECT_EQ(gReceived[2].hwnd, child);
  EXPECT_EQ(gReceived[3].hwnd, frame);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(other));

  MSG msg;
  // The child's message was posted before this one, so getting the other window's first shows that
  // the child's went with it.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, other);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  SetLastError(0);
  // A live window would answer 1 + 1 = 2; the 0 shows that the procedure was not called.
  EXPECT_EQ(SendMessageW(frame, WM_USER, 1, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageW(child, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(frame));
}

class WinMessageBoxTest : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

TEST_F(WinMessageBoxTest, WithoutAnswerTheDefaultButton) {
  struct Case {
    UINT type;
    int expected;
  };
  // MB_DEFBUTTON picks by position within the box's own set. The third of Yes, No, Cancel is
  // Cancel, but Yes/No has no third, so it falls back to Yes.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON4, IDOK}, // no such button: the first
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONWARNING, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"t", c.type), c.expected) << std::hex << c.type;
}

TEST_F(WinMessageBoxTest, TakesTheNextMessageBoxAnswerAndRecordsTheCall) {
  // Queued ahead of the message box answers on purpose: each box must skip it and take the next
  // answer of its own kind.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"C:\\pipes.xml");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDCANCEL);
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxW(owner, u"Удалить последний сегмент?", u"Velmara", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Second", nullptr, MB_YESNOCANCEL), IDCANCEL);
  // Here the default is the second button, No, so the result differs from the plain Yes/No
  // default.
  EXPECT_EQ(MessageBoxW(nullptr, u"Third", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO) << "queue used up: default";
  EXPECT_EQ(kywin::PendingAnswers(), 1u) << "the file dialog's answer stays";
  std::optional<kywin::Answer> file = kywin::TakeAnswer(kywin::AnswerKind::FileDialog);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->text, u"C:\\pipes.xml");

  // A copy, holding all three calls in order, including the one answered by default.
  const std::vector<kywin::MessageBoxCall> log = kywin::MessageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].owner, owner);
  EXPECT_EQ(log[0].text, u"Удалить последний сегмент?");
  EXPECT_EQ(log[0].caption, u"Velmara");
  EXPECT_EQ(log[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(log[0].answer, IDNO);
  EXPECT_EQ(log[1].caption, u"Error") << "no caption given";
  EXPECT_EQ(log[2].answer, IDNO);
  kywin::ClearMessageBoxLog();
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
}

TEST_F(WinMessageBoxTest, AnsiTextsAreReadInTheAnsiCodePage) {
  // Each byte is one Cyrillic letter in code page 1251, so six bytes become six UTF-16 units in
  // the log.
  EXPECT_EQ(MessageBoxA(nullptr, "\xCE\xF8\xE8\xE1\xEA\xE0", "KyrMem", MB_OK), IDOK); // "Ошибка"
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  EXPECT_EQ(kywin::MessageBoxLog()[0].text, u"Ошибка");
  EXPECT_EQ(kywin::MessageBoxLog()[0].caption, u"KyrMem");
}

} // namespace
