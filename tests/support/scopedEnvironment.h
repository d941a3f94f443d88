/*
 * Each change first stores the variable's present value, or its absence, in one list, and the
 * destructor plays that list back.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::testing {

/** Sets or removes environment variables and restores them all at the end of the scope. */
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    /** Sets one variable now. */
    ScopedEnvironment(const std::string& name, const std::string& value) { set(name, value); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        // Newest first, since a variable changed twice has two entries: an unset one given 1 and
        // then 2 stores none and then 1, so the last step here unsets it, while a forward walk
        // would leave 1.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void set(const std::string& name, const std::string& value)
    {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        // An absent variable is kept apart from one set to an empty string.
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace vantor::testing
