// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/translation.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dotlink {

namespace {

bool IsPlainC(const char* locale) {
  return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

// The first of the variables that is set and not empty, as the C library
// reads them for messages.
const char* NamedLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return nullptr;
}

// share/locale beside the program's bin folder.
std::string InstalledLocaleFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return std::string();
  return program.substr(0, slash + 1) + DOTLINK_LOCALE_FROM_BIN;
}

void BindCatalogues(const std::string& localeFolder) {
  if (!localeFolder.empty()) ::bindtextdomain(kTextDomain, localeFolder.c_str());
  ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace

void SetUpTranslation() { SetUpTranslation(InstalledLocaleFolder()); }

void SetUpTranslation(const std::string& localeFolder) {
  const bool named = std::setlocale(LC_ALL, "") != nullptr;
  if (!named || IsPlainC(std::setlocale(LC_MESSAGES, nullptr))) {
    // No locale, or one this system has not generated (CI, containers,
    // a minimal install). The C library then ignores LANGUAGE and shows no
    // translation at all; C.UTF-8 lets LANGUAGE choose and keeps the
    // catalogues' UTF-8. A locale that was named but is missing still
    // chooses the language, through LANGUAGE when that is not set.
    // A locale named "C" or "POSIX" asks for the untranslated texts.
    const char* locale = NamedLocale();
    if (locale != nullptr && IsPlainC(locale)) return BindCatalogues(localeFolder);
    const char* language = std::getenv("LANGUAGE");
    if ((language == nullptr || language[0] == '\0') && locale != nullptr)
      ::setenv("LANGUAGE", locale, 1);
    language = std::getenv("LANGUAGE");
    if (language != nullptr && language[0] != '\0') std::setlocale(LC_ALL, "C.UTF-8");
  }
  BindCatalogues(localeFolder);
}

const char* Tr(const char* english) { return ::dgettext(kTextDomain, english); }

const char* TrN(const char* singular, const char* plural, unsigned long count) {
  return ::dngettext(kTextDomain, singular, plural, count);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

std::string CatalogueLanguage() {
  // The empty text's translation is the catalogue's header, which names
  // its language; without a catalogue it is the empty text itself.
  const char* header = ::dgettext(kTextDomain, "");
  const char* line = header != nullptr ? std::strstr(header, "Language: ") : nullptr;
  if (line == nullptr) return std::string();
  line += std::strlen("Language: ");
  return std::string(line, std::strcspn(line, "\n"));
}

}  // namespace dotlink
