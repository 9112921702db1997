// SPDX-License-Identifier: GPL-3.0-or-later
// The hidapi backend, as far as it can be tried without a bridge attached.
#include "hiduart/hidapi_backend.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// hidapi stands behind the system's choice; uninstalling a backend gives
// that choice back, never hidapi alone (which would skip the USB transport).
TEST(HidapiBackend, UninstallingABackendRestoresTheSystemsChoice) {
  dotlink::SetHidBackend(nullptr);
  dotlink::IHidBackend& system = dotlink::HidBackend();
  EXPECT_NE(&system, &dotlink::HidapiBackend());
  dotlink::SetHidBackend(&dotlink::HidapiBackend());
  EXPECT_EQ(&dotlink::HidBackend(), &dotlink::HidapiBackend());
  dotlink::SetHidBackend(nullptr);
  EXPECT_EQ(&dotlink::HidBackend(), &system);
}

TEST(HidapiBackend, NeverEnumeratesWithAZeroId) {
  // hidapi would list every HID device for a zero.
  EXPECT_TRUE(dotlink::HidapiBackend().Enumerate(0, 0).empty());
  EXPECT_TRUE(dotlink::HidapiBackend().Enumerate(0x10c4, 0).empty());
  EXPECT_TRUE(dotlink::HidapiBackend().Enumerate(0, 0xea80).empty());
}

TEST(HidapiBackend, AMissingPathIsNotFound) {
  dotlink::HidOpenError error = dotlink::HidOpenError::None;
  EXPECT_EQ(dotlink::HidapiBackend().Open("/dev/dotlink-no-such-hidraw", &error), nullptr);
  EXPECT_EQ(error, dotlink::HidOpenError::NotFound);
}

TEST(HidapiBackend, OpenFailuresAreToldApart) {
  using dotlink::HidOpenError;
  const struct {
    int error;
    HidOpenError expected;
  } cases[] = {{EACCES, HidOpenError::AccessDenied}, {EPERM, HidOpenError::AccessDenied},
               {EBUSY, HidOpenError::Busy},          {ENOENT, HidOpenError::NotFound},
               {ENODEV, HidOpenError::NotFound},     {ENXIO, HidOpenError::NotFound},
               {EIO, HidOpenError::Other},           {0, HidOpenError::Other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(dotlink::OpenErrorFromErrno(c.error), c.expected);
  }
}

}  // namespace
