#pragma once

#include <QString>

namespace quiver {

// The program's own directory for the copies it hands to other programs: made on first
// use inside the system's temporary directory, readable by this user only, under a
// name nobody can guess, and removed with its contents when the program ends. Nothing
// is ever written to the shared temporary directory itself.
QString TempDir();
// Where Open puts its copies: a subdirectory of TempDir, as the copies of a drag or a
// copy have theirs, so no entry's name can meet a directory of the program's own.
QString OpenedDir();

}  // namespace quiver
