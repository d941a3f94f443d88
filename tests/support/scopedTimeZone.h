#pragma once

#include "tests/support/scopedEnvironment.h"

#include <ctime>
#include <optional>
#include <string>

namespace vantor::testing {

/** Makes `zone` (a TZ value, "UTC" or POSIX "JST-9") the local time zone until the end of the scope. */
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone)
    {
        m_environment.emplace("TZ", zone);
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    ~ScopedTimeZone()
    {
        m_environment.reset();
        ::tzset(); // the C library caches the zone until told to read TZ again
    }

private:
    std::optional<ScopedEnvironment> m_environment;
};

} // namespace vantor::testing
