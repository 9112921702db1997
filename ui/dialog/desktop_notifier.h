// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications: how the window tells a user who is working in
// another window that a long transfer has ended. The desktop's notification
// service shows them, and screen readers read them.
#pragma once

#include <QString>

class INotifier {
 public:
  virtual ~INotifier() = default;
  // Shows `summary` and `body` as a notification; nothing when the desktop
  // has no notification service. Never waits for the service.
  virtual void Notify(const QString& summary, const QString& body) = 0;
};

// org.freedesktop.Notifications on the session bus.
class CDesktopNotifier final : public INotifier {
 public:
  void Notify(const QString& summary, const QString& body) override;
};

// The process-wide notifier: the desktop's unless another is installed.
INotifier& Notifier();
// Installs `notifier` (nullptr: the desktop's) and returns the one it replaces.
INotifier* SetNotifier(INotifier* notifier);

// Installs a notifier for the lifetime of a scope (tests), then puts back
// the one before it.
class CScopedNotifier {
 public:
  explicit CScopedNotifier(INotifier& notifier) : m_pPrevious(SetNotifier(&notifier)) {}
  ~CScopedNotifier() { SetNotifier(m_pPrevious); }
  CScopedNotifier(const CScopedNotifier&) = delete;
  CScopedNotifier& operator=(const CScopedNotifier&) = delete;

 private:
  INotifier* m_pPrevious;
};
