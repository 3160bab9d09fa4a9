/*
 * Draws a counter in place on one line, using a carriage return instead of a new line. Begin
 * restarts the count and the clock; Advance counts each step but draws only after two seconds,
 * then at most every 200 ms. Hide blanks a drawn line without stopping the run.
 */
#include "cli/Progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quiver::cli {

namespace {

constexpr auto ShowAfter = std::chrono::seconds(2);
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

}  // namespace

bool TProgress::StandardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void TProgress::Begin(const std::string& message, std::int64_t total)
{
    End();
    FMessage = message;
    FTotal = total;
    FDone = 0;
    FRunning = true;
    FStart = TClock::now();
}

void TProgress::Advance(std::int64_t steps)
{
    if (!FRunning)
        return;
    FDone += steps;
    if (!FEnabled)
        return;
    TClock::time_point now = TClock::now();
    if (now - FStart < ShowAfter || (FShown && now - FLastDrawn < RedrawEvery))
        return;
    std::fprintf(FFile, "\r%s %lld/%lld", FMessage.c_str(), static_cast<long long>(FDone),
                 static_cast<long long>(FTotal));
    std::fflush(FFile);
    FShown = true;
    FLastDrawn = now;
}

void TProgress::Hide()
{
    if (FShown) {
        // The blanks cover the message plus 48 columns; a space, a slash and two 64-bit numbers
        // need at most 42.
        std::fprintf(FFile, "\r%*s\r", static_cast<int>(FMessage.size() + 48), "");
        std::fflush(FFile);
    }
    FShown = false;
}

void TProgress::End()
{
    Hide();
    FRunning = false;
}

}  // namespace quiver::cli
