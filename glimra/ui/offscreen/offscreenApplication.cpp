/*
 * Starts an application on an offscreen platform of its own. The public constructors go through
 * keep, which installs the platform and packs the arguments before the base class constructor
 * runs; the private constructor then takes ownership of the pack.
 */
#include "glimra/ui/offscreen/offscreenApplication.h"

#include "glimra/ui/applicationImpl.h"

#include <cassert>

namespace glimra::ui::offscreen {

namespace {
// Each application gets a fresh platform: a finished exec closes the post queue for good.
void installFreshPlatform() { Application::Impl::install(std::make_shared<OffscreenPlatform>()); }
} // namespace

OffscreenApplication::Arguments* OffscreenApplication::keep(std::vector<std::string> arguments)
{
    installFreshPlatform();
    auto* kept = new Arguments { std::move(arguments), {} };
    // The pointers lead into the strings' own characters, so the strings must stay unchanged as
    // long as the pointers are used.
    for (auto& argument : kept->strings)
        kept->pointers.push_back(argument.data());
    // Ends the array as argv does; the count passed on is strings.size(), which leaves it out.
    kept->pointers.push_back(nullptr);
    return kept;
}

OffscreenApplication::OffscreenApplication()
    : OffscreenApplication(std::vector<std::string> { "offscreen" })
{
}

OffscreenApplication::OffscreenApplication(std::vector<std::string> arguments)
    : OffscreenApplication(keep(std::move(arguments)))
{
}

OffscreenApplication::OffscreenApplication(Arguments* arguments)
    : Application(static_cast<int>(arguments->strings.size()), arguments->pointers.data())
    , m_arguments(arguments)
{
}

OffscreenApplication::~OffscreenApplication() = default;

OffscreenPlatform& OffscreenApplication::offscreen() const
{
    auto* platform = dynamic_cast<OffscreenPlatform*>(&this->platform());
    assert(platform);
    return *platform;
}

} // namespace glimra::ui::offscreen
