// A kyhost session: reads a plain-text script, one action per line, and plays the host.
#pragma once

#include "ActionHelp.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kyhost {

// A script error: stops the session with exit code 2, naming the file and line.
class ScriptError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A word of a line that does not read (a quote left open, a backslash that escapes nothing): the
// session puts the line's action before it, as the words are read before the action knows them.
class WordError : public ScriptError {
public:
  using ScriptError::ScriptError;
};

// How a session prints and where it keeps its files.
struct SessionOptions {
  // Also print what the host traces besides what the user sees: the debug output, the lines the
  // plug-ins send to the debug monitor and the UI's record of the menu choices.
  bool trace = false;
  // Print the numbers kyhost formats itself in the shortest form that reads back as the same
  // double, not rounded to 12 significant digits.
  bool exact = false;
  // The folder kyhost keeps its own files of the run in (the settings and database that go with
  // the saved documents); empty: a folder the session makes for itself in the temporary folder
  // when it first needs one, removed at its end.
  std::string runFolder;
};

class DebugMonitor;
struct SaveMark;

class Session {
public:
  explicit Session(std::ostream& out, SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A script file's text without a UTF-8 byte-order mark at its start; false with the reason
  // when the path is a folder or cannot be read.
  static bool ReadScriptFile(const std::string& path, std::string& text, std::string& reason);
  // Makes the run folder (--out) and the folders missing before it, as a save makes the folders
  // of its file: a path through a missing folder and back out of it ('a/../b') is refused with
  // nothing made. False with the reason.
  static bool MakeRunFolder(const std::string& folder, std::string& reason);
  // Runs the lines of a script; `name` is the file name used in messages.
  int RunText(const std::string& text, const std::string& name);
  // Runs the lines of a script as RunText does, but leaves the documents open and the plug-ins
  // loaded for the next script, as a host kept open from one piece of work to the next; the
  // session's end (UnloadAll, or the destructor) closes and unloads them.
  int RunLines(const std::string& text, const std::string& name);

  // Closes the documents, then unloads every plug-in still loaded, last loaded first.
  void UnloadAll();
  // Whether the run announced a file it wrote inside the run folder (wrote PATH).
  bool WroteInRunFolder() const { return wroteInRunFolder_; }

  // `kyhost --help`: every action, then the sub-actions of calc, spc and ui, each with its usage
  // and summary, the calculators' short names, the values and the answers.
  static std::string Help();
  // The actions as the session dispatches them, by name.
  static std::vector<ActionHelp> ActionList();

private:
  struct Plugin {
    std::string name;    // module name as the script gave it, for messages
    std::u16string stem; // lower-case file stem, to find it again by name
    HMODULE module = nullptr;
  };
  using Action = std::function<void(Session&, const std::string& args)>;
  struct ActionInfo {
    Action run;
    const char* usage;
    const char* summary;
  };

  static const std::map<std::string, ActionInfo>& Actions();
  void RunLine(const std::string& line);
  // Prints what the host was shown since the last call: the files written, message boxes,
  // log lines, notices and notes, and under trace the debug output and the monitor's lines.
  void FlushShown();
  // Forgets the answers queued that their queues no longer hold (they were taken).
  void ForgetTakenAnswers();
  // The path of one of the files kyhost keeps for the run.
  std::string KeptPath(const char* name);
  // Takes the settings and database the run folder keeps, when it has them, and notes each that
  // is not of the save that wrote the document at path (its mark; null for a file without one).
  void ReadKeptFiles(const std::string& path, const SaveMark* documentMark);
  // The mark for the next doc-save, under the run folder's turn: the run folder's series, one
  // past its last save there, the last number its lock handed out (handedOut) or one known to
  // this run.
  // In a run folder copied from another (copied), a new series.
  SaveMark NextSaveMark(const std::optional<SaveMark>& handedOut, bool copied);
  // Begins a series at random, its save 1.
  SaveMark NewSeries();
  // A save of the run folder seen in one of its files or a document.
  void KnowSave(const SaveMark& mark);

  void Play(const std::string& path);
  void Load(const std::string& path);
  void Unload(const std::string& name);
  void Release(const Plugin& plugin);
  // The module of the loaded plug-in with that lower-case file stem; null when none is.
  HMODULE PluginModule(const std::u16string& stem) const;

  // Documents, settings and parameters.
  void DocNew(const std::string& args);
  void DocOpen(const std::string& args);
  void DocSave(const std::string& args);
  void DocClose(const std::string& args);
  void DocModel(const std::string& args);
  void SheetAdd(const std::string& args);
  void DocRelate(const std::string& args);
  void Paste(const std::string& args);
  void DbRecord(const std::string& args);
  void DbPrint(const std::string& args);
  void DbTable(const std::string& args);
  void DbColumns(const std::string& args);
  void DbRow(const std::string& args);
  void DbFail(const std::string& args);
  void Materials(const std::string& args);
  // After `materials` whose list could not open, or a `calc run` that showed the gear plug-in's
  // box for a missing material database: a note that the host database holds no steel table,
  // with the node the plug-in opens and how a session makes one.
  void NoteMissingSteelTable(bool afterRun);
  void Standards(const std::string& path);
  void SheetPrint(const std::string& args);
  void SheetFail(const std::string& args);
  void DocPrint(const std::string& args);
  void DocParam(const std::string& args);
  void DocProp(const std::string& args);
  void FormatAdd(const std::string& args);
  void FormatPrint(const std::string& args);
  void DataSet(const std::string& args);
  void DataPrint(const std::string& args);
  void ObjectAdd(const std::string& args);
  void ObjectParam(const std::string& args);
  void BrowserNode(const std::string& args);
  void DbParam(const std::string& args);
  void TableTemplate(const std::string& args);
  void TablePrint(const std::string& args);
  void FormatArea(const std::string& args);
  void ObjectName(const std::string& args);
  void Setting(const std::string& args);
  void SettingList(const std::string& args);
  void SettingsPrint(const std::string& args);
  void ProfilePrint(const std::string& args);
  void Param(const std::string& args);
  void ParamEdit(const std::string& args);
  void ParamPrint(const std::string& args);
  // Host set-up and the modules it has.
  void Host(const std::string& args);
  void Drive(const std::string& args);
  void ProfileInt(const std::string& args);
  void Folder(const std::string& args);
  void Time(const std::string& value);
  void DllVersion(const std::string& args);
  void ModuleAbsent(const std::string& args, bool absent);
  // Commands, script functions and the parser's constants.
  void Run(const std::string& args);
  void Call(const std::string& args);
  void ConstPrint(const std::string& args);
  // The user's answers; QueueAnswer answers the queue the answer went to.
  void Answer(const std::string& args);
  std::string QueueAnswer(const std::string& args);
  // The record of host calls.
  void Calls(bool print, const std::string& name = {});

  std::ostream& out_;
  SessionOptions options_;
  std::unique_ptr<DebugMonitor> monitor_; // under trace
  int playDepth_ = 0;                     // scripts being played (play PATH) inside one another
  bool keptSaved_ = false;                // this run saved the settings and database
  // The run folder's series of saves and the number of the last one this run knows of, from the
  // folder's files, a document of the series or a save made here; series 0 until known.
  uint64_t saveSeries_ = 0;
  uint32_t saveNumber_ = 0;
  bool wroteInRunFolder_ = false; // a file announced lies in the run folder
  std::string ownFolder_;         // the run folder the session made for itself
  std::vector<Plugin> plugins_;
  // The answers queued that may not have been taken yet, oldest first: the queue each went to
  // and the script's words for it.
  struct QueuedAnswer {
    std::string queue;
    std::string text;
  };
  std::vector<QueuedAnswer> answers_;
};

} // namespace kyhost
