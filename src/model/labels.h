/*
 * Holds each text as a constant with its English source, which is looked up when the label is
 * called, as in I18n::PAUSED(). The QT_TRANSLATE_NOOP macros leave the literal as it is and mark
 * it for Qt's lupdate tool, which cannot collect it from the lookup itself, where only variables
 * are passed. The context in the markers and the one in the lookup must therefore stay the same,
 * or the translations are not found and the English shows.
 */
#pragma once
// The texts the window and the log show for states and controls, in the installed language.

#include <QCoreApplication>
#include <QString>

namespace nightloom {

// A ready QString that is not translated, so it is read without the call that a label needs. Being
// inline, it is one object for all the sources that include this header.
inline const QString WORKER_STATUS_IDLE = QStringLiteral("-");

// A translatable text, held as its English source and translated each time it is read: it is
// in the installed language whenever it is read, even before the translators are installed
// (then in English), and never shows anything but its own text.
class Label {
public:
    // Only the pointer is kept, so the text must outlive the label, as a string literal does.
    constexpr explicit Label(const char* source) : _source(source) {}
    // Must not become explicit like the constructor above: QT_TRANSLATE_NOOP3 expands to a braced
    // pair, and initialising RUNNING_M with "=" from such a pair needs a constructor that allows
    // it.
    constexpr Label(const char* source, const char* disambiguation)
        : _source(source), _disambiguation(disambiguation) {}

    // Each call makes a new lookup and a new QString, so a text the caller keeps does not follow a
    // later change of language.
    QString operator()() const { return QCoreApplication::translate("I18n", _source, _disambiguation); }

private:
    const char* _source;
    // Null means that the source text alone identifies the entry within its context.
    const char* _disambiguation = nullptr;
};

// The labels, in the translation context "I18n".
struct I18n {
    // The labels are compile-time constants, so they are ready before any static object is built,
    // whichever source file that object is in.
    static constexpr Label WORKER_STATUS_BUSY{QT_TRANSLATE_NOOP("I18n", "busy")};
    static constexpr Label SCANNER{QT_TRANSLATE_NOOP("I18n", "scanner")};
    static constexpr Label OF{QT_TRANSLATE_NOOP("I18n", "of")};
    static constexpr Label PROFILE{QT_TRANSLATE_NOOP("I18n", "Profile")};
    static constexpr Label VISUAL{QT_TRANSLATE_NOOP("I18n", "Visual")};
    static constexpr Label STARTING{QT_TRANSLATE_NOOP("I18n", "starting...")};
    static constexpr Label STOPPING{QT_TRANSLATE_NOOP("I18n", "stopping...")};
    // Languages that inflect by gender need two forms where English has one. The remark keeps two
    // entries apart for the same source text, so a caller picks the form that agrees with the
    // thing described.
    static constexpr Label RUNNING_M = QT_TRANSLATE_NOOP3("I18n", "running", "gender m");
    static constexpr Label RUNNING_F = QT_TRANSLATE_NOOP3("I18n", "running", "gender f");
    static constexpr Label STOPPED_M = QT_TRANSLATE_NOOP3("I18n", "stopped", "gender m");
    static constexpr Label STOPPED_F = QT_TRANSLATE_NOOP3("I18n", "stopped", "gender f");
    static constexpr Label PAUSED{QT_TRANSLATE_NOOP("I18n", "paused")};
    static constexpr Label WEB_SERVER{QT_TRANSLATE_NOOP("I18n", "web server")};
    static constexpr Label STACK_SIZE{QT_TRANSLATE_NOOP("I18n", "stack size")};
    static constexpr Label SESSION{QT_TRANSLATE_NOOP("I18n", "Session")};
    static constexpr Label SCAN_FOLDER{QT_TRANSLATE_NOOP("I18n", "scan folder")};
    static constexpr Label WORK_FOLDER{QT_TRANSLATE_NOOP("I18n", "work folder")};
    static constexpr Label WEB_FOLDER{QT_TRANSLATE_NOOP("I18n", "web folder")};
    static constexpr Label TOOLTIP_RED_LEVEL{QT_TRANSLATE_NOOP("I18n", "Red level")};
    static constexpr Label TOOLTIP_GREEN_LEVEL{QT_TRANSLATE_NOOP("I18n", "Green level")};
    static constexpr Label TOOLTIP_BLUE_LEVEL{QT_TRANSLATE_NOOP("I18n", "Blue level")};
    static constexpr Label TOOLTIP_SATURATION_LEVEL{QT_TRANSLATE_NOOP("I18n", "Color saturation")};
    static constexpr Label TOOLTIP_RGB_ACTIVE{QT_TRANSLATE_NOOP("I18n", "RGB balance active")};
    static constexpr Label TOOLTIP_NEUTRAL_SKY{QT_TRANSLATE_NOOP("I18n", "Neutral sky: the sky background made grey")};
    static constexpr Label TOOLTIP_BLACK_LEVEL{QT_TRANSLATE_NOOP("I18n", "Black clipping")};
    static constexpr Label TOOLTIP_MIDTONES_LEVEL{QT_TRANSLATE_NOOP("I18n", "Midtones level")};
    static constexpr Label TOOLTIP_WHITE_LEVEL{QT_TRANSLATE_NOOP("I18n", "White clipping")};
    static constexpr Label TOOLTIP_LEVELS_ACTIVE{QT_TRANSLATE_NOOP("I18n", "Levels active")};
    static constexpr Label TOOLTIP_STRETCH_STRENGTH{QT_TRANSLATE_NOOP("I18n", "Autostretch strength")};
    static constexpr Label TOOLTIP_STRETCH_ACTIVE{QT_TRANSLATE_NOOP("I18n", "Autostretch active")};
    static constexpr Label TOOLTIP_BACKGROUND_ACTIVE{QT_TRANSLATE_NOOP("I18n", "Background extraction active")};
    static constexpr Label TOOLTIP_BACKGROUND_DEGREE{QT_TRANSLATE_NOOP("I18n", "Background surface degree")};
    // The whole literal is the key, punctuation included: after a change of wording the old
    // translation is no longer found, and the English shows until the translation files follow.
    static constexpr Label TOOLTIP_FILTER_PALETTE{QT_TRANSLATE_NOOP("I18n", "Palette of the filters' stacks")};
};

}  // namespace nightloom
