// SPDX-License-Identifier: GPL-3.0-or-later
// How automation clients find the program on the session bus.
#pragma once

// The well-known bus name: the program's ProgID.
inline constexpr char kBusName[] = "Dotlink.Application";
// Where the factory object is exported.
inline constexpr char kFactoryPath[] = "/Dotlink/Application";
// The dispatch interface. It has no members: a client can only hold the
// program, not drive it.
inline constexpr char kDispatchInterface[] = "IDotlink";
// The dispatch interface as the factory object describes it when introspected;
// the registered interface file carries the same element.
inline constexpr char kDispatchInterfaceXml[] = "  <interface name=\"IDotlink\">\n  </interface>\n";
