#pragma once

namespace glimra::ui {

/**
 * A passkey: a function taking Badge<T> can be called only by T, which alone
 * can make one. Used where one class must reach another's internal hook.
 */
template<typename T>
class Badge {
    friend T;
    Badge() = default;
};

} // namespace glimra::ui
