/*
 * Walks a FITS file unit by unit, gathering each header's cards and working out from them how many
 * data bytes follow, which gives the place of the next header. Values are kept as text and parsed
 * only when a getter asks: an absent keyword yields nullopt, while a malformed number throws
 * ReadError, so the walk itself can throw on a bad layout keyword. A file that ends early is
 * reported through stops_short, with the units found so far.
 */
#include "fits_header_walk.h"

#include "readers.h"

#include <QFile>

#include <cmath>

namespace nightloom {

namespace {
constexpr int CARD = 80;
constexpr int BLOCK = 2880;
constexpr int MAX_AXES = 999;

// Rounds up to whole blocks: 0 stays 0, 2880 stays 2880, 2881 becomes 5760.
std::int64_t padded(std::int64_t bytes) { return (bytes + BLOCK - 1) / BLOCK * BLOCK; }
}  // namespace

// As cfitsio reads a card: an "=" in column 9 gives it a value, whatever follows it, and the
// keyword is found whatever its case.
void HeaderCards::add(const QByteArray& card) {
    if (card.size() < 9 || card[8] != '=') return;
    const QByteArray key = card.left(8).trimmed().toUpper();
    QByteArray value = card.mid(9).trimmed();
    const bool quoted = value.startsWith('\'');
    if (quoted) {
        // Inside quotes a doubled quote stands for one and a slash is ordinary text, so 'it''s
        // a/b' / note gives it's a/b. Without a closing quote the rest of the card is taken.
        QByteArray text;
        for (qsizetype at = 1; at < value.size(); ++at) {
            if (value[at] != '\'') {
                text += value[at];
            } else if (at + 1 < value.size() && value[at + 1] == '\'') {
                text += '\'';
                ++at;
            } else {
                break;
            }
        }
        value = text;
    } else if (const qsizetype comment = value.indexOf('/'); comment >= 0) {
        value = value.left(comment).trimmed();
    }
    // The first card of a keyword counts, as for cfitsio.
    if (!_values.emplace(key, value).second) return;
    // Reached only for a keyword's first card, so all three containers describe the same card.
    _cards.emplace(key, card);
    if (quoted) _texts.insert(key);
}

std::optional<QByteArray> HeaderCards::card(const QString& key) const {
    const auto found = _cards.find(key.toLatin1());
    if (found == _cards.end()) return std::nullopt;
    return found->second;
}

// Keys are stored in upper case and the lookup does not convert, so callers must pass upper case.
std::optional<QString> HeaderCards::text(const QString& key) const {
    const auto found = _values.find(key.toLatin1());
    if (found == _values.end()) return std::nullopt;
    return QString::fromLatin1(found->second).trimmed();
}

// Quotes are already stripped, so '16' passes here as 16; layout_integer is the one that refuses
// it. An empty value or 16.0 throws.
std::optional<long long> HeaderCards::integer(const QString& key) const {
    const auto found = _values.find(key.toLatin1());
    if (found == _values.end()) return std::nullopt;
    bool ok = false;
    const long long value = found->second.toLongLong(&ok);
    if (!ok) throw ReadError(QStringLiteral("invalid FITS header: %1 is no integer").arg(key));
    return value;
}

std::optional<long long> HeaderCards::layout_integer(const QString& key) const {
    if (_texts.contains(key.toLatin1()))
        throw ReadError(QStringLiteral("invalid FITS header: %1 is written as text, not as an integer").arg(key));
    return integer(key);
}

std::optional<double> HeaderCards::number(const QString& key) const {
    const auto found = _values.find(key.toLatin1());
    if (found == _values.end()) return std::nullopt;
    bool ok = false;
    const double value = QByteArray(found->second).replace('D', 'E').toDouble(&ok);
    if (!ok || !std::isfinite(value)) throw ReadError(QStringLiteral("invalid FITS header: %1 is no number").arg(key));
    return value;
}

// cfitsio takes a table for a compressed image on a ZIMAGE value that merely starts with T, and
// knows binary tables under more than one name: only the other kinds of unit are left out.
bool HeaderUnit::is_compressed_image() const {
    const QString kind = cards.text(QStringLiteral("XTENSION")).value_or(QString()).toUpper();
    return cards.text(QStringLiteral("ZIMAGE")).value_or(QString()).startsWith(QLatin1Char('T')) &&
           kind != QLatin1String("IMAGE") && kind != QLatin1String("TABLE");
}

HeaderWalk walk_fits_headers(const QString& path, std::int64_t file_size) {
    HeaderWalk walk;
    QFile file(path);
    // A file that cannot be opened gives no units and leaves stops_short false.
    if (!file.open(QIODevice::ReadOnly)) return walk;
    std::int64_t at = 0;
    while (at < file_size) {
        HeaderUnit unit;
        bool ended = false;
        while (!ended) {
            file.seek(at);
            const QByteArray block = file.read(BLOCK);
            if (block.size() < BLOCK) {
                walk.stops_short = true;
                return walk;
            }
            // Moves on before the cards are read, so once END is found this is already the start
            // of the data; the rest of END's block is ignored.
            at += BLOCK;
            for (int card = 0; card < BLOCK / CARD && !ended; ++card) {
                const QByteArray text = block.mid(card * CARD, CARD);
                if (text.startsWith("END     "))
                    ended = true;
                else
                    unit.cards.add(text);
            }
        }
        // Data of BITPIX/8 bytes per element, GCOUNT groups of PCOUNT + the axes' product.
        // cfitsio takes a table of -1 rows at its word and asks for petabytes.
        const auto count = [&unit](const QString& key, long long fallback) {
            const long long value = unit.cards.layout_integer(key).value_or(fallback);
            if (value < 0)
                throw ReadError(QStringLiteral("invalid FITS header: %1 = %2 is negative").arg(key).arg(value));
            return value;
        };
        // Floating point, because the product of the axes can exceed 64 bits before it is compared
        // with the file size.
        long double elements = 1;
        const long long axes = count(QStringLiteral("NAXIS"), 0);
        if (axes > MAX_AXES) throw ReadError(QStringLiteral("invalid FITS header: NAXIS = %1").arg(axes));
        for (long long axis = 1; axis <= axes; ++axis)
            elements *= static_cast<long double>(count(QStringLiteral("NAXIS%1").arg(axis), 0));
        // With no axes the empty product would stay 1 and claim an element that does not exist.
        if (axes == 0) elements = 0;
        const long double groups = count(QStringLiteral("GCOUNT"), 1);
        const long double extra = count(QStringLiteral("PCOUNT"), 0);
        // BITPIX is negative for floating-point data, hence the absolute value and no use of
        // count. For BITPIX = -32 and 100 x 50 pixels: 32 / 8 * 1 * (0 + 5000) = 20000 bytes.
        const long double bytes =
            std::fabs(static_cast<long double>(unit.cards.layout_integer(QStringLiteral("BITPIX")).value_or(8))) / 8 *
            groups * (extra + elements);
        if (bytes > static_cast<long double>(file_size)) {
            unit.data_start = at;
            // The cap keeps the conversion within int64, whose maximum is about 9.22e18.
            unit.data_bytes = static_cast<std::int64_t>(std::min<long double>(bytes, 9e18L));
            walk.units.push_back(unit);
            walk.stops_short = true;
            return walk;
        }
        unit.data_start = at;
        unit.data_bytes = static_cast<std::int64_t>(bytes);
        walk.units.push_back(unit);
        // Compared without padding, so a last unit that lacks only its fill bytes does not count
        // as cut short.
        if (at + unit.data_bytes > file_size) {
            walk.stops_short = true;
            return walk;
        }
        // Headers start on block boundaries: 20000 data bytes advance by 20160.
        at += padded(unit.data_bytes);
    }
    return walk;
}

}  // namespace nightloom
