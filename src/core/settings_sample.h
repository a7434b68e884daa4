#pragma once
// The commented sample settings file that the package ships, made from the settings table so
// that it names every key with its default and can never disagree with the program.

#include <QString>

namespace nightloom::config {

QString settings_sample_text();

}  // namespace nightloom::config
