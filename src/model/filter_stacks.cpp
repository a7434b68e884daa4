/*
 * Brings filter names to one spelling, and builds the sorting, the file names and the summary text
 * on it. The order compares names exactly, so they should pass through normalised_filter_name()
 * first: "ha" would rank among the unknown filters, "Ha" at its own place. The functions on stacks
 * leave their arguments as they are and work on copies.
 */
#include "filter_stacks.h"

#include "core/text_forms.h"

#include <QHash>
#include <QStringList>

#include <utility>

namespace nightloom {

QString normalised_filter_name(const QString& name) {
    // The keys must be in lower case without blanks, dashes or underscores, or the stripped key
    // below can never match them.
    static const QHash<QString, QString> known{
        {QStringLiteral("l"), QStringLiteral("L")},         {QStringLiteral("lum"), QStringLiteral("L")},
        {QStringLiteral("luminance"), QStringLiteral("L")}, {QStringLiteral("r"), QStringLiteral("R")},
        {QStringLiteral("red"), QStringLiteral("R")},       {QStringLiteral("g"), QStringLiteral("G")},
        {QStringLiteral("green"), QStringLiteral("G")},     {QStringLiteral("b"), QStringLiteral("B")},
        {QStringLiteral("blue"), QStringLiteral("B")},      {QStringLiteral("ha"), QStringLiteral("Ha")},
        {QStringLiteral("halpha"), QStringLiteral("Ha")},   {QStringLiteral("oiii"), QStringLiteral("OIII")},
        {QStringLiteral("o3"), QStringLiteral("OIII")},     {QStringLiteral("sii"), QStringLiteral("SII")},
        {QStringLiteral("s2"), QStringLiteral("SII")},
    };
    QString key;
    for (const QChar c : name)
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('_')) key += c.toLower();
    // "H-Alpha" becomes the key "halpha" and gives "Ha". An unknown name falls back to the name
    // itself, not to the key, so " Dual-Band " gives "Dual-Band".
    return known.value(key, name.trimmed());
}

int filter_order(const QString& filter) {
    static const QStringList order{QStringLiteral("L"),  QStringLiteral("R"),  QStringLiteral("G"),
                                   QStringLiteral("B"),  QStringLiteral("Ha"), QStringLiteral("OIII"),
                                   QStringLiteral("SII")};
    const auto index = order.indexOf(filter);
    // L gives 0 and SII 6; any other name, the empty one too, gives 7 and so comes last.
    return index < 0 ? static_cast<int>(order.size()) : static_cast<int>(index);
}

bool filter_before(const QString& a, const QString& b) {
    // Pairs compare the place first and the name only on a tie: R (1) comes before Ha (4), and two
    // unknown filters, both 7, go by name. This is a strict order, as std::sort needs.
    return std::pair(filter_order(a), a) < std::pair(filter_order(b), b);
}

QString filter_file_name(const QString& filter) {
    if (filter.isEmpty()) return QStringLiteral("none");
    QString name = filter;
    // Letters are meant in the Unicode sense, so accented ones stay; "Dual Band" gives
    // "Dual_Band".
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return name;
}

QString filter_stack_file_base(const QString& base, const QString& filter) {
    return base + QLatin1Char('_') + filter_file_name(filter);
}

ImagePtr filter_stack_image(const Image& published, const FilterStack& stack) {
    // Copying the whole image first carries over every fact not replaced below. The stack must
    // still have its pixels, so not one from without_pixels().
    auto linear = std::make_shared<Image>(published);
    linear->data = stack.pixels;
    linear->colour_axis = ColourAxis::none;
    linear->filter = stack.filter;
    linear->stack_record = stack.record;
    // The record stands for one filter, so it must not carry the stacks of all of them.
    linear->filter_stacks.reset();
    return linear;
}

FilterStacks without_pixels(const FilterStacks& stacks) {
    FilterStacks told = stacks;
    for (FilterStack& stack : told) {
        // Released on the copy only; the filter and the record remain, which is all that
        // filter_stacks_text() reads.
        stack.pixels.release();
        stack.counts.release();
    }
    return told;
}

QString filter_stacks_text(const FilterStacks& stacks) {
    QStringList parts;
    for (const FilterStack& stack : stacks)
        parts << QStringLiteral("%1 %2 (%3)")
                     .arg(stack.filter.isEmpty() ? QStringLiteral("none") : stack.filter)
                     .arg(stack.record.frame_count)
                     .arg(format_duration(stack.record.total_exposure));
    return parts.join(QStringLiteral(", "));
}

}  // namespace nightloom
