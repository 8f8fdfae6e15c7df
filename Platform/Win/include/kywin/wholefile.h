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
  // Appends the bytes; false on the first failed write.
  bool Write(const void* bytes, size_t size);
  // Closes the temporary file, for a writer that then writes it by its name.
  bool Close();
  // Closes the temporary file (on the disk first), gives it the target's permissions, owner and
  // group (a new target's: newMode less the umask) and renames it over the target; with replace
  // false an existing target is kept and the commit fails with EEXIST. The folder then goes to the
  // disk as well, so that a save reported as done outlives a power loss.
  bool Commit(bool replace = true);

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
  int fd_ = -1;
  mode_t newMode_ = 0666;
  int error_ = 0;
  bool committed_ = false;
};

} // namespace kywin
