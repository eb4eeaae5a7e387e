#pragma once

#include <string>

// Where the client keeps what it writes: the product folder below the user's documents
// folder. The one place that decides it, so tests can point HOME elsewhere.
namespace App
{
// XDG_DOCUMENTS_DIR when set, else $HOME/Documents (else ./Documents when HOME is unset).
std::string GetUserDocumentsFolder();

// "<documents>/My Games/Aurevant VI".
std::string GetProductFolder();
} // namespace App
