// Writer of the compressed data file format: the magic "QVPR", the data size as a 32-bit
// little-endian number, then the data; the whole stored as one gzip stream or as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mkdata {

enum class QvprStorage { Stored, Gzip };

// The 8-byte header followed by the data.
std::vector<std::uint8_t> MakeQvpr(std::span<const std::uint8_t> data);

// Writes bytes to a native path as they are; false when the file can't be written whole.
bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);
// The same, making the file's folders first; false with a message on the error stream.
bool WriteFileInFolders(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes bytes to a native path as one gzip stream.
bool WriteGzip(const std::string& path, std::span<const std::uint8_t> bytes);

bool WriteQvpr(const std::string& path, std::span<const std::uint8_t> data, QvprStorage storage);

}  // namespace mkdata
