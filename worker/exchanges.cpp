// SPDX-License-Identifier: GPL-3.0-or-later
// The four exchanges every operation is built from. Each writes a request,
// reads the reply into the transfer buffer (the reply ends when the line has
// been silent for the read time-out, counted from 50 ms after the request at
// the earliest) and checks that the reply begins with the acknowledgement
// code of the request's pair.
#include <cstring>

#include "link/result_decoder.h"
#include "worker/device_thread.h"

std::uint32_t CDeviceThread::Exchange(const std::uint8_t* request, std::uint32_t length,
                                      bool* wrote) {
  *wrote = m_port.Write(request, length) != 0;
  if (!*wrote) return 0;
  // The reply is read from the start of the pause: a long one streams in
  // meanwhile, and left waiting it would fill the system's input queue.
  return m_port.ReadReply(m_pBuffer, kReplyMax, kReplyPauseMs);
}

bool CDeviceThread::HasAck(int pair, std::uint32_t replyLength) const {
  // With a reply of one or two bytes the comparison also covers what the
  // buffer held before; the request there never equals an acknowledgement.
  return replyLength >= 1 && std::memcmp(m_pBuffer, m_codes[2 * pair + 1], kCodeLength) == 0;
}

bool CDeviceThread::SendCommand(int pair) {
  if (pair == CMD_CONNECT) {
    // The probe: open bridges one after the other until a display answers.
    // A wrong or missing answer moves on to the next bridge.
    while (!Stopping()) {
      std::uint32_t written = 0;
      if (!m_port.OpenAndSend(m_codes[2 * CMD_CONNECT], kCodeLength, &written)) return false;
      if (written != kCodeLength) continue;
      dotlink::Clock().SleepFor(dotlink::Ms(kReplyPauseMs), &m_stop);
      const std::uint32_t n = m_port.Read(m_pBuffer, kReplyMax);
      if (n != 0 && std::memcmp(m_pBuffer, m_codes[2 * CMD_CONNECT + 1], kCodeLength) == 0)
        return true;
    }
    m_port.Close();
    return false;
  }
  bool wrote = false;
  const std::uint32_t n = Exchange(m_pBuffer, m_nLength, &wrote);
  return wrote && HasAck(pair, n);
}

bool CDeviceThread::PollReady(int pair) {
  bool wrote = false;
  const std::uint32_t n = Exchange(m_codes[2 * pair], kCodeLength, &wrote);
  return wrote && HasAck(pair, n);
}

bool CDeviceThread::WaitReady(int pair, std::uint32_t tries) {
  while (tries != 0 && !Stopping()) {
    if (PollReady(pair)) return true;
    dotlink::Clock().SleepFor(dotlink::Ms(kPollPauseMs), &m_stop);
    --tries;
  }
  return false;
}

bool CDeviceThread::FetchResult(int pair, std::int32_t& value) {
  bool wrote = false;
  const std::uint32_t n = Exchange(m_codes[2 * pair], kCodeLength, &wrote);
  return wrote && dotlink::DecodeResult(pair, m_pBuffer, n, m_codes[2 * pair + 1], value);
}
