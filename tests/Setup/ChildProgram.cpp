// A small program that setup's tests start as a component installer or a probe. Its arguments
// are actions, done in order; other arguments are passed over:
//   exit N          ends with exit code N (through ExitProcess, so codes above 255 arrive whole)
//   args FILE       writes every argument it got, one per line, to FILE
//   print TEXT      writes TEXT to standard output ("\n" in TEXT is a line end)
//   bytes N         writes N bytes "x" to standard output
//   stderr TEXT     writes TEXT to standard error
//   stdin FILE      reads standard input to its end and writes the byte count to FILE
//   copyinit FILE   copies the file named by the "/init=" argument to FILE
//   raw HEX         writes the bytes of HEX to standard output
//   waitfor FILE    waits until FILE exists, so a test decides when it ends; a wait ends too when
//                   the test is gone (the process KYTEST_OWNER names, else the one that started
//                   this), so that a test that fails never leaves it waiting
#include <windows.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      out += '\n';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Whether the test that started this program still runs.
bool OwnerRuns(pid_t owner) { return owner > 1 && (kill(owner, 0) == 0 || errno == EPERM); }

} // namespace

int main(int argc, char** argv) {
  const char* ownerText = std::getenv("KYTEST_OWNER");
  const pid_t owner = ownerText ? static_cast<pid_t>(std::strtol(ownerText, nullptr, 10)) : getppid();
  UINT code = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string action = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (action == "exit") {
      code = static_cast<UINT>(std::strtoul(value, nullptr, 10));
      ++i;
    } else if (action == "args") {
      std::ofstream out(value, std::ios::binary);
      for (int k = 1; k < argc; ++k)
        out << argv[k] << '\n';
      ++i;
    } else if (action == "print") {
      const std::string text = Unescape(value);
      std::fwrite(text.data(), 1, text.size(), stdout);
      ++i;
    } else if (action == "bytes") {
      const std::string text(std::strtoul(value, nullptr, 10), 'x');
      std::fwrite(text.data(), 1, text.size(), stdout);
      ++i;
    } else if (action == "stderr") {
      std::fputs(value, stderr);
      ++i;
    } else if (action == "raw") {
      for (const char* p = value; p[0] && p[1]; p += 2) {
        const char hex[3] = {p[0], p[1], 0};
        std::fputc(static_cast<int>(std::strtoul(hex, nullptr, 16)), stdout);
      }
      ++i;
    } else if (action == "waitfor") {
      while (access(value, F_OK) != 0 && OwnerRuns(owner))
        usleep(10000);
      ++i;
    } else if (action == "stdin") {
      size_t count = 0;
      while (std::fgetc(stdin) != EOF)
        ++count;
      std::ofstream(value) << count;
      ++i;
    } else if (action == "copyinit") {
      for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "/init=", 6) == 0) {
          std::ifstream in(argv[k] + 6, std::ios::binary);
          std::stringstream text;
          text << in.rdbuf();
          std::ofstream(value, std::ios::binary) << text.str();
        }
      ++i;
    }
  }
  std::fflush(nullptr);
  ExitProcess(code);
}
