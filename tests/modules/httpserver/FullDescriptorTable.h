#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace corvanto::testing {

// Lowers the descriptor limit and opens descriptors until none is left, so the next socket()
// fails with EMFILE; the destructor closes them and puts the limit back.
class FullDescriptorTable {
 public:
  FullDescriptorTable() {
    if (::getrlimit(RLIMIT_NOFILE, &original_) != 0) throw std::runtime_error("getrlimit failed");
    rlimit lowered = original_;
    lowered.rlim_cur = 256;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("setrlimit failed");
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) != -1;) fillers_.push_back(descriptor);
  }
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;
  ~FullDescriptorTable() {
    for (const int descriptor : fillers_) ::close(descriptor);
    ::setrlimit(RLIMIT_NOFILE, &original_);
  }

 private:
  rlimit original_{};
  std::vector<int> fillers_;
};

}  // namespace corvanto::testing
