#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace dotlink {

bool WriteFileAtomically(const std::string& target, const std::uint8_t* data, std::size_t size) {
  std::vector<char> temp(target.begin(), target.end());
  const char suffix[] = ".dotlink-XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // keeps the NUL
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file 0600; give it the permissions a new file of the
  // user's would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ok = ok && ::fchmod(fd, 0666 & ~mask) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.data(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.data());
  return ok;
}

}  // namespace dotlink
