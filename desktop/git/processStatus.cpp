/*
 * Reads the one-line stat file of a process and picks out the state and the process group by
 * position, counting from the end of the command name.
 */
#include "desktop/git/processStatus.h"

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace vantor::desktop {

ProcessStatus processStatus(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return {};
    // "pid (command) state ppid pgrp …": the command may hold anything, ")" included.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return {};
    ProcessStatus status { line[close + 2], -1 };
    const std::string_view rest = std::string_view(line).substr(close + 3);
    // A failed find gives npos, and adding 1 makes it 0, which the next check rejects. In "7 (a) S
    // 1 7 0" `rest` is " 1 7 0" and the group starts at 3.
    const std::size_t groupStart = rest.find(' ', rest.find_first_not_of(' ')) + 1; // past ppid
    if (groupStart != 0 && groupStart < rest.size())
        std::from_chars(rest.data() + groupStart, rest.data() + rest.size(), status.group);
    return status;
}

} // namespace vantor::desktop
