// The words of a kyhost script line, read alike by every action: the session's, and those of the
// action files that tests compile without it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kyhost::words {

struct Token {
  std::string text;
  bool quoted = false;
  size_t quoteAt = std::string::npos; // where the quoted part starts in text
};

// Words separated by blanks. A quoted part ("...") may hold blanks and the escapes for a
// quote, a backslash and a line feed, and no other: a backslash before anything else is refused,
// or a Windows path typed with single backslashes ("C:\parts\table") would lose them without a
// word. A word may be one quoted part ("text") or end with one (Name="text").
std::vector<Token> Tokens(const std::string& args);

// A word that is one quoted text.
bool IsText(const Token& token);

} // namespace kyhost::words
