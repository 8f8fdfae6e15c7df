#include "Words.h"

#include "ScriptReader.h"
#include "Session.h"

#include <algorithm>

namespace kyhost {
namespace words {

namespace {

// The quoted part of args that starts at `open` (its opening quote), up to its closing quote or
// the end: what a refusal quotes.
std::string QuotedPart(const std::string& args, size_t open) {
  size_t end = open + 1;
  while (end < args.size() && args[end] != '"')
    end += args[end] == '\\' ? 2 : 1;
  return args.substr(open, std::min(end + 1, args.size()) - open);
}

} // namespace

std::vector<Token> Tokens(const std::string& args) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < args.size()) {
    if (args[i] == ' ' || args[i] == '\t') {
      ++i;
      continue;
    }
    Token token;
    while (i < args.size() && args[i] != ' ' && args[i] != '\t') {
      if (args[i] != '"') {
        token.text += args[i++];
        continue;
      }
      if (token.quoted)
        throw WordError("a word has two quoted parts");
      token.quoted = true;
      token.quoteAt = token.text.size();
      const size_t open = i++;
      bool closed = false;
      while (i < args.size()) {
        const char c = args[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < args.size()) {
          const char next = args[i++];
          if (next != '"' && next != '\\' && next != 'n') {
            // The whole character after it, which may take more than one byte.
            size_t end = i;
            while (end < args.size() && (static_cast<unsigned char>(args[end]) & 0xC0) == 0x80)
              ++end;
            throw WordError(
                std::string("a backslash inside quotes stands before \\\" (a quote), \\\\ (a backslash) or \\n "
                            "(a line feed) only, not '\\") +
                args.substr(i - 1, end - i + 1) + "' as in '" + QuotedPart(args, open) +
                "': write \\\\ for a backslash");
          }
          token.text += next == 'n' ? '\n' : next;
          continue;
        }
        token.text += c;
      }
      if (!closed)
        throw WordError("a quoted text has no closing quote");
      if (i < args.size() && args[i] != ' ' && args[i] != '\t')
        throw WordError("a quoted text must end its word");
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsText(const Token& token) { return token.quoted && token.quoteAt == 0; }

} // namespace words

std::string script::QuotedText(const std::string& quoted) {
  const std::vector<words::Token> tokens = words::Tokens(quoted);
  if (tokens.size() != 1 || !words::IsText(tokens[0]))
    throw WordError("'" + quoted + "' is no one quoted text: write a quote inside it as \\\"");
  return tokens[0].text;
}

} // namespace kyhost
