#pragma once
// The header units of a FITS file, read as plain cards without cfitsio: cfitsio already
// divides by the tile sizes of a compressed image when it merely moves to it, so those
// keywords must be checked before it ever does.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace nightloom {

// The cards of one header: keyword to value text (strings without their quotes).
class HeaderCards {
public:
    void add(const QByteArray& card);
    bool has(const char* key) const { return _values.contains(QByteArray(key)); }
    std::optional<QString> text(const QString& key) const;
    // Throws ReadError naming the keyword when its value is no integer / no number.
    std::optional<long long> integer(const QString& key) const;
    // The same for a keyword that lays out the unit (BITPIX, NAXISn, ...), which must also be
    // written as a number: cfitsio goes on with sizes it never set when it finds text there.
    std::optional<long long> layout_integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // The whole 80-character card, as written.
    std::optional<QByteArray> card(const QString& key) const;

private:
    std::map<QByteArray, QByteArray> _values;
    std::map<QByteArray, QByteArray> _cards;
    std::set<QByteArray> _texts;  // keywords whose value is quoted
};

struct HeaderUnit {
    HeaderCards cards;
    std::int64_t data_start = 0;
    std::int64_t data_bytes = 0;  // without padding

    bool is_compressed_image() const;
};

struct HeaderWalk {
    std::vector<HeaderUnit> units;  // every unit whose header is complete, in file order
    bool stops_short = false;       // the file ends inside a header or before a unit's data ends
};

// Reads the headers of the file at path of file_size bytes.
HeaderWalk walk_fits_headers(const QString& path, std::int64_t file_size);

}  // namespace nightloom
