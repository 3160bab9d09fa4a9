// The list's name order, worked out from compact keys, must be the order QCollator gives
// in every locale, letter case, accents, punctuation and code page included.

#include "NameOrder.h"
#include "NameCodec.h"

#include <QCollator>
#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace quiver;

namespace {

// The reference order: positions are sorted, not names, with every comparison left to QCollator.
// Descending turns the comparison round instead of reversing the result, so equal names keep their
// input order in both directions.
std::vector<std::size_t> OrderByCollator(const std::vector<std::string>& names, bool descending)
{
    // A QCollator built without arguments takes the default locale, so the caller must set that
    // first.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int compared = collator.compare(DecodeName(names[a]), DecodeName(names[b]));
        return descending ? compared > 0 : compared < 0;
    });
    return order;
}

// The position stands before the name because names repeat: "2:a.txt" and "4:a.txt" tell the two
// apart, so a swap of equal names shows up as a difference.
QStringList Shown(const std::vector<std::string>& names, const std::vector<std::size_t>& order)
{
    QStringList shown;
    for (std::size_t position : order)
        shown << QStringLiteral("%1:%2").arg(position).arg(DecodeName(names[position]));
    return shown;
}

}  // namespace

// CollatedOrder gets a count and a callback for the bytes of each name, and returns positions. It
// takes no locale, so both it and the reference depend on the process-wide default.
class NameOrderTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row. The default locale belongs to the whole process
    // and would otherwise carry over into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void FollowsTheCollatorOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        // C orders by code point; the others by their languages' rules: Swedish puts Å
        // after Z, German keeps it with A, Turkish has its own i.
        for (const char* locale : {"C", "en_US", "de_DE", "sv_SE", "tr_TR"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }

    void FollowsTheCollatorOfTheLocale()
    {
        QFETCH(QString, locale);
        // Must come before both orders are computed, since each of them reads the default locale.
        QLocale::setDefault(QLocale(locale));
        // Letter case and a name twice; digits one by one; punctuation; Windows-1252 and
        // UTF-8 bytes; the Turkish i; names alike past their first 8 bytes; the empty name.
        const std::vector<std::string> names = {"b.txt",
                                                "B.txt",
                                                "a.txt",
                                                "A.TXT",
                                                "a.txt",
                                                "file10",
                                                "file2",
                                                "file1",
                                                "a-b",
                                                "a_b",
                                                "ab",
                                                "a b",
                                                "a.b",
                                                "\xC5r",
                                                "Zebra",
                                                "\xE9t\xE9",
                                                "ete",
                                                "\xC3\xA9t\xC3\xA9",
                                                "istanbul",
                                                "Istanbul",
                                                "\xDDstanbul",
                                                "\xFDstanbul",
                                                "textures\\wall0002",
                                                "textures\\wall0001",
                                                "textures\\wall0001x",
                                                "TEXTURE1",
                                                "TEXTURE",
                                                "\x80uro",
                                                "",
                                                "z"};
        // Positions 15 and 17 hold the same word, once in Windows-1252 and once in UTF-8. They
        // decode to equal text, so input order has to decide between them whichever way the sort
        // runs.
        for (bool descending : {false, true}) {
            const std::vector<std::size_t> expected = OrderByCollator(names, descending);
            // Hands out views into names without copying, so names has to stay unchanged while
            // CollatedOrder runs.
            const auto at = [&](std::size_t i) { return std::string_view(names[i]); };
            QCOMPARE(Shown(names, CollatedOrder(names.size(), at, descending)), Shown(names, expected));
        }
    }

    // "other" sorts before "same", and the three equal names sit at 0, 2 and 3. Descending moves
    // "other" to the end but leaves them as 0, 2, 3; a plain reversal of the ascending result
    // would give 3, 2, 0, 1.
    void KeepsTheOrderOfEqualNamesBothWays()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const std::vector<std::string> names = {"same", "other", "same", "same"};
        const auto at = [&](std::size_t i) { return std::string_view(names[i]); };
        QCOMPARE(CollatedOrder(names.size(), at, false), (std::vector<std::size_t>{1, 0, 2, 3}));
        QCOMPARE(CollatedOrder(names.size(), at, true), (std::vector<std::size_t>{0, 2, 3, 1}));
    }
};

// No application object is needed, since QCollator and QLocale work without one.
QTEST_APPLESS_MAIN(NameOrderTest)
#include "NameOrderTest.moc"
