// File-system paths and folders: UTF-8 file functions, and the folders where the program
// keeps what it writes (shared data, saved data per game, temporary files).
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"

#include <cstdio>
#include <functional>

namespace Ovra {

// Opens the file at a UTF-8 path; a null mode counts as empty (which opens nothing). Reading
// ("r", "rb") opens only a regular file, and never waits on a FIFO or device.
FILE* fopenUtf8(const char* mode, const utf8string& path);
// The path exists and is not a folder.
bool fileExists(const utf8string& path);
// The path exists and is a folder.
bool directoryExists(const utf8string& path);
// Creates the folder and every missing parent, parents first; each new folder is private to
// the user. Failures leave the folder missing: false, and failure (when given) names the first
// folder that could not be made and the system's cause ("/home/ann/.local: Permission denied").
bool createDirectoryTree(const utf8string& path, utf8string* failure = nullptr);

// The current working folder; empty when the system does not report one.
utf8string getCurrentDir();
bool setCurrentDir(const utf8string& path);
// The full path of the running program; empty when it cannot be had.
utf8string getModuleFileName();
// The program's path up to, not including, its last separator.
utf8string getProgramDir();

// The shared data folder of all games: the user's data folder followed by "Quorvane/Games",
// normalized and created; empty (and nothing created) when there is no data folder.
utf8string getSharedDataDir();
// The shared data folder + "/" + the game id made safe as a file name ("Untitled" without a
// game id source), created; empty when there is no shared data folder.
utf8string getSavedDataDir();
// The saved-data folder + "/_temp", normalized and created.
utf8string getTempDir();

// Where the saved-data folder takes the game id from; the application sets it while it lives.
// An empty source means there is no application.
using GameIdSource = std::function<utf8string()>;
void setGameIdSource(GameIdSource source);

// Appends the full path of every regular file in the folder (and, when recursive, of its
// sub-folders at the point they are met) in the order the system lists them; links and other
// entries are skipped with a log line. False when the folder cannot be listed.
bool listFiles(const utf8string& folder, OvVector<utf8string>& files, bool recursive);

// Folders and files we create are private to the user; nothing is ever opened to everyone, so
// this changes nothing and reports success.
bool grantEveryoneFullAccess(const utf8string& path);

} // namespace Ovra
