#pragma once
// Tests of the master dark and flat before they are used: the preferences dialog runs them on
// the files chosen, the headless run on the files set, so that no night is stacked uncalibrated
// with a "skipped" line for every frame.

#include "model/image.h"

#include <QString>

#include <optional>

namespace nightloom {

// Reads the master file at path; the image when it is one, else the translated reason in
// *problem. role: the file's label ("master dark").
ImagePtr read_master(const QString& role, const QString& path, QString* problem);
// Dark and flat are applied to the same frames: their sizes must agree.
std::optional<QString> check_same_size(const Image& dark, const Image& flat);

}  // namespace nightloom
