#include "session_keeper.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/live_data.h"
#include "output/stack_to_continue.h"
#include "session_errors.h"
#include "stack/stacker.h"

#include <QDir>
#include <QFileInfo>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.session";
}

void SessionKeeper::note_stack_size(int size) {
    const int every = config::get_autosave_every_frames();
    if (size < _saved_size) _saved_size = 0;  // a new stack
    if (every > 0 && size > 0 && size - _saved_size >= every) save_now();
}

void SessionKeeper::save_now() {
    const QString work_folder = config::get_work_folder_path();
    SavedSession session;
    session.stack = _stacker.saved_stack();
    if (session.stack.size == 0 || session.stack.size == _saved_size || work_folder.trimmed().isEmpty()) return;
    _saved_size = session.stack.size;
    session.choices = {_stacker.stacking_mode(), _stacker.align_before_stack(), _stacker.sigma_clipping(),
                       _stacker.settings()};
    session.frames = _live_data.frame_log().reports();
    session.saved_at = QDateTime::currentDateTimeUtc();
    session.field = _field;
    _autosaver.submit(std::move(session), work_folder);
}

namespace {
// A folder name from a target's name as capture programs write it ("M 42", "NGC 7000/North").
QString folder_name_of(const QString& target) {
    QString name = target.simplified();
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && !QStringLiteral(" .+-_").contains(c)) c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("target") : name;
}
}  // namespace

void SessionKeeper::set_aside(const SavedStack& finished) {
    const QString work_folder = config::get_work_folder_path();
    if (finished.size == 0 || work_folder.trimmed().isEmpty()) return;
    const QString name = folder_name_of(finished.object);
    // Never the work folder itself: one gone during the session stays gone, and the save says so.
    if (QFileInfo(work_folder).isDir()) QDir(work_folder).mkdir(name);
    SavedSession session;
    session.stack = finished;
    session.choices = {_stacker.stacking_mode(), _stacker.align_before_stack(), _stacker.sigma_clipping(),
                       _stacker.settings()};
    session.saved_at = QDateTime::currentDateTimeUtc();
    // Still the finished target's: the new target's first stack has not reached the controller.
    session.field = _field;
    _autosaver.submit(std::move(session), work_folder + QLatin1Char('/') + name);
}

void SessionKeeper::resume(const QString& work_folder) {
    SavedSession session;
    try {
        session = load_session(work_folder);
        _stacker.set_stacking_mode(session.choices.mode);
        _stacker.set_align_before_stack(session.choices.align);
        _stacker.set_sigma_clipping(session.choices.sigma_clipping);
        _stacker.set_settings(session.choices.settings);
        _stacker.restore(session.stack);
    } catch (const std::runtime_error& error) {
        throw SessionError(QString::fromUtf8(error.what()), QStringLiteral("Start a new session instead."));
    }
    _take_up(session);
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Continuing the saved session: {} frames stacked"),
                              {QString::number(session.stack.size)});
}

void SessionKeeper::continue_stack(const QString& path) {
    SavedSession session;
    try {
        session = load_stack_to_continue(path);
        _stacker.continue_from(session.stack);
    } catch (const std::runtime_error& error) {
        throw SessionError(
            QString::fromUtf8(error.what()),
            QStringLiteral("Choose a saved session folder or a linear FITS stack that Nightloom wrote."));
    }
    _take_up(session);
    // Saved anew in this work folder from the first frame of the night on.
    _saved_size = 0;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                              QT_TRANSLATE_NOOP("", "Continuing the stack of {}: {} frames stacked, {} s of exposure"),
                              {QDir::toNativeSeparators(path), QString::number(session.stack.size),
                               QString::number(session.stack.record.total_exposure, 'f', 0)});
}

void SessionKeeper::_take_up(const SavedSession& session) {
    for (const FrameReport& report : session.frames) _live_data.add_frame_report(report);
    _live_data.set_total_exposure_time(session.stack.record.total_exposure);
    _saved_size = session.stack.size;
    _field = session.field;
}

}  // namespace nightloom
