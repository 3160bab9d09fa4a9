#pragma once

// The settings that persist between runs: window placement, tree width, the recent
// containers, the limits of the containers' history and what becomes of dropped
// pictures. Read once before any window exists, written once after the last
// one is gone; nothing touches the store in between.

#include <QStringList>

class QSettings;

namespace quiver {

inline constexpr int DefaultHistoryVersions = 20;
inline constexpr int DefaultHistoryMegabytes = 2048;

enum TDroppedPictures : int { dpAsk, dpConvert, dpAsTheyAre };

struct TSettings {
    QStringList RecentList;  // most recent first, at most 4
    int WinPosX = -1;
    int WinPosY = -1;
    int WinPosW = -1;  // client width
    int WinPosH = -1;  // client height
    int WinPosMaxed = 0;
    int SizeBarPos = -1;  // width of the directory tree
    int PreviewShown = 1;
    int PreviewWidth = 300;
    int SortKey = 0;  // TSortKey of the list's order; 0 keeps the container's order
    int SortDescending = 0;
    // The folder the file dialogs of each purpose showed last: containers opened, files
    // added, entries extracted. Empty until one was used.
    QString OpenFolder;
    QString AddFolder;
    QString ExtractFolder;
    // How many versions of each container the history keeps, and how large they may be.
    int HistoryVersions = DefaultHistoryVersions;
    int HistoryMegabytes = DefaultHistoryMegabytes;
    // PNG files dropped or pasted into a container whose own pictures they can become.
    int DroppedPictures = dpAsk;
};

extern TSettings Settings;

inline constexpr int MaxRecent = 4;

// QSettings("Fernhollow", "Quiver"), where the values live.
void LoadSettings();
void SaveSettings();
// Turns the containers' history on, in the user's state directory, within the limits of
// Settings; a limit below 1 counts as its default.
void ApplyHistorySettings();
// Leaves value as it was and gives false when the setting is missing or no integer.
bool ReadIntSetting(QSettings& store, const QString& name, int& value);

}  // namespace quiver
