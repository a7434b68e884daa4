/*
 * Looks up the texts for states and controls through Qt, one call for each, in the translation
 * context "I18n". The source texts stand as literals in the calls, where Qt's lupdate tool can
 * collect them. No lookup uses the result of another, so their order is free. Where no installed
 * translator has an entry, translate() gives back the English source.
 */
#include "labels.h"

#include "core/trace.h"

#include <QCoreApplication>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

// The lookups use the translators installed at the moment of the call, so those have to be in
// place first for the results to be in the user's language.
void I18n::setup() {
    NL_TRACE();
    WORKER_STATUS_BUSY = QCoreApplication::translate("I18n", "busy");
    SCANNER = QCoreApplication::translate("I18n", "scanner");
    OF = QCoreApplication::translate("I18n", "of");
    // Capitals count in the lookup: an entry for "profile" would not serve "Profile".
    PROFILE = QCoreApplication::translate("I18n", "Profile");
    VISUAL = QCoreApplication::translate("I18n", "Visual");
    STARTING = QCoreApplication::translate("I18n", "starting...");
    STOPPING = QCoreApplication::translate("I18n", "stopping...");
    // The third argument is part of the lookup, so the one English word "running" can have a
    // masculine and a feminine translation; without it both calls would find the same entry.
    RUNNING_M = QCoreApplication::translate("I18n", "running", "gender m");
    RUNNING_F = QCoreApplication::translate("I18n", "running", "gender f");
    STOPPED_M = QCoreApplication::translate("I18n", "stopped", "gender m");
    STOPPED_F = QCoreApplication::translate("I18n", "stopped", "gender f");
    PAUSED = QCoreApplication::translate("I18n", "paused");
    WEB_SERVER = QCoreApplication::translate("I18n", "web server");
    STACK_SIZE = QCoreApplication::translate("I18n", "stack size");
    SESSION = QCoreApplication::translate("I18n", "Session");
    SCAN_FOLDER = QCoreApplication::translate("I18n", "scan folder");
    WORK_FOLDER = QCoreApplication::translate("I18n", "work folder");
    WEB_FOLDER = QCoreApplication::translate("I18n", "web folder");
    TOOLTIP_RED_LEVEL = QCoreApplication::translate("I18n", "Red level");
    TOOLTIP_GREEN_LEVEL = QCoreApplication::translate("I18n", "Green level");
    TOOLTIP_BLUE_LEVEL = QCoreApplication::translate("I18n", "Blue level");
    TOOLTIP_SATURATION_LEVEL = QCoreApplication::translate("I18n", "Color saturation");
    TOOLTIP_RGB_ACTIVE = QCoreApplication::translate("I18n", "RGB balance active");
    TOOLTIP_NEUTRAL_SKY = QCoreApplication::translate("I18n", "Neutral sky: the sky background made grey");
    TOOLTIP_BLACK_LEVEL = QCoreApplication::translate("I18n", "Black clipping");
    TOOLTIP_MIDTONES_LEVEL = QCoreApplication::translate("I18n", "Midtones level");
    TOOLTIP_WHITE_LEVEL = QCoreApplication::translate("I18n", "White clipping");
    TOOLTIP_LEVELS_ACTIVE = QCoreApplication::translate("I18n", "Levels active");
    TOOLTIP_STRETCH_STRENGTH = QCoreApplication::translate("I18n", "Autostretch strength");
    TOOLTIP_STRETCH_ACTIVE = QCoreApplication::translate("I18n", "Autostretch active");
    TOOLTIP_BACKGROUND_ACTIVE = QCoreApplication::translate("I18n", "Background extraction active");
    TOOLTIP_BACKGROUND_DEGREE = QCoreApplication::translate("I18n", "Background surface degree");
}

}  // namespace nightloom
