#include "session_keeper.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/live_data.h"
#include "output/stack_to_continue.h"
#include "session_errors.h"
#include "stack/stacker.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.session";
}

void SessionKeeper::start_session() {
    _saved_size = 0;
    _target_folder.clear();
    _target_first_frame = 0;
}

std::vector<FrameReport> SessionKeeper::_target_frames() const {
    const std::vector<FrameReport>& reports = _live_data.frame_log().reports();
    const std::size_t first = std::min(_target_first_frame, reports.size());
    return {reports.begin() + static_cast<std::ptrdiff_t>(first), reports.end()};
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
    const int size = session.stack.total_size();
    if (size == 0 || size == _saved_size || work_folder.trimmed().isEmpty()) return;
    _saved_size = size;
    session.choices = {_stacker.stacking_mode(), _stacker.align_before_stack(), _stacker.sigma_clipping(),
                       _stacker.settings()};
    session.frames = _target_frames();
    session.target_folder = _target_folder.isEmpty() ? QString() : QFileInfo(_target_folder).fileName();
    session.saved_at = QDateTime::currentDateTimeUtc();
    session.field = _field;
    _autosaver.submit(std::move(session), work_folder);
}

namespace {
// A folder name from a target's name as capture programs write it ("M 42", "NGC 7000/North"),
// or from where an unnamed one lies ("RA 05h 35m 16.8s Dec -05d 23m 24s").
QString folder_name_of(const QString& target) {
    QString name = target.simplified();
    name.replace(QChar(0x00b0), QLatin1Char('d')).replace(QChar(0x2032), QLatin1Char('m'));
    name.replace(QChar(0x2033), QLatin1Char('s'));
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && !QStringLiteral(" .+-_").contains(c)) c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("target") : name;
}

// A folder of the work folder for a target, made now: a target met again, or one of an
// earlier night, gets a folder of its own ("M 42 2") instead of writing over the one before.
// Empty when it cannot be made.
QString new_target_folder(const QString& work_folder, const QString& target) {
    const QString name = folder_name_of(target);
    const QDir work(work_folder);
    // Never the work folder itself: one gone during the session stays gone, and the save says so.
    if (!QFileInfo(work_folder).isDir()) return QString();
    for (int number = 1; number < 1000; ++number) {
        const QString candidate = number == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(number);
        if (!work.exists(candidate) && work.mkdir(candidate)) return work.filePath(candidate);
    }
    return QString();
}
}  // namespace

QString SessionKeeper::set_aside(const SavedStack& finished, const QString& next_target) {
    const QString work_folder = config::get_work_folder_path();
    if (work_folder.trimmed().isEmpty()) return QString();
    QString folder =
        _target_folder.isEmpty() ? new_target_folder(work_folder, target_name(finished)) : _target_folder;
    std::vector<FrameReport> frames = _target_frames();
    _target_first_frame = _live_data.frame_log().reports().size();
    _target_folder = new_target_folder(work_folder, next_target);
    _saved_size = 0;
    if (finished.size == 0 || folder.isEmpty()) return folder;
    SavedSession session;
    session.stack = finished;
    session.choices = {_stacker.stacking_mode(), _stacker.align_before_stack(), _stacker.sigma_clipping(),
                       _stacker.settings()};
    session.frames = std::move(frames);
    session.saved_at = QDateTime::currentDateTimeUtc();
    // Still the finished target's: the new target's first stack has not reached the controller.
    session.field = _field;
    _autosaver.submit(std::move(session), folder);
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "The stack of {}, {} frames, is kept in {}"),
                              {target_name(finished), QString::number(finished.size), folder});
    return folder;
}

void SessionKeeper::resume(const QString& work_folder) {
    SavedSession session;
    try {
        session = load_session(work_folder);
        // Refused before anything is changed: a stack that cannot be continued leaves the choices.
        Stacker::check_saved(session.stack);
        _stacker.set_stacking_mode(session.choices.mode);
        _stacker.set_align_before_stack(session.choices.align);
        _stacker.set_sigma_clipping(session.choices.sigma_clipping);
        _stacker.set_settings(session.choices.settings);
        _stacker.restore(session.stack);
    } catch (const std::runtime_error& error) {
        throw SessionError(QString::fromUtf8(error.what()), QStringLiteral("Start a new session instead."));
    }
    _take_up(session);
    _target_folder = session.target_folder.isEmpty() ? QString() : QDir(work_folder).filePath(session.target_folder);
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Continuing the saved session: {} frames stacked"),
                              {QString::number(_saved_size)});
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
    _live_data.set_earlier_nights({session.stack.record.frame_count, session.stack.record.total_exposure,
                                   _live_data.frame_log().reports().size()});
    // Saved anew in this work folder from the first frame of the night on.
    _saved_size = 0;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                              QT_TRANSLATE_NOOP("", "Continuing the stack of {}: {} frames stacked, {} s of exposure"),
                              {QDir::toNativeSeparators(path), QString::number(session.stack.total_size()),
                               QString::number(session.stack.total_exposure(), 'f', 0)});
    MESSAGE_HUB.dispatch_info(
        LOGGER_NAME, QT_TRANSLATE_NOOP("",
                                       "Another night: its frames are aligned on the saved stack's stars and judged "
                                       "against this night's own good frames, not against the other night's sky, "
                                       "seeing and transparency"));
}

void SessionKeeper::_take_up(const SavedSession& session) {
    for (const FrameReport& report : session.frames) _live_data.add_frame_report(report);
    _live_data.set_total_exposure_time(session.stack.total_exposure());
    _saved_size = session.stack.total_size();
    _field = session.field;
}

}  // namespace nightloom
