#pragma once

#include <string>

// Where the client keeps what it writes: the product folder below the user's documents
// folder. The documents folder itself is the window layer's known folder (one place).
namespace App
{
// The documents folder (see Window::GetDocumentsFolder); empty when there is no home folder.
std::string GetUserDocumentsFolder();

// "<documents>/My Games/Aurevant VI"; empty when there is no documents folder.
std::string GetProductFolder();
} // namespace App
