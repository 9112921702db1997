// SPDX-License-Identifier: GPL-3.0-or-later
// Registration writes the bus's activation file and the interface file
// under the data home, rewrites them only when their content changes, and
// unregistration removes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "automation_fixture.h"
#include "ui/automation/automation_names.h"
#include "ui/automation/registration.h"

namespace {

using automation_test::CScopedEnv;
using automation_test::CTempDataHome;
using automation_test::Exists;
using automation_test::ReadFile;

constexpr char kExecutable[] = "/usr/bin/dotlink";

struct ExecCase {
  const char* executable;
  const char* execLine;  // "" when the path cannot be registered
};

const ExecCase kExecCases[] = {
    {"/usr/bin/dotlink", "Exec=/usr/bin/dotlink -Automation"},
    {"/opt/dot-link_1.0/bin+x/dotlink", "Exec=/opt/dot-link_1.0/bin+x/dotlink -Automation"},
    // The bus splits Exec like a shell.
    {"/home/a b/dotlink", "Exec='/home/a b/dotlink' -Automation"},
    {"/home/j\xC3\xB6rg/dotlink", "Exec='/home/j\xC3\xB6rg/dotlink' -Automation"},
    {"/home/a;b/dotlink", "Exec='/home/a;b/dotlink' -Automation"},
    // What quoting cannot carry, and what the bus could not start.
    {"/home/it's/dotlink", ""},
    {"/home/a\\b/dotlink", ""},
    {"/home/a\"b/dotlink", ""},
    {"/home/a\nb/dotlink", ""},
    {"bin/dotlink", ""},
    {"", ""},
};

TEST(AutomationRegistration, ServiceFileStartsTheExecutableWithAutomation) {
  for (const ExecCase& c : kExecCases) {
    SCOPED_TRACE(c.executable);
    const std::string text = ServiceFileText(c.executable);
    if (c.execLine[0] == '\0') {
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_EQ(text, std::string("[D-BUS Service]\nName=Dotlink.Application\n") + c.execLine + "\n");
  }
}

TEST(AutomationRegistration, DataHomeFollowsXdgRules) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/home", "/home/u", "/data/home"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      // A relative XDG_DATA_HOME is to be ignored.
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    CScopedEnv data("XDG_DATA_HOME", c.xdgDataHome);
    CScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataHome(), c.expected);
    if (c.expected[0] == '\0') {
      EXPECT_EQ(ServiceFilePath(), "");
      EXPECT_FALSE(UpdateRegistryAll(true, kExecutable));
      EXPECT_FALSE(RegisterTypeLib());
    } else {
      EXPECT_EQ(ServiceFilePath(),
                std::string(c.expected) + "/dbus-1/services/Dotlink.Application.service");
      EXPECT_EQ(InterfaceFilePath(), std::string(c.expected) + "/dbus-1/interfaces/IDotlink.xml");
    }
  }
}

TEST(AutomationRegistration, InterfaceFileDescribesIDotlinkWithoutMembers) {
  const std::string text = TypeLibraryText();
  EXPECT_EQ(text.find("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection"),
            0u);
  EXPECT_NE(text.find(std::string("<node>\n") + kDispatchInterfaceXml + "</node>\n"),
            std::string::npos);
  EXPECT_EQ(std::string(kDispatchInterfaceXml),
            "  <interface name=\"IDotlink\">\n  </interface>\n");
}

// The inode tells a rewrite apart from a file left alone: every write goes
// to a new file renamed into place.
ino_t Inode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(AutomationRegistration, WritesOnlyWhatChangedAndUnregisterRemovesBoth) {
  CTempDataHome dataHome;
  const std::string service = ServiceFilePath();
  const std::string interface = InterfaceFilePath();
  ASSERT_FALSE(Exists(service));

  // The folders do not exist yet.
  ASSERT_TRUE(UpdateRegistryAll(true, kExecutable));
  ASSERT_TRUE(RegisterTypeLib());
  EXPECT_EQ(ReadFile(service), ServiceFileText(kExecutable));
  EXPECT_EQ(ReadFile(interface), TypeLibraryText());
  const ino_t serviceInode = Inode(service);
  const ino_t interfaceInode = Inode(interface);

  // The same registration again leaves both files alone.
  ASSERT_TRUE(UpdateRegistryAll(true, kExecutable));
  ASSERT_TRUE(RegisterTypeLib());
  EXPECT_EQ(Inode(service), serviceInode);
  EXPECT_EQ(Inode(interface), interfaceInode);

  // Another executable, or a file changed behind the program's back, is
  // rewritten.
  ASSERT_TRUE(UpdateRegistryAll(true, "/opt/dotlink/dotlink"));
  EXPECT_EQ(ReadFile(service), ServiceFileText("/opt/dotlink/dotlink"));
  {
    std::FILE* file = std::fopen(interface.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<node/>\n", file);
    std::fclose(file);
  }
  ASSERT_TRUE(RegisterTypeLib());
  EXPECT_EQ(ReadFile(interface), TypeLibraryText());

  ASSERT_TRUE(UpdateRegistryAll(false, kExecutable));
  ASSERT_TRUE(UnregisterTypeLib());
  EXPECT_FALSE(Exists(service));
  EXPECT_FALSE(Exists(interface));
  // Nothing left to remove is no failure.
  EXPECT_TRUE(UpdateRegistryAll(false, kExecutable));
  EXPECT_TRUE(UnregisterTypeLib());
}

TEST(AutomationRegistration, FailsWithoutWritingWhereNoFileCanGo) {
  CTempDataHome dataHome;
  // dbus-1 is a file, so no folder can be made under it.
  std::FILE* blocker = std::fopen((dataHome.Path() + "/dbus-1").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  EXPECT_FALSE(UpdateRegistryAll(true, kExecutable));
  EXPECT_FALSE(RegisterTypeLib());
  // An executable the bus could not start is not registered at all.
  CTempDataHome otherHome;
  EXPECT_FALSE(UpdateRegistryAll(true, "/home/it's/dotlink"));
  EXPECT_FALSE(Exists(ServiceFilePath()));
}

}  // namespace
