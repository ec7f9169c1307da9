// One libFuzzer program per target; TALLIX_FUZZ_TARGET names the target's function.
#include "FuzzTargets.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

// Runs once before any input: the static QCoreApplication lives for the whole process, and the
// quiet UI services are installed before any target runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    FuzzInitialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A non-empty text means a promise broke; abort makes libFuzzer report a crash and keep this
    // input.
    const QString fault = TALLIX_FUZZ_TARGET(data, size);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", fault.toLocal8Bit().constData());
        std::abort();
    }
    return 0;
}
