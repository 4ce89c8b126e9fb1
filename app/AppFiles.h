#pragma once
// Where the tool keeps its files. The settings file and the work folder live
// in the application home (platform/Paths.h: beside the executable in a
// portable copy, else ~/.config/sarvane; SARVANE_HOME overrides both); the
// view-limit script templates are read from share/sarvane/templates/ beside
// the executable's bin/ folder (an installed copy), else from the
// executable's folder (a build tree or a portable copy). All folders end
// with "/".
#include <string>

namespace sarvane::app {

// "sarvane.ini" in the application home.
std::string SettingsFileName();

// The work folder "temp/" in the application home. Each job keeps its work
// files in a private folder inside it (app/JobFolder.h).
std::string WorkFolder();

// The folder that holds date/, url/ and date_url/ with the script templates,
// for the running executable.
std::string TemplatesFolder();
// The same for an executable in executableDir (ending with "/"):
// executableDir/../share/sarvane/templates/ when that folder exists, else
// executableDir itself.
std::string TemplatesFolderFor(const std::string& executableDir);

// The output folder of a first run, and the fall-back for one that vanished
// or cannot be written: a portable copy's own folder, else ~/Sarvane/ (for
// root too). Only named here; CreateOutputFolder makes it.
std::string DefaultOutputFolder();

// Creates dir with its missing parents, for copies about to be written
// there; returns it with its trailing "/".
std::string CreateOutputFolder(const std::string& dir);

// Whether dir is a folder this process may create files in.
bool IsWritableFolder(const std::string& dir);

// Creates the work folder with its missing parents. The folder holds
// decrypted documents, so it is made (or narrowed to) mode 0700. False when
// it does not exist afterwards.
bool CreateWorkFolder();

// Narrows an existing file to mode 0600 (the work file holds a decrypted
// document). False when the file is missing or its mode cannot be changed.
bool RestrictToOwner(const std::string& fileName);

}  // namespace sarvane::app
