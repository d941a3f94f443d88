#pragma once

namespace glimra::ui {

/**
 * A passkey: a function taking Passkey<T> can be called only by T, which alone
 * can make one. Used where one class must reach another's internal hook.
 */
template<typename T>
class Passkey {
    friend T;
    Passkey() = default;
};

} // namespace glimra::ui
