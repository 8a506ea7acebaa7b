#include "game/flow/cockpit.h"

#include "common/standin.h"
#include "game/flow/carcams.h"

// Until the interior models are built, no draw mask changes and the cockpit's eye sits where
// the driver's eye view puts it.

QV_STAND_IN void SetInteriorShade(int car, int shadedCar, int interiorOn, int bodyEverywhere) {}

QV_STAND_IN void Cockpit_ActorCreate(CAMERA_VIEW* view, const QV_MATRIX* car, int displayedKind, int carType,
                                     int variant)
{
    InCarCam_Init(view, car, displayedKind, carType, kInCarEye);
}

QV_STAND_IN void Cockpit_ActorUpdate(CAMERA_VIEW* view, const QV_MATRIX* car, int snap)
{
    InCarCam_Follow(view, car, snap);
}

QV_STAND_IN void Cockpit_ActorRemove(CAMERA_VIEW* view, CAR_DYNAMICS* car) {}
