#include "NameOrder.h"

#include "NameCodec.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef QUIVER_HAVE_ICU
#include <unicode/ucol.h>
#endif

namespace quiver {

namespace {

// Every key end to end; Offsets[i] .. Offsets[i + 1] is the key of name i.
struct TKeys {
    std::string Bytes;
    std::vector<std::size_t> Offsets{0};

    std::string_view Key(std::size_t i) const
    {
        return std::string_view(Bytes).substr(Offsets[i], Offsets[i + 1] - Offsets[i]);
    }
};

#ifdef QUIVER_HAVE_ICU
// A collator set up as QCollator sets up its own for the locale: normalisation on, the
// locale's strength (case counts), digits one by one, punctuation significant.
struct TCloseCollator {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using TCollatorPtr = std::unique_ptr<UCollator, TCloseCollator>;

TCollatorPtr OpenCollator(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    TCollatorPtr collator(ucol_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return U_FAILURE(status) ? nullptr : std::move(collator);
}

void AppendIcuKey(UCollator* collator, const QString& text, std::string& bytes)
{
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const std::size_t at = bytes.size();
    // Most keys fit in this; the rare longer one is asked for again at its length.
    std::size_t room = 16 + 3 * static_cast<std::size_t>(text.size());
    for (;;) {
        bytes.resize(at + room);
        const int32_t size = ucol_getSortKey(collator, chars, static_cast<int32_t>(text.size()),
                                             reinterpret_cast<uint8_t*>(bytes.data() + at), static_cast<int32_t>(room));
        if (size <= 0)
            throw std::runtime_error("The names could not be sorted.");
        if (static_cast<std::size_t>(size) <= room) {
            // The key's closing zero byte orders nothing among whole keys.
            bytes.resize(at + static_cast<std::size_t>(size) - 1);
            return;
        }
        room = static_cast<std::size_t>(size);
    }
}
#endif

// The keys of the names in the default locale's order; none where that order can only
// come from QCollator itself.
std::optional<TKeys> MakeKeys(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt)
{
    TKeys keys;
    keys.Offsets.reserve(count + 1);
    const QLocale locale;
    if (locale.language() != QLocale::C) {
#ifdef QUIVER_HAVE_ICU
        if (TCollatorPtr collator = OpenCollator(locale)) {
            for (std::size_t i = 0; i < count; ++i) {
                AppendIcuKey(collator.get(), DecodeName(nameAt(i)), keys.Bytes);
                keys.Offsets.push_back(keys.Bytes.size());
            }
            return keys;
        }
#endif
        return std::nullopt;
    }
    // The C locale orders by code point, which the UTF-8 bytes of the text keep.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = nameAt(i);
        if (IsValidUtf8(name))
            keys.Bytes += name;
        else
            keys.Bytes += DecodeName(name).toStdString();
        keys.Offsets.push_back(keys.Bytes.size());
    }
    return keys;
}

std::uint64_t PrefixOf(std::string_view key)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), 8));
    std::uint64_t prefix = 0;
    for (unsigned char byte : bytes)
        prefix = prefix << 8 | byte;
    return prefix;
}

std::vector<std::size_t>
OrderThroughCollator(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt, bool descending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(DecodeName(nameAt(i))));
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return descending ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
    });
    return order;
}

}  // namespace

std::vector<std::size_t> CollatedOrder(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt,
                                       bool descending)
{
    const std::optional<TKeys> made = MakeKeys(count, nameAt);
    if (!made)
        return OrderThroughCollator(count, nameAt, descending);
    const TKeys& keys = *made;

    struct TRow {
        std::uint64_t Prefix;
        std::size_t Position;
    };
    std::vector<TRow> rows(count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i] = {PrefixOf(keys.Key(i)), i};
    // The position breaks ties, so equal names keep their order without a stable sort's
    // buffer.
    std::sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
        if (a.Prefix != b.Prefix)
            return descending ? a.Prefix > b.Prefix : a.Prefix < b.Prefix;
        const int compared = keys.Key(a.Position).compare(keys.Key(b.Position));
        if (compared != 0)
            return descending ? compared > 0 : compared < 0;
        return a.Position < b.Position;
    });
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = rows[i].Position;
    return order;
}

}  // namespace quiver
