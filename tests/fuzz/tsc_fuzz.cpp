// Track camera files (.tsc) loaded, linked to a row of track markers, searched for the camera
// nearest a car and aimed from at it.
#include "fuzz/support.h"

#include "game/car/carrecords.h"
#include "game/flow/trackcams.h"
#include "game/hud/catseyes.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    std::vector<CATS_EYE> markers(8);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        markers[i].nZ = static_cast<std::int32_t>(i) * (20 << 16);
        markers[i].nDirZ = 1 << 16;
    }
    gpCatsEyes = markers.data();
    gnNumCatsEyes = static_cast<std::int32_t>(markers.size());
    std::string path = fuzz::Place("input.tsc", data, size);
    LoadTrackCameras(path.data());
    LinkTrackCameras();
    for (const QV_VECTOR car : {QV_VECTOR{0, 0, 0}, QV_VECTOR{10 << 16, 2 << 16, 70 << 16}}) {
        gaCarDynamics[0].vPosition = car;
        std::int32_t distance = 0;
        const int nearest = FindNearestTrackCamera(0, &distance);
        CAMERA_RECORD record{};
        record.nTrackCamera = static_cast<std::int16_t>(nearest);
        TrackCam_Set(&record, &car);
        TrackCam_Follow(&record, &car);
    }
    gpCatsEyes = nullptr;
    gnNumCatsEyes = 0;
    return 0;
}
