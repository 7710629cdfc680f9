/*
 * Turns the upload and download settings into paths for file work and into starting text for the
 * prompts. An empty setting or a lone backslash counts as the default in both uses, so prompt and
 * path agree.
 */
#include "transfer/transfer_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "config/config_record.h"

namespace harbelin {
namespace {

constexpr const char* kDownloadFolder = "downloads";

bool IsDefault(const PString<50>& setting) {
  const std::string text = setting.str();
  return text.empty() || text == "\\";
}

}  // namespace

std::string UploadDirectory(const std::string& start_directory) {
  return IsDefault(Config().UploadDir) ? start_directory : Config().UploadDir.str();
}

std::string DownloadDirectory(const std::string& start_directory) {
  if (!IsDefault(Config().DownloadDir)) return Config().DownloadDir.str();
  return start_directory + "/" + kDownloadFolder;
}

std::string DownloadPrompt() {
  // The slash lets a name be typed straight after the folder; left with no name added,
  // XModemReceive refuses it.
  return IsDefault(Config().DownloadDir) ? std::string(kDownloadFolder) + "/"
                                         : Config().DownloadDir.str();
}

std::string UploadPrompt() {
  return IsDefault(Config().UploadDir) ? std::string() : Config().UploadDir.str();
}

DosStatus PrepareDownloadDirectory(const std::string& start_directory) {
  if (!IsDefault(Config().DownloadDir)) return {};
  const std::string path = DownloadDirectory(start_directory);
  // An existing folder counts as success, so this can run before every download.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return {};
  // Errors other than EACCES, a full disk for example, come back as path not found.
  return {errno == EACCES ? dos_error::kAccessDenied : dos_error::kPathNotFound};
}

}  // namespace harbelin
