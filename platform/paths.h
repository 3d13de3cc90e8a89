// File names: the engine's backslash, lower-case names and their place on disk.
#pragma once
#include <string>
#include <string_view>

// Lower-cases A-Z only (the engine's names are ASCII; other bytes stay).
std::string path_lower(std::string_view name);

// The disk form of an engine name: lower case, '\' turned into '/'.
std::string path_to_disk(std::string_view name);

// True when a name that came from outside input (a state script, a record file, a dropped
// file, a packet) stays inside the data folders: not empty, not absolute (leading '/' or
// '\'), no drive or other colon, no ".." component. Logs nothing: callers log the refusal
// with their own context.
bool path_is_confined(std::string_view name);

// Joins a folder and a name with one separator of the folder's kind ('\' when the folder
// uses backslashes or is empty, else '/').
std::string path_join(std::string_view folder, std::string_view name);

// True when the disk path `path` (relative to the working folder, or absolute), with every
// link along it followed, the file's own too, ends inside the working folder or inside its
// "dat" folder, wherever that resolves: the places the engine writes. A name that does not
// exist yet counts by its nearest existing folder; a link that leads nowhere counts as
// outside, since a write through it would make its target. Reading may go through links that
// the operator placed; a write asks this first.
bool path_resolves_inside_run(const std::string& path);
