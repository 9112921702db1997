// SPDX-License-Identifier: GPL-3.0-or-later
// CDotlinkDlgAutoProxy: what an automation client receives. It offers no
// methods; it ties the client to the running dialog, and while it lives the
// program does not end.
#pragma once

#include <QObject>

class CDotlinkApp;
class CDotlinkDlg;

class CDotlinkDlgAutoProxy : public QObject {
  Q_OBJECT
 public:
  CDotlinkDlgAutoProxy();
  ~CDotlinkDlgAutoProxy() override;

  CDotlinkDlg* m_pDialog = nullptr;  // null once the dialog is gone

 private:
  CDotlinkApp* m_pApp = nullptr;  // the program this proxy holds
};
