// kyhost: the stand-in host application. `kyhost [--trace] [--exact] [--out DIR] SCRIPT` plays a session
// script.
#include "Session.h"

#include <kywin/machine.h>
#include <kywin/wholefile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

const char kUsage[] = "usage: kyhost [--trace] [--exact] [--out DIR] SCRIPT\n"
                      "  --trace    also print what the host traces: its debug output (debug:), the lines the\n"
                      "             plug-ins send to the debug monitor (trace:) and the menu choices of the ui\n"
                      "             actions (ui: menu chose)\n"
                      "  --exact    print the numbers kyhost formats itself in the shortest form that reads back\n"
                      "             as the same double (69.99999999999997), not with at most 12 significant\n"
                      "             digits (70)\n"
                      "  --out DIR  keep the run's own files in DIR, made when missing: the settings and database\n"
                      "             that go with saved documents (kyhost.settings, kyhost.db) and, unless\n"
                      "             KYWIN_MACHINE names one, the Windows machine with its temporary folder\n"
                      "             (machine/); without it a new folder in the temporary folder, printed first\n";

int Usage(std::ostream& to, int code) {
  to << kUsage << kyhost::Session::Help();
  return code;
}

// A command line kyhost cannot run: what was wrong, then the usage (the help is --help's).
int Refuse(const std::string& why) {
  std::cerr << "kyhost: " << why << '\n' << kUsage;
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  kyhost::SessionOptions options;
  std::string out;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--help" || arg == "-h") && argc == 2)
      return Usage(std::cout, 0);
    if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--exact") {
      options.exact = true;
    } else if (arg == "--out") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return Refuse("--out needs a folder (--out DIR)");
      // An option word after --out is a forgotten folder, not a folder named like an option; a
      // folder whose name starts with '-' is written ./-NAME.
      if (argv[i + 1][0] == '-')
        return Refuse("--out needs a folder (--out DIR), not the option '" + std::string(argv[i + 1]) +
                      "'; a folder named so is written ./" + argv[i + 1]);
      out = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      return Refuse("'" + arg + "' takes nothing else: kyhost " + arg);
    } else if (arg.rfind("-", 0) == 0) {
      return Refuse("unknown option '" + arg + "': the options are --help (-h), --trace, --exact and --out DIR");
    } else if (!script.empty()) {
      return Refuse("one script a run: '" + script + "' and '" + arg + "' were given");
    } else {
      script = arg;
    }
  }
  if (script.empty())
    return Refuse("no script given");
  std::string text, reason;
  if (!kyhost::Session::ReadScriptFile(script, text, reason)) {
    std::cerr << "kyhost: cannot open script '" << script << "': " << reason << '\n';
    return 2;
  }

  // One folder per run for the files kyhost keeps itself, so that runs side by side never
  // share one: the one asked for, or a new one in the temporary folder.
  std::error_code error;
  bool made = false;
  if (!out.empty()) {
    if (std::string reason; !kyhost::Session::MakeRunFolder(out, reason)) {
      std::cerr << "kyhost: cannot make the run folder '" << out << "': " << reason << "; nothing was made\n";
      return 2;
    }
    // As the system resolves it: '..' after a linked folder leaves the folder the link names.
    options.runFolder = kywin::SystemPath(out);
  } else {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::string pattern = ((error ? std::filesystem::path("/tmp") : temporary) / "kyhost-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::cerr << "kyhost: cannot make a run folder in '" << std::filesystem::path(pattern).parent_path().string()
                << "': " << std::strerror(errno) << '\n';
      return 2;
    }
    options.runFolder = pattern;
    made = true;
    std::cout << "run folder: " << options.runFolder << '\n';
  }
  // The Windows machine of the run (its registry, its temporary folder where the plug-ins put
  // their exports) unless the caller names one.
  const char* machine = std::getenv("KYWIN_MACHINE");
  if (!machine || !*machine)
    kywin::SetMachineFolder((std::filesystem::path(options.runFolder) / "machine").string());

  int code = 0;
  bool keep = !made;
  {
    kyhost::Session session(std::cout, options);
    code = session.RunText(text, script);
    keep = keep || session.WroteInRunFolder();
  }
  // A folder kyhost made for itself goes at the end (with the machine's record of the message
  // boxes and whatever else the stand-ins kept there), unless the run wrote a file into it that
  // it announced: the user may want that file.
  if (!keep)
    std::filesystem::remove_all(options.runFolder, error);
  return code;
}
