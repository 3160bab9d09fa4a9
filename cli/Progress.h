#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quiver::cli {

// A progress line on standard error for work that lasts more than about two seconds,
// only when standard error is a terminal: scripts and logs never see it.
class TProgress {
public:
    // enabled: whether a line may be shown at all (standard error is a terminal).
    TProgress(std::FILE* file, bool enabled) : FFile(file), FEnabled(enabled) {}
    ~TProgress() { End(); }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void Begin(const std::string& message, std::int64_t total);
    void Advance(std::int64_t steps = 1);
    // Takes the line away so a message can be written; it comes back on a later step.
    void Hide();
    // Removes the line, if one was shown, and ends the run.
    void End();

    static bool StandardErrorIsTerminal();

private:
    using TClock = std::chrono::steady_clock;

    std::FILE* FFile;
    bool FEnabled;
    bool FRunning = false;
    bool FShown = false;
    std::string FMessage;
    std::int64_t FTotal = 0;
    std::int64_t FDone = 0;
    TClock::time_point FStart;
    TClock::time_point FLastDrawn;
};

}  // namespace quiver::cli
