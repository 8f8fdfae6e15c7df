// Mailing the setup log after a failed installation: the offer, the mail handed to the system's
// Simple MAPI client, and bringing the client's window to the front.
#pragma once

#include <windows.h>

#include <string>

constexpr UINT IDS_MAIL_QUESTION = 159;

void OfferLogMail(const std::u16string& logPath, const std::u16string& productName,
                  const std::u16string& productVersion);
bool SendLogFile(const std::u16string& logPath, const std::u16string& address, const std::u16string& productName,
                 const std::u16string& productVersion);
// The window enumeration's callback: `text` is the window title text searched for.
BOOL CALLBACK ActivateWindowByTitle(HWND window, LPARAM text);
// An address the mail may go to: not empty, and without a line end, ';' or ',' (which would add
// recipients or header lines).
bool IsAcceptableMailAddress(const std::u16string& address);
