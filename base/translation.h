// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language: every text the user reads is written here in English
// and shown through Tr() (or TrN() where a count decides the form), which
// looks it up in the "dotlink" GNU gettext catalogue of the language the
// environment asks for. Without a catalogue the English text is shown.
//
// A text kept in a constant is marked N_("...") where it is defined, so the
// catalogue finds it, and passed through Tr() where it is shown; the
// constant itself stays English, so code may still compare with it.
#pragma once

#include <string>
#include <vector>

// Marks an English text for the catalogue without translating it.
#define N_(english) english

namespace dotlink {

constexpr const char* kTextDomain = "dotlink";

// Takes the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG (in that
// order) and reads the catalogues from `localeFolder` (folders such as
// de/LC_MESSAGES/dotlink.mo). Without an argument, the folder installed next
// to the program: share/locale of the program's prefix. May be called again
// when the environment changed.
void SetUpTranslation();
void SetUpTranslation(const std::string& localeFolder);

// The user's words for `english`, or `english` itself.
const char* Tr(const char* english) __attribute__((format_arg(1)));

// The form of `singular`/`plural` that fits `count` in the user's language.
const char* TrN(const char* singular, const char* plural, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

// printf into a string. Translated formats may take their arguments in
// another order ("%2$s ... %1$s").
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The language of the catalogue in use ("de", "zh_CN"); empty for English.
std::string CatalogueLanguage();

}  // namespace dotlink
