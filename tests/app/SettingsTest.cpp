/*
 * Checks that the global Settings record survives a round trip through a QSettings store, and that
 * values which are missing or unusable leave the defaults in place. A test starts from an empty
 * store and a default Settings, then either writes keys by hand and calls LoadSettings, or fills
 * Settings and calls SaveSettings. The store is reopened by name wherever it is needed, so its
 * path has to be redirected into the temporary directory before the first test touches it. The
 * history limits are followed one step further, into the settings that the history itself works
 * with.
 */
#include "Settings.h"
#include "containers/History.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace quiver;

class SettingsTest : public QObject {
    Q_OBJECT

private:
    // A member rather than a local of initTestCase, since the directory is deleted with this
    // object and has to outlast the tests that write into it.
    QTemporaryDir FStore;

    // QSettings cannot be copied; returning it by value works because the object is built directly
    // in the caller's variable. Both names have to match those that SaveSettings and LoadSettings
    // use, or the checks would look at another store.
    static QSettings Store() { return QSettings(QStringLiteral("Fernhollow"), QStringLiteral("Quiver")); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes QtTest skip the test functions, so none of them runs
        // against a store outside the temporary directory.
        QVERIFY(FStore.isValid());
        // The path holds for QSettings objects built after this call, hence its place ahead of
        // init.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FStore.path());
    }

    void init()
    {
        QSettings store = Store();
        // Keys of the test before would otherwise still be there and hide a first start; sync
        // writes the emptied store out.
        store.clear();
        store.sync();
        Settings = TSettings();
    }

    void FirstStartKeepsDefaultsAndAnEmptyList()
    {
        // The planted entry tells a list that LoadSettings emptied from one it left alone.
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
        // Zero is a real position, distinct from the default of -1, so it has to come back as 0.
        Settings.SizeBarPos = 0;
        SaveSettings();

        QSettings store = Store();
        QCOMPARE(store.value(QStringLiteral("Recent1")).toString(), QStringLiteral("/data/DARK.GOB"));
        QCOMPARE(store.value(QStringLiteral("Recent2")).toString(), QStringLiteral("/data/pak0.pak"));
        // Asking for the key itself matters here: value() gives an empty string for an absent key
        // too, so only contains shows that an unused place was written.
        QVERIFY(store.contains(QStringLiteral("Recent3")));
        QCOMPARE(store.value(QStringLiteral("Recent4")).toString(), QString());
        QCOMPARE(store.value(QStringLiteral("WinPos.X")).toInt(), 10);
        QCOMPARE(store.value(QStringLiteral("WinPos.Y")).toInt(), 20);
        QCOMPARE(store.value(QStringLiteral("WinPos.W")).toInt(), 640);
        QCOMPARE(store.value(QStringLiteral("WinPos.H")).toInt(), 480);
        QCOMPARE(store.value(QStringLiteral("WinPos.Maxed")).toInt(), 1);
        QCOMPARE(store.value(QStringLiteral("SizeBarPos")).toInt(), 0);

        // After this reset the values compared below can come from nowhere but the store.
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
            // The inner block ends this object, which writes its changes out before LoadSettings
            // reads.
            QSettings store = Store();
            store.setValue(QStringLiteral("Recent2"), QStringLiteral("/a.lab"));
            // Two strings have no single string form, so place 3 is expected empty, just like
            // places 1 and 4, which have no key.
            store.setValue(QStringLiteral("Recent3"), QStringList{QStringLiteral("x"), QStringLiteral("y")});
            store.setValue(QStringLiteral("WinPos.X"), QStringLiteral("left"));
            store.setValue(QStringLiteral("WinPos.Y"), 33);
            // A plain toInt would turn this text into 0, a usable position; the expected result is
            // the default of -1.
            store.setValue(QStringLiteral("SizeBarPos"), QStringLiteral(""));
        }
        LoadSettings();
        QCOMPARE(Settings.RecentList, (QStringList{QString(), QStringLiteral("/a.lab"), QString(), QString()}));
        QCOMPARE(Settings.WinPosX, -1);
        QCOMPARE(Settings.WinPosY, 33);
        QCOMPARE(Settings.WinPosW, -1);
        QCOMPARE(Settings.SizeBarPos, -1);
    }

    // An invalid QVariant means that the key is not written. Limits below 1 and texts that are no
    // number give way to 20 versions and 2048 megabytes, while 1, the smallest limit in the table,
    // is kept.
    void HistoryLimitsAreReadAndAnUnusableOneIsTheDefault_data()
    {
        QTest::addColumn<QVariant>("versions");
        QTest::addColumn<QVariant>("megabytes");
        QTest::addColumn<int>("wantedVersions");
        QTest::addColumn<int>("wantedMegabytes");
        QTest::newRow("stored") << QVariant(5) << QVariant(100) << 5 << 100;
        QTest::newRow("missing") << QVariant() << QVariant() << 20 << 2048;
        QTest::newRow("zero") << QVariant(0) << QVariant(0) << 20 << 2048;
        QTest::newRow("negative") << QVariant(-3) << QVariant(-1) << 20 << 2048;
        QTest::newRow("no number") << QVariant(QStringLiteral("many")) << QVariant(QStringLiteral("")) << 20 << 2048;
        QTest::newRow("one each") << QVariant(1) << QVariant(1) << 1 << 1;
    }

    void HistoryLimitsAreReadAndAnUnusableOneIsTheDefault()
    {
        QFETCH(QVariant, versions);
        QFETCH(QVariant, megabytes);
        QFETCH(int, wantedVersions);
        QFETCH(int, wantedMegabytes);
        {
            QSettings store = Store();
            // Some other value, so the store is not taken for a first start.
            store.setValue(QStringLiteral("SizeBarPos"), 120);
            if (versions.isValid())
                store.setValue(QStringLiteral("HistoryVersions"), versions);
            if (megabytes.isValid())
                store.setValue(QStringLiteral("HistoryMegabytes"), megabytes);
        }
        LoadSettings();
        QCOMPARE(Settings.HistoryVersions, wantedVersions);
        QCOMPARE(Settings.HistoryMegabytes, wantedMegabytes);

        // The window turns the history on with them, in the user's state directory.
        ApplyHistorySettings();
        const THistorySettings applied = HistorySettings();
        // Put back before the checks, since a failing check returns at once and would leave the
        // history turned on for the tests after it.
        SetHistorySettings({});
        QVERIFY(applied.Enabled);
        QCOMPARE(applied.Root, std::string());
        QCOMPARE(applied.Versions, std::size_t(wantedVersions));
        QCOMPARE(applied.Megabytes, std::int64_t(wantedMegabytes));

        SaveSettings();
        // The limit in use is what gets saved: in the "zero" row the stored 0 has become 20.
        QCOMPARE(Store().value(QStringLiteral("HistoryVersions")).toInt(), wantedVersions);
        QCOMPARE(Store().value(QStringLiteral("HistoryMegabytes")).toInt(), wantedMegabytes);
    }

    void ReadIntSettingTellsWhetherItRead()
    {
        QSettings store = Store();
        store.setValue(QStringLiteral("Number"), 7);
        store.setValue(QStringLiteral("Text"), QStringLiteral("seven"));
        // The start value 3 is neither 0 nor the stored 7, so a failed read that touched it would
        // show.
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
