#include "ui/clipboard/clipboard_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Owns a file descriptor for the length of one operation.
class CFd {
 public:
  explicit CFd(int fd) : m_fd(fd) {}
  ~CFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return m_fd; }
  // Closes now and reports whether the close succeeded: a failed close can
  // mean the bytes never reached the disk.
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool WriteClipboardFile(const std::string& dir, const std::string& name, const std::uint8_t* data,
                        std::size_t size, std::string* path) {
  if (!IsSafeFileName(name) || dir.empty() || dir.back() != '/') return false;
  if (size > 0 && data == nullptr) return false;
  const std::string target = dir + name;
  // A fresh name made with O_EXCL (mkostemp), so nothing planted is opened;
  // the rename then replaces the entry at the target, a link included.
  std::string pattern = dir + ".dotlink-clip-XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  CFd file(::mkostemp(temp.data(), O_CLOEXEC));
  if (file.Get() < 0) return false;
  bool ok = WriteAll(file.Get(), data, size);
  ok = file.Close() && ok;
  ok = ok && std::rename(temp.data(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.data());
    return false;
  }
  *path = target;
  return true;
}

bool FileFitsForPaste(const std::string& path) {
  // O_NONBLOCK so that a FIFO at the name cannot hang the dialog.
  CFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0) return false;
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return static_cast<std::uint64_t>(info.st_size) < kClipboardPasteLimit;
}
