#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzzers feed with arbitrary bytes, and what the test suite replays its saved inputs through. Each
// target runs the program's own code on the input as an untrusted package would reach it. A program error
// (Exception) is a fine answer; a crash, a hang, a sanitizer report or a broken promise is not. The broken
// promises are returned as a text ("" when all held): the fuzzers abort on it, the tests fail on it.
struct TFuzzTarget
{
    const char* Name; // also the folder of its saved inputs: tests/data/fuzz/<Name>/
    QString (*Run)(const std::uint8_t* data, std::size_t size);
};

// The package document: open, load every report, build its dataset and rows, save, and open the saved package.
QString FuzzPackage(const std::uint8_t* data, std::size_t size);
// The package archive: unpack into a work folder, pack what came out, and unpack that again unchanged.
QString FuzzArchive(const std::uint8_t* data, std::size_t size);
// A data packet: read, write, and read what was written to the same packet.
QString FuzzDataPacket(const std::uint8_t* data, std::size_t size);
// An expression: the arithmetic engine, and a calculated field over a report's rows evaluated both ways
// (the prepared program and the step-by-step text), which must agree.
QString FuzzExpression(const std::uint8_t* data, std::size_t size);

// The server's answers: the request list, the upload answer and the commit answer read from the same bytes.
QString FuzzServerAnswer(const std::uint8_t* data, std::size_t size);
// A local-data file merged into a package with user, local and static guides; the package must still save and
// open again.
QString FuzzLocalData(const std::uint8_t* data, std::size_t size);
extern const TFuzzTarget FuzzTargets[];
extern const int FuzzTargetCount;
// Installs quiet UI services (a fuzzer prints nothing per input); call once per process.
void FuzzInitialise();
