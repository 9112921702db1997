// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/dlg_proxy.h"

#include <algorithm>
#include <vector>

#include "ui/automation/dotlink_app.h"
#include "ui/dialog/dotlink_dlg.h"

namespace {

// Every proxy alive, oldest first. Proxies live on the user-interface thread
// only.
std::vector<CDotlinkDlgAutoProxy*>& LiveProxies() {
  static std::vector<CDotlinkDlgAutoProxy*> proxies;
  return proxies;
}

}  // namespace

CDotlinkDlgAutoProxy::CDotlinkDlgAutoProxy() {
  LiveProxies().push_back(this);
  m_pApp = DotlinkApp();
  if (m_pApp == nullptr) return;
  m_pApp->LockApp();
  if (auto* dialog = qobject_cast<CDotlinkDlg*>(m_pApp->m_pMainWnd)) {
    m_pDialog = dialog;
    dialog->m_pAutoProxy = this;
    // The dialog points back at one proxy only; with several clients, each
    // proxy still has to learn that the dialog is gone.
    connect(dialog, &QObject::destroyed, this, [this] { m_pDialog = nullptr; });
  }
}

CDotlinkDlgAutoProxy::~CDotlinkDlgAutoProxy() {
  std::vector<CDotlinkDlgAutoProxy*>& live = LiveProxies();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (m_pDialog != nullptr && m_pDialog->m_pAutoProxy == this) {
    // Another client may still hold the program: the dialog then points at
    // the newest proxy left, so that closing it still only hides it.
    CDotlinkDlgAutoProxy* next = nullptr;
    for (CDotlinkDlgAutoProxy* other : live) {
      if (other->m_pDialog == m_pDialog) next = other;
    }
    m_pDialog->m_pAutoProxy = next;
  }
  if (m_pApp != nullptr) m_pApp->UnlockApp();
}
