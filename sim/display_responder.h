// SPDX-License-Identifier: GPL-3.0-or-later
// The display's answers to complete requests, as the protocol lays them out:
// the acknowledgement code of the pair, then the payload of its reply.
//
// A command (pairs 2, 4, ..., 14) does its work at once and keeps the
// result for its result pair; after a command the display is busy for a
// configurable number of ready polls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/protocol.h"
#include "sim/storage.h"

namespace dotlink::sim {

class CDisplayResponder {
 public:
  void SetBusyPolls(int polls) { m_nBusyPolls = polls; }
  void SetNeverReady(bool never) { m_bNeverReady = never; }
  void SetRefusesWrites(bool refuses) { m_bRefusesWrites = refuses; }

  // Null removes the storage (not inserted).
  void SetStorage(StorageId id, std::unique_ptr<IStorage> storage);
  IStorage* Storage(StorageId id) const;

  // The reply to `request` (code and payload): empty when the display does
  // not answer (a ready poll while it is busy).
  std::vector<std::uint8_t> Answer(int pair, const std::vector<std::uint8_t>& request);

  // Forgets the kept result and the busy polls (the display was restarted).
  void Restart();

 private:
  // The payload of the result of command `pair`; `payload` is what followed
  // the request code.
  std::vector<std::uint8_t> Work(int pair, const std::uint8_t* payload, std::size_t length);
  std::vector<std::uint8_t> Summary() const;
  std::vector<std::uint8_t> Listing(IStorage* storage, const std::uint8_t* path,
                                    std::size_t length) const;
  std::vector<std::uint8_t> FileContent(IStorage* storage, const std::uint8_t* path,
                                        std::size_t length) const;
  std::uint8_t StoreFile(IStorage* storage, const std::uint8_t* request, std::size_t length);
  // The storage a path-carrying pair names, or null when it is missing.
  IStorage* StorageOfPair(int pair) const;

  std::array<std::unique_ptr<IStorage>, kStorageCount> m_storages;
  int m_nBusyPolls = 0;
  bool m_bNeverReady = false;
  bool m_bRefusesWrites = false;
  int m_nPollsToIgnore = 0;
  int m_nResultPair = -1;
  std::vector<std::uint8_t> m_result;
};

}  // namespace dotlink::sim
