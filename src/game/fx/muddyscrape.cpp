#include "game/fx/muddyscrape.h"

#include "engine/3d/3dinit.h"
#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "engine/sys/surf.h"
#include "engine/sys/timer.h"
#include "game/car/carrecords.h"
#include "game/flow/race.h"
#include "game/fx/muddyup.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kScrapeColour[3] = {80, 88, 88};
constexpr std::uint16_t kScrapeIndexNotFound = 1;
constexpr int kHitsForScrape = 3;
constexpr int kScrapesPerCorner = 10;
// A scrape pass weighs the hits of at least this many game ticks: the painting driver's round of
// passes, when every displayed frame took one tick.
constexpr int kScrapeWindowTicks = 8;
constexpr int kProtectedIndices = 5;

bool IsSlot(int player)
{
    return player >= 0 && player < kMaxCars;
}

int RandomMod(int n)
{
    return n != 0 ? QvRand() % n : 0;
}

std::uint16_t PackScrapeColour()
{
    std::uint8_t c[3] = {kScrapeColour[0], kScrapeColour[1], kScrapeColour[2]};
    MuddyUp_ToChannelWidths(c);
    if (!gMuddyTexelFormat.bo565)
        return static_cast<std::uint16_t>(c[0] << 10 | c[1] << 5 | c[2]);
    if (gMuddyTexelFormat.boBgr)
        return static_cast<std::uint16_t>(c[2] << 11 | c[1] << 5 | c[0]);
    return static_cast<std::uint16_t>(c[0] << 11 | c[1] << 5 | c[2]);
}

// The body texture locked for one scrape line, painted texel by texel inside the region.
class ScrapeCanvas {
public:
    ScrapeCanvas(MUDDY_CAR& car, const MUDDY_RECT& region) : m_car(car), m_region(region)
    {
        if (car.pBodySurface == nullptr || car.pBodySurface->lpSurface == nullptr)
            return;
        m_desc.dwSize = sizeof m_desc;
        if (car.pBodySurface->lpSurface->Lock(nullptr, &m_desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return;
        m_surface = car.pBodySurface->lpSurface;
        m_bytes = static_cast<int>(m_desc.ddpfPixelFormat.dwRGBBitCount / 8);
    }
    ~ScrapeCanvas()
    {
        if (m_surface != nullptr)
            m_surface->Unlock(m_desc.lpSurface);
    }
    ScrapeCanvas(const ScrapeCanvas&) = delete;
    ScrapeCanvas& operator=(const ScrapeCanvas&) = delete;

    bool Ready() const { return m_surface != nullptr && (m_bytes == 1 || m_bytes == 2); }
    bool InColumns(int u) const { return m_region.nLeft <= u && u <= m_region.nRight; }

    // Inside the region's rows and the texture, and not protected.
    void Paint(int u, int v)
    {
        if (v < m_region.nTop || v > m_region.nBottom || u < 0 || v < 0 || u >= static_cast<int>(m_desc.dwWidth) ||
            v >= static_cast<int>(m_desc.dwHeight))
            return;
        std::uint8_t* texel = static_cast<std::uint8_t*>(m_desc.lpSurface) +
                              static_cast<std::ptrdiff_t>(v) * m_desc.lPitch + u * m_bytes;
        if (m_bytes == 1) {
            if (*texel >= kProtectedIndices)
                *texel = static_cast<std::uint8_t>(m_car.uScrapeColour);
            return;
        }
        std::uint16_t value;
        std::memcpy(&value, texel, 2);
        if (value != 0 && value != gMuddyTexelFormat.uMask)
            std::memcpy(texel, &m_car.uScrapeColour, 2);
    }

private:
    MUDDY_CAR& m_car;
    const MUDDY_RECT& m_region;
    IDirectDrawSurface* m_surface = nullptr;
    DDSURFACEDESC m_desc{};
    int m_bytes = 0;
};

// A line of single texels, thickened above, below or both every 3 to 7 columns after its first
// four.
void MuddyUp_DrawScrapeLine(int ua, int va, int ub, int vb, int player, const MUDDY_RECT& region)
{
    MUDDY_CAR& car = gCarDirtState[player];
    ScrapeCanvas canvas(car, region);
    if (!canvas.Ready())
        return;
    car.uDirty = 1;
    const int n = std::abs(ub - ua);
    int gap = RandomMod(5) + 3;
    int thickness = RandomMod(5);
    for (int i = 0; i < n; ++i) {
        const int u = ua + i * (ub - ua) / n;
        const int v = va + i * (vb - va) / n;
        if (!canvas.InColumns(u))
            continue;
        canvas.Paint(u, v);
        if (--gap < 1 && i > 3) {
            if (thickness < 3)
                canvas.Paint(u, v + 1);
            if (thickness > 1)
                canvas.Paint(u, v - 1);
            gap = RandomMod(5) + 3;
            thickness = RandomMod(5);
        }
    }
}

void MuddyUp_ScrapeLine(int startU, int startV, int width, int height, int du, int dv, int player,
                        const MUDDY_RECT& region)
{
    // A region that was never read has no size, and no place for a scrape.
    if (width <= 0 || height <= 0)
        return;
    int k = RandomMod(7) + 3;
    if (RandomMod(2) == 0)
        k = -k;
    const int offset = RandomMod(height) * dv / k;
    const int va = startV + height * dv / 2 + offset;
    const int along = RandomMod(2 * width);
    const int ua = along / (RandomMod(3) + 3) + startU + width / 20;
    const int ub = ua + (RandomMod(50) + 15) * du;
    const int vb = va + offset / 5 + RandomMod(4) * dv;
    MuddyUp_DrawScrapeLine(ua, va, ub, vb, player, region);
}

void Scrape(MUDDY_CAR& car, int player, int corner)
{
    const bool left = corner == 0 || corner == 2;
    const bool front = corner < 2;
    const MUDDY_RECT& s = car.aScrapeRegion[left ? REGION_LEFT_SIDE : REGION_RIGHT_SIDE];
    const bool sillHigh = (left ? car.boLeftSillHighV : car.boRightSillHighV) != 0;
    const bool frontLow = (left ? car.boLeftFrontLowU : car.boRightFrontLowU) != 0;
    const int startV = sillHigh ? s.nBottom : s.nTop;
    const int dv = sillHigh ? -1 : 1;
    // The front end is the left edge on a side whose front lies at low u; the rear end the other.
    const bool fromLeft = front == frontLow;
    MuddyUp_ScrapeLine(fromLeft ? s.nLeft : s.nRight, startV, s.nRight - s.nLeft, s.nBottom - s.nTop,
                       fromLeft ? 1 : -1, dv, player, s);
}

// At frame rates above the tick rate a pass would see too few ticks to count three hits, however
// long a corner scraped: until the window of ticks has passed, the hits gather for the next pass.
bool ScrapeWindowOver(MUDDY_CAR& car)
{
    const DWORD now = QvGetMilliseconds();
    if (static_cast<std::int32_t>(now - car.uScrapeWindowEnd) < 0)
        return false;
    car.uScrapeWindowEnd = now + static_cast<DWORD>(kScrapeWindowTicks * 1000 / TicksPerSecond());
    return true;
}

}  // namespace

void InitialiseScrapeCar(int player)
{
    QvLog("Start of InitialiseScrapeCar");
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    for (int corner = 0; corner < kMuddyCorners; ++corner) {
        std::atomic_ref(car.anHits[corner]).store(0, std::memory_order_relaxed);
        car.anScrapes[corner] = 0;
    }
    car.uScrapeWindowEnd = QvGetMilliseconds();
    if (QvUsePalettisedTextures()) {
        QvLog("8 Bit Scrapes");
        const int index = car.pBodySurface != nullptr ? MuddyUp_NearestPaletteIndex(*car.pBodySurface, kScrapeColour)
                                                      : -1;
        if (index < 0)
            QvLog("Scratch Colour not found");
        car.uScrapeColour = index < 0 ? kScrapeIndexNotFound : static_cast<std::uint16_t>(index);
    } else {
        QvLog("16 Bit Scrapes");
        car.uScrapeColour = PackScrapeColour();
    }
    QvLog("End of InitialiseScrapeCar");
}

void MuddyUp_CountHit(int player, int corner, int)
{
    if (IsSlot(player) && corner >= 0 && corner < kMuddyCorners)
        std::atomic_ref(gCarDirtState[player].anHits[corner]).fetch_add(1, std::memory_order_relaxed);
}

void MuddyUp_PaintScrapes(CAR_MECHANICS*, CAR_DYNAMICS*, int player)
{
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    if (!ScrapeWindowOver(car))
        return;
    for (int corner = 0; corner < kMuddyCorners; ++corner) {
        const int hits = std::atomic_ref(car.anHits[corner]).exchange(0, std::memory_order_relaxed);
        if (hits < kHitsForScrape || car.anScrapes[corner] >= kScrapesPerCorner)
            continue;
        ++car.anScrapes[corner];
        Scrape(car, player, corner);
    }
}
