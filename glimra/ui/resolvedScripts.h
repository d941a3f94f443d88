#pragma once

// The script each character of a text is laid out in: what splits a complex
// line into runs, and what a worker warming the layout shapes by.

#include <hb.h>

#include <vector>

namespace glimra::ui {

/** Each character's script; common characters (spaces, digits, punctuation) and marks take their neighbours'. */
std::vector<hb_script_t> resolvedScripts(const std::vector<char32_t>& chars);

} // namespace glimra::ui
