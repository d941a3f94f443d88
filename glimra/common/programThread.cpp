#include "glimra/common/programThread.h"

#include "glimra/common/alternateSignalStack.h"

#include <pthread.h>

namespace glimra {

void enterProgramThread(const std::string& name)
{
    ensureAlternateSignalStack();
    // Named once ready: whoever finds the thread by its name finds it with its stack.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); // the kernel keeps 15 bytes
}

std::thread startThread(std::string name, std::function<void()> body)
{
    return std::thread([name = std::move(name), body = std::move(body)] {
        enterProgramThread(name);
        body();
    });
}

} // namespace glimra
