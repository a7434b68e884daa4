#pragma once
// The four kinds of master a calibration library holds, and how their headers name them.

#include <QString>

#include <optional>

namespace nightloom {

enum class MasterKind { dark, flat, bias, dark_flat };

// "dark", "flat", "bias", "dark-flat": as the command line names them.
QString kind_name(MasterKind kind);
std::optional<MasterKind> kind_named(const QString& name);

// IMAGETYP of a master: "MASTER DARK", "MASTER FLAT", "MASTER BIAS", "MASTER DARK FLAT".
QString image_type_of(MasterKind kind);
// The kind of master an IMAGETYP names, as this program and the common capture and processing
// programs write it ("Master Dark", "MASTER OFFSET", "masterFlat"...); nothing for lights and
// for single calibration frames.
std::optional<MasterKind> master_kind_of_image_type(const QString& image_type);

}  // namespace nightloom
