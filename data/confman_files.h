// Opening and saving per-module list files (the record reader itself is core/confman.h).
// One thread at a time per descriptor, like the reader.
#pragma once
#include <cstdint>
#include <functional>

#include "core/confman.h"

// Loads the descriptor's file from the data pack: folder + the file named by the
// descriptor's configuration line when it has a value, else folder + default file. A
// configured file that can't be loaded logs "%s: can't open config: %s defined by '%s'" and
// the default file is tried; when that fails too, "%s: can't open default config: %s" is
// logged and 0 returned. On 1 the reader stands at the first line; close with confman_close.
int confman_open(ConfmanDesc& desc);

// Writes `count` records to "dat/" + folder + default file, replacing the file: for each
// index `fill` points the destinations of `fields` at that record, and one line of its
// columns, separated by single blanks, ends in CR LF. A file that can't be created or
// written logs "confman: error saving config %s to file %s" and gives false.
bool confman_save_list(ConfmanDesc& desc, ConfmanField* fields, int32_t count,
                       const std::function<void(int32_t index)>& fill);
