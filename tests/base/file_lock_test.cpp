// SPDX-License-Identifier: GPL-3.0-or-later
// The lock belongs to an open file: another opening of the same file finds
// it taken, even in this process, while a copy of the holder's descriptor is
// the holder; a descriptor that cannot be locked is a failure with its
// reason, never mistaken for a file in use.
#include "base/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/file_descriptor.h"

namespace {

TEST(FileLockTest, HeldInUseOrFailedWithTheReason) {
  char path[] = "/tmp/dotlink-lock-XXXXXX";
  const dotlink::CFileDescriptor holder(::mkstemp(path));
  ASSERT_TRUE(holder.IsOpen());
  ::unlink(path);  // the open file stays; the name is not needed
  const std::string self = "/proc/self/fd/" + std::to_string(holder.Get());
  const dotlink::CFileDescriptor other(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(other.IsOpen());
  const dotlink::CFileDescriptor copy(::fcntl(holder.Get(), F_DUPFD_CLOEXEC, 0));
  ASSERT_TRUE(copy.IsOpen());
  const dotlink::CFileDescriptor closed;

  struct Case {
    const char* name;
    int fd;
    dotlink::ELockResult result;
    int error;  // left alone unless Failed
  };
  const Case cases[] = {
      {"the first opening", holder.Get(), dotlink::ELockResult::Held, 0},
      {"another opening of the file", other.Get(), dotlink::ELockResult::InUse, 0},
      {"a copy of the holder's descriptor", copy.Get(), dotlink::ELockResult::Held, 0},
      {"no descriptor", closed.Get(), dotlink::ELockResult::Failed, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_EQ(dotlink::TryLockExclusive(c.fd, &error), c.result);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(dotlink::TryLockExclusive(closed.Get()), dotlink::ELockResult::Failed)
      << "without a place for the reason";
}

}  // namespace
