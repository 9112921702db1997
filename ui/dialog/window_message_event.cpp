// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/window_message_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdint>

QEvent::Type CWindowMessageEvent::Type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CQtWindowTarget::CQtWindowTarget(QObject* receiver)
    : m_pReceiver(receiver), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_wakeFd < 0) return;
  m_pWake = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
  QObject::connect(m_pWake.get(), &QSocketNotifier::activated, m_pWake.get(),
                   [this] { Deliver(); });
}

CQtWindowTarget::~CQtWindowTarget() {
  m_pWake.reset();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

bool CQtWindowTarget::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_wakeFd < 0 || !m_queue.Post(message, wParam, lParam)) return false;
  // A full counter (it never is) means a wake-up is pending anyway.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
  return true;
}

void CQtWindowTarget::Deliver() {
  // Reset the descriptor before emptying the queue: a post that comes after
  // the last message taken wakes the thread again.
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
  MSG msg{};
  while (m_queue.TryGet(msg)) {
    msg.hwnd = this;
    QCoreApplication::postEvent(m_pReceiver, new CWindowMessageEvent(msg));
  }
}
