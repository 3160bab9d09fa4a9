#include "Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace quiver;

class SettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FStore;

    static QSettings Store() { return QSettings(QStringLiteral("Fernhollow"), QStringLiteral("Quiver")); }

private slots:
    void initTestCase()
    {
        QVERIFY(FStore.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FStore.path());
    }

    void init()
    {
        QSettings store = Store();
        store.clear();
        store.sync();
        Settings = TSettings();
    }

    void FirstStartKeepsDefaultsAndAnEmptyList()
    {
        Settings.RecentList = QStringList{QStringLiteral("stale")};
        LoadSettings();
        QVERIFY(Settings.RecentList.isEmpty());
        QCOMPARE(Settings.WinPosX, -1);
        QCOMPARE(Settings.WinPosY, -1);
        QCOMPARE(Settings.WinPosW, -1);
        QCOMPARE(Settings.WinPosH, -1);
        QCOMPARE(Settings.WinPosMaxed, 0);
        QCOMPARE(Settings.SizeBarPos, -1);
    }

    void SaveWritesEveryValueAndLoadReadsThemBack()
    {
        Settings.RecentList = QStringList{QStringLiteral("/data/DARK.GOB"), QStringLiteral("/data/pak0.pak")};
        Settings.WinPosX = 10;
        Settings.WinPosY = 20;
        Settings.WinPosW = 640;
        Settings.WinPosH = 480;
        Settings.WinPosMaxed = 1;
        Settings.SizeBarPos = 0;
        SaveSettings();

        QSettings store = Store();
        QCOMPARE(store.value(QStringLiteral("Recent1")).toString(), QStringLiteral("/data/DARK.GOB"));
        QCOMPARE(store.value(QStringLiteral("Recent2")).toString(), QStringLiteral("/data/pak0.pak"));
        QVERIFY(store.contains(QStringLiteral("Recent3")));
        QCOMPARE(store.value(QStringLiteral("Recent4")).toString(), QString());
        QCOMPARE(store.value(QStringLiteral("WinPos.X")).toInt(), 10);
        QCOMPARE(store.value(QStringLiteral("WinPos.Y")).toInt(), 20);
        QCOMPARE(store.value(QStringLiteral("WinPos.W")).toInt(), 640);
        QCOMPARE(store.value(QStringLiteral("WinPos.H")).toInt(), 480);
        QCOMPARE(store.value(QStringLiteral("WinPos.Maxed")).toInt(), 1);
        QCOMPARE(store.value(QStringLiteral("SizeBarPos")).toInt(), 0);

        Settings = TSettings();
        LoadSettings();
        // Once the key exists the list always holds four places.
        QCOMPARE(Settings.RecentList, (QStringList{QStringLiteral("/data/DARK.GOB"), QStringLiteral("/data/pak0.pak"),
                                                   QString(), QString()}));
        QCOMPARE(Settings.WinPosX, 10);
        QCOMPARE(Settings.WinPosY, 20);
        QCOMPARE(Settings.WinPosW, 640);
        QCOMPARE(Settings.WinPosH, 480);
        QCOMPARE(Settings.WinPosMaxed, 1);
        QCOMPARE(Settings.SizeBarPos, 0);
    }

    void MissingOrMistypedValuesKeepTheirDefaults()
    {
        {
            QSettings store = Store();
            store.setValue(QStringLiteral("Recent2"), QStringLiteral("/a.lab"));
            store.setValue(QStringLiteral("Recent3"), QStringList{QStringLiteral("x"), QStringLiteral("y")});
            store.setValue(QStringLiteral("WinPos.X"), QStringLiteral("left"));
            store.setValue(QStringLiteral("WinPos.Y"), 33);
            store.setValue(QStringLiteral("SizeBarPos"), QStringLiteral(""));
        }
        LoadSettings();
        QCOMPARE(Settings.RecentList, (QStringList{QString(), QStringLiteral("/a.lab"), QString(), QString()}));
        QCOMPARE(Settings.WinPosX, -1);
        QCOMPARE(Settings.WinPosY, 33);
        QCOMPARE(Settings.WinPosW, -1);
        QCOMPARE(Settings.SizeBarPos, -1);
    }

    void ReadIntSettingTellsWhetherItRead()
    {
        QSettings store = Store();
        store.setValue(QStringLiteral("Number"), 7);
        store.setValue(QStringLiteral("Text"), QStringLiteral("seven"));
        int value = 3;
        QVERIFY(!ReadIntSetting(store, QStringLiteral("Missing"), value));
        QCOMPARE(value, 3);
        QVERIFY(!ReadIntSetting(store, QStringLiteral("Text"), value));
        QCOMPARE(value, 3);
        QVERIFY(ReadIntSetting(store, QStringLiteral("Number"), value));
        QCOMPARE(value, 7);
    }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
