#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zandrel::test {

// Sets TZ for the lifetime of the object and puts the previous value back.
class TzGuard {
public:
    explicit TzGuard(const std::string &zone)
    {
        if (const char *old = std::getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~TzGuard()
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard &) = delete;
    TzGuard &operator=(const TzGuard &) = delete;

private:
    std::optional<std::string> saved_;
};

// Zones far apart, with half and three-quarter hour offsets and daylight saving on both hemispheres,
// given as POSIX rules so that they need no zone database, and two by name.
inline const char *const kTestZones[] = {
    "UTC0",
    "EST5EDT,M3.2.0,M11.1.0",
    "IST-5:30",
    "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
    "NZST-12NZDT,M9.5.0,M4.1.0/3",
    "America/St_Johns",
    "Asia/Kathmandu",
};

} // namespace zandrel::test
