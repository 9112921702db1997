// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the dialog needs for clipboard transfers.
#pragma once

#include "ui/clipboard/clipboard_file.h"
#include "ui/clipboard/clipboard_files.h"
#include "ui/clipboard/file_uri.h"
#include "ui/clipboard/private_temp_dir.h"
