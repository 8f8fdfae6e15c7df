// The instructions this thread runs in user space between Start and Stop, read from the
// processor's counter through perf_event_open. Not available where the system refuses the counter
// (a virtual machine without one, perf_event_paranoid above 2): Stop then answers 0, and a
// benchmark says so and points to callgrind.
#pragma once

#include <cstdint>
#include <cstring>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kybench {

class InstructionCounter {
public:
  InstructionCounter() {
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (m_fd >= 0)
      close(m_fd);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool Available() const { return m_fd >= 0; }
  void Start() {
    if (m_fd >= 0) {
      ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
      ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
  }
  // The instructions since Start; 0 without the counter.
  std::uint64_t Stop() {
    std::uint64_t count = 0;
    if (m_fd >= 0) {
      ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
      if (read(m_fd, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count)))
        count = 0;
    }
    return count;
  }

private:
  int m_fd = -1;
};

} // namespace kybench
