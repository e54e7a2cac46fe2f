#include "store/TReadingPlace.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

// The readings on threads of their own holding a place (TReadingPlace), and what keeps them from
// the file: the writes of the program and the releases of files in progress.
struct ReadingPlaces {
    std::mutex mutex;
    std::condition_variable left;
    std::vector<TReadingPlace *> places;
    int holds = 0;
    // Statements of the program's own connections running now: the readings give way to them, so
    // that what the user waits for is not slowed by them.
    std::atomic<int> foreground{0};
};

ReadingPlaces &Places()
{
    static ReadingPlaces places;
    return places;
}

} // namespace

std::shared_ptr<TReadingPlace> TReadingPlace::Take()
{
    ReadingPlaces &r = Places();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.holds > 0)
        return nullptr;
    std::shared_ptr<TReadingPlace> place(new TReadingPlace);
    r.places.push_back(place.get());
    return place;
}

TReadingPlace::~TReadingPlace()
{
    leave();
}

void TReadingPlace::watch(sqlite3 *db, const std::atomic_bool *stop)
{
    m_alsoStop = stop;
    // A reading waits for another program's lock about five seconds (a thousand tries, 5 ms apart;
    // the program's own statements wait only a moment), but gives up at once when it is stopped: a
    // write of the program never waits for that wait.
    sqlite3_busy_handler(
        db,
        [](void *data, int tries) {
            const auto *place = static_cast<const TReadingPlace *>(data);
            if (place->stopped() || (place->m_alsoStop.load() && place->m_alsoStop.load()->load()) || tries >= 1000)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 1;
        },
        this);
    sqlite3_progress_handler(
        db, 1000,
        [](void *data) {
            const auto *place = static_cast<const TReadingPlace *>(data);
            return place->stopped() || (place->m_alsoStop.load() && place->m_alsoStop.load()->load()) ? 1 : 0;
        },
        this);
}

void TReadingPlace::leave()
{
    ReadingPlaces &r = Places();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (m_left)
            return;
        m_left = true;
        std::erase(r.places, this);
    }
    r.left.notify_all();
}

bool TReadingPlace::ProgramBusy()
{
    return Places().foreground.load() > 0;
}

TReadingPlace::Foreground::Foreground()
{
    Places().foreground.fetch_add(1);
}

TReadingPlace::Foreground::~Foreground()
{
    Places().foreground.fetch_sub(1);
}

void TReadingPlace::Hold()
{
    ReadingPlaces &r = Places();
    std::unique_lock<std::mutex> lock(r.mutex);
    ++r.holds;
    for (TReadingPlace *p : r.places)
        p->m_stopped = true;
    r.left.wait(lock, [&r] { return r.places.empty(); });
}

bool TReadingPlace::Held()
{
    ReadingPlaces &r = Places();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.holds > 0;
}

void TReadingPlace::Release()
{
    ReadingPlaces &r = Places();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.holds > 0)
        --r.holds;
}

void TReadingPlace::StopAll()
{
    ReadingPlaces &r = Places();
    std::unique_lock<std::mutex> lock(r.mutex);
    for (TReadingPlace *p : r.places)
        p->m_stopped = true;
    r.left.wait(lock, [&r] { return r.places.empty(); });
}
