#pragma once

#include <string>

namespace quiver {

// Where the core sends notices that are not errors, such as the lines a rename could
// not apply. The window shows them in a message box, the command-line tool on
// standard error, the tests record them.
class TNoticeSink {
public:
    virtual ~TNoticeSink() = default;
    virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
};

// The sink in use; by default notices go to standard error. Work on any thread may
// give a notice, so a sink hands it on to the thread that shows it if it must.
TNoticeSink& Notices();
// Installs a sink (nullptr restores the default); returns the previous one.
TNoticeSink* SetNoticeSink(TNoticeSink* sink);

}  // namespace quiver
