// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/translated.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

QString QTr(const char* english) { return QString::fromUtf8(dotlink::Tr(english)); }

void LoadQtTranslation() {
  static std::unique_ptr<QTranslator> installed;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  // The catalogue's language rather than Qt's own reading of the
  // environment: the buttons never speak another language than the text
  // above them.
  const std::string language = dotlink::CatalogueLanguage();
  if (language.empty()) return;
  auto qt = std::make_unique<QTranslator>();
  // "qtbase_zh_CN", else "qtbase_zh".
  if (!qt->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(qt.get());
  installed = std::move(qt);
}
