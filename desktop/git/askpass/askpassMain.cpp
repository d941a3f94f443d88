// vantor-askpass: the program git runs (through GIT_ASKPASS) when it needs a
// user name or password that no credential helper gave it. git passes its
// prompt as the only argument and reads the answer from our standard output.
// The answers come from our environment, where spawnGitProcess put the
// credentials the user entered, so they never appear on a command line.

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

const char* variableFor(const char* prompt)
{
    // git asks "Username for 'https://host': " and "Password for 'https://user@host': ".
    if (strncasecmp(prompt, "Username", 8) == 0)
        return "VANTOR_GIT_USERNAME";
    if (strncasecmp(prompt, "Password", 8) == 0)
        return "VANTOR_GIT_PASSWORD";
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const char* variable = variableFor(argc > 1 ? argv[1] : "");
    const char* value = variable ? std::getenv(variable) : nullptr;
    if (!value) {
        std::fprintf(stderr, "vantor-askpass: cannot answer \"%s\"\n", argc > 1 ? argv[1] : "");
        return 1;
    }
    std::printf("%s\n", value);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
