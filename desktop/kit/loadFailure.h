#pragma once

#include <exception>
#include <memory>
#include <string>
#include <system_error>

namespace glimra::ui {
class Label;
}

namespace vantor::desktop {

/**
 * What a page shows in place of content whose load failed: the error's words
 * (git's own where the loader kept them). An exception that escaped the load
 * reads as git's command failing.
 */
std::string loadFailureText(std::exception_ptr error, const std::error_code& code);

/** The same for a load's outcome: empty when it succeeded. */
template<typename Expected>
std::string loadFailureText(std::exception_ptr error, const Expected& result)
{
    if (!error && result)
        return {};
    return loadFailureText(error, error ? std::error_code() : result.error());
}

/**
 * The line that stands where the content would be: the failure in the danger
 * colour of the palette, in the UI font of `size`; the whole text also in its
 * tooltip, as a narrow card cuts a long one.
 */
std::unique_ptr<glimra::ui::Label> makeLoadFailureLabel(const std::string& failure, float size);

} // namespace vantor::desktop
