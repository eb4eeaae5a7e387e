#pragma once
// The online folder and the files the bridge and the SDK keep there: the folder is the user's
// alone (0700), every file in it and the SDK's log 0600.
#include <string>

namespace OmbrelLive::MyZephFiles
{
// Creates the folder and its parents; false (logged) when it cannot be made.
bool PrepareFolder(const std::string& folder);
// Every regular file directly in the folder becomes 0600.
void RestrictFiles(const std::string& folder);
// Creates the file 0600 when missing, keeping what it holds; an existing one becomes 0600.
void CreatePrivate(const std::string& path);
} // namespace OmbrelLive::MyZephFiles
