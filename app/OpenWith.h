#pragma once

// What the desktop knows of the programs that open a file: whether one is associated
// with it, and the desktop's own chooser of a program, where it has one.

#include <QString>

namespace quiver {

// False only when the desktop says for certain that no program opens files of this
// type; where it cannot tell, the desktop's opener is left to try.
bool HasAssociatedProgram(const QString& path);
// Whether the desktop offers its program chooser: the shell's Open With on Windows,
// the desktop portal's chooser elsewhere.
bool OpenWithOffered();
// Shows the chooser for the file; false when it could not be shown.
bool OpenWithChooser(const QString& path);

}  // namespace quiver
