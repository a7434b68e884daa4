/*
 * Combines the calibration frames of a folder into one master file on a worker thread while the
 * window stays responsive. The Make button turns the form into a request, checks it and starts the
 * thread; the thread answers by emitting signals, which queued connections deliver on the GUI
 * thread, where widgets may be touched. _cancel is the flag the GUI raises for the thread to read,
 * and _working keeps the dialog open meanwhile. A run has to be joined before the next one starts
 * and before the dialog is destroyed.
 */
#include "make_master_dialog.h"
#include "ui_make_master.h"

#include "calibration/master_maker.h"
#include "core/config.h"
#include "core/messaging.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.ui";
// Indexed by the position in cmb_kind, so the form's list has to keep this order. An index of -1,
// nothing selected, is read as entry 0, dark.
constexpr MasterKind KINDS[] = {MasterKind::dark, MasterKind::flat, MasterKind::bias, MasterKind::dark_flat};

QStringList fits_frames_in(const QString& folder) {
    QStringList frames;
    const QDir directory(folder);
    // Sorted by name and not recursive, so frames in subfolders stay out. The "tmp" test is case
    // sensitive: tmp1.fits is skipped, Tmp1.fits is not.
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files, QDir::Name))
        if (is_fits_path(file.filePath()) && !file.fileName().startsWith(QLatin1String("tmp")))
            frames << file.absoluteFilePath();
    return frames;
}

QString figure(double value, const QString& unit) { return QString::number(value, 'g', 5) + unit; }
}  // namespace

QString master_figures_text(const FrameFacts& facts) {
    QStringList figures{facts.size_text()};
    if (!facts.bayer_pattern.isEmpty()) figures << facts.bayer_pattern;
    // Size and frame count are always in the line, the count as 0 when it is not known; the other
    // figures appear only when the facts hold them. The translation context is spelled out because
    // a free function has no tr() of the dialog.
    figures << QCoreApplication::translate("MakeMasterDialog", "%1 frames").arg(facts.combined.value_or(0));
    if (facts.exposure) figures << figure(*facts.exposure, QStringLiteral(" s"));
    if (facts.temperature) figures << figure(*facts.temperature, QStringLiteral(" °C"));
    if (facts.gain) figures << QCoreApplication::translate("MakeMasterDialog", "gain %1").arg(*facts.gain);
    if (!facts.filter.isEmpty()) figures << facts.filter;
    if (facts.hot_pixels)
        figures << QCoreApplication::translate("MakeMasterDialog", "%1 hot pixels").arg(*facts.hot_pixels);
    return figures.join(QStringLiteral(", "));
}

MakeMasterDialog::MakeMasterDialog(QWidget* parent) : QDialog(parent), _ui(std::make_unique<Ui_MakeMasterDialog>()) {
    _ui->setupUi(this);
    connect(this, &MakeMasterDialog::progress_signal, this, &MakeMasterDialog::_on_progress, Qt::QueuedConnection);
    connect(this, &MakeMasterDialog::finished_signal, this, &MakeMasterDialog::_on_finished, Qt::QueuedConnection);
    connect(_ui->btn_make, &QPushButton::clicked, this, &MakeMasterDialog::on_btn_make_clicked);
    connect(_ui->btn_cancel, &QPushButton::clicked, this, &MakeMasterDialog::on_btn_cancel_clicked);
    connect(_ui->btn_close, &QPushButton::clicked, this, &MakeMasterDialog::on_btn_close_clicked);
    connect(_ui->btn_browse_frames, &QPushButton::clicked, this, &MakeMasterDialog::on_btn_browse_frames_clicked);
    connect(_ui->btn_browse_offset, &QPushButton::clicked, this, &MakeMasterDialog::on_btn_browse_offset_clicked);
    connect(_ui->cmb_kind, &QComboBox::currentIndexChanged, this, &MakeMasterDialog::on_cmb_kind_currentIndexChanged);
    // The list got its first index before the handler was connected, so the handler is run by hand
    // once to set the offset fields and the first suggested path.
    on_cmb_kind_currentIndexChanged(_ui->cmb_kind->currentIndex());
    _set_working(false);
}

MakeMasterDialog::~MakeMasterDialog() {
    // The thread uses this object and its _cancel, so it must have ended before the members go;
    // destroying a std::thread that is still joinable would also terminate the program. The flag
    // is raised first, so the join need not wait for a full run.
    _cancel = true;
    _join();
}

QString MakeMasterDialog::suggested_output() const {
    QString folder = config::get_calibration_library_path();
    if (folder.isEmpty()) folder = _ui->ln_frames->text();
    if (folder.isEmpty()) folder = QDir::homePath();
    const MasterKind kind = KINDS[std::max(0, _ui->cmb_kind->currentIndex())];
    return QDir(folder).filePath(QStringLiteral("master_%1_%2.fits")
                                     .arg(kind_name(kind), QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
}

void MakeMasterDialog::on_cmb_kind_currentIndexChanged(int index) {
    const bool flat = KINDS[std::max(0, index)] == MasterKind::flat;
    _ui->ln_offset->setEnabled(flat);
    _ui->btn_browse_offset->setEnabled(flat);
    // The path is suggested anew on each change of kind, and replaces a name typed by hand.
    _ui->ln_output->setText(suggested_output());
}

void MakeMasterDialog::on_btn_browse_frames_clicked() {
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Folder of calibration frames"),
                                                             _ui->ln_frames->text());
    if (folder.isEmpty()) return;
    _ui->ln_frames->setText(folder);
    _ui->ln_output->setText(suggested_output());
}

void MakeMasterDialog::on_btn_browse_offset_clicked() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Master bias or dark flat"),
                                                      config::get_calibration_library_path(),
                                                      tr("FITS files (*.fits *.fit *.fts)"));
    if (!file.isEmpty()) _ui->ln_offset->setText(file);
}

void MakeMasterDialog::on_btn_make_clicked() {
    MasterRequest request;
    request.kind = KINDS[std::max(0, _ui->cmb_kind->currentIndex())];
    request.frames = fits_frames_in(_ui->ln_frames->text());
    request.output = _ui->ln_output->text();
    request.kappa = config::get_calibration_kappa();
    // A path may still stand in the disabled offset field from an earlier choice of flat; the
    // other kinds must not pick it up.
    if (request.kind == MasterKind::flat) request.offset_master = _ui->ln_offset->text();
    if (request.frames.isEmpty()) {
        _ui->lbl_status->setText(tr("No FITS frames in %1").arg(_ui->ln_frames->text()));
        return;
    }
    if (request.output.isEmpty()) {
        _ui->lbl_status->setText(tr("Choose the master's file"));
        return;
    }
    // Join before the flag is lowered: an earlier thread still running would otherwise miss its
    // cancel. Assigning to a joinable std::thread further down would terminate the program.
    _join();
    _cancel = false;
    request.cancel = &_cancel;
    request.progress = [this](int done, int total) { emit progress_signal(done, total); };
    _ui->lbl_status->setText(tr("Combining %1 frames...").arg(request.frames.size()));
    _ui->progress->setValue(0);
    _set_working(true);
    // The request is captured by copy, so later edits of the form do not reach the running job.
    // Its cancel pointer and progress callback still refer to this dialog, which therefore has to
    // outlive the thread.
    _worker = std::thread([this, request] {
        try {
            const FrameFacts master = make_master(request);
            emit finished_signal(true, master.path + QStringLiteral("\n") + master_figures_text(master));
        } catch (const MasterCancelled&) {
            emit finished_signal(false, tr("Cancelled: nothing was written"));
        } catch (const CalibrationError& error) {
            emit finished_signal(false, error.text());
        }
    });
}

void MakeMasterDialog::on_btn_cancel_clicked() { _cancel = true; }

void MakeMasterDialog::on_btn_close_clicked() { close(); }

void MakeMasterDialog::_on_progress(int done, int total) {
    _ui->progress->setMaximum(total);
    _ui->progress->setValue(done);
}

void MakeMasterDialog::_on_finished(bool made, const QString& text) {
    // The signal is the thread's last step, so this join returns almost at once, and it leaves
    // _worker free for the next run.
    _join();
    _set_working(false);
    if (made) {
        _ui->lbl_status->setText(tr("Master made: %1").arg(text));
        // On success the text is the path, a line break and the figures. The status shows both
        // lines, the log only the path.
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Master made: {}"), {text.section('\n', 0, 0)});
    } else {
        _ui->progress->setValue(0);
        _ui->lbl_status->setText(text);
    }
}

void MakeMasterDialog::_set_working(bool working) {
    // A plain bool is enough here, since only the GUI thread touches it; _cancel is atomic because
    // the worker reads it.
    _working = working;
    _ui->btn_make->setEnabled(!working);
    _ui->btn_cancel->setEnabled(working);
    _ui->btn_close->setEnabled(!working);
    for (QWidget* input : {static_cast<QWidget*>(_ui->cmb_kind), static_cast<QWidget*>(_ui->ln_frames),
                           static_cast<QWidget*>(_ui->btn_browse_frames), static_cast<QWidget*>(_ui->ln_output)})
        input->setEnabled(!working);
}

void MakeMasterDialog::_join() {
    if (_worker.joinable()) _worker.join();
}

// While a master is being made the dialog stays: cancel first.
void MakeMasterDialog::closeEvent(QCloseEvent* event) {
    if (_working) event->ignore();
    else QDialog::closeEvent(event);
}

void MakeMasterDialog::reject() {
    // Escape during a run asks for a cancel and leaves the dialog open; _on_finished unlocks it
    // once the thread has ended.
    if (_working) _cancel = true;
    else QDialog::reject();
}

}  // namespace nightloom
