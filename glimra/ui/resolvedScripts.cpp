/*
 * Settles each character's script in one forward pass: a real script is kept and remembered, a
 * neutral character takes the last real script before it, and neutrals at the start wait for the
 * first real one that follows.
 */
#include "glimra/ui/resolvedScripts.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

namespace {

bool isRealScript(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

} // namespace

std::vector<hb_script_t> resolvedScripts(const std::vector<char32_t>& chars)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    // This fill is the final answer for text that holds no real script, such as "12 34".
    std::vector<hb_script_t> scripts(chars.size(), HB_SCRIPT_COMMON);
    std::optional<hb_script_t> last;
    std::vector<std::size_t> waiting; // common characters before the first real script
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, chars[i]);
        if (isRealScript(script)) {
            scripts[i] = script;
            for (std::size_t w : waiting)
                scripts[w] = script;
            waiting.clear();
            last = script;
        } else if (last) {
            scripts[i] = *last;
        } else {
            waiting.push_back(i);
        }
    }
    return scripts;
}

} // namespace glimra::ui
