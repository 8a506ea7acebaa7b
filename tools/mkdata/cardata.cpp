/*
 * Builds the demo cars' files in memory and writes them under a data folder. WriteDemoCars first
 * goes through the car types, writing for each its model variants, then a reflection shell and the
 * dirt region texts, and ends with the interiors and pictures that the cars share. The two name
 * tables, indexed by car type, tie a model's file name to the name of its body texture. Every
 * writer returns false at the first file that fails, so the remaining files are skipped while
 * those already written stay on disk.
 */
#include "mkdata/cardata.h"

#include "game/fx/muddywheels.h"
#include "mkdata/paint.h"
#include "mkdata/qvpr.h"

#include <array>
#include <string>
#include <vector>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::uint8_t kShellColour[4] = {200, 210, 230, 255};
constexpr std::uint8_t kLitWhite[4] = {255, 255, 255, 255};

// The beginning of each car type's file names in the car folder.
constexpr std::array<const char*, kDemoCarTypes> kCarCodes = {"KES", "LUM", "BRE", "TRI", "TR3", "MK2", "SOR",
                                                              "KV",  "VLC", "KAI", "TUN", "VOL", "M4R", "ZEP"};

// Indexed by car type in step with kCarCodes. A night name adds one letter, so a name here may
// have at most 11 characters to stay within the 12 a texture name can hold.
constexpr std::array<const char*, kDemoCarTypes> kBodyTextures = {
    "KESBODY", "LUMBODY", "BREBODY", "TRIDBOD", "TR3BODY", "VESBODY", "SORBODY",
    "KVBOD",   "VLCBODY", "CVNBODY", "TUNBOD",  "VOLBODY", "M4RBODY", "ZEPBOD",
};

// The interior's parts, in the car's axes (x forward, y up, z across): a dashboard across the car
// ahead of the wheel, a wheel facing the driver, arms reaching forward to the rim from the hand at
// their origin, and thin wipers. Each face carries a texture: the game draws bare faces black.
struct INTERIOR_PART {
    const char* texture;  // named by the colour: models share a texture of one name
    QV_VECTOR half;
    QV_VECTOR centre;
    Rgb colour;
};

// Sizes are 16.16 fractions, multiplied before dividing to lose less to integer division: with one
// unit as 65536, 38/100 gives 24903, while dividing first would give 655 * 38 = 24890.
constexpr INTERIOR_PART kDash = {"INTDASH", {kOne / 10, kOne / 16, kOne * 7 / 10}, {kOne * 38 / 100, kOne * 27 / 100, 0}, {44, 46, 52}};
constexpr INTERIOR_PART kWheel = {"INTWHEEL", {kOne / 60, kOne / 8, kOne / 8}, {}, {25, 25, 28}};
// The centre's x equals the half length, so the box runs from x = 0 at the hand to x = 3/10 at the
// rim. Change both together or the arm no longer starts at its origin.
constexpr INTERIOR_PART kRedArm = {"INTARMRED", {kOne * 3 / 20, kOne / 30, kOne / 30}, {kOne * 3 / 20, 0, 0}, {170, 35, 30}};
constexpr INTERIOR_PART kYellowArm = {"INTARMYEL", {kOne * 3 / 20, kOne / 30, kOne / 30}, {kOne * 3 / 20, 0, 0}, {200, 170, 30}};
constexpr INTERIOR_PART kGreenArm = {"INTARMGRE", {kOne * 3 / 20, kOne / 30, kOne / 30}, {kOne * 3 / 20, 0, 0}, {40, 140, 50}};
constexpr INTERIOR_PART kBlackArm = {"INTARMBLK", {kOne * 3 / 20, kOne / 30, kOne / 30}, {kOne * 3 / 20, 0, 0}, {30, 30, 34}};
constexpr INTERIOR_PART kBlueArm = {"INTARMBLU", {kOne * 3 / 20, kOne / 30, kOne / 30}, {kOne * 3 / 20, 0, 0}, {30, 60, 160}};
constexpr INTERIOR_PART kWiper = {"INTWIPER", {kOne / 4, kOne / 100, kOne / 100}, {}, {15, 15, 15}};

struct INTERIOR_MODEL {
    const char* name;
    const INTERIOR_PART* part;
};

// Left and right arms of a colour share one part, which works because the box is symmetric across
// z.
constexpr INTERIOR_MODEL kInteriorModels[] = {
    {"KESTRADO.C3D", &kDash},     {"LUMA.C3D", &kDash},         {"BREKA.C3D", &kDash},
    {"ARVO.C3D", &kDash},         {"TR300.C3D", &kDash},        {"MK2.C3D", &kDash},
    {"SORAKA.C3D", &kDash},       {"PICO.C3D", &kDash},         {"VELLAN.C3D", &kDash},
    {"KAIRYU.C3D", &kDash},       {"TNWERK.C3D", &kDash},       {"VOLNE.C3D", &kDash},
    {"M4RINT.C3D", &kDash},       {"ZEPHRA.C3D", &kDash},       {"WHEEL.C3D", &kWheel},
    {"WHEEL3.C3D", &kWheel},      {"WHEEL5.C3D", &kWheel},      {"WHEEL7.C3D", &kWheel},
    {"M4RWHL.C3D", &kWheel},      {"LARMRED.C3D", &kRedArm},    {"RARMRED.C3D", &kRedArm},
    {"LARMYEL.C3D", &kYellowArm}, {"RARMYEL.C3D", &kYellowArm}, {"LARMGRE.C3D", &kGreenArm},
    {"RARMGRE.C3D", &kGreenArm},  {"LARMBLK.C3D", &kBlackArm},  {"RARMBLK.C3D", &kBlackArm},
    {"LARMBLU.C3D", &kBlueArm},   {"RARMBLU.C3D", &kBlueArm},   {"M4RLARM.C3D", &kBlackArm},
    {"M4RRARM.C3D", &kBlackArm},  {"WIPER37.C3D", &kWiper},
};

// One object at the model's origin drawn with the shape.
C3dModelSpec SingleShapeModel(C3dShapeSpec shape)
{
    C3dModelSpec model;
    model.shapes.push_back(std::move(shape));
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    // Refers to the shape pushed above, the only one in the model. The textures are left to the
    // caller, whose first entry must be the one the faces name as texture 0.
    object.levels = {0};
    model.objects.push_back(object);
    return model;
}

}  // namespace

std::string CarBodyTextureName(int carType, bool night)
{
    // The remainder keeps the index inside the table for any number: type 14 gives entry 0 again.
    const std::string day = kBodyTextures[static_cast<std::size_t>(carType) % kBodyTextures.size()];
    return night ? day + "N" : day;
}

C3dModelSpec MakeReflectionC3d(int carType)
{
    constexpr std::int32_t kShellHalfThickness = kOne / 100;
    const C3dRoof roof = CarRoofOf(carType);
    C3dShapeSpec shape;
    shape.name = "REFSHELL";
    // Raised by two half thicknesses, so the shell's underside floats one half thickness above the
    // roof's top face instead of coinciding with it. In hundredths of a unit the shell spans 1 to
    // 3 above the roof.
    const QV_VECTOR centre{roof.centre.x, roof.centre.y + 2 * kShellHalfThickness, roof.centre.z};
    AddC3dBox(shape, centre, {roof.half.x, kShellHalfThickness, roof.half.z}, 0, kShellColour, kC3dEvenLight);
    // Must follow the box, since the bounds are taken from the vertices already in the shape.
    FitC3dBounds(shape);
    C3dModelSpec model = SingleShapeModel(std::move(shape));
    model.textures.push_back({"REFSHELL", MakeC3dBmp(16, 16, 180, 230)});
    return model;
}

std::string MakeDirtRegionText()
{
    // Turns a rectangle's edges into left, top, width and height: edges 10 and 74 give a width of
    // 64, so right and bottom lie just past the last texel.
    auto line = [](const char* name, const TexelRect& r) {
        return std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " BODY\n";
    };
    using namespace car_body;
    // The leading 4 is the number of region lines that follow and has to change with them.
    return "4\n" + line("REAR", kTail) + line("LHS", kLeftSide) + line("RHS", kRightSide) +
           line("FLOORPAN", kFloorPan);
}

bool WriteCarExtras(const std::filesystem::path& carFolder, const std::string& code, int carType)
{
    // Day and night share one text, as the regions depend on neither the time of day nor the car
    // type.
    const std::string regions = MakeDirtRegionText();
    const std::vector<std::uint8_t> regionBytes(regions.begin(), regions.end());
    return WriteFileInFolders(carFolder / (code + "DAYref.c3d"), WriteC3d(MakeReflectionC3d(carType))) &&
           WriteFileInFolders(carFolder / (code + "DAY.TXT"), regionBytes) &&
           WriteFileInFolders(carFolder / (code + "NIGHT.TXT"), regionBytes);
}

bool WriteCarModels(const std::filesystem::path& carFolder, int carType)
{
    const std::string code = kCarCodes[static_cast<std::size_t>(carType) % kCarCodes.size()];
    C3dModelSpec car = MakeCarC3d(carType);
    // The model is built once and only its body texture is renamed between writes. The first
    // letter decides: both DAY variants take the day name, NIGHT the one ending in N.
    for (const char* variant : {"DAY.c3d", "DAYmed.c3d", "NIGHT.c3d"}) {
        // The body texture carries the name the car's dirt set-up looks for.
        car.textures[kC3dCarBody].name = CarBodyTextureName(carType, variant[0] == 'N');
        if (!WriteFileInFolders(carFolder / (code + variant), WriteC3d(car)))
            return false;
    }
    return WriteCarExtras(carFolder, code, carType);
}

bool WriteCarFolderFiles(const std::filesystem::path& carFolder)
{
    if (!WriteFileInFolders(carFolder / "ref_map.bmp", MakeC3dBmp(32, 32, 150, 250)))
        return false;
    for (const INTERIOR_MODEL& interior : kInteriorModels) {
        C3dShapeSpec shape;
        shape.name = "INTERIOR";
        // The faces are white so that the texture alone gives the hue, and the daylight shares
        // shade the sides: +z keeps 0.8 of 255, about 204. Texture 0 is the entry added below.
        AddC3dBox(shape, interior.part->centre, interior.part->half, 0, kLitWhite, kC3dDaylight);
        FitC3dBounds(shape);
        C3dModelSpec model = SingleShapeModel(std::move(shape));
        model.textures.push_back({interior.part->texture, MakeSpeckledPicture(interior.part->colour).Bmp()});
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
    // Ten pictures: muddy and dusty ones for both profiles, clean ones for the low profile only,
    // each sharp and blurred.
    constexpr TYRE_FILE kTyres[] = {
        {"WhlLow.bmp", TyreLook::Clean, true, false},  {"WhlLowB.bmp", TyreLook::Clean, true, true},
        {"WhlLMud.bmp", TyreLook::Muddy, true, false}, {"WhlLMudB.bmp", TyreLook::Muddy, true, true},
        {"WhlLDust.bmp", TyreLook::Dusty, true, false}, {"WhlLDusB.bmp", TyreLook::Dusty, true, true},
        {"WhlNMud.bmp", TyreLook::Muddy, false, false}, {"WhlNMudB.bmp", TyreLook::Muddy, false, true},
        {"WhlNDust.bmp", TyreLook::Dusty, false, false}, {"WhlNDusB.bmp", TyreLook::Dusty, false, true},
    };
    // Each tread layout's folder gets the same ten pictures, since the layout sets only the folder
    // name and not the drawing.
    for (const TREAD_LAYOUT& layout : kTreadLayouts)
        for (const TYRE_FILE& tyre : kTyres)
            if (!WriteFileInFolders(images / "Wheels" / layout.code / tyre.name,
                                    MakeTyrePicture(tyre.look, tyre.lowProfile, tyre.blurred).Bmp()))
                return false;
    return WriteFileInFolders(images / "headglow.bmp", MakeGlowPicture(Rgb{255, 244, 214}).Bmp()) &&
           WriteFileInFolders(images / "bglow2.bmp", MakeGlowPicture(Rgb{255, 40, 24}).Bmp());
}

bool WriteDemoCars(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path folder = dataFolder / "objects" / "cars";
    for (int type = 0; type < kDemoCarTypes; ++type)
        if (!WriteCarModels(folder, type))
            return false;
    return WriteCarFolderFiles(folder) && WriteCarImages(dataFolder.string());
}

}  // namespace mkdata
