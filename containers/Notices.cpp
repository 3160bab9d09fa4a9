#include "containers/Notices.h"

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
TNoticeSink* CurrentSink = nullptr;

}  // namespace

TNoticeSink& Notices()
{
    return CurrentSink ? *CurrentSink : DefaultSink;
}

TNoticeSink* SetNoticeSink(TNoticeSink* sink)
{
    TNoticeSink* previous = CurrentSink;
    CurrentSink = sink;
    return previous;
}

}  // namespace quiver
