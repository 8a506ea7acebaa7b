/*
 * Puts data behind a magic and a size and writes it to disk, plain or gzipped. MakeQvpr builds the
 * whole file in memory and WriteQvpr passes it to one of two writers, so a gzip stream covers the
 * header too. Both writers return false on failure and leave a partly written file in place.
 */
#include "mkdata/qvpr.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace mkdata {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'P', 'R'};

}  // namespace

std::vector<std::uint8_t> MakeQvpr(std::span<const std::uint8_t> data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> out(sizeof kMagic);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; buffered bytes may
    // fail only here.
    return std::fclose(file) == 0 && written;
}

bool WriteFileInFolders(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error || !WriteBytes(path.string(), bytes)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool WriteGzip(const std::string& path, std::span<const std::uint8_t> bytes)
{
    gzFile file = gzopen(path.c_str(), "wb9");
    if (!file)
        return false;
    bool written = true;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        // gzwrite takes an unsigned length and returns an int, so pieces stay within 1 MiB: 2.5
        // MiB goes out in three.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        written = gzwrite(file, bytes.data() + done, chunk) == static_cast<int>(chunk);
        done += chunk;
    }
    // Closing flushes the last compressed bytes, so its result counts as well.
    return gzclose(file) == Z_OK && written;
}

bool WriteQvpr(const std::string& path, std::span<const std::uint8_t> data, QvprStorage storage)
{
    const std::vector<std::uint8_t> file = MakeQvpr(data);
    return storage == QvprStorage::Gzip ? WriteGzip(path, file) : WriteBytes(path, file);
}

}  // namespace mkdata
