// Saving a file whole: the new bytes go to a temporary file beside the file they replace and take
// its place only when every write and the close succeeded. A failed save, or a process that dies
// in the middle of one, leaves the earlier file as it was; two saves at once leave one whole file
// or the other.
//
// The temporary file is named after its target and the process that writes it
// (".NAME.PID.XXXXXXXX.tmp"). A process killed midway leaves it behind; the next save of the same
// target removes it once no process of that id runs, and never one of a save still under way.
#pragma once

#include <kywin/types.h>

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kywin {

class KYWIN_API WholeFile {
public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  // Removes the temporary file unless it took the target's place.
  ~WholeFile();

  // Makes the temporary file, under a new name made exclusively and readable by its owner only,
  // in the folder of path's target: the file a symbolic link at path names, else path itself. A
  // target that is a folder fails (EISDIR), and so does one this process may not write (EACCES):
  // such a file was never replaced in place either. newMode is the permission of a target made
  // new (less the umask); a replaced target keeps its own. False with errno's value in Error().
  bool Open(const std::string& path, mode_t newMode = 0666);
  // The same for a Windows path ("C:\\x\\y.dbf", a drive mapped as the file functions map it); the
  // file committed is then among the files written (kywin/testing.h), as CreateFileW's are.
  bool Open(std::u16string_view windowsPath, mode_t newMode = 0666);
  // The same for a file the program keeps for itself (a machine file), which the user never
  // names: path itself, never a link's target. A file there that is not the program's own
  // (NotOwnFileReason) fails with ERROR_CANT_ACCESS_FILE and its reason in NotOwn(); it stays as
  // it was, and so does the file a link there names or another name shares.
  bool OpenOwn(const std::string& path, mode_t newMode = 0600);
  const std::string& NotOwn() const { return notOwn_; }
  // Whether Open failed at making the temporary file in the target's folder (the folder takes no
  // new file: /proc, a read-only disk), not at the target itself.
  bool TemporaryNotMade() const { return temporaryNotMade_; }
  // Appends the bytes; false on the first failed write.
  bool Write(const void* bytes, size_t size);
  // Closes the temporary file, for a writer that then writes it by its name.
  bool Close();
  // Everything Commit may refuse short of the rename, for a save of several files that renames
  // none before all are ready: the bytes whole (no write failed) and on the disk (a full disk
  // shows here on a file system that allocates late), and the temporary file given the target's
  // permissions, owner and group (a new target's: newMode less the umask; only a privileged
  // process may give a file away). From then on the temporary file is as readable as its target
  // will be, and no longer written. With replace false an existing target fails with EEXIST.
  // False with errno's value in Error(); the temporary file stays, and the target as it was.
  bool Ready(bool replace = true);
  // Makes the file Ready (again: the target may have changed since; what is done is not redone)
  // and renames it over the target. The folder then goes to the disk as well, so that a save
  // reported as done outlives a power loss; one that cannot (FolderNotFlushed) leaves the file
  // replaced all the same, and Commit answers true: once renamed, the file is saved.
  bool Commit(bool replace = true);
  // The error that kept the folder from the disk after the rename, for a note; 0 when it went.
  int FolderNotFlushed() const { return notFlushed_; }

  // The earlier file's owner and group when Ready or Commit failed to give them to the temporary
  // file, for a message that names them.
  struct Owner {
    uid_t user = 0;
    gid_t group = 0;
  };
  const std::optional<Owner>& OwnerNotKept() const { return ownerNotKept_; }

  const std::string& Target() const { return target_; }
  const std::string& Temporary() const { return temporary_; }
  int Error() const { return error_; }
  // Error() as the Windows error the file functions answer for it (ERROR_DISK_FULL, ...).
  DWORD LastError() const;

private:
  bool Fail(int error);

  std::string target_;
  std::string temporary_;
  std::string recorded_; // the name to record as written at the commit, if any
  std::string openKey_;  // the temporary as this process's other saves find it
  int fd_ = -1;
  mode_t newMode_ = 0666;
  int error_ = 0;
  int cut_ = 0;         // the error of a write that lost bytes: the temporary file is not whole
  bool synced_ = false; // the temporary file is closed and on the disk
  std::optional<Owner> ownerNotKept_;
  std::string notOwn_;
  bool own_ = false; // opened by OpenOwn
  bool temporaryNotMade_ = false;
  bool committed_ = false;
  int notFlushed_ = 0;
};

// Reading a file whole, at most maxBytes of it, so that no file a user names (a device without an
// end such as /dev/zero, a sparse file larger than memory) exhausts the memory. A folder and a
// regular file above the limit are refused before anything is read; with regularOnly, so is
// anything but a regular file (a fifo is opened without waiting for a writer), else a device or
// pipe is read up to the limit and refused when it holds more. A fifo's or pipe's writer is
// waited for at most waitMilliseconds at a time: one that no process opens, or whose writer
// writes nothing for that long, is refused. False with the reason ("it is a folder", "it is
// larger than 64 MiB", "no process wrote into it within 10 seconds (it is a fifo)", "out of
// memory", the system's text of a failed open or read).
constexpr unsigned kPipeWaitMilliseconds = 10000;
KYWIN_API bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& reason,
                             bool regularOnly = false, unsigned waitMilliseconds = kPipeWaitMilliseconds);
// The kind of a file in words, from its stat mode: "a fifo", "a character device", "a folder"...
KYWIN_API std::string FileKindText(unsigned mode);
// The limit in words: "64 MiB", "100 bytes".
KYWIN_API std::string ByteSizeText(size_t bytes);

// Why a file a program keeps for itself and the user never names (a record, a log, a machine
// file, a lock) is not its own, from the lstat of its name or the fstat of what was opened: ""
// for a regular file with one name; else "it is a symbolic link", "it is a fifo", ... or "it has
// 2 names (a hard link)". Writing any other would change a file the user keeps elsewhere: the one
// a link points to, or the one that shares its bytes under another name.
KYWIN_API std::string NotOwnFileReason(unsigned mode, unsigned long links);

// A path as the system resolves it, from the root: where it goes back with '..', the folders
// before it that are there are resolved as the system does (after a linked folder, '..' leaves
// the folder the link names, not the one that holds the link), the rest kept as named; a path
// without '..' is kept as named but for '.' and doubled '/'.
KYWIN_API std::string SystemPath(const std::string& path);

// A log opened for appending as a careful program opens its own: never through a symbolic link,
// only a regular file of this process's user with one name (NotOwnFileReason), or a new one made
// exclusively (the usual mode, less the umask). A file HANDLE that WriteFile writes, or
// INVALID_HANDLE_VALUE with GetLastError's reason (ERROR_CANT_ACCESS_FILE for a link, a hard
// link, another kind of file or another user's file);
// created tells whether the file was made.
KYWIN_API HANDLE OpenOwnLogForAppend(std::u16string_view windowsPath, bool& created);

} // namespace kywin
