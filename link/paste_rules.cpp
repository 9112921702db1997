// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/paste_rules.h"

namespace dotlink {

namespace {

constexpr std::size_t kMaxBase = 8;
constexpr std::size_t kMaxExtension = 3;

}  // namespace

bool PasteNameFits(std::string_view fileName) {
  // Only the first dot splits the name: "NOTES.TEXT" fails on its four-byte extension, "A.B.C"
  // fails on its second dot, and "BOOK." passes with an empty extension.
  const std::size_t dot = fileName.find('.');
  if (dot == std::string_view::npos) return fileName.size() <= kMaxBase;
  const std::string_view extension = fileName.substr(dot + 1);
  return dot <= kMaxBase && extension.size() <= kMaxExtension &&
         extension.find('.') == std::string_view::npos;
}

}  // namespace dotlink
