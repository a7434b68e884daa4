#pragma once
// The texts the window and the log show for states and controls, in the installed language.

#include <QObject>
#include <QString>

namespace nightloom {

inline const QString WORKER_STATUS_IDLE = QStringLiteral("-");

// Translatable labels, filled by setup() once the translators are installed.
class I18n : public QObject {
    Q_OBJECT
public:
    static void setup();

    static inline QString WORKER_STATUS_BUSY = QStringLiteral("TEMP");
    static inline QString SCANNER = QStringLiteral("TEMP");
    static inline QString OF = QStringLiteral("TEMP");
    static inline QString PROFILE = QStringLiteral("TEMP");
    static inline QString VISUAL = QStringLiteral("TEMP");
    static inline QString STARTING = QStringLiteral("TEMP");
    static inline QString STOPPING = QStringLiteral("TEMP");
    static inline QString RUNNING_M = QStringLiteral("TEMP");
    static inline QString RUNNING_F = QStringLiteral("TEMP");
    static inline QString STOPPED_M = QStringLiteral("TEMP");
    static inline QString STOPPED_F = QStringLiteral("TEMP");
    static inline QString PAUSED = QStringLiteral("TEMP");
    static inline QString WEB_SERVER = QStringLiteral("TEMP");
    static inline QString STACK_SIZE = QStringLiteral("TEMP");
    static inline QString SESSION = QStringLiteral("TEMP");
    static inline QString SCAN_FOLDER = QStringLiteral("TEMP");
    static inline QString WORK_FOLDER = QStringLiteral("TEMP");
    static inline QString WEB_FOLDER = QStringLiteral("TEMP");
    static inline QString TOOLTIP_RED_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_GREEN_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BLUE_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_SATURATION_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_RGB_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_NEUTRAL_SKY = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BLACK_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_MIDTONES_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_WHITE_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_LEVELS_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_STRETCH_STRENGTH = QStringLiteral("TEMP");
    static inline QString TOOLTIP_STRETCH_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BACKGROUND_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BACKGROUND_DEGREE = QStringLiteral("TEMP");
};

}  // namespace nightloom
