/*
 * Moves one global set of values between memory and a QSettings store, its integers through one
 * checked reader. LoadSettings fills the set and pulls the values that have limits back into
 * range; ApplyHistorySettings then hands the history limits on, so it takes effect only for what
 * Settings holds when it is called. SaveSettings writes everything back under the keys that
 * loading reads, so a key changed in one of the two must change in the other or its value is lost
 * between runs.
 */
#include "Settings.h"

#include "containers/History.h"

#include <QSettings>

namespace quiver {

TSettings Settings;

namespace {

// Keys count from 1, the list from 0: index 0 is stored as Recent1, index 3 as Recent4.
QString RecentName(int i)
{
    return QStringLiteral("Recent%1").arg(i + 1);
}

}  // namespace

bool ReadIntSetting(QSettings& store, const QString& name, int& value)
{
    QVariant stored = store.value(name);
    if (!stored.isValid())
        return false;
    bool ok = false;
    int read = stored.toInt(&ok);
    if (!ok)
        return false;
    // Assigned only once the conversion has succeeded: toInt gives 0 for text such as "abc", and
    // that 0 would replace the caller's default.
    value = read;
    return true;
}

void LoadSettings()
{
    Settings.RecentList.clear();
    QSettings store(QStringLiteral("Fernhollow"), QStringLiteral("Quiver"));
    // Nothing stored yet: every setting keeps its default and the list stays empty.
    if (store.allKeys().isEmpty())
        return;
    // A store with any key gives exactly MaxRecent items, blank where a slot is missing or holds
    // something other than text: Recent1 alone makes one path and three blanks.
    // TRecentMenu::Rebuild skips the blanks. The type is tested because toString would also turn a
    // number into text.
    for (int i = 0; i < MaxRecent; ++i) {
        QVariant stored = store.value(RecentName(i));
        int type = stored.typeId();
        bool isText = type == QMetaType::QString || type == QMetaType::QByteArray;
        Settings.RecentList << (isText ? stored.toString() : QString());
    }
    ReadIntSetting(store, QStringLiteral("WinPos.X"), Settings.WinPosX);
    ReadIntSetting(store, QStringLiteral("WinPos.Y"), Settings.WinPosY);
    ReadIntSetting(store, QStringLiteral("WinPos.W"), Settings.WinPosW);
    ReadIntSetting(store, QStringLiteral("WinPos.H"), Settings.WinPosH);
    ReadIntSetting(store, QStringLiteral("WinPos.Maxed"), Settings.WinPosMaxed);
    ReadIntSetting(store, QStringLiteral("SizeBarPos"), Settings.SizeBarPos);
    ReadIntSetting(store, QStringLiteral("PreviewPane"), Settings.PreviewShown);
    ReadIntSetting(store, QStringLiteral("PreviewWidth"), Settings.PreviewWidth);
    ReadIntSetting(store, QStringLiteral("SortKey"), Settings.SortKey);
    ReadIntSetting(store, QStringLiteral("SortDescending"), Settings.SortDescending);
    // A missing folder reads as an empty string, so these need no check of their own.
    Settings.OpenFolder = store.value(QStringLiteral("LastFolder.Open")).toString();
    Settings.AddFolder = store.value(QStringLiteral("LastFolder.Add")).toString();
    Settings.ExtractFolder = store.value(QStringLiteral("LastFolder.Extract")).toString();
    ReadIntSetting(store, QStringLiteral("HistoryVersions"), Settings.HistoryVersions);
    ReadIntSetting(store, QStringLiteral("HistoryMegabytes"), Settings.HistoryMegabytes);
    ReadIntSetting(store, QStringLiteral("DroppedPictures"), Settings.DroppedPictures);
    // Only 0 to 2 name a choice; a stored 7 becomes dpAsk.
    if (Settings.DroppedPictures < dpAsk || Settings.DroppedPictures > dpAsTheyAre)
        Settings.DroppedPictures = dpAsk;
    // No history at all is not among the choices: an unusable limit is the default.
    if (Settings.HistoryVersions < 1)
        Settings.HistoryVersions = DefaultHistoryVersions;
    if (Settings.HistoryMegabytes < 1)
        Settings.HistoryMegabytes = DefaultHistoryMegabytes;
}

void ApplyHistorySettings()
{
    THistorySettings history;
    history.Enabled = true;
    // The limit is tested again because Settings may have changed since loading, and before the
    // cast, which would turn -1 into an enormous count.
    history.Versions = static_cast<std::size_t>(Settings.HistoryVersions >= 1 ? Settings.HistoryVersions
                                                                              : DefaultHistoryVersions);
    history.Megabytes = Settings.HistoryMegabytes >= 1 ? Settings.HistoryMegabytes : DefaultHistoryMegabytes;
    SetHistorySettings(history);
}

void SaveSettings()
{
    QSettings store(QStringLiteral("Fernhollow"), QStringLiteral("Quiver"));
    // Every slot is written, also those past the end of the list: with two paths, Recent3 and
    // Recent4 become blank, so no older path survives there.
    for (int i = 0; i < MaxRecent; ++i)
        store.setValue(RecentName(i), i < Settings.RecentList.size() ? Settings.RecentList[i] : QString());
    store.setValue(QStringLiteral("WinPos.X"), Settings.WinPosX);
    store.setValue(QStringLiteral("WinPos.Y"), Settings.WinPosY);
    store.setValue(QStringLiteral("WinPos.W"), Settings.WinPosW);
    store.setValue(QStringLiteral("WinPos.H"), Settings.WinPosH);
    store.setValue(QStringLiteral("WinPos.Maxed"), Settings.WinPosMaxed);
    store.setValue(QStringLiteral("SizeBarPos"), Settings.SizeBarPos);
    store.setValue(QStringLiteral("PreviewPane"), Settings.PreviewShown);
    store.setValue(QStringLiteral("PreviewWidth"), Settings.PreviewWidth);
    store.setValue(QStringLiteral("SortKey"), Settings.SortKey);
    store.setValue(QStringLiteral("SortDescending"), Settings.SortDescending);
    store.setValue(QStringLiteral("LastFolder.Open"), Settings.OpenFolder);
    store.setValue(QStringLiteral("LastFolder.Add"), Settings.AddFolder);
    store.setValue(QStringLiteral("LastFolder.Extract"), Settings.ExtractFolder);
    store.setValue(QStringLiteral("HistoryVersions"), Settings.HistoryVersions);
    store.setValue(QStringLiteral("HistoryMegabytes"), Settings.HistoryMegabytes);
    store.setValue(QStringLiteral("DroppedPictures"), Settings.DroppedPictures);
    store.sync();
}

}  // namespace quiver
