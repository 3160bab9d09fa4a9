#pragma once

// Records the notices the core shows, instead of printing them, for as long as it lives.

#include "containers/Notices.h"

#include <string>
#include <vector>

namespace quiver::test {

struct TNotice {
    std::string Text;
    std::string Caption;
};

class TNoticeRecorder final : public TNoticeSink {
public:
    TNoticeRecorder() : FPrevious(SetNoticeSink(this)) {}
    ~TNoticeRecorder() override { SetNoticeSink(FPrevious); }
    TNoticeRecorder(const TNoticeRecorder&) = delete;
    TNoticeRecorder& operator=(const TNoticeRecorder&) = delete;

    void ShowNotice(const std::string& text, const std::string& caption) override
    {
        Notices.push_back({text, caption});
    }

    std::vector<TNotice> Notices;

private:
    TNoticeSink* FPrevious;
};

}  // namespace quiver::test
