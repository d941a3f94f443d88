// vantor-askpass: the program git runs (through GIT_ASKPASS) when it needs a
// user name or password that no credential helper gave it. git passes its
// prompt as the only argument and reads the answer from our standard output.
// The credentials come from the private file named by VANTOR_ASKPASS_CHANNEL
// (see spawnGitProcess), so they appear in no command line and no environment.
// Only a prompt for the server they were entered for is answered.

#include "desktop/git/askpassAnswer.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

std::optional<std::string> readChannel(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 1 << 20)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    if (count < 0)
        return std::nullopt;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const char* prompt = argc > 1 ? argv[1] : "";
    const char* channel = std::getenv("VANTOR_ASKPASS_CHANNEL");
    auto text = channel ? readChannel(channel) : std::nullopt;
    auto credentials = text ? vantor::desktop::decodeAskpassCredentials(*text) : std::nullopt;
    auto answer = credentials ? vantor::desktop::askpassAnswer(prompt, *credentials) : std::nullopt;
    if (!answer) {
        std::fprintf(stderr, "vantor-askpass: not answering \"%s\"\n", prompt);
        return 1;
    }
    std::printf("%s\n", answer->c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
