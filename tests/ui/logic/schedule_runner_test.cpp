// The window's schedule over a real scheduler thread (ticks of a few milliseconds, a clock the test
// sets): what each fire refreshes, and that a periodic or continuous schedule runs again after each run,
// once per fire.
#include "ui/logic/schedule_runner.h"

#include "engine/prefs.h"
#include "engine/scheduler.h"
#include "model/db/zdb.h"
#include "platform/clock.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::ManualClock;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;

// The manual clock starts here, and setSchedule stores it as the once start time, so a once
// schedule is due as soon as it starts.
constexpr std::time_t kNoon = 1'704'715'200;

class ScheduleRunnerTest : public testing::Test {
protected:
    // Prefs is one shared instance, so each test points it at a file in its own temporary home,
    // and the destructor points it at an empty path again.
    ScheduleRunnerTest() : clock(kNoon)
    {
        Prefs::instance().loadFrom(home.home() / "zandrel.ini");
        db.recreate();
        // Ticks every 2 ms keep the tests' waits short.
        runner.setTickInterval(2ms);
    }
    ~ScheduleRunnerTest() override
    {
        // Stopped in the destructor body, which runs before any member is destroyed, so the runner
        // stops while its queue, clock and database still exist.
        runner.stop();
        Prefs::instance().loadFrom({});
    }

    // Folder -1 picks the whole library and any other id picks that folder; onceDone false keeps
    // the once start time due.
    void setSchedule(int when, folder_id_t folder, long pause = 0)
    {
        ScheduleSettings schedule;
        schedule.setWhen(when);
        schedule.setWhat(folder == -1 ? ScheduleSettings::whatLibrary : ScheduleSettings::whatFolder);
        schedule.setFolder(folder);
        schedule.setContPause(pause);
        schedule.setStartTimeOnce(kNoon); // due at once
        schedule.setOnceDone(false);
        // An ASSERT in a helper returns only from the helper, not from the test that called it.
        ASSERT_TRUE(Prefs::instance().setSchedule(schedule));
    }

    channel_id_t addChannel(const char *name, folder_id_t folder)
    {
        // Each channel gets its own URL built from its name; folder -1 adds the channel to no
        // folder.
        ZdbChannel channel(name, "", std::string("http://127.0.0.1/") + name, "");
        const channel_id_t cid = db.add_channel(channel);
        if (folder != -1)
            db.add_folder_channel(folder, cid);
        return cid;
    }

    // True when a fire message arrives within the time.
    bool fireArrives(std::chrono::milliseconds within = 5s)
    {
        // The deadline uses steady_clock, so it does not depend on the manual clock the runner
        // reads.
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<Message> message = queue.waitNext(20ms);
            // The test stands in for the window's message loop: tick messages go back to
            // runner.tick with their lParam, and only a fire ends the wait.
            if (message && message->id == WM_SCHEDULE_TICK)
                runner.tick(message->lParam);
            if (message && message->id == WM_SCHEDULE_FIRE)
                return true;
        }
        return false;
    }

    // Members are built in declaration order: the home must exist before db opens its file in it,
    // and queue before runner takes its target.
    zandrel::test::TempHome home;
    ManualClock clock;
    MessageQueue queue;
    Zdb db{(home.home() / "zandrel.db").string()};
    ScheduleRunner runner{queue.target(), Prefs::instance(), clock};
};

TEST_F(ScheduleRunnerTest, ContinuousScheduleWalksItsChannelsInAscendingOrderAndStartsAgain)
{
    const folder_id_t folder = db.add_folder(-1, "Three");
    const channel_id_t a = addChannel("a", folder);
    addChannel("elsewhere", -1);
    const channel_id_t b = addChannel("b", folder);
    const channel_id_t c = addChannel("c", folder);
    setSchedule(ScheduleSettings::whenContinuously, folder);
    ASSERT_TRUE(runner.start(db));
    EXPECT_TRUE(runner.isRunning());

    std::vector<channel_id_t> fetched;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(fireArrives()) << "fire " << i;
        const ScheduleFire fire = runner.fire();
        ASSERT_EQ(fire.action, ScheduleFireAction::RefreshNextChannel);
        fetched.push_back(fire.channel);
        // Paused until the window's refresh of that channel is over.
        EXPECT_FALSE(fireArrives(60ms));
        // The clock moves on a second, so the last run time refreshEnded stores differs from the
        // one stored in the round before.
        clock.advance(1);
        EXPECT_TRUE(runner.refreshEnded());
        EXPECT_FALSE(runner.refreshEnded()) << "once per fire";
        EXPECT_EQ(Prefs::instance().schedule().lastRunTime(), clock.now()) << "the run is stored";
    }
    // Five fires over three channels wrap round to a, and the channel outside the folder is never
    // taken.
    EXPECT_EQ(fetched, (std::vector<channel_id_t>{a, b, c, a, b}));
}

TEST_F(ScheduleRunnerTest, ContinuousScheduleOfTheWholeLibraryTakesEveryChannel)
{
    const folder_id_t folder = db.add_folder(-1, "One");
    const channel_id_t inFolder = addChannel("in", folder);
    const channel_id_t loose = addChannel("loose", -1);
    setSchedule(ScheduleSettings::whenContinuously, -1);
    ASSERT_TRUE(runner.start(db));
    // The library's queue holds both channels, the one in a folder and the one in none.
    EXPECT_EQ(runner.queue().size(), 2u);

    std::vector<channel_id_t> fetched;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(fireArrives());
        fetched.push_back(runner.fire().channel);
        runner.refreshEnded();
    }
    EXPECT_EQ(fetched, (std::vector<channel_id_t>{inFolder, loose}));
}

TEST_F(ScheduleRunnerTest, ContinuousScheduleWithoutChannelsKeepsFiringAndDoesNothing)
{
    const folder_id_t empty = db.add_folder(-1, "Empty");
    setSchedule(ScheduleSettings::whenContinuously, empty);
    ASSERT_TRUE(runner.start(db));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(fireArrives()) << "fire " << i << ": a fire that started nothing resumed at once";
        EXPECT_EQ(runner.fire().action, ScheduleFireAction::Nothing);
        EXPECT_FALSE(runner.refreshEnded()) << "its steps have run already";
    }
}

TEST_F(ScheduleRunnerTest, EachKindOfScheduleAfterItsRun)
{
    const folder_id_t folder = db.add_folder(-1, "F");
    const struct {
        int when;
        bool runsAgain;
    } cases[] = {
        {ScheduleSettings::whenOnce, false},
        {ScheduleSettings::whenPeriodically, true},
        {ScheduleSettings::whenContinuously, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        addChannel("x", folder);
        setSchedule(c.when, folder);
        if (c.when == ScheduleSettings::whenPeriodically) {
            // Every hour, its hour has come: due at once.
            ScheduleSettings schedule = Prefs::instance().schedule();
            schedule.setEvery(ScheduleSettings::everyHour);
            schedule.setLastRunTime(kNoon - 3600);
            ASSERT_TRUE(Prefs::instance().setSchedule(schedule));
        }
        ASSERT_TRUE(runner.start(db));
        if (c.when == ScheduleSettings::whenPeriodically) {
            // Start records the start as the last run: the next hour counts from now.
            clock.advance(3600);
        }
        ASSERT_TRUE(fireArrives());
        const ScheduleFire fire = runner.fire();
        EXPECT_NE(fire.action, ScheduleFireAction::Nothing);
        if (fire.action == ScheduleFireAction::RefreshFolder) {
            EXPECT_EQ(fire.folder, folder);
        }
        // refreshEnded gives true only for the kinds that run again; a single run has no
        // end-of-run steps.
        EXPECT_EQ(runner.refreshEnded(), c.runsAgain);
        EXPECT_FALSE(runner.refreshEnded());
        if (!c.runsAgain) {
            // The thread ends just after posting its fire.
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (runner.isRunning() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            EXPECT_FALSE(runner.isRunning()) << "a single run ends its scheduler";
        }
        runner.stop();
        // Drains leftover ticks and fires so the next case starts from an empty queue.
        while (queue.tryNext()) {
        }
    }
}

TEST_F(ScheduleRunnerTest, StopDropsTheEndOfRunStepsAndALateFire)
{
    const folder_id_t folder = db.add_folder(-1, "F");
    addChannel("x", folder);
    setSchedule(ScheduleSettings::whenContinuously, folder);
    ASSERT_TRUE(runner.start(db));
    ASSERT_TRUE(fireArrives());
    EXPECT_EQ(runner.fire().action, ScheduleFireAction::RefreshNextChannel);
    // Stopped after the fire was read but before its refresh ended.
    runner.stop();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_FALSE(runner.refreshEnded());
    EXPECT_EQ(runner.fire().action, ScheduleFireAction::Nothing) << "a fire posted before Stop";
    // -1 when no run is coming, as after stop.
    EXPECT_EQ(runner.secondsToNextRun(), -1);
}

TEST_F(ScheduleRunnerTest, StartTakesTheScheduleAsThePreferencesHoldItNow)
{
    const folder_id_t first = db.add_folder(-1, "First");
    const folder_id_t second = db.add_folder(-1, "Second");
    setSchedule(ScheduleSettings::whenOnce, first);
    ASSERT_TRUE(runner.start(db));
    ASSERT_TRUE(fireArrives());
    EXPECT_EQ(runner.fire().folder, first);
    // The single run ended its scheduler; the schedule is edited and started again.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // Waits up to two seconds for the single run's thread to end, since the next start follows it.
    while (runner.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    setSchedule(ScheduleSettings::whenOnce, second);
    ASSERT_TRUE(runner.start(db));
    ASSERT_TRUE(fireArrives());
    EXPECT_EQ(runner.fire().folder, second);
}

TEST_F(ScheduleRunnerTest, AScheduleWhoseFolderWasDeletedIsRefusedWithItsReason)
{
    const folder_id_t folder = db.add_folder(-1, "Gone soon");
    // A folder that exists, and the whole library, start.
    setSchedule(ScheduleSettings::whenOnce, folder);
    // startRefusal gives nullopt when the schedule can start, and the reason text when it cannot.
    EXPECT_EQ(runner.startRefusal(db), std::nullopt);
    setSchedule(ScheduleSettings::whenContinuously, -1);
    EXPECT_EQ(runner.startRefusal(db), std::nullopt);

    db.delete_folder(folder, false);
    for (int when : {ScheduleSettings::whenOnce, ScheduleSettings::whenPeriodically,
                     ScheduleSettings::whenContinuously}) {
        setSchedule(when, folder);
        // Each kind of schedule is refused with the same reason once its folder is gone.
        EXPECT_EQ(runner.startRefusal(db), std::optional<std::string>(kScheduleFolderGone)) << when;
    }
    // A folder kept from an older choice counts only while the schedule refreshes a folder.
    ScheduleSettings library = Prefs::instance().schedule();
    library.setWhat(ScheduleSettings::whatLibrary);
    ASSERT_TRUE(Prefs::instance().setSchedule(library));
    EXPECT_EQ(runner.startRefusal(db), std::nullopt);
}

} // namespace
