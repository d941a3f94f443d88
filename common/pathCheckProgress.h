#pragma once

// How a path check tells its asker where it has got to, and how the asker
// paces it. Before each step that may wait on a file system, the check
// program says which file system it has reached, so that a check the kernel
// holds is known to wait there, whatever the path's text says: a link, or a
// link followed by "..", can lead a path onto another file system than the
// mount table tells from its text. The check writes a record each time it
// reaches another file system than the last one it wrote.
//
// A paced check (run with `pathCheckPacedVariable` set) then waits for one
// byte on its standard input before it takes a step there: by then its asker
// has counted it on that file system, or refused it there and ended it. An
// unpaced one goes on at once.

#include <string>
#include <vector>

namespace vantor {

struct PathCheckProgress {
    std::string fileSystem; // the device of the file system reached, as Mount::device names it: "major:minor"

    bool operator==(const PathCheckProgress&) const = default;
};

/** Set in a check's environment when its asker paces it. */
inline constexpr const char* pathCheckPacedVariable = "VANTOR_PATH_CHECK_PACED";
/** What a paced check waits for after each record before it goes on. */
inline constexpr char pathCheckGoAhead = 'y';

/** "device MAJOR:MINOR\n". */
std::string encodePathCheckProgress(const PathCheckProgress& progress);

/**
 * Takes the whole lines off the front of `written` and returns the records
 * among them, in order. A line still to be ended stays; other words are
 * passed over, and so is a line too long to be a record.
 */
std::vector<PathCheckProgress> takePathCheckProgress(std::string& written);

} // namespace vantor
