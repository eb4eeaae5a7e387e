#pragma once
// Known folders: where the user's documents live. The one place the program asks; tests
// point HOME (or XDG_DOCUMENTS_DIR) at a temporary folder.
#include <string>

namespace Window
{
// $XDG_DOCUMENTS_DIR when set and not empty; else the XDG_DOCUMENTS_DIR line of
// $HOME/.config/user-dirs.dirs ("$HOME/..." or an absolute path); else $HOME/Documents.
// HOME comes from the environment, else from the password database. False, with out
// empty, when no home folder can be found.
bool GetDocumentsFolder(std::string& out);

// Tests: make GetDocumentsFolder fail as on a machine without any home folder.
void SetDocumentsFolderUnavailableForTests(bool unavailable);

// The value of an XDG_DOCUMENTS_DIR line of a user-dirs.dirs text with $HOME expanded;
// empty when the text has no usable line.
std::string ParseUserDirsDocuments(const std::string& text, const std::string& home);
} // namespace Window
