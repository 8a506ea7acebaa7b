#include "mkdata/cardata.h"

#include "game/fx/muddywheels.h"
#include "mkdata/qvpr.h"

#include <array>
#include <string>
#include <vector>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::uint8_t kShellColour[4] = {200, 210, 230, 255};
constexpr std::uint8_t kDashColour[4] = {40, 40, 44, 255};
constexpr std::uint8_t kWheelColour[4] = {20, 20, 20, 255};
constexpr std::uint8_t kArmColour[4] = {180, 40, 40, 255};
constexpr std::uint8_t kWiperColour[4] = {10, 10, 10, 255};

constexpr std::array<const char*, kDemoCarTypes> kBodyTextures = {
    "KESBODY", "LUMBODY", "BREBODY", "TRIDBOD", "TR3BODY", "VESBODY", "SORBODY",
    "KVBOD",   "VLCBODY", "CVNBODY", "TUNBOD",  "VOLBODY", "M4RBODY", "ZEPBOD",
};

struct INTERIOR_MODEL {
    const char* name;
    QV_VECTOR half;
    const std::uint8_t* colour;
};

constexpr QV_VECTOR kDashHalf = {kOne * 7 / 10, kOne / 10, kOne / 5};
constexpr QV_VECTOR kWheelHalf = {kOne / 50, kOne / 7, kOne / 7};
constexpr QV_VECTOR kArmHalf = {kOne / 25, kOne / 25, kOne / 4};
constexpr QV_VECTOR kWiperHalf = {kOne / 4, kOne / 100, kOne / 100};

constexpr INTERIOR_MODEL kInteriorModels[] = {
    {"KESTRADO.C3D", kDashHalf, kDashColour}, {"LUMA.C3D", kDashHalf, kDashColour},
    {"BREKA.C3D", kDashHalf, kDashColour},    {"ARVO.C3D", kDashHalf, kDashColour},
    {"TR300.C3D", kDashHalf, kDashColour},    {"MK2.C3D", kDashHalf, kDashColour},
    {"SORAKA.C3D", kDashHalf, kDashColour},   {"PICO.C3D", kDashHalf, kDashColour},
    {"VELLAN.C3D", kDashHalf, kDashColour},   {"KAIRYU.C3D", kDashHalf, kDashColour},
    {"TNWERK.C3D", kDashHalf, kDashColour},   {"VOLNE.C3D", kDashHalf, kDashColour},
    {"M4RINT.C3D", kDashHalf, kDashColour},   {"ZEPHRA.C3D", kDashHalf, kDashColour},
    {"WHEEL.C3D", kWheelHalf, kWheelColour},  {"WHEEL3.C3D", kWheelHalf, kWheelColour},
    {"WHEEL5.C3D", kWheelHalf, kWheelColour}, {"WHEEL7.C3D", kWheelHalf, kWheelColour},
    {"M4RWHL.C3D", kWheelHalf, kWheelColour}, {"LARMRED.C3D", kArmHalf, kArmColour},
    {"RARMRED.C3D", kArmHalf, kArmColour},    {"LARMYEL.C3D", kArmHalf, kArmColour},
    {"RARMYEL.C3D", kArmHalf, kArmColour},    {"LARMGRE.C3D", kArmHalf, kArmColour},
    {"RARMGRE.C3D", kArmHalf, kArmColour},    {"LARMBLK.C3D", kArmHalf, kArmColour},
    {"RARMBLK.C3D", kArmHalf, kArmColour},    {"LARMBLU.C3D", kArmHalf, kArmColour},
    {"RARMBLU.C3D", kArmHalf, kArmColour},    {"M4RLARM.C3D", kArmHalf, kArmColour},
    {"M4RRARM.C3D", kArmHalf, kArmColour},    {"WIPER37.C3D", kWiperHalf, kWiperColour},
};

// One object at the model's origin drawn with the shape.
C3dModelSpec SingleShapeModel(C3dShapeSpec shape)
{
    C3dModelSpec model;
    model.shapes.push_back(std::move(shape));
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    object.levels = {0};
    model.objects.push_back(object);
    return model;
}

}  // namespace

std::string CarBodyTextureName(int carType, bool night)
{
    const std::string day = kBodyTextures[static_cast<std::size_t>(carType) % kBodyTextures.size()];
    return night ? day + "N" : day;
}

C3dModelSpec MakeReflectionC3d()
{
    C3dModelSpec model = SingleShapeModel(MakeC3dBox("REFSHELL", {kOne * 72 / 100, kOne / 50, kOne * 92 / 100}, 0,
                                                     kShellColour));
    model.textures.push_back({"REFSHELL", MakeC3dBmp(16, 16, 180, 230)});
    model.objects[0].matrix = C3dPlacement(0, kOne * 137 / 100, 0);
    return model;
}

std::string MakeDirtRegionText()
{
    auto line = [](const char* name, const TexelRect& r) {
        return std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " BODY\n";
    };
    using namespace car_body;
    return "4\n" + line("REAR", kTail) + line("LHS", kLeftSide) + line("RHS", kRightSide) +
           line("FLOORPAN", kFloorPan);
}

bool WriteCarExtras(const std::filesystem::path& carFolder, const std::string& code)
{
    const std::string regions = MakeDirtRegionText();
    const std::vector<std::uint8_t> regionBytes(regions.begin(), regions.end());
    return WriteFileInFolders(carFolder / (code + "DAYref.c3d"), WriteC3d(MakeReflectionC3d())) &&
           WriteFileInFolders(carFolder / (code + "DAY.TXT"), regionBytes) &&
           WriteFileInFolders(carFolder / (code + "NIGHT.TXT"), regionBytes);
}

bool WriteCarFolderFiles(const std::filesystem::path& carFolder)
{
    if (!WriteFileInFolders(carFolder / "ref_map.bmp", MakeC3dBmp(32, 32, 150, 250)))
        return false;
    for (const INTERIOR_MODEL& interior : kInteriorModels) {
        const C3dModelSpec model = SingleShapeModel(MakeC3dBox("INTERIOR", interior.half, -1, interior.colour));
        if (!WriteFileInFolders(carFolder / "interiors" / interior.name, WriteC3d(model)))
            return false;
    }
    return true;
}

bool WriteCarImages(const std::string& dataFolder)
{
    const std::filesystem::path images = std::filesystem::path(dataFolder) / "images";
    struct TYRE_FILE {
        const char* name;
        TyreLook look;
        bool lowProfile;
        bool blurred;
    };
    constexpr TYRE_FILE kTyres[] = {
        {"WhlLow.bmp", TyreLook::Clean, true, false},  {"WhlLowB.bmp", TyreLook::Clean, true, true},
        {"WhlLMud.bmp", TyreLook::Muddy, true, false}, {"WhlLMudB.bmp", TyreLook::Muddy, true, true},
        {"WhlLDust.bmp", TyreLook::Dusty, true, false}, {"WhlLDusB.bmp", TyreLook::Dusty, true, true},
        {"WhlNMud.bmp", TyreLook::Muddy, false, false}, {"WhlNMudB.bmp", TyreLook::Muddy, false, true},
        {"WhlNDust.bmp", TyreLook::Dusty, false, false}, {"WhlNDusB.bmp", TyreLook::Dusty, false, true},
    };
    for (const TREAD_LAYOUT& layout : kTreadLayouts)
        for (const TYRE_FILE& tyre : kTyres)
            if (!WriteFileInFolders(images / "Wheels" / layout.code / tyre.name,
                                    MakeTyrePicture(tyre.look, tyre.lowProfile, tyre.blurred).Bmp()))
                return false;
    return WriteFileInFolders(images / "headglow.bmp", MakeGlowPicture(Rgb{255, 244, 214}).Bmp()) &&
           WriteFileInFolders(images / "bglow2.bmp", MakeGlowPicture(Rgb{255, 40, 24}).Bmp());
}

}  // namespace mkdata
