// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/display_responder.h"

#include <utility>

#include "link/command_codes.h"

namespace dotlink::sim {

namespace {

// A pair's request code is g_commandCodes[2 * pair] and its acknowledgement is the next entry, as
// HoldUpMatches also indexes. Every reply begins with the acknowledgement's kCodeLength bytes.
std::vector<std::uint8_t> Acknowledgement(int pair) {
  const std::uint8_t* code = g_commandCodes[2 * pair + 1];
  return std::vector<std::uint8_t>(code, code + kCodeLength);
}

// One listing record: the type byte, one length byte, then the name bytes.
void AppendRecord(std::uint8_t type, const std::string& name, std::vector<std::uint8_t>* out) {
  out->push_back(type);
  out->push_back(static_cast<std::uint8_t>(name.size()));
  out->insert(out->end(), name.begin(), name.end());
}

}  // namespace

void CDisplayResponder::SetStorage(StorageId id, std::unique_ptr<IStorage> storage) {
  m_storages[static_cast<int>(id)] = std::move(storage);
}

IStorage* CDisplayResponder::Storage(StorageId id) const {
  return m_storages[static_cast<int>(id)].get();
}

// Only per-command state is cleared. Storages and the busy-poll, never-ready and refuses-writes
// settings are kept.
void CDisplayResponder::Restart() {
  m_nPollsToIgnore = 0;
  m_nResultPair = -1;
  m_result.clear();
}

std::vector<std::uint8_t> CDisplayResponder::Answer(int pair,
                                                    const std::vector<std::uint8_t>& request) {
  // Connect is always acknowledged, even while a command keeps the display busy.
  if (pair == CMD_CONNECT) return Acknowledgement(pair);
  if (pair == CMD_READY) {
    // A never-ready display stays silent on every poll. Otherwise each poll after a command uses
    // up one busy poll: with busy polls 2, the third poll is the first one answered.
    if (m_bNeverReady) return {};
    if (m_nPollsToIgnore > 0) {
      --m_nPollsToIgnore;
      return {};
    }
    return Acknowledgement(pair);
  }
  // With connect and ready handled above, the even pairs left are commands. Their work runs at
  // once and its payload waits for pair + 1. A new command replaces a result that was never
  // fetched.
  if (pair % 2 == 0) {
    // The request is complete and starts with its code, so this is the path, or for writes the
    // length byte, path and content.
    const std::size_t payloadLength = request.size() - kCodeLength;
    m_result = Work(pair, request.data() + kCodeLength, payloadLength);
    m_nResultPair = pair + 1;
    m_nPollsToIgnore = m_nBusyPolls;
    return Acknowledgement(pair);
  }
  // A result pair other than the one the last command set gets only its acknowledgement, except
  // the root result, which reports no storage.
  std::vector<std::uint8_t> reply = Acknowledgement(pair);
  if (pair == m_nResultPair) {
    reply.insert(reply.end(), m_result.begin(), m_result.end());
  } else if (pair == CMD_ROOT_RESULT) {
    reply.push_back(0);  // no storage
  }
  return reply;
}

std::vector<std::uint8_t> CDisplayResponder::Work(int pair, const std::uint8_t* payload,
                                                  std::size_t length) {
  switch (pair) {
    case CMD_LIST_ROOT:
      return Summary();
    case CMD_LIST_UDISK:
    case CMD_LIST_SD:
      return Listing(StorageOfPair(pair), payload, length);
    case CMD_READ_UDISK:
    case CMD_READ_SD:
      return FileContent(StorageOfPair(pair), payload, length);
    case CMD_WRITE_UDISK:
    case CMD_WRITE_SD:
      // A write's result payload is one status byte: 1 stored, 0 not.
      return {StoreFile(StorageOfPair(pair), payload, length)};
    default:
      return {};
  }
}

IStorage* CDisplayResponder::StorageOfPair(int pair) const {
  // Any pair that is not a U disk pair maps to the SD card; only path-carrying pairs call this.
  const bool uDisk = pair == CMD_LIST_UDISK || pair == CMD_READ_UDISK || pair == CMD_WRITE_UDISK;
  IStorage* storage = Storage(uDisk ? StorageId::UDisk : StorageId::SdCard);
  // A storage that is set but not present counts as missing, so listing, reading and writing on it
  // answer as if there were no storage at all.
  return storage != nullptr && storage->IsPresent() ? storage : nullptr;
}

std::vector<std::uint8_t> CDisplayResponder::Summary() const {
  const IStorage* uDisk = Storage(StorageId::UDisk);
  const IStorage* sdCard = Storage(StorageId::SdCard);
  const bool hasUDisk = uDisk != nullptr && uDisk->IsPresent();
  const bool hasSdCard = sdCard != nullptr && sdCard->IsPresent();
  // Both present: count 2 with no letter. One present: count 1 plus that storage's letter.
  // Neither: count 0. DecodeSummary reads these back.
  if (hasUDisk && hasSdCard) return {2};
  if (hasUDisk) return {1, kSummaryLetterUDisk};
  if (hasSdCard) return {1, kSummaryLetterSdCard};
  return {0};
}

std::vector<std::uint8_t> CDisplayResponder::Listing(IStorage* storage, const std::uint8_t* path,
                                                     std::size_t length) const {
  DevicePath directory;
  std::vector<StorageEntry> entries;
  // A missing storage, a path SplitDevicePath refuses, or a failed listing gives an empty payload,
  // so the reply is only the acknowledgement.
  if (storage == nullptr || !SplitDevicePath(path, length, &directory) ||
      !storage->List(directory, &entries)) {
    return {};  // no records
  }
  std::vector<std::uint8_t> records;
  // The root (empty path) gets no dot entries. A sub-directory starts with . and .. and then lists
  // the storage's entries in the storage's order.
  if (!directory.empty()) {
    // Every FAT sub-directory begins with these two.
    AppendRecord(kRecordDirectory, DirectoryRecordName("."), &records);
    AppendRecord(kRecordDirectory, DirectoryRecordName(".."), &records);
  }
  for (const StorageEntry& entry : entries) {
    if (entry.isDirectory) {
      AppendRecord(kRecordDirectory, DirectoryRecordName(entry.name), &records);
    } else {
      AppendRecord(kRecordFile, FileRecordName(entry.name), &records);
    }
  }
  return records;
}

std::vector<std::uint8_t> CDisplayResponder::FileContent(IStorage* storage,
                                                         const std::uint8_t* path,
                                                         std::size_t length) const {
  DevicePath file;
  std::vector<std::uint8_t> content;
  // An empty path names the storage root rather than a file, and is refused like an unreadable
  // file.
  if (storage == nullptr || !SplitDevicePath(path, length, &file) || file.empty() ||
      !storage->ReadFile(file, &content)) {
    return {};
  }
  return content;
}

std::uint8_t CDisplayResponder::StoreFile(IStorage* storage, const std::uint8_t* request,
                                          std::size_t length) {
  // One length byte, that many path bytes, then the content.
  if (storage == nullptr || m_bRefusesWrites || length == 0) return 0;
  // length 0 was refused above, so request[0] exists. The path it announces must then fit in what
  // follows.
  const std::size_t pathLength = request[0];
  if (length < 1 + pathLength) return 0;
  DevicePath path;
  if (!SplitDevicePath(request + 1, pathLength, &path) || path.empty()) return 0;
  // The last path part is the file name. The rest is the folder it goes in, which is empty for the
  // root. For example, with length 10 and pathLength 4, the path is bytes 1..4 and the content is
  // the 5 bytes from offset 5.
  const std::string name = path.back();
  path.pop_back();
  const std::uint8_t* content = request + 1 + pathLength;
  const std::size_t contentLength = length - 1 - pathLength;
  return storage->WriteFile(path, name, content, contentLength) ? 1 : 0;
}

}  // namespace dotlink::sim
