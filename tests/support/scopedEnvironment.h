#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vantor::testing {

/** Restores one environment variable at the end of the scope; set() changes it meanwhile. */
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::string name)
        : m_name(std::move(name))
    {
        if (const char* old = std::getenv(m_name.c_str()))
            m_saved = old;
    }
    /** Sets the variable now, or removes it with no value. */
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : ScopedEnvironment(std::move(name))
    {
        set(value);
    }
    ~ScopedEnvironment() { set(m_saved); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

} // namespace vantor::testing
