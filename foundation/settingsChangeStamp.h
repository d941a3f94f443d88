#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

/**
 * When a change of the settings was made, in an order that is total across
 * every client on one database: the time first, then the client that made
 * it, then its place among that client's changes. Two changes of one process
 * never share a time (stampSettingsChange), so within a client the order is
 * the order they were made. A store's time is the wall clock's, moved on
 * past every stamp it has seen (SettingsChangeClock): across clients a
 * change made after one its store saw is later, and otherwise the clocks
 * order them.
 */
struct SettingsChangeStamp {
    std::int64_t madeAt = 0; // nanoseconds since the Unix epoch
    std::string client;      // who made it: one name per process
    std::uint64_t sequence = 0;

    friend auto operator<=>(const SettingsChangeStamp&, const SettingsChangeStamp&) = default;
    friend bool operator==(const SettingsChangeStamp&, const SettingsChangeStamp&) = default;
};

/**
 * A stamp for a change made now by this process: later than every stamp it
 * gave before, also when the clock is set back. Any thread.
 */
SettingsChangeStamp stampSettingsChange();

/** The line a file of unsaved changes holds before each change: "stamp", then the fields, each after a tab. */
std::string encodeSettingsChangeStamp(const SettingsChangeStamp& stamp);
/** The stamp `encodeSettingsChangeStamp` made `line` from; empty when the line is no stamp. */
std::optional<SettingsChangeStamp> decodeSettingsChangeStamp(std::string_view line);

} // namespace vantor
