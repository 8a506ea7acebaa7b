#include "mkdata/saveslot.h"

#include "mkdata/qvpr.h"

#include <cstdio>
#include <filesystem>

namespace mkdata {

std::vector<std::uint8_t> SaveSlotBytes(const SaveSlotRecord& record)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof record);
}

bool WriteSaveSlot(const std::string& home, int slot, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path path =
        std::filesystem::path(home) / "c" / "qvrally" / "save" / ("SAVESLOT" + std::to_string(slot) + ".qvs");
    if (!WriteFileInFolders(path, bytes)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace mkdata
