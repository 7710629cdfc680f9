// Where transfers read and write. The configured directories default to "\", a DOS root that
// names nothing useful here: the upload directory then is the one the program was started in,
// and the download directory a folder downloads/ in it, made when a download first needs it.
// Any other setting is a path taken as typed.
#pragma once

#include <string>

#include "platform/dos/dos_files.h"

namespace harbelin {

// The upload directory as a path ("" for the start directory's own files).
std::string UploadDirectory(const std::string& start_directory);
// The download directory as an absolute path, or as typed when configured.
std::string DownloadDirectory(const std::string& start_directory);
// The text the file prompts start from: the configured directory, or "downloads/" (relative to
// the start directory, where the terminal runs) and "" for the defaults.
std::string DownloadPrompt();
std::string UploadPrompt();

// Makes the default download folder when it is missing; a configured directory is left to the
// user. Fails with 3 (path not found) when the folder cannot be made.
[[nodiscard]] DosStatus PrepareDownloadDirectory(const std::string& start_directory);

}  // namespace harbelin
