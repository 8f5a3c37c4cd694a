// The leak check's own test in miniature: loads and unloads a library that
// keeps an allocation in its static data ("unload"), and also leaks one of
// its own ("leak"). Built twice, with and without the rule that keeps
// libraries loaded in the sanitizer build.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

void* volatile lost = nullptr;

__attribute__((noinline)) void leakOnPurpose()
{
    lost = new char[64];
    lost = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "unload") != 0 && std::strcmp(argv[1], "leak") != 0)) {
        std::fprintf(stderr, "usage: %s unload|leak LIBRARY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[2], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    dlclose(library);
    if (std::strcmp(argv[1], "leak") == 0) {
        leakOnPurpose();
    }
    return 0;
}
