#pragma once
// The text forms of times, sizes and values that user messages and trace lines share.

#include <QString>

namespace nightloom {

// Local date and time "YYYY-MM-DD HH:MM:SS.ffffff"; the fraction is left out when it is zero.
QString get_timestamp();

// "1.500 KiB" style text with binary prefixes.
QString human_readable_byte_size(double num);

// "0:01:30", "1 day, 0:00:05", "2 days, 3:04:05": seconds rounded half to even.
QString format_duration(double seconds);

// Python-like text forms used in user messages and trace lines.
QString text_of(bool value);
QString text_of(double value);

}  // namespace nightloom
