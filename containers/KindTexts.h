#pragma once

// What the front ends and the desktop show of the kinds, worded from the table of kinds
// (ContainerKinds.h): the window's filters and menu, quiver-cli's help and completion,
// the desktop entry and the MIME package. Nothing here names a kind itself.

#include "containers/ContainerKinds.h"

#include <functional>
#include <string>
#include <vector>

namespace quiver {

// The open dialog's filter as "label|patterns|label|patterns...": every file, every
// container, then one group per family of kinds ("DF containers (*.gob;*.lfd)").
std::string OpenDialogFilter();

// The extensions a desktop association takes, lower case with the dot, each once, sorted.
std::vector<std::string> AssociatedExtensions();
// The same for a message: ".GOB, .GOO, .LAB, .LFD, .PAK and .WAD".
std::string AssociatedExtensionsText();

// The names of the kinds keep holds for (all without one) for a sentence, in table
// order, each once: "GOB, GOB 2.0, ... or WAD3"; lastSeparator goes before the last.
std::string KindNamesText(const std::function<bool(const TContainerKindInfo&)>& keep = {},
                          const std::string& lastSeparator = " or ");
// The kinds with the games they come from, games in table order, for a sentence:
// "GOB and LFD (Dark Forces), GOB 2.0 (Jedi Knight), ... and WAD3 (Half-Life)".
std::string KindsByGameText();

// One entry of the window's New Container menu.
struct TNewContainerEntry {
    std::string Caption;     // with its mnemonic: "LA&B"
    std::string ObjectName;  // the action's object name: "LAB1"
    ContainerKind Kind;
};
// The writable kinds' entries, in their rows' order of the menu.
std::vector<TNewContainerEntry> NewContainerEntries();

// The desktop entry: templateText with @KEYWORDS@ replaced by the kinds' extensions in
// upper case ("GOB;LFD;...;") and @MIME_TYPES@ by their MIME types ("application/...;").
std::string DesktopEntry(std::string templateText);
// A file that offers a program for the kinds, such as the thumbnailer or a file manager's
// action: templateText with @MIME_TYPES@ replaced as in DesktopEntry.
std::string OfferedTypesEntry(std::string templateText);
// The shared-mime-info package: one type per MIME type of the table, with the globs of
// its rows' extensions and the magic of their signatures.
std::string MimePackage();
// The bash completion: templateText with @NEW_KINDS@ replaced by the names quiver-cli new
// takes, separated by spaces.
std::string CompletionScript(std::string templateText);

}  // namespace quiver
