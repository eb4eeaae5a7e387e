#pragma once
// What a loaded body is checked for before it is installed: every big-data block its entries
// declare in the package file itself lies wholly inside the file. A file cut short at its
// end, or an entry whose offset or size lies, is named once here; its other entries load.
#include <cstdint>
#include <string>

namespace BLP
{
class Package;

// Empty when every block lies inside; else why the first does not, with the count of the rest.
std::string DescribeBlocksOutsideFile(const Package& package, uint32_t bigDataBase, uint64_t fileSize);
} // namespace BLP
