// The MIME package and the icons as a desktop sees them once Quiver is installed: the
// package merged with the system's shared-mime-info database, asked about containers
// that Quiver's own writers made.

#include "containers/ContainerKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace quiver;

namespace {

struct TExpectedType {
    const char* Name;
    const char* Comment;
};

// What a file manager should call each kind. A kind added to the table of kinds
// without a type here fails the test, so the MIME package cannot fall behind.
const TExpectedType* ExpectedType(ContainerKind kind)
{
    static const TExpectedType dfGob{"application/x-dark-forces-gob", "DF container"};
    static const TExpectedType dfLfd{"application/x-dark-forces-lfd", "DF container"};
    static const TExpectedType outlawsLab{"application/x-outlaws-lab", "Outlaws container"};
    static const TExpectedType jkGob{"application/x-jedi-knight-gob", "JK container"};
    static const TExpectedType doomWad{"application/x-doom-wad", "Doom container"};
    static const TExpectedType quakePak{"application/x-pak", "Quake container"};
    static const TExpectedType quakeWad{"application/x-quake-wad", "Quake container"};
    static const TExpectedType halfLifeWad{"application/x-half-life-wad", "Half-Life container"};
    switch (kind) {
    case ckGOB: return &dfGob;
    case ckLFD: return &dfLfd;
    case ckLAB: return &outlawsLab;
    case ckGOB2:
    case ckGOO: return &jkGob;
    case ckWAD: return &doomWad;
    case ckPAK: return &quakePak;
    case ckWAD2: return &quakeWad;
    case ckWAD3: return &halfLifeWad;
    default: return nullptr;
    }
}

// A container of the kind with one entry, as Quiver writes it; WAD, which Quiver only
// reads, as the smallest PWAD.
void MakeContainer(const TContainerKindInfo& kind, const std::string& path)
{
    if (kind.Creator == nullptr) {
        QCOMPARE(kind.Kind, ckWAD);
        test::WriteFile(path, test::TByteBuilder().Str("PWAD").LE32(0).LE32(12).Data());
        return;
    }
    auto creator = kind.Creator(path);
    test::WriteEntries(*creator, {{"readme.txt", "made by the desktop integration test\n"}});
}

}  // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recognisesContainersByName_data();
    void recognisesContainersByName();
    void recognisesContainersBySignature_data();
    void recognisesContainersBySignature();
    void iconsHaveTheirSizes_data();
    void iconsHaveTheirSizes();

private:
    QTemporaryDir FRoot;
};

void DesktopIntegrationTest::initTestCase()
{
    // The window's resources live in its static library; naming them links them in.
    Q_INIT_RESOURCE(quiver);
    QVERIFY(FRoot.isValid());
    QLocale::setDefault(QLocale::c());
    // A data directory that holds what the package installs beside the system's own
    // database, and nothing of the user's.
    const QString share = FRoot.filePath(QStringLiteral("share"));
    const QString packages = share + QStringLiteral("/mime/packages");
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QDir().mkpath(FRoot.filePath(QStringLiteral("home"))));
    QVERIFY2(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                         packages + QStringLiteral("/freedesktop.org.xml")),
             "shared-mime-info's database is missing");
    QVERIFY(
        QFile::copy(QStringLiteral(QUIVER_GENERATED_DIR "/quiver-mime.xml"), packages + QStringLiteral("/quiver.xml")));
    qputenv("XDG_DATA_HOME", FRoot.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", share.toLocal8Bit());

    QProcess update;
    update.start(QStringLiteral("update-mime-database"), {share + QStringLiteral("/mime")});
    QVERIFY2(update.waitForFinished(120000), "update-mime-database did not finish");
    const QByteArray complaints = update.readAllStandardError() + update.readAllStandardOutput();
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    QCOMPARE(update.exitStatus(), QProcess::NormalExit);
    QCOMPARE(update.exitCode(), 0);
}

void DesktopIntegrationTest::recognisesContainersByName_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    for (const TContainerKindInfo& kind : ContainerKinds()) {
        // The games' own files carry upper-case names, mods often lower-case ones.
        const QString extension = QString::fromLatin1(kind.Extension);
        QTest::addRow("%s upper", kind.Name) << int(kind.Kind) << (QStringLiteral("SAMPLE") + extension);
        QTest::addRow("%s lower", kind.Name) << int(kind.Kind) << (QStringLiteral("sample") + extension.toLower());
    }
}

void DesktopIntegrationTest::recognisesContainersByName()
{
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    const TContainerKindInfo* info = FindContainerKind(ContainerKind(kind));
    QVERIFY(info != nullptr);
    const TExpectedType* expected = ExpectedType(info->Kind);
    QVERIFY2(expected != nullptr, info->Name);
    const QString path = FRoot.filePath(fileName);
    MakeContainer(*info, path.toStdString());

    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QCOMPARE(type.name(), QString::fromLatin1(expected->Name));
    QCOMPARE(type.comment(), QString::fromLatin1(expected->Comment));
}

void DesktopIntegrationTest::recognisesContainersBySignature_data()
{
    QTest::addColumn<int>("kind");
    for (const TContainerKindInfo& kind : ContainerKinds())
        QTest::newRow(kind.Name) << int(kind.Kind);
}

void DesktopIntegrationTest::recognisesContainersBySignature()
{
    // Without an extension only the first bytes tell, as for a renamed container.
    QFETCH(int, kind);
    const TContainerKindInfo* info = FindContainerKind(ContainerKind(kind));
    QVERIFY(info != nullptr);
    const TExpectedType* expected = ExpectedType(info->Kind);
    QVERIFY2(expected != nullptr, info->Name);
    const QString path = FRoot.filePath(QStringLiteral("signature-") + QString::number(kind));
    MakeContainer(*info, path.toStdString());

    QCOMPARE(QMimeDatabase().mimeTypeForFile(path).name(), QString::fromLatin1(expected->Name));
}

void DesktopIntegrationTest::iconsHaveTheirSizes_data()
{
    // The PNGs installed into the icon theme's NxN directories and the ones the window
    // carries as its icon are the same files; each must be as large as its name says.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    const QRegularExpression sized(QStringLiteral("^(?:quiver-)?(\\d+)\\.png$"));
    for (const QString& dir : {QStringLiteral(QUIVER_SOURCE_DIR "/data/icons"), QStringLiteral(":/icons/quiver")}) {
        const QStringList names = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY2(!names.isEmpty(), qPrintable(dir));
        for (const QString& name : names) {
            const QRegularExpressionMatch match = sized.match(name);
            QVERIFY2(match.hasMatch(), qPrintable(name));
            const QString path = dir + QLatin1Char('/') + name;
            QTest::newRow(qPrintable(path)) << path << match.captured(1).toInt();
        }
    }
}

void DesktopIntegrationTest::iconsHaveTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "DesktopIntegrationTest.moc"
