#pragma once

#include "common/uniqueFd.h"

#include <string_view>

namespace vantor::desktop {

/**
 * An anonymous file holding `bytes`, its offset at the start: what a child
 * reads as its standard input (ChildProcess::start). A file, not a pipe: all
 * of it is written before the child starts, so nothing waits on the child to
 * read it. Throws boost::system::system_error when it cannot be made.
 */
UniqueFd standardInputHolding(std::string_view bytes);

} // namespace vantor::desktop
