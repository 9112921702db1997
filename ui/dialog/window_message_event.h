// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's window handle: where the worker posts its results.
//
// The worker never touches a Qt object. A post goes into a queue of plain
// messages under a standard mutex and wakes the dialog's thread through an
// event descriptor; there the messages become Qt events for the dialog,
// which turns each back into its message and hands it to
// PreTranslateMessage. So everything the worker wrote before posting (the
// transfer buffer) is visible to the handler.
#pragma once

#include <QEvent>
#include <memory>

#include "worker/window_target.h"

class QObject;
class QSocketNotifier;

// A posted window message on its way through the dialog's event queue.
class CWindowMessageEvent final : public QEvent {
 public:
  explicit CWindowMessageEvent(const MSG& msg) : QEvent(Type()), m_msg(msg) {}
  // The event type registered for these messages.
  static QEvent::Type Type();
  const MSG& Message() const { return m_msg; }

 private:
  MSG m_msg;
};

// Built on the receiver's thread, and delivers there. Post may be called
// from any thread while the target exists; its owner stops every posting
// thread before the target goes.
class CQtWindowTarget final : public IWindowTarget {
 public:
  explicit CQtWindowTarget(QObject* receiver);
  ~CQtWindowTarget() override;
  CQtWindowTarget(const CQtWindowTarget&) = delete;
  CQtWindowTarget& operator=(const CQtWindowTarget&) = delete;

  // False when the message cannot be queued (no wake-up descriptor, or
  // dotlink::kPostedMessageLimit messages wait unread).
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // On the receiver's thread: turns every queued message into an event for
  // the receiver, in posting order.
  void Deliver();

  QObject* m_pReceiver;
  CQueueWindow m_queue;
  int m_wakeFd = -1;
  std::unique_ptr<QSocketNotifier> m_pWake;
};
