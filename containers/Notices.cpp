#include "containers/Notices.h"

#include <atomic>
#include <iostream>

namespace quiver {

namespace {

class TStandardErrorSink final : public TNoticeSink {
public:
    void ShowNotice(const std::string& text, const std::string& caption) override
    {
        std::cerr << caption << ": " << text << '\n';
    }
};

TStandardErrorSink DefaultSink;
// Set by the front end at start; read by whichever thread has a notice to give.
std::atomic<TNoticeSink*> CurrentSink{nullptr};

}  // namespace

TNoticeSink& Notices()
{
    TNoticeSink* sink = CurrentSink.load();
    return sink != nullptr ? *sink : DefaultSink;
}

TNoticeSink* SetNoticeSink(TNoticeSink* sink)
{
    return CurrentSink.exchange(sink);
}

}  // namespace quiver
