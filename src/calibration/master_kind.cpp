/*
 * Translates between MasterKind and two sets of words: the short names and the image types in
 * headers. Writing uses one fixed spelling for each kind, while reading an image type forgives
 * case, spaces and punctuation. What image_type_of writes, master_kind_of_image_type must read
 * back as the same kind, so change the two together.
 */
#include "master_kind.h"

#include <QRegularExpression>

namespace nightloom {

QString kind_name(MasterKind kind) {
    switch (kind) {
        case MasterKind::dark: return QStringLiteral("dark");
        case MasterKind::flat: return QStringLiteral("flat");
        case MasterKind::bias: return QStringLiteral("bias");
        case MasterKind::dark_flat: return QStringLiteral("dark-flat");
    }
    return {};
}

// Searches by kind_name, so the names are spelt in one place; the match is exact and minds case.
std::optional<MasterKind> kind_named(const QString& name) {
    for (MasterKind kind : {MasterKind::dark, MasterKind::flat, MasterKind::bias, MasterKind::dark_flat})
        if (kind_name(kind) == name) return kind;
    return std::nullopt;
}

QString image_type_of(MasterKind kind) {
    switch (kind) {
        case MasterKind::dark: return QStringLiteral("MASTER DARK");
        case MasterKind::flat: return QStringLiteral("MASTER FLAT");
        case MasterKind::bias: return QStringLiteral("MASTER BIAS");
        case MasterKind::dark_flat: return QStringLiteral("MASTER DARK FLAT");
    }
    return {};
}

std::optional<MasterKind> master_kind_of_image_type(const QString& image_type) {
    // Words run together or apart, in any case: "MASTER DARK FLAT", "masterDarkFlat", "Master_Offset".
    const QString words = image_type.toLower().remove(QRegularExpression(QStringLiteral("[^a-z]")));
    if (!words.startsWith(QLatin1String("master"))) return std::nullopt;
    // Skips the six letters of "master": "Master_Offset" becomes "masteroffset", leaves "offset"
    // and is a bias. A bare "master" leaves nothing and names no kind.
    const QString rest = words.mid(6);
    if (rest == QLatin1String("darkflat") || rest == QLatin1String("flatdark")) return MasterKind::dark_flat;
    if (rest == QLatin1String("dark")) return MasterKind::dark;
    if (rest == QLatin1String("flat")) return MasterKind::flat;
    if (rest == QLatin1String("bias") || rest == QLatin1String("offset")) return MasterKind::bias;
    return std::nullopt;
}

}  // namespace nightloom
