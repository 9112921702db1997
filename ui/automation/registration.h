// SPDX-License-Identifier: GPL-3.0-or-later
// Registration with the session bus: the activation file that lets the bus
// start this program for a client, and the description of the interface it
// exports (its type library). Nothing else is stored anywhere.
#pragma once

#include <string>

// $XDG_DATA_HOME, or ~/.local/share when that is unset or not absolute;
// empty when neither is known.
std::string DataHome();
// <data home>/dbus-1/services/Dotlink.Application.service
std::string ServiceFilePath();
// <data home>/dbus-1/interfaces/IDotlink.xml
std::string InterfaceFilePath();

// The activation file that starts `executable` with -Automation. Empty when the
// path cannot be written as an Exec line the bus reads back unchanged.
std::string ServiceFileText(const std::string& executable);
// The interface file: the dispatch interface with no members.
std::string TypeLibraryText();

// bRegister: writes the activation file for `executable` unless it already
// holds exactly that; otherwise removes it. False on failure.
bool UpdateRegistryAll(bool bRegister, const std::string& executable);
// Writes the interface file unless it already holds exactly that.
bool RegisterTypeLib();
bool UnregisterTypeLib();
