// Prints a data file made from the table of kinds, so the desktop entry, the MIME
// package, the shell completion, the thumbnailer and the file managers' actions list
// exactly the kinds the program reads.
// Usage: quiver-kind-files desktop TEMPLATE | offered TEMPLATE | mime | completion TEMPLATE

#include "containers/KindTexts.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string ReadTemplate(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    try {
        if (what == "mime" && argc == 2)
            std::cout << quiver::MimePackage();
        else if (what == "desktop" && argc == 3)
            std::cout << quiver::DesktopEntry(ReadTemplate(argv[2]));
        else if (what == "offered" && argc == 3)
            std::cout << quiver::OfferedTypesEntry(ReadTemplate(argv[2]));
        else if (what == "completion" && argc == 3)
            std::cout << quiver::CompletionScript(ReadTemplate(argv[2]));
        else {
            std::cerr << "usage: quiver-kind-files desktop TEMPLATE | offered TEMPLATE | mime | completion TEMPLATE\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "quiver-kind-files: " << error.what() << '\n';
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
